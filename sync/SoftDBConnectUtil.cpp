/*
 * Brings up the data module's SQL Server connection for the configured mode. In modes 1 and 2 the
 * server, database and login are first asked of the account service and written back to the shared
 * settings; otherwise the settings are used as they stand. Mode 2 also requires the connected
 * database to carry the configured id. A failure returns false with a message for the user.
 */
#include "sync/SoftDBConnectUtil.h"

#include "foundation/KvLibUtil.h"
#include "foundation/KvMaskUtil.h"
#include "sync/AppDMUtil.h"
#include "sync/AppVariableUtil.h"
#include "sync/DMUnit.h"
#include "sync/KvSoftServiceIntf.h"

#include <exception>

namespace vantora {
namespace {

void appLog(const QString &aText)
{
    TkvLib::Log(MaskSecrets(aText), true, 9);
}

// Matches names that mean the server's own machine, such as "(local)" or "localhost"; on another
// PC they would lead back to that PC.
bool namesItselfLocally(const QString &aServer)
{
    return aServer.compare(QLatin1String("127.0.0.1"), Qt::CaseInsensitive) == 0 || aServer == QLatin1String(".") ||
           aServer.contains(QLatin1String("local"), Qt::CaseInsensitive);
}

} // namespace

// When decryption yields nothing the trimmed input itself is returned, so a value that arrives in
// plain text can still be used.
QString DecryptField(const QString &aValue)
{
    const QString v = aValue.trimmed();
    if (v.isEmpty())
        return QString();
    const QString plain = TkvLib::GetKvDecrypt(v).trimmed();
    return plain.isEmpty() ? v : plain;
}

// Returns 1 on success, or 0 with the reason in aMsg. aDataBase goes both ways: the name wanted on
// entry, the service's own name for it on return. Both checks of the answer run before any
// connection value is written.
int SoftGetDBParam(const QString &aSvrHost, int aSvrPort, QString &aServerName, int &aPort, QString &aDataBase,
                   QString &aConName, QString &aUser, QString &aPswd, QString &aMsg)
{
    try {
        const auto service = BindKvService(true, QStringLiteral("http://") + aSvrHost + QLatin1Char(':') +
                                                     QString::number(aSvrPort) + QStringLiteral("/KvService?wsdl"));
        GetConnectDBParm req;
        const QString wanted = aDataBase.trimmed();
        req.aDatabase = wanted;
        const GetConnectDBParmResponse r = service->GetConnectDBParm(req);
        // Taken as it stands, a refusal would become a connection to "," + 0.
        if (r.GetConnectDBParmResult == false) {
            aMsg = QStringLiteral("账套服务器未提供数据库“") + wanted + QStringLiteral("”的连接参数");
            return 0;
        }
        if (r.aServerName.trimmed().isEmpty()) {
            aMsg = QStringLiteral("账套服务器返回的数据库服务器地址为空");
            return 0;
        }
        aServerName = r.aServerName.trimmed();
        aPort = r.aPort;
        aDataBase = r.aDatabase;
        aConName = r.conName;
        aUser = DecryptField(r.aLogName);
        aPswd = DecryptField(r.aLogPass);
        // The service's host stands in for a database server that names itself locally, as the two
        // are then taken to share a machine.
        if (namesItselfLocally(aServerName))
            aServerName = aSvrHost;
        return 1;
    } catch (const std::exception &e) {
        // No exception leaves this function; the caller sees only the 0 and the text, masked
        // because it may be shown and logged.
        aMsg = MaskSecrets(QString::fromUtf8(e.what()));
    } catch (...) {
        aMsg = QStringLiteral("账套服务调用失败");
    }
    return 0;
}

// A null value becomes an empty id and the result is still 1, so the caller has to judge the id,
// not the return value.
int SoftGetDBId(TDM &aDM, QString &, QString &aDBId)
{
    const QVariant v = aDM.SqlValue(
        QStringLiteral("select sys_var_value from sys_t_system where sys_var_id='hq_clearround' "), QVariant());
    aDBId = v.isNull() ? QString() : v.toString();
    return 1;
}

bool GetSoftDBConnect(TDM &aDM, QString &aResult)
{
    if (!AppVar) {
        aResult = QStringLiteral("软件帐套连接失败，未加载配置");
        return false;
    }
    TAppVar &var = *AppVar;
    // Held until the function returns, across the service call and the login, so the settings read
    // and those written back belong together.
    auto g = var.Lock();
    QString host, user, pwd, database;
    // The account service's login is a secret like its password.
    bool serviceLogin = false;
    const int mode = var.DBMode;
    if (mode == 1 || mode == 2) {
        QString svrHost = var.SvrHost;
        const int svrPort = var.SvrPort;
        QString dbName;
        if (mode == 2) {
            // SoftGetDBParam then also puts this loopback address in place of a server that names
            // itself locally.
            if (var.CloudDBCloudRun == 1)
                svrHost = QStringLiteral("127.0.0.1");
            dbName = var.CloudDBName;
            appLog(QStringLiteral("获取到托管成功，企业：") + var.CloudDBRegName + QLatin1Char('[') +
                   var.CloudDBSoftId + QStringLiteral("]，") + QStringLiteral("账套：") + svrHost + QLatin1Char(':') +
                   QString::number(svrPort) + QLatin1Char(' ') + var.CloudDBName + QLatin1Char('[') + var.CloudDBId +
                   QLatin1Char(']'));
        }
        QString server, conName, msg;
        int port = 0;
        database = dbName;
        if (SoftGetDBParam(svrHost, svrPort, server, port, database, conName, user, pwd, msg) != 1) {
            // The first letter is left out so that both "Unable" and "unable" match. The user gets
            // a plain hint, while the raw text goes to the log alone.
            if (msg.contains(QLatin1String("nable to load WSDL File"))) {
                aResult = QStringLiteral("连接软件账套失败，可能软件服务器程序未启动，请检查！");
                appLog(aResult + msg);
            } else {
                aResult = QStringLiteral("连接软件账套服务器失败，请检查！\r\n") + msg;
                appLog(aResult);
            }
            return false;
        }
        // Port 0 means the answer named none: the driver's default port, not ",0".
        host = port > 0 ? server + QLatin1Char(',') + QString::number(port) : server;
        // Written back before the login is tried, so the settings keep the service's answer even
        // when that login fails.
        var.DBHost = host;
        var.DBUser = user;
        var.DBPwd = pwd;
        var.DBName = database;
        serviceLogin = true;
    } else {
        host = var.DBHost;
        user = var.DBUser;
        pwd = var.DBPwd;
        database = var.DBName;
    }

    // A connection already open is kept and the parameters gathered above are not applied to it. A
    // check that throws counts as not open, which leads to a fresh login.
    bool open = false;
    try {
        open = aDM.FDConnection().Connected();
    } catch (const std::exception &) {
        open = false;
    }
    if (!open) {
        QString erro;
        if (!aDM.SQLServerConn(erro, host, user, pwd, database)) {
            // The error text may quote the login name. It is masked only when the service supplied
            // it; a name from the settings stays readable for the user.
            if (serviceLogin)
                erro = MaskCredentials(erro, {user});
            aResult = QStringLiteral("软件帐套连接失败，") + erro;
            appLog(aResult);
            return false;
        }
    }
    // Only mode 2 has a configured id to compare, so the other modes are done once connected.
    if (mode != 2)
        return true;

    QString id, ignored;
    SoftGetDBId(aDM, ignored, id);
    if (id.compare(var.CloudDBId, Qt::CaseInsensitive) == 0)
        return true;
    aResult = QStringLiteral("当前账套Id跟托管配置账套Id不一致");
    appLog(aResult);
    appLog(QStringLiteral("  当前账套Id：") + id + QStringLiteral("，配置账套Id：") + var.CloudDBId);
    appLog(QStringLiteral("  当前账套：") + host + QStringLiteral("，") + database);
    return false;
}

int TAppDM::SoftGetDBParam(const QString &aSvrHost, int aSvrPort, QString &aServerName, int &aPort, QString &aDataBase,
                           QString &aConName, QString &aUser, QString &aPswd, QString &aMsg)
{
    // The qualifier is needed: without it the name would find this member again and the call would
    // never end.
    return vantora::SoftGetDBParam(aSvrHost, aSvrPort, aServerName, aPort, aDataBase, aConName, aUser, aPswd, aMsg);
}

int TAppDM::SoftGetDBId(QString &aResult, QString &aDBId)
{
    // Here the member would hide the free function, which takes the data module as its first
    // argument.
    return vantora::SoftGetDBId(*this, aResult, aDBId);
}

} // namespace vantora
