/*
 * Checks how a reported system version is turned into a TWinVer value, without depending on the
 * machine. A fake version source holds two separate answers, one for the kernel query and one for
 * the documented call, with switches that make either fail. Each test fills its fields and then
 * asks GetWinVer, so the expected value follows from the fake alone. The last test also goes
 * through the process-wide override and the name lookup.
 */
#include "installer/kvWinVersionUtils.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace mirnel;

namespace {

class FakeVersion : public os::OsVersionSource
{
public:
    bool HasRtl = true;
    bool ExOk = true;
    bool Throw = false;
    os::OsVersionInfo Rtl, Ex;
    quint16 Arch = os::ProcessorArchitectureIntel;
    int R2 = 0;

    bool RtlGetVersion(os::OsVersionInfo &aInfo) const override
    {
        // Thrown before HasRtl is looked at, so the exception reaches GetWinVer even when the
        // kernel query is marked as failing.
        if (Throw)
            throw std::runtime_error("broken");
        aInfo = Rtl;
        return HasRtl;
    }
    bool GetVersionEx(os::OsVersionInfo &aInfo) const override
    {
        aInfo = Ex;
        return ExOk;
    }
    quint16 ProcessorArchitecture() const override { return Arch; }
    int ServerR2Metric() const override { return R2; }
};

// BuildNumber keeps its default here; a test that cares about it sets it afterwards on the
// returned value.
os::OsVersionInfo v(quint32 aMajor, quint32 aMinor, quint8 aType, quint16 aSuite = 0)
{
    os::OsVersionInfo i;
    i.MajorVersion = aMajor;
    i.MinorVersion = aMinor;
    i.ProductType = aType;
    i.SuiteMask = aSuite;
    return i;
}

} // namespace

TEST(GetWinVer, KernelVersionTenDecides)
{
    FakeVersion f;
    f.Ex = v(6, 2, 1); // what the documented call says without compatibility declarations
    f.Rtl = v(10, 0, 1);
    f.Rtl.BuildNumber = 22631; // Windows 11
    // Build 22631 is still expected as Win10: a higher build under 10.0 gives no kind of its own.
    EXPECT_EQ(GetWinVer(f), TWinVer::Win10);
    f.Rtl = v(10, 0, 3); // Server 2019 / 2022
    EXPECT_EQ(GetWinVer(f), TWinVer::WinServer2016);
    f.Rtl = v(10, 0, 2);
    EXPECT_EQ(GetWinVer(f), TWinVer::WinServer2016);
}

TEST(GetWinVer, OlderSystemsByTheDocumentedCall)
{
    // Version 5.2 needs more than its numbers: type 1 on Amd64 is WinXp64, type 3 is
    // WinServer2003, a nonzero R2 makes it WinServer2003R2, and suite bit 0x8000 gives
    // WinHomeServer even though R2 is 1 as well.
    struct Case
    {
        os::OsVersionInfo Info;
        quint16 Arch;
        int R2;
        TWinVer Kind;
    } cases[] = {
        {v(4, 0, 1), 0, 0, TWinVer::Win95},
        {v(4, 10, 1), 0, 0, TWinVer::Win98},
        {v(4, 90, 1), 0, 0, TWinVer::WinMe},
        {v(5, 0, 1), 0, 0, TWinVer::Win2000},
        {v(5, 0, 3), 0, 0, TWinVer::WinServer2000},
        {v(5, 1, 1), 0, 0, TWinVer::WinXp},
        {v(5, 2, 1), os::ProcessorArchitectureAmd64, 0, TWinVer::WinXp64},
        {v(5, 2, 3), os::ProcessorArchitectureAmd64, 0, TWinVer::WinServer2003},
        {v(5, 2, 3), 0, 1, TWinVer::WinServer2003R2},
        {v(5, 2, 3, 0x8000), 0, 1, TWinVer::WinHomeServer},
        {v(6, 0, 1), 0, 0, TWinVer::WinVista},
        {v(6, 0, 3), 0, 0, TWinVer::WinServer2008},
        {v(6, 1, 1), 0, 0, TWinVer::Win7},
        {v(6, 1, 2), 0, 0, TWinVer::WinServer2008R2},
        {v(6, 2, 1), 0, 0, TWinVer::Win8},
        {v(6, 2, 3), 0, 0, TWinVer::WinServer2012},
        {v(6, 3, 1), 0, 0, TWinVer::Win81},
        {v(6, 3, 3), 0, 0, TWinVer::WinServer2012R2},
        {v(10, 0, 1), 0, 0, TWinVer::Win10},
        {v(6, 4, 1), 0, 0, TWinVer::WinNone},
        {v(3, 51, 1), 0, 0, TWinVer::WinNone},
    };
    for (const Case &c : cases) {
        FakeVersion f;
        // With the kernel query failing, only the answer in Ex can decide the kind.
        f.HasRtl = false;
        f.Ex = c.Info;
        f.Arch = c.Arch;
        f.R2 = c.R2;
        EXPECT_EQ(GetWinVer(f), c.Kind) << c.Info.MajorVersion << "." << c.Info.MinorVersion << " type "
                                        << int(c.Info.ProductType);
    }
}

TEST(GetWinVer, FailuresGiveNone)
{
    FakeVersion f;
    f.HasRtl = false;
    f.ExOk = false;
    EXPECT_EQ(GetWinVer(f), TWinVer::WinNone);
    f.Throw = true;
    EXPECT_EQ(GetWinVer(f), TWinVer::WinNone);
    // A kernel answer below 10 falls back to the documented call.
    FakeVersion g;
    g.Rtl = v(6, 1, 1);
    g.Ex = v(6, 1, 1);
    EXPECT_EQ(GetWinVer(g), TWinVer::Win7);
}

TEST(GetWinVer, HostAndOverride)
{
    EXPECT_EQ(GetWinVer(), TWinVer::Win10);
    FakeVersion f;
    f.HasRtl = false;
    f.Ex = v(6, 1, 1);
    os::SetOsVersionSourceOverride(&f);
    EXPECT_EQ(GetWinVer(), TWinVer::Win7);
    // The override points at a local object, so it is cleared before f goes out of scope.
    os::SetOsVersionSourceOverride(nullptr);
    EXPECT_EQ(WinVerToName(TWinVer::WinServer2012R2), QStringLiteral("WinServer2012R2"));
    EXPECT_EQ(WinVerToName(TWinVer::WinNone), QStringLiteral("WinNone"));
    // A number outside the enumeration gives an empty name instead of a wrong one.
    EXPECT_EQ(WinVerToName(static_cast<TWinVer>(99)), QString());
}
