#include "installer/kvJournal.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace mirnel {
namespace {

// Records: "T tmp", "N target", "B target backup", "D folder", "K root key existed",
// "V root key name present type data"; each field percent-encoded, tab-separated.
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

bool syncFile(QFile &aFile)
{
    return aFile.flush() && ::fsync(aFile.handle()) == 0;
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

// A file copied whole and on disk before it is used.
bool copyDurably(const QString &aSource, const QString &aTarget)
{
    QFile in(aSource), out(aTarget);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    char buf[65536];
    for (;;) {
        const qint64 n = in.read(buf, sizeof buf);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(buf, n) != n)
            return false;
    }
    out.setPermissions(in.permissions());
    const bool ok = syncFile(out);
    out.close();
    // Placed files carry the package's time, which the replacement rule compares.
    QFile t(aTarget);
    if (ok && t.open(QIODevice::ReadWrite))
        t.setFileTime(QFileInfo(aSource).lastModified(), QFileDevice::FileModificationTime);
    return ok;
}

std::optional<os::RegRoot> rootOf(const QString &aText)
{
    const int v = aText.toInt();
    if (v < int(os::RegRoot::ClassesRoot) || v > int(os::RegRoot::CurrentConfig))
        return std::nullopt;
    return os::RegRoot(v);
}

} // namespace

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
    if (!FOut.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    syncFolderOf(FFile);
    return true;
}

bool TkvJournal::Record(const QStringList &aFields)
{
    if (!FOut.isOpen())
        return false;
    for (const QString &f : aFields)
        if (f.contains(QLatin1Char('\n')))
            return false;
    return FOut.write(encode(aFields)) > 0 && syncFile(FOut);
}

QString TkvJournal::BackupName(const QString &aTarget)
{
    const QFileInfo fi(aTarget);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".kvbak-") +
           QString::number(::getpid()) + QLatin1Char('-') + QString::number(++FCounter);
}

bool TkvJournal::MakeFolder(const QString &aFolder)
{
    QStringList missing;
    for (QString f = QDir::cleanPath(aFolder); !f.isEmpty() && !QFileInfo(f).exists(); f = QFileInfo(f).path()) {
        missing.prepend(f);
        if (f == QFileInfo(f).path())
            break;
    }
    for (const QString &f : missing) {
        if (!Record({QStringLiteral("D"), f}) || !QDir().mkdir(f))
            return false;
    }
    return QFileInfo(aFolder).isDir();
}

bool TkvJournal::PlaceFile(const QString &aSource, const QString &aTarget, bool aMove)
{
    if (!MakeFolder(QFileInfo(aTarget).absolutePath()))
        return false;
    const QString tmp = BackupName(aTarget).replace(QStringLiteral(".kvbak-"), QStringLiteral(".kvnew-"));
    if (!Record({QStringLiteral("T"), tmp}))
        return false;
    const bool replacing = exists(aTarget);
    if (replacing) {
        if (QFileInfo(aTarget).isDir())
            return false;
        const QString bak = BackupName(aTarget);
        if (!Record({QStringLiteral("B"), aTarget, bak}))
            return false;
        // The old file stays where it is until the new one is renamed over it.
        if (::link(QFile::encodeName(aTarget).constData(), QFile::encodeName(bak).constData()) != 0 &&
            !copyDurably(aTarget, bak))
            return false;
        FBackups << bak;
    } else if (!Record({QStringLiteral("N"), aTarget})) {
        return false;
    }
    bool written = copyDurably(aSource, tmp);
    if (!written && aMove) {
        QFile::remove(tmp);
        written = ::rename(QFile::encodeName(aSource).constData(), QFile::encodeName(tmp).constData()) == 0;
    }
    if (!written) {
        QFile::remove(tmp);
        return false;
    }
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(aTarget).constData()) != 0) {
        QFile::remove(tmp);
        return false;
    }
    syncFolderOf(aTarget);
    return true;
}

bool TkvJournal::KeepFile(const QString &aTarget)
{
    if (!exists(aTarget))
        return Record({QStringLiteral("N"), aTarget});
    const QString bak = BackupName(aTarget);
    if (!Record({QStringLiteral("B"), aTarget, bak}) || !copyDurably(aTarget, bak))
        return false;
    FBackups << bak;
    return true;
}

bool TkvJournal::RemoveFile(const QString &aTarget)
{
    if (!exists(aTarget))
        return true;
    const QString bak = BackupName(aTarget);
    if (!Record({QStringLiteral("B"), aTarget, bak}))
        return false;
    if (::rename(QFile::encodeName(aTarget).constData(), QFile::encodeName(bak).constData()) != 0)
        return false;
    FBackups << bak;
    syncFolderOf(aTarget);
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
    FOut.close();
    // Removing the journal is the point of no return; the kept files go after it.
    if (!QFile::remove(FFile))
        return false;
    for (const QString &b : FBackups) {
        QFile::remove(b);
        QDir().rmdir(QFileInfo(b).absolutePath()); // a folder the run emptied
    }
    FBackups.clear();
    return true;
}

bool TkvJournal::Rollback()
{
    if (FOut.isOpen())
        FOut.close();
    FBackups.clear();
    return Recover(FFile);
}

bool TkvJournal::Recover(const QString &aFile)
{
    QFile in(aFile);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QStringList lines;
    for (const QByteArray &l : in.readAll().split('\n'))
        if (!l.isEmpty())
            lines << QString::fromLatin1(l);
    in.close();
    Undo(lines);
    QFile::remove(aFile);
    return true;
}

void TkvJournal::Undo(const QStringList &aLines)
{
    for (auto it = aLines.crbegin(); it != aLines.crend(); ++it) {
        const QStringList f = decode(it->toLatin1());
        const QString &kind = f.at(0);
        if (kind == QLatin1String("T") && f.size() >= 2) {
            QFile::remove(f.at(1));
        } else if (kind == QLatin1String("N") && f.size() >= 2) {
            QFile::remove(f.at(1));
        } else if (kind == QLatin1String("B") && f.size() >= 3) {
            // Without the backup the target was never touched.
            if (exists(f.at(2)))
                ::rename(QFile::encodeName(f.at(2)).constData(), QFile::encodeName(f.at(1)).constData());
        } else if (kind == QLatin1String("D") && f.size() >= 2) {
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
