#include "foundation/ui/KvUiUtil.h"
#include "windows/VantoraStartup.h"

#include <QApplication>
#include <cstdio>
#include <exception>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv); // " -auto" from the autostart entry is accepted and ignored
    QApplication::setApplicationName(QStringLiteral("Vantora"));
    QApplication::setApplicationVersion(QStringLiteral(VANTORA_VERSION));
    vantora::InstallFoundationUi();
    try {
        if (!vantora::VantoraStartup())
            return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
