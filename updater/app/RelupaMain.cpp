// The updater: checks the update description of the base address on its command line and, when
// files are newer, updates them in the window.
#include "os/HostChannel.h"
#include "updater/KvLibUtil.h"
#include "updater/UpdateStartUtil.h"
#include "updater/window/ApplicationEventsUtil.h"
#include "updater/window/MainUnit.h"
#include "updater/window/QueryBoxUtil.h"

#include <QApplication>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace relupa;

namespace {

QtMessageHandler gQtHandler = nullptr;

// Without a display Qt's platform plugin gives up with abort() and a hint to reinstall: the
// updater says what is missing instead, and ends as a failed run.
void noDisplayHandler(QtMsgType aType, const QMessageLogContext &aContext, const QString &aMessage)
{
    if (aType != QtFatalMsg) {
        if (gQtHandler)
            gQtHandler(aType, aContext, aMessage);
        return;
    }
    std::fprintf(stderr, "Relupa: 没有可用的显示（DISPLAY 或 WAYLAND_DISPLAY），不能打开更新窗口。\n");
    std::fflush(stderr);
    ::_exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    gQtHandler = qInstallMessageHandler(noDisplayHandler);
    TRelupaApplication app(argc, argv);
    qInstallMessageHandler(gQtHandler);
    const QString program = QCoreApplication::applicationFilePath();
    TKvStartUp start(program, QCoreApplication::arguments());
    switch (start.Start()) {
    case TKvStartUp::TStartEnd::seNoLock:
        std::fprintf(stderr, "Relupa: 单实例锁不能使用，不能确认没有另一个升级在进行，未更新（见日志）。\n");
        return 1;
    case TKvStartUp::TStartEnd::seRunning:
    case TKvStartUp::TStartEnd::seNoHost:
        return 0;
    case TKvStartUp::TStartEnd::seOnlyCheck:
        QApplication::setApplicationDisplayName(start.Caption());
        start.RunOnlyCheck();
        return 0;
    case TKvStartUp::TStartEnd::seShowWindow:
        break;
    }
    QApplication::setApplicationDisplayName(start.Caption());
    // The window closes itself, also while hidden; the program ends with it.
    QApplication::setQuitOnLastWindowClosed(false);
    TkvLib::SetMsgQueryHandler(
        [](const QString &aMsg, const QString &aTitle, const QString &) { return TQueryBox::Ask(aTitle, aMsg); });
    {
        auto main = std::make_unique<TMain>(start.Update(), start.State());
        main->setWindowTitle(start.Caption());
        // The host's window messages go over the local channel named after the program folder.
        main->SetHostNotify([&start](int aMsgId, int aWParam) {
            os::SendHostMessage(TkvLib::GetCurrPath(), start.Params().Settings().AppWinHandle, aMsgId, aWParam);
        });
        main->CheckUpdate();
        if (!main->Closed())
            QApplication::exec();
        start.State().SetIsAppExit(true);
        main.reset(); // waits for the workers
    }
    TkvLib::SetMsgQueryHandler({});
    TKvUpdate::SelfUpdateAtExit(program, TUpdateHooks::Default(), start.Update().SelfNewMD5());
    return start.ExitCode();
}
