#pragma once
#include "os/Clock.h"
#include "os/DayLogFile.h"

#include <QString>
#include <QVariantList>
#include <mutex>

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

    void SetEnabled(bool aEnabled);
    bool Enabled() const;
    QString LogFileDir() const;
    void SetLogFileDir(const QString &aDir); // creates it; throws std::runtime_error when it cannot
    QString LogFilenamePer() const;
    void SetLogFilenamePer(const QString &aPrefix);
    // Tests drive the day switch with their own clock; nullptr restores the system clock.
    void SetClock(const os::Clock *aClock);

    void WriteLog(const QString &Log, int LogLevel);
    // Log formatted with Args by FormatText; a specifier that does not fit its argument throws.
    void WriteLog(const QString &Log, const QVariantList &Args, int LogLevel);

    static QString LevelTag(int aLevel);

private:
    mutable std::mutex FCSLock;
    os::DayLogFile FFile; // the updater's day log writes through the same file code
    bool FEnabled = false;
    const os::Clock *FClock = &os::Clock::System();
};

// The one logger of the process, made at its first use.
TLogger &Logger();

} // namespace vantora
