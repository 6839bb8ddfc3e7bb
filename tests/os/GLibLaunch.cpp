/*
 * Loads a desktop entry through GDesktopAppInfo, launches it without URIs and blocks until the
 * launched process ends, so the caller can look at its traces on return.
 */
#include "tests/os/GLibLaunch.h"

#include <gio/gdesktopappinfo.h>
#include <sys/wait.h>

namespace testsupport {
namespace {

// GLib calls this back with the id of the process it spawned; aData points at the caller's GPid.
void keepPid(GDesktopAppInfo *, GPid aPid, gpointer aData)
{
    *static_cast<GPid *>(aData) = aPid;
}

} // namespace

TGLibLaunch GLibLaunchEntry(const std::string &aEntryFile)
{
    TGLibLaunch r;
    GDesktopAppInfo *info = g_desktop_app_info_new_from_filename(aEntryFile.c_str());
    if (!info) {
        r.Erro = "GLib does not load the entry";
        return r;
    }
    r.Loaded = true;
    if (const char *line = g_app_info_get_commandline(G_APP_INFO(info)))
        r.Commandline = line;
    GError *error = nullptr;
    GPid pid = 0;
    // G_SPAWN_DO_NOT_REAP_CHILD keeps the process our child; otherwise waitpid would have nothing
    // to wait for.
    r.Started = g_desktop_app_info_launch_uris_as_manager(info, nullptr, nullptr,
                                                          GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                                          nullptr, nullptr, keepPid, &pid, &error);
    if (!r.Started) {
        r.Erro = error ? error->message : "not started";
        g_clear_error(&error);
    } else if (pid > 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    g_object_unref(info);
    return r;
}

} // namespace testsupport
