#pragma once
#include <QString>
#include <QStringList>

#include <mutex>

namespace vantora {

class TKvMemTable;

// What became of a write: stored; refused by the server for what it holds (a value that does not
// fit, a key met twice, a constraint), while the session goes on; or not answered at all, the
// session lost or never reached (a broken link, a closed connection, no pooled connection). A
// refused row holds back no other, a lost session ends the work.
enum class TWrite { Written, Refused, NoSession };

// One database connection. Parameters are "Name=Value" lines as the data module sets them
// ("DriverID=SQLite", "Database=...", "Server=host,port", "User_Name", "Password"); a closed
// connection opens with the parameters it holds. Nothing here raises to the caller except
// Connected, which may throw std::exception when the state cannot be tested.
class IConnection
{
public:
    virtual ~IConnection() = default;

    // Changing the parameters of an open connection closes it first, so the next open uses them.
    void ClearParams();
    void AddParam(const QString &aName, const QString &aValue);
    QString Param(const QString &aName) const; // case-insensitive name; empty when absent
    const QStringList &Params() const { return FParams; }

    // Seconds each statement may run (0: no bound): the bound of SetStatementTimeout while one is
    // set, else the "QueryTimeout" parameter.
    int StatementTimeout() const;
    // A bound of its own for the statements that follow, 0 back to "QueryTimeout": a short read
    // done while the connection's lock is held must not hold it for the long bound. Under Lock().
    void SetStatementTimeout(int aSeconds) { FStatementTimeout = aSeconds; }

    virtual bool Connected() = 0;
    virtual bool Open(QString &aErro) = 0;
    virtual bool Close(QString &aErro) = 0;
    // A batch that returns no rows; every statement of it runs.
    virtual bool Exec(const QString &aSql, QString &aErro) = 0;
    // All rows of the first result set, into aData (fields and records replaced).
    virtual bool Query(const QString &aSql, TKvMemTable &aData, QString &aErro) = 0;
    // The text the driver puts in front of the server's messages; callers replace it by a tag.
    virtual QString ErrorPrefix() const = 0;
    // One transaction over the statements that follow, ended by Commit or Rollback; until then a
    // statement's effect is not seen by other connections and is undone by a Rollback or a lost
    // link. Callers hold Lock() from the start to the end, so no other thread's statement lands
    // in it. Rollback without a transaction changes nothing. Whatever Commit or Rollback answer,
    // the transaction is over.
    bool StartTransaction(QString &aErro);
    bool Commit(QString &aErro);
    bool Rollback(QString &aErro);
    // Between a successful start and its end: a link lost meanwhile must not be opened again
    // silently, or the statements after it would each commit on their own.
    bool InTransaction() const { return FInTransaction; }

    // Held for the whole of each primitive, so threads sharing the connection take turns.
    std::recursive_mutex &Lock() { return FLock; }

    // Why the last failed primitive (Exec, Query, the start or end of a transaction) failed, as the
    // connection saw it: refused by the server (DuplicateKey: a key that another session inserted
    // first, SQL Server's 2627 and 2601), or no session to answer it. Read under Lock(); the data
    // module clears it before each statement, the transaction calls before they run.
    enum class TFailure { Refused, DuplicateKey, NoSession };
    TFailure LastFailure() const { return FLastFailure; }
    void SetLastFailure(TFailure aFailure) { FLastFailure = aFailure; }
    static TWrite WriteOf(TFailure aFailure)
    {
        return aFailure == TFailure::NoSession ? TWrite::NoSession : TWrite::Refused;
    }

protected:
    virtual void ParamsChanging() = 0;
    virtual bool DoStartTransaction(QString &aErro) = 0;
    virtual bool DoCommit(QString &aErro) = 0;
    virtual bool DoRollback(QString &aErro) = 0;

private:
    QStringList FParams;
    std::recursive_mutex FLock;
    bool FInTransaction = false;
    int FStatementTimeout = 0;
    TFailure FLastFailure = TFailure::Refused;
};

} // namespace vantora
