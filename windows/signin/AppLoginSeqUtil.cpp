/*
 * Runs a sign-in as a chain of service calls in which later steps rely on what earlier ones left
 * behind: the account number is set before the database is opened, and authorisation yields the
 * business id kept in FMrchId, which goes into the shop, store and reference calls. The first
 * required step that fails ends the chain, with its error as the last hint. The remaining code
 * keeps the remembered account in the ini file and matches the desktop's autostart entry to its
 * setting.
 */
#include "windows/signin/AppLoginSeqUtil.h"

#include "foundation/KvLibUtil.h"
#include "os/DataProtect.h"
#include "os/IniFile.h"
#include "os/ShellLink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vantora {

namespace {

struct TRefStep
{
    // Does two jobs: it is the key of the stored transfer date, and ReferenceDownloads compares it
    // to choose the download call. A flag not named there falls through to the pickup site
    // download.
    const char *Flag;
    bool CurrentShop; // the shop id is the current shop's, else "0"
    const char *Hint;
    bool Required; // a failed download stops the sign-in
    const char *LogText;
};

// Worked through from top to bottom. A failing required row returns at once, so the rows below it
// are not tried in that sign-in.
const TRefStep KRefSteps[] = {
    {"ecp_t_item_category", false, "正在加载商品类目信息...", true, "[拉取商品类目]写入最后拉取时间出错："},
    {"ecp_t_item_classify", true, "正在加载商品分组信息...", true, "[拉取商品分组]写入最后拉取时间出错："},
    {"ecp_t_express_info", true, "正在加载快递公司信息...", false, "[拉取快递公司]写入最后拉取时间出错："},
    {"ecp_t_pickup_site", true, "正在加载自提点信息...", false, "[拉取自提点]写入最后拉取时间出错："},
};

constexpr qint64 KDayMSecs = 24LL * 3600 * 1000;

} // namespace

TAppLoginSeq::TAppLoginSeq(IAppLoginService &aService, const os::Clock &aClock)
    : FService(aService)
    , FClock(aClock)
{}

void TAppLoginSeq::Hint(const QString &aHint) const
{
    if (OnHint)
        OnHint(aHint);
}

// Returns false in every case, so that a step can show the service's error and leave in one
// statement.
bool TAppLoginSeq::Fail()
{
    Hint(FErro);
    return false;
}

// " 1024 " gives 1024. "0", "-5", "12a" and "2147483648", which is one more than an int holds, all
// give 0.
int TAppLoginSeq::AccountToSoftId(const QString &aAccount)
{
    bool ok = false;
    const int v = aAccount.trimmed().toInt(&ok);
    return ok && v > 0 ? v : 0;
}

bool TAppLoginSeq::Run(const QString &aAccountText)
{
    Hint(QStringLiteral("正在登录，请稍候..."));
    if (FService.SoftVer().isEmpty()) {
        Hint(QStringLiteral("请点击[设置]按钮，先设置软件帐套！"));
        return false;
    }
    const QString account = aAccountText.trimmed();
    if (account.isEmpty()) {
        Hint(QStringLiteral("请输入平台登录帐号！"));
        return false;
    }
    // Runs before the number is checked, so an account refused below is still the one remembered.
    if (OnSaveAccount)
        OnSaveAccount();
    const int softId = AccountToSoftId(account);
    FService.SetSoftId(softId);
    if (softId <= 0) {
        Hint(QStringLiteral("平台帐号不能小于或等于零"));
        return false;
    }
    FErro.clear();
    Hint(QStringLiteral("正在连接软件数据账套..."));
    if (!FService.GetSoftDBConnect(FErro))
        return Fail();
    Hint(QStringLiteral("正在升级软件数据账套..."));
    if (!FService.DBUpgrader(FErro))
        return Fail();
    if (!ShopAuthorStep())
        return false;

    Hint(QStringLiteral("正在加载网店店铺信息..."));
    // Only an error containing the "not authorised" text earns a second try: authorise again, then
    // ask once more. A second failure is final, so there is no loop. The test depends on the
    // service's wording.
    if (!FService.ECPShopInfo(FService.PlatId(), FMrchId, FErro)) {
        if (!FErro.contains(QStringLiteral("未授权")))
            return Fail();
        if (!ShopAuthorStep())
            return false;
        if (!FService.ECPShopInfo(FService.PlatId(), FMrchId, FErro))
            return Fail();
    }
    Hint(QStringLiteral("正在加载店铺门店..."));
    // CurrShopId is read here, after ECPShopInfo has succeeded, and not earlier in the run.
    if (!FService.ECPShopStore(FService.PlatId(), FMrchId, FService.CurrShopId(), FErro))
        return Fail();
    if (!ReferenceDownloads())
        return false;
    Hint(QStringLiteral("平台帐号登录成功，正在进入系统..."));
    return true;
}

bool TAppLoginSeq::ShopAuthorStep()
{
    Hint(QStringLiteral("正在获取店铺授权..."));
    // PlatId is asked for again at each call and not kept, because authorisation may change the
    // platform.
    if (!FService.ECPShopAuthor(FService.PlatId(), true, FErro))
        return Fail();
    if (OnTitleChanged)
        OnTitleChanged();
    const qint64 businessId = FService.CurrTokenBusinessId();
    if (businessId <= 0) {
        Hint(QStringLiteral("获取微盟账号Id失败，请重试"));
        return false;
    }
    // Needed before ECPShopInfo and everything after it; a retry replaces it with the id of the
    // new authorisation.
    FMrchId = QString::number(businessId);
    QString ignored;
    // The result is dropped on purpose: a platform record that could not be saved does not stop
    // the sign-in.
    FService.ECPPlatSave(FService.PlatId(), ignored);
    return true;
}

bool TAppLoginSeq::ReferenceDownloads()
{
    const int platId = FService.PlatId();
    const QString currShop = FService.CurrShopId();
    for (const TRefStep &step : KRefSteps) {
        const QString flag = QString::fromLatin1(step.Flag);
        const QString shopId = step.CurrentShop ? currShop : QStringLiteral("0");
        const TDateTime last = FService.GetTransDate(platId, flag, shopId, FMrchId);
        const QDateTime now = FClock.Now();
        // Whole days of elapsed time, not calendar days.
        const qint64 elapsed = last.IsNull() ? KDayMSecs : last.ToQDateTime().msecsTo(now);
        if (elapsed < KDayMSecs)
            continue;
        // Taken before the download starts, so the next one is due a day after this start, however
        // long the transfer lasts.
        const TDateTime t = TDateTime::FromQDateTime(now);
        Hint(QString::fromUtf8(step.Hint));
        bool ok = false;
        if (flag == QLatin1String("ecp_t_item_category"))
            ok = FService.ECPItemCategoryDownload(platId, FMrchId, FErro);
        else if (flag == QLatin1String("ecp_t_item_classify"))
            ok = FService.ECPItemClassifyDownload(platId, FMrchId, shopId, FErro);
        else if (flag == QLatin1String("ecp_t_express_info"))
            ok = FService.ECPExpressInfo(platId, FMrchId, FErro);
        else
            ok = FService.ECPPickupSiteDownload(platId, FMrchId, shopId, FErro);
        // No date is written after a failure, so the same table is tried again at the next
        // sign-in, whether or not it was required.
        if (!ok) {
            Hint(FErro);
            if (step.Required)
                return false;
            continue;
        }
        QString erro;
        // SetTransDate stands first in the condition so that it runs even without a log receiver.
        // If it fails, the sign-in goes on.
        if (!FService.SetTransDate(platId, flag, shopId, FMrchId, t, erro) && OnLog)
            OnLog(QString::fromUtf8(step.LogText) + erro);
    }
    return true;
}

// ---- TLoginAccount ------------------------------------------------------------------------------

bool TLoginAccount::ProtectPwd(const QString &aPlain, QString &aStored)
{
    // An empty password counts as success with an empty stored text, which UnprotectPwd turns back
    // into an empty password.
    aStored.clear();
    if (aPlain.isEmpty())
        return true;
    QString erro;
    return os::DataProtector().ProtectText(aPlain.toUtf8(), aStored, erro);
}

QString TLoginAccount::UnprotectPwd(const QString &aStored)
{
    if (aStored.isEmpty())
        return QString();
    QByteArray plain;
    QString erro;
    if (os::DataProtector().UnprotectText(aStored, plain, erro))
        return QString::fromUtf8(plain);
    // Must come before the Base64 fallback: decoding a protected text that could not be opened
    // would put meaningless characters into the password box.
    if (os::DataProtector::IsProtectedText(aStored))
        return QString(); // another user's or a damaged value
    return QString::fromUtf8(QByteArray::fromBase64(aStored.toLatin1()));
}

void TLoginAccount::Load(QString &aSoftId, bool &aSavePwd, QString &aPwd)
{
    // The caller's trimmed text is the default, which is how a number already typed survives a
    // missing key.
    aSoftId = TkvLib::IniRead(Section, QStringLiteral("SoftId"), aSoftId.trimmed()).toString();
    // A missing key reads as 1, so remembering is on until the user switches it off.
    aSavePwd = TkvLib::IniRead(Section, QStringLiteral("SavePassword"), 1).toInt() == 1;
    aPwd =
        aSavePwd ? UnprotectPwd(TkvLib::IniRead(Section, QStringLiteral("OperPwd"), QString()).toString()) : QString();
}

void TLoginAccount::Save(const QString &aSoftId, bool aSavePwd, const QString &aPwd)
{
    TkvLib::IniWrite(Section, QStringLiteral("SoftId"), aSoftId.trimmed());
    QString stored;
    // ProtectPwd is tried only when the password is to be remembered; both other outcomes end in
    // the deletion below.
    if (aSavePwd && ProtectPwd(aPwd, stored)) {
        TkvLib::IniWrite(Section, QStringLiteral("OperPwd"), stored);
    } else {
        // Not remembered, or not protectable: nothing of the password stays in the file.
        if (aSavePwd)
            TkvLib::Log(QStringLiteral("[TAppLogin]登录密码无法加密保存"), true, 9);
        os::IniFile(TkvLib::IniFileName()).DeleteKey(Section, QStringLiteral("OperPwd"));
    }
    // Stores the user's choice even if encryption failed. The next Load then gives a ticked box
    // with an empty password.
    TkvLib::IniWrite(Section, QStringLiteral("SavePassword"), aSavePwd ? 1 : 0);
}

// ---- TKvAutoStart -------------------------------------------------------------------------------

namespace {
// The Run value's name on Windows, the entry's file name here.
const QString KAutoStartName = QStringLiteral("VantoraClient");
} // namespace

QString TKvAutoStart::EntryFile()
{
    return os::AutoStartEntryFile(KAutoStartName);
}

namespace {
// Entries of other names that start the client (the installer's autostart task names its own):
// the client starts once at a login.
bool removeOtherEntries(const QString &aProgram, QString &aErro)
{
    bool ok = true;
    for (const QString &file : os::AutoStartEntriesOf(aProgram)) {
        QFile f(file);
        // Compares file names without their folders, to spare the client's own entry. A failed
        // removal does not stop the loop, so aErro ends up with the last failure.
        if (QFileInfo(file).fileName() != QFileInfo(TKvAutoStart::EntryFile()).fileName() && !f.remove()) {
            aErro = f.errorString();
            ok = false;
        }
    }
    return ok;
}
} // namespace

// The own entry is saved first. If that fails, the others are left alone and can still start the
// program.
bool TKvAutoStart::Write(const QString &aProgram, QString &aErro)
{
    return os::SaveAutoStartEntry(KAutoStartName, QStringLiteral("Kavoro网店助手"), aProgram, {QStringLiteral("-auto")},
                                  aErro) &&
           removeOtherEntries(aProgram, aErro);
}

bool TKvAutoStart::Remove(const QString &aProgram, QString &aErro)
{
    return os::RemoveAutoStartEntry(KAutoStartName, aErro) && removeOtherEntries(aProgram, aErro);
}

bool TKvAutoStart::Exists()
{
    return QFile::exists(EntryFile());
}

bool ApplyAutoStart(bool aChecked, bool &aStored, const QString &aProgram, const std::function<void(QString)> &aLog)
{
    QString erro;
    // When switching off, the entry goes first; if it cannot be removed, the setting and aStored
    // stay as they were.
    if (!aChecked) {
        if (!TKvAutoStart::Remove(aProgram, erro)) {
            aLog(QStringLiteral("已取消随系统启动失败"));
            return false;
        }
        aLog(QStringLiteral("已取消随系统启动"));
    }
    if (aChecked != aStored) {
        if (!TkvLib::IniWrite(ConfigSection, QStringLiteral("AutoStart"), aChecked))
            return true; // the entry follows the stored setting only
        aStored = aChecked;
    }
    // Also reached when the setting was already on, so calling again with a ticked box renews the
    // entry, for example with a new program path.
    if (aChecked) {
        TKvAutoStart::Write(aProgram, erro);
        aLog(QStringLiteral("设置随系统启动"));
    }
    return true;
}

} // namespace vantora
