#pragma once
// TkvLib: the client's general library of class operations. Its parts live in units of their own
// (KvLibDateUtil, KvLibCipherUtil, KvLibHostUtil, KvLibBoxUtil) and are reached through TkvLib.
#include "foundation/KvLibBoxUtil.h"
#include "foundation/KvLibCipherUtil.h"
#include "foundation/KvLibDateUtil.h"
#include "foundation/KvLibHostUtil.h"

#include <QString>
#include <QVariant>
#include <atomic>

namespace vantora {

// Set once by the program entry before anything reads the configuration.
extern QString ConfigFileName; // "KvConfig.ini" until set
extern QString ConfigSection;  // "Main" until set
// Detail lines reach the log only while this is on; true at start.
extern std::atomic<bool> DetailLogSwitch;
extern std::atomic<bool> SampleLogSwitch;

class TkvLib : public TkvLibDate, public TkvLibCipher, public TkvLibHost, public TkvLibBox
{
public:
    TkvLib() = delete;

    // The log entry point of every component: a line with aIsLog false is a detail line.
    static void Log(const QString &aLog, bool aIsLog = false, int LogLevel = 9);

    // An empty file name means the program folder + ConfigFileName; a bare name is taken from the
    // program folder; a path is used as it stands.
    static QString IniFileName(const QString &aIniFile = QString());
    static QVariant IniRead(const QString &aSect, const QString &aName, const QVariant &aDefValue,
                            const QString &aIniFile = QString());
    // False when the value could not be written.
    static bool IniWrite(const QString &aSect, const QString &aName, const QVariant &aValue,
                         const QString &aIniFile = QString());
    // The text form of a value as the configuration file stores it ("True"/"False", decimal numbers).
    static QString IniText(const QVariant &aValue);

    // aRoot: 0 classes root, 1 current user, 2 local machine, 3 users, 4 current config; any other
    // code is the local machine.
    static bool RegWrite(const QString &aKey, const QString &aName, const QString &aValue, int aRoot = 2);
    static bool RegDelete(const QString &aKey, const QString &aName, int aRoot = 2);
    static QString RegRead(const QString &aKey, const QString &aName, const QString &aDefValue, int aRoot = 2);

    static QString GetCurrPath();
    static QString GetVersion();
    static QString GetAppVersion();

    // True when another instance holds aMutexKey, or when the lock cannot be taken (aWhyNoLock then
    // says why); otherwise this process takes it for its life.
    static bool CheckOnlyRunn(const QString &aMutexKey, QString *aWhyNoLock = nullptr);
    // Starts the updater beside the program without waiting for it.
    static bool CheckUpgrade(const QString &aUrl, QString &aErro);
};

} // namespace vantora
