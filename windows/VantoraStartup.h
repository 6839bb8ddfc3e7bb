#pragma once
#include <QString>

namespace vantora {

// The start-up steps of the client before its windows: configuration file and section, the day
// log, the single-instance test and the updater launch. False when another instance runs.
bool VantoraStartup();

// The folder on the download server that holds the client's update description.
QString UpdaterBaseAddress();

} // namespace vantora
