#pragma once
#include "foundation/KvDateTime.h"
#include "sync/IConnection.h"

#include <QVariant>

#include <atomic>
#include <memory>

namespace vantora {

class TKvMemTable;

// When on, every statement that runs successfully is logged (detail lines).
extern std::atomic<bool> SqlLogSwitch;

// The only ways a text value enters SQL text.
QString SqlQuoted(const QString &aText);            // 'O''Brien'; empty gives ''
QString SqlQuotedList(const QString &aCommaText);   // 'a','b' for in (...); nothing left gives ''
QString SqlQuotedDateTime(const TDateTime &aValue); // '2024-01-31 13:05:09'

// The data module: the main back-office connection, the local SQLite connection of the schema
// upgrade, and the SQL primitives over either. No primitive raises: each reports by its result
// and a user-readable text. A null connection argument means the main connection (the SQLite
// one for SQLiteConn). Each primitive holds the connection's lock throughout, so the threads that
// share the main connection take turns at it.
class TDM
{
public:
    TDM();                                                                         // SQL Server over ODBC, and SQLite
    TDM(std::unique_ptr<IConnection> aMain, std::unique_ptr<IConnection> aSqlite); // null: the default kind
    virtual ~TDM();
    TDM(const TDM &) = delete;
    TDM &operator=(const TDM &) = delete;

    IConnection &FDConnection() { return *FMain; }
    IConnection &FSqliteConn() { return *FSqlite; }

    bool SQLiteConn(QString &aResult, const QString &aDBFile, IConnection *aSqlConn = nullptr);
    bool SQLServerConn(QString &aResult, const QString &aHost, const QString &aUser, const QString &aPwd,
                       const QString &aDatabase, IConnection *aConn = nullptr);
    bool CheckConn(QString &aResult, IConnection *aConn = nullptr);

    bool SqlExec(QString &aResult, const QString &aSql, IConnection *aSqlConn = nullptr);
    bool SqlOpen(QString &aResult, TKvMemTable &aQry, const QString &aSql, IConnection *aSqlConn = nullptr);
    QVariant SqlValue(const QString &aSql, const QVariant &aDefValue, const QString &aField = QString(),
                      IConnection *aSqlConn = nullptr);
    int SqlCount(const QString &aSql, IConnection *aSqlConn = nullptr); // -1 on failure
    bool SqlExists(const QString &aSql, QString &aErro, IConnection *aSqlConn = nullptr);

    // SQLite catalogue tests.
    bool TableExists(const QString &aTable, IConnection *aSqlConn = nullptr);
    bool FieldExists(const QString &aTable, const QString &aField, IConnection *aSqlConn = nullptr);

protected:
    IConnection &Conn(IConnection *aConn) { return aConn ? *aConn : *FMain; }

private:
    std::unique_ptr<IConnection> FMain;
    std::unique_ptr<IConnection> FSqlite;
};

} // namespace vantora
