/*
 * Points a platform helper at the fake platform and lets tests authorise it there. The fixture
 * first sets the CA file, tells the fake which client id and secret to expect and writes the
 * settings; NewHelper then makes a helper that loads them in its constructor, and Authorised
 * trades a code issued by the fake for access. Settings must therefore be written before a helper
 * is made. The CA file is set on the class, not on an object, so the destructor clears it for the
 * next test.
 */
#pragma once
// A platform kind wired to the fake platform: settings in a temporary configuration file, the
// test CA trusted, clock and tick count injected.
#include "foundation/KvLibUtil.h"
#include "foundation/KvNetUtil.h"
#include "platform/WMHelperUtil.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/FakeTicks.h"
#include "tests/support/TestCA.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace platformtest {

inline const QString KClientId = QStringLiteral("0A1B2C3D4E5F60718293A4B5C6D7E8F9");
inline const QString KClientSecret = QStringLiteral("SECRETF00DCAFE0123456789ABCDEF01");
inline const QString KCallback = QStringLiteral("http://127.0.0.1:8080/wm/WMAuthorize.aspx?kind=a b");

// A helper of a given kind, made as the platform-kind helpers make theirs.
class TKindHelper : public vantora::TWMHelper
{
public:
    explicit TKindHelper(int aPlatId, const os::Clock *aClock, const os::TickSource *aTicks)
    {
        // The kind comes first, because the client id and secret are stored under names that end
        // in its number, such as ClientId16.
        FPlatId = aPlatId;
        SetClock(aClock);
        SetTickSource(aTicks);
        LoadPlatSettings();
    }
};

struct PlatformFixture : ::testing::Test
{
    testsupport::TempProgramDir dir;
    testsupport::FakePlatform fake;
    testsupport::FakeClock clock;
    testsupport::FakeTicks ticks;

    PlatformFixture()
    {
        vantora::TKvNet::SetCAFile(testsupport::TestCA::Shared().CAFile());
        fake.SetClient(KClientId, KClientSecret);
        WriteSettings(KClientSecret);
    }
    ~PlatformFixture() override { vantora::TKvNet::SetCAFile(QString()); }

    void WriteSettings(const QString &aStoredSecret, int aPlatId = 16)
    {
        const QString s = vantora::TWMHelper::SettingsSect;
        vantora::TkvLib::IniWrite(s, QStringLiteral("ApiHost"), fake.Host());
        vantora::TkvLib::IniWrite(s, QStringLiteral("CallbackUrl"), KCallback);
        vantora::TkvLib::IniWrite(s, QStringLiteral("ClientId") + QString::number(aPlatId), KClientId);
        vantora::TkvLib::IniWrite(s, QStringLiteral("ClientSecret") + QString::number(aPlatId), aStoredSecret);
    }
    std::unique_ptr<TKindHelper> NewHelper(int aPlatId = 16)
    {
        // The helper gets the addresses of the fixture's clock and ticks, so it must not outlive
        // the fixture.
        return std::make_unique<TKindHelper>(aPlatId, &clock, &ticks);
    }
    QString Ini(const QString &aSect, const QString &aName)
    {
        return vantora::TkvLib::IniRead(aSect, aName, QString()).toString();
    }
    // An authorised helper by code exchange.
    std::unique_ptr<TKindHelper> Authorised(int aPlatId = 16)
    {
        auto h = NewHelper(aPlatId);
        QString erro;
        // EXPECT, since ASSERT cannot be used in a function that returns a value; after a failure
        // the helper still comes back, unauthorised.
        EXPECT_TRUE(h->GetAuthor(fake.IssueCode(), erro)) << erro.toStdString();
        return h;
    }
};

} // namespace platformtest
