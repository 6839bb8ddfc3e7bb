#pragma once
// Token state of one platform kind: OAuth 2 code exchange and refresh, and its persistence in
// section "Weimob" of the configuration file. Base of the platform-kind helpers.
//
// Settings (section "WMPlatform" of the configuration file; none has a value in the code):
//   ApiHost              open-API host, "host" or "host:port" (HTTPS)
//   OAuthHost            host of the OAuth pages and token endpoint; ApiHost when empty
//   CallbackUrl          the address the platform redirects to with the code
//   ClientId<P>          OAuth client id of platform kind P (16 shop kind, 17 smart retail)
//   ClientSecret<P>      its client secret, stored protected ("{dp1}..."); a plain value is read
//                        and stored protected at the next SaveConfig
//
// Freshness (CheckTokenRefresh): the access token counts as usable while the time since the last
// code exchange or refresh, plus a margin of min(600 s, lifetime / 2), is below its lifetime
// (expires_in, or 7200 s when none is known). The time since is the larger of the wall-clock
// difference and the tick difference; the tick difference counts only when the stored tick lies
// in the current run of the machine (it is not above the current count and the machine started
// before the wall-clock moment of the refresh). No refresh moment, or a wall clock that went
// back, means not fresh.
#include "foundation/JSONHelperUtil.h"
#include "foundation/KvDateTime.h"
#include "foundation/KvObjectUtil.h"
#include "os/Clock.h"
#include "os/TickSource.h"
#include "platform/WMObjectsUtil.h"
#include "platform/WMPlatApiIntf.h"
#include "platform/WMRespondUtil.h"

#include <QString>
#include <memory>

namespace vantora {

// The record of a platform kind: 16 the shop kind, 17 the smart-retail kind; empty for any other id.
struct ROXAPlatInfo
{
    int id = 0;
    QString name;
    QString title;
    QString homepage;
};

class TWMHelper : public TKvObject
{
    KV_OBJECT(TWMHelper, TKvObject)
public:
    TWMHelper();
    ~TWMHelper() override;
    TWMHelper(const TWMHelper &) = delete;
    TWMHelper &operator=(const TWMHelper &) = delete;

    static constexpr int DefaultRefreshTokenExpiresIn = 7200;
    static inline const QString ConfigSect = QStringLiteral("Weimob");
    static inline const QString SettingsSect = QStringLiteral("WMPlatform");

    int FPlatId = 17;
    std::unique_ptr<TWMApi> FApi;
    std::unique_ptr<TWMToken> FToken;
    std::unique_ptr<TShop> FShop;
    TDateTime FLastRefreshTokenTime;   // local time of the last exchange or refresh; 0 none
    qint64 FLastRefreshTokenTime2 = 0; // tick count at the same moment; 0 none
    KV_PROPS(KV_PROP(PlatId), KV_PROP(LastRefreshTokenTime), KV_PROP(LastRefreshTokenTime2))

    // The platform-kind constructors set the plat id and then call this: client id and secret of
    // the kind, hosts and callback address from the settings into FApi.
    void LoadPlatSettings();

    // "[WM<P>] " + text, secrets masked, to the day log at level 9.
    void Log(const QString &aLog, bool aIsLog = false) const;

    void ReadConfig(qint64 aBusinessId, const QString &aAccessToken, const QString &aRefreshToken);
    // False when a value could not be written (a token that cannot be protected is not written).
    bool SaveConfig();

    QString GetAuthorUrl();
    QString GetAuthorCallbackUrl() const;
    // The state the authorise address carries; a redirect is ours only with exactly this state.
    QString GetAuthorTag();
    bool CheckAuthorTag(const QString &aState) const;

    // On success aErro holds the token summary.
    bool GetAuthor(const QString &aCode, QString &aErro);
    bool TokenRefresh(QString &aErro);
    // True when a usable token is at hand, refreshing when it is not fresh.
    bool CheckTokenRefresh(QString &aErro);
    bool IsTokenFresh() const;

    // {"plat_id":P,"business_id":"B","access_token":"..","refresh_token":"..","refresh_token_expires_in":N}
    QString TokenSummary() const;

    // Judges a reply of an API operation in three steps: aCalled false gives -1 with
    // "请求失败，" + aResult; a non-zero errcode -1 with errmsg + "[" + errcode + "]"; a missing or
    // null data 0 with "请求返回数据为空"; otherwise 1 with the JSON text of data in aData. A reply
    // that is not JSON gives -2 with the cause, for the caller's own prefix. Texts are masked.
    static int JudgeRespond(bool aCalled, const QString &aResult, QString &aData, QString &aErro);
    // The same, also giving the reply's code (errcode 0 and empty errmsg when the reply has none).
    static int JudgeRespond(bool aCalled, const QString &aResult, QString &aData, QString &aErro, TWMCode &aCode);
    // The same with the parsed data node in place of its text, so that the reader does not parse the
    // reply again (unassigned unless 1).
    static int JudgeRespond(bool aCalled, const QString &aResult, TJSONValue &aData, QString &aErro, TWMCode &aCode);

    void SetClock(const os::Clock *aClock) { FClock = aClock ? aClock : &os::Clock::System(); }
    void SetTickSource(const os::TickSource *aTicks) { FTicks = aTicks ? aTicks : &os::TickSource::System(); }

    // Stored forms of secrets: protected text, or the plain text of older files.
    static QString ProtectSecret(const QString &aPlain, bool &aOk);
    static QString UnprotectSecret(const QString &aStored, bool *aWasPlain = nullptr);
    // At most the first four characters of a token, for log lines.
    static QString MaskToken(const QString &aToken);

protected:
    QString Key(const char *aName) const;
    void SetRefreshMoment();
    // The tokens of FToken into FApi, which sends them.
    void PassTokensToApi();
    // A failure text: masked into aErro and logged.
    void LogFailure(QString &aErro, const QString &aText) const;

    // A JSON text or node read as an object of class T: false with the cause (also when it is no
    // JSON object).
    template<class T>
    static bool ReadPayload(const TJSONValue &aData, T &aObj, QString &aCause, bool *aIsObject = nullptr)
    {
        if (aIsObject)
            *aIsObject = aData.IsObject();
        if (!aData.IsObject()) {
            if (aCause.isEmpty())
                aCause = QStringLiteral("返回数据不是JSON对象");
            return false;
        }
        return TJSONHelper::JSON2Obj(aData, aObj, aCause);
    }
    template<class T>
    static bool ReadPayload(const QString &aData, T &aObj, QString &aCause, bool *aIsObject = nullptr)
    {
        return ReadPayload(TJSONValue::Parse(aData, &aCause), aObj, aCause, aIsObject);
    }

    const os::Clock *FClock = &os::Clock::System();
    const os::TickSource *FTicks = &os::TickSource::System();
    bool FClientSecretPlain = false;
};

} // namespace vantora
