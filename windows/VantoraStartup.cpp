#include "windows/VantoraStartup.h"

#include "foundation/KvLibUtil.h"
#include "foundation/KvSkinUtil.h"
#include "foundation/LoggerUtil.h"
#include "os/Process.h"
#include "sync/AppVariableUtil.h"
#include "windows/UpdaterChannel.h"
#include "windows/main/KvMainUnit.h"
#include "windows/signin/AppConfigUnit.h"
#include "windows/signin/AppLoginUnit.h"

#include <QApplication>
#include <stdexcept>

namespace vantora {

QString UpdaterBaseAddress()
{
    // The host is a setting; the folder's path is fixed.
    const QString host =
        TkvLib::IniRead(ConfigSection, QStringLiteral("UpdateHost"), QStringLiteral("http://localhost")).toString();
    QString base = host;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/down/eshop_service/");
}

bool VantoraStartup()
{
    ConfigFileName = QStringLiteral("VantoraConfig.ini");
    ConfigSection = QStringLiteral("ECPClient");
    // The boxes of this start (no log folder, a second start) come before any window: they must not
    // show the default scheme, which is not the client's.
    Skin().LoadSkin(QLatin1String(KClientSkinName));
    try {
        Logger().SetLogFilenamePer(QStringLiteral("Vantora"));
    } catch (const std::runtime_error &e) {
        // A program folder the user cannot write to: the text must say which folder it is.
        throw std::runtime_error((QString::fromUtf8(e.what()) + QStringLiteral("：文件夹“") + TLogger::DefaultDir() +
                                  QStringLiteral("”不能创建"))
                                     .toStdString());
    }
    Logger().SetEnabled(true);
    QString noLock;
    if (TkvLib::CheckOnlyRunn(QStringLiteral("VantoraClient"), &noLock)) {
        if (!noLock.isEmpty()) {
            // Without the lock a second client could run beside this one: two workers on one shop.
            const QString text =
                QStringLiteral("启动Kavoro网店助手失败，单实例锁不能使用，不能确认只运行了一个实例[VantoraClient]：") +
                noLock + QStringLiteral("。请把锁文件夹改为本账户所有、权限为700后再启动。");
            TkvLib::Log(text, true, 9);
            TkvLib::MsgBox(text, QStringLiteral("错误"));
            return false;
        }
        // Started from the desktop nobody reads the log: the running copy comes forward where it
        // can be asked to, and the user is told.
        AskRunningToShow();
        const QString text = QStringLiteral("启动Kavoro网店助手失败，已运行了一个实例[VantoraClient]，不允许重复运行.");
        TkvLib::Log(text, true, 9);
        TkvLib::MsgBox(text, QStringLiteral("消息"));
        return false;
    }
    TkvLib::SetDateFormat();
    ListenToUpdater();
    QString erro;
    TkvLib::CheckUpgrade(UpdaterBaseAddress(), erro);
    return true;
}

TEntryWindows DefaultEntryWindows()
{
    TEntryWindows w;
    w.Config = [](IAppWindowsService &aService) {
        TAppConfig config(aService);
        return config.ShowModal();
    };
    w.Login = [](IAppWindowsService &aService) {
        TAppLogin login(aService);
        return login.ShowModal();
    };
    return w;
}

std::unique_ptr<TKvMain> VantoraOpenWindows(IAppWindowsService &aService, const TEntryWindows &aWindows)
{
    if (AppVar->SoftVer.isEmpty())
        aWindows.Config(aService);
    if (AppVar->SoftVer.isEmpty())
        return nullptr;
    AppVar->IsLogined = false;
    if (aWindows.Login(aService) == 1)
        AppVar->IsLogined = true;
    if (!AppVar->IsLogined)
        return nullptr;
    return std::make_unique<TKvMain>(aService);
}

int VantoraRunMain(TKvMain *aMain)
{
    if (!aMain || os::TermSignalled())
        return 0;
    aMain->show();
    return QApplication::exec();
}

} // namespace vantora
