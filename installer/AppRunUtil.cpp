// The engine's runs: install, change, repair and uninstall, their file groups, the self-removal.
#include "installer/AppUtil.h"

#include "installer/kvFieldHelpers.h"
#include "installer/kvLangUtil.h"
#include "installer/kvPathHelpers.h"
#include "os/Drives.h"
#include "os/Mounts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <unistd.h>

namespace mirnel {

using detail::ExtractFileName;
using detail::ExtractFilePath;

namespace {

QString collapse(const QString &aPath)
{
    return TkvLib::ReplaceAll(aPath, QStringLiteral("\\\\"), QStringLiteral("\\"));
}

bool localExists(const QString &aLocal)
{
    return !aLocal.isEmpty() && QFileInfo::exists(aLocal);
}

// A package time "yyyy-MM-dd HH:mm:ss" (the process formats) at the two-second resolution of the
// library's file times; 0 when unreadable.
TDateTime packTime(const QString &aText)
{
    const QString format = FormatSettings().ShortDateFormat + QLatin1Char(' ') + FormatSettings().LongTimeFormat;
    QDateTime t = QDateTime::fromString(aText.trimmed(), format);
    if (!t.isValid())
        return 0;
    t = t.addSecs(-(t.time().second() % 2));
    static const QDate epoch(1899, 12, 30);
    return epoch.daysTo(t.date()) + t.time().msecsSinceStartOfDay() / 86400000.0;
}

// The values of the uninstall entry a run may change: the journal keeps them as they were.
QStringList EntryValueNames()
{
    return {QStringLiteral("ProductGuid"),    QStringLiteral("DisplayIcon"),  QStringLiteral("DisplayName"),
            QStringLiteral("DisplayVersion"), QStringLiteral("Publisher"),    QStringLiteral("RegCompany"),
            QStringLiteral("RegOwner"),       QStringLiteral("URLInfoAbout"), QStringLiteral("Version"),
            QStringLiteral("MajorVersion"),   QStringLiteral("MinorVersion"), QStringLiteral("NoRepair"),
            QStringLiteral("Language"),       QStringLiteral("InstallDate"),  QStringLiteral("InstallLocation"),
            QStringLiteral("InstallSource"),  QStringLiteral("InstallItems"), QStringLiteral("UninstallString")};
}

} // namespace

// --- small pieces --------------------------------------------------------------------------------

void TkvApp::SetProgress(int aPosition, int aMaximum)
{
    if (aMaximum >= 0)
        ProgressMax = aMaximum;
    ProgressPos = aPosition;
    if (OnProgress)
        OnProgress(ProgressPos, ProgressMax);
}

QString TkvApp::ModeText(int aMode) const
{
    return Text(aMode == mChange   ? QStringLiteral("IDS_CHANGE")
                : aMode == mRepair ? QStringLiteral("IDS_REPAIR")
                                   : QStringLiteral("IDS_INSTALL"));
}

QString TkvApp::ModuleValue(const QString &aModule) const
{
    for (const QString &line : Modules)
        if (detail::KeyOf(line).compare(aModule, Qt::CaseInsensitive) == 0)
            return detail::ValueOf(line);
    return QString();
}

bool TkvApp::ModuleSelected(const QString &aModule) const
{
    return detail::Tag(ModuleValue(aModule), "setup:") == QLatin1String("1");
}

QStringList TkvApp::ModuleGroups(const QString &aModule) const
{
    QStringList lines, groups;
    FIni->ReadSectionValues(aModule + QStringLiteral("_filegroup"), lines);
    for (const QString &line : lines) {
        const QString id = detail::Tag(detail::ValueOf(line), "group_id:");
        if (id.isEmpty())
            continue;
        const QString group = FIni->ReadString(QStringLiteral("file_group"), id, QString());
        if (group.isEmpty())
            continue;
        groups << id + QLatin1Char('=') + detail::Tag(group, "group_name:");
    }
    return groups;
}

void TkvApp::InstalledGroups(QStringList &aSelected, QStringList &aOthers)
{
    for (const QString &line : Modules) {
        const QString module = detail::KeyOf(line);
        if (!IsModuleInstalled(module))
            continue;
        for (const QString &g : ModuleGroups(module))
            (ModuleSelected(module) ? aSelected : aOthers) << g;
    }
}

bool TkvApp::InsideInstallFolder(const QString &aPath) const
{
    const QString base = os::LocalPath(InstallPath), path = os::LocalPath(aPath);
    return !base.isEmpty() && !path.isEmpty() && os::PathStaysInside(base, path);
}

QString TkvApp::JournalFile() const
{
    // Beside the work folders, so that the next engine finds it whatever folder the run used.
    QString cache = WorkPath;
    cache.chop(1);
    cache = ExtractFilePath(cache);
    QString guid = AppGuid;
    guid.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    return cache + QStringLiteral("journal_") + guid + QStringLiteral(".txt");
}

QString TkvApp::RecordFile() const
{
    QString file = JournalFile();
    return file.replace(QStringLiteral("journal_"), QStringLiteral("record_"));
}

bool TkvApp::IsStandAloneUninstaller() const
{
    return AppInstallType.compare(QLatin1String("uninstall"), Qt::CaseInsensitive) == 0;
}

bool TkvApp::BeginJournal(bool aRecord)
{
    if (FJournal && FJournal->Active())
        return true;
    RecoverInterruptedRun();
    FJournal = std::make_unique<TkvJournal>(os::LocalPath(JournalFile()));
    FJournal->SetGuard(os::LocalPath(InstallPath));
    if (aRecord)
        FJournal->SetRecord(os::LocalPath(RecordFile()));
    if (FJournal->Begin())
        return true;
    FJournal.reset();
    return false;
}

bool TkvApp::RecoverInterruptedRun()
{
    if (FJournal && FJournal->Active())
        return false;
    const QString file = os::LocalPath(JournalFile());
    if (!localExists(file))
        return false;
    AppLog(QStringLiteral("发现未完成的安装，恢复安装前的状态：") + JournalFile());
    bool undone = false;
    const bool settled = TkvJournal::Recover(file, &undone);
    if (settled && undone)
        LogUndone(QStringLiteral("上次未完成的运行已撤销，已恢复运行前的状态"));
    return settled;
}

void TkvApp::LogUndone(const QString &aText) const
{
    // The undo put back the log as it was before the run; an undone fresh install leaves no
    // folder, and none is made for this line.
    const QFileInfo folder(os::LocalPath(InstallPath));
    if (folder.isDir() && !folder.isSymLink())
        WriteLog(Text(QStringLiteral("IDS_INSTALL")), aText);
}

QString TkvApp::ExpandFilePath(const QString &aText) const
{
    QString s = ExpandPathMacros(aText);
    if (!aText.endsWith(QLatin1Char('\\')) && !aText.endsWith(QLatin1String("_path>")) && s.endsWith(QLatin1Char('\\')))
        s.chop(1);
    return s;
}

// --- install, change, repair ---------------------------------------------------------------------

bool TkvApp::DoChange(QString &aErro)
{
    RecoverInterruptedRun();
    ShowStatus(Text(QStringLiteral("IDS_READY,IDS_UNINSTALL,IDS_UNNEED,IDS_APP_ITEM")) + QLatin1Char(',') +
                   Text(QStringLiteral("IDS_PLEASEWAITING")) + QStringLiteral("..."),
               300);
    SetProgress(0);
    // The removal belongs to the run: it is undone with it.
    if (!BeginJournal(true)) {
        aErro = ModeText(mChange) + Text(QStringLiteral("IDS_FIALED")) + QStringLiteral("：") + JournalFile();
        return false;
    }
    QStringList keep, remove;
    InstalledGroups(keep, remove);
    for (const QString &k : keep)
        remove.erase(std::remove_if(remove.begin(), remove.end(),
                                    [&](const QString &r) {
                                        return detail::KeyOf(r).compare(detail::KeyOf(k), Qt::CaseInsensitive) == 0;
                                    }),
                     remove.end());
    for (const QString &g : remove) {
        const QString group = FIni->ReadString(QStringLiteral("file_group"), detail::KeyOf(g), QString());
        if (!UninstallFileGroup(aErro, Text(QStringLiteral("IDS_UNINSTALL")), detail::Tag(group, "group_title:"),
                                detail::ValueOf(g), detail::KeyOf(g)))
            break;
    }
    DeleteModuleShortcuts(QStringLiteral("0"));
    return DoInstall(aErro, mChange);
}

void TkvApp::DeleteModuleShortcuts(const QString &aSetup)
{
    for (const QString &line : Modules) {
        if (detail::Tag(detail::ValueOf(line), "setup:") != aSetup)
            continue;
        const QString module = detail::KeyOf(line);
        QString name = TkvLib::GetTagStr(detail::ValueOf(line), QString());
        if (name.isEmpty())
            name = module;
        ShowStatus(name + Text(QStringLiteral("IDS_DELETEDESKTOPICON")) + QStringLiteral("..."));
        DeleteDesktopShortcuts(module);
        ShowStatus(name + Text(QStringLiteral("IDS_DELETESTARTMENU")) + QStringLiteral("..."));
        DeleteStartMenuShortcuts(module);
    }
}

bool TkvApp::DoRepair(QString &aErro)
{
    return DoInstall(aErro, mRepair);
}

void TkvApp::CollectFileGroups()
{
    FileGroups.clear();
    for (const QString &line : Modules) {
        if (detail::Tag(detail::ValueOf(line), "setup:") != QLatin1String("1"))
            continue;
        for (const QString &g : ModuleGroups(detail::KeyOf(line))) {
            const bool listed = std::any_of(FileGroups.cbegin(), FileGroups.cend(), [&](const QString &f) {
                return detail::KeyOf(f).compare(detail::KeyOf(g), Qt::CaseInsensitive) == 0;
            });
            if (!listed)
                FileGroups << g;
        }
    }
}

void TkvApp::WriteEarlyEntry()
{
    // Written before the files, so that a run that dies halfway can still be uninstalled: every
    // module installed before or selected now counts as installed until the run's end.
    WriteUninstallInfo();
    QStringList items;
    for (const QString &line : Modules) {
        const QString module = detail::KeyOf(line);
        const bool on = ModuleSelected(module) || (HasEntry() && IsModuleInstalled(module));
        items << module + QLatin1Char('=') +
                     TkvLib::SetTagStr(detail::ValueOf(line), QStringLiteral("setup:"),
                                       on ? QStringLiteral("1") : QStringLiteral("0"));
    }
    UpdateInstallItems(CommaText(items));
}

bool TkvApp::DoInstall(QString &aErro, int aMode)
{
    Mode = aMode;
    const QString modeText = ModeText(aMode);
    const QString wait = Text(QStringLiteral("IDS_PLEASEWAITING"));
    FRepairMissed.clear();
    FDiskFull = false;
    QStringList unplaced;

    // A change run has begun the journal with its removals.
    if (!BeginJournal(true)) {
        aErro = modeText + Text(QStringLiteral("IDS_FIALED")) + QStringLiteral("：") + JournalFile();
        return false;
    }
    const auto fail = [&](const QString &aText) {
        if (!aText.isEmpty())
            aErro = aText;
        if (FJournal) {
            FJournal->Rollback();
            FJournal.reset();
            LogUndone(modeText + QStringLiteral("失败，已撤销，已恢复运行前的状态：") + aErro);
        }
        AppLog(modeText + QStringLiteral("失败，已恢复安装前的状态：") + aErro);
        return false;
    };

    // 1. The folders.
    // The extraction copies are the run's own: whatever a killed run leaves there goes with it.
    if (!FJournal->MakeFolder(os::LocalPath(InstallPath)) || !FJournal->MakeFolder(os::LocalPath(ExtractPath)) ||
        !FJournal->TempFolder(os::LocalPath(ExtractPath)))
        return fail(Text(QStringLiteral("IDS_CREATE,IDS_FOLDER,IDS_FIALED")) + QStringLiteral("：") + InstallPath);
    // The run's lines in the install log go with an undo of the run, so that the log never lists
    // files as installed that the undo took away.
    if (!FJournal->KeepFile(os::LocalPath(InstallPath + QStringLiteral("kvinstall.log"))))
        return fail(Text(QStringLiteral("IDS_SAVE,IDS_FILE,IDS_FIALED")) + QStringLiteral("：") + InstallPath +
                    QStringLiteral("kvinstall.log"));
    SetProgress(0);

    // 2, 3. The install package is read where it lies in the engine's file: no copy of it is written.
    ShowStatus(Text(QStringLiteral("IDS_OUTPUTING,IDS_INSTALL,IDS_PACKAGE")) + QLatin1Char(',') + wait, 300);
    StartPackExtraction();
    ShowStatus(Text(QStringLiteral("IDS_INSTALL,IDS_PACKAGE,IDS_OUTPUT,IDS_SUCCESS")) + QLatin1Char('.'), 300);

    // 4. The package, and room on the disk for what it unpacks to before anything is written.
    if (!OpenPackZip(aErro))
        return fail(QString());
    CollectFileGroups();
    if (!CheckFreeSpace(aErro))
        return fail(QString());

    // 5. The update mode offer.
    if (AppUpdataModel == QLatin1String("1") && !AppMainSvrFileName.isEmpty()) {
        QString program = AppMainSvrFileName;
        if (program.contains(QLatin1String("<app_path>")))
            program =
                collapse(QString(program).replace(QStringLiteral("<app_path>"), InstallPath, Qt::CaseInsensitive));
        if (TkvLib::ProcExists(program) &&
            TkvLib::MsgQuery(Text(QStringLiteral("IDS_ISUSEUPDATAMODEL")), Text(QStringLiteral("IDS_DAILOG_QUERY"))) ==
                TkvLib::IDYES) {
            UpdateMode = true;
            AppUpdataPath = ExpandPathMacros(AppUpdataPath);
        }
    }

    // 6. .NET.
    if (!UpdateMode && (AppDotNetVer == QLatin1String("35") || AppDotNetVer == QLatin1String("40"))) {
        ShowStatus(Text(QStringLiteral("IDS_CHECKING")) + QStringLiteral(".NetFarmework..."), 300);
        if (!CheckDotNet(aErro))
            return fail(QString());
    }

    // 7. The before-install tasks.
    if (!UpdateMode) {
        ShowStatus(Text(QStringLiteral("IDS_RUNNING")) + modeText + Text(QStringLiteral("IDS_TASK")) +
                       QLatin1Char(',') + wait + QStringLiteral("..."),
                   300);
        LoadPreTasks();
        if (!RunPreTasks(aErro, aMode))
            return fail(QString());
    }

    // The entry as it was, then the early entry and the uninstaller, before any file.
    FJournal->SaveRegKey(os::RegRoot::LocalMachine, UninstallKey(), EntryValueNames());
    if (!FJournal->KeepFile(os::LocalPath(UninstallDatFile())))
        return fail(Text(QStringLiteral("IDS_SAVE,IDS_FILE,IDS_FIALED")) + QStringLiteral("：") + UninstallDatFile());
    if (!UpdateMode && !InstallUninstaller(aErro))
        return fail(QString());
    WriteEarlyEntry();

    // 8, 9. The file groups.
    CollectFileGroups();
    int total = 0;
    for (const QString &g : FileGroups) {
        QStringList lines;
        FIni->ReadSection(detail::KeyOf(g) + QStringLiteral("_files"), lines);
        total += int(lines.size());
    }
    SetProgress(0, total);
    for (const QString &g : FileGroups) {
        const QString group = FIni->ReadString(QStringLiteral("file_group"), detail::KeyOf(g), QString());
        if (group.isEmpty())
            continue;
        if (UpdateMode && detail::Tag(group, "group_updata:") != QLatin1String("1"))
            continue;
        FUnplaced.clear();
        if (!InstallFileGroup(aErro, aMode, detail::KeyOf(g), detail::Tag(group, "group_name:"),
                              detail::Tag(group, "group_title:"), modeText))
            return fail(QString());
        unplaced << FUnplaced;
    }
    // A file that could not be placed leaves a broken installation: the run fails and is undone.
    if (!unplaced.isEmpty())
        return fail(Text(QStringLiteral("IDS_COPY,IDS_FILE,IDS_FIALED")) + QStringLiteral("：") +
                    unplaced.join(QStringLiteral("，")));

    // 10. The fonts.
    if (!UpdateMode && AppMsyhfont == QLatin1String("1")) {
        ShowStatus(Text(QStringLiteral("IDS_INSTALLING,IDS_FONT")) + QLatin1Char(',') + wait + QStringLiteral("..."),
                   300);
        InstallFonts();
    }

    // 11. The entry, the shortcuts and the run's end: the shortcuts are made by the commit, which
    // the next engine finishes when this one is killed after its mark.
    WriteUninstallInfo();
    for (const QString &line : Modules) {
        const QString module = detail::KeyOf(line);
        ShowStatus(module + Text(QStringLiteral("IDS_CREATEDESKTOPICON")) + QStringLiteral("..."));
        CreateDesktopShortcuts(module);
        ShowStatus(module + Text(QStringLiteral("IDS_CREATESTARTMENU")) + QStringLiteral("..."));
        CreateStartMenuShortcuts(module);
    }
    ShowStatus(Text(QStringLiteral("IDS_CREATEDESKTOPICON")) + QStringLiteral("..."));
    CreateDesktopShortcuts(QString());
    ShowStatus(Text(QStringLiteral("IDS_CREATESTARTMENU")) + QStringLiteral("..."));
    CreateStartMenuShortcuts(QString());
    if (!FJournal->Commit())
        AppLog(QStringLiteral("删除安装日志失败：") + JournalFile());
    FJournal.reset();
    // A repair that could not take every file from the package says so.
    if (!FRepairMissed.isEmpty()) {
        aErro = Text(QStringLiteral("IDS_OUTPUT,IDS_FILE,IDS_FIALED")) + QStringLiteral("：") +
                FRepairMissed.join(QStringLiteral("，"));
        if (FDiskFull)
            aErro += QStringLiteral("，") + DiskFullText(InstallPath);
        ShowStatus(aErro);
        return false;
    }
    ShowStatus(Text(QStringLiteral("IDS_APP,IDS_INSTALL,IDS_SUCCESS")) + QLatin1Char('.'));
    return true;
}

bool TkvApp::InstallFileGroup(QString &aErro, int aMode, const QString &aGroupId, const QString &aGroupName,
                              const QString &aGroupTitle, const QString &aModeText)
{
    QStringList lines;
    FIni->ReadSectionValues(aGroupId + QStringLiteral("_files"), lines);
    const QString fileText = Text(QStringLiteral("IDS_FILE"));
    // Read once: the configuration stays as it is while the group's files go.
    const QList<TFileTask> before = FileTasks(aGroupName, 2), after = FileTasks(aGroupName, 3);
    for (const QString &line : lines) {
        const QString source = TkvLib::GetTagStr(detail::KeyOf(line), QString());
        const QString value = detail::ValueOf(line);
        QString target;
        try {
            if (UpdateMode && detail::Tag(value, "tag_updata:") != QLatin1String("1"))
                continue;
            QString name = detail::Tag(value, "dst_filename:");
            if (name.isEmpty())
                name = ExtractFileName(source);
            const QString folder = ExpandPathMacros(detail::Tag(value, "dst_path:"));
            target = collapse(folder + name);
            QString erro;
            RunFileTasks(aMode, before, erro, target);
            ShowStatus(aModeText + aGroupTitle + fileText + QStringLiteral("：") + ShortPath(target) +
                       QStringLiteral("..."));
            QString extracted;
            aErro.clear();
            if (!ExtractPackFile(aErro, source, false, aModeText, extracted)) {
                ShowStatus(aErro);
                AppLog(aModeText + aGroupTitle + QStringLiteral("提取文件：") + source + QStringLiteral("，失败：") +
                       aErro);
                return false;
            }
            if (!aErro.isEmpty()) {
                // A repair passes the file over, and says so at its end.
                FRepairMissed << ShortPath(target);
                AppLog(aModeText + aGroupTitle + QStringLiteral("提取文件：") + source + QStringLiteral("，失败：") +
                       aErro);
            } else {
                if (!PlaceFile(erro, aModeText, detail::Tag(value, "lastwritetime:"),
                               detail::Tag(value, "tag_replace:"), target, extracted, aGroupTitle))
                    FUnplaced << ShortPath(target);
                if (AppSoftType == QLatin1String("1"))
                    CopyToPatchFolders(erro, aModeText, detail::Tag(value, "lastwritetime:"),
                                       detail::Tag(value, "tag_replace:"), extracted, aGroupTitle, folder, name);
                TkvLib::DeleteFileRetry(extracted, 3, 30);
            }
            RunFileTasks(aMode, after, erro, target);
            SetProgress(ProgressPos + 1);
            if (OnFileDone)
                OnFileDone(target);
            TkvLib::Delay(AppInstalFileSleeptime);
        } catch (const std::exception &e) {
            aErro = aModeText + aGroupTitle + fileText + Text(QStringLiteral("IDS_FIALED")) + QStringLiteral("：") +
                    QString::fromLocal8Bit(e.what());
            ShowStatus(aErro);
            AppLog(aErro);
            return false;
        }
    }
    return true;
}

bool TkvApp::PlaceFile(QString &aErro, const QString &aPrefix, const QString &aLastWriteTime,
                       const QString &aTagReplace, const QString &aTarget, const QString &aExtracted,
                       const QString &aGroupTitle)
{
    const QString fileText = Text(QStringLiteral("IDS_FILE"));
    const QString local = os::LocalPath(aTarget), localExtracted = os::LocalPath(aExtracted);
    try {
        if (local.isEmpty())
            throw std::runtime_error("invalid target path");
        // 1. The replacement rule. In a folder this run has made only the run can have put the
        // file, so one look tells; elsewhere another program may still be bringing it. A missing
        // folder is made first, as the placement would make it anyway.
        const QString folder = QFileInfo(local).absolutePath();
        const bool running = FJournal && FJournal->Active();
        if (running && !QFileInfo::exists(folder))
            FJournal->MakeFolder(folder);
        const bool madeByRun = running && FJournal->Made(folder);
        if (TkvLib::WaitFileExists(aTarget, madeByRun ? 1 : 3, 30)) {
            bool replace = aTagReplace == QLatin1String("1");
            if (aTagReplace == QLatin1String("2"))
                replace = packTime(aLastWriteTime) > TkvLib::GetFileTime(aTarget, 2);
            if (!replace)
                return true;
        }
        // 2. A running program of that path.
        if (aTarget.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) && TkvLib::ProcExists(aTarget)) {
            try {
                if (TkvLib::MsgQuery(FmtText(QStringLiteral("IDS_MSG_INSTALL_EXE_FILE_ISRUNING"), {aTarget}),
                                     QStringLiteral("询问")) == TkvLib::IDYES)
                    TkvLib::ProcClose(aTarget);
            } catch (const std::exception &e) {
                AppLog(aPrefix + aGroupTitle + QStringLiteral("结束进程：") + aTarget + QStringLiteral("，出错：") +
                       QString::fromLocal8Bit(e.what()));
            }
        }
        // 3. Beside the target, then over it, under the run's journal.
        std::unique_ptr<TkvJournal> own;
        TkvJournal *journal = FJournal && FJournal->Active() ? FJournal.get() : nullptr;
        if (!journal) {
            own = std::make_unique<TkvJournal>(local + QStringLiteral(".kvjournal"));
            own->SetGuard(os::LocalPath(InstallPath));
            journal = own->Begin() ? own.get() : nullptr;
        }
        if (journal && journal->Allowed(local))
            TkvLib::ClearReadOnly(aTarget);
        const bool placed = journal && journal->PlaceFile(localExtracted, local, true);
        if (own)
            placed ? own->Commit() : own->Rollback();
        if (placed) {
            ShowStatus(aPrefix + aGroupTitle + fileText + QStringLiteral("：") + ShortPath(aTarget));
            WriteLog(aPrefix + aGroupTitle, aPrefix + Text(QStringLiteral("IDS_FILE,IDS_SUCCESS")) +
                                                QStringLiteral("：") + ShortPath(aTarget));
            return true;
        }
        AppLog(aPrefix + aGroupTitle + QStringLiteral("拷贝失败：") + aExtracted + QStringLiteral("到") + aTarget);
        aErro = Text(QStringLiteral("IDS_COPY,IDS_FILE,IDS_FIALED"));
        ShowStatus(aPrefix + aGroupTitle + fileText + Text(QStringLiteral("IDS_FIALED")) + QStringLiteral("：") +
                   ShortPath(aTarget));
        AppLog(aPrefix + aGroupTitle + QStringLiteral("失败！临时文件：") + aExtracted +
               QStringLiteral("，目标文件：") + aTarget);
        return false;
    } catch (const std::exception &e) {
        const QString message = QString::fromLocal8Bit(e.what());
        aErro = Text(QStringLiteral("IDS_COPY,IDS_FILE,IDS_ERRO")) + QStringLiteral("：") + message;
        ShowStatus(aPrefix + aGroupTitle + fileText + Text(QStringLiteral("IDS_ERRO")) + QStringLiteral("：") +
                   message + QStringLiteral("，") + ShortPath(aTarget));
        AppLog(aPrefix + aGroupTitle + QStringLiteral("安装文件：") + aTarget + QStringLiteral("，出错：") + message);
        return false;
    }
}

bool TkvApp::CopyToPatchFolders(QString &aErro, const QString &aPrefix, const QString &aLastWriteTime,
                                const QString &aTagReplace, const QString &aExtracted, const QString &aGroupTitle,
                                const QString &aFolder, const QString &aName)
{
    const auto place = [&](const QString &aSub) {
        return PlaceFile(aErro, aPrefix, aLastWriteTime, aTagReplace, aFolder + aSub + aName, aExtracted, aGroupTitle);
    };
    const auto has = [&](const QString &aSub) {
        return TkvLib::WaitDirExists(aFolder + aSub, 3, 100);
    };
    if (has(QStringLiteral("升级补丁\\公共\\")))
        return place(QStringLiteral("升级补丁\\公共\\"));
    bool result = false;
    const QString sibling = FIni->ReadString(QStringLiteral("Main"), QStringLiteral("AppSiblingExeFile"), QString());
    if (!sibling.isEmpty() && QFileInfo::exists(os::LocalPath(aFolder + sibling))) {
        for (const QString &sub : {QStringLiteral("Updata\\htexe\\"), QStringLiteral("Updata\\qtexe\\")})
            if (has(sub))
                result = place(sub);
        return result;
    }
    for (const QString &sub : {QStringLiteral("KvServer\\Updata\\htexe\\"), QStringLiteral("KvServer\\Updata\\pos\\")})
        if (has(sub))
            result = place(sub);
    return result;
}

bool TkvApp::CheckDotNet(QString &aErro)
{
    static const QList<QPair<QString, QString>> versions = {{QStringLiteral("30"), QStringLiteral("v3.0")},
                                                            {QStringLiteral("35"), QStringLiteral("v3.5")},
                                                            {QStringLiteral("40"), QStringLiteral("v4.0")},
                                                            {QStringLiteral("45"), QStringLiteral("v4.5")},
                                                            {QStringLiteral("46"), QStringLiteral("v4.6")}};
    QString version;
    for (const auto &v : versions)
        if (v.first == AppDotNetVer)
            version = v.second;
    if (version.isEmpty() || TkvLib::IsDotNetInstalled(version, 0))
        return true;
    const QString net = QStringLiteral(".NetFramework ") + version;
    if (AppDotNetSetupStyle != QLatin1String("down")) {
        QString erro, setup;
        if (ExtractAppFile(erro, AppDotNetSetupFile, false, QString(), setup) && erro.isEmpty()) {
            ShowStatus(Text(QStringLiteral("IDS_WAIT,IDS_INSTALL")) + QStringLiteral(".NetFramework") +
                           Text(QStringLiteral("IDS_FINISH")) + QLatin1Char(',') +
                           Text(QStringLiteral("IDS_PLEASEWAITING")) + QStringLiteral("..."),
                       300);
            TkvLib::ProcShellExWait(setup, QString(), true, TaskTimeout);
        }
        // The run goes on only with what it needs in place.
        if (TkvLib::IsDotNetInstalled(version, 0))
            return true;
        aErro = Text(QStringLiteral("IDS_HAVENOT,IDS_INSTALL")) + net +
                Text(QStringLiteral("IDS_CANNOTCONTINUE,IDS_INSTALL"));
        AppLog(QStringLiteral("检查.NetFramework：") + version + QStringLiteral("未安装") +
               (erro.isEmpty() ? QString() : QStringLiteral("，") + erro));
        return false;
    }
    if (TkvLib::MsgQuery(Text(QStringLiteral("IDS_SYSTEM,IDS_RUN,IDS_NEED")) + net + QLatin1Char(',') +
                             Text(QStringLiteral("IDS_IS,IDS_DOWNLOAD,IDS_INSTALL")) + QLatin1Char('?'),
                         Text(QStringLiteral("IDS_DAILOG_QUERY"))) == TkvLib::IDYES) {
        TkvLib::ProcShellEx(AppDotNetSetupFile, QString(), true);
        aErro = Text(QStringLiteral("IDS_DOWNLOAD,IDS_INSTALL")) + net + Text(QStringLiteral("IDS_FINISH")) +
                QLatin1Char(',') + Text(QStringLiteral("IDS_PLEASERETRY"));
        return false;
    }
    aErro =
        Text(QStringLiteral("IDS_HAVENOT,IDS_INSTALL")) + net + Text(QStringLiteral("IDS_CANNOTCONTINUE,IDS_INSTALL"));
    return false;
}

bool TkvApp::InstallUninstaller(QString &aErro)
{
    // Without its uninstaller an installation could never be removed again: no success then.
    if (AppUninstExeFile.trimmed().isEmpty()) {
        aErro = ModeText(Mode) + Text(QStringLiteral("IDS_FILE")) + ExtractFileName(UninstallerFile()) +
                Text(QStringLiteral("IDS_OUTPUT,IDS_FIALED")) +
                QStringLiteral("：配置中没有卸载程序（[Main] AppUninstExeFile）");
        AppLog(aErro);
        return false;
    }
    QString extracted;
    aErro.clear();
    if (!ExtractPackFile(aErro, AppUninstExeFile, false, ModeText(Mode), extracted) || !aErro.isEmpty())
        return false;
    const QString target = UninstallerFile();
    const bool placed =
        FJournal && FJournal->Active() && FJournal->PlaceFile(os::LocalPath(extracted), os::LocalPath(target), true);
    TkvLib::DeleteFileRetry(extracted, 3, 30);
    if (!placed) {
        aErro = Text(QStringLiteral("IDS_COPY,IDS_FILE,IDS_FIALED")) + QStringLiteral("：") + target;
        return false;
    }
    QFile(os::LocalPath(target))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                        QFileDevice::ExeOther);
    return true;
}

// --- uninstall -------------------------------------------------------------------------------------

bool TkvApp::UninstallFileGroup(QString &aErro, const QString &aAction, const QString &aTitle,
                                const QString & /*aName*/, const QString &aGroupId)
{
    const QString wait = Text(QStringLiteral("IDS_PLEASEWAITING"));
    ShowStatus(aAction + aTitle + QLatin1Char(',') + wait + QStringLiteral("..."), 300);
    QStringList lines, folders;
    FIni->ReadSectionValues(aGroupId + QStringLiteral("_files"), lines);
    TkvJournal *journal = FJournal && FJournal->Active() ? FJournal.get() : nullptr;
    // A file system mounted in the install folder hides the product's file of that name: what is
    // seen there is not the product's.
    const os::MountFence fence(QDir::cleanPath(os::LocalPath(InstallPath)));
    QStringList kept;
    for (const QString &line : lines) {
        // Field names without letter case; the paths as written, since the file system keeps case.
        const QString value = detail::ValueOf(line);
        const QString lower = value.toLower();
        const auto field = [&](const char *aName) {
            const int at = lower.indexOf(QLatin1String(aName));
            if (at < 0)
                return QString();
            const int start = at + int(qstrlen(aName));
            const int end = value.indexOf(QLatin1Char(';'), start);
            return value.mid(start, end < 0 ? -1 : end - start);
        };
        if (field("tag_uninstall:") != QLatin1String("1"))
            continue;
        QString name = field("dst_filename:");
        if (name.isEmpty())
            name = ExtractFileName(TkvLib::GetTagStr(detail::KeyOf(line), QString()));
        const QString file = collapse(ExpandPathMacros(field("dst_path:")) + name);
        const QString local = os::LocalPath(file);
        try {
            ShowStatus(Text(QStringLiteral("IDS_UNINSTALL")) + QLatin1Char(':') + TkvLib::ShortenMiddle(file, 16, 36));
            const QString mount = fence.Crossing(local);
            if (!mount.isEmpty()) {
                if (!kept.contains(mount))
                    AppLog(TkvJournal::MountKeptText(mount));
                kept << mount;
            } else if (localExists(local)) {
                // Only this installation's program: matched by its full path.
                if (file.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) && InsideInstallFolder(file) &&
                    TkvLib::ProcExists(file)) {
                    ShowStatus(Text(QStringLiteral("IDS_CHECK,IDS_APP")) + ExtractFileName(file) +
                               Text(QStringLiteral("IDS_RUNNING")) + QLatin1Char(',') +
                               Text(QStringLiteral("IDS_CLOSING")) + QStringLiteral("..."));
                    TkvLib::ProcClose(file);
                    TkvLib::Delay(300);
                }
                const bool gone = journal ? journal->RemoveFile(local) : TkvLib::DeleteFileRetry(file, 3, 100);
                if (!gone || localExists(local)) {
                    AppLog(QStringLiteral("卸载文件失败：") + file);
                    ShowStatus(Text(QStringLiteral("IDS_UNINSTALL")) + Text(QStringLiteral("IDS_FILE")) +
                               Text(QStringLiteral("IDS_FIALED")) + QLatin1Char(':') + file);
                    FUninstallLeft << file;
                }
            }
            const QString folder = QFileInfo(local).absolutePath();
            if (!folders.contains(folder))
                folders << folder;
        } catch (const std::exception &e) {
            aErro = Text(QStringLiteral("IDS_UNINSTALL,IDS_FILE,IDS_FIALED")) + QLatin1Char(':') +
                    QString::fromLocal8Bit(e.what()) + QLatin1Char(',') + Text(QStringLiteral("IDS_FILE")) +
                    QLatin1Char(':') + file;
            ShowStatus(Text(QStringLiteral("IDS_UNINSTALL,IDS_FILE,IDS_FIALED")) + QLatin1Char(':') +
                       TkvLib::ShortenMiddle(file, 8, 16));
            FUninstallLeft << file;
        }
        SetProgress(ProgressPos + 1);
        TkvLib::Delay(AppInstalFileSleeptime);
    }
    // Under a journal the removed files stay beside their targets until the run commits, which
    // removes the folders they emptied then.
    if (journal) {
        for (const QString &folder : folders)
            journal->RemoveFolderAtCommit(folder, os::LocalPath(InstallPath));
    } else {
        RemoveEmptiedFolders(folders);
    }
    return true;
}

void TkvApp::RemoveEmptiedFolders(QStringList aFolders)
{
    // Deepest first, so a parent is looked at once its children are gone.
    std::sort(aFolders.begin(), aFolders.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    aFolders.removeDuplicates();
    for (const QString &folder : aFolders)
        TkvJournal::RemoveEmptyFolders(folder, os::LocalPath(InstallPath));
}

bool TkvApp::DoUninstall(QString &aErro)
{
    // The folder and the modules as recorded; a killed run before this one is settled first.
    ReadInstallLocation();
    RecoverInterruptedRun();
    // Under another installer root (another account, sudo) nothing of the product is recorded and
    // its folder is not there: removing nothing is no success, and the uninstaller must stay.
    // The installed uninstaller takes only the install it stands in, and says so of another folder
    // its records name.
    const bool standAlone = IsStandAloneUninstaller();
    const bool own = !standAlone || os::WindowsSpelling(ProgramPath) == InstallPath;
    const bool found =
        standAlone ? own && (ForeignLocation.isEmpty() ? HasEntry() : localExists(os::LocalPath(UninstallDatFile())))
                   : HasEntry() || localExists(os::LocalPath(InstallPath));
    if (!found) {
        aErro = Text(QStringLiteral("IDS_UNINSTALL,IDS_FIALED")) + QStringLiteral("：") +
                QStringLiteral("没有找到安装：") + (own ? InstallPath : ProgramPath);
        if (!ForeignLocation.isEmpty())
            aErro += QStringLiteral("；安装记录指向另一目录，其中的内容不删除：") + ForeignLocation;
        AppLog(aErro);
        return false;
    }
    if (!ForeignLocation.isEmpty())
        ShowStatus(QStringLiteral("安装记录指向另一目录，其中的内容不删除：") + ForeignLocation +
                       QStringLiteral("；只卸载本目录：") + InstallPath,
                   300);
    if (!BeginJournal(false)) {
        aErro = Text(QStringLiteral("IDS_UNINSTALL,IDS_FIALED")) + QStringLiteral("：") + JournalFile();
        return false;
    }
    try {
        const bool ok = UninstallUnderJournal(aErro);
        if (FJournal && !FJournal->Commit())
            AppLog(QStringLiteral("删除卸载日志失败：") + JournalFile());
        FJournal.reset();
        return ok;
    } catch (...) {
        // An uninstall that breaks off leaves the installation as it was.
        if (FJournal)
            FJournal->Rollback();
        FJournal.reset();
        throw;
    }
}

bool TkvApp::UninstallUnderJournal(QString &aErro)
{
    const QString wait = Text(QStringLiteral("IDS_PLEASEWAITING"));
    FUninstallLeft.clear();
    const bool standAlone = IsStandAloneUninstaller();
    // The stand-alone uninstaller shows no module page and carries the [module] lines of its
    // packing: it removes every module recorded as installed, also one a change run added.
    if (standAlone) {
        for (QString &line : Modules)
            line =
                detail::KeyOf(line) + QLatin1Char('=') +
                TkvLib::SetTagStr(detail::ValueOf(line), QStringLiteral("setup:"),
                                  IsModuleInstalled(detail::KeyOf(line)) ? QStringLiteral("1") : QStringLiteral("0"));
    }
    ShowStatus(Text(QStringLiteral("IDS_READY,IDS_UNINSTALL")) + QLatin1Char(',') + wait + QStringLiteral("..."), 300);
    SetProgress(0);
    QStringList keep, remove;
    InstalledGroups(remove, keep);
    int total = 0;
    QStringList groups;
    for (const QString &g : remove) {
        QStringList lines;
        FIni->ReadSection(detail::KeyOf(g) + QStringLiteral("_files"), lines);
        total += int(lines.size());
        const bool kept = std::any_of(keep.cbegin(), keep.cend(), [&](const QString &k) {
            return detail::KeyOf(k).compare(detail::KeyOf(g), Qt::CaseInsensitive) == 0;
        });
        const bool listed = std::any_of(groups.cbegin(), groups.cend(), [&](const QString &k) {
            return detail::KeyOf(k).compare(detail::KeyOf(g), Qt::CaseInsensitive) == 0;
        });
        if (!kept && !listed)
            groups << g;
    }
    SetProgress(0, total);
    // The entry and its mirror as they were: the files go only together with them.
    FJournal->SaveRegKey(os::RegRoot::LocalMachine, UninstallKey(), EntryValueNames());
    const QString dat = os::LocalPath(UninstallDatFile());
    if (!FJournal->KeepFile(dat)) {
        aErro = Text(QStringLiteral("IDS_SAVE,IDS_FILE,IDS_FIALED")) + QStringLiteral("：") + UninstallDatFile();
        FJournal->Rollback();
        FJournal.reset();
        return false;
    }
    LoadUninstallTasks();
    if (!UninstallTasks.isEmpty()) {
        ShowStatus(Text(QStringLiteral("IDS_RUNNING,IDS_UNINSTALL,IDS_TASK")) + QLatin1Char(',') + wait +
                       QStringLiteral("..."),
                   300);
        RunUninstallTasks();
    }
    for (const QString &g : groups) {
        const QString group = FIni->ReadString(QStringLiteral("file_group"), detail::KeyOf(g), QString());
        UninstallFileGroup(aErro, Text(QStringLiteral("IDS_UNINSTALL")), detail::Tag(group, "group_title:"),
                           detail::ValueOf(g), detail::KeyOf(g));
    }
    QString itemsText;
    ReadInstallItems(itemsText);
    QStringList items = CommaTextToList(itemsText);
    // Files that could not be removed keep their modules recorded: the uninstall can run again.
    if (FUninstallLeft.isEmpty()) {
        for (QString &item : items) {
            if (ModuleSelected(detail::KeyOf(item)))
                item = detail::KeyOf(item) + QLatin1Char('=') +
                       TkvLib::SetTagStr(detail::ValueOf(item), QStringLiteral("setup:"), QStringLiteral("0"));
        }
    }
    DeleteModuleShortcuts(QStringLiteral("1"));
    const bool anyLeft = std::any_of(items.cbegin(), items.cend(), [](const QString &i) {
        return detail::Tag(detail::ValueOf(i), "setup:") == QLatin1String("1");
    });
    if (!anyLeft) {
        // Nothing of the product is left: neither are its module-independent shortcuts.
        DeleteDesktopShortcuts(QString());
        DeleteStartMenuShortcuts(QString());
        if (localExists(dat))
            UninstalledPath = InstallPath;
        // The mirror and the record go with the run (kept beside until the commit); the
        // uninstaller of a stand-alone run is removed by its helper after the program ends, or by
        // the next engine.
        FJournal->RemoveFile(dat);
        if (standAlone) {
            FJournal->RemoveFileLater(
                os::LocalPath(InstallPath + QStringLiteral("Uninstall") + AppId + QStringLiteral(".exe")));
            // A complete uninstall takes what the runs made too: its helper after the program has
            // ended, or the next engine when this one is killed after the commit.
            RemoveMadeLater(CompleteUninstall);
        }
        FJournal->RemoveFile(os::LocalPath(RecordFile()));
        RemoveUninstallInfo();
        if (CompleteUninstall)
            RemoveAutoStartEntries();
    } else {
        UpdateInstallItems(CommaText(items));
    }
    if (!FUninstallLeft.isEmpty()) {
        aErro = Text(QStringLiteral("IDS_UNINSTALL,IDS_FILE,IDS_FIALED")) + QLatin1Char(':') +
                FUninstallLeft.join(QLatin1Char(','));
        return false;
    }
    return true;
}

void TkvApp::RemoveMadeLater(bool aComplete)
{
    const QString folder = QDir::cleanPath(os::LocalPath(InstallPath));
    QStringList folders, files;
    TkvJournal::ReadRecord(os::LocalPath(RecordFile()), folder, folders, files, &FFolderMade);
    if (!aComplete)
        return;
    if (FFolderMade) {
        if (KeptFolderReason(true).isEmpty())
            FJournal->RemoveFolderLater(folder);
        return;
    }
    // A folder that was there before the install keeps all it held then: only what the runs made
    // goes, a folder they made whole (with what the programs wrote in it).
    AppLog(QStringLiteral("完全卸载：安装目录在安装前已存在，只删除安装时创建的文件和目录：") + InstallPath);
    std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) { return a.size() < b.size(); });
    QStringList taken;
    const auto inTaken = [&](const QString &aPath) {
        return std::any_of(taken.cbegin(), taken.cend(),
                           [&](const QString &t) { return aPath.startsWith(t + QLatin1Char('/')); });
    };
    for (const QString &f : folders)
        if (!inTaken(f) && localExists(f) && FJournal->RemoveFolderLater(f))
            taken << f;
    for (const QString &f : files)
        if (!inTaken(f) && localExists(f) && !QFileInfo(f).isDir())
            FJournal->RemoveFileLater(f);
}

QString TkvApp::KeptFolderReason(bool aComplete) const
{
    if (!aComplete)
        return QString();
    if (UninstalledPath.isEmpty())
        return QStringLiteral("卸载未完成，仍有已安装的模块或未删除的文件：") + InstallPath;
    if (!FFolderMade)
        return QStringLiteral("安装目录在安装前已存在，只删除了安装时创建的文件和目录：") + UninstalledPath;
    if (!TkvLib::SafeToRemoveFolder(os::LocalPath(UninstalledPath)))
        return QStringLiteral("目录不允许删除（根目录、主目录、安装根目录、链接或挂载点）：") + UninstalledPath;
    return QString();
}

bool TkvApp::SelfDelete(bool aComplete)
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // Only the folder this uninstall emptied of its entry, never the folder the program runs from.
    const QString why = KeptFolderReason(aComplete);
    const bool deep = aComplete && why.isEmpty();
    if (aComplete && !deep)
        AppLog(QStringLiteral("完全卸载：不删除安装目录：") + why);
    // The journal of the finished uninstall stays until the helper has removed the program.
    const QString journal = os::LocalPath(JournalFile());
    return TkvLib::WriteSelfDeleteBatch(program, deep, deep ? os::LocalPath(UninstalledPath) : QString(),
                                        localExists(journal) ? journal : QString());
}

} // namespace mirnel
