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
// Seconds a SQL Server login may take, and a statement may run, before the driver gives up; 0
// waits for ever. Read at each new login.
extern std::atomic<int> DBLoginTimeout;
extern std::atomic<int> DBQueryTimeout;

// aText with every occurrence of each non-empty secret replaced by "***": a driver may quote the
// connection's values in its messages.
QString MaskCredentials(QString aText, const QStringList &aSecrets);

// The only ways a text value enters SQL text.
QString SqlQuoted(const QString &aText);            // 'O''Brien'; empty gives ''
QString SqlQuotedList(const QString &aCommaText);   // 'a','b' for in (...); nothing left gives ''
QString SqlQuotedList(const QStringList &aItems);   // each item as it is, however it is spelt; none gives ''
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

    // aReadOnly: the file is only read (the upgrade's script files).
    bool SQLiteConn(QString &aResult, const QString &aDBFile, IConnection *aSqlConn = nullptr, bool aReadOnly = false);
    // The connection reads its column widths from the database's catalog (TColumnWidths::Load);
    // aReadWidths false (a trial of other settings, closed again at once): it reads none.
    bool SQLServerConn(QString &aResult, const QString &aHost, const QString &aUser, const QString &aPwd,
                       const QString &aDatabase, IConnection *aConn = nullptr, bool aReadWidths = true);
    // A closed connection, or one whose link was found dead, is opened again with its values; one
    // whose catalog could not be read at its last login reads it again.
    bool CheckConn(QString &aResult, IConnection *aConn = nullptr);
    // Session options of every new SQL Server login, so that the client's date literals
    // ('yyyy-MM-dd hh:mm:ss') mean the same whatever the login's language. Other connections need none.
    bool SetConnFormatOptions(QString &aResult, IConnection *aConn = nullptr);

    bool SqlExec(QString &aResult, const QString &aSql, IConnection *aSqlConn = nullptr);
    // An insert-or-update ("if exists(...) update ... else insert ...", or an "if not exists(...)
    // insert ..."): when its insert meets a key that another session inserted after the check (the
    // server's 2627 or 2601), it runs once more and takes the update (or leaves the row it found).
    bool SqlExecUpsert(QString &aResult, const QString &aSql, IConnection *aSqlConn = nullptr);
    // The same two, saying what became of the statement: a connection that cannot be opened is
    // no session. A statement the server gave up for the moment (TWrite::Transient) is not run again
    // here: inside a transaction the whole transaction must be.
    TWrite SqlWrite(QString &aResult, const QString &aSql, IConnection *aSqlConn = nullptr);
    TWrite SqlWriteUpsert(QString &aResult, const QString &aSql, IConnection *aSqlConn = nullptr);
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
    // Whether aConn is up, into aUp; false, with the text, when the test itself fails.
    static bool TestConnected(IConnection &aConn, bool &aUp, QString &aResult);

private:
    // SqlExec on c, answering as the connection did.
    TAnswer Exec(IConnection &c, const QString &aSql, QString &aResult);

    std::unique_ptr<IConnection> FMain;
    std::unique_ptr<IConnection> FSqlite;
};

} // namespace vantora
