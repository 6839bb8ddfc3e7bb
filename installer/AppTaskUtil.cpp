// The configured tasks of the runs: before and after the files, at the uninstall, on the finish page.
#include "installer/AppUtil.h"

#include "installer/kvFieldHelpers.h"
#include "installer/kvLangUtil.h"
#include "installer/kvPathHelpers.h"
#include "os/Drives.h"
#include "os/Process.h"
#include "os/ShellLink.h"

#include <QFile>
#include <QFileInfo>

namespace mirnel {

using detail::ExtractFileName;
using detail::ExtractFilePath;

namespace {

// Curly quotes for names inside message box and error texts. RunExecTask declares a local lambda
// of the same name that uses straight quotes for its status lines, so inside that method this
// helper is hidden.
QString quoted(const QString &aName)
{
    return QStringLiteral("“") + aName + QStringLiteral("”");
}

QString result(bool aOk)
{
    return aOk ? QStringLiteral("[成功]") : QStringLiteral("[失败]");
}

// A value with no sys_type, or one other than 32 or 64, fits both systems. With sys_type:64 on a
// 32-bit Windows the last test is true, so the result is false and the task is dropped.
bool fitsBitness(const QString &aValue)
{
    const QString sys = detail::Tag(aValue, "sys_type:");
    const bool win64 = TkvLib::IsWin64();
    return !((sys == QLatin1String("32") && win64) || (sys == QLatin1String("64") && !win64));
}

// The task's digit for the run kind; "1" runs it.
bool runsInMode(const QString &aValue, int aMode)
{
    // Each position in setup_style belongs to one run kind, indexed by aMode. A task without the
    // tag gets an empty style, which after the padding below reads as all zeros and so runs in no
    // mode.
    const QString style =
        aValue.contains(QLatin1String("setup_style")) ? detail::Tag(aValue, "setup_style:") : QString();
    // The six zeros let a short style be indexed past its own end. For example, "101" becomes
    // "101000000": mode 2 reads '1' and runs, mode 3 reads '0' and does not.
    const QString digits = style + QStringLiteral("000000");
    // The range test comes first because at() must not be called with an index outside the string;
    // the middle term amounts to aMode < digits.size(). A negative or too large mode counts as "do
    // not run".
    return aMode >= 0 && aMode + 1 < digits.size() + 1 && digits.at(aMode) == QLatin1Char('1');
}

// The Run value's name of an autostart task: its service name, else its service title, else its
// window title, else its program's file name.
QString autoStartName(const QString &aValue, const QString &aFileName)
{
    // The order of the tags is the precedence: the first one that is not empty wins. Changing it
    // would change the names under which new entries are saved.
    for (const char *tag : {"service_name:", "service_title:", "window_title:"})
        if (const QString name = detail::Tag(aValue, tag); !name.isEmpty())
            return name;
    return aFileName;
}

} // namespace

// Collects the tasks numbered 1 of every module, whether or not it is marked setup:1, and then the
// common ones without a prefix. The setup_style digits are not consulted either, so an entry is
// removed whatever run kind created it.
void TkvApp::RemoveAutoStartEntries()
{
    QStringList lines;
    for (const QString &line : Modules)
        ReadExecSection(lines, detail::KeyOf(line), 1);
    ReadExecSection(lines, QString(), 1);
    // exec_type 9 is the autostart type that RunExecTask writes. The entries are looked up by the
    // program they start, so one task can lead to several files being removed, each logged with
    // its own result.
    for (const QString &line : lines) {
        const QString value = detail::ValueOf(line);
        if (detail::Tag(value, "exec_type:") != QLatin1String("9"))
            continue;
        // Only entries that start a program of the installation, whatever their names (the
        // client's sign-in window writes its own): an entry of the task's name for a program
        // elsewhere is the user's.
        const QString program = ExpandFilePath(detail::Tag(value, "src_file:"));
        if (InsideInstallFolder(program))
            for (const QString &file : os::AutoStartEntriesOf(os::LocalPath(program)))
                AppLog(QStringLiteral("删除开机启动：") + file + QLatin1Char('-') + result(QFile::remove(file)));
    }
}

// Appends the tasks of section "<prefix>_exec_<number>" to aList and leaves out those for the
// other bitness. An empty prefix gives the common section, such as "_exec_1". The list is not
// cleared here, so callers can gather several sections into one.
void TkvApp::ReadExecSection(QStringList &aList, const QString &aPrefix, int aNumber)
{
    QStringList lines;
    FIni->ReadSectionValues(aPrefix + QStringLiteral("_exec_") + QString::number(aNumber), lines);
    for (const QString &line : lines)
        if (fitsBitness(detail::ValueOf(line)))
            aList << line;
}

// Module tasks come before the common ones, and within them the order of Modules is kept. The
// lists are run from front to back, so this is also the order of execution.
void TkvApp::ReadSetupExecSections(QStringList &aList, int aNumber)
{
    for (const QString &line : Modules)
        if (detail::Tag(detail::ValueOf(line), "setup:") == QLatin1String("1"))
            ReadExecSection(aList, detail::KeyOf(line), aNumber);
    ReadExecSection(aList, QString(), aNumber);
}

void TkvApp::LoadPreTasks()
{
    // The readers only append, so without this clear a second load would queue each task twice.
    PreTasks.clear();
    ReadSetupExecSections(PreTasks, 0);
}

// Stops at the first task that returns false, which leaves the later ones undone. RunExecTask
// returns false only for a close or stop task (type 7); other failures are logged and the loop
// goes on.
bool TkvApp::RunPreTasks(QString &aErro, int aMode)
{
    for (const QString &task : PreTasks)
        if (!RunExecTask(aErro, detail::KeyOf(task), aMode, detail::ValueOf(task)))
            return false;
    return true;
}

// Reads the same number 0 sections as LoadPreTasks. What separates the two runs is the setup_style
// digit, which RunUninstallTasks has checked at the position mUninstall.
void TkvApp::LoadUninstallTasks()
{
    UninstallTasks.clear();
    ReadSetupExecSections(UninstallTasks, 0);
}

void TkvApp::RunUninstallTasks()
{
    // The result and the error text are dropped on purpose of the loop: a task that fails does not
    // keep the following ones from running.
    for (const QString &task : UninstallTasks) {
        QString erro;
        RunExecTask(erro, detail::KeyOf(task), mUninstall, detail::ValueOf(task));
    }
}

// Returns the tasks of one group and step, with the source path already expanded so that
// RunFileTasks can compare it directly with a target path.
QList<TkvApp::TFileTask> TkvApp::FileTasks(const QString &aGroupName, int aStep)
{
    QStringList lines;
    FIni->ReadSectionValues(aGroupName + QStringLiteral("_exec_") + QString::number(aStep), lines);
    // The common section is a fallback, not an addition. The test comes before the bitness filter,
    // so a group whose tasks are all for the other bitness ends with an empty list and does not
    // fall back.
    if (lines.isEmpty())
        FIni->ReadSectionValues(QStringLiteral("_exec_") + QString::number(aStep), lines);
    QList<TFileTask> tasks;
    for (const QString &line : lines) {
        const QString value = detail::ValueOf(line);
        if (fitsBitness(value))
            tasks.append({detail::KeyOf(line), value, ExpandFilePath(detail::Tag(value, "src_file:"))});
    }
    return tasks;
}

// Runs the tasks whose Source is the given target file, compared without regard to case. A task
// with an empty Source matches nothing, and when no task matches the result is true.
bool TkvApp::RunFileTasks(int aMode, const QList<TFileTask> &aTasks, QString &aErro, const QString &aTarget)
{
    bool ok = true;
    for (const TFileTask &task : aTasks)
        if (!task.Source.isEmpty() && task.Source.compare(aTarget, Qt::CaseInsensitive) == 0)
            ok = RunExecTask(aErro, task.Id, aMode, task.Value);
    return ok;
}

// Adds one module's finish page tasks to FinishTasks without clearing it, so calls for several
// modules accumulate. An uninstall uses the sections numbered 3, other modes those numbered 1,
// which RemoveAutoStartEntries reads as well.
void TkvApp::LoadFinishTasks(const QString &aModule)
{
    QStringList lines;
    const int number = Mode == mUninstall ? 3 : 1;
    ReadExecSection(lines, aModule, number);
    const QString section = aModule + QStringLiteral("_exec_") + QString::number(number);
    for (const QString &line : lines) {
        // Each load resets the current choice, is_select, to the configured default. The changed
        // value goes both to FIni and to FinishTasks, so the two agree afterwards.
        const QString value = TkvLib::SetTagStr(detail::ValueOf(line), QStringLiteral("is_select:"),
                                                detail::Tag(detail::ValueOf(line), "is_def_select:"));
        FIni->WriteString(section, detail::KeyOf(line), value);
        FinishTasks << detail::KeyOf(line) + QLatin1Char('=') + value;
    }
}

bool TkvApp::RunFinishTasks(int aMode)
{
    // An update runs no finish tasks: it restarts the upgrade service instead, and false tells the
    // caller that the list was not gone through.
    if (UpdateMode) {
        RestartUpgradeService();
        return false;
    }
    for (const QString &task : FinishTasks) {
        const QString value = detail::ValueOf(task);
        // The user's choice counts first. The default is a second way in only for tasks the user
        // cannot change: is_can_select:0 with is_def_select:1 runs even if is_select is 0, while
        // is_can_select:1 with is_select:0 is skipped.
        const bool selected = detail::Tag(value, "is_select:") == QLatin1String("1") ||
                              (detail::Tag(value, "is_can_select:") != QLatin1String("1") &&
                               detail::Tag(value, "is_def_select:") == QLatin1String("1"));
        if (!selected || !runsInMode(value, aMode))
            continue;
        QString erro;
        RunExecTask(erro, detail::KeyOf(task), aMode, value);
    }
    return true;
}

// Starts the service if it is not running, otherwise stops it and starts it again. An empty
// service name means there is nothing to restart and counts as success.
bool TkvApp::RestartUpgradeService()
{
    const QString name = AppUpgradeServiceName;
    if (name.isEmpty())
        return true;
    ShowStatus(Text(QStringLiteral("IDS_RESETING,IDS_SERVICE")) + QLatin1Char('"') + name + QLatin1Char('"') +
                   QLatin1Char(',') + Text(QStringLiteral("IDS_PLEASEWAITING")) + QStringLiteral("..."),
               300);
    if (!TkvLib::IsServiceRunning(name))
        return TkvLib::StartServiceByName(name);
    TkvLib::StopService(name);
    // Stopping can take time, so the state is polled up to eleven times with a pause after each
    // miss. The start is tried only once the service reports stopped; if it never does, the result
    // is false and no start is made.
    for (int i = 0; i < 11; ++i) {
        if (TkvLib::IsServiceStopped(name))
            return TkvLib::StartServiceByName(name);
        TkvLib::Delay(600);
    }
    return false;
}

// Decides whether a task tied to a file should run, using the replacement rules of that file's own
// entry. The first entry whose destination matches gives the answer; a path that no group lists
// yields false, and RunExecTask then skips the task.
bool TkvApp::IsReplaceNeeded(const QString &aSrcFile)
{
    QStringList groups;
    FIni->ReadSection(QStringLiteral("file_group"), groups);
    for (const QString &group : groups) {
        QStringList lines;
        FIni->ReadSectionValues(group + QStringLiteral("_files"), lines);
        for (const QString &line : lines) {
            const QString value = detail::ValueOf(line);
            QString folder = detail::Tag(value, "dst_path:");
            // The comparison below joins folder and name directly, so the folder must end in a
            // backslash.
            if (!folder.endsWith(QLatin1Char('\\')))
                folder += QLatin1Char('\\');
            QString name = detail::Tag(value, "dst_filename:");
            if (name.isEmpty())
                name = ExtractFileName(TkvLib::GetTagStr(detail::KeyOf(line), QString()));
            // Both sides are still unexpanded here: aSrcFile must come in with its path macros as
            // configured. An already expanded path would not match an entry that uses macros.
            if ((folder + name).compare(aSrcFile, Qt::CaseInsensitive) != 0)
                continue;
            const QString target = ExpandPathMacros(folder) + name;
            // A target that is missing after the wait needs the file whatever tag_replace says.
            if (!TkvLib::WaitFileExists(target, 3, 30))
                return true;
            // The value 1 means replace in any case, 2 means replace if the configured file is
            // newer, and anything else, including a missing tag, means keep the existing file.
            const QString replace = detail::Tag(value, "tag_replace:");
            if (replace == QLatin1String("1"))
                return true;
            if (replace != QLatin1String("2"))
                return false;
            // The stored time is parsed with the short date and long time formats of
            // FormatSettings, so lastwritetime must be written in exactly that form. Text that
            // does not parse gives an invalid time, and the file is kept.
            const QString format =
                FormatSettings().ShortDateFormat + QLatin1Char(' ') + FormatSettings().LongTimeFormat;
            const QDateTime t = QDateTime::fromString(detail::Tag(value, "lastwritetime:").trimmed(), format);
            if (!t.isValid())
                return false;
            const QDateTime own = QFileInfo(os::LocalPath(target)).lastModified();
            // Integer division compares the times in steps of two seconds. With an own time of
            // 1000, a configured 1001 gives 500 > 500 and is not newer, while 1002 gives 501 > 500
            // and is.
            return t.toSecsSinceEpoch() / 2 > own.toSecsSinceEpoch() / 2;
        }
    }
    return false;
}

// Carries out one task according to its exec_type. True means that the run may go on, not that the
// task worked: a skipped task, an unknown type and a failed registration, command or start all
// return true, with failures left to the log.
bool TkvApp::RunExecTask(QString &aErro, const QString & /*aTaskId*/, int aMode, const QString &aValue)
{
    // The text is set before anything is tried, so aErro is filled even when the task succeeds or
    // is skipped. Callers have to go by the return value.
    aErro = Text(QStringLiteral("IDS_INSTALLTITLE,IDS_TASK,IDS_FIALED"));
    const QString s = ExpandFilePath(detail::Tag(aValue, "src_file:"));
    const QString fileName = ExtractFileName(s);
    const QString wait = Text(QStringLiteral("IDS_PLEASEWAITING"));
    if (!runsInMode(aValue, aMode) || !fitsBitness(aValue))
        return true;
    // The raw src_file is passed, not the expanded s, because IsReplaceNeeded compares it with
    // unexpanded destinations.
    if (detail::Tag(aValue, "is_setup_can_todo:") == QLatin1String("1") &&
        !IsReplaceNeeded(detail::Tag(aValue, "src_file:")))
        return true;
    const QString type = detail::Tag(aValue, "exec_type:");
    const QString windowTitle = detail::Tag(aValue, "window_title:");
    const QString params = detail::Tag(aValue, "exec_params:");
    const bool service = detail::Tag(aValue, "is_service:") == QLatin1String("1");
    const bool waitEnd = detail::Tag(aValue, "is_wait_finshed:") == QLatin1String("1");
    const auto quoted = [](const QString &t) {
        return QLatin1Char('"') + t + QLatin1Char('"');
    };

    if (type == QLatin1String("1")) {
        ShowStatus(Text(QStringLiteral("IDS_INSTALLING,IDS_COMPONENT")) + quoted(windowTitle + fileName) +
                       QLatin1Char(',') + wait + QStringLiteral("..."),
                   300);
        // ok starts as false so that a file which does not appear in time is logged as a failure
        // without trying to register it. The font and program branches follow the same pattern.
        bool ok = false;
        if (TkvLib::WaitFileExists(s, 10, 100))
            ok = TkvLib::RegisterDll(s);
        AppLog(QStringLiteral("注册组件：") + s + result(ok));
    } else if (type == QLatin1String("2")) {
        ShowStatus(Text(QStringLiteral("IDS_INSTALLING,IDS_FONT")) + quoted(windowTitle + fileName) + QLatin1Char(',') +
                       wait + QStringLiteral("..."),
                   300);
        bool ok = false;
        if (TkvLib::WaitFileExists(s, 10, 100))
            ok = TkvLib::InstallFont(s, windowTitle);
        AppLog(QStringLiteral("安装字体：") + windowTitle + QLatin1Char('-') + s + result(ok));
    } else if (type == QLatin1String("6")) {
        // For this type exec_params is the whole command and src_file plays no part. A waited
        // command counts as successful when the return value is not negative and the command is
        // not blank.
        ShowStatus(Text(QStringLiteral("IDS_RUNNING,IDS_PARAMS")) + quoted(params) + QLatin1Char(',') + wait +
                       QStringLiteral("..."),
                   300);
        // An argument vector without a shell; a waited command is ended after the time-out.
        const bool ok = waitEnd ? TkvLib::RunCommandWait(params, false, TaskTimeout) >= 0 && !params.trimmed().isEmpty()
                                : TkvLib::RunCommand(params, false);
        AppLog(QStringLiteral("执行命令：") + params + result(ok));
    } else if (type == QLatin1String("7")) {
        // This is the one branch that can end the run. Its helpers have then put the specific
        // reason into aErro, replacing the general text set at the top.
        const bool ok = service ? StopServiceTask(aErro, aValue, s) : CloseProgramTask(aErro, aValue, s);
        if (!ok)
            return false;
    } else if (type == QLatin1String("8") && !service) {
        const QString name = windowTitle.isEmpty() ? QLatin1Char('[') + fileName + QLatin1Char(']') : windowTitle;
        ShowStatus(Text(QStringLiteral("IDS_STARTING,IDS_APP")) + quoted(name) + QLatin1Char(',') + wait +
                       QStringLiteral("..."),
                   300);
        // Without waiting, success is a return value above 32, the convention of ShellExecute,
        // where lower values are error codes: 33 is logged as success, 2 as failure.
        bool ok = false;
        if (TkvLib::WaitFileExists(s, 10, 100))
            ok = waitEnd ? TkvLib::ProcShellExWait(s, params, true, TaskTimeout)
                         : TkvLib::ProcShellEx(s, params, true) > 32;
        AppLog(QStringLiteral("启动程序：") + name + QLatin1Char('-') + s +
               (waitEnd ? QStringLiteral("等待完成ShellExecOK") : QStringLiteral("不等待ShellExec")) +
               QLatin1Char('-') + result(ok));
    } else if (type == QLatin1String("8")) {
        // The title is for display and the service name identifies the service. With no title, the
        // status line shows the program's file name in brackets.
        const QString title = detail::Tag(aValue, "service_title:");
        const QString serviceName = detail::Tag(aValue, "service_name:");
        const QString name = title.isEmpty() ? QLatin1Char('[') + fileName + QLatin1Char(']') : title;
        ShowStatus(Text(QStringLiteral("IDS_STARTING,IDS_SERVICE")) + quoted(name) + QLatin1Char(',') + wait +
                       QStringLiteral("..."),
                   300);
        // When the program lies outside the install folder no service is created and ok stays
        // false, so the log gets both the reason and the failed result.
        bool ok = false;
        // A service runs this installation's program only.
        if (!InsideInstallFolder(s))
            AppLog(QStringLiteral("启动服务：服务程序不在安装目录中，不创建服务-") + s);
        else if (TkvLib::WaitFileExists(s, 10, 100))
            ok = TkvLib::InstallService(serviceName, title, true, os::LocalPath(s));
        AppLog(QStringLiteral("启动服务：TkvLib.InstallService-") + serviceName + QLatin1Char('-') + title +
               result(ok));
    } else if (type == QLatin1String("9")) {
        const QString name = autoStartName(aValue, fileName);
        // Unlike the other types, this one does not wait for the file: if it is not there now, or
        // no name can be found, nothing is saved and nothing is logged.
        if (!name.isEmpty() && QFileInfo::exists(os::LocalPath(s))) {
            ShowStatus(Text(QStringLiteral("IDS_CONFIGING,IDS_APP")) + quoted(name) + QLatin1Char(',') +
                           Text(QStringLiteral("IDS_STARTUP_AUTORUN,IDS_PLEASEWAITING")) + QStringLiteral("..."),
                       300);
            // A Linux desktop reads no Run value: the autostart entry of that name stands for it.
            QString erro;
            const bool ok = os::SaveAutoStartEntry(name, name, os::LocalPath(s), os::SplitCommandLine(params), erro);
            AppLog(QStringLiteral("开机启动：") + s + QLatin1Char('-') + result(ok) +
                   (ok ? QString() : QLatin1Char('-') + erro));
        }
    }
    TkvLib::Delay(600);
    return true;
}

// Handles the tasks that ask the user to end a program or service by hand. It returns true at once
// if the task does not ask for this or nothing is running, and false with aErro set if the process
// survives both prompts. The caller's aRuns defines what running means, and aWords supplies the
// wording for a program or a service.
bool TkvApp::AskToEnd(QString &aErro, const QString &aValue, const std::function<bool()> &aRuns,
                      const QString &aProgram, const QString &aName, const TEndWords &aWords, QString &aLogText)
{
    if (detail::Tag(aValue, "is_not_autorun:") != QLatin1String("1") || !aRuns())
        return true;
    const QString quotedName = quoted(aName);
    TkvLib::MsgBox(FmtText(QStringLiteral("IDS_MSG_INSTALL_CHECKISRUNING"), {Text(aWords.Kind)}) + QLatin1Char(',') +
                       Text(QStringLiteral("IDS_PLEASE,") + aWords.End + QLatin1Char(',') + aWords.Kind) + quotedName +
                       QLatin1Char('!'),
                   QStringLiteral("消息"));
    TkvLib::WaitProcExists(aProgram, 3, 1000);
    if (aRuns()) {
        // The answer to this question is not used. What counts is the next call of aRuns, so
        // confirming while the process is still there does not get past the check.
        TkvLib::MsgQuery(Text(QStringLiteral("IDS_IS,") + aWords.Ended + QLatin1Char(',') + aWords.Kind) + quotedName +
                             QLatin1Char('?'),
                         Text(QStringLiteral("IDS_DAILOG_QUERY")));
        TkvLib::WaitProcExists(aProgram, 5, 1000);
    }
    if (aRuns()) {
        AppLog(aWords.Log + QStringLiteral("提示需要手动停止，但检测到进程还未关闭-") + aName + QLatin1Char('-') +
               aProgram);
        aErro = Text(QStringLiteral("IDS_APP")) + quotedName + Text(QStringLiteral("IDS_HAVENOT,") + aWords.End) +
                QLatin1Char(',') + Text(QStringLiteral("IDS_CANNOT,IDS_INSTALL")) + QLatin1Char('!');
        return false;
    }
    // Replaces the caller's prepared log text only when the user was asked and the process did
    // end. On the early return that text stays as it was.
    aLogText =
        aWords.Log + QStringLiteral("提示需要手动停止，检测到进程已关闭OK-") + aName + QLatin1Char('-') + aProgram;
    return true;
}

QString TkvApp::StillRunsErro(const QString &aName) const
{
    return Text(QStringLiteral("IDS_APP")) + quoted(aName) + Text(QStringLiteral("IDS_HAVENOT")) +
           Text(QStringLiteral("IDS_CLOSE")) + QLatin1Char(',') + Text(QStringLiteral("IDS_CANNOT")) +
           Text(QStringLiteral("IDS_INSTALL")) + QLatin1Char('!');
}

// Goes from mild to firm: first AskToEnd if configured, then close messages to the window, then
// ProcClose. The state is checked again after each stage, so a program that has ended is not
// passed to ProcClose.
bool TkvApp::CloseProgramTask(QString &aErro, const QString &aValue, const QString &aProgram)
{
    const QString windowTitle = detail::Tag(aValue, "window_title:");
    const QString name =
        windowTitle.isEmpty() ? QLatin1Char('[') + ExtractFileName(aProgram) + QLatin1Char(']') : windowTitle;
    QString logText = QStringLiteral("关闭程序：") + name + QLatin1Char('-') + aProgram;
    ShowStatus(Text(QStringLiteral("IDS_CLOSING,IDS_APP")) + QLatin1Char('"') + name + QLatin1Char('"') +
                   QLatin1Char(',') + Text(QStringLiteral("IDS_PLEASEWAITING")) + QStringLiteral("..."),
               300);
    // Matched by its full path inside the install folder: a bare name could end another program.
    const bool ours = InsideInstallFolder(aProgram) && !ExtractFilePath(aProgram).isEmpty();
    // For a program outside the install folder this is false whatever is running, which keeps
    // AskToEnd and the ProcClose step below from acting on it.
    const auto runs = [&] {
        return ours && TkvLib::ProcExists(aProgram);
    };
    const TEndWords words{QStringLiteral("IDS_APP"), QStringLiteral("IDS_CLOSE"), QStringLiteral("IDS_CLOSED"),
                          QStringLiteral("关闭程序：")};
    if (!AskToEnd(aErro, aValue, runs, aProgram, name, words, logText))
        return false;
    AppLog(logText);
    if (!windowTitle.isEmpty()) {
        // Sends the close message up to six times, with a pause between tries to let the program
        // finish, and stops as soon as it is gone.
        for (int i = 0; i < 6; ++i) {
            const bool posted = TkvLib::CloseWindowByTitle(windowTitle);
            AppLog(QStringLiteral("关闭程序：发出退出消息到窗口-") + windowTitle + result(posted));
            if (!runs())
                break;
            TkvLib::Delay(600);
        }
    }
    if (runs()) {
        bool forced = false;
        const bool closed = TkvLib::ProcClose(aProgram, &forced) == 1;
        // Asked first: only a program that did not end when asked was forced.
        AppLog(QStringLiteral("关闭程序：发出退出消息到窗口-") + windowTitle + QStringLiteral("后，进程还存在，") +
               (forced ? QStringLiteral("强制结束进程") : QStringLiteral("结束进程")) + result(closed));
        // The process may take a moment to disappear after ProcClose, so it is polled up to twenty
        // times. Without this, the must-close check below could still see a program that is just
        // ending.
        for (int i = 0; i < 20 && runs(); ++i)
            TkvLib::Delay(100);
    }
    // A program of that name outside the install folder is left alone, and still counts.
    const bool stillRuns = ours ? runs() : TkvLib::ProcExists(aProgram);
    // A program that still runs blocks the installation only if the task says is_must_close:1.
    // Otherwise the method returns true and the run continues with the program open.
    if (detail::Tag(aValue, "is_must_close:") == QLatin1String("1") && stillRuns) {
        AppLog(QStringLiteral("关闭程序：必须关闭退出才能继续安装") + name + QLatin1Char('-') + aProgram);
        aErro = StillRunsErro(name);
        return false;
    }
    return true;
}

// The counterpart of CloseProgramTask for services: the same optional prompt through AskToEnd,
// then a stop request by service name, then the must-close check.
bool TkvApp::StopServiceTask(QString &aErro, const QString &aValue, const QString &aProgram)
{
    const QString title = detail::Tag(aValue, "service_title:");
    const QString serviceName = detail::Tag(aValue, "service_name:");
    const QString name = title.isEmpty() ? QLatin1Char('[') + ExtractFileName(aProgram) + QLatin1Char(']') : title;
    ShowStatus(Text(QStringLiteral("IDS_STOPING,IDS_SERVICE")) + QLatin1Char('"') + name + QLatin1Char('"') +
                   QLatin1Char(',') + Text(QStringLiteral("IDS_PLEASEWAITING")) + QStringLiteral("..."),
               300);
    QString logText = QStringLiteral("停止服务：") + name + QLatin1Char('-') + aProgram;
    // Running is judged by the process of the service's program, not by the state of the service.
    // A path without a folder part counts as not running, so it triggers neither the prompt nor
    // the must-close error.
    const auto runs = [&] {
        return !ExtractFilePath(aProgram).isEmpty() && TkvLib::ProcExists(aProgram);
    };
    const TEndWords words{QStringLiteral("IDS_SERVICE"), QStringLiteral("IDS_STOP"), QStringLiteral("IDS_STOPED"),
                          QStringLiteral("停止服务：")};
    if (!AskToEnd(aErro, aValue, runs, aProgram, name, words, logText))
        return false;
    AppLog(logText);
    // The result goes to the log only. Whether the run may continue depends on is_must_close and
    // on the process still being there, so a failed stop without that tag does not end the run.
    const bool stopped = TkvLib::StopService(serviceName);
    AppLog(QStringLiteral("停止服务：TkvLib.StopService OK-") + name + QLatin1Char('-') + aProgram + result(stopped));
    if (detail::Tag(aValue, "is_must_close:") == QLatin1String("1") && runs()) {
        AppLog(QStringLiteral("停止服务：设置必须停止服务才可继续安装，检测到服务进程还存在-") + name +
               QLatin1Char('-') + aProgram);
        aErro = StillRunsErro(name);
        return false;
    }
    return true;
}

} // namespace mirnel
