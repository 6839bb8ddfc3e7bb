/*
 * Receives messages from the updater or from a second start of the client, logging the former and
 * raising a window for the latter. ListenToUpdater holds the server, HearHostMessage sorts what
 * arrives, and ShowRunningWindow follows later on the UI thread.
 */
#include "windows/UpdaterChannel.h"

#include "foundation/KvLibUtil.h"
#include "os/HostChannel.h"

#include <QApplication>
#include <QWidget>
#include <memory>

namespace vantora {

void HearHostMessage(int, int aMsgId, int aWParam)
{
    if (aMsgId == KMsgShowRunning) {
        // Widgets may be touched only on the UI thread, so the call is queued to the application
        // object's thread; without an application the message is dropped.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [] { ShowRunningWindow(); }, Qt::QueuedConnection);
        return;
    }
    TkvLib::Log(QStringLiteral("升级程序通知[%1]：").arg(aMsgId) +
                    (aWParam == 1 ? QStringLiteral("发现新版本") : QStringLiteral("没有需要更新的文件")),
                true);
}

void ListenToUpdater()
{
    // Filled only once Listen has succeeded, so after a failure a later call tries again.
    static std::unique_ptr<os::HostChannelServer> server;
    if (server)
        return;
    auto s = std::make_unique<os::HostChannelServer>();
    QString erro;
    if (!s->Listen(TkvLib::GetCurrPath(), HearHostMessage, erro)) {
        TkvLib::Log(QStringLiteral("升级程序通知通道打开失败：") + erro, true);
        return;
    }
    server = std::move(s);
}

void ShowRunningWindow()
{
    QWidget *w = QApplication::activeModalWidget();
    if (!w)
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->isVisible() && (t->windowType() == Qt::Window || t->windowType() == Qt::Dialog)) {
                w = t;
                break;
            }
    if (!w)
        return;
    if (w->isMinimized())
        w->showNormal();
    w->raise();
    w->activateWindow();
}

bool AskRunningToShow()
{
    return os::SendHostMessage(TkvLib::GetCurrPath(), 0, KMsgShowRunning, 0, 2000);
}

} // namespace vantora
