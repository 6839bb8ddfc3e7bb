// The installer: the wizard makes the engine, which reads its configuration and packages into a
// work folder and starts in install or uninstall mode as the configuration says.
#include "installer/ui/MainUnit.h"
#include "installer/ui/kvMessageBoxUnit.h"

#include <QApplication>

using namespace mirnel;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mirnel"));
    QApplication::setApplicationDisplayName(QStringLiteral("安装"));
    InstallKvMessageBox();
    TMain main;
    main.show();
    return app.exec();
}
