/*
 * Keeps the OAuth tokens of one platform kind usable and sorts API replies into a few result
 * codes. Tokens arrive through ReadConfig, GetAuthor or TokenRefresh, which fill FToken and then
 * copy them into FApi for sending. CheckTokenRefresh accepts the tokens at hand while IsTokenFresh
 * holds and otherwise runs TokenRefresh, which also saves; after GetAuthor the caller has to call
 * SaveConfig itself. FPlatId is part of the per-kind configuration keys, so it must be set before
 * those are read. The JudgeRespond overloads keep no state and end in the one that yields a parsed
 * node.
 */
#include "platform/WMHelperUtil.h"

#include "foundation/JSONHelperUtil.h"
#include "foundation/KvLibUtil.h"
#include "foundation/KvMaskUtil.h"
#include "os/DataProtect.h"
#include "platform/WMRespondUtil.h"

#include <exception>

namespace vantora {

TWMHelper::TWMHelper()
    : FApi(std::make_unique<TWMApi>())
    , FToken(std::make_unique<TWMToken>())
{}

TWMHelper::~TWMHelper() = default;

// Appends the platform id so that kinds can share a section: with FPlatId 17, "access_token"
// becomes "access_token17".
QString TWMHelper::Key(const char *aName) const
{
    return QString::fromLatin1(aName) + QString::number(FPlatId);
}

// ---- stored secrets -----------------------------------------------------------------------------

QString TWMHelper::ProtectSecret(const QString &aPlain, bool &aOk)
{
    // An empty secret counts as success and is stored as an empty value, so saving a cleared token
    // also clears the stored one.
    aOk = true;
    if (aPlain.isEmpty())
        return QString();
    QString stored, erro;
    if (!os::DataProtector().ProtectText(aPlain.toUtf8(), stored, erro)) {
        aOk = false;
        return QString();
    }
    return stored;
}

// Accepts both stored forms; aWasPlain becomes true only for a non-empty value without protection.
// A value that cannot be unprotected is logged and comes back empty, so a token then counts as
// missing and CheckTokenRefresh reports no authorisation.
QString TWMHelper::UnprotectSecret(const QString &aStored, bool *aWasPlain)
{
    if (aWasPlain)
        *aWasPlain = false;
    if (aStored.isEmpty())
        return QString();
    if (!os::DataProtector::IsProtectedText(aStored)) {
        if (aWasPlain)
            *aWasPlain = true;
        return aStored;
    }
    QByteArray plain;
    QString erro;
    if (!os::DataProtector().UnprotectText(aStored, plain, erro)) {
        TkvLib::Log(QStringLiteral("读取受保护的配置值失败：") + erro, true);
        return QString();
    }
    return QString::fromUtf8(plain);
}

// Tokens of eight characters or fewer are hidden whole, since four visible ones would be half or
// more of them; "abcdefghij" becomes "abcd***".
QString TWMHelper::MaskToken(const QString &aToken)
{
    if (aToken.size() <= 8)
        return QStringLiteral("***");
    return aToken.left(4) + QStringLiteral("***");
}

// ---- settings and log -----------------------------------------------------------------------------

void TWMHelper::LoadPlatSettings()
{
    auto read = [](const QString &aName) {
        return TkvLib::IniRead(SettingsSect, aName, QString()).toString().trimmed();
    };
    FApi->FApiHost = read(QStringLiteral("ApiHost"));
    FApi->FOAuthHost = read(QStringLiteral("OAuthHost"));
    FApi->FCallbackUrl = read(QStringLiteral("CallbackUrl"));
    FApi->FClientId = read(Key("ClientId"));
    // Remembers whether the secret was found as plain text, so that SaveConfig knows to replace
    // it.
    FApi->FClientSecret = UnprotectSecret(read(Key("ClientSecret")), &FClientSecretPlain);
}

void TWMHelper::Log(const QString &aLog, bool aIsLog) const
{
    QString s = aLog;
    if (!s.isEmpty())
        s = QStringLiteral("[WM") + QString::number(FPlatId) + QStringLiteral("] ") + s;
    TkvLib::Log(MaskSecrets(s), aIsLog, 9);
}

// ---- configuration ------------------------------------------------------------------------------

void TWMHelper::ReadConfig(qint64 aBusinessId, const QString &aAccessToken, const QString &aRefreshToken)
{
    // The arguments count only as a full set; if one is missing, the others are ignored and the
    // stored values are read. Tokens passed in have no known age, so the refresh moment is cleared
    // and the next CheckTokenRefresh refreshes them.
    if (aBusinessId > 0 && !aAccessToken.isEmpty() && !aRefreshToken.isEmpty()) {
        FToken->business_id = aBusinessId;
        FToken->access_token = aAccessToken;
        FToken->refresh_token = aRefreshToken;
        FLastRefreshTokenTime = TDateTime();
        FLastRefreshTokenTime2 = 0;
    } else {
        auto read = [this](const char *aName, const QString &aDef) {
            return TkvLib::IniRead(ConfigSect, Key(aName), aDef).toString().trimmed();
        };
        bool ok = false;
        const qint64 id = read("business_id", QStringLiteral("0")).toLongLong(&ok);
        FToken->business_id = ok ? id : 0;
        FToken->access_token = UnprotectSecret(read("access_token", QString()));
        FToken->refresh_token = UnprotectSecret(read("refresh_token", QString()));
        FLastRefreshTokenTime = TkvLib::IniReadDateTime(ConfigSect, Key("refresh_token_time"), TDateTime());
        const qint64 ticks = read("refresh_token_time2", QStringLiteral("0")).toLongLong(&ok);
        FLastRefreshTokenTime2 = ok ? ticks : 0;
    }
    bool ok = false;
    const int expires =
        TkvLib::IniRead(ConfigSect, Key("refresh_token_expires_in"), QString::number(DefaultRefreshTokenExpiresIn))
            .toString()
            .trimmed()
            .toInt(&ok);
    FToken->refresh_token_expires_in = ok ? expires : DefaultRefreshTokenExpiresIn;
    PassTokensToApi();
}

bool TWMHelper::SaveConfig()
{
    bool all = true;
    auto write = [&](const char *aName, const QVariant &aValue) {
        // The write stands before && so that it runs even after an earlier failure; the other way
        // round, one failed value would skip all the later ones.
        all = TkvLib::IniWrite(ConfigSect, Key(aName), aValue) && all;
    };
    auto writeSecret = [&](const char *aName, const QString &aPlain) {
        bool ok = false;
        const QString stored = ProtectSecret(aPlain, ok);
        // Nothing is written under this key, so the earlier stored value remains and the plain
        // token does not reach the file.
        if (!ok) {
            Log(QStringLiteral("保存") + QString::fromLatin1(aName) + QStringLiteral("失败：无法加密"), true);
            all = false;
            return;
        }
        write(aName, stored);
    };
    write("business_id", QString::number(FToken->business_id));
    writeSecret("access_token", FToken->access_token);
    writeSecret("refresh_token", FToken->refresh_token);
    write("refresh_token_expires_in", QString::number(FToken->refresh_token_expires_in));
    write("refresh_token_time", TkvLib::GetFormat(FLastRefreshTokenTime, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    write("refresh_token_time2", QString::number(FLastRefreshTokenTime2));
    // A client secret found in plain text is rewritten in protected form here. The flag drops only
    // after a successful write, so a failure is tried again at the next save; it does not affect
    // the returned result.
    if (FClientSecretPlain && !FApi->FClientSecret.isEmpty()) {
        bool ok = false;
        const QString stored = ProtectSecret(FApi->FClientSecret, ok);
        if (ok && TkvLib::IniWrite(SettingsSect, Key("ClientSecret"), stored))
            FClientSecretPlain = false;
    }
    return all;
}

// ---- authorisation ------------------------------------------------------------------------------

QString TWMHelper::GetAuthorUrl()
{
    return FApi->FW_OAuth2_url();
}

QString TWMHelper::GetAuthorCallbackUrl() const
{
    return FApi->FCallbackUrl;
}

QString TWMHelper::GetAuthorTag()
{
    return FApi->AuthorState();
}

// Has to be asked before GetAuthor, which clears the state after the exchange.
bool TWMHelper::CheckAuthorTag(const QString &aState) const
{
    return FApi->CheckAuthorState(aState);
}

// Takes both clocks together, because IsTokenFresh compares the two differences: wall time still
// works after the machine restarts, ticks still work when the wall clock is changed.
void TWMHelper::SetRefreshMoment()
{
    FLastRefreshTokenTime = TDateTime::FromQDateTime(FClock->Now());
    FLastRefreshTokenTime2 = FTicks->TickCountMs();
}

// FApi holds its own copies, so a change of the tokens in FToken must be followed by this call, or
// requests go out with the old ones.
void TWMHelper::PassTokensToApi()
{
    FApi->FAccessToken = FToken->access_token;
    FApi->FRefreshToken = FToken->refresh_token;
}

void TWMHelper::LogFailure(QString &aErro, const QString &aText) const
{
    aErro = MaskSecrets(aText);
    Log(aErro, true);
}

QString TWMHelper::TokenSummary() const
{
    return QStringLiteral("{\"plat_id\":") + QString::number(FPlatId) + QStringLiteral(",\"business_id\":\"") +
           QString::number(FToken->business_id) + QStringLiteral("\",\"access_token\":\"") + FToken->access_token +
           QStringLiteral("\",\"refresh_token\":\"") + FToken->refresh_token +
           QStringLiteral("\",\"refresh_token_expires_in\":") + QString::number(FToken->refresh_token_expires_in) +
           QLatin1Char('}');
}

bool TWMHelper::GetAuthor(const QString &aCode, QString &aErro)
{
    try {
        QString res;
        const bool sent = FApi->FW_OAuth2_token_new(res, aCode);
        // A code is good for one exchange, whatever its outcome; the next authorisation gets a new state.
        FApi->ClearAuthorState();
        if (!sent) {
            Log(QStringLiteral("请求授权TOKEN失败：") + res, true);
            aErro = MaskSecrets(QStringLiteral("授权请求失败：") + res);
            return false;
        }
        Log(QStringLiteral("请求授权TOKEN成功：\r\n") + res, true);
        // Parsed into a separate object, so a malformed reply or one without an access token
        // leaves the current tokens in place.
        auto token = std::make_unique<TWMToken>();
        QString cause;
        if (!ReadPayload(res, *token, cause)) {
            LogFailure(aErro, QStringLiteral("授权请求失败：返回数据格式错误：") + cause);
            return false;
        }
        if (token->access_token.isEmpty()) {
            Log(QStringLiteral("未取到TOKEN值"), true);
            aErro = QStringLiteral("抱歉，未取到授权TOKEN值！");
            return false;
        }
        FToken = std::move(token);
        PassTokensToApi();
        SetRefreshMoment();
        aErro = TokenSummary();
        return true;
    } catch (const std::exception &e) {
        LogFailure(aErro, QStringLiteral("授权请求失败：") + QString::fromUtf8(e.what()));
        return false;
    }
}

// The request takes no token argument: it relies on the refresh token that PassTokensToApi put
// into FApi.
bool TWMHelper::TokenRefresh(QString &aErro)
{
    try {
        QString res;
        if (!FApi->FW_OAuth2_token_refresh(res)) {
            aErro = MaskSecrets(res);
            Log(QStringLiteral("授权刷新失败：") + aErro, true);
            return false;
        }
        TWMToken token;
        QString cause;
        if (!ReadPayload(res, token, cause)) {
            LogFailure(aErro, QStringLiteral("授权刷新出错：") + cause);
            return false;
        }
        // A reply without a new access token leaves the stored tokens as they were.
        if (token.access_token.isEmpty()) {
            aErro = QStringLiteral("授权刷新未取到TOKEN");
            Log(aErro + QStringLiteral("：") + res, true);
            return false;
        }
        const QString oldRefresh = FToken->refresh_token;
        FToken->access_token = token.access_token;
        FToken->token_type = token.token_type;
        // Without a new refresh token the old one stays valid.
        FToken->refresh_token = token.refresh_token.isEmpty() ? oldRefresh : token.refresh_token;
        FToken->refresh_token_expires_in = token.refresh_token_expires_in;
        FToken->expires_in = token.expires_in;
        FToken->scope = token.scope;
        FToken->public_account_id = token.public_account_id;
        FToken->business_id = token.business_id;
        PassTokensToApi();
        SetRefreshMoment();
        Log(QStringLiteral("授权刷新成功：access_token：") + MaskToken(FToken->access_token) +
                QStringLiteral("，refresh_token：") + MaskToken(FToken->refresh_token),
            true);
        // Saved after SetRefreshMoment, so that the stored moment belongs to the new tokens;
        // otherwise the next run would judge them by the age of the old ones.
        SaveConfig();
        aErro = TokenSummary();
        return true;
    } catch (const std::exception &e) {
        LogFailure(aErro, QStringLiteral("授权刷新出错：") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool TWMHelper::IsTokenFresh() const
{
    if (FLastRefreshTokenTime.IsNull())
        return false;
    const QDateTime last = FLastRefreshTokenTime.ToQDateTime();
    const QDateTime now = FClock->Now();
    // A refresh moment in the future means the wall clock went back, so the age is unknown and the
    // token is treated as stale.
    if (!last.isValid() || now < last)
        return false;
    const qint64 wallMs = last.msecsTo(now);
    // Starts with wall time and can only grow: if the wall clock shows 10 minutes but the ticks
    // show 2 hours, 2 hours count, so a clock set back part of the way does not lengthen the
    // token's life.
    qint64 elapsedMs = wallMs;
    const qint64 ticksNow = FTicks->TickCountMs();
    const qint64 stored = FLastRefreshTokenTime2;
    // The stored tick belongs to this run of the machine only if the machine started before the refresh.
    if (stored > 0 && stored <= ticksNow && wallMs <= ticksNow)
        elapsedMs = std::max(elapsedMs, ticksNow - stored);
    const qint64 lifetime = FToken->expires_in > 0 ? FToken->expires_in : DefaultRefreshTokenExpiresIn;
    // With a lifetime of 7200 s the margin is 600, so an age of 6599 s is fresh and 6600 s is not.
    // The cap at half the lifetime serves short-lived tokens: 300 s gives a margin of 150, while a
    // fixed 600 would make them stale from the start.
    const qint64 margin = std::min<qint64>(600, lifetime / 2);
    return elapsedMs / 1000 + margin < lifetime;
}

bool TWMHelper::CheckTokenRefresh(QString &aErro)
{
    // A missing refresh token counts as not authorised even while the access token is still fresh.
    if (FToken->access_token.isEmpty() || FToken->refresh_token.isEmpty()) {
        aErro = QStringLiteral("微盟未授权");
        return false;
    }
    if (IsTokenFresh())
        return true;
    return TokenRefresh(aErro);
}

// ---- replies ------------------------------------------------------------------------------------

int TWMHelper::JudgeRespond(bool aCalled, const QString &aResult, QString &aData, QString &aErro)
{
    TWMCode code;
    return JudgeRespond(aCalled, aResult, aData, aErro, code);
}

int TWMHelper::JudgeRespond(bool aCalled, const QString &aResult, QString &aData, QString &aErro, TWMCode &aCode)
{
    TJSONValue data;
    const int r = JudgeRespond(aCalled, aResult, data, aErro, aCode);
    aData = r == 1 ? data.ToJSON() : QString();
    return r;
}

int TWMHelper::JudgeRespond(bool aCalled, const QString &aResult, TJSONValue &aData, QString &aErro, TWMCode &aCode)
{
    aData = TJSONValue();
    aCode.errcode = 0;
    aCode.errmsg.clear();
    if (!aCalled) {
        aErro = MaskSecrets(QStringLiteral("请求失败，") + aResult);
        return -1;
    }
    const TJSONValue v = TJSONValue::Parse(aResult, &aErro);
    TWMRespond respond;
    if (!v.IsObject() || !TJSONHelper::JSON2Obj(v, respond, aErro)) {
        if (aErro.isEmpty())
            aErro = QStringLiteral("返回数据不是JSON对象");
        aErro = MaskSecrets(aErro);
        return -2;
    }
    if (respond.code) {
        aCode.errcode = respond.code->errcode;
        aCode.errmsg = respond.code->errmsg;
    }
    // A non-zero errcode can only have come from respond.code, so that is set here. The test comes
    // before the data check, so data sent along with an error code is dropped.
    if (aCode.errcode != 0) {
        aErro = MaskSecrets(respond.code->ToString());
        return -1;
    }
    TJSONValue data = v.Member(QStringLiteral("data"));
    if (!data.IsAssigned() || data.IsNull()) {
        aErro = QStringLiteral("请求返回数据为空");
        return 0;
    }
    aData = std::move(data);
    aErro.clear();
    return 1;
}

} // namespace vantora
