#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace vantora {

// The part of TkvLib that holds host, shell and process helpers; use it through TkvLib.
class TkvLibHost
{
public:
    TkvLibHost() = delete;

    static QString GetLocalIP();
    static QString GetMacAddress();
    static QString GetHostName();
    // Hands an http or https address to the desktop's browser; any other address (files, programs,
    // other schemes) is refused. True when the address was handed on.
    static bool OpenUrl(const QString &aUrl);
    // Starts the command line as the user of the desktop session, without a shell.
    static bool ProcCreate(const QString &aProcFile);
    static QString GetAppNameById(quint32 aAppId);
    // aHandle: the window (a QWidget) to bring to the front.
    static bool SetWindowForegroud(QObject *aHandle);
    static void CopyToClip(const QString &aText);
    // Full paths of the files under aPath matching the mask aFileExt ("*.*" when empty); -1 when
    // aPath is empty or not a folder, else 0.
    static int GetDirFiles(const QString &aPath, QStringList &aFileList, const QString &aFileExt, bool aScanSubDir);

    // The clipboard and the windows belong to the UI kit, which installs these at start.
    using TClipboardHandler = std::function<void(const QString &aText)>;
    using TForegroundHandler = std::function<bool(QObject *aWindow)>;
    static void SetHostUiHandlers(TClipboardHandler aClipboard, TForegroundHandler aForeground);
    // Tests replace the browser launch; an empty function restores it.
    using TUrlOpener = std::function<bool(const QString &aUrl)>;
    static void SetUrlOpener(TUrlOpener aOpener);
};

} // namespace vantora
