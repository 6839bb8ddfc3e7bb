#include "tests/support/FakePlatform.h"

#include <QRandomGenerator>
#include <QUrlQuery>

namespace testsupport {

namespace {

std::mutex GSeenLock;
QStringList GSeen;

// Form fields of a token request ("+" is a blank).
QString Field(const TRecordedRequest &aReq, const QString &aName)
{
    QString body = QString::fromUtf8(aReq.Body);
    body.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrlQuery(body).queryItemValue(aName, QUrl::FullyDecoded);
}

TScriptedReply OAuthError(const char *aError)
{
    return TScriptedReply::Json(QByteArray("{\"error\":\"") + aError + "\",\"error_description\":\"" + aError + "\"}",
                                200);
}

} // namespace

FakePlatform::FakePlatform()
    : FServer(LoopbackServer::TTls::TestCA)
{
    FServer.On(QString::fromLatin1(TokenPath), [this](const TRecordedRequest &aReq) { return AnswerToken(aReq); });
}

FakePlatform::~FakePlatform() = default;

QString FakePlatform::Host() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(FServer.Port());
}

void FakePlatform::SetClient(const QString &aClientId, const QString &aClientSecret)
{
    std::lock_guard<std::mutex> g(FLock);
    FClientId = aClientId;
    FClientSecret = aClientSecret;
    NoteSecret(aClientSecret);
}

QString FakePlatform::NewToken(const char *aKind)
{
    const QString t = QString::fromLatin1(aKind) + QString::number(++FCounter) + QLatin1Char('-') +
                      QString::number(QRandomGenerator::global()->generate64(), 16);
    NoteSecret(t);
    return t;
}

QString FakePlatform::IssueCode()
{
    std::lock_guard<std::mutex> g(FLock);
    const QString code = NewToken("CODE");
    FCodes << code;
    return code;
}

QString FakePlatform::AccessToken() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FAccessToken;
}

QString FakePlatform::RefreshToken() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FRefreshToken;
}

void FakePlatform::SetRefreshKeepsRefreshToken(bool aOn)
{
    std::lock_guard<std::mutex> g(FLock);
    FKeepRefresh = aOn;
}

void FakePlatform::ScriptToken(const QList<TScriptedReply> &aReplies)
{
    std::lock_guard<std::mutex> g(FLock);
    FTokenScript = aReplies;
}

TScriptedReply FakePlatform::AnswerToken(const TRecordedRequest &aReq)
{
    std::lock_guard<std::mutex> g(FLock);
    for (const char *name : {"code", "client_secret", "refresh_token"})
        NoteSecret(Field(aReq, QString::fromLatin1(name)));
    if (!FTokenScript.isEmpty())
        return FTokenScript.size() > 1 ? FTokenScript.takeFirst() : FTokenScript.first();
    if (!FClientId.isEmpty() && (Field(aReq, QStringLiteral("client_id")) != FClientId ||
                                 Field(aReq, QStringLiteral("client_secret")) != FClientSecret))
        return OAuthError("invalid_client");
    const QString grant = Field(aReq, QStringLiteral("grant_type"));
    bool keepRefresh = false;
    if (grant == QLatin1String("authorization_code")) {
        if (!FCodes.removeOne(Field(aReq, QStringLiteral("code"))))
            return OAuthError("invalid_grant");
    } else if (grant == QLatin1String("refresh_token")) {
        if (FRefreshToken.isEmpty() || Field(aReq, QStringLiteral("refresh_token")) != FRefreshToken)
            return OAuthError("invalid_grant");
        keepRefresh = FKeepRefresh;
    } else {
        return OAuthError("unsupported_grant_type");
    }
    FAccessToken = NewToken("AT");
    QByteArray body = "{\"access_token\":\"" + FAccessToken.toLatin1() + "\",\"token_type\":\"bearer\",";
    if (!keepRefresh) {
        FRefreshToken = NewToken("RT");
        body += "\"refresh_token\":\"" + FRefreshToken.toLatin1() + "\",";
    }
    body += "\"refresh_token_expires_in\":604800,\"expires_in\":7200,\"scope\":\"default\","
            "\"public_account_id\":1001,\"business_id\":4002}";
    return TScriptedReply::Json(body);
}

void FakePlatform::OnApi(const QString &aPath, const TScriptedReply &aReply)
{
    FServer.On(ApiPath(aPath), aReply);
}

void FakePlatform::OnMedia(const QString &aPath, const TScriptedReply &aReply)
{
    FServer.On(MediaPath(aPath), aReply);
}

TScriptedReply FakePlatform::Envelope(const QByteArray &aDataJson, int aErrcode, const QByteArray &aErrmsg)
{
    return TScriptedReply::Json("{\"code\":{\"errcode\":" + QByteArray::number(aErrcode) + ",\"errmsg\":\"" + aErrmsg +
                                "\"},\"data\":" + aDataJson + "}");
}

TScriptedReply FakePlatform::NullData()
{
    return Envelope("null");
}

TScriptedReply FakePlatform::Error(int aErrcode, const QByteArray &aErrmsg)
{
    return Envelope("null", aErrcode, aErrmsg);
}

TScriptedReply FakePlatform::NotJson()
{
    return TScriptedReply::Text("<html><body>Bad Gateway</body></html>");
}

TScriptedReply FakePlatform::Status500()
{
    return TScriptedReply::Json("{\"error\":\"internal\"}", 500);
}

QStringList FakePlatform::SeenSecrets()
{
    std::lock_guard<std::mutex> g(GSeenLock);
    return GSeen;
}

void FakePlatform::NoteSecret(const QString &aSecret)
{
    if (aSecret.size() < 6)
        return;
    std::lock_guard<std::mutex> g(GSeenLock);
    if (!GSeen.contains(aSecret))
        GSeen << aSecret;
}

} // namespace testsupport
