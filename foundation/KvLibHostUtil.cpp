/*
 * Offers machine names and addresses, web address opening, program start and file listing as
 * static functions. Clipboard, window and browser actions go through three replaceable handlers in
 * file-wide variables: setters swap them under one mutex, and the functions that use them copy the
 * handler under that mutex and call the copy afterwards. With no handler installed, clipboard and
 * foreground requests do nothing, while a web address goes to the system opener.
 */
#include "foundation/KvLibHostUtil.h"

#include "foundation/KvLibUtil.h"
#include "foundation/KvNetHelperUtil.h"
#include "os/Paths.h"
#include "os/Process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>
#include <exception>
#include <mutex>
#include <unistd.h>

namespace vantora {

namespace {

// Held just while a handler is copied or replaced, not while it runs. A handler may therefore call
// one of the setters itself without deadlocking on this non-recursive mutex.
std::mutex GLock;
TkvLibHost::TClipboardHandler GClipboard;
TkvLibHost::TForegroundHandler GForeground;
TkvLibHost::TUrlOpener GUrlOpener;

// The processes that own a desktop session, in the order they are looked for.
const char *const KDesktopShells[] = {"explorer",     "gnome-shell", "plasmashell", "xfce4-session",
                                      "mate-session", "cinnamon",    "lxsession"};

bool SystemOpenUrl(const QString &aUrl)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        TkvLib::Log(QStringLiteral("打开网址失败：未找到xdg-open"), true, 9);
        return false;
    }
    QString erro;
    // Success means that the opener was started; whether a page then loads is not known here.
    if (!os::StartProcess(opener, {aUrl}, false, erro)) {
        TkvLib::Log(QStringLiteral("打开网址失败：") + erro, true, 9);
        return false;
    }
    return true;
}

} // namespace

QString TkvLibHost::GetLocalIP()
{
    QString address;
    // The out variable is handed on just when the lookup succeeded, so a failure reads as an empty
    // text.
    return HostLocalIPv4(address) ? address : QString();
}

QString TkvLibHost::GetMacAddress()
{
    return HostMacAddress();
}

QString TkvLibHost::GetHostName()
{
    return QSysInfo::machineHostName();
}

bool TkvLibHost::OpenUrl(const QString &aUrl)
{
    const QUrl url(aUrl.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // An address typed without a scheme has an empty scheme and is refused; nothing is put in
    // front of it. The host test also turns away texts that have the right scheme but name no
    // host.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        TkvLib::Log(QStringLiteral("拒绝打开非http或https网址"), true, 9);
        return false;
    }
    TUrlOpener opener;
    {
        std::lock_guard<std::mutex> g(GLock);
        opener = GUrlOpener;
    }
    const QString text = url.toString(QUrl::FullyEncoded);
    return opener ? opener(text) : SystemOpenUrl(text);
}

bool TkvLibHost::ProcCreate(const QString &aProcFile)
{
    try {
        const std::vector<os::ProcessInfo> procs = os::ListProcesses();
        // Points into procs, so that list must stay alive and unchanged until Uid and Gid are read
        // below.
        const os::ProcessInfo *desktop = nullptr;
        // The shell names form the outer loop, so their order decides, not the order of the
        // processes: with plasmashell listed before explorer, explorer is still chosen. The match
        // is a substring without regard to case, so "Explorer.EXE" counts.
        for (const char *shell : KDesktopShells) {
            for (const os::ProcessInfo &p : procs) {
                if (p.ExeName.contains(QLatin1String(shell), Qt::CaseInsensitive)) {
                    desktop = &p;
                    break;
                }
            }
            if (desktop)
                break;
        }
        if (!desktop) {
            TkvLib::Log(QStringLiteral("打开程序失败，未找到Explorer"), true, 9);
            return false;
        }
        // Blanks separate the items and double quotes keep an item together: "/opt/my app/run" in
        // quotes followed by -x gives two items, the program and one argument. A blank command
        // line gives no items and ends in false without a log line.
        const QStringList args = QProcess::splitCommand(aProcFile);
        if (args.isEmpty())
            return false;
        QString erro;
        if (!os::StartProcessAsUser(desktop->Uid, desktop->Gid, args.first(), args.mid(1), erro)) {
            TkvLib::Log(QStringLiteral("打开文件时出错：") + erro);
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        TkvLib::Log(QStringLiteral("打开文件时出错：") + QString::fromLocal8Bit(e.what()));
        return false;
    }
}

QString TkvLibHost::GetAppNameById(quint32 aAppId)
{
    return os::ProcessExeName(aAppId);
}

bool TkvLibHost::SetWindowForegroud(QObject *aHandle)
{
    TForegroundHandler h;
    {
        std::lock_guard<std::mutex> g(GLock);
        h = GForeground;
    }
    try {
        // The tests run left to right, so a null window or a missing handler gives false before
        // anything is called.
        return aHandle && h && h(aHandle);
    } catch (...) {
        return false;
    }
}

void TkvLibHost::CopyToClip(const QString &aText)
{
    TClipboardHandler h;
    {
        std::lock_guard<std::mutex> g(GLock);
        h = GClipboard;
    }
    if (h)
        h(aText);
}

int TkvLibHost::GetDirFiles(const QString &aPath, QStringList &aFileList, const QString &aFileExt, bool aScanSubDir)
{
    QString path = os::FromWindowsPath(aPath.trimmed());
    QString mask = aFileExt.trimmed();
    if (mask.isEmpty())
        mask = QStringLiteral("*.*");
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return -1;
    // Trailing slashes go so that the prefix ends in exactly one: "/data//" becomes "/data" and
    // then "/data/". The root keeps its single slash and serves as its own prefix.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString prefix = path == QLatin1String("/") ? path : path + QLatin1Char('/');
    QDir dir(path);
    // "*.*" also matches names without a dot, as the system's search does.
    const QStringList filters{mask == QLatin1String("*.*") ? QStringLiteral("*") : mask};
    const QDir::Filters common = QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // Names are appended and the list is not cleared, which lets the recursion below collect into
    // the same list. Each folder's files, sorted by name, come before those of its subfolders.
    for (const QString &f : dir.entryList(filters, QDir::Files | common, QDir::Name)) {
        if (!f.contains(QLatin1String("thumbs.db")))
            aFileList.append(prefix + f);
    }
    if (aScanSubDir) {
        // Folders are listed without the mask, so "*.txt" still descends into a folder named
        // "docs". The result of the inner call is not used: a subfolder that gives -1 leaves the
        // outer result at 0.
        for (const QString &d : dir.entryList(QDir::Dirs | common, QDir::Name))
            GetDirFiles(prefix + d, aFileList, mask, true);
    }
    return 0;
}

void TkvLibHost::SetHostUiHandlers(TClipboardHandler aClipboard, TForegroundHandler aForeground)
{
    // Both handlers change under one lock, and each call replaces both; passing an empty function
    // switches that action off.
    std::lock_guard<std::mutex> g(GLock);
    GClipboard = std::move(aClipboard);
    GForeground = std::move(aForeground);
}

void TkvLibHost::SetUrlOpener(TUrlOpener aOpener)
{
    std::lock_guard<std::mutex> g(GLock);
    GUrlOpener = std::move(aOpener);
}

} // namespace vantora
