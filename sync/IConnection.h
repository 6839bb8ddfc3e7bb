#pragma once
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

namespace vantora {

class TKvMemTable;
class TKvColumnWidths;

// What became of a write: stored; refused by the server for what it holds (a value that does not
// fit, a key met twice, a constraint), while the session goes on; not answered at all, the session
// lost or never reached (a broken link, a closed connection, no pooled connection); or given up by
// the server for the moment, not for what it holds (a deadlock victim, a lock or query time-out):
// nothing of it stands, and run again it may go in. A refused row holds back no other; a lost
// session or a transient failure ends the work (or runs it again), and neither counts as a refusal.
enum class TWrite { Written, Refused, NoSession, Transient };

// What one call of a connection answered (a statement, the start or end of a transaction): done,
// or why not, as TWrite tells it; DuplicateKey is the refusal of a key another session inserted
// first (SQL Server's 2627 and 2601), which an insert-or-update answers by running again. The text
// comes in the call's own out text.
enum class TAnswer { Done, Refused, DuplicateKey, NoSession, Transient };

// The write an answer makes.
constexpr TWrite AsWrite(TAnswer aAnswer)
{
    switch (aAnswer) {
    case TAnswer::Done:
        return TWrite::Written;
    case TAnswer::NoSession:
        return TWrite::NoSession;
    case TAnswer::Transient:
        return TWrite::Transient;
    default:
        return TWrite::Refused;
    }
}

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
    // A batch that returns no rows; every statement of it runs. A closed connection is no session.
    virtual TAnswer Exec(const QString &aSql, QString &aErro) = 0;
    // All rows of the first result set, into aData (fields and records replaced).
    virtual TAnswer Query(const QString &aSql, TKvMemTable &aData, QString &aErro) = 0;
    // The text the driver puts in front of the server's messages; callers replace it by a tag.
    virtual QString ErrorPrefix() const = 0;
    // One transaction over the statements that follow, ended by Commit or Rollback; until then a
    // statement's effect is not seen by other connections and is undone by a Rollback or a lost
    // link. Callers hold Lock() from the start to the end, so no other thread's statement lands
    // in it. Rollback without a transaction changes nothing. Whatever Commit or Rollback answer,
    // the transaction is over.
    TAnswer StartTransaction(QString &aErro);
    TAnswer Commit(QString &aErro);
    TAnswer Rollback(QString &aErro);
    // Between a successful start and its end: a link lost meanwhile must not be opened again
    // silently, or the statements after it would each commit on their own.
    bool InTransaction() const { return FInTransaction; }

    // Held for the whole of each primitive, so threads sharing the connection take turns.
    std::recursive_mutex &Lock() { return FLock; }

    // The widths and code pages of the client's text columns as this connection read them from its
    // database's catalog (TColumnWidths::Load); null before any. aOf names the database and login
    // they were read on, aRead false for the stand-in set of a catalog that could not be read. Any
    // thread: a statement being built keeps the set it took.
    std::shared_ptr<const TKvColumnWidths> Widths() const;
    void SetWidths(std::shared_ptr<const TKvColumnWidths> aWidths, const QString &aOf, bool aRead);
    // The database and login the held widths belong to ("" for none), and whether they were read.
    QString WidthsOf() const;
    bool WidthsRead() const;

protected:
    virtual void ParamsChanging() = 0;
    virtual TAnswer DoStartTransaction(QString &aErro) = 0;
    virtual TAnswer DoCommit(QString &aErro) = 0;
    virtual TAnswer DoRollback(QString &aErro) = 0;

private:
    QStringList FParams;
    std::recursive_mutex FLock;
    bool FInTransaction = false;
    int FStatementTimeout = 0;
    mutable std::mutex FWidthsLock;
    std::shared_ptr<const TKvColumnWidths> FWidths;
    QString FWidthsOf;
    bool FWidthsRead = false;
};

} // namespace vantora
