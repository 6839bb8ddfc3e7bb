/*
 * Reads a zip archive in three steps: open it, look an entry up, stream the entry out. Find and
 * Copy use the handle that Open stored without testing it, so they may run only after an Open that
 * returned true. Find fills the TEntry whose index and size steer Copy. Failures come back as
 * false, with a text in aErro except when the output device refused a write, where aOutFailed and
 * WriteErrno tell the reason.
 */
#include "installer/kvZipReader.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <zip.h>

namespace mirnel {

TkvZipReader::~TkvZipReader()
{
    // zip_discard closes the archive without writing anything back, which suits a read-only
    // handle; it must not be given null.
    if (FZip)
        zip_discard(FZip);
}

bool TkvZipReader::Open(const QString &aLocal, QString &aErro)
{
    int code = 0;
    // ZIP_CHECKCONS makes libzip check the archive's structure more strictly at opening, so an
    // inconsistent one fails here and not in the middle of a copy.
    FZip = zip_open(QFile::encodeName(aLocal).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    return FZip || Failed(aLocal, code, aErro);
}

bool TkvZipReader::Open(const QString &aLocal, qint64 aOffset, qint64 aSize, QString &aErro)
{
    // libzip takes a length of 0 for "to the end of the file".
    if (aOffset < 0 || aSize <= 0)
        return Failed(aLocal, ZIP_ER_NOZIP, aErro);
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t *src =
        zip_source_file_create(QFile::encodeName(aLocal).constData(), zip_uint64_t(aOffset), zip_int64_t(aSize), &ze);
    if (src) {
        FZip = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
        // A successful open hands the source over to the archive, which frees it later. After a
        // failed open it still belongs to this method.
        if (!FZip)
            zip_source_free(src);
    }
    const int code = zip_error_code_zip(&ze);
    zip_error_fini(&ze);
    return FZip || Failed(aLocal, code, aErro);
}

// Returns false in every case, so that both Open methods can end with "FZip || Failed(...)".
bool TkvZipReader::Failed(const QString &aLocal, int aCode, QString &aErro)
{
    // libzip says "No such file" of a file that is there when an entry of its directory
    // declares a 64-bit size without the record that carries it.
    if (aCode == ZIP_ER_NOENT && QFileInfo::exists(aLocal)) {
        aErro = QStringLiteral("压缩包目录已损坏（文件记录的大小无效）：") + aLocal;
        return false;
    }
    zip_error_t ze;
    zip_error_init_with_code(&ze, aCode);
    aErro = QStringLiteral("压缩包目录无法读取：") + QString::fromLocal8Bit(zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return false;
}

bool TkvZipReader::Find(const QString &aName, TEntry &aEntry, QString &aErro)
{
    aEntry = TEntry();
    zip_int64_t index = -1;
    // The outer loop is the letter case, the inner one the separator, so an exact match in either
    // spelling wins over a match that ignores case. Once index is 0 or more, the remaining rounds
    // do nothing.
    for (const zip_flags_t flags : {zip_flags_t(0), zip_flags_t(ZIP_FL_NOCASE)})
        for (const QString &n : {QString(aName).replace(QLatin1Char('\\'), QLatin1Char('/')), aName})
            if (index < 0)
                index = zip_name_locate(FZip, n.toUtf8().constData(), flags | ZIP_FL_ENC_GUESS);
    if (index < 0) {
        aErro = QStringLiteral("压缩包中没有文件") + aName;
        return false;
    }
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    // A Unix entry keeps its st_mode in the upper 16 bits: 0120777 masked with S_IFMT gives
    // 0120000, a symbolic link. If the attributes can't be read, opsys stays 0 and the entry
    // passes as one without a Unix mode.
    if (zip_file_get_external_attributes(FZip, zip_uint64_t(index), 0, &opsys, &attr) == 0 && opsys == ZIP_OPSYS_UNIX &&
        ((attr >> 16) & S_IFMT) == S_IFLNK) {
        aErro = QStringLiteral("压缩包中的链接不能释放：") + aName;
        return false;
    }
    // Drops the file type and keeps the permission bits: 0100755 becomes 0755.
    if (opsys == ZIP_OPSYS_UNIX)
        aEntry.Mode = (attr >> 16) & 07777;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(FZip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        aErro = QStringLiteral("压缩包中的文件大小无效：") + aName;
        return false;
    }
    aEntry.Index = zip_uint64_t(index);
    aEntry.Size = st.size;
    return true;
}

// Bytes reach aOut and aHash before the entry's checksum is known, so after a false result both
// may hold part of the entry and must not be used as the file.
bool TkvZipReader::Copy(const TEntry &aEntry, const QString &aName, QIODevice &aOut, QCryptographicHash &aHash,
                        const std::function<void(qint64)> &aOnPiece, bool &aOutFailed, QString &aErro)
{
    aOutFailed = false;
    WriteErrno = 0;
    zip_file_t *f = zip_fopen_index(FZip, aEntry.Index, 0);
    if (!f) {
        aErro = QString::fromLocal8Bit(zip_strerror(FZip));
        return false;
    }
    QByteArray piece(qsizetype(256 * 1024), Qt::Uninitialized);
    zip_uint64_t done = 0;
    while (done < aEntry.Size) {
        // The request is capped at what the entry still owes: 600 KB is asked for as 256, 256 and
        // 88 KB.
        const zip_int64_t n =
            zip_fread(f, piece.data(), std::min<zip_uint64_t>(zip_uint64_t(piece.size()), aEntry.Size - done));
        if (n <= 0)
            break;
        aHash.addData(QByteArrayView(piece.constData(), qsizetype(n)));
        if (aOut.write(piece.constData(), n) != n) {
            // Saved at once, because closing the entry may change errno.
            WriteErrno = errno;
            aOutFailed = true;
            zip_fclose(f);
            return false;
        }
        done += zip_uint64_t(n);
        if (aOnPiece)
            aOnPiece(qint64(done));
    }
    // A short or damaged entry fails its length or checksum here; an entry that simply ends
    // early is no error to libzip ("No error"), so its lengths are the reason.
    char extra = 0;
    // The one-byte read past the recorded size has to return 0: a 1 means there is more data than
    // recorded, a negative value a read or checksum error. It is skipped for a short entry, so the
    // error of the loop's last read is still there to report.
    const bool ok = done == aEntry.Size && zip_fread(f, &extra, 1) == 0;
    if (!ok) {
        if (zip_error_code_zip(zip_file_get_error(f)) != ZIP_ER_OK)
            aErro = QString::fromLocal8Bit(zip_file_strerror(f));
        else if (done < aEntry.Size)
            aErro = QStringLiteral("压缩包中的文件数据不完整：") + aName + QStringLiteral("（应为") +
                    QString::number(aEntry.Size) + QStringLiteral("字节，只有") + QString::number(done) +
                    QStringLiteral("字节）");
        else
            aErro = QStringLiteral("压缩包中的文件比记录的大：") + aName;
    }
    zip_fclose(f);
    return ok;
}

} // namespace mirnel
