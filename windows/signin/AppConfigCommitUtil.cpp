#include "windows/signin/AppConfigCommitUtil.h"

#include "foundation/KvLibUtil.h"
#include "sync/AppHelperCfgUtil.h"
#include "sync/AppVariableUtil.h"

namespace vantora {

TAppConfigCommit::TAppConfigCommit(IAppConfigService &aService, TAppVar &aAppVar)
    : FService(aService)
    , FAppVar(aAppVar)
{}

void TAppConfigCommit::ConfigLog(const QString &aText, bool aIsLog)
{
    TkvLib::Log(aText.isEmpty() ? aText : QStringLiteral("[软件设置] ") + aText, aIsLog, 9);
}

bool TAppConfigCommit::Refuse(const QString &aMessage, const QString &aFocus)
{
    FailMessage = aMessage;
    FocusControl = aFocus;
    TkvLib::MsgBox(aMessage, QStringLiteral("消息"));
    return false;
}

bool TAppConfigCommit::TestAccountServer(const QString &aHost, int aPort, bool aShowOk, QString &aAccountEntry)
{
    return TakeAccountAnswer(AskAccountServer(FService, aHost, aPort, FDBName), aHost, aPort, aShowOk, aAccountEntry);
}

TAccountAnswer TAppConfigCommit::AskAccountServer(IAppConfigService &aService, const QString &aHost, int aPort,
                                                  const QString &aDBName)
{
    TAccountAnswer a;
    a.DBName = aDBName;
    a.Ok = aService.SoftGetDBParam(aHost, aPort, aDBName, a.DBHost, a.Port, a.DBName, a.DBTitle, a.DBUser, a.DBPwd,
                                   a.Erro);
    return a;
}

bool TAppConfigCommit::TakeAccountAnswer(const TAccountAnswer &aAnswer, const QString &aHost, int aPort, bool aShowOk,
                                         QString &aAccountEntry)
{
    if (!aAnswer.Ok)
        return Refuse(QStringLiteral("连接服务器失败，请检查服务器地址！\r\n") + aAnswer.Erro, QString());
    FDBHost = aAnswer.DBHost;
    FPort = aAnswer.Port;
    FDBName = aAnswer.DBName;
    FDBTitle = aAnswer.DBTitle;
    FDBUser = aAnswer.DBUser;
    FDBPwd = aAnswer.DBPwd;
    ConfigLog(QStringLiteral("获取服务器帐套：") + FDBHost + QLatin1Char(',') + QString::number(FPort) +
              QLatin1Char(' ') + FDBName + QLatin1Char(' ') + FDBUser);
    if (aShowOk)
        TkvLib::MsgBox(QStringLiteral("连接服务器[") + aHost + QLatin1Char(',') + QString::number(aPort) +
                           QStringLiteral("]成功！"),
                       QStringLiteral("消息"));
    aAccountEntry = FDBTitle + QLatin1Char('(') + FDBName + QLatin1Char(')');
    return true;
}

bool TAppConfigCommit::GetConfig(const TAppConfigInput &aInput)
{
    FailMessage.clear();
    FocusControl.clear();
    {
        auto lock = FAppVar.Lock();
        FAppVar.SoftVer.clear();
    }
    const QString code = aInput.SoftVer;
    const int mode = TAppHelperCfg::GetSoftDBMode(code);
    int isCloudRun = 1;
    QString svrHost, svrDBTitle, svrDBName;
    int svrPort = 0;
    QString host, user, pwd, database;

    if (mode == 2) {
        if (aInput.ShownPanel != 2)
            return Refuse(QStringLiteral("请切换选择软件版本！"), QStringLiteral("cbbSoftVer"));
        if (aInput.CloudDBSoftId.trimmed().isEmpty())
            return Refuse(QStringLiteral("请输入托管的企业Id！"), QStringLiteral("edtCloudDBSoftId"));
        if (!aInput.CloudRun)
            isCloudRun = 0;
        svrHost = aInput.CloudSvrHost.trimmed();
        svrPort = aInput.CloudSvrPort;
        FDBName = aInput.CloudDBName.trimmed();
    } else if (mode == 1) {
        if (aInput.ShownPanel != 1)
            return Refuse(QStringLiteral("请切换选择软件版本！"), QStringLiteral("cbbSoftVer"));
        svrHost = aInput.SvrHost.trimmed();
        if (svrHost.isEmpty())
            return Refuse(QStringLiteral("请输入帐套服务器地址！"), QStringLiteral("edtSvrHost"));
        svrPort = aInput.SvrPort;
        if (svrPort <= 0)
            return Refuse(QStringLiteral("请输入帐套服务器端口号！"), QStringLiteral("edtSvrPort"));
        if (aInput.SvrDBEntry.isEmpty())
            return Refuse(QStringLiteral("请选择软件帐套！"), QStringLiteral("cbbSvrDB"));
        const int open = aInput.SvrDBEntry.indexOf(QLatin1Char('('));
        svrDBTitle = open < 0 ? aInput.SvrDBEntry : aInput.SvrDBEntry.left(open);
        if (open >= 0) {
            const int close = aInput.SvrDBEntry.indexOf(QLatin1Char(')'), open + 1);
            svrDBName = aInput.SvrDBEntry.mid(open + 1, close < 0 ? -1 : close - open - 1);
        }
        FDBName = svrDBName;
    }
    if (mode == 1 || mode == 2) {
        const QString askHost = mode == 2 && isCloudRun == 1 ? QStringLiteral("127.0.0.1") : svrHost;
        QString entry;
        if (!TestAccountServer(askHost, svrPort, false, entry))
            return false;
        host = FDBHost + QLatin1Char(',') + QString::number(FPort);
        user = FDBUser;
        pwd = FDBPwd;
        database = FDBName;
    } else {
        host = aInput.DBHost.trimmed();
        user = aInput.DBUser.trimmed();
        pwd = aInput.DBPwd;
        database = aInput.DBName.trimmed();
    }

    // The working connection stays until the new values have been proven.
    QString erro;
    if (!FService.TestDBConn(host, user, pwd, database, erro) ||
        !FService.OpenMainDBConn(host, user, pwd, database, erro)) {
        ConfigLog(QStringLiteral("连接数据库失败：") + host + QLatin1Char(' ') + user + QLatin1Char(' ') + database +
                  QLatin1Char('.'));
        return Refuse(QStringLiteral("数据库帐套连接失败，") + erro, QString());
    }
    ConfigLog(QStringLiteral("连接数据库成功：") + host + QLatin1Char(' ') + user + QLatin1Char(' ') + database +
              QLatin1Char('.'));
    auto lock = FAppVar.Lock();
    FAppVar.SoftVer = code;
    FAppVar.DBMode = mode;
    if (mode == 1 || mode == 2) {
        FAppVar.SvrHost = svrHost;
        FAppVar.SvrPort = svrPort;
    }
    FAppVar.SvrDBTitle = mode == 1 ? svrDBTitle : QString();
    FAppVar.SvrDBName = mode == 1 ? svrDBName : QString();
    FAppVar.CloudDBSoftId = aInput.CloudDBSoftId.trimmed();
    FAppVar.CloudDBRegName = aInput.CloudDBRegName.trimmed();
    FAppVar.CloudDBName = aInput.CloudDBName.trimmed();
    FAppVar.CloudDBId = aInput.CloudDBId.trimmed();
    FAppVar.CloudDBCloudRun = isCloudRun;
    FAppVar.DBHost = host;
    FAppVar.DBUser = user;
    FAppVar.DBPwd = pwd;
    FAppVar.DBName = database;
    return true;
}

} // namespace vantora
