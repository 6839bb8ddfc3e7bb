/*
 * Maps Windows paths such as "C:\x" to folders of this system and back. A path goes from LocalPath
 * to DriveRoot, which looks in the override table or else under InstallerRoot; that root comes
 * from checkedRoot, which checks it, makes it and remembers the verdict. Settings and verdicts are
 * shared globals under gLock, so a changed root or table applies from the next call. A drive
 * without a folder shows as an empty string, which callers have to test.
 */
#include "os/Drives.h"

#include "os/Log.h"
#include "os/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {

// Guards the globals below that change. It is not recursive, so checkedRoot lets go of it before
// calling defaultRoot, which takes it too.
std::mutex gLock;
QMap<QChar, QString> gOverride;
QString gRoot;
QByteArray gEnvSeen;
QString gEnvRoot;
// Per root: why it is refused, empty when it is used. Once trusted, a folder tree of the account's
// or root's can only be changed by them.
QHash<QString, QString> gRootWhy;
// A refused root stands for a path under which nothing can be made.
const QString KUnusable = QStringLiteral("/dev/null/");

QString withSlash(const QString &aDir)
{
    return aDir.endsWith(QLatin1Char('/')) ? aDir : aDir + QLatin1Char('/');
}

// Takes "C:x" as well as "C:\x"; the limit of 128 keeps out letters beyond ASCII, for which there
// is no drive.
bool hasDrive(const QString &aPath)
{
    return aPath.size() >= 2 && aPath.at(1) == QLatin1Char(':') && aPath.at(0).isLetter() &&
           aPath.at(0).unicode() < 128;
}

QString defaultRoot()
{
    const QByteArray env = qgetenv("MIRNEL_ROOT");
    if (!env.isEmpty()) {
        // A relative root is taken once against the working folder it is first read in: what is
        // written from it (a desktop entry, an uninstall entry) has to work from any folder.
        std::lock_guard<std::mutex> g(gLock);
        if (env != gEnvSeen) {
            const QString name = QFile::decodeName(env);
            gEnvSeen = env;
            gEnvRoot =
                withSlash(QDir::isAbsolutePath(name) ? name : QDir::cleanPath(QDir::current().absoluteFilePath(name)));
        }
        return gEnvRoot;
    }
    if (::geteuid() == 0)
        return QStringLiteral("/var/lib/mirnel/");
    return UserFolder("XDG_DATA_HOME", QStringLiteral(".local/share/")) + QStringLiteral("mirnel/");
}

// The drive table in force: the test's, else the map under the installer root.
bool overridden(QMap<QChar, QString> &aRoots)
{
    std::lock_guard<std::mutex> g(gLock);
    aRoots = gOverride;
    return !gOverride.isEmpty();
}

QString userName()
{
    if (const passwd *pw = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(::getuid());
}

// The root in force, and why it is refused (empty when it is used); made when missing.
QString checkedRoot(QString &aWhy)
{
    QString root;
    {
        std::lock_guard<std::mutex> g(gLock);
        root = gRoot;
    }
    if (root.isEmpty())
        root = defaultRoot();
    // Checked as the system reaches it; without ".." what is made later goes where was checked.
    root = withSlash(QDir::cleanPath(root));
    {
        std::lock_guard<std::mutex> g(gLock);
        // A refusal stays for the life of the process and is returned without a second log line,
        // so putting the folder right takes effect after a restart.
        const auto known = gRootWhy.constFind(root);
        // A root gone since is looked at afresh.
        if (known != gRootWhy.constEnd() && (!known->isEmpty() || QFileInfo(root).isDir())) {
            aWhy = *known;
            return root;
        }
    }
    // Nothing is made in a tree that is not ours; what is made is checked once more.
    aWhy = WhyNotTrustedFolder(root);
    if (aWhy.isEmpty()) {
        QString made;
        // Made part by part: "/a/b" makes /a, then /a/b. The result of mkdir is left unread, since
        // parts that exist fail too; the check after the loop decides.
        for (const QString &part : QDir::cleanPath(root).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            made += QLatin1Char('/') + part;
            ::mkdir(QFile::encodeName(made).constData(), 0755);
        }
        aWhy = WhyNotTrustedFolder(root);
    }
    if (!aWhy.isEmpty())
        LogError(QStringLiteral("the installer root ") + root + QStringLiteral(" is not used: ") + aWhy);
    std::lock_guard<std::mutex> g(gLock);
    gRootWhy.insert(root, aWhy);
    return root;
}

} // namespace

QString InstallerRoot()
{
    QString why;
    const QString root = checkedRoot(why);
    return why.isEmpty() ? root : KUnusable;
}

QString InstallerRootProblem()
{
    QString why;
    const QString root = checkedRoot(why);
    return why.isEmpty() ? QString() : root + QStringLiteral(": ") + why;
}

void SetInstallerRoot(const QString &aRoot)
{
    std::lock_guard<std::mutex> g(gLock);
    // Just stored; the check comes when the root is next used. Empty brings back the default.
    gRoot = aRoot.isEmpty() ? QString() : withSlash(aRoot);
}

QString DriveRoot(QChar aLetter)
{
    const QChar letter = aLetter.toUpper();
    if (letter.unicode() < 'A' || letter.unicode() > 'Z')
        return QString();
    QMap<QChar, QString> table;
    // A table in force replaces the folders entirely: a letter it lacks has no drive, even C.
    if (overridden(table))
        return table.value(letter);
    const QString dir = InstallerRoot() + QStringLiteral("drive_") + letter.toLower() + QLatin1Char('/');
    // C is made on demand; another drive exists once its folder does, so D needs "drive_d/" under
    // the root. When the root is refused mkpath fails and C comes back empty as well.
    if (letter == QLatin1Char('C'))
        QDir().mkpath(dir);
    return QFileInfo(dir).isDir() ? dir : QString();
}

void SetDriveRootsOverride(const QMap<QChar, QString> &aRoots)
{
    QMap<QChar, QString> m;
    for (auto it = aRoots.begin(); it != aRoots.end(); ++it)
        m.insert(it.key().toUpper(), withSlash(it.value()));
    std::lock_guard<std::mutex> g(gLock);
    gOverride = m;
}

QString LocalPath(const QString &aPath)
{
    QString p = aPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!hasDrive(p))
        return p;
    const QString root = DriveRoot(p.at(0));
    if (root.isEmpty())
        return QString();
    QString rest = p.mid(2);
    // Slashes after the colon are dropped, so "C:x" and "C:\x" name the same file: there is no
    // current folder per drive.
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    if (rest.isEmpty())
        return root;
    // cleanPath drops a closing slash, so it is noted first: "C:\a\..\b\" leaves "a/../b/",
    // cleaned to "b", and the result is the root plus "b/".
    const bool slash = rest.endsWith(QLatin1Char('/'));
    rest = QDir::cleanPath(rest);
    // "C:\..\etc" would reach beyond the drive.
    if (rest == QLatin1String("..") || rest.startsWith(QLatin1String("../")))
        return QString();
    if (rest == QLatin1String("."))
        return root;
    return root + rest + (slash ? QStringLiteral("/") : QString());
}

QString WindowsSpelling(const QString &aLocal)
{
    // The added slash lets the drive folder itself match its root, giving "C:\"; it also means
    // that a result ends in a backslash, a file's too.
    const QString dir = QDir::cleanPath(aLocal) + QLatin1Char('/');
    // The second pair has links resolved on both sides, for a root or path reached through a link.
    // canonicalFilePath is empty for what does not exist, which leaves "/"; the size test keeps
    // such a base from matching every path.
    const QString real = QFileInfo(aLocal).canonicalFilePath() + QLatin1Char('/');
    for (char c = 'C'; c <= 'Z'; ++c) {
        const QString root = DriveRoot(QLatin1Char(c));
        if (root.isEmpty())
            continue;
        const QString realRoot = QFileInfo(root).canonicalFilePath() + QLatin1Char('/');
        for (const auto &[path, base] : {std::pair{dir, root}, std::pair{real, realRoot}}) {
            if (base.size() > 1 && path.startsWith(base) &&
                !path.mid(base.size()).split(QLatin1Char('/')).contains(QStringLiteral("..")))
                return QLatin1Char(c) + QStringLiteral(":\\") +
                       path.mid(base.size()).replace(QLatin1Char('/'), QLatin1Char('\\'));
        }
    }
    return QString();
}

QChar PathDrive(const QString &aPath)
{
    if (hasDrive(aPath))
        return aPath.at(0).toUpper();
    const QString p = LocalPath(aPath);
    QMap<QChar, QString> table;
    if (!overridden(table)) {
        for (char c = 'A'; c <= 'Z'; ++c) {
            const QString r = DriveRoot(QLatin1Char(c));
            if (!r.isEmpty())
                table.insert(QLatin1Char(c), r);
        }
    }
    QChar best;
    int bestLen = -1;
    for (auto it = table.begin(); it != table.end(); ++it) {
        const QString root = it.value();
        const bool inside = p.startsWith(root) || p + QLatin1Char('/') == root;
        // The longest root wins when one lies inside another: with C at "/t/" and D at "/t/d/",
        // "/t/d/x" gives D, as 5 beats 3.
        if (inside && root.size() > bestLen) {
            best = it.key();
            bestLen = root.size();
        }
    }
    return best;
}

bool PathStaysInside(const QString &aFolder, const QString &aPath, bool aAllowSelf)
{
    if (aFolder.isEmpty() || aPath.isEmpty())
        return false;
    const QString folder = QDir::cleanPath(aFolder);
    const QString path = QDir::cleanPath(aPath);
    if (path == folder)
        return aAllowSelf;
    // The closing slash keeps "/a/bc" from counting as inside "/a/b".
    const QString prefix = withSlash(folder);
    if (!path.startsWith(prefix))
        return false;
    // Below the folder no existing part may be a link: it could point anywhere.
    QString walk = folder;
    for (const QString &part : path.mid(prefix.size()).split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String("..") || part == QLatin1String("."))
            return false;
        walk += QLatin1Char('/') + part;
        const QFileInfo fi(walk);
        // Asked before exists(), which follows links and would report a dangling one as missing.
        if (fi.isSymLink())
            return false;
        // Nothing lies below a missing part, so the parts after it cannot be links.
        if (!fi.exists())
            break;
    }
    return true;
}

QString WindowsFolder()
{
    return QStringLiteral("C:\\Windows");
}

QString SystemFolder()
{
    return WindowsFolder() + QStringLiteral("\\system32");
}

QString WindowsDir()
{
    QString dir = LocalPath(WindowsFolder());
    // Reached when drive C has no folder. Either way there is no closing slash, which SystemDir
    // counts on.
    if (dir.isEmpty())
        dir = QStringLiteral("/Windows");
    return dir;
}

QString SystemDir()
{
    return WindowsDir() + QStringLiteral("/system32");
}

QString KnownShellFolder(const QString &aName)
{
    const QString user = QStringLiteral("C:\\Users\\") + userName();
    const QString roaming = user + QStringLiteral("\\AppData\\Roaming");
    const QString common = QStringLiteral("C:\\ProgramData");
    const QString startMenu = QStringLiteral("\\Microsoft\\Windows\\Start Menu");
    // names and values are matched by position and must keep the same order and length: "programs"
    // is found at index 4, the Programs folder in the user's start menu. The values are Windows
    // spellings and need LocalPath before a file is opened.
    static const char *const names[] = {"Desktop",  "Common Desktop",  "Start Menu", "Common Start Menu",
                                        "Programs", "Common Programs", "AppData",    "Common AppData",
                                        "Fonts",    "Personal"};
    const QString values[] = {user + QStringLiteral("\\Desktop"),
                              QStringLiteral("C:\\Users\\Public\\Desktop"),
                              roaming + startMenu,
                              common + startMenu,
                              roaming + startMenu + QStringLiteral("\\Programs"),
                              common + startMenu + QStringLiteral("\\Programs"),
                              roaming,
                              common,
                              WindowsFolder() + QStringLiteral("\\Fonts"),
                              user + QStringLiteral("\\Documents")};
    for (size_t i = 0; i < std::size(names); ++i)
        if (aName.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return values[i];
    return QString();
}

} // namespace os
