#pragma once
// What the Windows version calls report, for the code that names the kind of system it runs on.
// The host stands in as the current workstation release (10.0) with the machine's processor
// architecture; tests install a source of their own.
#include <QtGlobal>

namespace os {

// The fields of the extended version record that callers read.
struct OsVersionInfo
{
    quint32 MajorVersion = 0;
    quint32 MinorVersion = 0;
    quint32 BuildNumber = 0;
    quint16 SuiteMask = 0;
    quint8 ProductType = 0; // 1 workstation, 2 domain controller, 3 server
};

// Processor architectures as the system information reports them.
constexpr quint16 ProcessorArchitectureIntel = 0;
constexpr quint16 ProcessorArchitectureArm = 5;
constexpr quint16 ProcessorArchitectureAmd64 = 9;
constexpr quint16 ProcessorArchitectureArm64 = 12;
constexpr quint16 ProcessorArchitectureUnknown = 0xFFFF;

class OsVersionSource
{
public:
    virtual ~OsVersionSource() = default;
    // The kernel's own version call, which no compatibility setting alters; false when the system
    // has none or it fails.
    virtual bool RtlGetVersion(OsVersionInfo &aInfo) const;
    // The documented call, subject to the program's compatibility declarations.
    virtual bool GetVersionEx(OsVersionInfo &aInfo) const;
    virtual quint16 ProcessorArchitecture() const;
    // Non-zero on the second release of the 2003 server.
    virtual int ServerR2Metric() const { return 0; }
    // Whether the installer's 32-bit process runs under the 64-bit system's emulation layer: the
    // host stands in as such a system when its processor is a 64-bit one. False when the call fails.
    virtual bool IsWow64Process(bool &aWow64) const;

    // The installed source: the override of a test, else the host's.
    static const OsVersionSource &Current();
};

// Tests replace the host's answers; nullptr restores them. The source must outlive its use.
void SetOsVersionSourceOverride(const OsVersionSource *aSource);

} // namespace os
