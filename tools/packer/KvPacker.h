#pragma once
// The packer: builds an installer from a configuration file and a folder of files. It zips the
// install and the application package, writes their package lists (each file's MD5 and time) and
// appends them with the configuration and the other resources to a copy of the engine.
//
// The folder mirrors the packing machine: the configuration's source path "D:\build\Vantora.exe"
// is the file "<folder>/build/Vantora.exe" (drive dropped, "\" as "/").
//   install package: the head of every key of every [<group>_files] section, and AppUninstExeFile;
//   application package: the pictures of [app_res] (but the start page's, "res_inst_back_img" and
//   "res_uninst_back_img", which become resources of their key's name), [slider_imgs],
//   [uninst_slider_imgs], the AppAgreementFile and a packaged AppDotNetSetupFile.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace mirnel::packer {

struct TPackEntry
{
    QString Name; // with "/"
    QByteArray Data;
    QDateTime Time;
    // When set, the bytes are this file's, read while the archive is written (Data unused).
    QString File = QString();
    // Permission bits of the packed file, kept in the entry's Unix attributes; 0: none recorded.
    quint32 Mode = 0;
};

struct TPackOptions
{
    QString Engine;                           // the engine program to copy
    QString Config;                           // the configuration (GBK INI text)
    QString Files;                            // the mirrored folder of files
    QString Output;                           // the installer to write
    QList<QPair<QString, QString>> Resources; // further resources: name and file
    bool EmptyInstallPackage = false;         // an uninstaller carries no install package
    // How the configuration's text is written: said by the caller, since a GBK file and a UTF-8
    // file can both be read either way. Unsaid, only a text that cannot be UTF-8 is taken as GBK.
    bool Utf8Config = false; // the file is UTF-8; it is packed as GBK
    bool GbkConfig = false;  // the file is GBK already
};

// The configuration as the engine reads it (GBK text). False with the reason for a text that is not
// what it is said to be, one GBK cannot hold, or valid UTF-8 with non-ASCII bytes that nobody said
// is UTF-8 or GBK.
bool ReadConfig(const TPackOptions &aOptions, QByteArray &aGbk, QString &aErro);

// False with a readable reason; nothing is left at Output then.
bool Pack(const TPackOptions &aOptions, QString &aErro);

// A zip of the entries at zip's default level (an empty list gives the 22 bytes of an empty
// archive). Entries of files are streamed from them: memory stays flat in the package's size.
bool WriteZip(const QString &aZip, const QList<TPackEntry> &aEntries, QString &aErro);
// "<source>=zipfile:<zipfile>;filemd5:<md5>;lastwritetime:<time>;"
QString PackageListLine(const QString &aSource, const QString &aZipFile, const QByteArray &aData,
                        const QDateTime &aTime);
// The entry of a source path in a package whose folder marker is aMarker ("inst_files",
// "uninst_files", "app_inst_files", "app_uninst_files"): the path without drive, "\" as "_".
QString EntryOf(const QString &aMarker, const QString &aSource);
// The package list's "zipfile:" value of an entry.
QString ZipFileOf(const QString &aEntry);

} // namespace mirnel::packer
