/*
 * Turns an installer engine into a finished installer by copying it and appending a configuration,
 * two zip packages, a list for each package and some pictures as resources. Pack drives the work:
 * ReadConfig delivers the configuration as GBK bytes, the ini keys supply the source paths, and
 * buildPackage hashes those files, writes their list lines and hands the entries to WriteZip. An
 * entry name made by EntryOf is also what ZipFileOf turns into the list's path, so archive and
 * list agree. Intermediate files live in one temporary folder, and failures travel up as false
 * with a text in aErro, the first one ending the run.
 */
#include "tools/packer/KvPacker.h"

#include "installer/kvCommondUtils.h"
#include "installer/kvInifiles.h"
#include "os/AnsiCodePage.h"
#include "os/Resources.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <algorithm>
#include <sys/stat.h>
#include <zip.h>

namespace mirnel::packer {
namespace {

// Where the packages were laid out on the packing machine; only the text after the marker counts.
const QString KPackRoot = QStringLiteral("C:\\KvPack\\");

// Maps a Windows source path to a file below aFolder: with the folder /in, "C:\App\bin\a.exe"
// becomes /in/App/bin/a.exe. The drive letter is dropped, so the same path on C: and D: leads to
// one local file.
QString localOf(const QString &aFolder, const QString &aSource)
{
    QString rel = aSource;
    if (rel.size() >= 2 && rel.at(1) == QLatin1Char(':'))
        rel = rel.mid(2);
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // QDir::filePath returns an absolute path unchanged, so a leading slash left here would make
    // it ignore aFolder.
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return QDir(aFolder).filePath(rel);
}

bool readFile(const QString &aFile, QByteArray &aData, QString &aErro)
{
    QFile f(aFile);
    if (!f.open(QIODevice::ReadOnly)) {
        aErro = QStringLiteral("cannot read ") + aFile + QStringLiteral(": ") + f.errorString();
        return false;
    }
    aData = f.readAll();
    return true;
}

// The MD5 of a file, read piece by piece.
bool fileMd5(const QString &aFile, QByteArray &aMd5, QString &aErro)
{
    QFile f(aFile);
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f)) {
        aErro = QStringLiteral("cannot read ") + aFile + QStringLiteral(": ") + f.errorString();
        return false;
    }
    // Hex digits come out in lower case, the same form PackageListLine produces.
    aMd5 = hash.result().toHex();
    return true;
}

// The source path stands before the "=" like an ini key, and the fields after it each end in a
// semicolon. The time is written in whatever time zone aTime carries, which is local time for a
// file's lastModified.
QString listLine(const QString &aSource, const QString &aZipFile, const QByteArray &aMd5Hex, const QDateTime &aTime)
{
    return aSource + QStringLiteral("=zipfile:") + aZipFile + QStringLiteral(";filemd5:") +
           QString::fromLatin1(aMd5Hex) + QStringLiteral(";lastwritetime:") +
           aTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(';');
}

// Blank values are dropped here, so callers can pass a setting that may be absent. Paths differing
// only in case count as one, as on Windows; the first spelling and the order of arrival are kept.
void addUnique(QStringList &aList, const QString &aValue)
{
    if (!aValue.trimmed().isEmpty() && !aList.contains(aValue.trimmed(), Qt::CaseInsensitive))
        aList << aValue.trimmed();
}

// Builds one package and its list from the source paths.
bool buildPackage(const QString &aMarker, const QStringList &aSources, const QString &aFolder, const QString &aZip,
                  QByteArray &aList, QString &aErro)
{
    // Entries carry paths, not contents: each file is read here for its MD5 and again when
    // WriteZip closes the archive, so it must not change in between.
    QList<TPackEntry> entries;
    QString list;
    for (const QString &source : aSources) {
        const QString file = localOf(aFolder, source);
        TPackEntry e;
        e.File = file;
        QByteArray md5;
        if (!fileMd5(file, md5, aErro))
            return false;
        struct stat st;
        if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
            aErro = QStringLiteral("not a file: ") + file;
            return false;
        }
        if (st.st_size == 0) {
            aErro = QStringLiteral("empty file (the engine refuses it): ") + file;
            return false;
        }
        // Keeps the permission bits and drops the file type: 0100755 becomes 0755. WriteZip puts
        // the regular-file type back when it stores the mode.
        e.Mode = quint32(st.st_mode) & 07777;
        e.Name = EntryOf(aMarker, source);
        e.Time = QFileInfo(file).lastModified();
        // Each line gets its own CRLF, so a package without sources has an entirely empty list.
        list += listLine(source, ZipFileOf(e.Name), md5, e.Time) + QStringLiteral("\r\n");
        entries << e;
    }
    aList = os::AnsiEncode(list);
    return WriteZip(aZip, entries, aErro);
}

} // namespace

// Flattens the source path into one name below the marker: "C:\App\bin\a.dll" with "inst_files"
// gives "inst_files/App_bin_a.dll".
QString EntryOf(const QString &aMarker, const QString &aSource)
{
    QString rel = aSource;
    if (rel.size() >= 2 && rel.at(1) == QLatin1Char(':'))
        rel = rel.mid(2);
    // Must come before the separators are replaced, or "\App" would turn into "_App".
    while (rel.startsWith(QLatin1Char('\\')) || rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    rel.replace(QLatin1Char('\\'), QLatin1Char('_')).replace(QLatin1Char('/'), QLatin1Char('_'));
    return aMarker + QLatin1Char('/') + rel;
}

// Gives the list's form of an entry name: "inst_files/App_a.dll" becomes
// "C:\KvPack\inst_files\App_a.dll". The replacement works in place, hence the copy of aEntry.
QString ZipFileOf(const QString &aEntry)
{
    return KPackRoot + QString(aEntry).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// Writes the same line as buildPackage does, for contents held in memory instead of in a file.
QString PackageListLine(const QString &aSource, const QString &aZipFile, const QByteArray &aData,
                        const QDateTime &aTime)
{
    return listLine(aSource, aZipFile, QCryptographicHash::hash(aData, QCryptographicHash::Md5).toHex(), aTime);
}

bool WriteZip(const QString &aZip, const QList<TPackEntry> &aEntries, QString &aErro)
{
    // The old archive goes first, so a failure further down does not leave it to be taken for the
    // new one.
    QFile::remove(aZip);
    if (aEntries.isEmpty()) {
        // libzip removes an archive without entries; the engine expects the empty archive itself.
        QSaveFile f(aZip);
        // A zip end record alone: the 4-byte signature and 18 zero bytes, 22 in all, stating no
        // entries, no directory and no comment.
        const QByteArray eocd = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
        if (!f.open(QIODevice::WriteOnly) || f.write(eocd) != eocd.size() || !f.commit()) {
            aErro = f.errorString();
            return false;
        }
        return true;
    }
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(aZip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) {
        aErro = QStringLiteral("cannot create ") + aZip;
        return false;
    }
    for (const TPackEntry &e : aEntries) {
        // A file is read only while the archive is closed, a piece at a time; bytes are read from
        // the list's own copy until then.
        zip_source_t *src = e.File.isEmpty() ? zip_source_buffer(z, e.Data.constData(), zip_uint64_t(e.Data.size()), 0)
                                             : zip_source_file(z, QFile::encodeName(e.File).constData(), 0, -1);
        const QByteArray name = e.Name.toUtf8();
        // Once added, the source belongs to the archive, so it is freed by hand only when adding
        // fails. An entry whose name is already present has its data replaced.
        const zip_int64_t i = src ? zip_file_add(z, name.constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        if (i < 0) {
            // The error text belongs to the archive and must be copied before zip_discard releases
            // it.
            aErro = QString::fromLocal8Bit(zip_strerror(z));
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        // zip's own default level: its pace, for an archive within a percent of the smallest.
        if (zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFLATE, 6) != 0) {
            aErro = QString::fromLocal8Bit(zip_strerror(z));
            zip_discard(z);
            return false;
        }
        // Without a valid time the entry keeps the one libzip chooses.
        if (e.Time.isValid())
            zip_file_set_mtime(z, zip_uint64_t(i), time_t(e.Time.toSecsSinceEpoch()), 0);
        // A program stays a program: the mode travels as a Unix entry's attributes.
        if (e.Mode != 0 &&
            zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, (S_IFREG | e.Mode) << 16) != 0) {
            aErro = QString::fromLocal8Bit(zip_strerror(z));
            zip_discard(z);
            return false;
        }
    }
    // The reading, compressing and writing happen in this call, so an unreadable source may show
    // up only now. A failed close leaves the archive open, which is why it still has to be
    // discarded.
    if (zip_close(z) != 0) {
        aErro = QString::fromLocal8Bit(zip_strerror(z));
        zip_discard(z);
        return false;
    }
    return true;
}

namespace {

// The first line (from 1) where two texts differ.
int firstDifferentLine(const QString &a, const QString &b)
{
    // Comparing "a\nb" with "a\n?" gives 2. If the loop finds no difference, the number of the
    // first text's last line is returned.
    const QStringList la = a.split(QLatin1Char('\n')), lb = b.split(QLatin1Char('\n'));
    for (int i = 0; i < la.size(); ++i)
        if (i >= lb.size() || la.at(i) != lb.at(i))
            return i + 1;
    return int(la.size());
}

bool validUtf8(const QByteArray &aBytes, QString &aText)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder works lazily: this assignment runs it, so hasError has an answer only
    // afterwards. A leading byte-order mark does not reach aText.
    aText = decoder(aBytes);
    return !decoder.hasError();
}

int firstBadUtf8Line(const QByteArray &aBytes)
{
    // Splitting the raw bytes is possible because a newline byte never occurs inside a multi-byte
    // UTF-8 character.
    const QList<QByteArray> lines = aBytes.split('\n');
    QString text;
    for (int i = 0; i < lines.size(); ++i)
        if (!validUtf8(lines.at(i), text))
            return i + 1;
    return int(lines.size());
}

} // namespace

// Delivers the configuration as GBK, whatever it was written in. A switch or a byte-order mark
// settles the encoding; otherwise bytes that are not UTF-8 are tried as GBK, and pure ASCII passes
// because it reads the same in both. Non-ASCII bytes that form valid UTF-8 might be GBK too, so
// the user has to say which.
bool ReadConfig(const TPackOptions &aOptions, QByteArray &aGbk, QString &aErro)
{
    QByteArray bytes;
    if (!readFile(aOptions.Config, bytes, aErro))
        return false;
    const QString file = aOptions.Config;
    if (aOptions.Utf8Config && aOptions.GbkConfig) {
        aErro = QStringLiteral("--utf8-config and --gbk-config exclude each other");
        return false;
    }
    QString text;
    const bool utf8 = validUtf8(bytes, text);
    // A byte-order mark says it as well as the switch does.
    const bool saidUtf8 = aOptions.Utf8Config || (!aOptions.GbkConfig && bytes.startsWith("\xEF\xBB\xBF"));
    if (aOptions.GbkConfig || (!saidUtf8 && !utf8)) {
        if (!os::AnsiDecodeStrict(bytes, text)) {
            aErro = file + (aOptions.GbkConfig ? QStringLiteral(" is not GBK text")
                                               : QStringLiteral(" is neither UTF-8 nor GBK text"));
            return false;
        }
        // GBK input is packed byte for byte; the decoding above serves only as a check.
        aGbk = bytes;
        return true;
    }
    if (!utf8) {
        aErro = file + QStringLiteral(" is not UTF-8 text (line ") + QString::number(firstBadUtf8Line(bytes)) +
                QStringLiteral(")");
        return false;
    }
    // The cast matters where char is signed: a byte such as 0xE4 would be negative and pass for
    // ASCII.
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
    if (!saidUtf8 && !ascii) {
        aErro = file + QStringLiteral(" is valid UTF-8 with non-ASCII text; say how it is written: --utf8-config "
                                      "(it is packed as GBK) or --gbk-config");
        return false;
    }
    aGbk = os::AnsiEncode(text);
    // GBK has no place for some characters: they would come out as "?" without a word.
    const QString back = os::AnsiDecode(aGbk);
    if (back != text) {
        aErro = file + QStringLiteral(" holds text that GBK cannot hold (line ") +
                QString::number(firstDifferentLine(text, back)) + QStringLiteral(")");
        return false;
    }
    return true;
}

bool Pack(const TPackOptions &aOptions, QString &aErro)
{
    // Holds the configuration, both archives and the unfinished installer; whatever is still
    // inside is deleted on every return.
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        aErro = QStringLiteral("no temporary folder");
        return false;
    }
    QByteArray config;
    if (!ReadConfig(aOptions, config, aErro))
        return false;
    QString configFile;
    {
        configFile = tmp.filePath(QStringLiteral("soft_config.ini"));
        // The surrounding block closes the file, and so flushes it, before TIniFile is given its
        // path.
        QFile f(configFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(config) != config.size()) {
            aErro = QStringLiteral("cannot write ") + configFile;
            return false;
        }
    }
    const TIniFile ini(configFile);
    // Without a fixed id every engine run would invent a new one and never find its installation.
    if (ini.ReadString(QStringLiteral("Main"), QStringLiteral("AppGuid"), QString()).trimmed().isEmpty()) {
        aErro = QStringLiteral("the configuration has no [Main] AppGuid");
        return false;
    }
    // Decides only the markers of the two packages; a missing value counts as an ordinary
    // installation.
    const bool uninstall = ini.ReadString(QStringLiteral("Main"), QStringLiteral("AppInstallType"), QString())
                               .compare(QLatin1String("uninstall"), Qt::CaseInsensitive) == 0;

    QStringList packSources, appSources, sections, keys;
    ini.ReadSections(sections);
    for (const QString &s : sections) {
        if (!s.endsWith(QLatin1String("_files"), Qt::CaseInsensitive))
            continue;
        ini.ReadSection(s, keys);
        // The source path is taken from the key by GetTagStr; the key's value is not read. A file
        // named in several sections is packed once.
        for (const QString &k : keys)
            addUnique(packSources, TkvLib::GetTagStr(k, QString()));
    }
    addUnique(packSources, ini.ReadString(QStringLiteral("Main"), QStringLiteral("AppUninstExeFile"), QString()));
    QList<QPair<QString, QString>> pictures; // the start page's, carried as resources
    for (const char *s : {"app_res", "slider_imgs", "uninst_slider_imgs"}) {
        ini.ReadSection(QLatin1String(s), keys);
        for (const QString &k : keys) {
            const QString v = ini.ReadString(QLatin1String(s), k, QString());
            // These two pictures stay out of the application package and become resources named
            // after their keys.
            if (k.compare(QLatin1String("res_inst_back_img"), Qt::CaseInsensitive) == 0 ||
                k.compare(QLatin1String("res_uninst_back_img"), Qt::CaseInsensitive) == 0)
                pictures << qMakePair(k, localOf(aOptions.Files, v));
            else
                addUnique(appSources, v);
        }
    }
    addUnique(appSources, ini.ReadString(QStringLiteral("Main"), QStringLiteral("AppAgreementFile"), QString()));
    // Only the exact value "down" keeps the setup file out; a missing style packs it, provided a
    // file is named.
    if (ini.ReadString(QStringLiteral("Main"), QStringLiteral("AppDotNetSetupStyle"), QString()) !=
        QLatin1String("down"))
        addUnique(appSources, ini.ReadString(QStringLiteral("Main"), QStringLiteral("AppDotNetSetupFile"), QString()));

    // The packages and the pictures go from their files into the installer a piece at a time.
    os::ResourceList res;
    os::ResourceFileList files;
    res.emplace_back(QStringLiteral("soft_config"), config);
    QByteArray list;
    const QString packZip = tmp.filePath(QStringLiteral("pack.zip")), appZip = tmp.filePath(QStringLiteral("app.zip"));
    // EmptyInstallPackage passes no sources, so both resources still exist: an archive without
    // entries and an empty list.
    if (!buildPackage(uninstall ? QStringLiteral("uninst_files") : QStringLiteral("inst_files"),
                      aOptions.EmptyInstallPackage ? QStringList() : packSources, aOptions.Files, packZip, list, aErro))
        return false;
    files.emplace_back(QStringLiteral("soft_pack_files"), packZip);
    res.emplace_back(QStringLiteral("soft_pack_files_cfg"), list);
    if (!buildPackage(uninstall ? QStringLiteral("app_uninst_files") : QStringLiteral("app_inst_files"), appSources,
                      aOptions.Files, appZip, list, aErro))
        return false;
    files.emplace_back(QStringLiteral("soft_app_files"), appZip);
    res.emplace_back(QStringLiteral("soft_app_files_cfg"), list);
    for (const auto &r : pictures + aOptions.Resources) {
        // Checked before the engine is copied, so that the message can name the missing file.
        if (!QFileInfo(r.second).isFile()) {
            aErro = QStringLiteral("cannot read ") + r.second;
            return false;
        }
        files.emplace_back(r.first, r.second);
    }

    const QString out = tmp.filePath(QStringLiteral("installer"));
    if (!QFile::copy(aOptions.Engine, out)) {
        aErro = QStringLiteral("cannot copy the engine ") + aOptions.Engine;
        return false;
    }
    // The copy takes over the engine's permissions, and a read-only engine would otherwise give a
    // file that cannot be appended to.
    QFile::setPermissions(out, QFile::permissions(out) | QFile::WriteOwner);
    if (!os::AppendResources(out, res, files, aErro))
        return false;
    // QFile::rename does not overwrite, so the old output has to go. It goes this late so that a
    // failure in any earlier step leaves it in place.
    QFile::remove(aOptions.Output);
    // Moved, not copied again, where the temporary folder is on the same disk.
    if (!QFile::rename(out, aOptions.Output)) {
        aErro = QStringLiteral("cannot write ") + aOptions.Output;
        return false;
    }
    return true;
}

} // namespace mirnel::packer
