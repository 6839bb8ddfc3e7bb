#pragma once
// The kind of Windows the engine runs on; its name is what the configuration's list of supported
// systems holds.
#include "os/OsVersion.h"

#include <QString>

namespace mirnel {

enum class TWinVer {
    WinNone,
    Win95,
    Win98,
    WinMe,
    Win2000,
    WinServer2000,
    WinXp,
    WinXp64,
    WinServer2003,
    WinHomeServer,
    WinServer2003R2,
    WinVista,
    WinServer2008,
    WinServer2008R2,
    Win7,
    Win8,
    WinServer2012,
    Win81,
    WinServer2012R2,
    Win10,
    WinServer2016,
};

TWinVer GetWinVer(const os::OsVersionSource &aSource = os::OsVersionSource::Current());

// The name of a kind ("Win10"); empty for a value outside the enumeration.
QString WinVerToName(TWinVer aWinVer);

} // namespace mirnel
