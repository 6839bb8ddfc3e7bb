/*
 * Settles which Windows is running from two queries in turn: the kernel call decides version 10,
 * and everything else goes through GetVersionEx and a table of major and minor numbers. The
 * product type separates workstations from servers. A failed query, a version the table lacks or a
 * standard exception ends as WinNone, so a caller gets a value and no error. The name lookup
 * depends on its strings standing in the order of TWinVer.
 */
#include "installer/kvWinVersionUtils.h"

#include <exception>
#include <iterator>

namespace mirnel {

namespace {

constexpr quint8 KWorkstation = 1;
constexpr quint16 KSuiteWHServer = 0x8000;

TWinVer byVersion(const os::OsVersionSource &aSource, const os::OsVersionInfo &aInfo)
{
    const bool ws = aInfo.ProductType == KWorkstation;
    const quint32 major = aInfo.MajorVersion;
    const quint32 minor = aInfo.MinorVersion;
    if (major == 4) {
        if (minor == 0)
            return TWinVer::Win95;
        if (minor == 10)
            return TWinVer::Win98;
        if (minor == 90)
            return TWinVer::WinMe;
        return TWinVer::WinNone;
    }
    if (major == 5) {
        if (minor == 0)
            return ws ? TWinVer::Win2000 : TWinVer::WinServer2000;
        if (minor == 1)
            return TWinVer::WinXp;
        // 5.2 is shared by several systems, so the order of the tests decides: a 64-bit
        // workstation first, then the suite mask, and the R2 metric only for what is left.
        if (minor == 2) {
            if (ws && aSource.ProcessorArchitecture() == os::ProcessorArchitectureAmd64)
                return TWinVer::WinXp64;
            if (aInfo.SuiteMask == KSuiteWHServer)
                return TWinVer::WinHomeServer;
            return aSource.ServerR2Metric() != 0 ? TWinVer::WinServer2003R2 : TWinVer::WinServer2003;
        }
        return TWinVer::WinNone;
    }
    if (major == 6) {
        switch (minor) {
        case 0:
            return ws ? TWinVer::WinVista : TWinVer::WinServer2008;
        case 1:
            return ws ? TWinVer::Win7 : TWinVer::WinServer2008R2;
        case 2:
            return ws ? TWinVer::Win8 : TWinVer::WinServer2012;
        case 3:
            return ws ? TWinVer::Win81 : TWinVer::WinServer2012R2;
        default:
            return TWinVer::WinNone;
        }
    }
    // Reached with 10.0 when the kernel call failed but GetVersionEx answered. Windows 11 also
    // reports 10.0, so it counts as Win10.
    if (major == 10 && minor == 0)
        return ws ? TWinVer::Win10 : TWinVer::WinServer2016;
    return TWinVer::WinNone;
}

} // namespace

TWinVer GetWinVer(const os::OsVersionSource &aSource)
{
    try {
        // The kernel's answer first: it does not depend on the program's compatibility declarations.
        os::OsVersionInfo info;
        // A kernel answer other than 10 is not used directly; GetVersionEx has to succeed before
        // the table is consulted.
        if (aSource.RtlGetVersion(info) && info.MajorVersion == 10)
            return info.ProductType == KWorkstation ? TWinVer::Win10 : TWinVer::WinServer2016;
        if (!aSource.GetVersionEx(info))
            return TWinVer::WinNone;
        return byVersion(aSource, info);
    } catch (const std::exception &) {
        return TWinVer::WinNone;
    }
}

QString WinVerToName(TWinVer aWinVer)
{
    // Indexed by the enumerator's value: Win10 is 19 and names[19] is "Win10". A kind added to
    // TWinVer needs its string at the same place, or the later names shift.
    static const char *const names[] = {
        "WinNone",         "Win95",           "Win98",         "WinMe",         "Win2000",         "WinServer2000",
        "WinXp",           "WinXp64",         "WinServer2003", "WinHomeServer", "WinServer2003R2", "WinVista",
        "WinServer2008",   "WinServer2008R2", "Win7",          "Win8",          "WinServer2012",   "Win81",
        "WinServer2012R2", "Win10",           "WinServer2016",
    };
    const auto i = static_cast<int>(aWinVer);
    if (i < 0 || i >= static_cast<int>(std::size(names)))
        return QString();
    return QString::fromLatin1(names[i]);
}

} // namespace mirnel
