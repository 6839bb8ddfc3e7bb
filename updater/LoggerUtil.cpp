#include "updater/LoggerUtil.h"

#include "os/Paths.h"

namespace relupa {

TLogger::TLogger()
{
    FFileStream.SetPrefix(QStringLiteral("KvUpdate"));
    SetLogFileDir(os::ProgramDir() + QStringLiteral("log/"));
    WriteSplit();
}

TLogger::~TLogger() = default;

bool TLogger::Enabled() const
{
    std::lock_guard<std::mutex> g(FCSLock);
    return FEnabled;
}

void TLogger::SetEnabled(bool aEnabled)
{
    std::lock_guard<std::mutex> g(FCSLock);
    FEnabled = aEnabled;
}

QString TLogger::LogFileDir() const
{
    std::lock_guard<std::mutex> g(FCSLock);
    return FFileStream.Dir();
}

void TLogger::SetLogFileDir(const QString &aDir)
{
    std::lock_guard<std::mutex> g(FCSLock);
    FFileStream.SetDir(aDir);
}

QString TLogger::LogFilenamePer() const
{
    std::lock_guard<std::mutex> g(FCSLock);
    return FFileStream.Prefix();
}

void TLogger::SetLogFilenamePer(const QString &aPrefix)
{
    std::lock_guard<std::mutex> g(FCSLock);
    FFileStream.SetPrefix(aPrefix);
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
    QString line;
    if (!Log.isEmpty())
        line = os::DayLogFile::Line(now, LevelTag(LogLevel), Log);
    line += QStringLiteral("\r\n");
    FFileStream.Append(now, line.toUtf8());
}

void TLogger::WriteSplit()
{
    WriteLog(QString(), 0);
}

TLogger &Logger()
{
    static TLogger logger;
    return logger;
}

} // namespace relupa
