// Every page of the installer's wizard under two of its colour schemes, on the packed sample
// installer: start (new, options open and their folder dialog, maintenance, uninstaller), modules, progress, settings
// and the finish pages of an install, a change and an uninstall.
#include "installer/ui/MainStartPageUnit.h"
#include "installer/ui/MainUnit.h"
#include "installer/ui/kvFolderDialogUnit.h"
#include "os/Drives.h"
#include "tools/screenshots/InstallerSample.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>

using namespace mirnel;

namespace {

int GShotFailures = 0;

// Grabs the widget as it stands and lets QPixmap::save pick the format from the file's suffix. A
// failed save is reported and counted, and the run goes on to the next picture.
void shoot(QWidget *aWindow, const QString &aFile)
{
    // Several passes, because handling one event can post others, such as a layout request that
    // leads to a repaint; a single pass could grab a half-updated page.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    if (!aWindow->grab().save(aFile)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(aFile));
        ++GShotFailures;
    } else {
        std::printf("%s\n", qPrintable(aFile));
    }
}

// Until the application package is out and the start page is ready.
void waitReady(TMain &aMain)
{
    // Polls the start timer while pumping events, since the timer can only fire if the event loop
    // gets to run. After 10 seconds it returns without an error, and the caller goes on with
    // whatever page is showing.
    QElapsedTimer t;
    t.start();
    while (aMain.tmrStart.isActive() && t.elapsed() < 10000) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

// Borrowed pointer to the engine made by the latest wizard() call. The window receives the owning
// unique_ptr, so use this only while that window lives.
sample::TScriptedEngine *GEngine = nullptr;

// Runs aScript inside the factory, before the engine is handed over, so the window meets the
// scripted state from the start. The factory captures by reference and must therefore be called
// before wizard() returns.
std::unique_ptr<TMain> wizard(const std::function<void(sample::TScriptedEngine &)> &aScript)
{
    auto main = std::make_unique<TMain>([&] {
        auto e = std::make_unique<sample::TScriptedEngine>();
        GEngine = e.get();
        aScript(*e);
        return e;
    });
    main->show();
    waitReady(*main);
    return main;
}

void scriptRun(sample::TScriptedEngine &aEngine)
{
    aEngine.RunStatus = {QStringLiteral("正在运行安装任务,请稍候..."), QStringLiteral("正在安装：网店助手,请稍候..."),
                         QStringLiteral("安装文件：C:\\Kavo软件\\Vantora\\Vantora...")};
    aEngine.FinishTasks = {QStringLiteral("{6F1D2C3B-0001}=exec_type:8;exec_name:运行Kavoro网店助手;src_file:<app_path>"
                                          "Vantora;is_can_select:1;is_def_select:1;setup_style:100100;"),
                           QStringLiteral("{6F1D2C3B-0002}=exec_type:8;exec_name:查看使用说明;src_file:<app_path>"
                                          "doc\\使用说明.txt;is_can_select:1;is_def_select:0;setup_style:100000;")};
    // The items share this prefix and so the same module and title; the first name becomes
    // item:Oxadock;itemtitle:网店助手;cfg:server. The cfg part need not equal cfg_name: shop goes with
    // ShopNo.
    const QString module = QStringLiteral("item:Oxadock;itemtitle:网店助手;cfg:");
    aEngine.ConfigItems = {
        {module + QStringLiteral("server"),
         QStringLiteral("cfg_title:数据库服务器;cfg_name:Server;cfg_value:127.0.0.1;cfg_show:1;")},
        {module + QStringLiteral("database"),
         QStringLiteral("cfg_title:数据库名称;cfg_name:Database;cfg_value:KvPos;cfg_show:1;")},
        {module + QStringLiteral("shop"),
         QStringLiteral("cfg_title:门店编号;cfg_name:ShopNo;cfg_value:0001;value_type:1;cfg_show:1;")},
        {module + QStringLiteral("port"),
         QStringLiteral("cfg_title:端口;cfg_name:Port;cfg_value:1433;value_type:1;cfg_show:1;")}};
}

} // namespace

int ShootInstallerWizard(const QString &aOutDir)
{
    for (const char *scheme : {"skyblue", "green"}) {
        // aOutDir is joined without a separator, so it must end with one: out/ gives
        // out/installer_skyblue_start.png.
        const QString name = aOutDir + QStringLiteral("installer_") + QString::fromLatin1(scheme) + QLatin1Char('_');
        {
            // Declared before the window so that it is destroyed after it: the resource reader and
            // the installer root point into this folder while the wizard lives.
            sample::TSampleInstaller pack(QString::fromLatin1(scheme));
            if (!pack.Ok()) {
                std::fprintf(stderr, "sample installer: %s\n", qPrintable(pack.Erro()));
                return GShotFailures + 1;
            }
            auto main = wizard(scriptRun);
            shoot(main.get(), name + QStringLiteral("start.png"));
            main->StartPage->lblOptionClick();
            shoot(main.get(), name + QStringLiteral("start_options.png"));
            // The "..." of the options: the dialog as the page opens it, on a drive with some folders.
            for (const char *f : {"Kavo软件", "Program Files", "Shop"})
                QDir().mkpath(QDir(os::DriveRoot(QLatin1Char('C'))).filePath(QString::fromUtf8(f)));
            // The dialog is opened with show() and not run modally, so the lambda keeps control,
            // takes the picture and closes the dialog by leaving scope.
            main->FolderChooser = [&](QWidget *aParent, const QString &aTitle, const QString &aStart) {
                TkvFolderDialog dialog(aParent, aTitle, aStart);
                dialog.show();
                QElapsedTimer listed; // the folder list is read by a thread of Qt's
                listed.start();
                while (listed.elapsed() < 500) {
                    QApplication::processEvents();
                    QThread::msleep(10);
                }
                shoot(&dialog, name + QStringLiteral("folder_dialog.png"));
                return QString();
            };
            main->StartPage->btnPathClick();
            // The lambda holds references to this block's locals, so it is dropped once its
            // picture is taken.
            main->FolderChooser = nullptr;
            main->StartPage->lblOptionClick();

            main->StartPage->btnStartClick();
            shoot(main.get(), name + QStringLiteral("modules.png"));
            // Must be set before the click on the modules page that starts the run, as the
            // progress picture is taken from inside it.
            GEngine->DuringRun = [&] {
                GEngine->App().ShowStatus(QStringLiteral("安装文件：C:\\Kavo软件\\Vantora\\pos\\PosBridge.dat..."));
                main->InstallPage->FProgress.SetMax(100);
                main->InstallPage->FProgress.SetPosition(64);
                shoot(main.get(), name + QStringLiteral("progress.png"));
            };
            main->ItemsPage->btnItemsNextClick();
            shoot(main.get(), name + QStringLiteral("config.png"));
            main->ConfigPage->btnICFGNextClick();
            shoot(main.get(), name + QStringLiteral("finish_install.png"));
            main->hide();
        }
        {
            sample::TSampleInstaller pack(QString::fromLatin1(scheme));
            // The installed state and path are set in the script, so they are in place before the
            // window gets the engine and picks its start page.
            auto main = wizard([](sample::TScriptedEngine &e) {
                e.Installed = true;
                e.App().SetInstallPath(QStringLiteral("C:\\Kavo软件\\Vantora\\"));
            });
            shoot(main.get(), name + QStringLiteral("start_maintenance.png"));
            main->StartPage->btnRepairClick();
            shoot(main.get(), name + QStringLiteral("finish_repair.png"));
            main->hide();
        }
        {
            // The second argument packs the sample as an uninstaller, so the same start button now
            // leads to the uninstall's finish page.
            sample::TSampleInstaller pack(QString::fromLatin1(scheme), true);
            auto main = wizard([](sample::TScriptedEngine &e) {
                e.FinishTasks = {
                    QStringLiteral("{6F1D2C3B-0003}=exec_type:8;exec_name:告诉我们您离开的原因;"
                                   "src_file:https://www.example.com/feedback;is_can_select:1;is_def_select:1;")};
            });
            shoot(main.get(), name + QStringLiteral("start_uninstall.png"));
            main->StartPage->btnStartClick();
            shoot(main.get(), name + QStringLiteral("finish_uninstall.png"));
            main->hide();
        }
    }
    return GShotFailures;
}
