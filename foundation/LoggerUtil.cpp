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

TLogger::~TLogger()
{
    if (FFile >= 0)
        ::close(FFile);
}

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
    return FLogFileDir;
}

void TLogger::SetLogFileDir(const QString &aDir)
{
    QString dir = aDir;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    if (!QDir().mkpath(dir))
        throw std::runtime_error("日志路径错误，日志类对象不能被创建");
    std::lock_guard<std::mutex> g(FCSLock);
    if (dir != FLogFileDir && FFile >= 0) {
        ::close(FFile);
        FFile = -1;
        FLogName.clear();
    }
    FLogFileDir = dir;
}

QString TLogger::LogFilenamePer() const
{
    std::lock_guard<std::mutex> g(FCSLock);
    return FLogNamePer;
}

void TLogger::SetLogFilenamePer(const QString &aPrefix)
{
    std::lock_guard<std::mutex> g(FCSLock);
    FLogNamePer = aPrefix;
}

void TLogger::SetClock(const os::Clock *aClock)
{
    std::lock_guard<std::mutex> g(FCSLock);
    FClock = aClock ? aClock : &os::Clock::System();
}

QString TLogger::LevelTag(int aLevel)
{
    switch (aLevel) {
    case 0:
        return QStringLiteral("[消息] ");
    case 1:
        return QStringLiteral("[提示] ");
    case 2:
        return QStringLiteral("[警告] ");
    case 3:
        return QStringLiteral("[错误] ");
    default:
        return QString();
    }
}

void TLogger::WriteLog(const QString &Log, int LogLevel)
{
    std::lock_guard<std::mutex> g(FCSLock);
    if (!FEnabled || LogLevel < 0)
        return;
    // One clock reading per line, so a line written at midnight lands in the file of its own date.
    const QDateTime now = FClock->Now();
    const QString name = FLogNamePer + now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
    if (name != FLogName || FFile < 0) {
        if (FFile >= 0)
            ::close(FFile);
        FFile = -1;
        FLogName.clear();
        const QByteArray path = QFile::encodeName(FLogFileDir + name);
        // O_APPEND: every write lands at the end, also when another process appends to the file.
        FFile = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (FFile < 0)
            throw std::runtime_error("cannot open the day log file");
        // Only a successful open fixes the day's name; a failed one is tried again at the next line.
        FLogName = name;
    }
    if (Log.isEmpty())
        return;
    const QString line = now.toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1Char(' ') + LevelTag(LogLevel) + Log +
                         QStringLiteral("\r\n");
    const QByteArray bytes = line.toUtf8();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(FFile, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("cannot write the day log file");
        }
        done += n;
    }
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
