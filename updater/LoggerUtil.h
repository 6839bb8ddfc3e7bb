#pragma once
#include "os/DayLog.h"

#include <QString>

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

    bool Enabled() const { return FLog.Enabled(); }
    void SetEnabled(bool aEnabled) { FLog.SetEnabled(aEnabled); }
    QString LogFileDir() const { return FLog.Dir(); }
    void SetLogFileDir(const QString &aDir) { FLog.SetDir(aDir); } // throws std::runtime_error when it cannot be made
    QString LogFilenamePer() const { return FLog.Prefix(); }
    void SetLogFilenamePer(const QString &aPrefix) { FLog.SetPrefix(aPrefix); }
    // Tests drive the day switch with their own clock; nullptr restores the system clock.
    void SetClock(const os::Clock *aClock) { FLog.SetClock(aClock); }

    // Levels below 0 write nothing; an empty text writes a bare line break.
    void WriteLog(const QString &Log, int LogLevel) { FLog.Write(Log, LogLevel); }
    void WriteSplit() { WriteLog(QString(), 0); }

    static QString LevelTag(int aLevel) { return os::DayLogFile::LevelTag(aLevel); }

private:
    // On from the start, and an empty line splits the runs: the updater's log differs from the client's here.
    os::DayLog FLog{true, os::DayLog::EmptyText::LineBreak};
};

// The one logger of the process, made at its first use.
TLogger &Logger();

} // namespace relupa
