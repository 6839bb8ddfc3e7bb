/*
 * Connects the UI to the lower layers: it maps the skins' font name to an installed Chinese font
 * and hands TkvLib the functions for boxes, clipboard and window raising. Those for clipboard and
 * raising may be called from any thread, as they move their work to the UI thread.
 */
#include "foundation/ui/KvUiUtil.h"

#include "foundation/KvLibUtil.h"
#include "foundation/ui/MsgBoxUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QThread>
#include <QWidget>

namespace vantora {

namespace {

bool OnUiThread()
{
    return QThread::currentThread() == qApp->thread();
}

void SetClipboard(const QString &aText)
{
    if (OnUiThread()) {
        QGuiApplication::clipboard()->setText(aText);
        return;
    }
    // Queued, so the caller goes on before the clipboard is set; the lambda therefore holds its
    // own copy of the text.
    QMetaObject::invokeMethod(
        qApp, [aText] { QGuiApplication::clipboard()->setText(aText); }, Qt::QueuedConnection);
}

bool BringToFront(QObject *aWindow)
{
    auto *w = qobject_cast<QWidget *>(aWindow);
    if (!w)
        return false;
    bool ok = false;
    const auto bring = [&] {
        QWidget *top = w->window();
        if (top->isMinimized())
            top->showNormal();
        top->raise();
        top->activateWindow();
        ok = top->isVisible();
    };
    // The lambda uses this function's locals by reference, which needs the blocking call from
    // another thread. On the UI thread a blocking call would wait for itself, hence the direct
    // one.
    if (OnUiThread())
        bring();
    else
        QMetaObject::invokeMethod(qApp, bring, Qt::BlockingQueuedConnection);
    return ok;
}

} // namespace

QString CjkFontFamily()
{
    const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    // In order of preference: the first installed family wins.
    for (const char *preferred : {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Sans SC"}) {
        if (families.contains(QLatin1String(preferred)))
            return QLatin1String(preferred);
    }
    return QString();
}

QString HouseFontName()
{
    return QStringLiteral("微软雅黑");
}

QFont HouseFont()
{
    QFont f(HouseFontName());
    f.setPointSize(11);
    return f;
}

void InstallFoundationUi()
{
    // The skins name a Windows font; draw it with the Chinese font that is installed.
    const QString cjk = CjkFontFamily();
    if (!cjk.isEmpty())
        QFont::insertSubstitution(HouseFontName(), cjk);
    else
        TkvLib::Log(QStringLiteral("未找到中文字体，中文将无法显示"), true, 9);
    InstallMsgBoxHandler();
    TkvLib::SetHostUiHandlers(&SetClipboard, &BringToFront);
}

} // namespace vantora
