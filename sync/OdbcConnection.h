#pragma once
#include "sync/IConnection.h"

namespace vantora {

// A connection to MS SQL Server through the ODBC driver manager, by default with the FreeTDS
// driver. Every call is the wide-character form, so texts travel as UTF-16 and Chinese text
// reaches the server intact. Statements are sent unchanged.
class OdbcConnection : public IConnection
{
public:
    explicit OdbcConnection(QString aDriver = QStringLiteral("FreeTDS"));
    ~OdbcConnection() override;
    OdbcConnection(const OdbcConnection &) = delete;
    OdbcConnection &operator=(const OdbcConnection &) = delete;

    // The driver's connection string from the parameters "Server" (a host, "host,port" or
    // "host\instance"), "User_Name", "Password" and "Database". A value that could end or add
    // an attribute is braced, so a password holding ";" stays a password.
    static QString ConnectionString(const IConnection &aParams, const QString &aDriver);

    bool Connected() override { return FDbc != nullptr; }
    bool Open(QString &aErro) override;
    bool Close(QString &aErro) override;
    bool Exec(const QString &aSql, QString &aErro) override;
    bool Query(const QString &aSql, TKvMemTable &aData, QString &aErro) override;
    QString ErrorPrefix() const override { return QStringLiteral("[FreeTDS][SQL Server]"); }

protected:
    void ParamsChanging() override;

private:
    QString FDriver;
    void *FEnv = nullptr;
    void *FDbc = nullptr;
};

} // namespace vantora
