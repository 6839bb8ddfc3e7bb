#include "os/Resources.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <mutex>

namespace os {
namespace {

// Trailer: directory offset (8 bytes), block count (4), magic (8); integers little-endian.
constexpr char kMagic[] = "KVRSRC01";
constexpr qint64 kMagicSize = 8;
constexpr qint64 kTrailerSize = 8 + 4 + kMagicSize;
// Bounds a damaged or hostile directory before anything is allocated for it.
constexpr quint32 kMaxBlocks = 4096;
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
        if (nameLen > kMaxName || dir.size() - pos < nameLen + 16)
            return false;
        Entry e;
        e.Name = QString::fromUtf8(dir.constData() + pos, nameLen);
        pos += nameLen;
        e.Offset = qFromLittleEndian<qint64>(dir.constData() + pos);
        e.Size = qFromLittleEndian<qint64>(dir.constData() + pos + 8);
        pos += 16;
        if (e.Offset < 0 || e.Size < 0 || e.Offset > dirOffset || e.Size > dirOffset - e.Offset)
            return false;
        base = std::min(base, e.Offset);
        aEntries.push_back(std::move(e));
    }
    if (pos != dir.size())
        return false;
    aBase = base;
    return true;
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
    std::vector<Entry> entries;
    qint64 base = 0;
    if (!readDirectory(f, entries, base))
        return false;
    for (const Entry &e : entries) {
        if (e.Name.compare(aName, Qt::CaseInsensitive) != 0)
            continue;
        if (!f.seek(e.Offset))
            return false;
        aData = f.read(e.Size);
        if (aData.size() != e.Size) {
            aData.clear();
            return false;
        }
        return true;
    }
    return false;
}

bool AppendResources(const QString &aFile, const ResourceList &aResources, QString &aErro)
{
    QFile in(aFile);
    if (!in.open(QIODevice::ReadOnly)) {
        aErro = QStringLiteral("Cannot read ") + aFile + QStringLiteral(": ") + in.errorString();
        return false;
    }
    std::vector<Entry> entries;
    qint64 base = 0;
    readDirectory(in, entries, base);
    ResourceList all;
    for (const Entry &e : entries) {
        bool replaced = false;
        for (const auto &r : aResources)
            replaced = replaced || r.first.compare(e.Name, Qt::CaseInsensitive) == 0;
        if (replaced)
            continue;
        in.seek(e.Offset);
        all.emplace_back(e.Name, in.read(e.Size));
    }
    for (const auto &r : aResources) {
        if (r.first.toUtf8().size() > kMaxName) {
            aErro = QStringLiteral("Resource name too long: ") + r.first;
            return false;
        }
        all.push_back(r);
    }
    in.seek(0);
    const QByteArray program = in.read(base);
    in.close();

    QSaveFile out(aFile);
    if (!out.open(QIODevice::WriteOnly)) {
        aErro = QStringLiteral("Cannot write ") + aFile + QStringLiteral(": ") + out.errorString();
        return false;
    }
    QByteArray body = program;
    QByteArray dir;
    char num[8];
    for (const auto &r : all) {
        const QByteArray name = r.first.toUtf8();
        qToLittleEndian<quint16>(static_cast<quint16>(name.size()), num);
        dir.append(num, 2).append(name);
        qToLittleEndian<qint64>(body.size(), num);
        dir.append(num, 8);
        qToLittleEndian<qint64>(r.second.size(), num);
        dir.append(num, 8);
        body.append(r.second);
    }
    qToLittleEndian<qint64>(body.size(), num);
    body.append(dir).append(num, 8);
    qToLittleEndian<quint32>(static_cast<quint32>(all.size()), num);
    body.append(num, 4).append(kMagic, kMagicSize);
    if (out.write(body) != body.size() || !out.commit()) {
        aErro = QStringLiteral("Cannot write ") + aFile + QStringLiteral(": ") + out.errorString();
        return false;
    }
    return true;
}

} // namespace os
