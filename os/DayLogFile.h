#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace os {

// The file side of a day log: "<folder><prefix>yyyyMMdd.log", appended (also when another process
// appends to it), a new file at the first line of each day. Not locked: its owner serialises calls.
class DayLogFile
{
public:
    DayLogFile() = default;
    ~DayLogFile();
    DayLogFile(const DayLogFile &) = delete;
    DayLogFile &operator=(const DayLogFile &) = delete;

    QString Dir() const { return FDir; }
    // Creates the folder; throws std::runtime_error when it cannot be made.
    void SetDir(const QString &aDir);
    QString Prefix() const { return FPrefix; }
    void SetPrefix(const QString &aPrefix) { FPrefix = aPrefix; }

    // Opens the file of aNow's day when it is not the open one; throws std::runtime_error when it
    // cannot. A failed open is tried again at the next call.
    void Open(const QDateTime &aNow);
    // Opens as above and appends the bytes whole; throws std::runtime_error on a write error.
    void Append(const QDateTime &aNow, const QByteArray &aBytes);

    // "hh:mm:ss.zzz " + tag + text: the line of both programs' logs, without its line break.
    static QString Line(const QDateTime &aNow, const QString &aTag, const QString &aText);
    // The tag of a level: 0 message, 1 hint, 2 warning, 3 error; none for others.
    static QString LevelTag(int aLevel);

private:
    void Close();

    QString FDir;
    QString FPrefix;
    QString FName;
    int FFile = -1;
};

} // namespace os
