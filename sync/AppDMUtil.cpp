#include "sync/AppDMUtil.h"

#include "foundation/KvLibUtil.h"
#include "sync/AppVariableUtil.h"

namespace vantora {

TAppDM *AppDM = nullptr;

bool TAppDM::CheckAndConn(QString &aResult, const TDBConnSettings &aSettings, IConnection *aConn)
{
    IConnection &c = Conn(aConn);
    std::lock_guard<std::recursive_mutex> g(c.Lock());
    try {
        if (c.Connected())
            return true;
    } catch (const std::exception &e) {
        aResult = QStringLiteral("检测数据库连接失败：") + QString::fromUtf8(e.what());
        return false;
    }
    QString erro;
    if (!SQLServerConn(erro, aSettings.DBHost, aSettings.DBUser, aSettings.DBPwd, aSettings.DBName, &c)) {
        aResult = QStringLiteral("软件帐套连接失败，") + erro;
        return false;
    }
    try {
        return c.Connected();
    } catch (const std::exception &e) {
        aResult = QStringLiteral("检测数据库连接失败：") + QString::fromUtf8(e.what());
    }
    return false;
}

bool TAppDM::CheckAndConn(QString &aResult, IConnection *aConn)
{
    return CheckAndConn(aResult, AppVarConnSettings(), aConn);
}

TDBConnSettings AppVarConnSettings()
{
    if (!AppVar)
        return {};
    const auto g = AppVar->Lock();
    return {AppVar->DBHost, AppVar->DBUser, AppVar->DBPwd, AppVar->DBName};
}

void DMLog(const QString &aText, bool aIsLog)
{
    TkvLib::Log(aText.isEmpty() ? aText : QStringLiteral("[DM] ") + aText, aIsLog, 9);
}

} // namespace vantora
