/*
 * Gives the updater its common helpers: program folders and path checks, date and size texts, file
 * hashes and times, starting and ending programs, INI settings, logging and a yes-or-no question.
 * What the functions share is the date formats, the question handler and the close wait, kept in
 * globals under GLock, which is released before a handler is called. Logging rests on the
 * settings: a line that is not forced first asks IsDebug, which reads the INI file.
 */
#include "updater/KvLibUtil.h"

#include "os/DelimitedText.h"
#include "os/DesktopUser.h"
#include "os/IniFile.h"
#include "os/Log.h"
#include "os/NamedMutex.h"
#include "os/Paths.h"
#include "os/Process.h"
#include "os/ShellOpen.h"
#include "os/TagText.h"
#include "os/UpdaterAddress.h"
#include "updater/LoggerUtil.h"
#include "updater/MessageDigest_5.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace relupa {
namespace {

// Guards the formats, separators and handlers below. It is not recursive, so code that holds it
// must not call FMT, StrToDateTime or another function that takes it.
std::mutex GLock;
QString GDateFormat = QStringLiteral("yyyy-MM-dd");
QString GTimeFormat = QStringLiteral("HH:mm:ss");
QChar GDateSeparator = QLatin1Char('-');
QChar GTimeSeparator = QLatin1Char(':');
TkvLib::TMsgQueryHandler GMsgQuery;
os::TWaitUntil GCloseWait;
constexpr int KCloseGraceMs = 5000;

// Day 0 of the OLE date count, which makes 1900-01-01 day 2.
const QDate KDayZero(1899, 12, 30);

QString WithSlash(QString aDir)
{
    if (!aDir.isEmpty() && !aDir.endsWith(QLatin1Char('/')))
        aDir += QLatin1Char('/');
    return aDir;
}

QString MadeDir(const QString &aDir)
{
    QDir().mkpath(aDir);
    return aDir;
}

// A leading ".\" (or "./") stands for the program folder.
QString ExpandCurr(const QString &aName)
{
    const QString n = os::FromWindowsPath(aName);
    return n.startsWith(QStringLiteral("./")) ? TkvLib::GetCurrPath() + n.mid(2) : n;
}

// Local time at the two-second resolution of a DOS date-time (years 1980 to 2107); invalid outside.
QDateTime ToDosTime(const QDateTime &aValue)
{
    // Seconds are cut to the even number below and milliseconds dropped: 12:30:45.678 becomes
    // 12:30:44. The result is built as local time, which is why GetFileTime converts its value
    // first.
    if (!aValue.isValid() || aValue.date().year() < 1980 || aValue.date().year() > 2107)
        return QDateTime();
    const QTime t = aValue.time();
    return QDateTime(aValue.date(), QTime(t.hour(), t.minute(), t.second() - t.second() % 2));
}

// Not the client's TkvLib::IniText: a floating value keeps Qt's shortest text, not 15 digits.
QString IniText(const QVariant &aValue)
{
    if (aValue.typeId() == QMetaType::Bool)
        return aValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return aValue.toString();
}

// Comparing with a closing slash keeps "/opt/app2" from passing as a part of "/opt/app". The test
// is purely textual, so both paths must be canonical.
bool IsInside(const QString &aBase, const QString &aPath)
{
    return aPath == aBase || aPath.startsWith(WithSlash(aBase));
}

} // namespace

QString TkvLib::GetCurrPath()
{
    return os::ProgramDir();
}

QString TkvLib::GetTempPath()
{
    return MadeDir(GetCurrPath() + QStringLiteral("temp/"));
}

QString TkvLib::GetBackupPath()
{
    return MadeDir(GetCurrPath() + QStringLiteral("Backup/"));
}

QString TkvLib::GetSliderPath()
{
    return MadeDir(GetCurrPath() + QStringLiteral("temp/Slider/"));
}

// Despite the name this makes the folder, with its parents, when it is missing.
void TkvLib::DirExists(const QString &aPath)
{
    if (!aPath.isEmpty() && !QFileInfo(aPath).isDir())
        QDir().mkpath(aPath);
}

void TkvLib::CheckFileDir(const QString &aFile)
{
    const int slash = aFile.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        DirExists(aFile.left(slash));
}

// Maps a relative path from an update description to a path under aBaseDir. It refuses anything
// that could leave that folder, first by its text and then by where existing links lead. On false
// aPath is empty, so a caller cannot go on with a stale value.
bool TkvLib::LocalPath(const QString &aBaseDir, const QString &aRelPath, QString &aPath)
{
    aPath.clear();
    QString rel = os::FromWindowsPath(aRelPath.trimmed());
    if (rel.startsWith(QStringLiteral("./")))
        rel = rel.mid(2);
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    // Tested after the "./" is stripped, so that ".//etc/x", which has become "/etc/x", is refused
    // as absolute.
    if (rel.isEmpty() || rel.startsWith(QLatin1Char('/')) || drive.match(rel).hasMatch())
        return false;
    QStringList parts;
    for (const QString &p : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // A drive letter anywhere ("sub\C:\x", ".\.\C:\x") names another drive on Windows.
        if (p == QStringLiteral("..") || drive.match(p).hasMatch())
            return false;
        if (p != QStringLiteral("."))
            parts << p;
    }
    if (parts.isEmpty())
        return false;
    const QString base = WithSlash(QDir::cleanPath(QDir(aBaseDir).absolutePath()));
    // The description comes from a Windows release folder, where letter case does not count: a
    // part missing as written takes the one entry of its folder that differs only in case, so the
    // file on disk is updated instead of getting a twin.
    QString folder = base;
    // Each part is changed in place. If "Bin/App.exe" is asked for and the disk has "bin", the
    // first part becomes "bin" and the search goes on inside it. With no match, or with several
    // such as "bin" and "BIN", the loop stops and the remaining parts keep their spelling.
    for (QString &p : parts) {
        const QFileInfo fi(folder + p);
        if (!fi.exists() && !fi.isSymLink()) {
            const QStringList names =
                QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            QStringList same;
            for (const QString &n : names)
                if (n.compare(p, Qt::CaseInsensitive) == 0)
                    same << n;
            if (same.size() != 1)
                break;
            p = same.first();
        }
        folder += p + QLatin1Char('/');
    }
    const QString path = base + parts.join(QLatin1Char('/'));
    // The deepest part that exists decides where a link leads.
    const QString canonBase = QFileInfo(base).canonicalFilePath();
    if (!canonBase.isEmpty()) {
        QString probe = path;
        // Climbs from the full path towards the base. For "lib/new/x.dll" where just "lib" exists,
        // it passes over "x.dll" and "new" and checks "lib"; what does not exist yet cannot be a
        // link. The base itself is not tested.
        while (probe.size() > base.size()) {
            const QFileInfo fi(probe);
            if (fi.exists() || fi.isSymLink()) {
                // Empty for a link whose target is missing. That is refused too, since writing
                // through the link could create a file elsewhere.
                const QString canon = fi.canonicalFilePath();
                if (canon.isEmpty() || !IsInside(canonBase, canon))
                    return false;
                break;
            }
            probe = probe.left(probe.lastIndexOf(QLatin1Char('/')));
        }
    }
    aPath = path;
    return true;
}

QString TkvLib::GetTagStr(const QString &aSrc, const QString &aTag1, const QString &aTag2)
{
    return os::TagStr(aSrc, aTag1, aTag2);
}

QString TkvLib::ShownUrl(const QString &aUrl)
{
    return os::MaskedUserInfo(aUrl);
}

QString TkvLib::GetUrlFileName(const QString &aUrl)
{
    // Delimited-text splitting: "/" and blanks separate, a double-quoted part stays whole.
    const QStringList items = os::SplitDelimitedText(aUrl, QLatin1Char('/'));
    return items.isEmpty() ? QString() : items.last();
}

QString TkvLib::FMT(const QDateTime &aDate, const QString &aFormat)
{
    QString format = aFormat;
    if (format.isEmpty()) {
        std::lock_guard<std::mutex> g(GLock);
        format = GDateFormat + QLatin1Char(' ') + GTimeFormat;
    }
    // An invalid date is printed as day zero, "1899-12-30 00:00:00" in the default format, not as
    // an empty text.
    const QDateTime d = aDate.isValid() ? aDate : QDateTime(KDayZero, QTime(0, 0));
    return d.toString(format);
}

// Formats and separators must change together: FMT writes with the former, StrToDateTime reads
// with the latter.
void TkvLib::SetDateFormat()
{
    std::lock_guard<std::mutex> g(GLock);
    GDateFormat = QStringLiteral("yyyy-MM-dd");
    GTimeFormat = QStringLiteral("HH:mm:ss");
    GDateSeparator = QLatin1Char('-');
    GTimeSeparator = QLatin1Char(':');
}

// Takes year, month and day in that order, with an optional time whose seconds and fraction may be
// left out. On false aValue keeps its old content.
bool TkvLib::StrToDateTime(const QString &aText, QDateTime &aValue)
{
    QChar ds, ts;
    {
        std::lock_guard<std::mutex> g(GLock);
        ds = GDateSeparator;
        ts = GTimeSeparator;
    }
    const QString d = QRegularExpression::escape(QString(ds));
    const QString t = QRegularExpression::escape(QString(ts));
    const QRegularExpression re(QStringLiteral("^(\\d{4})%1(\\d{1,2})%1(\\d{1,2})"
                                               "(?:\\s+(\\d{1,2})%2(\\d{1,2})(?:%2(\\d{1,2})(?:\\.(\\d{1,3}))?)?)?$")
                                    .arg(d, t));
    const QRegularExpressionMatch m = re.match(aText.trimmed());
    if (!m.hasMatch())
        return false;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        int ms = 0;
        // The digits are a decimal fraction, so they are padded on the right: ".5" means 500 ms
        // and ".05" means 50 ms.
        if (m.hasCaptured(7))
            ms = m.captured(7).leftJustified(3, QLatin1Char('0')).toInt();
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms);
    }
    // The pattern checks digits, not the calendar: "2024-02-30" or "25:00" gets this far and is
    // refused here.
    if (!date.isValid() || !time.isValid())
        return false;
    aValue = QDateTime(date, time);
    return true;
}

double TkvLib::DateTimeToDays(const QDateTime &aDate)
{
    if (!aDate.isValid())
        return 0;
    // 1900-01-01 12:00 gives 2.5. 1899-12-29 06:00 has day count -1 and fraction 0.25, which makes
    // -1.25.
    const double days = double(KDayZero.daysTo(aDate.date()));
    const double frac = aDate.time().msecsSinceStartOfDay() / 86400000.0;
    // Before 1899-12-30 the fraction counts away from zero, as the day count has it.
    return days >= 0 ? days + frac : days - frac;
}

qint64 TkvLib::DateTimeToMilliseconds(const QDateTime &ADateTime)
{
    const QDateTime d = ADateTime.isValid() ? ADateTime : QDateTime(KDayZero, QTime(0, 0));
    // 0001-01-01 counts as day 1, so its midnight gives 86400000 and not 0.
    const qint64 day = QDate(1, 1, 1).daysTo(d.date()) + 1;
    return day * 86400000 + d.time().msecsSinceStartOfDay();
}

QString TkvLib::ConvertBytes(qint64 aBytes)
{
    static const char *const units[] = {"Bytes", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    int i = 0;
    // The comparison is strict, so exactly 1024 stays "1024 Bytes", while 1536 moves up one unit
    // and gives "1.5 KB". The limit of 8 keeps i inside the table of units.
    while (i < 8 && double(aBytes) > std::pow(1024.0, i + 1))
        ++i;
    const double value = double(aBytes) / std::pow(1024.0, i);
    const QLocale locale;
    QString text = locale.toString(value, 'f', 2);
    text.remove(locale.groupSeparator());
    const QString dec = locale.decimalPoint();
    // Zeros are cut only behind a decimal point: "1.50" becomes "1.5" and "1024.00" becomes
    // "1024", but the zero of a whole number such as "10" is kept.
    if (text.contains(dec)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(dec))
            text.chop(dec.size());
    }
    return text + QLatin1Char(' ') + QLatin1String(units[i]);
}

int TkvLib::GetFileSize(const QString &FileName)
{
    const QFileInfo fi(ExpandCurr(FileName));
    // A missing file, a folder and an empty file all give 0, so the result does not tell them
    // apart.
    if (!fi.exists() || fi.isDir())
        return 0;
    return int(fi.size());
}

QString TkvLib::GetFileMD5(const QString &sFile)
{
    QFile f(sFile);
    if (!QFileInfo(sFile).isFile() || !f.open(QIODevice::ReadOnly))
        return QString();
    try {
        TMD5 md5;
        QByteArray buf(1 << 16, Qt::Uninitialized);
        for (;;) {
            const qint64 n = f.read(buf.data(), buf.size());
            // A read error gives an empty text, so the hash of a part is not taken for that of the
            // whole file.
            if (n < 0)
                return QString();
            if (n == 0)
                break;
            md5.Update(buf.constData(), quint32(n));
        }
        return md5.AsString();
    } catch (...) {
        return QString();
    }
}

QString TkvLib::GetFileTime(const QString &FileName, TFileDateType FileDateType)
{
    const QString name = ExpandCurr(FileName);
    QFile f(name);
    if (!QFileInfo(name).exists() || !f.open(QIODevice::ReadOnly))
        return QString();
    QFileDevice::FileTime which = QFileDevice::FileModificationTime;
    if (FileDateType == TFileDateType::ftCreationTime)
        which = QFileDevice::FileBirthTime;
    else if (FileDateType == TFileDateType::ftLastAccessTime)
        which = QFileDevice::FileAccessTime;
    // A file system that keeps no birth time yields an invalid value here, which ends as an empty
    // text, like a year outside the DOS range.
    const QDateTime dos = ToDosTime(f.fileTime(which).toLocalTime());
    return dos.isValid() ? FMT(dos) : QString();
}

bool TkvLib::SetFileDateTime(const QString &sFile, const QDateTime &CrDatetime, const QDateTime &MdDatetime)
{
    try {
        const QDateTime cr = ToDosTime(CrDatetime);
        const QDateTime md = ToDosTime(MdDatetime);
        // Both times must convert, although the modification time is the one written below; a bad
        // creation time therefore leaves the file untouched.
        if (!cr.isValid() || !md.isValid()) {
            Log(QStringLiteral("[设置文件时间]时间转换失败"));
            return false;
        }
        const QString file = os::FromWindowsPath(sFile);
        QFile f(file);
        // Only an existing file: opening for writing would make a missing one.
        bool ok = QFileInfo(file).isFile() && f.open(QIODevice::ReadWrite);
        if (ok) {
            const qint64 ms = md.toMSecsSinceEpoch();
            timespec times[2];
            times[0].tv_sec = time_t(ms / 1000);
            times[0].tv_nsec = 0;
            // futimens takes the access time first and the modification time second; both get the
            // same value.
            times[1] = times[0];
            ok = ::futimens(f.handle(), times) == 0;
        }
        Log(QStringLiteral("[设置文件时间]SetFileTime") + (ok ? QStringLiteral("成功") : QStringLiteral("失败")) +
            QStringLiteral("：") + file);
        return ok;
    } catch (const std::exception &e) {
        Log(QStringLiteral("[设置文件时间]出错：") + QString::fromLocal8Bit(e.what()));
        return false;
    }
}

QString TkvLib::ProcFile(quint32 ProcessID)
{
    // Also for a program whose file a replacement has renamed over (" (deleted)").
    return os::ProcessExePath(qint64(ProcessID));
}

bool TkvLib::ProcClose(const QString &aProcFile)
{
    const QString path = os::FromWindowsPath(aProcFile.trimmed());
    const QString name = QFileInfo(path).fileName();
    // No file name means there is nothing to close, which counts as success.
    if (name.isEmpty())
        return true;
    std::vector<qint64> pids;
    const qint64 self = ::getpid();
    for (const os::ProcessInfo &p : os::ListProcesses()) {
        // The updater never ends itself: its own file is replaced by the last act of the program.
        if (p.Pid == self || p.ExeName.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // The name test above spares a path lookup for unrelated processes. The full path then
        // leaves out a program of the same name that runs from another folder.
        if (ProcFile(quint32(p.Pid)).compare(path, Qt::CaseInsensitive) == 0)
            pids.push_back(p.Pid);
    }
    os::TWaitUntil wait;
    {
        std::lock_guard<std::mutex> g(GLock);
        wait = GCloseWait;
    }
    // A client asked to end closes its database and writes its settings; only one that does not
    // end in time is forced.
    return os::EndProcesses(pids, KCloseGraceMs, wait);
}

void TkvLib::SetCloseWait(os::TWaitUntil aWait)
{
    std::lock_guard<std::mutex> g(GLock);
    GCloseWait = std::move(aWait);
}

bool TkvLib::ProcCreate(const QString &aProcFile)
{
    try {
        // The person who started the updater, also when it runs elevated; never whoever owns
        // some desktop process (that may be the login screen).
        os::UserAccount user;
        QString erro;
        if (!os::InvokingUser(user, erro)) {
            Log(QStringLiteral("打开程序失败，未找到桌面用户：") + erro, true);
            return false;
        }
        // The run list names program files: the whole text is the program, never a command line.
        const QString program = os::FromWindowsPath(aProcFile.trimmed());
        if (!os::StartProcessForUser(user, program, {}, QFileInfo(program).absolutePath(), erro)) {
            Log(QStringLiteral("打开文件时出错：") + erro);
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        Log(QStringLiteral("打开文件时出错：") + QString::fromLocal8Bit(e.what()));
        return false;
    }
}

bool TkvLib::ProcShellEx(const QString &aProcFile)
{
    // Follows the ShellExecute convention, in which values up to 32 are error codes.
    return os::ShellOpen(os::FromWindowsPath(aProcFile.trimmed())) > 32;
}

QString TkvLib::IniFileName(const QString &aIniFile)
{
    if (aIniFile.isEmpty())
        return GetCurrPath() + QStringLiteral("Relupa.ini");
    return os::ProgramFile(aIniFile);
}

QVariant TkvLib::IniRead(const QString &aSect, const QString &aName, const QVariant &aDefValue, const QString &aIniFile,
                         bool aIsWriteDef)
{
    os::IniFile ini(IniFileName(aIniFile));
    const QString def = IniText(aDefValue);
    // The default is stored when the key is absent; a key that is present but empty stays as it
    // is. The default comes back as text, a bool as "True" or "False", so callers convert it
    // themselves.
    if (aIsWriteDef && !ini.ValueExists(aSect, aName)) {
        ini.WriteString(aSect, aName, def);
        return def;
    }
    return ini.ReadString(aSect, aName, def);
}

bool TkvLib::IniWrite(const QString &aSect, const QString &aName, const QVariant &aValue, const QString &aIniFile)
{
    os::IniFile(IniFileName(aIniFile)).WriteString(aSect, aName, IniText(aValue));
    return true;
}

QVariant TkvLib::IniOptRead(const QString &aName, const QVariant &aDefValue, const QString &aIniFile, bool aIsWriteDef)
{
    return IniRead(QStringLiteral("Options"), aName, aDefValue, aIniFile, aIsWriteDef);
}

bool TkvLib::IniOptWrite(const QString &aName, const QVariant &aValue, const QString &aIniFile)
{
    return IniWrite(QStringLiteral("Options"), aName, aValue, aIniFile);
}

bool TkvLib::IsDebug()
{
    bool ok = false;
    // Read afresh on each call, so an edit of the INI file counts from the next log line. The
    // first call writes the key with 0, which shows the operator where to switch it. Text that is
    // not a number, such as "True", counts as off.
    const int v = IniOptRead(QStringLiteral("IsDebug"), 0, QString(), true).toString().trimmed().toInt(&ok);
    return ok && v == 1;
}

namespace {

// The error lines of the stand-ins are always written, like the updater's own errors.
[[maybe_unused]] const bool kOsLogSinkInstalled = [] {
    // Runs during static initialisation, so the sink needs no call from the program. The forced
    // flag also keeps Log from asking IsDebug: a line logged while the INI file is being read
    // could otherwise lead straight back into that read.
    os::SetLogSink([](const QString &aLine) { TkvLib::Log(aLine, true); });
    return true;
}();

} // namespace

void TkvLib::Log(const QString &aLog, bool aIsLog)
{
    try {
        // A forced line skips IsDebug and with it the INI file. Exceptions end here because Log is
        // called from catch blocks and from the download's progress code, where a second one would
        // do harm.
        if (aIsLog || IsDebug())
            Logger().WriteLog(aLog, 0);
    } catch (...) {
    }
}

void TkvLib::SetMsgQueryHandler(TMsgQueryHandler aHandler)
{
    std::lock_guard<std::mutex> g(GLock);
    GMsgQuery = std::move(aHandler);
}

bool TkvLib::MsgQuery(const QString &aMsg, const QString &aTitle, const QString &aRemark)
{
    // The handler is copied under the lock and called without it, so a question that stays open
    // does not block date formatting in other threads, and the handler may itself use functions
    // that take GLock. No handler, or one that throws, counts as a no.
    TMsgQueryHandler h;
    {
        std::lock_guard<std::mutex> g(GLock);
        h = GMsgQuery;
    }
    try {
        return h && h(aMsg, aTitle, aRemark);
    } catch (...) {
        return false;
    }
}

bool TkvLib::CheckOnlyRunn(const QString &aMutexKey, QString *aWhyNoLock)
{
    return os::CheckOnlyRunn(aMutexKey, aWhyNoLock);
}

} // namespace relupa
