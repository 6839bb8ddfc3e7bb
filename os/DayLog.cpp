/*
 * Puts dated lines into a log file of the day, holding one mutex for the whole of each call so
 * that settings and file change together. Write reads the clock, lets DayLogFile open the right
 * file, builds the line and appends it. Errors from the file leave as exceptions, and the lock is
 * released on the way out.
 */
#include "os/DayLog.h"

namespace os {

DayLog::DayLog(bool aEnabled, EmptyText aEmpty)
    : FEnabled(aEnabled)
    , FEmpty(aEmpty)
{}

void DayLog::SetEnabled(bool aEnabled)
{
    std::lock_guard<std::mutex> g(FCSLock);
    FEnabled = aEnabled;
}

bool DayLog::Enabled() const
{
    std::lock_guard<std::mutex> g(FCSLock);
    return FEnabled;
}

QString DayLog::Dir() const
{
    std::lock_guard<std::mutex> g(FCSLock);
    return FFile.Dir();
}

void DayLog::SetDir(const QString &aDir)
{
    std::lock_guard<std::mutex> g(FCSLock);
    FFile.SetDir(aDir);
}

QString DayLog::Prefix() const
{
    std::lock_guard<std::mutex> g(FCSLock);
    return FFile.Prefix();
}

void DayLog::SetPrefix(const QString &aPrefix)
{
    std::lock_guard<std::mutex> g(FCSLock);
    FFile.SetPrefix(aPrefix);
}

void DayLog::SetClock(const Clock *aClock)
{
    std::lock_guard<std::mutex> g(FCSLock);
    // Never null, so Write calls it unchecked; a clock passed in is not owned and must stay alive.
    FClock = aClock ? aClock : &Clock::System();
}

void DayLog::Write(const QString &aText, int aLevel)
{
    std::lock_guard<std::mutex> g(FCSLock);
    if (!FEnabled || aLevel < 0)
        return;
    // One clock reading per line, so a line written at midnight lands in the file of its own date.
    const QDateTime now = FClock->Now();
    FFile.Open(now);
    if (aText.isEmpty() && FEmpty == EmptyText::Nothing)
        return;
    QString line;
    if (!aText.isEmpty())
        line = DayLogFile::Line(now, DayLogFile::LevelTag(aLevel), aText);
    line += QStringLiteral("\r\n");
    FFile.Append(now, line.toUtf8());
}

} // namespace os
