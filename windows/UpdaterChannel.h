#pragma once

namespace vantora {

// Hears the updater's notices (an update was found, or nothing is to be done) on the local channel
// of the program folder for the rest of the process, and logs them.
void ListenToUpdater();

} // namespace vantora
