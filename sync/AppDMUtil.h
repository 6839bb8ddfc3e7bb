#pragma once
#include "sync/DMUnit.h"

namespace vantora {

// The back-office connection values that CheckAndConn opens a closed connection with: the
// DBHost, DBUser, DBPwd and DBName of the settings object AppVar.
struct TDBConnSettings
{
    QString DBHost; // a host, or a host, a comma and a port
    QString DBUser;
    QString DBPwd;
    QString DBName;
};

// The client's data module: every SQL text of the client lives here, over the primitives of TDM.
class TAppDM : public TDM
{
public:
    using TDM::TDM;

    // Makes sure the connection (the main one or a pooled one) is open, opening it with aSettings
    // when it is not.
    bool CheckAndConn(QString &aResult, const TDBConnSettings &aSettings, IConnection *aConn = nullptr);
    // The same with the connection values of AppVar.
    bool CheckAndConn(QString &aResult, IConnection *aConn = nullptr);
};

// The one data module, created and freed by the application service; nullptr outside its life.
extern TAppDM *AppDM;

// The connection values of AppVar, read under its lock; empty while there is no AppVar.
TDBConnSettings AppVarConnSettings();

// "[DM] " + the text as a detail line; an empty text is passed on unchanged.
void DMLog(const QString &aText, bool aIsLog = false);

} // namespace vantora
