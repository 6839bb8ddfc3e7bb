/*
 * Fetches a release's file list, downloads the listed files and replaces the installed ones so
 * that a content failure can be undone. Check fills the lists in the shared state; Update closes
 * the listed programs and starts a worker thread, DoUpdate, which loads files into temp/ and
 * verifies them. When all of them are ready, UpdateTmpFiles replaces them one by one with backups
 * and a journal, and Finish then starts the listed programs. The updater's own file is laid beside
 * itself as "_New" and swapped in by SelfUpdateAtExit. The shared lists are reached through lock
 * guards.
 */
#include "updater/UpdateUtil.h"

#include "os/Paths.h"
#include "updater/KvLibUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace relupa {
namespace {

QString OK(bool aOk)
{
    return aOk ? QStringLiteral("成功") : QStringLiteral("失败");
}

QString What(const std::exception &e)
{
    return QString::fromLocal8Bit(e.what());
}

// Text that StrToDateTime rejects gives the present moment, so a malformed server date still
// yields a usable stamp.
QDateTime ParseOrNow(const QString &aText)
{
    QDateTime t;
    if (!TkvLib::StrToDateTime(aText, t))
        t = QDateTime::currentDateTime();
    return t;
}

// A file the release adds arrives without the execute bit; one that starts like a program (an ELF
// image or a script with its interpreter line) gets it wherever it may be read.
bool LooksLikeProgram(const QString &aFile)
{
    QFile f(aFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Four bytes cover the ELF mark and two the interpreter mark. A shorter or empty file gives a
    // shorter head, which simply matches neither.
    const QByteArray head = f.read(4);
    return head.startsWith("\177ELF") || head.startsWith("#!");
}

// Mirrors each read bit into the execute bit of the same class: mode 0644 becomes 0755 and 0640
// becomes 0750, so nobody who could not read the file gains the right to run it.
bool MakeExecutable(const QString &aFile)
{
    QFileDevice::Permissions p = QFile::permissions(aFile);
    if (p & QFileDevice::ReadOwner)
        p |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (p & QFileDevice::ReadGroup)
        p |= QFileDevice::ExeGroup;
    if (p & QFileDevice::ReadOther)
        p |= QFileDevice::ExeOther;
    return QFile::setPermissions(aFile, p);
}

// The comparison works on the cleaned absolute text and ignores case. Symbolic links are not
// resolved, so two names that reach one file through a link count as different.
bool SamePath(const QString &a, const QString &b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath())
               .compare(QDir::cleanPath(QFileInfo(b).absoluteFilePath()), Qt::CaseInsensitive) == 0;
}

// Writes beside the destination and renames over it, so the destination is either the old file or
// the whole new one, and a running program file can be replaced. The copy keeps the source's
// last-write time; the permission bits stay those of the file it replaces.
bool CopyFileOver(const QString &aSrc, const QString &aDst)
{
    const QFileInfo si(aSrc);
    const QFileInfo di(aDst);
    if (!si.isFile() || di.isDir())
        return false;
    QFile in(aSrc);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The part file lies in the destination's own folder because rename replaces a file only
    // within one file system.
    const QString part = aDst + QStringLiteral(".relupa-part");
    QFile::remove(part);
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool ok = true;
    QByteArray buf(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buf.data(), buf.size());
        // A read gives -1 on an error and 0 at the end of the file. Both end the loop, but only
        // the error clears ok, so a half-read source is never renamed into place.
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // A short write, as on a full disk, counts as a failure.
        if (out.write(buf.constData(), n) != n) {
            ok = false;
            break;
        }
    }
    // flush hands Qt's buffer to the system and fsync forces it to the disk. Both must come before
    // the rename, or a power cut could leave the final name on data that was never written.
    ok = ok && out.flush() && ::fsync(out.handle()) == 0;
    // Where no destination exists yet, there is no mode to keep and the source's bits are used.
    ok = ok && out.setPermissions(di.exists() ? di.permissions() : si.permissions());
    // The time is set after the last write, since a later write would move it again.
    ok = ok && out.setFileTime(si.lastModified(), QFileDevice::FileModificationTime);
    out.close();
    // The rename switches the name in one step. If it or an earlier step failed, the part file is
    // removed and the destination has not been touched.
    ok = ok && std::rename(QFile::encodeName(part).constData(), QFile::encodeName(aDst).constData()) == 0;
    if (!ok)
        QFile::remove(part);
    return ok;
}

// The address of a file below the host. Every byte of a name that is not unreserved is
// percent-encoded (UTF-8), so "%", "#", "?" or a blank in a name reach the server as part of it.
QString FileUrl(const QString &aHost, const QString &aSourceFile)
{
    // The path is split before encoding, so the slashes stay separators: "a b/c#1.dll" becomes
    // "a%20b/c%231.dll". The host is put in front as it stands, with no slash added between the
    // two.
    QStringList parts = os::FromWindowsPath(aSourceFile).split(QLatin1Char('/'));
    for (QString &p : parts)
        p = QString::fromLatin1(QUrl::toPercentEncoding(p));
    return aHost + parts.join(QLatin1Char('/'));
}

} // namespace

// Adds the offset a download started from to the bytes read since, counting negative inputs as 0
// and capping the sum at a known end. Start 100, read 50 and end 120 give 120; with end 0, meaning
// unknown here, the result is 150.
qint64 FileBytesDone(qint64 aStart, qint64 aEnd, qint64 aReadCount)
{
    const qint64 done = qMax<qint64>(aStart, 0) + qMax<qint64>(aReadCount, 0);
    return aEnd > 0 ? qMin(done, aEnd) : done;
}

// Supplies the real copy, process, sleep and clock functions. Step is not set here, which is why
// TKvUpdate::Step tests it before the call.
TUpdateHooks TUpdateHooks::Default()
{
    TUpdateHooks h;
    h.CopyFile = CopyFileOver;
    h.ProcClose = [](const QString &f) {
        return TkvLib::ProcClose(f);
    };
    h.ProcCreate = [](const QString &f) {
        return TkvLib::ProcCreate(f);
    };
    h.ProcShellEx = [](const QString &f) {
        return TkvLib::ProcShellEx(f);
    };
    h.Pause = [](int aMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(aMs));
    };
    h.Ticks = &os::TickSource::System();
    return h;
}

// Hooks left empty are filled in one by one, so a caller may replace a single one. The rest of the
// class calls these without testing them. FTargetDir starts as the program folder and stays so
// until Check sets another.
TKvUpdate::TKvUpdate(TSyncObj &aState, TUpdateHooks aHooks)
    : FState(aState)
    , FHooks(std::move(aHooks))
    , FUpdateXML(std::make_unique<TKvUpdateXML>(aState))
    , FSelfPath(RunningProgramPath())
    , FTargetDir(TkvLib::GetCurrPath())
{
    const TUpdateHooks def = TUpdateHooks::Default();
    if (!FHooks.CopyFile)
        FHooks.CopyFile = def.CopyFile;
    if (!FHooks.ProcClose)
        FHooks.ProcClose = def.ProcClose;
    if (!FHooks.ProcCreate)
        FHooks.ProcCreate = def.ProcCreate;
    if (!FHooks.ProcShellEx)
        FHooks.ProcShellEx = def.ProcShellEx;
    if (!FHooks.Pause)
        FHooks.Pause = def.Pause;
    if (!FHooks.Ticks)
        FHooks.Ticks = def.Ticks;
}

TKvUpdate::~TKvUpdate()
{
    // Destroying a std::thread that is still joinable ends the process, and both workers use this
    // object and FState, so they must finish first.
    JoinWorkers();
}

// Linux keeps this link to the running program's image. The result is empty when the link cannot
// be resolved, and UpdateFile tests for that before it compares paths.
QString TKvUpdate::RunningProgramPath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

void TKvUpdate::JoinWorkers()
{
    // Check and Update start their threads under the same lock, so a thread object is not replaced
    // while it is being joined here. The lock stays held during the wait, and a handler that runs
    // on a worker must not call this, as a thread cannot join itself.
    std::lock_guard<std::mutex> g(FWorkerLock);
    if (FUpdateThread.joinable())
        FUpdateThread.join();
    if (FSliderThread.joinable())
        FSliderThread.join();
}

// Called after the single disk changes of the replacing pass, such as a backup, a journal entry or
// a copy, so a hook can act between two of them. Without a hook it does nothing.
void TKvUpdate::Step() const
{
    if (FHooks.Step)
        FHooks.Step();
}

void TKvUpdate::WaitWorkers()
{
    JoinWorkers();
}

// An empty result means that LocalPath refused the name, and callers must test for it before they
// use the path.
QString TKvUpdate::LocalOf(const QString &aTargetFile) const
{
    QString path;
    return TkvLib::LocalPath(FTargetDir, aTargetFile, path) ? path : QString();
}

// Downloads always go below the program folder, while LocalOf resolves against FTargetDir. The two
// roots differ once Check has been given another target.
QString TKvUpdate::TempOf(const QString &aTargetFile) const
{
    QString path;
    return TkvLib::LocalPath(TkvLib::GetCurrPath() + QStringLiteral("temp/"), aTargetFile, path) ? path : QString();
}

// The backup keeps the file's folder below the program folder, so two files of one name in
// different folders never share a backup that a rollback would need.
QString TKvUpdate::BackupOf(const QString &aTargetFile) const
{
    const QString base = QDir::cleanPath(QFileInfo(FTargetDir).absoluteFilePath()) + QLatin1Char('/');
    const QString file = QDir::cleanPath(QFileInfo(aTargetFile).absoluteFilePath());
    // With the folder /opt/kv, the file /opt/kv/bin/a.so is backed up as Backup/bin/a.so. The
    // slash at the end of base keeps /opt/kv2/a.so from counting as a file of /opt/kv; such an
    // outside file keeps its bare name only.
    const QString rel = file.startsWith(base) ? file.mid(base.size()) : QFileInfo(file).fileName();
    return TkvLib::GetCurrPath() + QStringLiteral("Backup/") + rel;
}

QString TKvUpdate::ProgramOf(const QString &aName) const
{
    // A bare name is a file of the folder and gets the same checks as any other path: a link
    // named so must not lead out of it.
    const QString name = aName.trimmed();
    QString path;
    return TkvLib::LocalPath(TkvLib::GetCurrPath(), name, path) ? path : QString();
}

// Returns true when the fetched description lists at least one file. False stands for "nothing to
// do" as well as for a failure; FCheckFailed and a filled aErro mark the failure. Exceptions from
// the fetch are turned into that same failure, so FOnAfterCheck still runs.
bool TKvUpdate::Check(QString &aErro, const QString &aTargetDir)
{
    TkvLib::Log(QStringLiteral("开始检测是否有升级..."));
    if (FOnBeforeCheck)
        FOnBeforeCheck();
    bool result = false;
    bool failed = false;
    try {
        if (FSettings.Host.isEmpty()) {
            aErro = QStringLiteral("升级主机不能为空");
            failed = true;
        } else {
            FUpdateXML->SetReadTimeout(FSettings.NetDownTimeout);
            FUpdateXML->SetTargetDir(aTargetDir.isEmpty() ? TkvLib::GetCurrPath() : aTargetDir);
            FUpdateXML->SetOnChecking([this](const void *, const QString &, const QString &, qint64 aStart, qint64 aEnd,
                                             qint64 aSize, qint64 aRead, qint64 aTimeStart, qint64 aTime, bool &Abort) {
                DoChecking(aStart, aEnd, aSize, aRead, aTimeStart, aTime, Abort);
            });
            const bool read = FUpdateXML->GetXML(FSettings.Host, aErro);
            // Read back after GetXML, because LocalOf and BackupOf must resolve names against the
            // folder the file list was made for.
            FTargetDir = FUpdateXML->TargetDir();
            if (read) {
                size_t n = 0;
                {
                    // The guard lives just for the count, so the list is free again before the
                    // slider thread and the handlers run.
                    TListGuard<TFileList> files(FState, &TSyncObj::FileListLock, &TSyncObj::FileListUnLock);
                    n = files.List().size();
                }
                if (n == 0) {
                    TkvLib::Log(QStringLiteral("检测后无待升级文件."));
                } else {
                    TkvLib::Log(QStringLiteral("检测有升级文件[") + QString::number(n) + QStringLiteral("]..."));
                    result = true;
                    if (!FSettings.OnlyCheck) {
                        // Assigning to a std::thread that is still joinable ends the process, so a
                        // slider worker from an earlier check is waited for first. Only-check mode
                        // starts none, as it must not download.
                        std::lock_guard<std::mutex> g(FWorkerLock);
                        if (FSliderThread.joinable())
                            FSliderThread.join();
                        FSliderThread = std::thread(&TKvUpdate::DownLoadSliderImg, this, FSettings.Host);
                    }
                }
            } else {
                failed = true;
            }
        }
    } catch (const std::exception &e) {
        aErro = What(e);
        failed = true;
        result = false;
    }
    // A server that cannot be reached or refuses us is no "no update": the reason is written
    // whatever IsDebug says.
    if (failed && aErro.isEmpty())
        aErro = QStringLiteral("下载升级XML失败");
    if (failed)
        TkvLib::Log(QStringLiteral("检测升级失败：") + TkvLib::ShownUrl(aErro), true);
    // Set before the handler below runs, so the handler can already tell a failed check from an
    // empty one.
    FCheckFailed = failed;
    if (FOnAfterCheck)
        FOnAfterCheck(result);
    return result;
}

void TKvUpdate::DoChecking(qint64 aStart, qint64 aEnd, qint64 aFileSize, qint64 aReadCount, qint64 aTimeStart,
                           qint64 aCurrTime, bool &Abort)
{
    if (FOnChecking)
        FOnChecking(aStart, aEnd, aFileSize, aReadCount, aTimeStart, aCurrTime, Abort);
}

// Passes the progress of one file to two handlers: FOnFileUpdate gets the file's own numbers,
// FOnUpdate those of the whole run. Abort starts from the exit flag and a handler may change it.
// Exceptions from a handler are logged and dropped, so a fault in the display does not end the
// download.
void TKvUpdate::DoFileDownload(const QString &aUrl, const QString &aFile, qint64 aStart, qint64 aEnd, qint64 aFileSize,
                               qint64 aReadCount, qint64 aTimeStart, qint64 aCurrTime, bool &Abort)
{
    Abort = FState.IsAppExit();
    try {
        if (FOnFileUpdate)
            FOnFileUpdate(aUrl, aFile, aStart, aEnd, aFileSize, aReadCount, aTimeStart, aCurrTime, Abort);
    } catch (const std::exception &e) {
        TkvLib::Log(QStringLiteral("[TKvUpdate]执行FOnFileUpdate出错：") + What(e));
    } catch (...) {
        TkvLib::Log(QStringLiteral("[TKvUpdate]执行FOnFileUpdate出错："));
    }
    try {
        // The run's total is the size of the files already finished plus what is done of this one.
        // With 1000 bytes finished, start 200, read 50 and end 900, it reports 1250.
        if (FOnUpdate)
            FOnUpdate(aUrl, aFile, FFileCount, FState.FileIndex(),
                      FFilesCurrSize + FileBytesDone(aStart, aEnd, aReadCount), FState.BeginTime(),
                      FHooks.Ticks->TickCountMs(), Abort);
    } catch (const std::exception &e) {
        TkvLib::Log(QStringLiteral("[TKvUpdate]执行FOnUpdate出错：") + What(e));
    } catch (...) {
        TkvLib::Log(QStringLiteral("[TKvUpdate]执行FOnUpdate出错："));
    }
}

// Runs on FSliderThread. The host comes by value, so the thread has its own copy and later changes
// to the settings do not reach it.
void TKvUpdate::DownLoadSliderImg(QString aHost)
{
    try {
        TNetHTTP net;
        net.SetOnFileDownload([this](const void *, const QString &, const QString &, qint64, qint64, qint64, qint64,
                                     qint64, qint64, bool &Abort) { Abort = FState.IsAppExit(); });
        // Held through the downloads, so another user of the image list waits until the loop ends.
        // The exit flag, tested per image and in the progress callback, is what cuts that wait
        // short.
        TListGuard<TImgList> imgs(FState, &TSyncObj::ImgListLock, &TSyncObj::ImgListUnLock);
        for (size_t i = 0; i < imgs.List().size() && !FState.IsAppExit(); ++i) {
            TImgInfo &img = *imgs.List()[i];
            const QString url =
                img.SourceFile.contains(QLatin1String("http://")) ? img.SourceFile : FileUrl(aHost, img.SourceFile);
            const QString suffix = QFileInfo(os::FromWindowsPath(img.TargetFile)).suffix();
            // Files are named by position: the first image with a target ending in ".png" becomes
            // usimg1.png.
            const QString file = TkvLib::GetSliderPath() + QStringLiteral("usimg") + QString::number(i + 1) +
                                 (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
            // The entry gets its local path before the skip below, so an image that already exists
            // or fails to load carries one too.
            img.TargetFile = file;
            if (url.isEmpty() || QFileInfo::exists(file))
                continue;
            const QString dir = QFileInfo(file).absolutePath();
            if (!QDir().mkpath(dir))
                TkvLib::Log(QStringLiteral("[下载展示图]检查创建文件目录：") + dir + QStringLiteral("，出错：") +
                                QStringLiteral("无法创建目录"),
                            true);
            QString erro;
            if (net.DownFile(url, file, erro))
                TkvLib::Log(QStringLiteral("下载展示图：") + TkvLib::ShownUrl(url) + QStringLiteral("->") + file +
                            QStringLiteral("，成功"));
            else
                TkvLib::Log(QStringLiteral("下载展示图：") + TkvLib::ShownUrl(url) + QStringLiteral("->") + file +
                            QStringLiteral("，失败:") + TkvLib::ShownUrl(erro));
        }
    } catch (const std::exception &e) {
        TkvLib::Log(QStringLiteral("[下载展示图]出错：") + What(e), true);
    }
}

// Takes the list lock itself, which is why Update calls it after its own guard has gone out of
// scope.
qint64 TKvUpdate::GetFileListSize()
{
    TListGuard<TFileList> files(FState, &TSyncObj::FileListLock, &TSyncObj::FileListUnLock);
    qint64 size = 0;
    for (const auto &f : files.List())
        size += f->FileSize;
    return size;
}

// Returns as soon as the worker has been started. The outcome comes later through FOnAfterUpdate
// and the shared state; aErro is filled just when the thread could not be started.
void TKvUpdate::Update(QString &aErro)
{
    TkvLib::Log(QStringLiteral("正在准备升级..."));
    CloseBeforeUpdate();
    {
        TListGuard<TFileList> files(FState, &TSyncObj::FileListLock, &TSyncObj::FileListUnLock);
        FFileCount = int(files.List().size());
    }
    // -1 means that no file is being worked on yet; DoUpdate moves the index to 0 with the first
    // one.
    FState.SetFileIndex(-1);
    FState.SetBeginTime(FHooks.Ticks->TickCountMs());
    // DoUpdate only adds to this sum, so a second run must begin at zero again.
    FFilesCurrSize = 0;
    FFilesSise = GetFileListSize();
    if (FOnBeforeUpdate)
        FOnBeforeUpdate(FFilesSise);
    try {
        std::lock_guard<std::mutex> g(FWorkerLock);
        if (FUpdateThread.joinable())
            FUpdateThread.join();
        // Set before the worker exists, so a close right after this call already waits for it.
        FState.SetDownFinished(false);
        FUpdateStarted = true;
        FUpdateThread = std::thread(&TKvUpdate::DoUpdate, this);
    } catch (const std::exception &e) {
        // No worker exists to report the end in this case, so the flag is put back here; whoever
        // waits for it would otherwise wait for ever.
        FState.SetDownFinished(true);
        aErro = What(e);
        TkvLib::Log(QStringLiteral("升级时出错[DoUpdate]：") + aErro);
    }
}

// Shared by the closing step before the update and the starting step after it, which differ in the
// list, the log tag and the action. An entry that ProgramOf refuses or that is not a file is
// logged and skipped, and the others still get their turn. aAct runs while the list is held, so it
// must not ask for that list again.
void TKvUpdate::ForEachListedProgram(QStringList &(TSyncObj::*aLock)(), void (TSyncObj::*aUnLock)(),
                                     const QString &aTag, const std::function<void(const QString &)> &aAct)
{
    TListGuard<QStringList> names(FState, aLock, aUnLock);
    TkvLib::Log(aTag + QStringLiteral("文件：") + names.List().join(QLatin1Char(',')));
    for (const QString &entry : names.List()) {
        const QString path = ProgramOf(entry);
        if (path.isEmpty()) {
            TkvLib::Log(aTag + QStringLiteral("拒绝程序目录之外的文件：") + entry, true);
            continue;
        }
        if (!QFileInfo(path).isFile()) {
            TkvLib::Log(aTag + QStringLiteral("文件不存在：") + path);
            continue;
        }
        aAct(path);
    }
}

void TKvUpdate::CloseBeforeUpdate()
{
    ForEachListedProgram(&TSyncObj::FBeforeCloseListLock, &TSyncObj::FBeforeCloseListUnLock,
                         QStringLiteral("[升级前关闭]"), [this](const QString &aPath) {
                             const bool ok = FHooks.ProcClose(aPath);
                             TkvLib::Log(QStringLiteral("[升级前关闭]文件：") + aPath + QStringLiteral(" -> ") +
                                         OK(ok));
                         });
}

// An empty expected digest counts as a match, since there is nothing to compare with. A caller
// that needs real proof, such as the reuse test in DoUpdate, must rule out the empty digest
// itself.
bool TKvUpdate::CheckFileMD5(const QString &aMD5, const QString &aFile)
{
    if (aMD5.isEmpty())
        return true;
    const QString actual = TkvLib::GetFileMD5(aFile).toLower();
    if (aMD5.toLower() == actual)
        return true;
    TkvLib::Log(QStringLiteral("效验文件失败[网络MD5值：") + aMD5 + QStringLiteral(" <> 下载MD5值：") + actual +
                QLatin1Char(']'));
    return false;
}

// Leaves a file in aTmp that passed CheckFileMD5, or returns false. A failed transfer is tried up
// to three times; a digest mismatch earns one more download. At worst that makes four: two failed
// transfers, a third that arrives with a wrong digest, and the last try.
bool TKvUpdate::DownloadEntry(TNetHTTP &aNet, const TFileInfo &aInfo, const QString &aUrl, const QString &aTmp)
{
    const QString dir = QFileInfo(aTmp).absolutePath();
    if (!QDir().mkpath(dir))
        TkvLib::Log(QStringLiteral("[文件下载]检查创建文件目录：") + dir + QStringLiteral("，出错：") +
                        QStringLiteral("无法创建目录"),
                    true);
    QString erro;
    const auto attempt = [&] {
        erro.clear();
        // DownFile's own success is not enough; the file must also be there.
        if (aNet.DownFile(aUrl, aTmp, erro) && QFileInfo(aTmp).isFile())
            return true;
        if (erro.isEmpty())
            erro = FState.IsAppExit() ? QStringLiteral("下载已取消") : QStringLiteral("下载的文件不完整");
        return false;
    };
    const auto tail = [&] {
        return QStringLiteral(" [") + TkvLib::ShownUrl(aUrl) + QStringLiteral(" -> ") + aTmp + QLatin1Char(']');
    };
    bool ok = attempt();
    // When the program is closing there are no further tries, so the exit is not held up by pauses
    // and new transfers.
    if (!ok && !FState.IsAppExit()) {
        TkvLib::Log(QStringLiteral("文件下载失败，重下一次：") + erro + tail());
        FHooks.Pause(300);
        // What the failed try left is removed, so the next one starts without it.
        QFile::remove(aTmp);
        ok = attempt();
        if (!ok && !FState.IsAppExit()) {
            TkvLib::Log(QStringLiteral("文件下载失败，再次重下：") + erro + tail());
            FHooks.Pause(300);
            QFile::remove(aTmp);
            ok = attempt();
        }
    }
    // The window sends the user to the log for the reason of a failed update: these lines are
    // written whatever IsDebug says.
    if (!ok) {
        TkvLib::Log(QStringLiteral("文件下载失败：") + TkvLib::ShownUrl(erro) + tail(), true);
        return false;
    }
    if (CheckFileMD5(aInfo.MD5, aTmp))
        return true;
    TkvLib::Log(QStringLiteral("文件效验失败，重下一次：") + erro + tail());
    QFile::remove(aTmp);
    if (!attempt()) {
        TkvLib::Log(QStringLiteral("文件效验失败后重新下载文件失败：") + erro + tail(), true);
        return false;
    }
    if (CheckFileMD5(aInfo.MD5, aTmp))
        return true;
    TkvLib::Log(QStringLiteral("效验文件失败[网络MD5值：") + aInfo.MD5 + QStringLiteral(" <> 下载MD5值：") +
                    TkvLib::GetFileMD5(aTmp).toLower() + QLatin1Char(']') + tail(),
                true);
    // A copy that failed its digest twice is never kept for reuse.
    QFile::remove(aTmp);
    return false;
}

// The body of the update thread. It collects the local paths of the files whose downloads are
// ready, and replacing starts only if no entry failed and no exit was asked for. Exceptions are
// caught here because one that left a thread's function would end the process.
void TKvUpdate::DoUpdate()
{
    auto net = std::make_unique<TNetHTTP>();
    net->SetConnTimeout(60000);
    net->SetReadTimeout(FSettings.NetDownTimeout);
    net->SetOnFileDownload([this](const void *, const QString &aUrl, const QString &aFile, qint64 aStart, qint64 aEnd,
                                  qint64 aSize, qint64 aRead, qint64 aTimeStart, qint64 aTime, bool &Abort) {
        DoFileDownload(aUrl, aFile, aStart, aEnd, aSize, aRead, aTimeStart, aTime, Abort);
    });
    FState.SetDownFinished(false);
    // The run starts as a success, and each failing path below, or in UpdateTmpFiles, clears the
    // flag; within the run nothing sets it again.
    FState.SetUpdateSucessed(true);
    try {
        QStringList ready;
        // The list stays held through downloading and replacing, which keeps the entries valid
        // while info and UpdateTmpFiles refer to them. The guard ends with the try block, so
        // FOnAfterUpdate runs with the list free.
        TListGuard<TFileList> files(FState, &TSyncObj::FileListLock, &TSyncObj::FileListUnLock);
        bool allOk = true;
        bool complete = true;
        for (size_t i = 0; i < files.List().size(); ++i) {
            if (FState.IsAppExit()) {
                complete = false;
                break;
            }
            FState.SetFileIndex(int(i));
            const TFileInfo &info = *files.List()[i];
            const QString url = FileUrl(FSettings.Host, info.SourceFile);
            const QString local = LocalOf(info.TargetFile);
            const QString tmp = TempOf(info.TargetFile);
            if (local.isEmpty() || tmp.isEmpty()) {
                TkvLib::Log(QStringLiteral("[文件下载]拒绝程序目录之外的文件：") + info.TargetFile, true);
                // The loop goes on after a refused entry, and the other files still reach temp/,
                // but allOk now keeps any of them from being installed.
                allOk = false;
                FState.SetUpdateSucessed(false);
                continue;
            }
            if (QFileInfo::exists(tmp)) {
                TkvLib::Log(QStringLiteral("文件已存在：") + tmp);
                // A copy left by an earlier run counts only when its digest still matches.
                if (!info.MD5.isEmpty() && qint32(QFileInfo(tmp).size()) == qint32(info.FileSize) &&
                    CheckFileMD5(info.MD5, tmp)) {
                    ready << local;
                    continue;
                }
                if (!QFile::remove(tmp))
                    TkvLib::Log(QStringLiteral("文件存在，重新下载时删除失败：") + tmp, true);
            }
            TkvLib::Log(QStringLiteral("下载文件：") + TkvLib::ShownUrl(url) + QStringLiteral(" -> ") + local +
                        QStringLiteral("..."));
            if (DownloadEntry(*net, info, url, tmp)) {
                ready << local;
                // Added once the file is complete. DoFileDownload puts the running file's bytes on
                // top of this sum, so adding the size earlier would count them twice.
                FFilesCurrSize += info.FileSize;
                TkvLib::Log(QStringLiteral("下载文件：") + TkvLib::ShownUrl(url) + QStringLiteral(" -> ") + local +
                            QStringLiteral("成功！"));
            } else {
                allOk = false;
                FState.SetUpdateSucessed(false);
            }
        }
        // An exit asked for during the last file ends the loop without another test at its top, so
        // it is tested here as well.
        if (FState.IsAppExit())
            complete = false;
        if (!complete) {
            // Stopped before every file was ready: nothing is replaced and the run is not a success.
            FState.SetUpdateSucessed(false);
            TkvLib::Log(QStringLiteral("升级已取消，未更新任何文件"), true);
        } else if (allOk) {
            UpdateTmpFiles(files.List(), ready);
        }
    } catch (const std::exception &e) {
        FState.SetUpdateSucessed(false);
        TkvLib::Log(QStringLiteral("升级时出错[DoUpdate]：") + What(e), true);
    } catch (...) {
        FState.SetUpdateSucessed(false);
        TkvLib::Log(QStringLiteral("升级时出错[DoUpdate]"), true);
    }
    net.reset();
    try {
        if (FOnAfterUpdate)
            FOnAfterUpdate(FState.UpdateSucessed());
    } catch (const std::exception &e) {
        TkvLib::Log(QStringLiteral("[TKvUpdate]执行FOnAfterUpdate出错：") + What(e), true);
    } catch (...) {
    }
    // Set last and on each path that gets here, so whoever waits for the flag goes on after the
    // FOnAfterUpdate handler has returned.
    FState.SetDownFinished(true);
}

// To be called once the worker has ended, since it goes by the final success flag. After a failed
// update it starts nothing and still returns true; false stands for an exception while the
// programs were being started.
bool TKvUpdate::Finish(QString &aErro)
{
    try {
        if (FState.UpdateSucessed())
            RunAfterUpdate();
        return true;
    } catch (const std::exception &e) {
        aErro = What(e);
        return false;
    }
}

void TKvUpdate::RunAfterUpdate()
{
    ForEachListedProgram(&TSyncObj::FAfterRunListLock, &TSyncObj::FAfterRunListUnLock, QStringLiteral("[升级后打开]"),
                         [this](const QString &aPath) {
                             const bool created = FHooks.ProcCreate(aPath);
                             TkvLib::Log(QStringLiteral("[升级后打开]ProcCreate文件：") + aPath +
                                         QStringLiteral(" -> ") + OK(created));
                             // Opening through the shell is the fallback for a file that could not
                             // be started directly.
                             if (!created) {
                                 const bool shell = FHooks.ProcShellEx(aPath);
                                 TkvLib::Log(QStringLiteral("[升级后打开]ProcShellEx文件：") + aPath +
                                             QStringLiteral(" -> ") + OK(shell));
                             }
                         });
}

} // namespace relupa

namespace relupa {

// Replaces the installed files by the downloaded ones. Each ready path is matched to its list
// entry and given to UpdateFile. A content failure or an exit request stops the pass and undoes
// the files done so far, so old and new files are not left mixed; a failure that concerns the time
// stamp alone marks the run as failed but lets the pass go on.
bool TKvUpdate::UpdateTmpFiles(TFileList &aFiles, const QStringList &aReadyList)
{
    FTouched.clear();
    FJournal = std::make_unique<TUpdateJournal>(TUpdateJournal::DefaultFile());
    QStringList replaced; // a file the description names twice is replaced once
    if (FOnBeforeTmpFileUpdate)
        FOnBeforeTmpFileUpdate(int(aReadyList.size()));
    bool allOk = true;
    bool rollBack = false;
    for (int i = 0; i < aReadyList.size(); ++i) {
        if (FState.IsAppExit()) {
            rollBack = true;
            break;
        }
        const TFileInfo *found = nullptr;
        for (const auto &f : aFiles) {
            if (FState.IsAppExit())
                break;
            // The first entry that matches wins, so for a file named twice its digest and dates
            // are the ones used.
            if (LocalOf(f->TargetFile).compare(aReadyList[i], Qt::CaseInsensitive) == 0) {
                found = f.get();
                break;
            }
        }
        if (!found) {
            TkvLib::Log(QStringLiteral("[更新前]核对下载的文件不匹配"));
            continue;
        }
        const QString tmp = TempOf(found->TargetFile);
        const QString clean = QDir::cleanPath(aReadyList[i]);
        // After a success UpdateFile has deleted the temp file, so a second pass over the same
        // target would have nothing to copy. The repeat is reported as done.
        if (replaced.contains(clean)) {
            if (FOnTmpFileUpdate)
                FOnTmpFileUpdate(tmp, aReadyList[i], i, true, QString());
            continue;
        }
        QString info;
        bool ok = false;
        FContentFailed = false;
        try {
            ok = UpdateFile(tmp, aReadyList[i], info, found->Update, found->CreateDateTime, found->MD5);
        } catch (const std::exception &e) {
            info = What(e);
            // An exception leaves open how far the target was changed, so it is handled as a
            // content failure and the pass is undone.
            FContentFailed = true;
        } catch (...) {
            FContentFailed = true;
        }
        if (!ok) {
            allOk = false;
            FState.SetUpdateSucessed(false);
            TkvLib::Log(QStringLiteral("更新文件失败：") + aReadyList[i] + QStringLiteral("，") + info, true);
        } else {
            replaced << clean;
        }
        if (FOnTmpFileUpdate)
            FOnTmpFileUpdate(tmp, aReadyList[i], i, ok, info);
        // With FContentFailed false the new file is sound and in place, and the loop moves on to
        // the next one.
        if (!ok && FContentFailed) {
            rollBack = true;
            break;
        }
    }
    bool restored = true;
    if (rollBack) {
        allOk = false;
        FState.SetUpdateSucessed(false);
        restored = RollBack();
    }
    FTouched.clear();
    // A file that could not be put back keeps the journal, and the next start tries again.
    if (restored) {
        // Removing the journal is what closes the pass: while it exists, the next start would undo
        // the files it names. So it goes after the last replacement or a full restore, not before.
        if (!FJournal->Remove())
            TkvLib::Log(QStringLiteral("删除升级记录失败：") + TUpdateJournal::DefaultFile(), true);
        Step();
    }
    FJournal.reset();
    if (FOnAfterTmpFileUpdate)
        FOnAfterTmpFileUpdate();
    return allOk;
}

// An empty Backup means that the file did not exist before, so undoing it is deleting it. The
// result goes by whether the file is gone, so one that was never written counts as restored.
bool TKvUpdate::RestoreTouched(const TTouched &aTouched)
{
    if (aTouched.Backup.isEmpty()) {
        QFile::remove(aTouched.Target);
        return !QFileInfo::exists(aTouched.Target);
    }
    return FHooks.CopyFile(aTouched.Backup, aTouched.Target);
}

// Works from the newest change to the oldest and carries on after a failure, so one file that
// cannot be restored does not cost the others theirs. A single failure makes the result false.
bool TKvUpdate::RollBack()
{
    bool ok = true;
    for (auto it = FTouched.rbegin(); it != FTouched.rend(); ++it) {
        if (RestoreTouched(*it)) {
            TkvLib::Log(QStringLiteral("更新失败，已回滚文件：") + it->Target, true);
        } else {
            ok = false;
            TkvLib::Log(QStringLiteral("更新失败时回滚文件失败，备份文件:") + it->Backup +
                            QStringLiteral(",目标文件:") + it->Target,
                        true);
        }
        Step();
    }
    FTouched.clear();
    return ok;
}

// Replaces one file in a fixed order: backup, journal entry, copy, digest check, time stamp,
// removal of the temp file. When it returns false, FContentFailed tells the caller which kind of
// failure it was: true asks for the whole pass to be undone, false means that the new file stays
// but lacks its server time. aInfo carries the reason.
bool TKvUpdate::UpdateFile(const QString &aTmpFile, const QString &aTargetFile, QString &aInfo, const QString &aUpdate,
                           const QString &aCreate, const QString &aMD5)
{
    // Assumed until the digest check has passed, so the early returns below, such as a failed
    // backup, count as content failures.
    FContentFailed = true;
    TkvLib::Log(QString());
    TkvLib::Log(QStringLiteral("开始更新文件：TmpFile:") + aTmpFile + QStringLiteral(",TargetFile:") + aTargetFile +
                QStringLiteral(",SourceMd5:") + aMD5 + QStringLiteral(",Create:") + aCreate +
                QStringLiteral(",Update:") + aUpdate);
    const QFileInfo target(aTargetFile);
    QString backup = BackupOf(aTargetFile);
    bool backedUp = false;
    // Named twice in one description: the first backup holds the old bytes and stays.
    const TTouched *earlier = nullptr;
    for (const TTouched &t : FTouched)
        if (!t.Self && QDir::cleanPath(t.Target) == QDir::cleanPath(aTargetFile))
            earlier = &t;
    if (earlier) {
        backedUp = !earlier->Backup.isEmpty();
        backup = earlier->Backup.isEmpty() ? backup : earlier->Backup;
    } else if (!target.exists()) {
        TkvLib::Log(QStringLiteral("更新文件前，检测到目标文件不存在：") + aTargetFile);
    } else {
        const QString selfName = QFileInfo(FSelfPath).fileName();
        // Linux programs carry no ".exe": a file with its execute bit set may be running as well.
        const bool program =
            target.suffix().compare(QLatin1String("exe"), Qt::CaseInsensitive) == 0 || target.isExecutable();
        // A file with the updater's own name is not closed, as that might end this very process.
        // SamePath then decides: the running updater goes to UpdateSelf, while a file of that name
        // elsewhere is replaced in the ordinary way.
        if (program && target.fileName().compare(selfName, Qt::CaseInsensitive) != 0) {
            const bool closed = FHooks.ProcClose(aTargetFile);
            TkvLib::Log((closed ? QStringLiteral("关闭exe程序进程成功：") : QStringLiteral("关闭exe程序进程失败：")) +
                        aTargetFile);
        } else if (!FSelfPath.isEmpty() && SamePath(aTargetFile, FSelfPath)) {
            // The running program is not overwritten during the pass. UpdateSelf makes its own
            // backup, journal entry and FTouched entry.
            return UpdateSelf(aTmpFile, aTargetFile, aUpdate, aCreate, aMD5, aInfo);
        }
        // Never replace a file that could not be backed up: it could not be put back.
        QDir().mkpath(QFileInfo(backup).absolutePath());
        if (!FHooks.CopyFile(aTargetFile, backup)) {
            TkvLib::Log(QStringLiteral("更新前备份原文件到Backup目录失败：") + aTargetFile + QStringLiteral(" 到 ") +
                            backup,
                        true);
            aInfo = QStringLiteral("备份原文件失败");
            return false;
        }
        backedUp = true;
        Step();
    }
    if (!earlier) {
        // On disk before the target changes, so an interrupted pass can still be undone.
        if (FJournal && !FJournal->Add({aTargetFile, backedUp ? backup : QString()})) {
            TkvLib::Log(QStringLiteral("写升级记录失败：") + TUpdateJournal::DefaultFile(), true);
            aInfo = QStringLiteral("写升级记录失败");
            return false;
        }
        Step();
        // Recorded before the copy, so an exception during it still leaves RollBack an entry to
        // undo. The failure branches further down that restore the file themselves take the entry
        // out again.
        FTouched.push_back({aTargetFile, backedUp ? backup : QString(), false});
    }

    QDir().mkpath(target.absolutePath());

    bool stamped = false;
    if (!aCreate.isEmpty() && !aUpdate.isEmpty()) {
        // Stamping the temp file first lets the copy carry the time to the target, as CopyFileOver
        // keeps the source's last-write time. If this fails or a date is empty, stamped stays
        // false and the target is stamped after the check.
        stamped = TkvLib::SetFileDateTime(aTmpFile, ParseOrNow(aCreate), ParseOrNow(aUpdate));
        TkvLib::Log(QStringLiteral("更新前尝试修改下载的临时文件[") + aTmpFile + QStringLiteral("]时间为服务器时间[") +
                    aUpdate + QStringLiteral("]->") + OK(stamped));
    } else {
        TkvLib::Log(QStringLiteral("更新前尝试修改下载的文件时间为服务器时间时，时间为空：CreateDate:") + aCreate +
                    QStringLiteral(",DateUpdate:") + aUpdate);
    }

    bool copied = FHooks.CopyFile(aTmpFile, aTargetFile);
    if (!copied) {
        TkvLib::Log(QStringLiteral("更新文件，拷贝：") + aTmpFile + QStringLiteral(" 到 ") + aTargetFile +
                    QStringLiteral("失败"));
        // One more try without a pause; a second failure ends in the restore branch at the bottom.
        copied = FHooks.CopyFile(aTmpFile, aTargetFile);
        if (!copied)
            TkvLib::Log(QStringLiteral("更新文件，再次拷贝：") + aTmpFile + QStringLiteral(" 到 ") + aTargetFile +
                        QStringLiteral("失败"));
    }
    Step();
    const bool present = copied && QFileInfo(aTargetFile).isFile();
    // The digest is taken from the installed file and not from the temp copy, so an error made
    // while copying is found too. With an empty aMD5 it is enough that the file exists.
    const QString digest = present ? TkvLib::GetFileMD5(aTargetFile) : QString();
    const bool verified = present && (aMD5.isEmpty() || digest.compare(aMD5, Qt::CaseInsensitive) == 0);

    // An added program must run after the update; a file it replaces keeps its own mode (the copy
    // takes it over).
    if (verified && !backedUp && LooksLikeProgram(aTargetFile) && !MakeExecutable(aTargetFile)) {
        TkvLib::Log(QStringLiteral("更新文件后设置可执行权限失败：") + aTargetFile, true);
        aInfo = QStringLiteral("设置可执行权限失败");
        // The entry is taken out because the next call deletes the added file right here, and
        // RollBack then has the other files left to deal with.
        if (!earlier)
            FTouched.pop_back();
        RestoreTouched({aTargetFile, QString(), false});
        return false;
    }

    if (verified) {
        // From here the new file is sound; a missing time stamp keeps it in place.
        FContentFailed = false;
        if (aUpdate.isEmpty()) {
            aInfo = QStringLiteral("服务器时间参数为空,无法设置文件修改时间");
            TkvLib::Log(QStringLiteral("更新后修改文件时间时，时间为空：CreateDate:") + aCreate +
                        QStringLiteral(",DateUpdate:") + aUpdate);
            // The new file stays installed, yet the result is false, so the run is not reported as
            // a success.
            return false;
        }
        if (!stamped) {
            // Reached when stamping the temp file failed or when aUpdate is given but aCreate is
            // empty.
            stamped = TkvLib::SetFileDateTime(aTargetFile, ParseOrNow(aCreate), ParseOrNow(aUpdate));
            TkvLib::Log(QStringLiteral("更新后修改文件[") + aTargetFile + QStringLiteral("]时间为服务器时间[") +
                        aUpdate + QStringLiteral("]->") + OK(stamped));
        }
        if (!stamped) {
            aInfo = QStringLiteral("更新文件时修改文件时间失败");
            return false;
        }
        // A temp file that cannot be deleted does no harm to the result: a later run reuses it
        // only if its size and digest match, and otherwise removes it.
        const bool removed = QFile::remove(aTmpFile);
        Step();
        TkvLib::Log(removed ? QStringLiteral("更新文件成功[删除临时文件OK]！")
                            : QStringLiteral("更新文件成功[删除临时文件失败]！"));
        return true;
    }

    TkvLib::Log(QStringLiteral("更新失败，文件拷贝失败或MD5码不匹配：") + aTargetFile + QStringLiteral(",目标MD5：") +
                    digest + QStringLiteral("，源MD5：") + aMD5,
                true);
    aInfo = present ? QStringLiteral("效验文件MD5失败，源值:") + aMD5 + QStringLiteral("，当前:") + digest
                    : QStringLiteral("拷贝文件失败");
    // Built from the local values, since the entry in FTouched is removed on the next lines. This
    // file is restored at once, while the true FContentFailed makes UpdateTmpFiles undo the ones
    // before it.
    TTouched mine{aTargetFile, backedUp ? backup : QString(), false};
    if (!earlier)
        FTouched.pop_back();
    if (backedUp) {
        if (!RestoreTouched(mine))
            TkvLib::Log(QStringLiteral("更新失败时回滚文件失败，备份文件:") + backup + QStringLiteral(",目标文件:") +
                            aTargetFile,
                        true);
    } else {
        // A file the installation did not have goes again rather than stay broken.
        TkvLib::Log(QStringLiteral("更新失败时回滚文件不存在:") + backup);
        RestoreTouched(mine);
    }
    return false;
}

// Prepares the updater's own replacement without touching the running file: the new program is
// written beside it as "_New", checked, given its mode and time, and left for SelfUpdateAtExit.
// Undoing this step means deleting that copy.
bool TKvUpdate::UpdateSelf(const QString &aTmpFile, const QString &aTargetFile, const QString &aUpdate,
                           const QString &aCreate, const QString &aMD5, QString &aInfo)
{
    const QString self = FSelfPath;
    TkvLib::Log(QStringLiteral("[更新自己]") + QFileInfo(aTargetFile).fileName());
    const QString old = self + QStringLiteral("_old");
    // An old copy that cannot be deleted is moved away under a name with the year and month added,
    // which frees "_old" for the exit step. A failure is logged and the update goes on.
    if (QFileInfo::exists(old) && !QFile::remove(old)) {
        TkvLib::Log(QStringLiteral("[更新自己]删除旧文件失败：") + old);
        const QString moved = old + QDate::currentDate().toString(QStringLiteral("yyyyMM"));
        if (!QFile::rename(old, moved))
            TkvLib::Log(QStringLiteral("[更新自己]删除旧文件失败，执行重命名失败：") + old + QStringLiteral(" 为 ") +
                        moved);
    }
    const QString backup = BackupOf(aTargetFile);
    QDir().mkpath(QFileInfo(backup).absolutePath());
    // A failed backup does not stop the step, unlike in UpdateFile, because the program file
    // itself is not changed here.
    if (!FHooks.CopyFile(self, backup))
        TkvLib::Log(QStringLiteral("[更新自己]拷贝到备份目录失败：") + self + QStringLiteral(" 到 ") + backup);
    const QString next = self + QStringLiteral("_New");
    // Entered with an empty backup before the copy is made, so undoing an interrupted pass deletes
    // "_New". The Contains test keeps a second call in the same pass from entering it twice.
    if (FJournal && !FJournal->Contains(next)) {
        if (!FJournal->Add({next, QString()})) {
            TkvLib::Log(QStringLiteral("写升级记录失败：") + TUpdateJournal::DefaultFile(), true);
            aInfo = QStringLiteral("写升级记录失败");
            return false;
        }
        Step();
    }
    const bool copied = FHooks.CopyFile(aTmpFile, next);
    Step();
    if (!copied) {
        TkvLib::Log(QStringLiteral("[更新自己]拷贝临时文件到待更新失败：") + aTmpFile + QStringLiteral(" 到 ") + next);
        aInfo = QStringLiteral("拷贝文件失败");
        return false;
    }
    if (!QFileInfo(next).isFile()) {
        TkvLib::Log(QStringLiteral("[更新自己]待更新文件不存在：") + next);
        aInfo = QStringLiteral("拷贝文件失败");
        return false;
    }
    // The last field marks the entry as the updater's own, so the search for an earlier backup in
    // UpdateFile passes over it. The empty backup makes RollBack delete the waiting copy.
    FTouched.push_back({next, QString(), true});
    // The copy waiting for the exit step is swapped in unchecked, so it is checked here.
    const QString digest = TkvLib::GetFileMD5(next);
    if (!aMD5.isEmpty() && digest.compare(aMD5, Qt::CaseInsensitive) != 0) {
        aInfo = QStringLiteral("效验文件MD5失败，源值:") + aMD5 + QStringLiteral("，当前:") + digest;
        TkvLib::Log(QStringLiteral("更新失败，文件拷贝失败或MD5码不匹配：") + next + QStringLiteral(",目标MD5：") +
                        digest + QStringLiteral("，源MD5：") + aMD5,
                    true);
        QFile::remove(next);
        FTouched.pop_back();
        return false;
    }
    // Computed from the copy itself, so it is known even when the server gave no digest.
    FSelfNewMD5 = digest;
    // The new program must stay runnable after the swap.
    QFile::setPermissions(next, QFile::permissions(self) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    // The copy is complete and checked from here on, so a time stamp that cannot be set fails this
    // file without undoing the others.
    FContentFailed = false;
    if (!TkvLib::SetFileDateTime(next, ParseOrNow(aCreate), ParseOrNow(aUpdate))) {
        aInfo = QStringLiteral("更新文件时修改文件时间失败");
        return false;
    }
    return true;
}

// Swaps the waiting "_New" copy in for the program file. It returns true after a swap and also
// when there is nothing to swap. An empty aMD5 skips the digest test, and a copy that fails the
// test is deleted.
bool TKvUpdate::SelfUpdateAtExit(const QString &aProgramPath, const TUpdateHooks &aHooks, const QString &aMD5)
{
    TkvLib::Log(QStringLiteral("开始自我更新..."));
    const QString old = aProgramPath + QStringLiteral("_old");
    const QString next = aProgramPath + QStringLiteral("_New");
    if (QFileInfo::exists(old) && !QFile::remove(old))
        TkvLib::Log(QStringLiteral("删除升级程序备份[_old]失败"), true);
    // No waiting copy means that this run did not renew the updater, which is no failure.
    if (!QFileInfo(next).isFile())
        return true;
    // Only the copy this run verified is swapped in.
    if (!aMD5.isEmpty() && TkvLib::GetFileMD5(next).compare(aMD5, Qt::CaseInsensitive) != 0) {
        TkvLib::Log(QStringLiteral("自我更新失败，待更新文件效验失败：") + next, true);
        QFile::remove(next);
        return false;
    }
    // The previous program is copied aside and the new one renamed over it, so there is no moment
    // without a program file; without a way back the previous program stays.
    const auto copy = aHooks.CopyFile ? aHooks.CopyFile : TUpdateHooks::Default().CopyFile;
    if (!copy(aProgramPath, old)) {
        TkvLib::Log(QStringLiteral("备份升级程序[_old]失败"), true);
        return false;
    }
    // Both names lie in one folder, so the rename replaces the file in one step, and the running
    // process keeps the old image it has open. If it fails, "_New" stays until the next start
    // deletes it.
    if (std::rename(QFile::encodeName(next).constData(), QFile::encodeName(aProgramPath).constData()) != 0) {
        TkvLib::Log(QStringLiteral("自我更新失败，重命名：") + next + QStringLiteral(" 到 ") + aProgramPath +
                        QStringLiteral("失败"),
                    true);
        return false;
    }
    return true;
}

// An empty journal name means the default one and an empty copy hook the real copy, so the plain
// call in TKvStartUp::Start works on the installed folder. It needs no TKvUpdate object and can
// run before one exists.
bool TKvUpdate::RollBackJournal(const QString &aJournalFile, const TUpdateHooks &aHooks)
{
    const auto copy = aHooks.CopyFile ? aHooks.CopyFile : TUpdateHooks::Default().CopyFile;
    return TUpdateJournal::RollBack(aJournalFile.isEmpty() ? TUpdateJournal::DefaultFile() : aJournalFile, copy);
}

// A successful swap uses up the "_New" name, so a file still found under it at the start was never
// swapped in. It is deleted rather than installed, as the digest it was checked against is known
// just to the run that made it.
void TKvUpdate::SelfUpdateAtStart(const QString &aProgramPath)
{
    QFile::remove(aProgramPath + QStringLiteral("_New"));
}

} // namespace relupa
