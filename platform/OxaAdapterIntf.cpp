#include "platform/OxaAdapterIntf.h"

#include "foundation/KvHelperUtil.h"
#include "foundation/KvMaskUtil.h"

#include <cstdlib>
#include <exception>

namespace vantora {

TOxaAdapterBase::TOxaAdapterBase() = default;
TOxaAdapterBase::~TOxaAdapterBase() = default;

void TOxaAdapterBase::SetClock(const os::Clock *aClock)
{
    FClock = aClock ? aClock : &os::Clock::System();
    if (FClient)
        FClient->SetClock(FClock);
}

void TOxaAdapterBase::SetTickSource(const os::TickSource *aTicks)
{
    FTicks = aTicks ? aTicks : &os::TickSource::System();
    if (FClient)
        FClient->SetTickSource(FTicks);
}

int TOxaAdapterBase::PlatInit(qint64 aBusinessId, const QString &aAccessToken, const QString &aRefreshToken,
                              QString &aErro)
{
    try {
        if (!FClient) {
            std::unique_ptr<TWMHelper> client = NewClient();
            if (!client) {
                aErro = NoClientText;
                return 0;
            }
            client->SetClock(FClock);
            client->SetTickSource(FTicks);
            FClient = std::move(client);
        }
        FClient->ReadConfig(aBusinessId, aAccessToken.trimmed(), aRefreshToken.trimmed());
        return 1;
    } catch (const std::exception &e) {
        aErro = MaskSecrets(QString::fromUtf8(e.what()));
        return 0;
    }
}

int TOxaAdapterBase::PlatSave(QString &aErro)
{
    if (!FClient) {
        aErro = NoClientText;
        return 0;
    }
    // A token state that did not reach the file would be lost at the next start.
    if (!FClient->SaveConfig()) {
        aErro = QStringLiteral("保存授权信息失败");
        return 0;
    }
    return 1;
}

int TOxaAdapterBase::Platfree(QString &aErro)
{
    try {
        FClient.reset();
        return 1;
    } catch (const std::exception &e) {
        aErro = MaskSecrets(QString::fromUtf8(e.what()));
        TBaseHelper::Log(QStringLiteral("接口释放出错：") + aErro);
        return -1;
    }
}

QString TOxaAdapterBase::GetAuthorUrl()
{
    return FClient ? FClient->GetAuthorUrl() : QString();
}

QString TOxaAdapterBase::GetAuthorCallbackUrl()
{
    return FClient ? FClient->GetAuthorCallbackUrl() : QString();
}

QString TOxaAdapterBase::GetAuthorTag()
{
    return FClient ? FClient->GetAuthorTag() : QString();
}

int TOxaAdapterBase::GetAuthor(const QString &aCode, QString &aErro)
{
    if (!FClient) {
        aErro = NoClientText;
        return 0;
    }
    return FClient->GetAuthor(aCode, aErro) ? 1 : 0;
}

int TOxaAdapterBase::PlatAuthorRefresh(const QString &aAccessToken, const QString &aRefreshToken, QString &aErro)
{
    if (!FClient) {
        aErro = NoClientText;
        return 0;
    }
    const QString access = aAccessToken.trimmed();
    const QString refresh = aRefreshToken.trimmed();
    if (access.isEmpty()) {
        aErro = QStringLiteral("参数AccessToken不能为空");
        return 0;
    }
    if (refresh.isEmpty()) {
        aErro = QStringLiteral("参数RefreshToken不能为空");
        return 0;
    }
    // A refresh within the last day with the same refresh token needs no new one; the day counts in
    // either direction, so a clock set back a little does not force a refresh either.
    const TDateTime last = FClient->FLastRefreshTokenTime;
    if (last.Value() > 0) {
        const qint64 apartMs = std::llabs(TDateTime::FromQDateTime(FClock->Now()).ToMSecs() - last.ToMSecs());
        if (apartMs < qint64(24) * 3600 * 1000 &&
            refresh.compare(FClient->FToken->refresh_token, Qt::CaseInsensitive) == 0)
            return 1;
    }
    FClient->FToken->access_token = access;
    FClient->FToken->refresh_token = refresh;
    FClient->FApi->FAccessToken = access;
    FClient->FApi->FRefreshToken = refresh;
    // On success the refresh answers with the token summary; it is not this operation's text.
    QString erro;
    if (!FClient->TokenRefresh(erro)) {
        aErro = erro;
        return 0;
    }
    return 1;
}

int TOxaAdapterBase::CheckRefresh(QString &aErro)
{
    if (!FClient) {
        aErro = NoClientText;
        return -1;
    }
    return FClient->CheckTokenRefresh(aErro) ? 1 : -1;
}

TOXAToken *TOxaAdapterBase::PlatToken()
{
    if (FClient) {
        const TWMToken &t = *FClient->FToken;
        FToken.Faccess_token = t.access_token;
        FToken.Ftoken_type = t.token_type;
        FToken.Frefresh_token = t.refresh_token;
        FToken.Frefresh_token_expires_in = t.refresh_token_expires_in;
        FToken.Fexpires_in = t.expires_in;
        FToken.Fscope = t.scope;
        FToken.Fpublic_account_id = t.public_account_id;
        FToken.Fbusiness_id = t.business_id;
    }
    return &FToken;
}

namespace {

// The first aMax UTF-16 units of aText without splitting a surrogate pair.
QString LeftWhole(const QString &aText, int aMax)
{
    if (aText.size() <= aMax)
        return aText;
    int n = aMax;
    if (n > 0 && aText.at(n - 1).isHighSurrogate())
        --n;
    return aText.left(n);
}

} // namespace

TOXAShop *TOxaAdapterBase::PlatShop()
{
    if (!FClient)
        return &FShop;
    FShop.Fsoft_id = 0;
    FShop.Fplat_id = FClient->FPlatId;
    FShop.Fmrch_id = QString::number(FClient->FToken->business_id);
    FShop.Facct_id = QString::number(FClient->FToken->public_account_id);
    FShop.Facct_key.clear();
    if (const TShop *shop = FClient->FShop.get()) {
        FShop.Fshop_id = shop->shop_id;
        FShop.Fshop_name = shop->shop_name;
        FShop.Fshop_logo = shop->shop_logo;
        FShop.Fshop_intro = LeftWhole(shop->shop_intro, ShopIntroMax);
        FShop.Flink_tel = shop->shop_phpne;
        FShop.Flink_addr = shop->shop_address;
    } else {
        FShop.Fshop_id.clear();
        FShop.Fshop_name.clear();
        FShop.Fshop_logo.clear();
        FShop.Fshop_intro.clear();
        FShop.Flink_tel.clear();
        FShop.Flink_addr.clear();
    }
    return &FShop;
}

bool TOxaAdapterBase::CheckRespondAuthor(const QString &aData, QString &aErro)
{
    if (TBaseHelper::CheckRespondAuthor(aData, aErro)) {
        aErro = MaskSecrets(aErro);
        return true;
    }
    if (FClient)
        FClient->FLastRefreshTokenTime = TDateTime();
    return false;
}

} // namespace vantora
