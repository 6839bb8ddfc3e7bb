#pragma once
#include "sync/IConnection.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vantora {

// A connection to a local SQLite file (parameter "Database"; "LockingMode" normal or exclusive;
// "OpenMode" ReadOnly opens an existing file for reading only).
// Declared column types decide the field kinds: INT -> Int64, CHAR/TEXT/CLOB -> String,
// REAL/FLOA/DOUB/DEC/NUM/MONEY -> Float, BIT/BOOL -> Boolean, DATE/TIME -> DateTime (stored as
// "yyyy-MM-dd HH:mm:ss" text), BLOB -> Blob; columns without one take the kind of their values.
class SqliteConnection : public IConnection
{
public:
    SqliteConnection() = default;
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    bool Connected() override { return FDb != nullptr; }
    bool Open(QString &aErro) override;
    bool Close(QString &aErro) override;
    // A failure of an open file is a refusal: there is no server to lose.
    TAnswer Exec(const QString &aSql, QString &aErro) override;
    TAnswer Query(const QString &aSql, TKvMemTable &aData, QString &aErro) override;
    QString ErrorPrefix() const override { return QStringLiteral("[SQLite]"); }

    // The open handle (null when closed), for callers that add functions of their own.
    sqlite3 *Handle() const { return FDb; }
    // A statement the caller prepared on Handle() and bound, run as Query (aData given) or Exec
    // runs one, then reset for the next binding.
    bool RunPrepared(sqlite3_stmt *aStmt, TKvMemTable *aData, QString &aErro);

protected:
    void ParamsChanging() override;
    TAnswer DoStartTransaction(QString &aErro) override;
    TAnswer DoCommit(QString &aErro) override;
    TAnswer DoRollback(QString &aErro) override;

private:
    sqlite3 *FDb = nullptr;
};

} // namespace vantora
