#pragma once
#include "os/DayLog.h"

#include <QString>
#include <QVariantList>

namespace vantora {

// The process-wide day log: "<folder>/log/<prefix>yyyyMMdd.log", UTF-8, one line an entry:
// "hh:mm:ss.zzz " + level tag + text + CR LF. One lock serialises every writer.
class TLogger
{
public:
    // The folder is the program folder + "log/"; throws std::runtime_error when it cannot be made.
    TLogger();
    ~TLogger();
    TLogger(const TLogger &) = delete;
    TLogger &operator=(const TLogger &) = delete;

    void SetEnabled(bool aEnabled) { FLog.SetEnabled(aEnabled); }
    bool Enabled() const { return FLog.Enabled(); }
    QString LogFileDir() const { return FLog.Dir(); }
    void SetLogFileDir(const QString &aDir) { FLog.SetDir(aDir); } // throws std::runtime_error when it cannot be made
    QString LogFilenamePer() const { return FLog.Prefix(); }
    void SetLogFilenamePer(const QString &aPrefix) { FLog.SetPrefix(aPrefix); }
    // Tests drive the day switch with their own clock; nullptr restores the system clock.
    void SetClock(const os::Clock *aClock) { FLog.SetClock(aClock); }

    // An empty text opens the file of the day and writes nothing.
    void WriteLog(const QString &Log, int LogLevel) { FLog.Write(Log, LogLevel); }
    // Log formatted with Args by FormatText; a specifier that does not fit its argument throws.
    void WriteLog(const QString &Log, const QVariantList &Args, int LogLevel);

    static QString LevelTag(int aLevel) { return os::DayLogFile::LevelTag(aLevel); }

private:
    os::DayLog FLog{false, os::DayLog::EmptyText::Nothing}; // off until the settings turn it on
};

// The one logger of the process, made at its first use.
TLogger &Logger();

} // namespace vantora
