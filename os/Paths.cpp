#include "os/Paths.h"

#include "os/Log.h"
#include "os/RuntimeFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {
std::mutex gLock;
QString gOverride;

QString withSlash(QString aDir)
{
    if (!aDir.endsWith(QLatin1Char('/')))
        aDir += QLatin1Char('/');
    return aDir;
}

QString envDir(const char *aName)
{
    const QByteArray v = qgetenv(aName);
    return v.isEmpty() ? QString() : withSlash(QString::fromLocal8Bit(v));
}

// A folder variable as the XDG rules take it: a relative path is no value at all.
QString absoluteEnvDir(const char *aName)
{
    const QString dir = envDir(aName);
    return dir.startsWith(QLatin1Char('/')) ? dir : QString();
}

std::mutex gRuntimeLock;
TRuntimeProbe gProbe;
// Per fixed folder refused: the fresh private folder this process uses in its place.
QHash<QString, QString> gFresh;

TPathState lstatProbe(const QString &aPath)
{
    TPathState r;
    struct stat st;
    if (::lstat(QFile::encodeName(aPath).constData(), &st) != 0)
        return r;
    r.Exists = true;
    r.Link = S_ISLNK(st.st_mode);
    r.Directory = S_ISDIR(st.st_mode);
    r.Uid = st.st_uid;
    r.Mode = st.st_mode & 07777;
    return r;
}

TPathState probe(const QString &aPath)
{
    return gProbe ? gProbe(aPath) : lstatProbe(aPath);
}

QString noSlash(QString aDir)
{
    if (aDir.endsWith(QLatin1Char('/')) && aDir.size() > 1)
        aDir.chop(1);
    return aDir;
}

// Only a folder of ours that nobody else can enter or replace holds our locks, sockets and lists.
// Empty when aDir is one; else why it is not.
QString whyNotPrivate(const QString &aDir)
{
    const TPathState s = probe(noSlash(aDir));
    if (!s.Exists)
        return QStringLiteral("it does not exist");
    if (s.Link)
        return QStringLiteral("it is a link");
    if (!s.Directory)
        return QStringLiteral("it is not a folder");
    if (s.Uid != ::geteuid())
        return QStringLiteral("it belongs to uid %1").arg(s.Uid);
    if (s.Mode != 0700)
        return QStringLiteral("its mode is %1, not 700").arg(s.Mode, 0, 8);
    return QString();
}

// Makes a missing folder of ours (never its parents) private from the start; then tells whether it
// may be used as it is.
QString whyNotUsable(const QString &aDir)
{
    if (!probe(noSlash(aDir)).Exists)
        MakePrivatePath(aDir, 1);
    return whyNotPrivate(aDir);
}

// What our programs keep in the runtime folder; a folder holding anything else is not one of ours.
bool isOurEntry(const QString &aName)
{
    static const QStringList patterns = {QStringLiteral("mutex-*.lock"), QStringLiteral("host-*.sock"),
                                         QStringLiteral("fonts.list"),   QStringLiteral(".fonts.list.*"),
                                         QStringLiteral("windows"),      QStringLiteral("browser-profiles")};
    for (const QString &p : patterns)
        if (QDir::match(p, aName))
            return true;
    return false;
}

// Earlier versions made the fixed folder readable by others. Only a folder that is plainly one of
// those (our name, ours, nobody else could write into it, nothing in it but what our programs put
// there) is closed; any other is left as it is and passed over. The folder itself is changed
// through a descriptor, never through a link.
// The folder aDir closed to 0700 through a descriptor, never through a link, while it is ours (and,
// with aWasMode, still of that mode); whether it was.
bool closeFolder(const QString &aDir, int aWasMode = -1)
{
    const int fd = ::open(QFile::encodeName(aDir).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    const bool closed = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() &&
                        (aWasMode < 0 || int(st.st_mode & 07777) == aWasMode) && ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return closed;
}

void closeOurEarlierFolder(const QString &aDir)
{
    const TPathState s = probe(noSlash(aDir));
    if (!s.Exists || !s.Directory || s.Link || s.Uid != ::geteuid() || s.Mode == 0700 || (s.Mode & ~0755u) != 0 ||
        (s.Mode & 0700) != 0700)
        return;
    const QStringList entries =
        QDir(aDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &e : entries)
        if (!isOurEntry(e))
            return;
    closeFolder(aDir, int(s.Mode));
}

QSet<QString> gLogged;

// Each refusal is logged once per process, not at every use of the folder.
void logOnce(const QString &aLine)
{
    std::lock_guard<std::mutex> g(gRuntimeLock);
    if (gLogged.contains(aLine))
        return;
    gLogged.insert(aLine);
    LogError(aLine);
}

// A path under which nothing can be made: callers then fail instead of using a shared folder.
const QString KUnusable = QStringLiteral("/dev/null/");

QString privateFallback()
{
    QString base = absoluteEnvDir("TMPDIR");
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QStringLiteral("/tmp/");
    const QString fixed = base + QStringLiteral("vantora-%1/").arg(::geteuid());
    std::lock_guard<std::mutex> g(gRuntimeLock);
    auto fresh = gFresh.constFind(fixed);
    QString why;
    if (fresh == gFresh.constEnd()) {
        // In sticky /tmp only we can replace our own entry.
        closeOurEarlierFolder(fixed);
        why = whyNotUsable(fixed);
        if (why.isEmpty())
            return fixed;
    } else if (whyNotPrivate(*fresh).isEmpty()) {
        return *fresh;
    }
    QByteArray name = QFile::encodeName(base + QStringLiteral("vantora-%1-XXXXXX").arg(::geteuid()));
    if (!::mkdtemp(name.data()) || !whyNotPrivate(QFile::decodeName(name)).isEmpty()) {
        LogError(QStringLiteral("no private runtime folder: ") + fixed + QStringLiteral(" is not private and ") +
                 QFile::decodeName(name) + QStringLiteral(" cannot be made"));
        return KUnusable;
    }
    const QString made = withSlash(QFile::decodeName(name));
    LogError(QStringLiteral("the runtime folder ") + fixed + QStringLiteral(" is not private (") +
             (why.isEmpty() ? QStringLiteral("it changed") : why) + QStringLiteral("); using ") + made);
    gFresh.insert(fixed, made);
    return made;
}
} // namespace

QString ProgramDir()
{
    {
        std::lock_guard<std::mutex> g(gLock);
        if (!gOverride.isEmpty())
            return gOverride;
    }
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return withSlash(QFileInfo(exe).absolutePath());
}

void SetProgramDirOverride(const QString &aDir)
{
    std::lock_guard<std::mutex> g(gLock);
    gOverride = aDir.isEmpty() ? QString() : withSlash(aDir);
}

QString RuntimeDir()
{
    // Whoever set them, the variables may name a folder of another account (su keeps the
    // caller's XDG_RUNTIME_DIR) or a shared one of the caller's (/run, /etc as root): each is used
    // only as it stands, and never changed.
    // A folder that is not there is passed over: a stale variable must not make one anywhere.
    for (const char *name : {"VANTORA_RUNTIME_DIR", "XDG_RUNTIME_DIR"}) {
        const QString dir = envDir(name);
        if (dir.isEmpty())
            continue;
        const QString why =
            dir.startsWith(QLatin1Char('/')) ? whyNotPrivate(dir) : QStringLiteral("it is not an absolute path");
        if (why.isEmpty())
            return dir;
        logOnce(QStringLiteral("the runtime folder ") + dir + QStringLiteral(" of ") + QLatin1String(name) +
                QStringLiteral(" is not used: ") + why);
    }
    return privateFallback();
}

void SetRuntimeProbeOverride(TRuntimeProbe aProbe)
{
    std::lock_guard<std::mutex> g(gRuntimeLock);
    gProbe = std::move(aProbe);
}

QString WhyNotTrustedFolder(const QString &aDir)
{
    // Walked as the system reaches it: a link counts as much as a folder, for whoever can
    // re-point it (its owner) or put another in its place (who can write the folder it sits in)
    // decides where the path leads.
    const QString start = QDir(aDir).absolutePath();
    QStringList rest = start.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString reached; // the folders reached so far, no link among them; empty: "/"
    TPathState at = probe(QStringLiteral("/"));
    const auto why = [](const QString &aPath, const TPathState &aState, bool aLast) {
        if (aState.Uid != ::geteuid() && aState.Uid != 0)
            return aPath + QStringLiteral(" belongs to uid %1").arg(aState.Uid);
        // In a sticky folder nobody replaces another's entry; the folder itself must be closed.
        if ((aState.Mode & 022) != 0 && (aLast || (aState.Mode & 01000) == 0))
            return aPath + QStringLiteral(" can be written by other accounts (mode %1)").arg(aState.Mode, 0, 8);
        return QString();
    };
    if (const QString w = why(QStringLiteral("/"), at, false); !w.isEmpty())
        return w;
    int links = 0;
    while (!rest.isEmpty()) {
        const QString part = rest.takeFirst();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // What was reached holds no link: its parent is the one above it.
            reached = reached.left(std::max<qsizetype>(reached.lastIndexOf(QLatin1Char('/')), 0));
            at = probe(reached.isEmpty() ? QStringLiteral("/") : reached);
            continue;
        }
        const QString next = reached + QLatin1Char('/') + part;
        const TPathState s = probe(next);
        if (!s.Exists)
            return QString(); // what is still missing is made by us
        if (!s.Link) {
            if (!s.Directory)
                return next + QStringLiteral(" is not a folder");
            const QString w = why(next, s, false);
            if (!w.isEmpty())
                return w;
            reached = next;
            at = s;
            continue;
        }
        if (s.Uid != ::geteuid() && s.Uid != 0)
            return next + QStringLiteral(" is a link of uid %1").arg(s.Uid);
        const QByteArray name = QFile::encodeName(next);
        QByteArray target(4096, '\0');
        const ssize_t n = ::readlink(name.constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size() || ++links > 40)
            return next + QStringLiteral(" cannot be resolved");
        target.truncate(n);
        const QString to = QFile::decodeName(target);
        rest = to.split(QLatin1Char('/'), Qt::SkipEmptyParts) + rest;
        if (to.startsWith(QLatin1Char('/'))) {
            reached.clear();
            at = probe(QStringLiteral("/"));
        }
    }
    const QString end = reached.isEmpty() ? QStringLiteral("/") : reached;
    if (!at.Exists)
        return end + QStringLiteral(" cannot be resolved");
    return why(end, at, true);
}

bool ReadRuntimeFile(const QString &aPath, QByteArray &aData)
{
    aData.clear();
    // Non-blocking: a pipe planted in its place must not hang the reader.
    const int fd = ::open(QFile::encodeName(aPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buf[8192];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        aData.append(buf, n);
    }
    ::close(fd);
    if (!ok)
        aData.clear();
    return ok;
}

unsigned CurrentUmask()
{
    // Read without changing it: umask(2) would, for every thread.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &l : status.readAll().split('\n'))
            if (l.startsWith("Umask:"))
                return unsigned(std::strtoul(l.mid(6).trimmed().constData(), nullptr, 8));
    return 022;
}

namespace {
bool writeAll(int aFd, const char *aData, qsizetype aSize)
{
    for (qsizetype done = 0; done < aSize;) {
        const ssize_t n = ::write(aFd, aData + done, size_t(aSize - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}
} // namespace

bool ReplaceFileWith(const QString &aPath, unsigned aMode, const std::function<bool(int aFd)> &aWrite)
{
    const QFileInfo info(aPath);
    QByteArray temp =
        QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // a new file of mode 0600, never an existing one
    if (fd < 0)
        return false;
    bool ok = aMode == 0600 || ::fchmod(fd, mode_t(aMode)) == 0;
    ok = ok && aWrite(fd);
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), QFile::encodeName(aPath).constData()) == 0;
    if (!ok) {
        const int saved = errno;
        ::unlink(temp.constData());
        errno = saved;
    }
    return ok;
}

bool ReplaceFile(const QString &aPath, const QByteArray &aData, unsigned aMode)
{
    return ReplaceFileWith(aPath, aMode, [&aData](int aFd) { return writeAll(aFd, aData.constData(), aData.size()); });
}

bool CopyReplaceFile(const QString &aSource, const QString &aPath, unsigned aMode)
{
    QFile in(aSource);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    return ReplaceFileWith(aPath, aMode, [&in](int aFd) {
        QByteArray buf(1 << 16, Qt::Uninitialized);
        for (;;) {
            const qint64 n = in.read(buf.data(), buf.size());
            if (n <= 0)
                return n == 0;
            if (!writeAll(aFd, buf.constData(), n))
                return false;
        }
    });
}

unsigned ExistingFileMode(const QString &aPath, unsigned aDefault)
{
    struct stat st;
    if (::lstat(QFile::encodeName(aPath).constData(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 0777;
    return aDefault;
}

bool ReplaceRuntimeFile(const QString &aPath, const QByteArray &aData)
{
    return ReplaceFile(aPath, aData, 0600);
}

QString RuntimeSubDir(const QString &aName)
{
    const QString dir = RuntimeDir() + aName + QLatin1Char('/');
    ::mkdir(QFile::encodeName(dir.chopped(1)).constData(), 0700);
    const QString why = whyNotUsable(dir);
    if (why.isEmpty())
        return dir;
    logOnce(QStringLiteral("the runtime folder ") + dir + QStringLiteral(" is not used: ") + why);
    return QString();
}

bool MakePrivatePath(const QString &aDir, int aMost)
{
    const QString path = noSlash(aDir);
    QStringList missing;
    for (QString p = path; !p.isEmpty() && p != QLatin1String("/") && !probe(p).Exists; p = QFileInfo(p).path()) {
        missing.prepend(p);
    }
    if (aMost >= 0 && missing.size() > aMost)
        return false;
    for (const QString &p : missing) {
        const QByteArray name = QFile::encodeName(p);
        if (::mkdir(name.constData(), 0700) != 0)
            return errno == EEXIST && QFileInfo(p).isDir();
        // The umask may have taken bits of the owner's; nothing else may be added.
        closeFolder(p);
    }
    return QFileInfo(path).isDir();
}

namespace {
std::mutex gHomeLock;
QString gAccountHome;

// The home folder of the account's entry; empty when it names none.
QString accountHome()
{
    {
        std::lock_guard<std::mutex> g(gHomeLock);
        if (!gAccountHome.isEmpty())
            return gAccountHome;
    }
    std::vector<char> buf(16384);
    struct passwd pw;
    struct passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return withSlash(QFile::decodeName(found->pw_dir));
    return QString();
}

// Root keeps the caller's HOME and XDG_* under sudo -E, su -m or a plain su: a folder they name is
// root's only as the installer root is, reached through nothing another account can change.
QString whyNotRootsOwn(const QString &aDir)
{
    return ::geteuid() == 0 ? WhyNotTrustedFolder(aDir) : QString();
}
} // namespace

void SetAccountHomeOverride(const QString &aDir)
{
    std::lock_guard<std::mutex> g(gHomeLock);
    gAccountHome = aDir.isEmpty() ? QString() : withSlash(aDir);
}

QString HomeDir()
{
    // $HOME only while it is a folder of this user's: root keeps another account's under sudo -E
    // or su -m.
    const QString home = absoluteEnvDir("HOME");
    struct stat st;
    if (!home.isEmpty() && ::stat(QFile::encodeName(home).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && whyNotRootsOwn(home).isEmpty())
        return home;
    const QString account = accountHome();
    if (!account.isEmpty())
        return account;
    if (::geteuid() == 0)
        return KUnusable;
    return home.isEmpty() ? withSlash(QDir::homePath()) : home;
}

QString UserFolder(const char *aVar, const QString &aBelowHome, bool *aTaken)
{
    const QString dir = absoluteEnvDir(aVar);
    if (aTaken)
        *aTaken = false;
    if (!dir.isEmpty() && whyNotRootsOwn(dir).isEmpty()) {
        if (aTaken)
            *aTaken = true;
        return dir;
    }
    return HomeDir() + aBelowHome;
}

QString UserConfigDir()
{
    QString dir = envDir("VANTORA_CONFIG_DIR");
    if (dir.isEmpty())
        dir = UserFolder("XDG_CONFIG_HOME", QStringLiteral(".config/")) + QStringLiteral("vantora/");
    // The key and the settings in it are no other account's business, whatever the umask.
    MakePrivatePath(dir);
    return dir;
}

namespace {
// The lock folder as a chmod -R or a restored backup leaves it: ours, not a link, but open to
// others; closed again through a descriptor, never through a link. A link is replaced by a folder
// of ours (what it points to stays as it was). Anything else is left alone and refused.
void mendLockFolder(const QString &aDir)
{
    const QString path = noSlash(aDir);
    const QByteArray name = QFile::encodeName(path);
    const TPathState s = probe(path);
    if (!s.Exists)
        return;
    if (s.Link) {
        if (::unlink(name.constData()) == 0 && MakePrivatePath(aDir, 1))
            LogError(QStringLiteral("the lock folder ") + aDir + QStringLiteral(" was a link; replaced by a folder"));
        return;
    }
    if (!s.Directory || s.Uid != ::geteuid() || s.Mode == 0700)
        return;
    if (closeFolder(path))
        LogError(QStringLiteral("the lock folder ") + aDir +
                 QStringLiteral(" had mode %1; closed to 700").arg(s.Mode, 0, 8));
}
} // namespace

QString LockDir(QString *aWhy)
{
    QString dir = envDir("VANTORA_CONFIG_DIR");
    dir = dir.isEmpty() ? HomeDir() + QStringLiteral(".config/vantora/locks/") : dir + QStringLiteral("locks/");
    MakePrivatePath(dir);
    QString why = whyNotPrivate(dir);
    if (!why.isEmpty()) {
        mendLockFolder(dir);
        why = whyNotPrivate(dir);
    }
    if (aWhy)
        *aWhy = why.isEmpty() ? QString() : dir + QStringLiteral(": ") + why;
    if (why.isEmpty())
        return dir;
    logOnce(QStringLiteral("the lock folder ") + dir + QStringLiteral(" is not used: ") + why);
    return KUnusable;
}

QString FromWindowsPath(const QString &aPath)
{
    QString p = aPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString ProgramFile(const QString &aName)
{
    const QString file = FromWindowsPath(aName);
    return file.contains(QLatin1Char('/')) ? file : ProgramDir() + file;
}

} // namespace os
