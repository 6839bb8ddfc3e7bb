/*
 * Gives a tab page a hint panel that floats over its content and reports work in progress.
 * ShowHintPanel puts it up, ShowHintDetail adds a second line, and HideHintPanel removes it at
 * once or with a fade. When a time is given, tmrHint ends the hint through the same fading path.
 */
#include "windows/main/OXAModFormUnit.h"
#include "windows/listview/KvColorUtil.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QProgressBar>
#include <QPropertyAnimation>

namespace vantora {

namespace {
constexpr TColor KInfoTip = 0x00E1FFFF; // the system's info-tip colour
constexpr TColor KGrey = 0x00808080;
} // namespace

TOXAModForm::TOXAModForm(QWidget *aParent)
    : TOXAForm(aParent)
{
    SetClientSize(898, 484);
    lblTitle->hide();
    lblClose->hide();
    lblMin->hide();

    pnlHint = new QFrame(pnlBack);
    pnlHint->setObjectName(QStringLiteral("pnlHint"));
    pnlHint->setFrameShape(QFrame::Box);
    SetBackColor(pnlHint, KInfoTip);
    pnlHint->hide();
    lblHint = new QLabel(QStringLiteral("消息提示"), pnlHint);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setAlignment(Qt::AlignCenter);
    lblHint->setWordWrap(true);
    lblHint->setGeometry(10, 28, 305, 40);
    lblHintDetail = new QLabel(QStringLiteral("详细信息"), pnlHint);
    lblHintDetail->setObjectName(QStringLiteral("lblHintDetail"));
    lblHintDetail->setAlignment(Qt::AlignCenter);
    lblHintDetail->setWordWrap(true);
    lblHintDetail->setGeometry(10, 68, 305, 36);
    QFont small = lblHintDetail->font();
    small.setPointSize(9);
    lblHintDetail->setFont(small);
    SetTextColor(lblHintDetail, KGrey);
    ActivityIndicator = new QProgressBar(pnlHint);
    ActivityIndicator->setObjectName(QStringLiteral("ActivityIndicator"));
    ActivityIndicator->setTextVisible(false);
    ActivityIndicator->setGeometry(112, 10, 100, 10);
    ActivityIndicator->setRange(0, 1);
    tmrHint = new QTimer(this);
    tmrHint->setObjectName(QStringLiteral("tmrHint"));
    tmrHint->setSingleShot(true);
    connect(tmrHint, &QTimer::timeout, this, &TOXAModForm::tmrHintTimer);
}

void TOXAModForm::InitUI()
{
    TOXAForm::InitUI();
    pnlBack->setContentsMargins(0, 0, 0, 0);
}

void TOXAModForm::RefreshData()
{
    TOXAForm::RefreshData();
}

void TOXAModForm::ShowHintPanel(const QString &aText, int aAutoHideMs)
{
    lblHint->setText(aText);
    lblHintDetail->clear();
    // Dropping the effect deletes it, so the opacity of a fade still under way does not carry over
    // to the new hint.
    pnlHint->setGraphicsEffect(nullptr);
    // Centred anew on each call, as the page may have been resized; at 898 by 484 the panel sits
    // at 286, 187.
    pnlHint->setGeometry((width() - 325) / 2, (height() - 110) / 2, 325, 110);
    pnlHint->show();
    pnlHint->raise();
    pnlHint->repaint();
    ActivityIndicator->setRange(0, 0); // busy
    // With 0 or less this call starts no timer, and hiding is left to the caller.
    if (aAutoHideMs > 0) {
        tmrHint->setInterval(aAutoHideMs);
        tmrHint->start();
    }
    // Lets the panel appear before the caller's work goes on. Other pending events run here too,
    // so slots may be called before this method returns.
    QApplication::processEvents();
}

void TOXAModForm::ShowHintDetail(const QString &aText)
{
    lblHintDetail->setText(aText);
    lblHintDetail->repaint();
}

void TOXAModForm::HideHintPanel(bool aAnimate)
{
    ActivityIndicator->setRange(0, 1);
    // A panel that is not on screen, for instance on a page of another tab, has nothing to fade
    // and is just marked hidden.
    if (!aAnimate || !pnlHint->isVisible()) {
        pnlHint->hide();
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(pnlHint);
    pnlHint->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", pnlHint);
    // The fade adds to the hint's time: with aAutoHideMs at 3000 the panel is gone after about 4
    // seconds.
    fade->setDuration(1000);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // Hidden before the effect is removed, otherwise the panel would be fully opaque again for a
    // moment.
    connect(fade, &QPropertyAnimation::finished, pnlHint, [this] {
        pnlHint->hide();
        pnlHint->setGraphicsEffect(nullptr);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void TOXAModForm::tmrHintTimer()
{
    tmrHint->stop();
    HideHintPanel(true);
}

} // namespace vantora
