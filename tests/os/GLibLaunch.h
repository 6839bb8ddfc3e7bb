#pragma once
// Desktop entries as GLib-based launchers see them (gio launch, the desktops' menus): loaded and
// started by GLib itself, not by our own reading of the format. Kept free of Qt headers, whose
// keywords clash with GLib's.
#include <string>
#include <vector>

namespace testsupport {

struct TGLibLaunch
{
    bool Loaded = false;
    bool Started = false;
    std::string Commandline; // the Exec line as GLib read it
    std::string Erro;
};

// Loads aEntryFile with GLib, starts it with no files and waits until what it started ends.
TGLibLaunch GLibLaunchEntry(const std::string &aEntryFile);

} // namespace testsupport
