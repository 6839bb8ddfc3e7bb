/*
 * Checks the database settings a user entered, proves them and takes them over into the shared
 * TAppVar. GetConfig runs the steps in a fixed order: CheckInput builds the plan, an account
 * server is asked for the database login where the mode needs one, TryConnection tests that login,
 * and Commit opens the main connection and writes the values. A failed step goes through Refuse,
 * which keeps the message and the control to focus. AskAccountServer and TryConnection work on
 * their arguments alone.
 */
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
    // Both fields are set before the message box, so they are already filled while it is open. An
    // empty aFocus names no control, and the fixed false lets callers return the refusal directly.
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
    // A failed answer returns before the FDB fields are touched, so they keep the values they had.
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
    // CheckInput takes this form apart again: title Main and name db01 give Main(db01).
    aAccountEntry = FDBTitle + QLatin1Char('(') + FDBName + QLatin1Char(')');
    return true;
}

bool TAppConfigCommit::GetConfig(const TAppConfigInput &aInput)
{
    TAppConfigPlan plan;
    if (!CheckInput(aInput, plan))
        return false;
    // In modes 1 and 2 CheckInput has put the chosen name into FDBName by now, and the account
    // server is asked for that name.
    if (plan.NeedsAccount() && !TakeAccount(AskAccountServer(FService, plan.AskHost, plan.SvrPort, FDBName), plan))
        return false;
    return Commit(plan, TryConnection(FService, plan));
}

bool TAppConfigCommit::CheckInput(const TAppConfigInput &aInput, TAppConfigPlan &aPlan)
{
    FailMessage.clear();
    FocusControl.clear();
    {
        // The lock covers only this block, so it is not held while Refuse waits on a message box.
        // After a refusal SoftVer stays empty until a later Commit writes it.
        auto lock = FAppVar.Lock();
        FAppVar.SoftVer.clear();
    }
    TAppConfigPlan &p = aPlan;
    p = TAppConfigPlan();
    p.Input = aInput;
    p.Code = aInput.SoftVer;
    p.Mode = TAppHelperCfg::GetSoftDBMode(p.Code);

    if (p.Mode == 2) {
        if (aInput.ShownPanel != 2)
            return Refuse(QStringLiteral("请切换选择软件版本！"), QStringLiteral("cbbSoftVer"));
        if (aInput.CloudDBSoftId.trimmed().isEmpty())
            return Refuse(QStringLiteral("请输入托管的企业Id！"), QStringLiteral("edtCloudDBSoftId"));
        if (!aInput.CloudRun)
            p.IsCloudRun = 0;
        p.SvrHost = aInput.CloudSvrHost.trimmed();
        p.SvrPort = aInput.CloudSvrPort;
        FDBName = aInput.CloudDBName.trimmed();
    } else if (p.Mode == 1) {
        if (aInput.ShownPanel != 1)
            return Refuse(QStringLiteral("请切换选择软件版本！"), QStringLiteral("cbbSoftVer"));
        p.SvrHost = aInput.SvrHost.trimmed();
        if (p.SvrHost.isEmpty())
            return Refuse(QStringLiteral("请输入帐套服务器地址！"), QStringLiteral("edtSvrHost"));
        p.SvrPort = aInput.SvrPort;
        if (p.SvrPort <= 0)
            return Refuse(QStringLiteral("请输入帐套服务器端口号！"), QStringLiteral("edtSvrPort"));
        if (aInput.SvrDBEntry.isEmpty())
            return Refuse(QStringLiteral("请选择软件帐套！"), QStringLiteral("cbbSvrDB"));
        // Main(db01) has its brackets at 4 and 9, so the title is Main and the name is the 4
        // characters from 5, db01. Without a closing bracket the name runs to the end; without an
        // opening one the whole entry is the title and no name is taken.
        const int open = aInput.SvrDBEntry.indexOf(QLatin1Char('('));
        p.SvrDBTitle = open < 0 ? aInput.SvrDBEntry : aInput.SvrDBEntry.left(open);
        if (open >= 0) {
            const int close = aInput.SvrDBEntry.indexOf(QLatin1Char(')'), open + 1);
            p.SvrDBName = aInput.SvrDBEntry.mid(open + 1, close < 0 ? -1 : close - open - 1);
        }
        FDBName = p.SvrDBName;
    }
    if (p.NeedsAccount()) {
        // With a cloud run the account server is asked on this machine. SvrHost keeps the typed
        // address, and that is what Commit stores.
        p.AskHost = p.Mode == 2 && p.IsCloudRun == 1 ? QStringLiteral("127.0.0.1") : p.SvrHost;
    } else {
        p.Host = aInput.DBHost.trimmed();
        p.User = aInput.DBUser.trimmed();
        p.Pwd = aInput.DBPwd;
        p.Database = aInput.DBName.trimmed();
    }
    return true;
}

bool TAppConfigCommit::TakeAccount(const TAccountAnswer &aAnswer, TAppConfigPlan &aPlan)
{
    QString entry;
    if (!TakeAccountAnswer(aAnswer, aPlan.AskHost, aPlan.SvrPort, false, entry))
        return false;
    // Host db1 with port 1433 becomes db1,1433, the form that TryConnection and Commit pass on.
    aPlan.Host = FDBHost + QLatin1Char(',') + QString::number(FPort);
    aPlan.User = FDBUser;
    aPlan.Pwd = FDBPwd;
    aPlan.Database = FDBName;
    return true;
}

TDBTrial TAppConfigCommit::TryConnection(IAppConfigService &aService, const TAppConfigPlan &aPlan)
{
    TDBTrial t;
    t.Ok = aService.TestDBConn(aPlan.Host, aPlan.User, aPlan.Pwd, aPlan.Database, t.Erro);
    return t;
}

bool TAppConfigCommit::Commit(const TAppConfigPlan &aPlan, const TDBTrial &aTrial)
{
    const TAppConfigPlan &p = aPlan;
    // The working connection stays until the new values have been proven.
    QString erro = aTrial.Erro;
    // The trial is looked at first, so after a failed one OpenMainDBConn is not called and erro
    // keeps the trial's text.
    if (!aTrial.Ok || !FService.OpenMainDBConn(p.Host, p.User, p.Pwd, p.Database, erro)) {
        ConfigLog(QStringLiteral("连接数据库失败：") + p.Host + QLatin1Char(' ') + p.User + QLatin1Char(' ') +
                  p.Database + QLatin1Char('.'));
        return Refuse(QStringLiteral("数据库帐套连接失败，") + erro, QString());
    }
    ConfigLog(QStringLiteral("连接数据库成功：") + p.Host + QLatin1Char(' ') + p.User + QLatin1Char(' ') + p.Database +
              QLatin1Char('.'));
    const TAppConfigInput &in = p.Input;
    // Taken once the connection is open and held to the return, so that a reader using the same
    // lock does not see a half-written set.
    auto lock = FAppVar.Lock();
    FAppVar.SoftVer = p.Code;
    FAppVar.DBMode = p.Mode;
    if (p.NeedsAccount()) {
        FAppVar.SvrHost = p.SvrHost;
        FAppVar.SvrPort = p.SvrPort;
    }
    // Only mode 1 picks an account from the list; the other modes blank both fields so that no
    // earlier choice remains.
    FAppVar.SvrDBTitle = p.Mode == 1 ? p.SvrDBTitle : QString();
    FAppVar.SvrDBName = p.Mode == 1 ? p.SvrDBName : QString();
    FAppVar.CloudDBSoftId = in.CloudDBSoftId.trimmed();
    FAppVar.CloudDBRegName = in.CloudDBRegName.trimmed();
    FAppVar.CloudDBName = in.CloudDBName.trimmed();
    FAppVar.CloudDBId = in.CloudDBId.trimmed();
    FAppVar.CloudDBCloudRun = p.IsCloudRun;
    FAppVar.DBHost = p.Host;
    FAppVar.DBUser = p.User;
    FAppVar.DBPwd = p.Pwd;
    FAppVar.DBName = p.Database;
    return true;
}

} // namespace vantora
