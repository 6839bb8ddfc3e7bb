#pragma once
#include "foundation/JSONHelperUtil.h"
#include "os/Clock.h"
#include "sync/IConnection.h"

#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>

namespace testsupport {

// The substitute back office: one SQLite database that every connection made by NewConnection
// shares, reached as if it were the SQL Server of the client. A connection takes the client's
// T-SQL batches and runs their SQLite equivalents, for a closed set of shapes:
//   select / insert / update / delete statements, several in one batch;
//   if [not] exists(select ...) <statement> [else <statement>];
//   isnull(a,b), getdate() (from the injected clock), right(s,n), dbo.<table>, and
//   dbo.<function>(...) for the scalar functions added with AddFunction.
// Anything else (other functions, T-SQL variables, top, hints, N'' literals, "+" joining texts,
// bracketed names, comments, exec) fails loudly: the batch fails and the running test fails.
// The schema upgrade's shapes are in FakeUpgradeShapes.h. A batch under which DropConnections is
// called (from a function of the back office the batch calls) fails with "Communication link
// failure", as a dropped session does on a server.
// Server messages carry the driver's prefix "[FreeTDS][SQL Server]".
class FakeBackOffice
{
public:
    using TFunction = std::function<QVariant(const QVariantList &aArgs)>;

    explicit FakeBackOffice(const os::Clock *aClock = nullptr);
    ~FakeBackOffice();
    FakeBackOffice(const FakeBackOffice &) = delete;
    FakeBackOffice &operator=(const FakeBackOffice &) = delete;

    std::unique_ptr<vantora::IConnection> NewConnection();

    // Plain SQLite on the database, for setting up and checking; a failure fails the test.
    void Seed(const QString &aSqliteSql);
    vantora::TKvMemTable Rows(const QString &aSqliteSql);

    void AddFunction(const QString &aName, int aArgs, TFunction aFunction); // dbo.<aName>
    void SetDown(bool aDown);            // the server cannot be reached: every open fails
    void DropConnections();              // every open connection finds itself closed
    void SetStateCheckFails(bool aFail); // testing a connection's state raises
    // Every batch received, in order (exactly as sent).
    QStringList Batches() const;
    // The "Server", "User_Name" and "Database" of the last successful login, as "a|b|c".
    QString LastLogin() const;

    struct TState;

private:
    QTemporaryDir FDir;
    std::shared_ptr<TState> FState;
};

} // namespace testsupport
