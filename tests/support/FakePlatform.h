#pragma once
// A fake of the shop platform's open API over HTTPS on 127.0.0.1 (certificate of TestCA::Shared()):
// the OAuth token endpoint, which issues and refreshes tokens like the platform, and the API
// paths, scripted per test. Every request is recorded, and every secret the fake issued or was
// sent (codes, tokens, client secrets) is remembered for the process, so a test can search the
// logs for them.
#include "os/Clock.h"
#include "tests/support/LoopbackServer.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <mutex>

namespace testsupport {

class FakePlatform
{
public:
    static constexpr const char *TokenPath = "/fuwu/b/oauth2/token";

    FakePlatform();
    ~FakePlatform();

    QString Host() const; // "127.0.0.1:<port>", the form the client's host settings take
    LoopbackServer &Server() { return FServer; }

    // The client the token endpoint accepts; a request with other credentials gets an error reply.
    void SetClient(const QString &aClientId, const QString &aClientSecret);
    // A new authorisation code, good for one exchange.
    QString IssueCode();
    // The tokens most recently issued.
    QString AccessToken() const;
    QString RefreshToken() const;
    // Refresh replies leave out refresh_token (the old one stays valid).
    void SetRefreshKeepsRefreshToken(bool aOn);
    // Fixed replies of the token endpoint in turn, in place of its own answers; empty: its own.
    void ScriptToken(const QList<TScriptedReply> &aReplies);

    // The scripted reply of an API path: aPath below "/api/1_0/" (area segment + path).
    void OnApi(const QString &aPath, const TScriptedReply &aReply);
    void OnMedia(const QString &aPath, const TScriptedReply &aReply);
    static QString ApiPath(const QString &aPath) { return QStringLiteral("/api/1_0/") + aPath; }
    static QString MediaPath(const QString &aPath) { return QStringLiteral("/media/1_0/") + aPath; }

    // Replies of the platform's envelope.
    static TScriptedReply Envelope(const QByteArray &aDataJson, int aErrcode = 0,
                                   const QByteArray &aErrmsg = "success");
    static TScriptedReply NullData();
    static TScriptedReply Error(int aErrcode, const QByteArray &aErrmsg);
    static TScriptedReply NotJson();
    static TScriptedReply Status500();
    static TScriptedReply Cut() { return TScriptedReply::CutConnection(); }

    // ---- the shop kind's paged data ----
    // A shop-kind page: row_count, page_no, page_size, page_count and page_data of aRows (JSON objects).
    static TScriptedReply WPPage(int aRowCount, int aPageNo, const QList<QByteArray> &aRows, int aPageSize = 20);
    // aRows served at an API path in pages of the page_size asked, by the page_no of the request; a
    // page in aOverride answers its reply instead (a failing page, a rejected token).
    void ServeWPPages(const QString &aPath, const QList<QByteArray> &aRows,
                      const QMap<int, TScriptedReply> &aOverride = {});
    // Stores with the ids 1001 onwards, the first one 64-bit ("5000000001").
    static QList<QByteArray> WPStores(int aCount);
    // Two goods whose spec values carry the platform's key "val": "G1" with two SKUs of two values
    // each, "G2" with one SKU without values.
    static QList<QByteArray> WPGoods();
    // 25 orders "WP1".."WP25" (two pages of 20). WP1 holds its coupon as JSON, WP2 as plain text;
    // WP3 is paid "none" with card balance 12.5, WP4 "NONE" without balance; WP5 has no payment
    // id; WP6 is unpaid; WP7 has no region and no lines; WP8 belongs to store 5000000001. Every
    // other order is paid online in store 1001 with two lines.
    static QList<QByteArray> WPOrders();

    // The platform's own clock: every reply carries its time as the Date header (null: no Date).
    void SetClock(const os::Clock *aClock);

    QList<TRecordedRequest> Requests() const { return FServer.Requests(); }
    QList<TRecordedRequest> TokenRequests() const { return FServer.RequestsTo(QString::fromLatin1(TokenPath)); }

    // Every secret any fake of this process has issued or received.
    static QStringList SeenSecrets();
    static void NoteSecret(const QString &aSecret);

private:
    TScriptedReply AnswerToken(const TRecordedRequest &aReq);
    QString NewToken(const char *aKind);

    LoopbackServer FServer;
    mutable std::mutex FLock;
    QString FClientId, FClientSecret;
    QStringList FCodes;
    QString FAccessToken, FRefreshToken;
    bool FKeepRefresh = false;
    QList<TScriptedReply> FTokenScript;
    int FCounter = 0;
};

} // namespace testsupport
