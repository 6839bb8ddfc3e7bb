/*
 * Answers version questions with a fixed system release and the architecture that uname reports.
 * Callers get their source from Current: the one set by SetOsVersionSourceOverride, else a static
 * host object. Only a pointer to the override is kept, in an atomic.
 */
#include "os/OsVersion.h"

#include <atomic>
#include <cstring>
#include <sys/utsname.h>

namespace os {
namespace {

std::atomic<const OsVersionSource *> GOverride{nullptr};

OsVersionInfo hostInfo()
{
    OsVersionInfo i;
    i.MajorVersion = 10;
    i.MinorVersion = 0;
    i.ProductType = 1;
    return i;
}

} // namespace

bool OsVersionSource::RtlGetVersion(OsVersionInfo &aInfo) const
{
    aInfo = hostInfo();
    return true;
}

bool OsVersionSource::GetVersionEx(OsVersionInfo &aInfo) const
{
    aInfo = hostInfo();
    return true;
}

quint16 OsVersionSource::ProcessorArchitecture() const
{
    utsname u{};
    if (uname(&u) != 0)
        return ProcessorArchitectureUnknown;
    const char *m = u.machine;
    if (std::strcmp(m, "x86_64") == 0)
        return ProcessorArchitectureAmd64;
    if (std::strcmp(m, "aarch64") == 0 || std::strcmp(m, "arm64") == 0)
        return ProcessorArchitectureArm64;
    // Comes after the test for "arm64", which shares this prefix; "armv7l" ends here.
    if (std::strncmp(m, "arm", 3) == 0)
        return ProcessorArchitectureArm;
    // Skips one character after the "i", so "i386" and "i686" both match.
    if (m[0] == 'i' && std::strcmp(m + 2, "86") == 0)
        return ProcessorArchitectureIntel;
    return ProcessorArchitectureUnknown;
}

bool OsVersionSource::IsWow64Process(bool &aWow64) const
{
    // A virtual call, so a source that overrides only the architecture changes this answer too.
    const quint16 a = ProcessorArchitecture();
    aWow64 = a == ProcessorArchitectureAmd64 || a == ProcessorArchitectureArm64;
    return a != ProcessorArchitectureUnknown;
}

const OsVersionSource &OsVersionSource::Current()
{
    static const OsVersionSource host;
    const OsVersionSource *o = GOverride.load();
    return o ? *o : host;
}

void SetOsVersionSourceOverride(const OsVersionSource *aSource)
{
    GOverride.store(aSource);
}

} // namespace os
