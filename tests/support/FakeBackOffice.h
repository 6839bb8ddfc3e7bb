#pragma once
#include "foundation/JSONHelperUtil.h"
#include "os/Clock.h"
#include "sync/IConnection.h"
#include "tests/support/FaultPlan.h"

#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>

struct sqlite3;

namespace testsupport {

// The substitute back office: one SQLite database that every connection made by NewConnection
// shares, reached as if it were the SQL Server of the client. A connection takes the client's
// T-SQL batches and runs their SQLite equivalents, for a closed set of shapes (the core set in
// FakeBackOffice.cpp; further sets through FakeBackOfficeShapes.h):
//   select / insert / update / delete statements, several in one batch;
//   if [not] exists(select ...) <statement> [else <statement>], begin ... end blocks;
//   create table with T-SQL column types;
//   exec <procedure> <literals>, for the procedures added with AddProcedure;
//   isnull(a,b), getdate() (from the injected clock), right(s,n), right('00'+x,n), not(x in (...)),
//   "+" beside a text literal joining texts, charindex(a,b), cast(x as varchar(n)),
//   dbo.<table>, dbo.<function>(...) for the scalar functions of AddFunction and the table
//   functions of AddTableFunction.
// Anything else (other functions, T-SQL variables, top, hints, N'' literals, "+" joining two
// columns, bracketed names, comments) fails loudly: the batch fails and the running test fails.
// As on SQL Server, texts compare regardless of trailing blanks, of case unless the database's
// collation has _CS and of width unless it has _WS (a full-width Latin letter or the ideographic
// space is its narrow form), in the columns of tables made by create table and against every
// literal, keys included; a datetime column takes only the "yyyy-MM-dd HH:mm:ss" form from 1753
// on, and only a date and time that exist. As the server's clustered primary key does, a table whose
// primary key is over columns declared not null gives its rows in key order where a query names none.
// The schema upgrade's shapes are in FakeUpgradeShapes.h. A batch under which DropConnections is
// called (from a function of the back office the batch calls) fails with "Communication link
// failure", as a dropped session does on a server.
// As the server does, it refuses a value that does not fit its column in a table made through it
// (a text longer than its char/varchar column in bytes of the collation's code page, counted by an
// iconv of its own, a number outside its int, bigint, bit or decimal(p,s) column, each with the
// server's message; a literal written into a column as a value of an insert or the set of an update
// is converted from its written form, a quoted text or a bare number, as the server converts it,
// and a decimal is rounded half away from zero to its column's places), refuses a batch that a NUL
// or a lone surrogate half (where FreeTDS's conversion stops) ends inside a literal, and stores a
// character the code page cannot hold as '?' (one per UTF-16 unit). Their declared types, in schema dbo, answer
// INFORMATION_SCHEMA.COLUMNS (with COLLATIONPROPERTY and SCHEMA_NAME() at hand) at any time, and an alter table ...
// alter column changes them. Server messages carry the driver's prefix "[FreeTDS][SQL Server]".
class FakeBackOffice
{
public:
    using TFunction = std::function<QVariant(const QVariantList &aArgs)>;
    // Runs SQLite text on the connection of the running batch.
    using TSqliteRun = std::function<bool(const QString &aSqliteSql, vantora::TKvMemTable *aData, QString &aErro)>;
    // A procedure's stand-in: false fails the batch with aErro as the server's message.
    using TProcedure = std::function<bool(const QVariantList &aArgs, const TSqliteRun &aRun, QString &aErro)>;

    explicit FakeBackOffice(const os::Clock *aClock = nullptr);
    ~FakeBackOffice();
    FakeBackOffice(const FakeBackOffice &) = delete;
    FakeBackOffice &operator=(const FakeBackOffice &) = delete;

    std::unique_ptr<vantora::IConnection> NewConnection();

    // The substitute's text comparison and functions on a plain SQLite handle of its file.
    static void PrepareSqlite(sqlite3 *aDb);
    // Plain SQLite on the database, for setting up and checking; a failure fails the test.
    void Seed(const QString &aSqliteSql);
    vantora::TKvMemTable Rows(const QString &aSqliteSql);

    void AddFunction(const QString &aName, int aArgs, TFunction aFunction); // dbo.<aName>
    // dbo.<aName>(...) in a from clause: aSqliteSelect with ?1 ... ?n replaced by the arguments,
    // which must be literals.
    void AddTableFunction(const QString &aName, int aArgs, const QString &aSqliteSelect);
    // exec <aName> ...: aArgs arguments, each a literal (text or number) or null.
    void AddProcedure(const QString &aName, int aArgs, TProcedure aProcedure);
    // The same with SQLite statements as the body, ?1 ... ?n replaced by the arguments.
    void AddProcedure(const QString &aName, int aArgs, const QString &aSqliteBody);
    // ?1 ... ?n of aSqliteTemplate replaced by the values as SQLite literals.
    static QString FillArgs(const QString &aSqliteTemplate, const QVariantList &aArgs);
    void SetDown(bool aDown);            // the server cannot be reached: every open fails
    void DropConnections();              // every open connection finds itself closed
    void SetStateCheckFails(bool aFail); // testing a connection's state raises
    // Asked with each batch before it runs: TFault::Refused fails it unrun as the server refuses a
    // value (the message of SetRefusal), LinkLost fails it unrun as a broken link that ends the
    // session (and its transaction), Dead fails it unrun as a link failure, ReplyLost runs it and
    // then fails it as a connection that dropped before the reply, KeyTaken fails it unrun as a
    // duplicate key (2627); anything else runs it.
    using TStatementHook = std::function<TFault(const QString &aSql)>;
    void SetStatementHook(TStatementHook aHook);
    // The server's message a Refused fault answers with, by its number: 8152 (the default), 2628,
    // 245 or 8115.
    void SetRefusal(int aNative);
    static QString RefusalText(int aNative);
    // Off: Batches() stays empty (long runs that do not look at it).
    void SetRecordBatches(bool aOn);
    // Every batch received, in order (exactly as sent).
    QStringList Batches() const;
    // Beside each of Batches(): the seconds the connection bounded it by (0 none).
    QList<int> BatchTimeouts() const;
    // The database's collation (Chinese_PRC_CI_AS unless set), which every text column takes: its
    // code page counts and converts the texts (Latin1_General_100_CI_AS_SC_UTF8: UTF-8), and a
    // case-sensitive one (_CS_) knows the catalog view only as INFORMATION_SCHEMA.COLUMNS.
    void SetCollation(const QString &aCollation);
    // A column of a table of another schema, seen only by the catalog view (aType as "varchar").
    void AddSchemaColumn(const QString &aSchema, const QString &aTable, const QString &aColumn, const QString &aType,
                         int aLength);
    // The "Server", "User_Name" and "Database" of the last successful login, as "a|b|c".
    QString LastLogin() const;
    // SQLite's query plan (the detail lines of explain query plan) of each SQLite statement the
    // batch aTsql translates into, in the order they would run; nothing of it runs.
    QStringList QueryPlan(const QString &aTsql);

    struct TState;

private:
    QTemporaryDir FDir;
    std::shared_ptr<TState> FState;
};

} // namespace testsupport
