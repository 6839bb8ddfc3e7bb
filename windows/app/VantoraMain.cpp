#include "foundation/KvLibUtil.h"
#include "foundation/ui/KvUiUtil.h"
#include "os/Process.h"
#include "platform/ui/OxaAuthorUnit.h"
#include "sync/AppHelperUtil.h"
#include "windows/AppShopPagesUnit.h"
#include "windows/VantoraStartup.h"
#include "windows/main/KvMainUnit.h"
#include "windows/signin/AbandonedWaitsUtil.h"
#include "windows/signin/AppHelperServiceUtil.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

using namespace vantora;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv); // " -auto" from the autostart entry is accepted and ignored
    QApplication::setApplicationName(QStringLiteral("Vantora"));
    QApplication::setApplicationVersion(QStringLiteral(VANTORA_VERSION));
    InstallFoundationUi();
    InstallPlatformUi();
    // An update's or the session's end asks with SIGTERM: the worker stops between its orders and
    // the settings and the day log close as on the user's own exit.
    os::ExitOnTermSignal();
    try {
        if (!VantoraStartup())
            return 0;
        AppHelper = new TAppHelper();
        AppHelper->Init();
        RegisterShopPages();
        int result = 0;
        {
            TAppHelperService service(*AppHelper);
            std::unique_ptr<TKvMain> main = VantoraOpenWindows(service);
            result = VantoraRunMain(main.get());
            main.reset();
            if (TAbandonedWaits::AnyRunning()) {
                // A login the user gave up still runs on the service and the data module until its
                // own time-out: they must not be freed under it, and the user asked the program to
                // end now. The worker still finishes its job; the settings and the log are written
                // as they change.
                AppHelper->AutoWorker().Terminate();
                AppHelper->AutoWorker().WaitFor();
                std::fflush(nullptr);
                std::_Exit(result);
            }
        }
        // Stops and joins the worker, frees the platform client, the data module and the settings.
        delete AppHelper;
        AppHelper = nullptr;
        return result;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        // Started from the desktop nobody reads standard error.
        TkvLib::MsgBox(QString::fromUtf8(e.what()), QStringLiteral("错误"));
        return 1;
    }
}
