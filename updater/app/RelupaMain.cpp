// The updater: checks the update description of the base address on its command line and, when
// files are newer, updates them in the window.
#include "updater/KvLibUtil.h"
#include "updater/UpdateStartUtil.h"

#include <QApplication>

using namespace relupa;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TKvStartUp start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments());
    switch (start.Start()) {
    case TKvStartUp::TStartEnd::seRunning:
    case TKvStartUp::TStartEnd::seNoHost:
        return 0;
    case TKvStartUp::TStartEnd::seOnlyCheck:
        QApplication::setApplicationDisplayName(start.Caption());
        start.RunOnlyCheck();
        return 0;
    case TKvStartUp::TStartEnd::seShowWindow:
        QApplication::setApplicationDisplayName(start.Caption());
        break;
    }
    // The update window takes over here: it runs the check and shows what it found.
    TkvLib::Log(QStringLiteral("[启动]等待更新窗口接管：") + start.Caption());
    return 0;
}
