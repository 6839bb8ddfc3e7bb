#include "sync/IConnection.h"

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
    return ok && v > 0 ? v : 0;
}

bool IConnection::StartTransaction(QString &aErro)
{
    FLastFailure = TFailure::Refused;
    FInTransaction = DoStartTransaction(aErro);
    return FInTransaction;
}

bool IConnection::Commit(QString &aErro)
{
    FLastFailure = TFailure::Refused;
    FInTransaction = false;
    return DoCommit(aErro);
}

bool IConnection::Rollback(QString &aErro)
{
    FLastFailure = TFailure::Refused;
    FInTransaction = false;
    return DoRollback(aErro);
}

} // namespace vantora
