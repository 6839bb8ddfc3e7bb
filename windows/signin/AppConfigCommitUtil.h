#pragma once
// The check and commit behind "保存" of the settings window, apart from the window: the inputs of
// the product's database mode are checked, the connection is resolved through the account server
// in modes 1 and 2 and proven on a trial connection before the working one is replaced; only then
// are the values copied into the settings object.
#include <QString>

namespace vantora {

class TAppVar;

// What the commit needs of the data module and the application service; tests script it.
class IAppConfigService
{
public:
    virtual ~IAppConfigService() = default;
    // The account server's answer for aDBName (empty: its default): server, port, database, title,
    // user and password.
    virtual bool SoftGetDBParam(const QString &aHost, int aPort, const QString &aDBName, QString &aDBHost, int &aPort2,
                                QString &aDBName2, QString &aDBTitle, QString &aDBUser, QString &aDBPwd,
                                QString &aErro) = 0;
    // A connection of its own with the new values; the working connection is left alone.
    virtual bool TestDBConn(const QString &aHost, const QString &aUser, const QString &aPwd, const QString &aDatabase,
                            QString &aErro) = 0;
    // Replaces the working connection by one with the proven values.
    virtual bool OpenMainDBConn(const QString &aHost, const QString &aUser, const QString &aPwd,
                                const QString &aDatabase, QString &aErro) = 0;
};

// The inputs of the window as the operator left them.
struct TAppConfigInput
{
    QString SoftVer;    // code of the selected product, empty when none
    int ShownPanel = 0; // the visible mode panel: 0 direct, 1 account server, 2 hosted
    // direct
    QString DBHost, DBUser, DBPwd, DBName;
    // account server
    QString SvrHost;
    int SvrPort = 0;
    QString SvrDBEntry; // the selected account entry, "title(name)", empty when none
    // hosted
    QString CloudDBSoftId, CloudDBRegName, CloudSvrHost;
    int CloudSvrPort = 0;
    QString CloudDBName, CloudDBId;
    bool CloudRun = true;
};

// The account server's answer to one request.
struct TAccountAnswer
{
    bool Ok = false;
    QString DBHost, DBName, DBTitle, DBUser, DBPwd;
    int Port = 0;
    QString Erro;
};

// What the check of the inputs decided: the values to store and the connection to prove.
struct TAppConfigPlan
{
    TAppConfigInput Input;
    QString Code;
    int Mode = 0;
    int IsCloudRun = 1;
    QString SvrHost; // stored
    int SvrPort = 0;
    QString AskHost; // asked: the local server while the hosted product runs in the cloud
    QString SvrDBTitle, SvrDBName;
    // The connection: typed (direct) or the account server's answer.
    QString Host, User, Pwd, Database;
    bool NeedsAccount() const { return Mode == 1 || Mode == 2; }
};

// The trial connection's outcome.
struct TDBTrial
{
    bool Ok = false;
    QString Erro;
};

class TAppConfigCommit
{
public:
    TAppConfigCommit(IAppConfigService &aService, TAppVar &aAppVar);

    // After a failure: the message shown and the input to put the focus on (its object name).
    QString FailMessage;
    QString FocusControl;

    // The account server test; on success aAccountEntry is "title(name)" of the one account.
    bool TestAccountServer(const QString &aHost, int aPort, bool aShowOk, QString &aAccountEntry);
    // The test in two halves, so that a window can wait for the request on another thread: the
    // request for aDBName alone (any thread; it touches nothing of the commit), then its effect and
    // messages (UI thread).
    static TAccountAnswer AskAccountServer(IAppConfigService &aService, const QString &aHost, int aPort,
                                           const QString &aDBName);
    bool TakeAccountAnswer(const TAccountAnswer &aAnswer, const QString &aHost, int aPort, bool aShowOk,
                           QString &aAccountEntry);
    // The whole check; true once the working connection uses the new values and AppVar holds them.
    bool GetConfig(const TAppConfigInput &aInput);
    // The check in its steps, so that a window can wait for the calls on another thread: the inputs
    // (UI thread), the account server (AskAccountServer with aPlan.AskHost and FDBName, then
    // TakeAccount), the trial connection (TryConnection, any thread), the commit (UI thread).
    bool CheckInput(const TAppConfigInput &aInput, TAppConfigPlan &aPlan);
    bool TakeAccount(const TAccountAnswer &aAnswer, TAppConfigPlan &aPlan);
    static TDBTrial TryConnection(IAppConfigService &aService, const TAppConfigPlan &aPlan);
    bool Commit(const TAppConfigPlan &aPlan, const TDBTrial &aTrial);
    // A step that did not end in time, with the reason shown.
    bool Refuse(const QString &aMessage, const QString &aFocus);

    // The database name asked of the account server; empty until a request succeeded.
    QString FDBName;
    QString FDBHost, FDBUser, FDBPwd, FDBTitle;
    int FPort = 0;

private:
    IAppConfigService &FService;
    TAppVar &FAppVar;

    static void ConfigLog(const QString &aText, bool aIsLog = false);
};

} // namespace vantora
