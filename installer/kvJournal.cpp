#include "installer/kvJournal.h"

#include "installer/kvCommondUtils.h"
#include "installer/kvPathHelpers.h"
#include "os/Drives.h"
#include "os/Mounts.h"
#include "os/Process.h"
#include "os/RuntimeFiles.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirnel {
namespace {

// Records: "G guarded folder", "T tmp...", "N target", "B target backup", "D folder", "E temp folder",
// "R folder base", "X file", "F folder", "M record file", "P engine pid", "S desktop folder name", "L desktop folder
// name target icon description", "K root key existed", "V root key name present type data", "C" (committed); each field
// percent-encoded, tab-separated.
QByteArray encode(const QStringList &aFields)
{
    QByteArrayList parts;
    for (const QString &f : aFields)
        parts << f.toUtf8().toPercentEncoding();
    return parts.join('\t') + '\n';
}

QStringList decode(const QByteArray &aLine)
{
    QStringList fields;
    for (const QByteArray &p : aLine.split('\t'))
        fields << QString::fromUtf8(QByteArray::fromPercentEncoding(p));
    return fields;
}

void diskStep(const QString &aStep)
{
    if (TkvJournal::Hooks().OnDiskStep)
        TkvJournal::Hooks().OnDiskStep(aStep);
}

bool syncFile(QFile &aFile)
{
    if (!aFile.flush())
        return false;
    diskStep(QStringLiteral("fsync ") + aFile.fileName());
    return ::fsync(aFile.handle()) == 0;
}

bool syncFolderOf(const QString &aPath)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(aPath).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool exists(const QString &aPath)
{
    return QFileInfo(aPath).exists() || QFileInfo(aPath).isSymLink();
}

// A file copied whole; on disk before it is used when aSync.
bool copyFile(const QString &aSource, const QString &aTarget, bool aSync)
{
    QFile in(aSource), out(aTarget);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    char buf[65536];
    qint64 written = 0;
    for (;;) {
        const qint64 n = in.read(buf, sizeof buf);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(buf, n) != n)
            return false;
        written += n;
        if (TkvJournal::Hooks().OnCopied)
            TkvJournal::Hooks().OnCopied(written);
    }
    out.setPermissions(in.permissions());
    const bool ok = aSync ? syncFile(out) : out.flush();
    out.close();
    // Placed files carry the package's time, which the replacement rule compares.
    QFile t(aTarget);
    if (ok && t.open(QIODevice::ReadWrite))
        t.setFileTime(QFileInfo(aSource).lastModified(), QFileDevice::FileModificationTime);
    return ok;
}

bool hardLink(const QString &aFrom, const QString &aTo)
{
    if (TkvJournal::Hooks().RefuseLinks) {
        errno = EPERM;
        return false;
    }
    return ::link(QFile::encodeName(aFrom).constData(), QFile::encodeName(aTo).constData()) == 0;
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    return ::lstat(QFile::encodeName(a).constData(), &sa) == 0 && ::lstat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool removePath(const QString &aPath)
{
    return ::unlink(QFile::encodeName(aPath).constData()) == 0;
}

// Empties a folder without following any link in it or entering another file system (what it
// keeps, in aKept), then removes it.
void removeTreeNoFollow(const QString &aFolder, const os::MountFence &aFence, QStringList &aKept)
{
    struct stat st;
    if (::lstat(QFile::encodeName(aFolder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    if (aFence.Foreign(aFolder, st.st_dev)) {
        aKept << aFolder;
        return;
    }
    const QStringList names =
        QDir(aFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &n : names) {
        const QString p = aFolder + QLatin1Char('/') + n;
        if (::lstat(QFile::encodeName(p).constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            removeTreeNoFollow(p, aFence, aKept);
        else if (aFence.Foreign(p, st.st_dev))
            aKept << p;
        else
            removePath(p);
    }
    QDir().rmdir(aFolder);
}

// A folder of its own, however it lies: a mount point itself is kept whole.
QStringList removeTreeNoFollow(const QString &aFolder)
{
    QStringList kept;
    removeTreeNoFollow(aFolder, os::MountFence(QFileInfo(aFolder).path()), kept);
    return kept;
}

// The folder and its empty parents, never above the base.
std::optional<os::RegRoot> rootOf(const QString &aText)
{
    const int v = aText.toInt();
    if (v < int(os::RegRoot::ClassesRoot) || v > int(os::RegRoot::CurrentConfig))
        return std::nullopt;
    return os::RegRoot(v);
}

// At or below aFolder both as written (its ".." taken away, no link among its parts below the
// folder) and as the system reads it (links and ".." resolved on disk): a record or journal edited
// by hand, damaged or of another format names nothing else.
bool staysInFolder(const QString &aFolder, const QString &aPath)
{
    if (!QDir::isAbsolutePath(aFolder) || !QDir::isAbsolutePath(aPath) ||
        !os::PathStaysInside(QDir::cleanPath(aFolder), QDir::cleanPath(aPath), true))
        return false;
    struct stat st;
    if (::lstat(QFile::encodeName(aPath).constData(), &st) != 0)
        return true; // nothing there to remove
    const auto real = [](const QString &aName) {
        char buf[PATH_MAX];
        return ::realpath(QFile::encodeName(aName).constData(), buf) ? QFile::decodeName(buf) : QString();
    };
    const QString folder = real(aFolder);
    const int slash = int(aPath.lastIndexOf(QLatin1Char('/')));
    const QString parent = real(slash <= 0 ? QStringLiteral("/") : aPath.left(slash));
    if (folder.isEmpty() || parent.isEmpty())
        return false;
    const QString path = (parent == QLatin1String("/") ? QString() : parent) + aPath.mid(slash);
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// A line refused as outside its folder, in the engine's log beside aFile.
void logRefused(const QString &aFile, const QString &aText)
{
    TkvLib::Log(aText, detail::ProgramName(), QFileInfo(aFile).absolutePath());
}

void logKept(const QString &aFile, const QStringList &aKept)
{
    for (const QString &k : aKept)
        logRefused(aFile, TkvJournal::MountKeptText(k));
}

// The guarded folder a journal recorded; empty for a journal without one.
QString guardOf(const QStringList &aLines)
{
    for (const QString &line : aLines) {
        const QStringList f = decode(line.toLatin1());
        if (f.size() >= 2 && f.at(0) == QLatin1String("G"))
            return f.at(1);
    }
    return QString();
}

} // namespace

QStringList TkvJournal::RemoveTree(const QString &aFolder)
{
    return removeTreeNoFollow(aFolder);
}

QString TkvJournal::MountKeptText(const QString &aPath)
{
    return QStringLiteral("挂载点或其他文件系统上的路径，不删除：") + aPath;
}

void TkvJournal::RemoveEmptyFolders(const QString &aFolder, const QString &aBase)
{
    // A link among the parts ends the climb: PathStaysInside refuses it.
    for (QString f = QDir::cleanPath(aFolder); os::PathStaysInside(aBase, f); f = QFileInfo(f).path()) {
        // Gone already (the folder of a kept copy goes with it): its parents may still be empty.
        const QFileInfo fi(f);
        if (!fi.exists() && !fi.isSymLink())
            continue;
        if (!QDir(f).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) || !QDir().rmdir(f))
            break;
    }
}

TkvJournal::THooks &TkvJournal::Hooks()
{
    static THooks hooks;
    return hooks;
}

TkvJournal::TkvJournal(const QString &aFile)
    : FFile(aFile)
    , FOut(aFile)
{}

TkvJournal::~TkvJournal() = default;

bool TkvJournal::Begin()
{
    if (FOut.isOpen())
        return true;
    QDir().mkpath(QFileInfo(FFile).absolutePath());
    // The run holds its journal locked while it goes, so that a second engine (the installer
    // opened twice) neither settles it under the run nor starts a run over it. A journal that a
    // settling engine removed between the open and the lock is opened again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!FOut.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        if (::flock(FOut.handle(), LOCK_EX | LOCK_NB) != 0) {
            FOut.close();
            return false;
        }
        struct stat held, named;
        if (::fstat(FOut.handle(), &held) == 0 && ::stat(QFile::encodeName(FFile).constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            syncFolderOf(FFile);
            QList<QStringList> head{{QStringLiteral("P"), QString::number(::getpid())}};
            if (!FGuard.isEmpty())
                head << QStringList{QStringLiteral("G"), QDir::cleanPath(FGuard)};
            if (!FGuard.isEmpty() && !FRecord.isEmpty())
                head << QStringList{QStringLiteral("M"), FRecord};
            return Record(head);
        }
        FOut.close();
    }
    return false;
}

bool TkvJournal::Allowed(const QString &aPath) const
{
    return Allowed(FGuard, aPath);
}

bool TkvJournal::Allowed(const QString &aGuard, const QString &aPath)
{
    if (aGuard.isEmpty())
        return true;
    const QString guard = QDir::cleanPath(aGuard), path = QDir::cleanPath(aPath);
    if (path != guard && !path.startsWith(guard + QLatin1Char('/')))
        return true; // not below the guarded folder
    return os::PathStaysInside(guard, path, true);
}

bool TkvJournal::Record(const QStringList &aFields)
{
    return Record(QList<QStringList>{aFields});
}

// Records of one step go to disk together, before the step changes anything.
bool TkvJournal::Record(const QList<QStringList> &aRecords)
{
    if (!FOut.isOpen())
        return false;
    QByteArray text;
    for (const QStringList &fields : aRecords) {
        for (const QString &f : fields)
            if (f.contains(QLatin1Char('\n')))
                return false;
        text += encode(fields);
    }
    if (FOut.write(text) != text.size())
        return false;
    for (const QStringList &fields : aRecords)
        diskStep(QStringLiteral("record ") + fields.value(0));
    if (!syncFile(FOut))
        return false;
    for (const QByteArray &line : text.split('\n'))
        if (!line.isEmpty())
            FLines << QString::fromLatin1(line);
    return true;
}

// The placed files and their names reach the disk before the commit mark does: one sync of each
// file system they are on instead of one per file and folder. A power cut before the mark undoes
// the run whichever of them got there.
void TkvJournal::SyncPlaced()
{
    QSet<dev_t> synced;
    for (const QString &folder : std::as_const(FUnsynced)) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            if (fd >= 0)
                ::close(fd);
            diskStep(QStringLiteral("sync"));
            ::sync();
            break;
        }
        if (!synced.contains(st.st_dev)) {
            diskStep(QStringLiteral("syncfs ") + folder);
            if (::syncfs(fd) != 0) {
                diskStep(QStringLiteral("sync"));
                ::sync();
            }
            synced.insert(st.st_dev);
        }
        ::close(fd);
    }
    FUnsynced.clear();
}

QString TkvJournal::BackupName(const QString &aTarget, const char *aKind)
{
    const QFileInfo fi(aTarget);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QLatin1String(aKind) +
           QString::number(::getpid()) + QLatin1Char('-') + QString::number(++FCounter);
}

bool TkvJournal::MakeFolder(const QString &aFolder)
{
    if (!Allowed(aFolder))
        return false;
    QStringList missing;
    for (QString f = QDir::cleanPath(aFolder); !f.isEmpty() && !exists(f); f = QFileInfo(f).path()) {
        missing.prepend(f);
        if (f == QFileInfo(f).path())
            break;
    }
    for (const QString &f : missing) {
        if (!Record({QStringLiteral("D"), f}) || !QDir().mkdir(f))
            return false;
        FMade.insert(f);
    }
    return QFileInfo(aFolder).isDir() && Allowed(aFolder);
}

bool TkvJournal::Made(const QString &aFolder) const
{
    return FMade.contains(QDir::cleanPath(aFolder));
}

// A backup counts only once it is whole: written beside under a temporary name, synced, renamed to
// its name and only then recorded, so that an undo never puts a half copy over the target.
bool TkvJournal::WholeCopy(const QString &aTarget, QString &aBackup)
{
    const QString part = BackupName(aTarget, ".kvpart-");
    aBackup = BackupName(aTarget);
    if (!Record({QStringLiteral("T"), part, aBackup}))
        return false;
    if (!copyFile(aTarget, part, true) ||
        ::rename(QFile::encodeName(part).constData(), QFile::encodeName(aBackup).constData()) != 0) {
        QFile::remove(part);
        return false;
    }
    syncFolderOf(aBackup);
    return Record({QStringLiteral("B"), aTarget, aBackup});
}

bool TkvJournal::PlaceFile(const QString &aSource, const QString &aTarget, bool aMove)
{
    if (!Allowed(aTarget) || !MakeFolder(QFileInfo(aTarget).absolutePath()))
        return false;
    const QString tmp = BackupName(aTarget, ".kvnew-");
    const bool replacing = exists(aTarget);
    if (replacing) {
        if (QFileInfo(aTarget).isDir() || QFileInfo(aTarget).isSymLink())
            return false;
        // The old file stays where it is until the new one is renamed over it: a second link to
        // it is whole at once; a copy only once written, synced and renamed.
        QString bak = BackupName(aTarget);
        if (!Record({{QStringLiteral("T"), tmp}, {QStringLiteral("B"), aTarget, bak}}))
            return false;
        if (!hardLink(aTarget, bak) && !WholeCopy(aTarget, bak))
            return false;
    } else if (!Record({{QStringLiteral("T"), tmp}, {QStringLiteral("N"), aTarget}})) {
        return false;
    }
    FUnsynced.insert(QFileInfo(aTarget).absolutePath());
    // A copy, as the caller may place the source again; a rename needs no room where a copy found none.
    bool written = copyFile(aSource, tmp, false);
    if (!written && aMove) {
        QFile::remove(tmp);
        written = ::rename(QFile::encodeName(aSource).constData(), QFile::encodeName(tmp).constData()) == 0;
    }
    if (!written) {
        QFile::remove(tmp);
        return false;
    }
    if (!Allowed(aTarget) ||
        ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(aTarget).constData()) != 0) {
        QFile::remove(tmp);
        return false;
    }
    return true;
}

bool TkvJournal::KeepFile(const QString &aTarget)
{
    if (!Allowed(aTarget) || QFileInfo(aTarget).isSymLink())
        return false;
    if (!exists(aTarget))
        return Record({QStringLiteral("N"), aTarget});
    QString bak;
    return WholeCopy(aTarget, bak);
}

bool TkvJournal::RemoveFile(const QString &aTarget)
{
    if (!Allowed(aTarget))
        return false;
    if (!exists(aTarget))
        return true;
    struct stat st;
    if (::lstat(QFile::encodeName(aTarget).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return false; // a file's removal never takes a folder
    const QString bak = BackupName(aTarget);
    if (!Record({QStringLiteral("B"), aTarget, bak}))
        return false;
    if (::rename(QFile::encodeName(aTarget).constData(), QFile::encodeName(bak).constData()) != 0)
        return false;
    syncFolderOf(aTarget);
    return true;
}

bool TkvJournal::TempFolder(const QString &aFolder)
{
    return Allowed(aFolder) && Record({QStringLiteral("E"), QDir::cleanPath(aFolder)});
}

bool TkvJournal::RemoveFolderAtCommit(const QString &aFolder, const QString &aBase)
{
    return Record({QStringLiteral("R"), QDir::cleanPath(aFolder), QDir::cleanPath(aBase)});
}

bool TkvJournal::RemoveShortcutAtCommit(bool aDesktop, const QString &aFolder, const QString &aName)
{
    return Record({QStringLiteral("S"), aDesktop ? QStringLiteral("1") : QStringLiteral("0"), aFolder, aName});
}

bool TkvJournal::MakeShortcutAtCommit(bool aDesktop, const QString &aFolder, const QString &aName,
                                      const QString &aTarget, const QString &aIcon, const QString &aDescription)
{
    return Record({QStringLiteral("L"), aDesktop ? QStringLiteral("1") : QStringLiteral("0"), aFolder, aName, aTarget,
                   aIcon, aDescription});
}

bool TkvJournal::RemoveFolderLater(const QString &aFolder)
{
    if (!Record({QStringLiteral("F"), QDir::cleanPath(aFolder)}))
        return false;
    FLater = true;
    return true;
}

bool TkvJournal::RemoveFileLater(const QString &aFile)
{
    if (!Record({QStringLiteral("X"), aFile}))
        return false;
    FLater = true;
    return true;
}

void TkvJournal::SaveRegKey(os::RegRoot aRoot, const QString &aKey, const QStringList &aNames)
{
    const QString root = QString::number(int(aRoot));
    const bool had = os::Registry::KeyExists(aRoot, aKey, os::RegView::View64);
    Record({QStringLiteral("K"), root, aKey, had ? QStringLiteral("1") : QStringLiteral("0")});
    if (!had)
        return;
    for (const QString &name : aNames) {
        const auto v = os::Registry::ReadValue(aRoot, aKey, name, os::RegView::View64);
        Record({QStringLiteral("V"), root, aKey, name, v ? QStringLiteral("1") : QStringLiteral("0"),
                QString::number(v ? int(v->Type) : 0), v ? v->Data : QString()});
    }
}

bool TkvJournal::Commit()
{
    if (!FOut.isOpen())
        return false;
    // The mark is the point of no return: from here on a killed run is finished, not undone.
    diskStep(QStringLiteral("commit ") + FFile);
    SyncPlaced();
    if (!Record({QStringLiteral("C")}))
        return false;
    // Finished while still locked; the lock goes with the journal.
    Finish(FFile, FLines, false);
    FLines.clear();
    const bool removed = FLater || QFile::remove(FFile); // with files left for later the journal stays
    FOut.close();
    return removed;
}

bool TkvJournal::Rollback()
{
    FLines.clear();
    if (!FOut.isOpen())
        return Recover(FFile);
    QFile in(FFile);
    const bool ok = in.open(QIODevice::ReadOnly) && Settle(FFile, in.readAll());
    FOut.close();
    return ok;
}

bool TkvJournal::Recover(const QString &aFile, bool *aUndone)
{
    QFile in(aFile);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The journal of a run that still goes is locked: it is left to that run. The lock of an
    // engine that is gone can still be held for a moment by a child it had begun to start (a
    // forked copy of it holds the journal open until it has started its program).
    if (::flock(in.handle(), LOCK_EX | LOCK_NB) != 0) {
        qint64 engine = 0;
        for (const QByteArray &line : in.readAll().split('\n')) {
            const QStringList f = decode(line);
            if (f.size() == 2 && f.at(0) == QLatin1String("P"))
                engine = f.at(1).toLongLong();
        }
        if (engine <= 0 || !os::ProcessEnded(engine))
            return false;
        bool locked = false;
        for (int waited = 0; !locked && waited < 5000; waited += 10) {
            ::usleep(10000);
            locked = ::flock(in.handle(), LOCK_EX | LOCK_NB) == 0;
        }
        if (!locked)
            return false;
        in.seek(0);
    }
    return Settle(aFile, in.readAll(), aUndone);
}

bool TkvJournal::Settle(const QString &aFile, const QByteArray &aText, bool *aUndone)
{
    QStringList lines;
    for (const QByteArray &l : aText.split('\n'))
        if (!l.isEmpty())
            lines << QString::fromLatin1(l);
    const bool committed =
        std::any_of(lines.cbegin(), lines.cend(), [](const QString &l) { return l == QLatin1String("C"); });
    if (committed)
        Finish(aFile, lines, true);
    else
        Undo(aFile, lines);
    if (aUndone)
        *aUndone = !committed;
    QFile::remove(aFile);
    return true;
}

// The install record: "I folder made" (made "1" when a run made the folder itself), then "D folder"
// and "N file" for each one the runs made inside it; encoded as the journal.
void TkvJournal::ReadRecord(const QString &aRecordFile, const QString &aFolder, QStringList &aFolders,
                            QStringList &aFiles, bool *aFolderMade)
{
    aFolders.clear();
    aFiles.clear();
    if (aFolderMade)
        *aFolderMade = false;
    QByteArray text;
    if (!os::ReadRuntimeFile(aRecordFile, text))
        return;
    const QList<QByteArray> lines = text.split('\n');
    const QString folder = QDir::cleanPath(aFolder);
    const QStringList head = lines.isEmpty() ? QStringList() : decode(lines.first());
    // A record of an earlier engine says nothing of the folder itself: it was not made.
    if ((head.size() != 2 && head.size() != 3) || head.at(0) != QLatin1String("I") || head.at(1) != folder)
        return;
    if (aFolderMade)
        *aFolderMade = head.value(2) == QLatin1String("1");
    // Only what the runs write: paths below the folder.
    for (const QByteArray &line : lines.mid(1)) {
        const QStringList f = decode(line);
        if (f.size() != 2 || (f.at(0) != QLatin1String("D") && f.at(0) != QLatin1String("N")))
            continue;
        if (!staysInFolder(aFolder, f.at(1))) {
            logRefused(aRecordFile, QStringLiteral("安装记录中的路径不在安装目录内，不删除：") + f.at(1));
            continue;
        }
        // Whether the folder itself goes is the first line's to say.
        if (QDir::cleanPath(f.at(1)) == folder) {
            logRefused(aRecordFile, QStringLiteral("安装记录中的路径是安装目录本身，不按此行删除：") + f.at(1));
            continue;
        }
        (f.at(0) == QLatin1String("D") ? aFolders : aFiles) << QDir::cleanPath(f.at(1));
    }
}

void TkvJournal::AddToRecord(const QStringList &aLines)
{
    QString record;
    const QString guard = guardOf(aLines);
    QList<QStringList> made;
    bool folderMade = false;
    for (const QString &line : aLines) {
        const QStringList f = decode(line.toLatin1());
        if (f.size() == 2 && f.at(0) == QLatin1String("M"))
            record = f.at(1);
        else if (f.size() == 2 && f.at(0) == QLatin1String("D") && !guard.isEmpty() &&
                 QDir::cleanPath(f.at(1)) == QDir::cleanPath(guard))
            folderMade = true;
        else if (f.size() == 2 && (f.at(0) == QLatin1String("D") || f.at(0) == QLatin1String("N")) &&
                 !guard.isEmpty() && os::PathStaysInside(guard, f.at(1)))
            made << f;
    }
    if (record.isEmpty() || guard.isEmpty())
        return;
    // Finishing twice (a later engine after a kill) adds nothing twice.
    QStringList folders, files;
    bool madeBefore = false;
    ReadRecord(record, guard, folders, files, &madeBefore);
    QByteArray text = encode({QStringLiteral("I"), QDir::cleanPath(guard),
                              folderMade || madeBefore ? QStringLiteral("1") : QStringLiteral("0")});
    QSet<QString> seen;
    const auto add = [&](const QString &aKind, const QString &aPath) {
        if (seen.contains(aKind + aPath))
            return;
        seen.insert(aKind + aPath);
        text += encode({aKind, aPath});
    };
    for (const QString &d : folders)
        add(QStringLiteral("D"), d);
    for (const QString &n : files)
        add(QStringLiteral("N"), n);
    for (const QStringList &f : made)
        add(f.at(0), f.at(1));
    if (!os::ReplaceRuntimeFile(record, text))
        TkvLib::Log(QStringLiteral("写入安装记录失败：") + record);
}

void TkvJournal::Finish(const QString &aFile, const QStringList &aLines, bool aLater)
{
    AddToRecord(aLines);
    // The rules of the run hold for its end too: nothing through a link below the guarded folder.
    const QString guard = guardOf(aLines);
    const auto allowed = [&](const QString &aPath) {
        return Allowed(guard, aPath);
    };
    QList<QStringList> folders;
    QStringList wholeFolders, kept;
    // What goes later keeps to the install folder's own file system.
    const os::MountFence fence(guard.isEmpty() ? QStringLiteral("/") : guard);
    for (const QString &line : aLines) {
        const QStringList f = decode(line.toLatin1());
        const QString &kind = f.at(0);
        if (kind == QLatin1String("T")) {
            for (int i = 1; i < f.size(); ++i)
                if (allowed(f.at(i)))
                    QFile::remove(f.at(i));
        } else if (kind == QLatin1String("B") && f.size() >= 3) {
            if (allowed(f.at(2)))
                removePath(f.at(2));
            folders << QStringList{QFileInfo(f.at(2)).absolutePath()};
        } else if (kind == QLatin1String("E") && f.size() >= 2) {
            if (allowed(f.at(1)))
                logKept(aFile, removeTreeNoFollow(f.at(1)));
        } else if (kind == QLatin1String("R") && f.size() >= 3) {
            folders << QStringList{f.at(1), f.at(2)};
        } else if (kind == QLatin1String("S") && f.size() >= 4) {
            if (f.at(1) == QLatin1String("1"))
                TkvLib::DeleteDesktopLink(f.at(3));
            else
                TkvLib::DeleteStartMenuLink(f.at(2), f.at(3));
        } else if (kind == QLatin1String("L") && f.size() >= 7) {
            if (f.at(1) == QLatin1String("1"))
                TkvLib::CreateDesktopLink(f.at(4), f.at(3), f.at(5), f.at(6));
            else
                TkvLib::CreateStartMenuLink(f.at(4), f.at(2), f.at(5), f.at(6), f.at(3));
        } else if ((kind == QLatin1String("X") || kind == QLatin1String("F")) && f.size() >= 2 && aLater) {
            // What goes after the program has ended lies in the guarded folder, whatever the journal says.
            if (guard.isEmpty() || !staysInFolder(guard, f.at(1)))
                logRefused(aFile, QStringLiteral("卸载日志中的路径不在安装目录内，不删除：") + f.at(1));
            else if (const QString mount = fence.Crossing(f.at(1)); !mount.isEmpty())
                kept << mount;
            else if (kind == QLatin1String("X") && allowed(f.at(1)))
                removePath(QDir::cleanPath(f.at(1)));
            else if (kind == QLatin1String("F"))
                wholeFolders << QDir::cleanPath(f.at(1));
        }
    }
    // Deepest first; a folder of a kept file only when the run emptied it.
    std::sort(folders.begin(), folders.end(),
              [](const QStringList &a, const QStringList &b) { return a.at(0).size() > b.at(0).size(); });
    for (const QStringList &f : folders) {
        if (f.size() >= 2)
            RemoveEmptyFolders(f.at(0), f.at(1));
        else if (allowed(f.at(0)) &&
                 QDir(f.at(0)).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            QDir().rmdir(f.at(0));
    }
    for (const QString &folder : wholeFolders)
        if (allowed(folder) && TkvLib::SafeToRemoveFolder(folder))
            removeTreeNoFollow(folder, fence, kept);
    kept.removeDuplicates();
    logKept(aFile, kept);
}

void TkvJournal::Undo(const QString &aFile, const QStringList &aLines)
{
    const QString guard = guardOf(aLines);
    const auto allowed = [&](const QString &aPath) {
        return Allowed(guard, aPath);
    };
    for (auto it = aLines.crbegin(); it != aLines.crend(); ++it) {
        const QStringList f = decode(it->toLatin1());
        const QString &kind = f.at(0);
        if (kind == QLatin1String("T")) {
            for (int i = 1; i < f.size(); ++i)
                if (allowed(f.at(i)))
                    QFile::remove(f.at(i));
        } else if (kind == QLatin1String("N") && f.size() >= 2) {
            if (allowed(f.at(1)))
                QFile::remove(f.at(1));
        } else if (kind == QLatin1String("B") && f.size() >= 3) {
            // Without the backup the target was never touched. Two links of one file: a rename
            // between them does nothing, the target already is the old file.
            if (!allowed(f.at(1)) || !allowed(f.at(2)) || !exists(f.at(2)))
                continue;
            if (sameFile(f.at(2), f.at(1)))
                removePath(f.at(2));
            else
                ::rename(QFile::encodeName(f.at(2)).constData(), QFile::encodeName(f.at(1)).constData());
        } else if (kind == QLatin1String("E") && f.size() >= 2) {
            if (allowed(f.at(1)))
                logKept(aFile, removeTreeNoFollow(f.at(1)));
        } else if (kind == QLatin1String("D") && f.size() >= 2) {
            if (allowed(f.at(1)))
                QDir().rmdir(f.at(1)); // only when empty
        } else if (kind == QLatin1String("V") && f.size() >= 7) {
            const auto root = rootOf(f.at(1));
            if (!root)
                continue;
            if (f.at(4) == QLatin1String("1")) {
                os::Registry::CreateKey(*root, f.at(2), os::RegView::View64);
                os::Registry::WriteValue(*root, f.at(2), f.at(3), {os::RegType(f.at(5).toInt()), f.at(6)},
                                         os::RegView::View64);
            } else {
                os::Registry::DeleteValue(*root, f.at(2), f.at(3), os::RegView::View64);
            }
        } else if (kind == QLatin1String("K") && f.size() >= 4) {
            const auto root = rootOf(f.at(1));
            if (root && f.at(3) == QLatin1String("0"))
                os::Registry::DeleteKey(*root, f.at(2), os::RegView::View64);
        }
    }
}

} // namespace mirnel
