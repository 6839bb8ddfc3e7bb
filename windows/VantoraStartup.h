#pragma once
#include "windows/signin/AppServiceUtil.h"

#include <QString>
#include <functional>
#include <memory>

namespace vantora {

class TKvMain;

// The start-up steps of the client before its windows: configuration file and section, the day
// log, the single-instance test and the updater launch. False when another instance runs (the user
// is told in a box, and the running one is asked to bring its window forward) or when the
// single-instance lock cannot be taken (a box says why); throws
// std::runtime_error with a text for the user when the day log's folder cannot be made.
bool VantoraStartup();

// The folder on the download server that holds the client's update description.
QString UpdaterBaseAddress();

// How the entry shows its two modal windows; tests replace them. Each returns the window's result.
struct TEntryWindows
{
    std::function<int(IAppWindowsService &)> Config;
    std::function<int(IAppWindowsService &)> Login;
};
TEntryWindows DefaultEntryWindows();

// The settings window while no product is configured, then the sign-in window; the main window
// is made only after a successful sign-in. Null when the program is to end.
std::unique_ptr<TKvMain> VantoraOpenWindows(IAppWindowsService &aService,
                                            const TEntryWindows &aWindows = DefaultEntryWindows());

// Shows the main window that the entry windows made and runs the program's event loop until the
// program is to end; its result. A SIGTERM taken while the windows were opening (os::TermSignalled)
// ends the start here, the window never shown: the exit it asked for before the loop ran would be
// lost, the loop starting afresh.
int VantoraRunMain(TKvMain *aMain);

} // namespace vantora
