/*
 * Tests the helpers that touch the user's desktop and machine: message boxes, network cards,
 * opening of web addresses, folder listing, processes and browser profile folders. Boxes, cards
 * and the opener are replaced through hooks that outlive a single test, so a fixture for each
 * clears its hook when the test ends. The loopback and process tests look at the real machine
 * instead, and the folder tests work in a TempProgramDir.
 */
#include "foundation/KvLibUtil.h"
#include "foundation/KvNetHelperUtil.h"
#include "os/HostInfo.h"
#include "os/Paths.h"
#include "os/Process.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace vantora;
using testsupport::TempProgramDir;

namespace {

// The handlers installed by the tests capture local variables by reference. Clearing them here,
// even after a failed test, keeps later tests from calling into a stack frame that is gone.
struct BoxHandlers : ::testing::Test
{
    ~BoxHandlers() override { TkvLib::SetMsgBoxHandlers(nullptr, nullptr); }
};

} // namespace

TEST_F(BoxHandlers, WithoutBoxesAQuestionIsAnsweredNo)
{
    EXPECT_FALSE(TkvLib::MsgQuery(QStringLiteral("继续吗？"), QStringLiteral("询问"), QString()));
    TkvLib::MsgBox(QStringLiteral("消息文本"), QStringLiteral("消息")); // only logged
}

TEST_F(BoxHandlers, ScriptedAnswersReachTheCaller)
{
    QStringList seen;
    // Each call is recorded as "title:message", a question with "/" and its third argument added.
    // The answer depends on that argument alone, so the two questions below prove that it arrives
    // and that the handler's result comes back unchanged.
    TkvLib::SetMsgBoxHandlers([&](const QString &m, const QString &t) { seen << t + QLatin1Char(':') + m; },
                              [&](const QString &m, const QString &t, const QString &r) {
                                  seen << t + QLatin1Char(':') + m + QLatin1Char('/') + r;
                                  return r == QLatin1String("yes");
                              });
    TkvLib::MsgBox(QStringLiteral("已保存"), QStringLiteral("消息"));
    EXPECT_TRUE(TkvLib::MsgQuery(QStringLiteral("删除？"), QStringLiteral("询问"), QStringLiteral("yes")));
    EXPECT_FALSE(TkvLib::MsgQuery(QStringLiteral("删除？"), QStringLiteral("询问"), QStringLiteral("no")));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("消息:已保存"), QStringLiteral("询问:删除？/yes"),
                                 QStringLiteral("询问:删除？/no")}));
}

// A question asked on a worker thread must run its handler on the application's thread while the
// worker blocks for the result. The event loop below keeps this thread able to take the call.
TEST_F(BoxHandlers, AnotherThreadWaitsForTheAnswerGivenOnTheUiThread)
{
    QThread *asked = nullptr;
    TkvLib::SetMsgBoxHandlers(nullptr, [&](const QString &, const QString &, const QString &) {
        asked = QThread::currentThread();
        return true;
    });
    QEventLoop loop;
    bool answer = false;
    std::thread worker([&] {
        answer = TkvLib::MsgQuery(QStringLiteral("继续？"), QStringLiteral("询问"), QString());
        // Queued, so the quit is handled inside exec even if the worker is done before the loop
        // starts; a direct quit at that moment would be lost.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The join also makes the worker's write to answer visible here, so the plain bool needs no
    // lock.
    worker.join();
    EXPECT_TRUE(answer);
    EXPECT_EQ(asked, QCoreApplication::instance()->thread());
}

namespace {

struct FakeInterfaces : ::testing::Test
{
    void Use(std::vector<os::NetInterface> aList)
    {
        // The list is captured by value, because the override is called after Use has returned.
        os::SetNetInterfacesOverride([aList] { return aList; });
    }
    ~FakeInterfaces() override { os::SetNetInterfacesOverride(nullptr); }
};

} // namespace

// The MAC address skips tun0, whose six bytes are zero, and wg0, which has none, and comes from
// eth0 in upper case without separators. The IP address is that of the first entry having one,
// tun0, so the two may belong to different cards.
TEST_F(FakeInterfaces, MacAddressOfTheFirstCardWithOne)
{
    Use({{QStringLiteral("tun0"), QStringLiteral("10.8.0.2"), QByteArray(6, '\0')},
         {QStringLiteral("wg0"), QString(), QByteArray()},
         {QStringLiteral("eth0"), QStringLiteral("192.168.1.20"), QByteArray::fromHex("0a1b2c3d4e5f")},
         {QStringLiteral("eth1"), QString(), QByteArray::fromHex("001122334455")}});
    EXPECT_EQ(TkvLib::GetMacAddress(), QStringLiteral("0A1B2C3D4E5F"));
    EXPECT_EQ(TkvLib::GetLocalIP(), QStringLiteral("10.8.0.2"));
}

// With no card HostLocalIPv4 returns false and leaves its argument alone, while GetLocalIP turns
// the same case into an empty text.
TEST_F(FakeInterfaces, NoCardGivesEmptyTexts)
{
    Use({});
    EXPECT_TRUE(HostMacAddress().isEmpty());
    QString address = QStringLiteral("unchanged");
    EXPECT_FALSE(HostLocalIPv4(address));
    EXPECT_EQ(address, QStringLiteral("unchanged"));
    EXPECT_TRUE(TkvLib::GetLocalIP().isEmpty());
}

TEST(HostInfo, TheLoopbackIsNeverListed)
{
    for (const os::NetInterface &i : os::NetInterfaces()) {
        EXPECT_NE(i.IPv4, QStringLiteral("127.0.0.1"));
        EXPECT_NE(i.Name, QStringLiteral("lo"));
    }
}

namespace {

// Collects the addresses that get through to the opener instead of starting a browser. It reports
// success each time, so a false from OpenUrl in these tests is a refusal. The lambda holds this,
// so the destructor has to remove it.
struct UrlOpener : ::testing::Test
{
    QStringList opened;
    UrlOpener()
    {
        TkvLib::SetUrlOpener([this](const QString &u) {
            opened << u;
            return true;
        });
    }
    ~UrlOpener() override { TkvLib::SetUrlOpener(nullptr); }
};

} // namespace

TEST_F(UrlOpener, OnlyWebAddressesAreOpened)
{
    const struct
    {
        const char *url;
        const char *opened; // nullptr: refused
    } cases[] = {
        {"https://shop.example.com/auth?x=1", "https://shop.example.com/auth?x=1"},
        {"HTTP://example.com/a b", "http://example.com/a%20b"},
        {"file:///etc/passwd", nullptr},
        {"/usr/bin/xterm", nullptr},
        {"xterm", nullptr},
        {"javascript:alert(1)", nullptr},
        {"ftp://example.com/", nullptr},
        {"http://", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        EXPECT_EQ(TkvLib::OpenUrl(QString::fromUtf8(c.url)), c.opened != nullptr);
        // The return value alone is not enough: a refused address must not have reached the opener
        // either.
        EXPECT_EQ(opened, c.opened ? QStringList{QString::fromUtf8(c.opened)} : QStringList());
    }
}

// A missing folder, a blank path and a path to a plain file all give -1, and entries already in
// the list survive.
TEST(DirFiles, MissingOrEmptyPathAnswersMinusOneAndKeepsTheList)
{
    TempProgramDir dir;
    dir.WriteFile(QStringLiteral("afile"), "x");
    QStringList list{QStringLiteral("kept")};
    EXPECT_EQ(TkvLib::GetDirFiles(dir.File(QStringLiteral("missing")), list, QString(), true), -1);
    EXPECT_EQ(TkvLib::GetDirFiles(QStringLiteral("  "), list, QString(), true), -1);
    EXPECT_EQ(TkvLib::GetDirFiles(dir.File(QStringLiteral("afile")), list, QString(), true), -1);
    EXPECT_EQ(list, QStringList{QStringLiteral("kept")});
}

TEST(DirFiles, MaskSubfoldersAndThumbnailCaches)
{
    TempProgramDir dir;
    for (const char *f : {"a.txt", "b.log", "noext", "thumbs.db", "Thumbs.db", "sub/c.txt", "sub/deeper/d.txt"})
        dir.WriteFile(QStringLiteral("root/") + QString::fromLatin1(f), "x");
    const QString root = dir.File(QStringLiteral("root"));

    QStringList all;
    // The blank before the path and the slash after it must not show up in the results, which have
    // a single slash before each name.
    EXPECT_EQ(TkvLib::GetDirFiles(QLatin1Char(' ') + root + QLatin1Char('/'), all, QString(), false), 0);
    // Only the lower-case thumbs.db is left out; Thumbs.db is listed. The order is by character
    // code, so the capital T comes before a.
    EXPECT_EQ(all, (QStringList{root + QStringLiteral("/Thumbs.db"), root + QStringLiteral("/a.txt"),
                                root + QStringLiteral("/b.log"), root + QStringLiteral("/noext")}));

    QStringList txt;
    // The mask applies to files only: sub and deeper do not match *.txt and are searched all the
    // same.
    EXPECT_EQ(TkvLib::GetDirFiles(root, txt, QStringLiteral("*.txt"), true), 0);
    EXPECT_EQ(txt, (QStringList{root + QStringLiteral("/a.txt"), root + QStringLiteral("/sub/c.txt"),
                                root + QStringLiteral("/sub/deeper/d.txt")}));
}

TEST(Processes, OwnProcessIsListedByItsExecutableName)
{
    const QString own = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), -1);
    EXPECT_EQ(TkvLib::GetAppNameById(static_cast<quint32>(::getpid())), own);
    // This number lies above the highest process id Linux can assign, so no process can have it.
    EXPECT_TRUE(TkvLib::GetAppNameById(0x7FFFFFF0u).isEmpty());
    bool found = false;
    for (const os::ProcessInfo &p : os::ListProcesses())
        found = found || (p.Pid == ::getpid() && p.ExeName == own && p.Uid == ::getuid());
    EXPECT_TRUE(found);
}

// The second call must remove the first folder with all that was left in it, so no session carries
// over to the next. The new folder has another name, is empty and cannot be read by group or
// others.
TEST(BrowserProfile, EachCallGivesANewEmptyPrivateFolder)
{
    TempProgramDir dir;
    const QString first = NewBrowserProfile();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.startsWith(os::RuntimeDir()));
    // WriteFile takes a path relative to the temporary folder, so that prefix is cut off the
    // absolute one.
    dir.WriteFile(first.mid(dir.Path().size()) + QStringLiteral("Cookies"), "login of an earlier shop");
    const QString second = NewBrowserProfile();
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QDir(second).isEmpty());
    EXPECT_EQ(QFileInfo(second).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

// The plain file makes it impossible to create a folder of that name, and the failure must show as
// an empty name.
TEST(BrowserProfile, NoFolderGivesAnEmptyName)
{
    TempProgramDir dir;
    // A file where the profiles' folder should be.
    dir.WriteFile(os::RuntimeDir().mid(dir.Path().size()) + QStringLiteral("browser-profiles"), "x");
    EXPECT_TRUE(NewBrowserProfile().isEmpty());
}
