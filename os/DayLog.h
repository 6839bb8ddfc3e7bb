#pragma once
#include "os/Clock.h"
#include "os/DayLogFile.h"

#include <QString>
#include <mutex>

namespace os {

// The day log of both programs: "<folder><prefix>yyyyMMdd.log", UTF-8, one line an entry:
// "hh:mm:ss.zzz " + level tag + text + CR LF. One lock serialises every writer.
class DayLog
{
public:
    // What an empty text writes: nothing (the file of the day is still opened), or a bare line break.
    enum class EmptyText { Nothing, LineBreak };

    DayLog(bool aEnabled, EmptyText aEmpty);
    DayLog(const DayLog &) = delete;
    DayLog &operator=(const DayLog &) = delete;

    void SetEnabled(bool aEnabled);
    bool Enabled() const;
    QString Dir() const;
    void SetDir(const QString &aDir); // creates it; throws std::runtime_error when it cannot
    QString Prefix() const;
    void SetPrefix(const QString &aPrefix);
    // Tests drive the day switch with their own clock; nullptr restores the system clock.
    void SetClock(const Clock *aClock);

    // Levels below 0 and a disabled log write nothing.
    void Write(const QString &aText, int aLevel);

private:
    mutable std::mutex FCSLock;
    DayLogFile FFile;
    bool FEnabled;
    const EmptyText FEmpty;
    const Clock *FClock = &Clock::System();
};

// The day log under the names both programs' TLogger know it by; each TLogger is this with its
// own file prefix, start state and rule for an empty text.
class DayLogger
{
public:
    DayLogger(bool aEnabled, DayLog::EmptyText aEmpty)
        : FLog(aEnabled, aEmpty)
    {}

    void SetEnabled(bool aEnabled) { FLog.SetEnabled(aEnabled); }
    bool Enabled() const { return FLog.Enabled(); }
    QString LogFileDir() const { return FLog.Dir(); }
    void SetLogFileDir(const QString &aDir) { FLog.SetDir(aDir); } // throws std::runtime_error when it cannot be made
    QString LogFilenamePer() const { return FLog.Prefix(); }
    void SetLogFilenamePer(const QString &aPrefix) { FLog.SetPrefix(aPrefix); }
    // Tests drive the day switch with their own clock; nullptr restores the system clock.
    void SetClock(const Clock *aClock) { FLog.SetClock(aClock); }

    // Levels below 0 write nothing.
    void WriteLog(const QString &Log, int LogLevel) { FLog.Write(Log, LogLevel); }

    static QString LevelTag(int aLevel) { return DayLogFile::LevelTag(aLevel); }

private:
    DayLog FLog;
};

} // namespace os
