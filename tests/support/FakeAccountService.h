#pragma once
#include "tests/support/LoopbackServer.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

namespace testsupport {

// A loopback stand-in of the back office's account service: its description at
// "/KvService?wsdl" names the endpoint "/Services/KvEndpoint" (not the description's own path),
// which answers GetConnectDBParm with the scripted reply. Logins and passwords are enciphered with
// the cipher library and the key given, as the real service does.
class FakeAccountService
{
public:
    struct TAnswer
    {
        std::optional<bool> Result = true; // unset: the element is left out
        QString Server = QStringLiteral("10.1.2.3");
        int Port = 1433;
        QString Database = QStringLiteral("kv_chain");
        QString ConName = QStringLiteral("连锁总部");
        QString Login = QStringLiteral("kvsa");
        QString Password = QStringLiteral("S3cr3t!pw");
        bool Enciphered = true; // false: login and password travel as they are
    };

    explicit FakeAccountService(QString aKey, QString aNamespace = QStringLiteral("http://tempuri.org/"));

    int Port() const { return FServer.Port(); }
    LoopbackServer &Server() { return FServer; }

    void SetAnswer(const TAnswer &aAnswer);
    void SetFault(const QString &aFaultString);          // a SOAP fault with status 500
    void SetEndpointReply(const TScriptedReply &aReply); // anything else at the endpoint
    void SetWsdlReply(const TScriptedReply &aReply);

    static QString Enciphered(const QString &aPlain, const QString &aKey);

    QList<TRecordedRequest> Calls() const { return FServer.RequestsTo(QStringLiteral("/Services/KvEndpoint")); }
    // Every clear login and password the service handed out, to look for in logs.
    QStringList Secrets() const;

    // The description it serves, for tests that serve a changed one.
    QByteArray Wsdl() const;

private:
    QString FKey;
    QString FNamespace;
    LoopbackServer FServer;
    mutable std::mutex FLock;
    QStringList FSecrets;
};

} // namespace testsupport
