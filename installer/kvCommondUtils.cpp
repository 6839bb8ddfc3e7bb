/*
 * Carries out an installer's Windows-style chores on Linux: logs, shortcuts, processes, services,
 * files, INI and registry values, mostly by handing them to the os layer. Paths arrive in Windows
 * spelling and are turned into local ones before the file system sees them. Waiting and retrying
 * methods pause through Delay, which with its default sleeper runs pending events on the
 * application's thread, so callers can be re-entered while they wait. The sleeper and the message
 * box handler are the state shared between calls; both sit behind one lock and are copied out
 * before use. Failures come back as return values, not exceptions, in most methods.
 */
#include "installer/kvCommondUtils.h"

#include "installer/kvPathHelpers.h"
#include "installer/kvWinVersionUtils.h"
#include "os/AnsiCodePage.h"
#include "os/ComServer.h"
#include "os/Drives.h"
#include "os/Fonts.h"
#include "os/Mounts.h"
#include "os/OsVersion.h"
#include "os/Paths.h"
#include "os/Process.h"
#include "os/Services.h"
#include "os/ShellLink.h"
#include "os/ShellOpen.h"
#include "os/TopWindows.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QThread>
#include <QTimeZone>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace mirnel {
namespace {

// Keeps log entries written by several threads from mixing; held from opening the log file until
// the entry is flushed.
std::mutex gLogLock;
// Guards gSleeper and gMsgBox. It is released before either hook is called, since a hook that set
// a new hook would otherwise lock itself out.
std::mutex gHookLock;
// Empty until SetSleeper is called; Delay then falls back on defaultSleep.
TkvLib::TSleeper gSleeper;
// Empty means nobody can be asked: MsgBox then shows nothing and MsgQuery answers IDNO.
TkvLib::TMsgBoxHandler gMsgBox;

// How long a program asked to end may take before it is forced.
constexpr int KCloseGraceMs = 5000;

const QString KShellFolders = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
const QString KExplorer = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer");

// Sleeps first and pumps events afterwards. As Delay hands it at most 100 ms at a time, a waiting
// window still reacts about ten times a second.
void defaultSleep(int aMs)
{
    QThread::msleep(static_cast<unsigned long>(aMs));
    TkvLib::ProcessMessages();
}

QString withSlash(const QString &aDir)
{
    return aDir.endsWith(QLatin1Char('/')) ? aDir : aDir + QLatin1Char('/');
}

// Methods here pass paths on to one another that are already local, as CopyFileRetry does with
// ClearReadOnly, so a second conversion has to leave a local path as it is.
QString local(const QString &aPath)
{
    return os::LocalPath(aPath);
}

// A link whose target is gone counts as existing here, though QFileInfo::exists alone says no.
// DeleteFileRetry needs that to remove such links, and CanMakeDir to stop at them.
bool exists(const QString &aLocal)
{
    const QFileInfo fi(aLocal);
    return !aLocal.isEmpty() && (fi.exists() || fi.isSymLink());
}

using detail::ExtractFileName;
using detail::ExtractFilePath;
using detail::ProgramName;
using detail::StaysInside;

// Day counts since 1899-12-30 in local time.
const QDate KEpoch(1899, 12, 30);

// The whole part counts days, the fraction is the share of the day gone by: noon on 1899-12-31
// gives 1.5.
TDateTime toDateTime(const QDateTime &aLocal)
{
    const QDateTime l = aLocal.toLocalTime();
    const double day = KEpoch.daysTo(l.date());
    return day + l.time().msecsSinceStartOfDay() / 86400000.0;
}

// Inverse of toDateTime, rounded to the nearest millisecond.
QDateTime fromDateTime(TDateTime aValue)
{
    const qint64 ms = qRound64(aValue * 86400000.0);
    qint64 days = ms / 86400000;
    qint64 rest = ms % 86400000;
    // C++ division cuts toward zero, so a negative value leaves a negative rest, which is no time
    // of day. For -0.25 days is 0 and rest -21600000; the step back makes it day -1 and 64800000
    // ms, that is 18:00 on 1899-12-29.
    if (rest < 0) {
        --days;
        rest += 86400000;
    }
    return QDateTime(KEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

// A DOS date-time: two-second steps, years 1980 to 2107.
bool toDos(const QDateTime &aLocal, QDateTime &aDos)
{
    // aDos is left untouched when the date is refused, so callers have to look at the result
    // first.
    if (!aLocal.isValid() || aLocal.date().year() < 1980 || aLocal.date().year() > 2107)
        return false;
    const QTime t = aLocal.time();
    // Odd seconds go down to the even one and milliseconds are dropped: 12:00:59.700 becomes
    // 12:00:58.
    aDos = QDateTime(aLocal.date(), QTime(t.hour(), t.minute(), t.second() / 2 * 2));
    return true;
}

// Takes two things from the format: the number of 0 and # signs straight after the dot, which is
// the number of decimals, and whether a comma occurs, which asks for thousands separators. With
// "#,##0.00" the value 1234567.891 becomes 1,234,567.89.
QString formatNumber(const QString &aFormat, double aValue)
{
    const int dot = aFormat.indexOf(QLatin1Char('.'));
    int decimals = 0;
    if (dot >= 0)
        for (int i = dot + 1;
             i < aFormat.size() && (aFormat.at(i) == QLatin1Char('0') || aFormat.at(i) == QLatin1Char('#')); ++i)
            ++decimals;
    QString text = QString::number(aValue, 'f', decimals);
    if (aFormat.contains(QLatin1Char(','))) {
        const int point = text.indexOf(QLatin1Char('.'));
        int end = point < 0 ? text.size() : point;
        // Skips the minus sign, so that -123456 becomes -123,456 and not -,123,456.
        const int start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
        // Runs from the right, so an inserted comma does not shift the positions still to come.
        for (int i = end - 3; i > start; i -= 3)
            text.insert(i, QLatin1Char(','));
    }
    return text;
}

struct ChildResult
{
    bool Started = false;
    QString Erro;
};

// The program of an argument vector as the system's process start finds it.
QString resolveProgram(const QString &aProgram)
{
    const QString p = local(aProgram);
    // A program given with a folder is taken as it stands, without a look whether it is there; the
    // start itself then fails if it is not.
    if (p.contains(QLatin1Char('/')))
        return p;
    // A bare name is looked for beside the running program before the search path, so an
    // installer's own copy wins over one of the same name elsewhere. An empty result means it was
    // found in neither place.
    const QString inOwn = TkvLib::GetCurrPath() + p;
    if (QFileInfo(inOwn).isFile())
        return inOwn;
    return QStandardPaths::findExecutable(p);
}

// Another file system mounted below the folder (a bind mount of the same disk too) stays, with
// the folders above it.
void deleteTree(const QString &aDir, const os::MountFence &aFence, QStringList &aKept)
{
    QDir dir(aDir);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : entries) {
        struct stat st;
        // lstat looks at the entry itself, not at what a link points to, so a link is judged by
        // the file system it lies on.
        if (::lstat(QFile::encodeName(fi.filePath()).constData(), &st) != 0)
            continue;
        if (aFence.Foreign(fi.filePath(), st.st_dev)) {
            aKept << fi.filePath();
            continue;
        }
        // A link to a folder goes on to the file branch below: the link is removed and the folder
        // it points to keeps its content.
        if (fi.isDir() && !fi.isSymLink()) {
            deleteTree(fi.filePath(), aFence, aKept);
            continue;
        }
        if (fi.fileName().contains(QLatin1String("Thumbs.db"), Qt::CaseInsensitive))
            continue;
        // Up to three tries with 100 ms between them, for a file that is held for a moment. The
        // write bit is set anew before each try. A file that still cannot be removed is passed
        // over, and the walk goes on.
        for (int i = 0; i < 3; ++i) {
            TkvLib::ClearReadOnly(fi.filePath());
            if (QFile::remove(fi.filePath()))
                break;
            TkvLib::Delay(100);
        }
    }
    // rmdir takes an empty folder and nothing else, so a folder that still holds a kept mount, a
    // skipped file or one that could not be removed stays, and so do the folders above it.
    QDir().rmdir(aDir);
}

bool isWebAddress(const QString &aTarget)
{
    return aTarget.toLower().contains(QLatin1String("ttp://"));
}

os::ShellLink makeLink(const QString &aTarget, const QString &aIcon, const QString &aDescription)
{
    os::ShellLink link;
    link.Target = aTarget;
    // A web address has no folder to start in, so the address itself is stored there.
    link.WorkingDir = isWebAddress(aTarget) ? aTarget : ExtractFilePath(aTarget);
    link.Description = aDescription;
    // Without an icon of its own the link shows that of its target.
    link.IconFile = aIcon.isEmpty() ? aTarget : aIcon;
    link.IconIndex = 0;
    return link;
}

// The stand-in link and the desktop entry that a Linux desktop shows.
bool saveLink(const QString &aFile, os::DesktopPlace aPlace, const QString &aEntry, const QString &aTarget,
              const QString &aIcon, const QString &aDescription)
{
    const os::ShellLink link = makeLink(aTarget, aIcon, aDescription);
    QString erro;
    const bool ok = os::SaveShellLink(aFile, link, erro);
    // The desktop entry comes first in the expression so that it is written even if the link file
    // failed; the result is true when both succeeded.
    return os::SaveDesktopEntry(aPlace, aEntry, link, erro) && ok;
}

// Creating and deleting a start menu link both build the entry's name here; the two have to agree,
// or the deletion would miss the entry.
QString menuEntryName(const QString &aFolder, const QString &aName)
{
    return aFolder.isEmpty() ? aName : aFolder + QLatin1Char('/') + aName;
}

// The desktop shared by all users is preferred, the current user's is the fallback. An empty
// result means neither is known, and the callers then give up.
QString desktopFolder()
{
    QString d = TkvLib::GetShellFolder(QStringLiteral("Common Desktop"));
    if (d.isEmpty())
        d = TkvLib::GetShellFolder(QStringLiteral("Desktop"));
    return d.isEmpty() ? QString() : local(d);
}

// Like desktopFolder, shared before personal, with Programs below it, where the program groups
// lie. The path has no slash at its end, so callers add one.
QString programsFolder()
{
    QString d = TkvLib::GetShellFolder(QStringLiteral("Common Start Menu"));
    if (d.isEmpty())
        d = TkvLib::GetShellFolder(QStringLiteral("Start Menu"));
    return d.isEmpty() ? QString() : withSlash(local(d)) + QStringLiteral("Programs");
}

// A bare file name means the program's own folder, not the current directory, which may be
// anywhere. A name with a slash of either kind is converted as a path.
QString iniPath(const QString &aFile)
{
    if (!aFile.contains(QLatin1Char('\\')) && !aFile.contains(QLatin1Char('/')))
        return TkvLib::GetCurrPath() + aFile;
    return local(aFile);
}

} // namespace

// --- log, waiting, boxes, text ---------------------------------------------------------------

void TkvLib::SetSleeper(TSleeper aSleeper)
{
    std::lock_guard<std::mutex> g(gHookLock);
    gSleeper = std::move(aSleeper);
}

void TkvLib::SetMsgBoxHandler(TMsgBoxHandler aHandler)
{
    std::lock_guard<std::mutex> g(gHookLock);
    gMsgBox = std::move(aHandler);
}

// Appends one entry, followed by an empty line, to <name>.log in the given folder, by default the
// program's name in the program's folder. Failures are swallowed, exceptions included, so logging
// cannot break the work being logged.
void TkvLib::Log(const QString &aText, const QString &aName, const QString &aFolder)
{
    try {
        QString folder = aFolder.isEmpty() ? GetCurrPath() : local(aFolder);
        if (folder.isEmpty())
            return;
        folder = withSlash(folder);
        QDir().mkpath(folder);
        const QString file = folder + (aName.isEmpty() ? ProgramName() : aName) + QStringLiteral(".log");
        std::lock_guard<std::mutex> g(gLogLock);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        // A log is read by people, on Linux in UTF-8; nothing reads it back.
        f.write(aText.toUtf8() + QByteArray("\r\n\r\n"));
        f.flush();
    } catch (...) {
    }
}

void TkvLib::ProcessMessages()
{
    QCoreApplication *app = QCoreApplication::instance();
    // Events may be handled for the application on its own thread, so on a worker thread, or
    // before there is an application, the call does nothing.
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

// Splits the wait into slices of at most 100 ms: 250 becomes 100, 100 and 50. Zero or a negative
// value returns at once without calling the sleeper. Time the sleeper spends beyond a slice, such
// as on handling events, is not counted, so the real wait can be longer.
void TkvLib::Delay(int aMilliseconds)
{
    TSleeper sleeper;
    {
        std::lock_guard<std::mutex> g(gHookLock);
        sleeper = gSleeper;
    }
    if (!sleeper)
        sleeper = &defaultSleep;
    int left = aMilliseconds;
    while (left > 0) {
        const int slice = std::min(left, 100);
        sleeper(slice);
        left -= slice;
    }
}

void TkvLib::MsgBox(const QString &aText, const QString &aCaption)
{
    TMsgBoxHandler h;
    {
        std::lock_guard<std::mutex> g(gHookLock);
        h = gMsgBox;
    }
    if (h)
        h(aText, aCaption, 64);
}

// Returns what the handler answers. With no handler the answer is IDNO, so an unattended run takes
// the declining branch and does not hang.
int TkvLib::MsgQuery(const QString &aText, const QString &aCaption)
{
    TMsgBoxHandler h;
    {
        std::lock_guard<std::mutex> g(gHookLock);
        h = gMsgBox;
    }
    return h ? h(aText, aCaption, 36) : IDNO;
}

// Counts characters as they appear in the ANSI encoding, where a byte from 0x81 up opens a pair:
// the bytes 41 B0 A1 count as two. Such a byte at the very end has no partner and counts as one.
int TkvLib::GetCharCount(const QString &aText)
{
    const QByteArray b = os::AnsiEncode(aText);
    int count = 0;
    for (int i = 0; i < b.size(); ++i) {
        if (static_cast<unsigned char>(b.at(i)) >= 0x81 && i + 1 < b.size())
            ++i; // lead byte of a double-byte character
        ++count;
    }
    return count;
}

// The three dots come on top of aHead + aTail. With 5 and 5, "abcdefghijk" becomes
// "abcde...ghijk", which is 13 characters, while a text of 10 is returned unchanged.
QString TkvLib::ShortenMiddle(const QString &aText, int aHead, int aTail)
{
    if (aText.size() <= aHead + aTail)
        return aText;
    return aText.left(aHead) + QStringLiteral("...") + aText.right(aTail);
}

QString TkvLib::GetUnixTimeStr(const os::Clock &aClock)
{
    const QDateTime now = aClock.Now().toLocalTime();
    // Takes the local clock reading as if it were UTC, so the machine's time zone does not enter
    // the number. After the subtraction below, a clock showing 1970-01-01 08:00:00 gives 0.
    const QDateTime asUtc(now.date(), now.time(), QTimeZone::utc());
    return QString::number(asUtc.toSecsSinceEpoch() - 28800);
}

// Returns the text between the first aName and the next aEnd. From "a=1;b=2" with "b=" and ";"
// comes 2. An absent or empty name starts the search at the beginning, so "c=" gives "a=1"; an
// absent or empty end takes the rest of the text.
QString TkvLib::GetTagStr(const QString &aValue, const QString &aName, const QString &aEnd)
{
    const int p = aName.isEmpty() ? -1 : aValue.indexOf(aName);
    const int start = p < 0 ? 0 : p + aName.size();
    const int end = aEnd.isEmpty() ? -1 : aValue.indexOf(aEnd, start);
    return end < 0 ? aValue.mid(start) : aValue.mid(start, end - start);
}

// Counterpart of GetTagStr: "a=1;b=2" with "a=", 9 and ";" becomes "a=9;b=2". A name not found is
// appended behind aEnd, so "c=" gives "a=1;b=2;c=9". If no end follows the name, everything after
// it is replaced.
QString TkvLib::SetTagStr(const QString &aValue, const QString &aName, const QString &aNewValue, const QString &aEnd)
{
    if (aName.isEmpty())
        return aNewValue + aEnd + aValue;
    const int p = aValue.indexOf(aName);
    if (p < 0)
        return aValue + aEnd + aName + aNewValue;
    const int after = p + aName.size();
    const int end = aEnd.isEmpty() ? -1 : aValue.indexOf(aEnd, after);
    return aValue.left(after) + aNewValue + (end < 0 ? QString() : aValue.mid(end));
}

QString TkvLib::GetLastPart(const QString &aText, QChar aDelimiter)
{
    const int i = aText.lastIndexOf(aDelimiter);
    return i < 0 ? aText : aText.mid(i + 1);
}

// Replaces until the pattern no longer occurs, not just in one pass, because a replacement can
// form the pattern anew: three backslashes become two in the first pass and one in the second.
QString TkvLib::ReplaceAll(const QString &aText, const QString &aPattern, const QString &aReplacement)
{
    if (aPattern.isEmpty())
        return aText;
    QString s = aText;
    if (aReplacement.contains(aPattern))
        return s.replace(aPattern, aReplacement); // repeating would never end
    while (s.contains(aPattern))
        s.replace(aPattern, aReplacement);
    return s;
}

// Appends the closing backslash before runs of them are collapsed, so the result ends in exactly
// one. An empty path gives a single backslash, and a double one at the start is collapsed too.
QString TkvLib::NormalizePath(const QString &aPath)
{
    QString p = aPath;
    if (!p.endsWith(QLatin1Char('\\')))
        p += QLatin1Char('\\');
    return ReplaceAll(p, QStringLiteral("\\\\"), QStringLiteral("\\"));
}

QString TkvLib::RepeatStr(const QString &aText, int aCount)
{
    return aCount <= 0 ? QString() : aText.repeated(aCount);
}

// Moves to the next unit when the value is above 1024 of the smaller one, not at it: 1024 stays
// "1024 B", and 1572864 with the format "0.00" gives "1.50 MB". Plain bytes ignore the format.
// Zero and negative sizes give "0" without a unit.
QString TkvLib::ConvertBytes(const QString &aFormat, qint64 aBytes)
{
    QString r;
    if (aBytes > 0) {
        const double b = double(aBytes);
        if (aBytes <= 1024)
            r = QString::number(aBytes) + QStringLiteral(" B");
        else if (b / 1024 / 1024 / 1024 > 1024)
            r = formatNumber(aFormat, b / 1024 / 1024 / 1024 / 1024) + QStringLiteral(" TB");
        else if (b / 1024 / 1024 > 1024)
            r = formatNumber(aFormat, b / 1024 / 1024 / 1024) + QStringLiteral(" GB");
        else if (b / 1024 > 1024)
            r = formatNumber(aFormat, b / 1024 / 1024) + QStringLiteral(" MB");
        else
            r = formatNumber(aFormat, b / 1024) + QStringLiteral(" KB");
    }
    return r.isEmpty() ? QStringLiteral("0") : r;
}

// --- folders, system facts, shortcuts --------------------------------------------------------

QString TkvLib::GetCurrPath()
{
    // The closing slash is part of the contract: iniPath and resolveProgram append a file name
    // directly.
    return withSlash(os::ProgramDir());
}

QString TkvLib::GetSystemPath()
{
    return os::SystemFolder();
}

QString TkvLib::GetWindowsPath()
{
    return os::WindowsFolder();
}

// Asks the machine's registry first, then the current user's, then the built-in folder map. An
// empty value counts as missing, so it does not hide the next source.
QString TkvLib::GetShellFolder(const QString &aName)
{
    auto v = os::Registry::ReadValue(os::RegRoot::LocalMachine, KShellFolders, aName);
    QString r = v ? v->Data : QString();
    if (r.isEmpty()) {
        v = os::Registry::ReadValue(os::RegRoot::CurrentUser, KExplorer + QStringLiteral("\\Shell Folders"), aName);
        r = v ? v->Data : QString();
    }
    // The folders of the drive map need no seeding; the registry still wins.
    return r.isEmpty() ? os::KnownShellFolder(aName) : r;
}

// Rests on whether this process runs under WOW64; a failed query counts as no.
bool TkvLib::IsWin64()
{
    bool wow = false;
    return os::OsVersionSource::Current().IsWow64Process(wow) && wow;
}

QString TkvLib::GetWinVerName()
{
    return WinVerToName(GetWinVer());
}

bool TkvLib::CreateDesktopLink(const QString &aTarget, const QString &aName, const QString &aIcon,
                               const QString &aDescription)
{
    const QString folder = desktopFolder();
    // The name is checked before a path is built from it, and before the folder is created, so a
    // refused name leaves nothing behind.
    if (folder.isEmpty() || !StaysInside(aName) || !QDir().mkpath(folder))
        return false;
    const bool ok = saveLink(withSlash(folder) + aName + QStringLiteral(".lnk"), os::DesktopPlace::Desktop, aName,
                             aTarget, aIcon, aDescription);
    // Sent after a failure too, since one of the two parts may have been written.
    os::ShellNotifyAssocChanged();
    return ok;
}

bool TkvLib::DeleteDesktopLink(const QString &aName)
{
    const QString folder = desktopFolder();
    if (folder.isEmpty() || !StaysInside(aName))
        return false;
    // Ten tries, 100 ms apart. A link file that is already gone counts as deleted.
    bool ok = DeleteFileRetry(withSlash(folder) + aName + QStringLiteral(".lnk"), 10, 100);
    // The entry is removed whatever became of the link file; ok joins the two results afterwards.
    ok = os::RemoveDesktopEntry(os::DesktopPlace::Desktop, aName) && ok;
    os::ShellNotifyAssocChanged();
    return ok;
}

// Writes the link into the Programs folder, or into aFolder below it, and creates that folder if
// needed. An empty aFolder is allowed and skips its check; a name or folder that StaysInside
// refuses ends the call before anything is created.
bool TkvLib::CreateStartMenuLink(const QString &aTarget, const QString &aFolder, const QString &aIcon,
                                 const QString &aDescription, const QString &aName)
{
    QString folder = programsFolder();
    if (folder.isEmpty() || !StaysInside(aName) || (!aFolder.isEmpty() && !StaysInside(aFolder)))
        return false;
    if (!aFolder.isEmpty())
        folder += QLatin1Char('/') + local(aFolder);
    if (!QDir().mkpath(folder))
        return false;
    return saveLink(folder + QLatin1Char('/') + aName + QStringLiteral(".lnk"), os::DesktopPlace::Menu,
                    menuEntryName(aFolder, aName), aTarget, aIcon, aDescription);
}

// Removes the link file and the menu entry, then the program's folder if no files are left in it.
// The result tells about the two removals, not about the folder.
bool TkvLib::DeleteStartMenuLink(const QString &aFolder, const QString &aName)
{
    const QString programs = programsFolder();
    if (programs.isEmpty() || !StaysInside(aName) || (!aFolder.isEmpty() && !StaysInside(aFolder)))
        return false;
    const QString folder = aFolder.isEmpty() ? programs : programs + QLatin1Char('/') + local(aFolder);
    bool ok = DeleteFileRetry(folder + QLatin1Char('/') + aName + QStringLiteral(".lnk"), 10, 100);
    ok = os::RemoveDesktopEntry(os::DesktopPlace::Menu, menuEntryName(aFolder, aName)) && ok;
    // Only the program's own folder goes; the start menu's Programs folder stays.
    if (!aFolder.isEmpty() && QFileInfo(folder).isDir()) {
        int count = 0;
        // Counts files in subfolders as well, so a link another program put deeper in keeps the
        // folder, while empty subfolders do not.
        CountFiles(count, folder);
        if (count == 0)
            DeleteDirTree(folder);
    }
    return ok;
}

// --- programs, commands, processes -----------------------------------------------------------

bool TkvLib::RegisterDll(const QString &aFile)
{
    int code = 0;
    return os::RegisterComServer(local(aFile), code) == os::ComRegisterResult::Registered;
}

// Starts the command and returns without waiting. True means that it started and says nothing
// about how it ended; its output is discarded.
bool TkvLib::RunCommand(const QString &aCommandLine, bool /*aShow*/)
{
    QStringList args = os::SplitCommandLine(aCommandLine);
    if (args.isEmpty())
        return false;
    const QString program = resolveProgram(args.takeFirst());
    if (program.isEmpty())
        return false;
    os::ChildProcess child;
    os::StartOptions opt;
    opt.DiscardOutput = true;
    QString erro;
    return child.Start(program, args, opt, erro);
}

// Returns the exit code, or -1 when the time ran out and the program was ended. An empty command
// line, a program not found and a failed start give 0, the same as an exit code of 0. A negative
// aTimeout waits without limit.
int TkvLib::RunCommandWait(const QString &aCommandLine, bool /*aShow*/, int aTimeout)
{
    QStringList args = os::SplitCommandLine(aCommandLine);
    if (args.isEmpty())
        return 0;
    const QString program = resolveProgram(args.takeFirst());
    if (program.isEmpty())
        return 0;
    os::ChildProcess child;
    QString erro;
    if (!child.Start(program, args, os::StartOptions(), erro))
        return 0;
    // This wait blocks in one go and does not pass through Delay, so no events are handled
    // meanwhile; the loop below does handle them.
    if (aTimeout < 0)
        return child.Wait();
    int code = 0;
    // Time is counted in steps of 100 ms and checked after each look at the process: a limit of
    // 250 is reached at the fourth look, with waited at 300.
    for (int waited = 0; !child.TryWait(code); waited += 100) {
        if (waited >= aTimeout) {
            os::TerminateProcess(child.Pid());
            // Waits for the end of the terminated program, so that -1 is not returned while it
            // still runs.
            child.Wait();
            return -1;
        }
        Delay(100);
    }
    return code;
}

int TkvLib::ProcShellEx(const QString &aFile, const QString &aParams, bool /*aShow*/)
{
    return os::ShellOpen(aFile, aParams);
}

// Opens the file through the shell and waits for the process that came of it. False means it did
// not open or the time ran out; in the latter case the program is left running, unlike in
// RunCommandWait. A negative aTimeout sets no limit.
bool TkvLib::ProcShellExWait(const QString &aFile, const QString &aParams, bool /*aShow*/, int aTimeout)
{
    os::ChildProcess child;
    // ShellExecute's convention: values up to 32 are errors, larger ones mean success.
    if (os::ShellOpen(aFile, aParams, child) <= 32)
        return false;
    int code = 0;
    for (int waited = 0; !child.TryWait(code); waited += 100) {
        // A closing application stops waiting, and the call then returns true although the program
        // may still run.
        if (QCoreApplication::closingDown())
            break;
        if (aTimeout >= 0 && waited >= aTimeout)
            return false;
        Delay(100);
    }
    return true;
}

bool TkvLib::CloseWindowByTitle(const QString &aTitle)
{
    return os::PostQuitToWindow(aTitle);
}

namespace {

// The interpreter a script names on its first line ("#!/bin/sh", "#!/usr/bin/env -S python3 -u"):
// its file name, which the command line of the running script begins with; empty for a program
// that is no script.
QString scriptInterpreter(const QString &aLocal)
{
    QFile f(aLocal);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // The limit keeps a binary file without line breaks from being read in whole.
    const QByteArray first = f.readLine(4096);
    if (!first.startsWith("#!"))
        return QString();
    QStringList words = QString::fromLocal8Bit(first.mid(2)).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QString();
    QString name = QFileInfo(words.takeFirst()).fileName();
    // env is just the finder, and the process shows up under the program it starts. For "env -S
    // python3 -u" the options before the name are dropped and python3 remains.
    if (name == QLatin1String("env")) {
        while (!words.isEmpty() && words.first().startsWith(QLatin1Char('-')))
            words.removeFirst();
        name = words.isEmpty() ? QString() : QFileInfo(words.first()).fileName();
    }
    return name;
}

// A running script is its interpreter ("/bin/sh <script> ..."): its command line starts with the
// interpreter its first line names, and its first argument that is no option is the script.
bool runsScript(qint64 aPid, const QString &aInterpreter, const QString &aLocal)
{
    const QStringList args = os::ProcessCommandLine(aPid);
    if (args.size() < 2 || QFileInfo(args.first()).fileName() != aInterpreter)
        return false;
    // The first argument that is no option decides; what follows belongs to the script and is not
    // looked at.
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i).startsWith(QLatin1Char('-')))
            continue;
        QString script = args.at(i);
        // A relative script path counts from the folder that process works in, not from ours, so
        // it is completed through the cwd link in /proc.
        if (!QDir::isAbsolutePath(script))
            script = QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(aPid)) + QLatin1Char('/') + script;
        return QDir::cleanPath(script).compare(QDir::cleanPath(aLocal), Qt::CaseInsensitive) == 0;
    }
    return false;
}

// Whether the process runs aProgram: its executable by name (and by folder when aProgram has
// one), or a script of that folder through its interpreter.
bool runsProgram(qint64 aPid, const QString &aExeName, const QString &aProgram, const QString &aInterpreter)
{
    const QString name = ExtractFileName(aProgram);
    const QString folder = ExtractFilePath(aProgram);
    const QString localFolder = folder.isEmpty() ? QString() : QDir(local(folder)).absolutePath();
    if (aExeName == aProgram || aExeName.compare(name, Qt::CaseInsensitive) == 0) {
        // Without a folder the name is enough, and a program of that name anywhere matches.
        if (folder.isEmpty())
            return true;
        const QString path = os::ProcessExePath(aPid);
        if (!path.isEmpty() && QFileInfo(path).absolutePath().compare(localFolder, Qt::CaseInsensitive) == 0)
            return true;
    }
    // An interpreter is known just for programs given with a folder, as interpreterOf sees to it,
    // so localFolder is not empty when runsScript compares the path. Without that rule a bare name
    // would be compared as a file in the root folder.
    return !aInterpreter.isEmpty() && runsScript(aPid, aInterpreter, localFolder + QLatin1Char('/') + name);
}

// Worked out by the callers once and handed to runsProgram, so the script file is not read again
// for each process in the list.
QString interpreterOf(const QString &aProgram)
{
    return ExtractFilePath(aProgram).isEmpty() ? QString() : scriptInterpreter(local(aProgram));
}

} // namespace

// Returns the id of the first matching process in the order of the list, or 0 if there is none or
// the name is empty. Further instances are not reported.
qint64 TkvLib::ProcFind(const QString &aProgram)
{
    if (aProgram.isEmpty())
        return 0;
    const QString interpreter = interpreterOf(aProgram);
    for (const os::ProcessInfo &p : os::ListProcesses())
        if (runsProgram(p.Pid, p.ExeName, aProgram, interpreter))
            return p.Pid;
    return 0;
}

// Looks before each pause and once more after the loop, so aTries of 3 means up to three pauses
// and a last look behind them.
bool TkvLib::WaitProcExists(const QString &aProgram, int aTries, int aMilliseconds)
{
    for (int i = 0; i < aTries && !ProcExists(aProgram); ++i)
        Delay(aMilliseconds);
    return ProcExists(aProgram);
}

// Returns -1 if no such program runs, 1 if it ended and 0 if it did not. It deals with the one
// process ProcFind reports, so with several instances the others go on running. aForced may be
// null.
int TkvLib::ProcClose(const QString &aProgram, bool *aForced)
{
    if (aForced)
        *aForced = false;
    const qint64 pid = ProcFind(aProgram);
    if (pid == 0)
        return -1;
    // Asked first, so that a client closes its database and writes its settings; only one that
    // has not ended after the grace is forced, as the updater does.
    const os::TWaitUntil wait = [](int aMs, const std::function<bool()> &aEnded) {
        // Looks every 50 ms, so the grace of 5000 ms allows up to 100 pauses. The condition is
        // asked once more at the end, because the program may have ended during the last pause.
        for (int waited = 0; !aEnded() && waited < aMs; waited += 50)
            Delay(50);
        return aEnded();
    };
    // Looked at again once the process is held: an id another process took since is not signalled.
    const QString interpreter = interpreterOf(aProgram);
    const auto still = [&](qint64 aPid) {
        return runsProgram(aPid, os::ProcessExeName(aPid), aProgram, interpreter);
    };
    return os::EndProcesses({pid}, KCloseGraceMs, wait, still, aForced) ? 1 : 0;
}

// --- services --------------------------------------------------------------------------------

bool TkvLib::InstallService(const QString &aName, const QString &aDisplayName, bool aStart, const QString &aBinaryPath)
{
    using os::ServiceManager;
    using os::ServiceResult;
    if (!ServiceManager::Available())
        return false;
    // A service that exists keeps its configuration: the display name and binary path given here
    // take effect just for a new one.
    if (!ServiceManager::Exists(aName)) {
        os::ServiceConfig cfg;
        cfg.DisplayName = aDisplayName;
        cfg.BinaryPath = aBinaryPath;
        // Concerns later system starts and is set whatever aStart says; aStart decides whether the
        // service is started now.
        cfg.AutoStart = true;
        cfg.Interactive = true;
        if (ServiceManager::Create(aName, cfg) != ServiceResult::Ok)
            return false;
    }
    if (!aStart)
        return true;
    const ServiceResult r = ServiceManager::Start(aName);
    // A service that already runs is what the caller wanted, so it counts as success.
    return r == ServiceResult::Ok || r == ServiceResult::AlreadyRunning;
}

bool TkvLib::StartServiceByName(const QString &aName)
{
    const os::ServiceResult r = os::ServiceManager::Start(aName);
    return r == os::ServiceResult::Ok || r == os::ServiceResult::AlreadyRunning;
}

bool TkvLib::StopService(const QString &aName)
{
    return os::ServiceManager::Stop(aName) == os::ServiceResult::Ok;
}

int TkvLib::GetServiceState(const QString &aName)
{
    os::ServiceState s;
    // A state that cannot be queried is reported as 1, so callers cannot tell it from a real state
    // of that value.
    return os::ServiceManager::QueryState(aName, s) ? int(s) : 1;
}

// --- files and folders -----------------------------------------------------------------------

qint64 TkvLib::GetFileSize(const QString &aFile)
{
    const QString f = local(aFile);
    // QFileInfo gives 0 for an empty file and for a missing one. Opening the file tells them
    // apart: 0 for the empty one, -1 for one that is missing or cannot be read.
    const qint64 size = QFileInfo(f).size();
    if (size > 0)
        return size;
    QFile file(f);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.size();
}

// aKind selects creation (0), last access (1) or last change (2); another kind gives 0, as does a
// missing file or a time outside the DOS range. The result goes down to two-second steps, as
// SetFileDateTime stores them.
TDateTime TkvLib::GetFileTime(const QString &aFile, int aKind)
{
    // A ".\" in the name stands for the program's folder, not for the current directory.
    const QString path = local(QString(aFile).replace(QStringLiteral(".\\"), GetCurrPath()));
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists())
        return 0;
    QDateTime t;
    if (aKind == 0) {
        t = fi.birthTime();
        // Not every file system records a creation time; the last change stands in for it.
        if (!t.isValid())
            t = fi.lastModified();
    } else if (aKind == 1) {
        t = fi.lastRead();
    } else if (aKind == 2) {
        t = fi.lastModified();
    } else {
        return 0;
    }
    QDateTime dos;
    return toDos(t.toLocalTime(), dos) ? toDateTime(dos) : 0;
}

// Both times have to lie in the DOS range, or nothing is changed. aModified is then stored as the
// time of last change and of last access; aCreated serves for the check alone.
bool TkvLib::SetFileDateTime(const QString &aFile, TDateTime aModified, TDateTime aCreated)
{
    QDateTime modified, created;
    if (!toDos(fromDateTime(aModified), modified) || !toDos(fromDateTime(aCreated), created))
        return false;
    const QString path = local(aFile);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    // Qt sets file times through an open file, so a file that cannot be opened for writing keeps
    // its times.
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    return f.setFileTime(modified, QFileDevice::FileModificationTime) &&
           f.setFileTime(modified, QFileDevice::FileAccessTime);
}

// Accepts a bare letter ("D"), a path with a drive ("D:\x") or a local path, whose drive is looked
// up. Returns the bytes available to the current user, and 0 when the drive is unknown or its root
// is missing.
qint64 TkvLib::GetDiskFree(const QString &aPath)
{
    QChar letter;
    if (aPath.size() == 1 && aPath.at(0).isLetter())
        letter = aPath.at(0);
    else if (aPath.size() >= 2 && aPath.at(1) == QLatin1Char(':'))
        letter = aPath.at(0);
    else
        letter = os::PathDrive(aPath);
    if (letter.isNull())
        return 0;
    const QString root = os::DriveRoot(letter);
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return 0;
    const QStorageInfo info(root);
    return info.isValid() ? info.bytesAvailable() : 0;
}

// Finds out by creating a file and deleting it again, because permission bits do not show a
// read-only mount or a full disk. The folder counts as writable when the trial file could also be
// removed.
bool TkvLib::IsDirWritable(const QString &aFolder)
{
    const QString folder = local(aFolder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QString base = withSlash(folder);
    // The random name fills the path up to 250 characters: a base of 20 leaves 230 for the name. A
    // base of 250 or more skips this trial and goes straight to the short temporary name.
    const int len = 250 - base.size();
    if (len > 0) {
        QString file;
        do {
            QString name(len, QLatin1Char('A'));
            for (QChar &c : name)
                c = QChar(u'A' + QRandomGenerator::global()->bounded(26));
            file = base + name;
        } while (QFileInfo::exists(file));
        QFile f(file);
        // NewOnly refuses a file that appeared since the check above, so nobody's file is emptied
        // or deleted by the trial.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            f.close();
            return f.remove();
        }
    }
    QTemporaryFile tmp(base + QStringLiteral("~ACPXXXXXX"));
    // With automatic removal off, the explicit remove below does the deletion and its result can
    // be returned.
    tmp.setAutoRemove(false);
    if (!tmp.open())
        return false;
    tmp.close();
    return tmp.remove();
}

// Returns 1 when an install folder is usable, 0 when none is. aPath is tried first and stays as it
// is if it fits; otherwise it is replaced by the root of the first fitting drive from C to Z, so
// the caller's subfolder is not carried over.
int TkvLib::CheckInstallDrive(QString &aPath, qint64 aMinFree)
{
    const auto usable = [aMinFree](const QString &aCandidate) {
        const QString p = local(aCandidate);
        if (p.isEmpty())
            return false;
        // A drive's root is never made: a missing one is a drive that does not exist.
        const QChar drive = os::PathDrive(aCandidate);
        if (drive.isNull() || !QFileInfo(os::DriveRoot(drive)).isDir())
            return false;
        const QFileInfo fi(p);
        // An existing folder has to be writable, a missing one is created at once. It stays there
        // even if the free space then proves too small.
        if (fi.isDir() ? !IsDirWritable(aCandidate) : !QDir().mkpath(p))
            return false;
        // The free space has to exceed aMinFree; exactly that much is not enough. Zero or less
        // turns the check off.
        return aMinFree <= 0 || GetDiskFree(aCandidate) > aMinFree;
    };
    if (usable(aPath))
        return 1;
    for (const QChar c : QStringLiteral("CDEFGHIJKLMNOPQRSTUVWXYZ")) {
        const QString root = QString(c) + QStringLiteral(":\\");
        if (usable(root)) {
            aPath = root;
            return 1;
        }
    }
    return 0;
}

// Tells whether the folder could be created, without creating it: climbs to the nearest part of
// the path that exists and tries that one. For /opt/a/b with just /opt present, /opt has to be
// writable. A file in the way gives false.
bool TkvLib::CanMakeDir(const QString &aFolder)
{
    QString f = local(aFolder);
    if (f.isEmpty())
        return false;
    f = QDir::cleanPath(f);
    // The root is its own parent, and so is "." for a relative path; comparing with the parent
    // ends the climb there.
    while (!exists(f) && f != QFileInfo(f).path())
        f = QFileInfo(f).path();
    return QFileInfo(f).isDir() && IsDirWritable(f);
}

// True means the owner may write the file now, whether or not the bit had to be set. A missing
// file and a link give false.
bool TkvLib::ClearReadOnly(const QString &aFile)
{
    const QString f = local(aFile);
    // A link's own mode means nothing and a change of it lands on its target, wherever that is.
    struct stat st;
    if (f.isEmpty() || ::lstat(QFile::encodeName(f).constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return false;
    if (st.st_mode & S_IWUSR)
        return true;
    // Adds the owner's write bit and keeps the others: 0444 becomes 0644. The flag keeps the
    // change off a link's target should the file have been swapped for a link since the lstat.
    return ::fchmodat(AT_FDCWD, QFile::encodeName(f).constData(), (st.st_mode & 07777) | S_IWUSR,
                      AT_SYMLINK_NOFOLLOW) == 0;
}

namespace {

// Copies to a new file beside the target and renames it over the target, so a failed copy never
// leaves half a file and a link at the name is replaced, never written through.
bool copyOver(const QString &aSource, const QString &aTarget)
{
    struct stat st;
    // A folder at the target name is refused. stat follows a link at the source, so the mode is
    // that of the file whose content is copied.
    if (QFileInfo(aTarget).isDir() || ::stat(QFile::encodeName(aSource).constData(), &st) != 0)
        return false;
    // The source's mode, no set-id bits, and the owner may write it.
    return os::CopyReplaceFile(aSource, aTarget, (st.st_mode & 0777) | 0200);
}

// Asks aHolds up to aTries times (at least once), aMilliseconds apart: no pause follows the last.
bool waitUntil(int aTries, int aMilliseconds, const std::function<bool()> &aHolds)
{
    for (int asked = 1;; ++asked) {
        if (aHolds())
            return true;
        if (asked >= aTries)
            return false;
        TkvLib::Delay(aMilliseconds);
    }
}

} // namespace

// Up to eleven rounds of two attempts, with 300 ms after each failed round, so a lasting failure
// takes at least 3.3 seconds to be reported. Missing folders above the target are created first.
bool TkvLib::CopyFileRetry(const QString &aSource, const QString &aTarget)
{
    const QString source = local(aSource), target = local(aTarget);
    if (source.isEmpty() || target.isEmpty())
        return false;
    ClearReadOnly(target);
    QDir().mkpath(QFileInfo(target).absolutePath());
    for (int round = 0; round < 11; ++round) {
        if (copyOver(source, target) || copyOver(source, target)) {
            ClearReadOnly(target);
            return true;
        }
        Delay(300);
    }
    return false;
}

// Replaces a file at the target. That file is deleted before the first attempt, so it is gone even
// if the move then fails.
bool TkvLib::MoveFileRetry(const QString &aSource, const QString &aTarget)
{
    const QString source = local(aSource), target = local(aTarget);
    if (source.isEmpty() || target.isEmpty())
        return false;
    ClearReadOnly(source);
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::rename does not overwrite. The result is not looked at, because a target that could
    // not be deleted makes the renames below fail.
    DeleteFileRetry(target, 10, 100);
    for (int round = 0; round < 11; ++round) {
        if (round > 0)
            Delay(300);
        if (QFile::rename(source, target))
            return true;
    }
    return false;
}

// A file that is not there counts as deleted. A folder is not removed, but the tries and pauses
// are spent before false is returned; with aTries of 0 an existing file gives false at once.
bool TkvLib::DeleteFileRetry(const QString &aFile, int aTries, int aMilliseconds)
{
    const QString f = local(aFile);
    if (!exists(f))
        return true;
    for (int i = 0; i < aTries; ++i) {
        if (i > 0)
            Delay(aMilliseconds);
        if (!QFileInfo(f).isDir() && QFile::remove(f))
            return true;
    }
    return false;
}

void TkvLib::DeleteDirTree(const QString &aFolder)
{
    QStringList kept;
    DeleteDirTree(aFolder, kept);
}

// Deletes the folder with its content, but not a root, a link to a folder or anything on another
// mount. Mounts left in place are appended to aKept; files that could not be deleted are not
// reported there.
void TkvLib::DeleteDirTree(const QString &aFolder, QStringList &aKept)
{
    try {
        const QString folder = local(aFolder);
        if (folder.isEmpty())
            return; // an empty path would be the current folder
        const QFileInfo fi(folder);
        if (!fi.isDir() || fi.isSymLink() || QDir(folder).isRoot())
            return;
        const QString top = fi.absoluteFilePath();
        // The canonical path has links in the folders above resolved, so a mount point reached
        // through a link is recognised too.
        if (os::MountPoints().contains(fi.canonicalFilePath())) {
            aKept << top;
            return;
        }
        deleteTree(top, os::MountFence(top), aKept);
    } catch (...) {
    }
}

bool TkvLib::WaitDirExists(const QString &aPath, int aTries, int aMilliseconds)
{
    const QString p = local(aPath);
    return waitUntil(aTries, aMilliseconds, [&] { return !p.isEmpty() && QFileInfo(p).isDir(); });
}

// A folder of that name does not count. An empty path cannot come true, yet still uses up the
// tries.
bool TkvLib::WaitFileExists(const QString &aPath, int aTries, int aMilliseconds)
{
    const QString p = local(aPath);
    return waitUntil(aTries, aMilliseconds, [&] { return !p.isEmpty() && QFileInfo(p).isFile(); });
}

// Appends to aList, so results of several folders can be gathered. The files of a folder come
// first, then those of its subfolders, both sorted by name without regard to case.
void TkvLib::ListFiles(QStringList &aList, const QString &aFolder)
{
    try {
        const QString folder = local(aFolder);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            return;
        const QDir dir(folder);
        const QString base = withSlash(folder);
        const QDir::SortFlags sort = QDir::Name | QDir::IgnoreCase;
        for (const QString &f : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, sort))
            if (!f.toUpper().contains(QLatin1String("THUMBS.DB")))
                aList << base + f;
        // Linked folders are not entered: a link pointing upward would otherwise make the
        // recursion run in circles.
        for (const QFileInfo &d : dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, sort))
            if (!d.isSymLink() && !d.fileName().contains(QLatin1String("Thumbs.db")))
                ListFiles(aList, base + d.fileName());
    } catch (...) {
    }
}

// Adds to aCount instead of setting it, so the caller has to start it at 0. What ListFiles leaves
// out is not counted.
void TkvLib::CountFiles(int &aCount, const QString &aFolder)
{
    QStringList list;
    ListFiles(list, aFolder);
    aCount += list.size();
}

// --- INI, registry, platform facts -----------------------------------------------------------

QString TkvLib::IniRead(const QString &aFile, const QString &aSection, const QString &aKey, const QString &aDefault)
{
    const TIniFile ini(iniPath(aFile));
    return ini.ReadString(aSection, aKey, aDefault);
}

// A failure of the INI file gives false; other exceptions pass through to the caller.
bool TkvLib::IniWrite(const QString &aFile, const QString &aSection, const QString &aKey, const QString &aValue)
{
    try {
        TIniFile ini(iniPath(aFile));
        ini.WriteString(aSection, aKey, aValue);
        return true;
    } catch (const EIniFileException &) {
        return false;
    }
}

QString TkvLib::ReadNoCfg(const QString &, const QString &, const QString &, const QString &)
{
    return QString();
}

void TkvLib::WriteNoCfg(const QString &, const QString &, const QString &, const QString &) {}

// Names are compared without regard to case. An unknown or empty name means the local machine; the
// two roots that yield nullopt make the callers return their default or false.
std::optional<os::RegRoot> TkvLib::RootByName(const QString &aRoot)
{
    const auto is = [&](const char *aName) {
        return aRoot.compare(QLatin1String(aName), Qt::CaseInsensitive) == 0;
    };
    if (is("HKEY_CLASSES_ROOT"))
        return os::RegRoot::ClassesRoot;
    if (is("HKEY_CURRENT_USER"))
        return os::RegRoot::CurrentUser;
    if (is("HKEY_USERS"))
        return os::RegRoot::Users;
    if (is("HKEY_CURRENT_CONFIG"))
        return os::RegRoot::CurrentConfig;
    if (is("HKEY_PERFORMANCE_DATA") || is("HKEY_DYN_DATA"))
        return std::nullopt;
    return os::RegRoot::LocalMachine;
}

// Returns text values alone; other types, missing values and empty strings all end in aDefault.
QString TkvLib::RegRead(const QString &aRoot, const QString &aKey, const QString &aName, const QString &aDefault)
{
    QString r;
    if (const auto root = RootByName(aRoot)) {
        const auto v = os::Registry::ReadValue(*root, aKey, aName, os::RegView::View64);
        if (v && (v->Type == os::RegType::String || v->Type == os::RegType::ExpandString))
            r = v->Data;
    }
    // Tests the name and not the root found, so an unknown name that RootByName took for the local
    // machine does not get this second look.
    if (r.isEmpty() && aRoot.compare(QLatin1String("HKEY_LOCAL_MACHINE"), Qt::CaseInsensitive) == 0) {
        // The same key under the current user, as the registry's INI view reads it.
        const auto v = os::Registry::ReadValue(os::RegRoot::CurrentUser, aKey, aName);
        if (v && (v->Type == os::RegType::String || v->Type == os::RegType::ExpandString))
            r = v->Data;
    }
    return r.isEmpty() ? aDefault : r;
}

// The result is aDefault unless the key exists and the value is a DWord holding a readable number.
// Callers choose a default that no real value has, such as -1, to notice a missing one.
int TkvLib::RegReadInt(const QString &aRoot, const QString &aKey, int aDefault, const QString &aName)
{
    const auto root = RootByName(aRoot);
    if (!root || !os::Registry::KeyExists(*root, aKey, os::RegView::View64))
        return aDefault;
    const auto v = os::Registry::ReadValue(*root, aKey, aName, os::RegView::View64);
    if (!v || v->Type != os::RegType::DWord)
        return aDefault;
    bool ok = false;
    const qint64 n = v->Data.toLongLong(&ok);
    // Keeps the 32 bits as they are: a stored 4294967295 comes back as -1.
    return ok ? int(quint32(n)) : aDefault;
}

// Creates the key if needed, since the value needs a key to lie in, and stores text in the 64-bit
// view, where RegRead looks first.
bool TkvLib::RegWrite(const QString &aRoot, const QString &aKey, const QString &aValue, const QString &aName)
{
    const auto root = RootByName(aRoot);
    if (!root || !os::Registry::CreateKey(*root, aKey, os::RegView::View64))
        return false;
    return os::Registry::WriteValue(*root, aKey, aName, os::RegValue{os::RegType::String, aValue}, os::RegView::View64);
}

namespace {

// Works from the bottom up, so a key has lost its own subkeys before it is deleted. The calls
// stand before "&& ok" so that one failure does not keep the remaining keys from being tried.
bool deleteSubKeys(os::RegRoot aRoot, const QString &aKey)
{
    bool ok = true;
    for (const QString &sub : os::Registry::SubKeys(aRoot, aKey, os::RegView::View64)) {
        const QString path = aKey + QLatin1Char('\\') + sub;
        ok = deleteSubKeys(aRoot, path) && ok;
        ok = os::Registry::DeleteKey(aRoot, path, os::RegView::View64) && ok;
    }
    return ok;
}

} // namespace

bool TkvLib::RegDeleteKey(const QString &aRoot, const QString &aKey)
{
    const auto root = RootByName(aRoot);
    QString key = aKey;
    while (key.endsWith(QLatin1Char('\\')))
        key.chop(1);
    // A key made of backslashes alone is empty by now and is refused; going on would delete the
    // keys directly below the root.
    if (!root || key.trimmed().isEmpty() || !os::Registry::KeyExists(*root, key, os::RegView::View64))
        return false;
    // The result is left aside: the deletion of the key itself decides what is returned.
    deleteSubKeys(*root, key);
    return os::Registry::DeleteKey(*root, key, os::RegView::View64);
}

bool TkvLib::IsDotNetInstalled(const QString &aVersion, int aMinServicePack)
{
    const QString machine = QStringLiteral("HKEY_LOCAL_MACHINE");
    QString part = aVersion;
    if (aVersion == QLatin1String("v1.1"))
        part = QStringLiteral("v1.1.4322");
    else if (aVersion == QLatin1String("v2.0"))
        part = QStringLiteral("v2.0.50727");
    else if (aVersion.contains(QLatin1String("v4.")))
        part = QStringLiteral("v4\\Full");
    const QString key = QStringLiteral("SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\") + part;

    // These versions share the key v4\Full, so the Release number has to tell them apart. It must
    // reach the listed value: 394254 is enough for v4.6 and v4.6.1, but not for v4.6.2.
    static const QList<QPair<QString, int>> releases = {
        {QStringLiteral("v4.5"), 378389}, {QStringLiteral("v4.5.1"), 378675}, {QStringLiteral("v4.5.2"), 379893},
        {QStringLiteral("v4.6"), 393295}, {QStringLiteral("v4.6.1"), 394254}, {QStringLiteral("v4.6.2"), 394802},
    };
    int minRelease = 0;
    if (aVersion.contains(QLatin1String("v4.")))
        for (const auto &r : releases)
            if (aVersion.compare(r.first, Qt::CaseInsensitive) == 0)
                minRelease = r.second;

    // For v3.0 the success flag lies one key deeper and under another name. -1 stands for a value
    // that is missing.
    const int install = aVersion.contains(QLatin1String("v3.0"))
                            ? RegReadInt(machine, key + QStringLiteral("\\Setup"), -1, QStringLiteral("InstallSuccess"))
                            : RegReadInt(machine, key, -1, QStringLiteral("Install"));
    const int sp =
        RegReadInt(machine, key, -1,
                   aVersion.contains(QLatin1String("v4.0")) ? QStringLiteral("Servicing") : QStringLiteral("SP"));
    // A service pack value that is missing reads as -1 and fails here, even if aMinServicePack is
    // 0 or less.
    if (install != 1 || sp < 0 || sp < aMinServicePack)
        return false;
    return minRelease == 0 || RegReadInt(machine, key, -1, QStringLiteral("Release")) >= minRelease;
}

// Success means that at least one font was added. The change is broadcast in either case.
bool TkvLib::InstallFont(const QString &aFile, const QString & /*aName*/)
{
    if (aFile.isEmpty())
        return false;
    const int added = os::AddFontResource(local(aFile));
    os::BroadcastFontChange();
    return added > 0;
}

// Enters the command in the machine's Run key for 32-bit programs, which applies to all users.
// RegWrite uses the 64-bit view, which does not redirect, so Wow6432Node has to be spelled out.
bool TkvLib::SetAutoRun(const QString &aName, const QString &aCommandLine)
{
    return RegWrite(QStringLiteral("HKEY_LOCAL_MACHINE"),
                    QStringLiteral("SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run"), aCommandLine,
                    aName);
}

} // namespace mirnel
