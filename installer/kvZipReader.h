#pragma once
// A package read through libzip: an entry found by its name and copied out piece by piece.
//
//   TkvZipReader zip;
//   zip.Open(localZipFile, erro);
//   TkvZipReader::TEntry e;
//   zip.Find("inst_files\\bin\\Vantora", e, erro) && zip.Copy(e, name, out, md5, {}, outFailed, erro);
//
// A link entry is refused, so that extracting never plants one.
#include <QCryptographicHash>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <functional>

struct zip; // libzip's zip_t

namespace mirnel {

class TkvZipReader
{
public:
    TkvZipReader() = default;
    ~TkvZipReader();
    TkvZipReader(const TkvZipReader &) = delete;
    TkvZipReader &operator=(const TkvZipReader &) = delete;

    bool Open(const QString &aLocal, QString &aErro);
    // The archive that fills aSize bytes of aLocal from aOffset (a package appended to a program),
    // read where it lies.
    bool Open(const QString &aLocal, qint64 aOffset, qint64 aSize, QString &aErro);
    // The entry of that name: refused when it is a link or its size is unknown. The name is looked
    // up with "/" separators first, then as written, then without letter case. Mode: the
    // permission bits a Unix entry records, else 0.
    struct TEntry
    {
        std::uint64_t Index = 0;
        std::uint64_t Size = 0;
        quint32 Mode = 0;
    };
    bool Find(const QString &aName, TEntry &aEntry, QString &aErro);
    // The entry's bytes into aOut piece by piece, each piece through aHash on its way, so an entry
    // of any size costs one piece of memory. False with the reason when the entry does not read
    // back whole (aOutFailed when it was aOut that refused a piece).
    bool Copy(const TEntry &aEntry, const QString &aName, QIODevice &aOut, QCryptographicHash &aHash,
              const std::function<void(qint64)> &aOnPiece, bool &aOutFailed, QString &aErro);

    int WriteErrno = 0; // of the write that aOut refused

private:
    bool Failed(const QString &aLocal, int aCode, QString &aErro); // false, with libzip's reason
    zip *FZip = nullptr;
};

} // namespace mirnel
