/*
 * Lays out a window once, then refreshes its data from a single-shot timer after each show, so the
 * window can appear before the data is read.
 */
#include "windows/main/OXAFormUnit.h"

namespace vantora {

TOXAForm::TOXAForm(QWidget *aParent)
    : TBaseForm(aParent)
{
    setWindowTitle(QStringLiteral("平台窗体基类"));
    tmrStart = new QTimer(this);
    tmrStart->setObjectName(QStringLiteral("tmrStart"));
    tmrStart->setSingleShot(true);
    tmrStart->setInterval(300);
    connect(tmrStart, &QTimer::timeout, this, &TOXAForm::tmrStartTimer);
}

void TOXAForm::InitUI() {}
void TOXAForm::RefreshData() {}

void TOXAForm::FormShow()
{
    TBaseForm::FormShow();
    if (!FUIInited) {
        InitUI();
        FUIInited = true;
    }
    // Starting a running timer restarts it, so shows less than 300 ms apart share one refresh.
    tmrStart->start();
}

QRect TOXAForm::CenterArea() const
{
    return isWindow() ? TBaseForm::CenterArea() : QRect();
}

void TOXAForm::tmrStartTimer()
{
    tmrStart->stop();
    RefreshData();
}

} // namespace vantora
