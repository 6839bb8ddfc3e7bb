#pragma once
#include "os/Clock.h"
#include "os/DayLogFile.h"

#include <QString>
#include <mutex>

namespace relupa {

// The updater's day log: "<folder>/log/KvUpdate<yyyyMMdd>.log" beside the program, UTF-8 without
// byte-order mark, appended; one line an entry: "hh:mm:ss.zzz " + level tag + text + CR LF.
class TLogger
{
public:
    // The folder is the program folder + "log/"; throws std::runtime_error when it cannot be made.
    TLogger();
    ~TLogger();
    TLogger(const TLogger &) = delete;
    TLogger &operator=(const TLogger &) = delete;

    bool Enabled() const;
    void SetEnabled(bool aEnabled);
    QString LogFileDir() const;
    void SetLogFileDir(const QString &aDir); // creates it; throws std::runtime_error when it cannot
    QString LogFilenamePer() const;
    void SetLogFilenamePer(const QString &aPrefix);
    // Tests drive the day switch with their own clock; nullptr restores the system clock.
    void SetClock(const os::Clock *aClock);

    // Levels below 0 write nothing; an empty text writes a bare line break.
    void WriteLog(const QString &Log, int LogLevel);
    void WriteSplit();

    static QString LevelTag(int aLevel);

private:
    mutable std::mutex FCSLock;
    os::DayLogFile FFileStream; // the client's day log writes through the same file code
    bool FEnabled = true;
    const os::Clock *FClock = &os::Clock::System();
};

// The one logger of the process, made at its first use.
TLogger &Logger();

} // namespace relupa
