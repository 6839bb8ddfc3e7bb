/*
 * Separates refused access tokens from other platform replies by a case-sensitive text search, and
 * forwards log lines to TkvLib at a fixed level argument.
 */
#include "foundation/KvHelperUtil.h"

#include "foundation/KvLibUtil.h"

namespace vantora {

bool TBaseHelper::CheckRespondAuthor(const QString &aData, QString &aErro)
{
    if (aData.contains(QLatin1String("invalid accesstoken"), Qt::CaseSensitive)) {
        aErro = QStringLiteral("店铺还未授权，请重新登录授权");
        return false;
    }
    aErro = aData;
    return true;
}

void TBaseHelper::Log(const QString &aLog, bool aIsLog)
{
    TkvLib::Log(aLog, aIsLog, 9);
}

} // namespace vantora
