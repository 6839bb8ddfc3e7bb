#include "foundation/LoggerUtil.h"

#include "foundation/KvFormatUtil.h"
#include "os/Paths.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace vantora {

TLogger::TLogger()
{
    SetLogFileDir(os::ProgramDir() + QStringLiteral("log/"));
}

TLogger::~TLogger() = default;

void TLogger::SetEnabled(bool aEnabled)
{
    std::lock_guard<std::mutex> g(FCSLock);
    FEnabled = aEnabled;
}

bool TLogger::Enabled() const
{
    std::lock_guard<std::mutex> g(FCSLock);
    return FEnabled;
}

QString TLogger::LogFileDir() const
{
    std::lock_guard<std::mutex> g(FCSLock);
    return FFile.Dir();
}

void TLogger::SetLogFileDir(const QString &aDir)
{
    std::lock_guard<std::mutex> g(FCSLock);
    FFile.SetDir(aDir);
}

QString TLogger::LogFilenamePer() const
{
    std::lock_guard<std::mutex> g(FCSLock);
    return FFile.Prefix();
}

void TLogger::SetLogFilenamePer(const QString &aPrefix)
{
    std::lock_guard<std::mutex> g(FCSLock);
    FFile.SetPrefix(aPrefix);
}

void TLogger::SetClock(const os::Clock *aClock)
{
    std::lock_guard<std::mutex> g(FCSLock);
    FClock = aClock ? aClock : &os::Clock::System();
}

QString TLogger::LevelTag(int aLevel)
{
    return os::DayLogFile::LevelTag(aLevel);
}

void TLogger::WriteLog(const QString &Log, int LogLevel)
{
    std::lock_guard<std::mutex> g(FCSLock);
    if (!FEnabled || LogLevel < 0)
        return;
    // One clock reading per line, so a line written at midnight lands in the file of its own date.
    const QDateTime now = FClock->Now();
    FFile.Open(now);
    if (Log.isEmpty())
        return;
    const QString line = os::DayLogFile::Line(now, LevelTag(LogLevel), Log) + QStringLiteral("\r\n");
    FFile.Append(now, line.toUtf8());
}

void TLogger::WriteLog(const QString &Log, const QVariantList &Args, int LogLevel)
{
    WriteLog(FormatText(Log, Args), LogLevel);
}

TLogger &Logger()
{
    static TLogger logger;
    return logger;
}

} // namespace vantora
