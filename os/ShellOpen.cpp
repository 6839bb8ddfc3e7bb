/*
 * Opens a web address, program or document and reports the outcome as a shell-style number. Web
 * addresses are picked out first, then the path is checked, an executable file is started, and
 * whatever remains, folders included, goes to the opener. aParams reaches only an executable and
 * is ignored otherwise. The opener override is shared state behind a mutex.
 */
#include "os/ShellOpen.h"

#include "os/Drives.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <mutex>

namespace os {
namespace {

std::mutex gLock;
QString gOpener;

// The override is copied under the lock, which is released before the search. Empty when no opener
// is found.
QString opener()
{
    {
        std::lock_guard<std::mutex> g(gLock);
        if (!gOpener.isEmpty())
            return gOpener;
    }
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

bool isWebAddress(const QString &aText)
{
    const QString t = aText.trimmed().toLower();
    return t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://"));
}

} // namespace

void SetShellOpenerOverride(const QString &aProgram)
{
    std::lock_guard<std::mutex> g(gLock);
    gOpener = aProgram;
}

int ShellOpen(const QString &aFile, const QString &aParams, ChildProcess &aChild)
{
    QString erro;
    if (isWebAddress(aFile)) {
        const QString tool = opener();
        if (tool.isEmpty())
            return 31;
        return aChild.Start(tool, {aFile.trimmed()}, StartOptions(), erro) ? 42 : 31;
    }
    const QString file = LocalPath(aFile.trimmed());
    if (file.isEmpty())
        return 3;
    const QFileInfo fi(file);
    const QString dir = fi.absolutePath();
    // Tested before the file itself, so a missing folder gives 3 and not 2.
    if (!QFileInfo(dir).isDir())
        return 3;
    if (!fi.exists())
        return 2;
    StartOptions opt;
    opt.WorkDir = dir;
    // Folders usually carry the execute bit too; isFile sends them to the opener.
    if (fi.isFile() && fi.isExecutable())
        return aChild.Start(fi.absoluteFilePath(), SplitCommandLine(aParams), opt, erro) ? 42 : 2;
    const QString tool = opener();
    if (tool.isEmpty())
        return 31;
    return aChild.Start(tool, {fi.absoluteFilePath()}, opt, erro) ? 42 : 31;
}

int ShellOpen(const QString &aFile, const QString &aParams)
{
    ChildProcess child;
    return ShellOpen(aFile, aParams, child);
}

} // namespace os
