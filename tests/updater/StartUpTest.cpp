#include "tests/updater/UpdaterFixture.h"
#include "updater/KvSkinUtil.h"
#include "updater/UpdateStartUtil.h"

using namespace relupa;
using updatertest::UpdaterFixture;

namespace {

class UpdaterStartUp : public UpdaterFixture
{
protected:
    ~UpdaterStartUp() override { Skin().LoadSkin(QString()); }
    QString Program() const { return FDir.File(QStringLiteral("Relupa")); }
    QStringList Args(const QStringList &aPositions) const { return QStringList{Program()} + aPositions; }
};

TEST_F(UpdaterStartUp, MutexKeyIsThePathWithSeparatorsReplaced)
{
    EXPECT_EQ(TKvStartUp::MutexKey(QStringLiteral("C:\\Kavoro\\Relupa.exe")),
              QStringLiteral("C:&&&Kavoro&&&Relupa.exe"));
    EXPECT_EQ(TKvStartUp::MutexKey(QStringLiteral("/opt/kavoro/Relupa")), QStringLiteral("&&&opt&&&kavoro&&&Relupa"));
}

TEST_F(UpdaterStartUp, SecondInstanceOfTheSameCopyEndsAtOnce)
{
    TKvStartUp first(Program(), Args({QStringLiteral("-http://h/"), QStringLiteral("-0")}));
    EXPECT_EQ(first.Start(), TKvStartUp::TStartEnd::seShowWindow);
    TKvStartUp second(Program(), Args({QStringLiteral("-http://h/"), QStringLiteral("-0")}));
    EXPECT_EQ(second.Start(), TKvStartUp::TStartEnd::seRunning);
    // Another installed copy runs on its own.
    TKvStartUp other(Program() + QStringLiteral("2"), Args({QStringLiteral("-http://h/"), QStringLiteral("-0")}));
    EXPECT_EQ(other.Start(), TKvStartUp::TStartEnd::seShowWindow);
}

TEST_F(UpdaterStartUp, NoBaseAddressEndsBeforeTheRest)
{
    SetDebug(true);
    FDir.WriteFile(QStringLiteral("Relupa_New"), "new copy");
    TKvStartUp start(Program(), Args({}));
    EXPECT_EQ(start.Start(), TKvStartUp::TStartEnd::seNoHost);
    EXPECT_TRUE(QFileInfo::exists(FDir.File(QStringLiteral("Relupa_New"))));
    EXPECT_TRUE(LogText().contains(QStringLiteral("升级程序开始")));
    EXPECT_EQ(FDir.ReadFile(QStringLiteral("Relupa.ini")).contains(QStringLiteral("SkinName")), false);
}

TEST_F(UpdaterStartUp, StartDeletesTheLeftoverCopyAndLoadsTheScheme)
{
    FDir.WriteFile(QStringLiteral("Relupa_New"), "new copy");
    TKvStartUp start(Program(), Args({QStringLiteral("-http:\\\\h\\up"), QStringLiteral("-0"), QStringLiteral("-0"),
                                      QStringLiteral("-网店助手"), QStringLiteral("-2.0")}));
    ASSERT_EQ(start.Start(), TKvStartUp::TStartEnd::seShowWindow);
    EXPECT_FALSE(QFileInfo::exists(FDir.File(QStringLiteral("Relupa_New"))));
    EXPECT_EQ(start.Caption(), QStringLiteral("智能更新(http://h/up/)"));
    EXPECT_EQ(SyncObj, &start.State());
    EXPECT_EQ(start.Update().Host(), QStringLiteral("http://h/up/"));
    EXPECT_EQ(start.Update().Settings().AppTitle, QStringLiteral("网店助手"));
    EXPECT_EQ(start.Update().Settings().AppVer, QStringLiteral("2.0"));
    EXPECT_EQ(start.Update().SelfPath(), Program());
    EXPECT_EQ(Skin().CurSkinName(), QStringLiteral("skyblue"));
    EXPECT_TRUE(FDir.ReadFile(QStringLiteral("Relupa.ini")).contains(QStringLiteral("SkinName=skyblue")));
}

// The caption is also the application's name: the window, the task list and any screenshot show it.
TEST_F(UpdaterStartUp, TheCaptionShowsNoPasswordOfTheBaseAddress)
{
    TKvStartUp start(Program(), Args({QStringLiteral("-http://support:S3cretPw@host/upd/"), QStringLiteral("-0")}));
    ASSERT_EQ(start.Start(), TKvStartUp::TStartEnd::seShowWindow);
    EXPECT_EQ(start.Update().Host(), QStringLiteral("http://support:S3cretPw@host/upd/"));
    EXPECT_EQ(start.Caption(), QStringLiteral("智能更新(http://***@host/upd/)"));
}

TEST_F(UpdaterStartUp, OnlyCheckRunsTheCheckOnceAndLogsItsOutcome)
{
    SetDebug(true);
    FDir.WriteFile(QStringLiteral("Relupa.ini"), "[Options]\nIsDebug=1\nAutoUpGrade=1\nSkinName=blackwhite\n");
    TKvStartUp start(Program(), Args({QStringLiteral("-http://h/"), QStringLiteral("-CHECK")}));
    ASSERT_EQ(start.Start(), TKvStartUp::TStartEnd::seOnlyCheck);
    EXPECT_EQ(Skin().form_style, 1);
    int calls = 0;
    EXPECT_TRUE(start.RunOnlyCheck([&](QString &) { return ++calls > 0; }));
    EXPECT_FALSE(start.RunOnlyCheck([](QString &aErro) {
        aErro = QStringLiteral("down");
        return false;
    }));
    EXPECT_FALSE(start.RunOnlyCheck([](QString &) -> bool { throw std::runtime_error("boom"); }));
    EXPECT_EQ(calls, 1);
    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("只检查版本不更新...")));
    EXPECT_TRUE(log.contains(QStringLiteral("检测到版本有升级.")));
    EXPECT_TRUE(log.contains(QStringLiteral("检测到版本无升级.")));
}

} // namespace
