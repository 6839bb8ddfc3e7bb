#pragma once
#include "sync/IConnection.h"

namespace vantora {

// A connection to MS SQL Server through the ODBC driver manager, by default with the FreeTDS
// driver. Every call is the wide-character form, so texts travel as UTF-16 and Chinese text
// reaches the server intact. Statements are sent unchanged. The parameters "LoginTimeout" and
// "QueryTimeout" (seconds, 0 none) bound the login and each statement (IConnection::StatementTimeout).
class OdbcConnection : public IConnection
{
public:
    explicit OdbcConnection(QString aDriver = QStringLiteral("FreeTDS"));
    ~OdbcConnection() override;
    OdbcConnection(const OdbcConnection &) = delete;
    OdbcConnection &operator=(const OdbcConnection &) = delete;

    // The driver's connection string from the parameters "Server" (a host, "host,port" or
    // "host\instance"), "User_Name", "Password" and "Database". A value that could end or add
    // an attribute is braced, so a password holding ";" stays a password. aInstancePort: the port
    // found for the named instance, which then replaces it.
    static QString ConnectionString(const IConnection &aParams, const QString &aDriver, int aInstancePort = 0);

    // Also false once the link is found dead (the driver's connection-dead attribute, or a failure
    // of the connection-exception class), so the data module logs in again before the next statement.
    bool Connected() override;
    // A failed login says in the user's words where (host and port, or instance) and why (refused,
    // no answer within the login time-out, login or database refused), then gives the driver's text.
    // A named instance's port is looked up within the login time-out.
    bool Open(QString &aErro) override;
    bool Close(QString &aErro) override;
    TAnswer Exec(const QString &aSql, QString &aErro) override;
    TAnswer Query(const QString &aSql, TKvMemTable &aData, QString &aErro) override;
    QString ErrorPrefix() const override { return QStringLiteral("[FreeTDS][SQL Server]"); }

    // Why a call failed, from the SQLSTATEs (blank-separated) and the server's message numbers of
    // its diagnostics: a connection exception (class 08) or a timed-out link is no session; a
    // deadlock victim (40001, 1205), a lock time-out (1222) or a query time-out (HYT00) is
    // transient; a key met twice (2627, 2601) a duplicate key; anything else the server answered
    // is a refusal (a value too long, 8152 and 2628; a failed conversion, 245 and 8115; a
    // constraint, ...).
    static TAnswer FailureOf(const QString &aStates, const QList<int> &aNatives);

protected:
    void ParamsChanging() override;
    TAnswer DoStartTransaction(QString &aErro) override;
    TAnswer DoCommit(QString &aErro) override;
    TAnswer DoRollback(QString &aErro) override;

private:
    // After a failed call: why, and a lost link closes the connection.
    TAnswer Failed(const QString &aStates, const QList<int> &aNatives);
    // One statement on the link, aRun(statement) giving whether it went through.
    template<class F>
    TAnswer OnStatement(F &&aRun);
    TAnswer SetAutoCommit(bool aOn, QString &aErro);
    TAnswer EndTransaction(bool aCommit, QString &aErro);

    QString FDriver;
    void *FEnv = nullptr;
    void *FDbc = nullptr;
};

} // namespace vantora
