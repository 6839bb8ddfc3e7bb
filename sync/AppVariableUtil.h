#pragma once
// TAppVar: the client's settings and run state, one object for the program's life (AppVar).
//
// Threads: the holders carry their own locks and may be read and written anywhere. The plain
// fields are written on the UI thread; a thread other than the UI thread that reads them while
// the worker may be running takes Lock() for the read, and every writer holds it too.
#include "foundation/JSONHelperUtil.h"
#include "foundation/KvDateTime.h"
#include "foundation/KvObjectUtil.h"
#include "platform/WMHelperUtil.h"

#include <QList>
#include <QString>
#include <functional>
#include <mutex>

namespace vantora {

// The receiver of the client's hints (progress lines); every hint is raised with type 0.
using TOnAppHint = std::function<void(int aType, const QString &aHint)>;
// The hint type whose text is the standing note on the orders kept apart, not stored yet (empty:
// none any more); a window shows it until the next one. Type 0 is a passing hint.
constexpr int KeptOrdersHintType = 1;
// The hint type whose text is the standing note that the PC's clock is off the platform's by more
// than a minute (empty: within it again).
constexpr int ClockNoteHintType = 2;
// The hint type whose text is the standing note that the refund list could not be read (empty:
// read again).
constexpr int RefundNoteHintType = 3;

// One back-office product the client serves.
struct RSoftVerInfo
{
    QString code;      // five digits
    QString name;      // display name
    int dbMode = 0;    // 0 direct connection, 1 account server, 2 hosted database
    QString defDBName; // used when no database name is configured; may be empty
    QString cfgFile;   // account-server products: the product's own configuration file
};

// Every product, direct-connection products first, then account-server products, then the hosted one.
const QList<RSoftVerInfo> &SoftVerInfos();
// nullptr for an unknown code.
const RSoftVerInfo *FindSoftVer(const QString &aSoftVer);

class TAppVar
{
public:
    TAppVar() = default;
    virtual ~TAppVar() = default;
    TAppVar(const TAppVar &) = delete;
    TAppVar &operator=(const TAppVar &) = delete;

    // Guards the plain fields; re-entrant so a writer may call helpers that take it again.
    std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock<std::recursive_mutex>(FLock); }

    QString SvrHost;
    int SvrPort = 0;
    QString SvrDBTitle;
    QString SvrDBName;
    QString DBHost;
    QString DBUser;
    QString DBPwd; // clear text in memory only
    QString DBName;
    QString CloudDBSoftId;
    QString CloudDBRegName;
    QString CloudDBName;
    QString CloudDBId;
    int CloudDBCloudRun = 0;
    ROXAPlatInfo Plat;
    QString SoftVer;
    QString SoftVerName;
    int SoftModel = 0;
    int DBMode = 0;
    TKvSyncInt SoftId{0};
    QString ShopLogoFile;
    bool AutoStart = false;
    bool IsLogined = false;
    TKvSyncInt IsNewOrderTips{1};
    TKvSyncBool IsDetailLog{false};
    TKvSyncBool IsAutoSendOrderToSoft{true};
    TKvSyncInt WorkState{0}; // 0 idle, 1 start requested, 2 running, 4 stop requested, 5 stopped
    TKvSyncInt PullItemFlag{0};
    TKvSyncInt PullItemWaitTime{3600};
    TKvSyncInt PullOrderFlag{0};
    TKvSyncInt PullOrderWaitTime{10};
    TKvSyncInt PushItemStockFlag{0};
    TKvSyncInt PushItemStockWaitTime{20};
    TKvSyncStr PushItemStockStore{QString()};
    TKvSyncStr PushItemStockBranchStore{QString()};
    TKvSyncInt PushItemStockExpStyle{0}; // 0 none, 1 add, 2 subtract, 3 multiply, 4 divide
    TKvSyncFloat PushItemStockExpValue{0.0};
    TKvSyncInt PushItemStockZeroFlag{0};

private:
    mutable std::recursive_mutex FLock;
};

// The one settings object, created and freed by the application service; nullptr outside its life.
extern TAppVar *AppVar;

// Common base of the record mappers; class operations only.
class TObjHelper
{
public:
    TObjHelper() = delete;

    static void Log(const QString &aLog, bool aIsLog = false);
    // The value's text; empty for a missing value or the text "null" in any case.
    static QString GetJSONValue(const TJSONValue &aValue);
    static int GetJSONValue(const TJSONValue &aValue, int aDefValue);
    static double GetJSONValue(const TJSONValue &aValue, double aDefValue);
    // "name":"value" with nothing escaped.
    static QString GetJSON(const QString &aName, const QString &aValue);
    static QString GetJSON(const QString &aName, int aValue);
    static QString GetJSON(const QString &aName, double aValue);
    // "name":"yyyy-MM-dd hh:mm:ss", or "name":"" for no date.
    static QString GetJSON(const QString &aName, TDateTime aValue);
    // Unix seconds at UTC+8 when above 0, else aDefValue when it lies after 2017-12-01, else 0.
    static TDateTime GetJSONDate(const TJSONValue &aValue, TDateTime aDefValue);
};

} // namespace vantora
