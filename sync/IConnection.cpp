/*
 * Holds what connections of any driver share: the parameter list, the transaction flag and the
 * column widths. Parameter changes first call ParamsChanging, and transaction calls pass to the
 * driver's Do methods. The widths have their own mutex, so reading them does not wait for a
 * running statement.
 */
#include "sync/IConnection.h"

#include "foundation/KvRTTIHelperUtil.h"

namespace vantora {

void IConnection::ClearParams()
{
    ParamsChanging();
    FParams.clear();
}

void IConnection::AddParam(const QString &aName, const QString &aValue)
{
    ParamsChanging();
    FParams << aName + QLatin1Char('=') + aValue;
}

QString IConnection::Param(const QString &aName) const
{
    for (const QString &p : FParams) {
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        // The first match wins, and only the first "=" separates: "Password=a=b" gives "a=b".
        if (eq == aName.size() && p.left(eq).compare(aName, Qt::CaseInsensitive) == 0)
            return p.mid(eq + 1);
    }
    return QString();
}

int IConnection::StatementTimeout() const
{
    if (FStatementTimeout > 0)
        return FStatementTimeout;
    bool ok = false;
    const int v = Param(QStringLiteral("QueryTimeout")).toInt(&ok);
    // A missing, non-numeric or negative value gives 0, no bound.
    return ok && v > 0 ? v : 0;
}

TAnswer IConnection::StartTransaction(QString &aErro)
{
    const TAnswer a = DoStartTransaction(aErro);
    FInTransaction = a == TAnswer::Done;
    return a;
}

TAnswer IConnection::Commit(QString &aErro)
{
    // Cleared before the driver answers, so a failed commit does not leave CheckConn refusing to
    // reconnect.
    FInTransaction = false;
    return DoCommit(aErro);
}

TAnswer IConnection::Rollback(QString &aErro)
{
    FInTransaction = false;
    return DoRollback(aErro);
}

std::shared_ptr<const TKvColumnWidths> IConnection::Widths() const
{
    std::lock_guard<std::mutex> g(FWidthsLock);
    return FWidths;
}

void IConnection::SetWidths(std::shared_ptr<const TKvColumnWidths> aWidths, const QString &aOf, bool aRead)
{
    std::lock_guard<std::mutex> g(FWidthsLock);
    FWidths = std::move(aWidths);
    FWidthsOf = aOf;
    FWidthsRead = aRead;
}

QString IConnection::WidthsOf() const
{
    std::lock_guard<std::mutex> g(FWidthsLock);
    return FWidthsOf;
}

bool IConnection::WidthsRead() const
{
    std::lock_guard<std::mutex> g(FWidthsLock);
    return FWidthsRead;
}

} // namespace vantora
