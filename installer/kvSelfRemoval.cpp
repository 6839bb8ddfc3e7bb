// The uninstaller's removal of itself and, after a complete uninstall, of its install folder: a
// detached helper (the engine with KSelfDeleteSwitch) that waits for the uninstaller to end.
#include "installer/kvCommondUtils.h"

#include "installer/kvJournal.h"
#include "installer/kvPathHelpers.h"
#include "os/AnsiCodePage.h"
#include "os/Drives.h"
#include "os/Mounts.h"
#include "os/Paths.h"
#include "os/Process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace mirnel {

QString TkvLib::SelfDeleteBatchText(const QString &aFile, bool aDeep, const QString &aFolder, const QString &aBatch)
{
    const QString q = QStringLiteral("\"");
    QStringList lines{QStringLiteral("@echo off"),
                      QStringLiteral("choice /t 3 /d y /n"),
                      QStringLiteral("set var=0"),
                      QStringLiteral(":loop_file"),
                      QStringLiteral("set /a var+=1"),
                      QStringLiteral("del ") + q + aFile + q,
                      QStringLiteral("if %var% lss 10 goto loop_file")};
    if (aDeep)
        lines << QStringLiteral("set var=0") << QStringLiteral(":loop_dir") << QStringLiteral("set /a var+=1")
              << QStringLiteral("rd/s/q ") + q + aFolder + q << QStringLiteral("if %var% lss 10 goto loop_dir");
    lines << QStringLiteral("del ") + q + aBatch + q;
    QString text;
    for (const QString &l : lines)
        text += l + QStringLiteral("\r\n\r\n");
    return text;
}

bool TkvLib::WriteSelfDeleteBatch(const QString &aFile, bool aDeep, const QString &aFolder)
{
    return WriteSelfDeleteBatch(aFile, aDeep, aFolder, QString());
}

bool TkvLib::WriteSelfDeleteBatch(const QString &aFile, bool aDeep, const QString &aFolder, const QString &aJournal)
{
    const QString batch =
        GetWindowsPath().left(1) + QStringLiteral(":\\") + detail::ExtractFileName(aFile) + QStringLiteral(".bat");
    const QString localBatch = os::LocalPath(batch);
    const QString localFile = os::LocalPath(aFile);
    const QString localFolder = aFolder.isEmpty() ? QString() : os::LocalPath(aFolder);
    if (localBatch.isEmpty() || localFile.isEmpty())
        return false;
    {
        QFile f(localBatch);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(os::AnsiEncode(SelfDeleteBatchText(aFile, aDeep && !aFolder.isEmpty(), aFolder, batch))) < 0)
            return false;
    }
    if (!QFileInfo::exists(localBatch))
        return false;
    // The batch is the record of what goes; the engine itself does the work, without a shell.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QString erro;
    QStringList args{QLatin1String(KSelfDeleteSwitch),
                     QString::number(::getpid()),
                     localFile,
                     (aDeep && !localFolder.isEmpty()) ? QStringLiteral("1") : QStringLiteral("0"),
                     localFolder,
                     localBatch};
    if (!aJournal.isEmpty())
        args << aJournal;
    return os::StartProcess(self, args, false, erro);
}

bool TkvLib::SafeToRemoveFolder(const QString &aLocalFolder)
{
    if (aLocalFolder.isEmpty() || !QDir::isAbsolutePath(aLocalFolder))
        return false;
    const QString folder = QDir::cleanPath(aLocalFolder);
    const QFileInfo fi(folder);
    if (!fi.isDir() || fi.isSymLink() || fi.canonicalFilePath() != folder)
        return false;
    const auto within = [](const QString &aInner, const QString &aOuter) {
        return aInner == aOuter || aInner.startsWith(aOuter + QLatin1Char('/'));
    };
    if (folder == QLatin1String("/") || folder.count(QLatin1Char('/')) < 2)
        return false;
    for (const QString &keep : {QDir::homePath(), QDir::cleanPath(os::InstallerRoot())}) {
        const QString k = QFileInfo(keep).canonicalFilePath().isEmpty() ? keep : QFileInfo(keep).canonicalFilePath();
        if (!k.isEmpty() && within(k, folder))
            return false;
    }
    // A drive of the installer root, and any folder directly under /home.
    const QString parent = QFileInfo(folder).path();
    const QString root = QFileInfo(os::InstallerRoot()).canonicalFilePath();
    if ((!root.isEmpty() && parent == root) || parent == QLatin1String("/home"))
        return false;
    struct stat own, up;
    if (::stat(QFile::encodeName(folder).constData(), &own) != 0 ||
        ::stat(QFile::encodeName(parent).constData(), &up) != 0 || own.st_dev != up.st_dev)
        return false;
    // A bind mount of a folder of the same disk has its parent's device.
    return !os::MountPoints().contains(folder);
}

int TkvLib::RunSelfDeleteHelper(const QStringList &aArgs, int aMaxWait)
{
    if (aArgs.size() < 5)
        return 2;
    const qint64 pid = aArgs.at(0).toLongLong();
    const QString file = aArgs.at(1), folder = aArgs.at(3), batch = aArgs.at(4);
    const bool deep = aArgs.at(2) == QLatin1String("1");
    // The log keeps the program's name once the program file is gone: read now, it is kept.
    const QString logName = detail::ProgramName();
    // The uninstaller first has to end and let go of its files.
    // An ended process its parent has not reaped yet counts as ended.
    const auto runs = [pid] {
        return !os::ProcessEnded(pid);
    };
    for (int waited = 0; runs() && waited < aMaxWait; waited += 100)
        Delay(100);
    for (int i = 0; i < 10 && QFileInfo::exists(file); ++i) {
        QFile::remove(file);
        if (QFileInfo::exists(file))
            Delay(300);
    }
    int rc = QFileInfo::exists(file) ? 1 : 0;
    // The journal of the finished uninstall waited for the program to go: what it leaves for later
    // (the files and folders the runs made) goes now. One a new run holds is left to it.
    if (rc == 0 && aArgs.size() > 5 && aArgs.at(5).endsWith(QLatin1String(".txt")) &&
        QFileInfo(aArgs.at(5)).fileName().startsWith(QLatin1String("journal_")))
        TkvJournal::Recover(aArgs.at(5));
    // The journal may have taken the folder already.
    if (deep && QFileInfo::exists(folder)) {
        if (SafeToRemoveFolder(folder)) {
            QStringList kept;
            for (int i = 0; i < 10 && kept.isEmpty() && QFileInfo::exists(folder); ++i)
                DeleteDirTree(folder, kept);
            // Beside the journal, where the uninstall logged.
            if (aArgs.size() > 5)
                for (const QString &k : kept)
                    Log(TkvJournal::MountKeptText(k), logName, QFileInfo(aArgs.at(5)).absolutePath());
            if (QFileInfo::exists(folder))
                rc = 1;
        } else {
            rc = 1;
        }
    }
    if (!batch.isEmpty() && batch.endsWith(QLatin1String(".bat"), Qt::CaseInsensitive))
        QFile::remove(batch);
    return rc;
}

} // namespace mirnel
