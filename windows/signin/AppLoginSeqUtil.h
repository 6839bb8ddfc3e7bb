#pragma once
// The sign-in sequence of the sign-in window, apart from the window: the steps from the account
// number to the daily reference downloads, each reported as a hint; and the remembered account of
// the "Login" section and the autostart switch.
#include "foundation/KvDateTime.h"
#include "os/Clock.h"

#include <QString>
#include <functional>

namespace vantora {

// What the sequence needs of the application service; tests script the answers.
class IAppLoginService
{
public:
    virtual ~IAppLoginService() = default;
    virtual QString SoftVer() const = 0;
    virtual void SetSoftId(int aSoftId) = 0;
    virtual int PlatId() const = 0;
    virtual bool GetSoftDBConnect(QString &aErro) = 0;
    virtual bool DBUpgrader(QString &aErro) = 0;
    virtual bool ECPShopAuthor(int aPlatId, bool aRefreshToken, QString &aErro) = 0;
    virtual qint64 CurrTokenBusinessId() const = 0;
    virtual bool ECPPlatSave(int aPlatId, QString &aErro) = 0;
    virtual bool ECPShopInfo(int aPlatId, const QString &aMrchId, QString &aErro) = 0;
    virtual QString CurrShopId() const = 0;
    virtual bool ECPShopStore(int aPlatId, const QString &aMrchId, const QString &aShopId, QString &aErro) = 0;
    // A table never downloaded gives a date long past.
    virtual TDateTime GetTransDate(int aPlatId, const QString &aFlag, const QString &aShopId,
                                   const QString &aMrchId) = 0;
    virtual bool SetTransDate(int aPlatId, const QString &aFlag, const QString &aShopId, const QString &aMrchId,
                              TDateTime aDate, QString &aErro) = 0;
    virtual bool ECPItemCategoryDownload(int aPlatId, const QString &aMrchId, QString &aErro) = 0;
    virtual bool ECPItemClassifyDownload(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                         QString &aErro) = 0;
    virtual bool ECPExpressInfo(int aPlatId, const QString &aMrchId, QString &aErro) = 0;
    virtual bool ECPPickupSiteDownload(int aPlatId, const QString &aMrchId, const QString &aShopId, QString &aErro) = 0;
};

class TAppLoginSeq
{
public:
    using THint = std::function<void(const QString &aHint)>;
    using TAction = std::function<void()>;

    TAppLoginSeq(IAppLoginService &aService, const os::Clock &aClock);

    THint OnHint;           // the hint line
    THint OnLog;            // detail log lines of the window
    TAction OnSaveAccount;  // the account is saved before it is used
    TAction OnTitleChanged; // the authorisation may have changed the platform kind

    // The sequence with the typed account; true when every required step succeeded.
    bool Run(const QString &aAccountText);
    // The shop authorisation step alone (also used for the retry after "未授权").
    bool ShopAuthorStep();

    const QString &MrchId() const { return FMrchId; }
    // The account as a positive integer, 0 when it is not one.
    static int AccountToSoftId(const QString &aAccount);

private:
    IAppLoginService &FService;
    const os::Clock &FClock;
    QString FErro;
    QString FMrchId;

    void Hint(const QString &aHint) const;
    bool Fail();
    bool ReferenceDownloads();
};

// The "Login" section: account, remember switch and the password, stored protected.
class TLoginAccount
{
public:
    static inline const QString Section = QStringLiteral("Login");

    // aSoftId keeps its value when the key is missing; the password is empty unless remembered.
    static void Load(QString &aSoftId, bool &aSavePwd, QString &aPwd);
    // The password is stored protected while aSavePwd is set, and removed otherwise.
    static void Save(const QString &aSoftId, bool aSavePwd, const QString &aPwd);

    static bool ProtectPwd(const QString &aPlain, QString &aStored);
    // The protected form, or else Base64 of the UTF-8 text as earlier versions stored it.
    static QString UnprotectPwd(const QString &aStored);
};

// The per-user autostart entry of the desktop (an XDG autostart file "VantoraClient.desktop").
class TKvAutoStart
{
public:
    static QString EntryFile();
    // Starts aProgram with " -auto"; an entry of another name that starts aProgram goes, so that
    // an account has one.
    static bool Write(const QString &aProgram, QString &aErro);
    // The entry, and any other that starts aProgram.
    static bool Remove(const QString &aProgram, QString &aErro);
    static bool Exists();
};

// The autostart box: the setting "AutoStart" first, the desktop entry only once the setting is
// stored. aStored is the run's value of the setting; it changes only when the change was saved.
// aLog receives the detail lines. False when the entry could not be removed.
bool ApplyAutoStart(bool aChecked, bool &aStored, const QString &aProgram, const std::function<void(QString)> &aLog);

} // namespace vantora
