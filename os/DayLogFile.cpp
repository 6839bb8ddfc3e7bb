/*
 * Keeps one descriptor open on the log of a day and swaps it when the wanted name changes. Append
 * goes through Open, so a new day or prefix takes effect at the next write with no other call.
 * FName and FFile belong together: both are set by a successful open and both are reset by Close.
 */
#include "os/DayLogFile.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace os {

DayLogFile::~DayLogFile()
{
    Close();
}

void DayLogFile::Close()
{
    if (FFile >= 0)
        ::close(FFile);
    FFile = -1;
    FName.clear();
}

void DayLogFile::SetDir(const QString &aDir)
{
    QString dir = aDir;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    if (!QDir().mkpath(dir))
        throw std::runtime_error("日志路径错误，日志类对象不能被创建");
    // Open compares the name without its folder, so a move to another folder has to close the file
    // here.
    if (dir != FDir)
        Close();
    FDir = dir;
}

void DayLogFile::Open(const QDateTime &aNow)
{
    // Prefix "app" on 5 March 2024 gives "app20240305.log".
    const QString name = FPrefix + aNow.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
    if (name == FName && FFile >= 0)
        return;
    Close();
    const QByteArray path = QFile::encodeName(FDir + name);
    // O_APPEND: every write lands at the end, also when another process appends to the file.
    FFile = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (FFile < 0)
        throw std::runtime_error("cannot open the day log file");
    FName = name;
}

void DayLogFile::Append(const QDateTime &aNow, const QByteArray &aBytes)
{
    Open(aNow);
    qsizetype done = 0;
    // write may take fewer bytes than asked, for example 60 of 100; the loop then sends the other
    // 40.
    while (done < aBytes.size()) {
        const ssize_t n = ::write(FFile, aBytes.constData() + done, size_t(aBytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("cannot write the day log file");
        }
        done += n;
    }
}

QString DayLogFile::Line(const QDateTime &aNow, const QString &aTag, const QString &aText)
{
    return aNow.toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1Char(' ') + aTag + aText;
}

QString DayLogFile::LevelTag(int aLevel)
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

} // namespace os
