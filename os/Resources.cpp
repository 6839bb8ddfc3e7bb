/*
 * Appends named blocks to a program file and finds them again from its end: the trailer gives the
 * directory, the directory gives each block's place. A lookup opens the file and parses the
 * directory afresh; the one state shared between calls is the override name behind its lock.
 * Readers then seek to the entry and load the block or copy it in pieces. Appending builds a
 * complete new file, with directory and trailer last, and puts it in place of the old one.
 */
#include "os/Resources.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <mutex>

namespace os {
namespace {

// Trailer: directory offset (8 bytes), block count (4), magic (8); integers little-endian.
constexpr char kMagic[] = "KVRSRC01";
constexpr qint64 kMagicSize = 8;
// 8 + 4 + 8 = 20 bytes. The size is fixed, so a reader finds the trailer by counting back from the
// end of the file.
constexpr qint64 kTrailerSize = 8 + 4 + kMagicSize;
// Bounds a damaged or hostile directory before anything is allocated for it.
constexpr quint32 kMaxBlocks = 4096;
// Counted in UTF-8 bytes, not characters; AppendResources applies the same limit, so a name it
// writes is one readDirectory accepts.
constexpr quint16 kMaxName = 1024;

std::mutex GLock;
QString GOverride;

struct Entry
{
    QString Name;
    qint64 Offset = 0;
    qint64 Size = 0;
};

// The blocks of an open file and where the program's own bytes end; false when there is no valid
// resource area (aBase is then the file size).
bool readDirectory(QFile &aFile, std::vector<Entry> &aEntries, qint64 &aBase)
{
    aEntries.clear();
    const qint64 size = aFile.size();
    aBase = size;
    if (size < kTrailerSize || !aFile.seek(size - kTrailerSize))
        return false;
    const QByteArray trailer = aFile.read(kTrailerSize);
    if (trailer.size() != kTrailerSize || trailer.right(kMagicSize) != QByteArray(kMagic, kMagicSize))
        return false;
    const qint64 dirOffset = qFromLittleEndian<qint64>(trailer.constData());
    const quint32 count = qFromLittleEndian<quint32>(trailer.constData() + 8);
    const qint64 dirEnd = size - kTrailerSize;
    if (dirOffset < 0 || dirOffset > dirEnd || count > kMaxBlocks || !aFile.seek(dirOffset))
        return false;
    const QByteArray dir = aFile.read(dirEnd - dirOffset);
    qint64 pos = 0;
    qint64 base = dirOffset;
    for (quint32 i = 0; i < count; ++i) {
        if (dir.size() - pos < 2)
            return false;
        const quint16 nameLen = qFromLittleEndian<quint16>(dir.constData() + pos);
        pos += 2;
        // 16 is the offset and size that follow the name, 8 bytes each. With the check for the two
        // length bytes, this keeps the reads below inside dir, also when the file gave fewer bytes
        // than asked for.
        if (nameLen > kMaxName || dir.size() - pos < nameLen + 16)
            return false;
        Entry e;
        e.Name = QString::fromUtf8(dir.constData() + pos, nameLen);
        pos += nameLen;
        e.Offset = qFromLittleEndian<qint64>(dir.constData() + pos);
        e.Size = qFromLittleEndian<qint64>(dir.constData() + pos + 8);
        pos += 16;
        // A block must lie wholly before the directory. Comparing the size with what is left after
        // the offset avoids adding the two, which could overflow: with the directory at 950,
        // offset 700 allows a size up to 250.
        if (e.Offset < 0 || e.Size < 0 || e.Offset > dirOffset || e.Size > dirOffset - e.Offset)
            return false;
        // The lowest block offset is where the program ends; with no entries it stays at the
        // directory itself. Blocks at 700 and 800 give a base of 700.
        base = std::min(base, e.Offset);
        aEntries.push_back(std::move(e));
    }
    if (pos != dir.size())
        return false;
    // Set last, so a refusal anywhere above leaves the file size in aBase and AppendResources
    // keeps the whole file as program.
    aBase = base;
    return true;
}

// The block of that name (found without regard to case); aEntry points into aEntries.
bool findBlock(QFile &aFile, const QString &aName, std::vector<Entry> &aEntries, const Entry *&aEntry)
{
    qint64 base = 0;
    if (!readDirectory(aFile, aEntries, base))
        return false;
    for (const Entry &e : aEntries)
        if (e.Name.compare(aName, Qt::CaseInsensitive) == 0) {
            // Valid while aEntries lives unchanged, so callers keep the vector beside the pointer.
            // Of equal names the first in directory order wins.
            aEntry = &e;
            return true;
        }
    return false;
}

// Up to aSize bytes from aIn's position to aOut, a piece at a time; the count copied.
qint64 copyPiecewise(QIODevice &aIn, qint64 aSize, QIODevice &aOut)
{
    QByteArray piece(qsizetype(256 * 1024), Qt::Uninitialized);
    qint64 done = 0;
    while (done < aSize) {
        const qint64 n = aIn.read(piece.data(), std::min<qint64>(piece.size(), aSize - done));
        // End of file, a read error and a short write all end the loop; callers notice by
        // comparing the count with the size they asked for.
        if (n <= 0 || aOut.write(piece.constData(), n) != n)
            break;
        done += n;
    }
    return done;
}

QString programFile()
{
    std::lock_guard<std::mutex> g(GLock);
    return GOverride.isEmpty() ? QStringLiteral("/proc/self/exe") : GOverride;
}

} // namespace

void SetResourceFileOverride(const QString &aFile)
{
    std::lock_guard<std::mutex> g(GLock);
    GOverride = aFile;
}

bool ReadResource(const QString &aName, QByteArray &aData)
{
    return ReadResourceFrom(programFile(), aName, aData);
}

bool ReadResourceFrom(const QString &aFile, const QString &aName, QByteArray &aData)
{
    aData.clear();
    QFile f(aFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const Entry *e = nullptr;
    std::vector<Entry> entries;
    if (!findBlock(f, aName, entries, e) || !f.seek(e->Offset))
        return false;
    // The directory check has kept the size within the file, so a damaged entry cannot ask for
    // more memory than the file is long.
    aData = f.read(e->Size);
    if (aData.size() != e->Size) {
        aData.clear();
        return false;
    }
    return true;
}

bool CopyResource(const QString &aName, QIODevice &aOut)
{
    return CopyResourceFrom(programFile(), aName, aOut);
}

// When this returns false, aOut may already hold the first pieces; a caller that needs all or
// nothing has to discard them.
bool CopyResourceFrom(const QString &aFile, const QString &aName, QIODevice &aOut)
{
    QFile f(aFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const Entry *e = nullptr;
    std::vector<Entry> entries;
    return findBlock(f, aName, entries, e) && f.seek(e->Offset) && copyPiecewise(f, e->Size, aOut) == e->Size;
}

qint64 ResourceSize(const QString &aName)
{
    QString file;
    qint64 offset = 0, size = 0;
    return ResourceArea(aName, file, offset, size) ? size : -1;
}

bool ResourceArea(const QString &aName, QString &aFile, qint64 &aOffset, qint64 &aSize)
{
    // Set before the lookup, so aFile is filled in even when the result is false; offset and size
    // are then left alone.
    aFile = programFile();
    QFile f(aFile);
    const Entry *e = nullptr;
    std::vector<Entry> entries;
    if (!f.open(QIODevice::ReadOnly) || !findBlock(f, aName, entries, e))
        return false;
    aOffset = e->Offset;
    aSize = e->Size;
    return true;
}

bool AppendResources(const QString &aFile, const ResourceList &aResources, QString &aErro)
{
    return AppendResources(aFile, aResources, {}, aErro);
}

bool AppendResources(const QString &aFile, const ResourceList &aResources, const ResourceFileList &aFiles,
                     QString &aErro)
{
    QFile in(aFile);
    if (!in.open(QIODevice::ReadOnly)) {
        aErro = QStringLiteral("Cannot read ") + aFile + QStringLiteral(": ") + in.errorString();
        return false;
    }
    std::vector<Entry> entries;
    qint64 base = 0;
    // A file without a trailer is no error: entries stays empty and base is the whole length, so
    // the first blocks go behind the program.
    readDirectory(in, entries, base);
    const auto named = [&](const QString &aName) {
        for (const auto &r : aResources)
            if (r.first.compare(aName, Qt::CaseInsensitive) == 0)
                return true;
        for (const auto &r : aFiles)
            if (r.first.compare(aName, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    for (const auto &r : aResources)
        if (r.first.toUtf8().size() > kMaxName) {
            aErro = QStringLiteral("Resource name too long: ") + r.first;
            return false;
        }
    for (const auto &r : aFiles)
        if (r.first.toUtf8().size() > kMaxName) {
            aErro = QStringLiteral("Resource name too long: ") + r.first;
            return false;
        }

    // The new content goes to a temporary file while in still reads the old one; aFile changes in
    // one step at commit, and an error before that leaves it as it was.
    QSaveFile out(aFile);
    if (!out.open(QIODevice::WriteOnly)) {
        aErro = QStringLiteral("Cannot write ") + aFile + QStringLiteral(": ") + out.errorString();
        return false;
    }
    const auto failed = [&](const QString &aWhat) {
        out.cancelWriting();
        aErro = aWhat;
        return false;
    };
    const QString cannotWrite = QStringLiteral("Cannot write ") + aFile;
    // The program, then the blocks that stay, then the new ones; the directory follows them.
    std::vector<Entry> written;
    if (!in.seek(0) || copyPiecewise(in, base, out) != base)
        return failed(cannotWrite);
    for (const Entry &e : entries) {
        if (named(e.Name))
            continue;
        // Blocks can move, so the directory gets the position in the new file. With a 700-byte
        // program, old A (100 bytes) and B (50), replacing A with 50 bytes puts B at 700, the new
        // A at 750 and the directory at 800.
        const qint64 at = out.pos();
        if (!in.seek(e.Offset) || copyPiecewise(in, e.Size, out) != e.Size)
            return failed(cannotWrite);
        written.push_back({e.Name, at, e.Size});
    }
    for (const auto &r : aResources) {
        const qint64 at = out.pos();
        if (out.write(r.second) != r.second.size())
            return failed(cannotWrite);
        written.push_back({r.first, at, r.second.size()});
    }
    for (const auto &r : aFiles) {
        QFile src(r.second);
        if (!src.open(QIODevice::ReadOnly))
            return failed(QStringLiteral("Cannot read ") + r.second + QStringLiteral(": ") + src.errorString());
        const qint64 at = out.pos(), size = src.size();
        if (copyPiecewise(src, size, out) != size)
            return failed(cannotWrite);
        written.push_back({r.first, at, size});
    }
    QByteArray dir;
    char num[8];
    for (const Entry &e : written) {
        const QByteArray name = e.Name.toUtf8();
        qToLittleEndian<quint16>(static_cast<quint16>(name.size()), num);
        dir.append(num, 2).append(name);
        qToLittleEndian<qint64>(e.Offset, num);
        dir.append(num, 8);
        qToLittleEndian<qint64>(e.Size, num);
        dir.append(num, 8);
    }
    // Nothing of dir is written yet, so the current position is where the directory will start.
    qToLittleEndian<qint64>(out.pos(), num);
    dir.append(num, 8);
    qToLittleEndian<quint32>(static_cast<quint32>(written.size()), num);
    dir.append(num, 4).append(kMagic, kMagicSize);
    in.close();
    if (out.write(dir) != dir.size() || !out.commit()) {
        aErro = cannotWrite + QStringLiteral(": ") + out.errorString();
        return false;
    }
    return true;
}

} // namespace os
