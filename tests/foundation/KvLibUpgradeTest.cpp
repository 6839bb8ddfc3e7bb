// The client starts the real updater with an address that holds a password: no other account sees
// the password, and the updater still signs in with it.
#include "foundation/KvLibUtil.h"
#include "os/Process.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <ostream>
#include <sched.h>

#ifdef RELUPA_PROGRAM
namespace {

using testsupport::LoopbackServer;
using testsupport::TempProgramDir;
using testsupport::TScriptedReply;

QByteArray ReadProc(qint64 aPid, const char *aName)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(aPid).arg(QLatin1String(aName)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The update host as a person may type it: every spelling the updater takes for an address.
struct TAddressForm
{
    const char *Name;
    const char *Address; // "%1" is the server's port
    const char *UserInfo;
};

void PrintTo(const TAddressForm &aForm, std::ostream *aOut)
{
    *aOut << aForm.Name;
}

class KvLibUpgrade : public ::testing::TestWithParam<TAddressForm>
{
};

TEST_P(KvLibUpgrade, UpgradePasswordStaysOffTheUpdatersCommandLine)
{
    TempProgramDir dir;
    const QString relupa = dir.File(QStringLiteral("Relupa"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(RELUPA_PROGRAM), relupa));
    QFile::setPermissions(relupa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Unattended, with every log line written.
    dir.WriteFile(QStringLiteral("Relupa.ini"), "[Options]\nIsDebug=1\nAutoUpGrade=2\n");

    // The description is held back until the test has looked at the running updater.
    std::mutex lock;
    std::condition_variable wake;
    bool asked = false, go = false;
    QString authorization;
    LoopbackServer server;
    server.On(QStringLiteral("/down/Updata.xml"), [&](const testsupport::TRecordedRequest &aRequest) {
        std::unique_lock<std::mutex> g(lock);
        authorization = aRequest.Header(QStringLiteral("Authorization"));
        asked = true;
        wake.notify_all();
        wake.wait(g, [&] { return go; });
        return TScriptedReply::Text("<?xml version=\"1.0\" encoding=\"UTF-8\"?><KvXML><FileList></FileList>"
                                    "<OnAfterUpdataRun></OnAfterUpdataRun></KvXML>");
    });
    const QString address = QString::fromUtf8(GetParam().Address).arg(server.Port());

    // Whatever the outcome, the held request is let go before the server stops.
    struct TRelease
    {
        std::mutex &Lock;
        std::condition_variable &Wake;
        bool &Go;
        ~TRelease()
        {
            std::lock_guard<std::mutex> g(Lock);
            Go = true;
            Wake.notify_all();
        }
    } release{lock, wake, go};

    QString erro;
    ASSERT_TRUE(vantora::TkvLib::CheckUpgrade(address, erro)) << erro.toStdString();
    {
        // A bound only against a hang: the request normally comes at once.
        std::unique_lock<std::mutex> g(lock);
        ASSERT_TRUE(wake.wait_for(g, std::chrono::minutes(2), [&] { return asked; }));
    }
    const QString exe = QFileInfo(relupa).canonicalFilePath();
    qint64 pid = 0;
    for (const os::ProcessInfo &p : os::ListProcesses())
        if (os::ProcessExePath(p.Pid) == exe)
            pid = p.Pid;
    const QByteArray cmdline = ReadProc(pid, "cmdline");
    {
        std::lock_guard<std::mutex> g(lock);
        go = true;
        wake.notify_all();
    }
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(cmdline.contains("S3cret")) << cmdline.toStdString();
    EXPECT_FALSE(cmdline.contains("support")) << cmdline.toStdString();
    EXPECT_TRUE(cmdline.contains(QStringLiteral("127.0.0.1:%1").arg(server.Port()).toUtf8())) << cmdline.toStdString();
    // The updater signed in with the whole address.
    EXPECT_EQ(authorization,
              QStringLiteral("Basic ") + QString::fromLatin1(QByteArray(GetParam().UserInfo).toBase64()));

    // The updater ends by itself; its log never shows the password.
    // Seen once: the id may go to another process right after the end.
    bool ended = false;
    for (int i = 0; i < 50000000 && !(ended = os::ProcessEnded(pid)); ++i)
        ::sched_yield();
    EXPECT_TRUE(ended);
    QString log;
    for (QDirIterator it(dir.File(QStringLiteral("log")), QDir::Files); it.hasNext();)
        log += dir.ReadFile(it.next().mid(dir.Path().size()));
    EXPECT_TRUE(log.contains(QStringLiteral("127.0.0.1"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("S3cret"))) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, KvLibUpgrade,
    ::testing::Values(TAddressForm{"Slashes", "http://support:S3cretPw@127.0.0.1:%1/down/", "support:S3cretPw"},
                      TAddressForm{"Backslashes", "http:\\\\support:S3cretPw@127.0.0.1:%1\\down\\", "support:S3cretPw"},
                      TAddressForm{"SlashBackslash", "http:/\\support:S3cretPw@127.0.0.1:%1/down/", "support:S3cretPw"},
                      TAddressForm{"BackslashSlash", "http:\\/support:S3cretPw@127.0.0.1:%1/down/", "support:S3cretPw"},
                      TAddressForm{"BlankInThePassword", "http://support:S3cret Pw@127.0.0.1:%1/down/",
                                   "support:S3cret Pw"}),
    [](const ::testing::TestParamInfo<TAddressForm> &aInfo) { return std::string(aInfo.param.Name); });

// Addresses the updater cannot use: "#" or "?" in the password, "DOMAIN\user", where the client
// still reads an http address with a host; no slashes, quotation marks, an invisible character or
// angle brackets around it, no scheme, a blank before the colon, where it reads none. The updater
// ends at once, so the program the client starts is a stand-in that keeps its own
// /proc/<pid>/cmdline and then runs the real updater with the same arguments and environment: no
// command line and no line of the updater's day log shows the password, and the command line holds
// no text at all of an address the client cannot read.
struct TUnusableAddress
{
    const char *Name;
    const char *Address; // "%1" is the server's port
    bool HostOnTheCommandLine;
};

void PrintTo(const TUnusableAddress &aForm, std::ostream *aOut)
{
    *aOut << aForm.Name;
}

class KvLibUnusableAddress : public ::testing::TestWithParam<TUnusableAddress>
{
};

TEST_P(KvLibUnusableAddress, ThePasswordIsOnNoCommandLineAndInNoLogLine)
{
    TempProgramDir dir;
    const QString real = dir.File(QStringLiteral("Relupa.real"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(RELUPA_PROGRAM), real));
    QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dir.WriteFile(QStringLiteral("Relupa"), "#!/bin/sh\ncat /proc/$$/cmdline > \"$0.cmdline\"\n"
                                            "\"$0.real\" \"$@\"\necho $? > \"$0.ended\"\n");
    QFile::setPermissions(dir.File(QStringLiteral("Relupa")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dir.WriteFile(QStringLiteral("Relupa.ini"), "[Options]\nIsDebug=1\nAutoUpGrade=2\n");
    LoopbackServer server;
    const QString address = QString::fromUtf8(GetParam().Address).arg(server.Port());

    QString erro;
    ASSERT_TRUE(vantora::TkvLib::CheckUpgrade(address, erro)) << erro.toStdString();
    // A bound only against a hang: the updater ends by itself.
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    while (!QFileInfo::exists(dir.File(QStringLiteral("Relupa.ended"))) && !deadline.hasExpired())
        ::sched_yield();
    ASSERT_TRUE(QFileInfo::exists(dir.File(QStringLiteral("Relupa.ended"))));
    const QByteArray cmdline = dir.ReadFile(QStringLiteral("Relupa.cmdline")).toUtf8();
    EXPECT_EQ(cmdline.contains("127.0.0.1"), GetParam().HostOnTheCommandLine) << cmdline.toStdString();
    EXPECT_FALSE(cmdline.contains("S3cret")) << cmdline.toStdString();
    EXPECT_FALSE(cmdline.contains("support")) << cmdline.toStdString();
    QString log;
    for (QDirIterator it(dir.File(QStringLiteral("log")), QDir::Files); it.hasNext();)
        log += dir.ReadFile(it.next().mid(dir.Path().size()));
    EXPECT_TRUE(log.contains(QStringLiteral("127.0.0.1"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("S3cret"))) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, KvLibUnusableAddress,
    ::testing::Values(TUnusableAddress{"HashInThePassword", "http://support:S3cret#7@127.0.0.1:%1/down/", true},
                      TUnusableAddress{"QuestionMarkInThePassword", "http://support:S3cret?7@127.0.0.1:%1/down/", true},
                      TUnusableAddress{"DomainUser", "http://SHOP\\support:S3cretPw@127.0.0.1:%1/down/", true},
                      TUnusableAddress{"NoSlashes", "http:support:S3cretPw@127.0.0.1:%1/down/", false},
                      TUnusableAddress{"ChineseQuotationMarks",
                                       "\xE2\x80\x9Chttp://support:S3cretPw@127.0.0.1:%1/down/\xE2\x80\x9D", false},
                      TUnusableAddress{"LeadingZeroWidthSpace",
                                       "\xE2\x80\x8Bhttp://support:S3cretPw@127.0.0.1:%1/down/", false},
                      TUnusableAddress{"AngleBrackets", "<http://support:S3cretPw@127.0.0.1:%1/down/>", false},
                      TUnusableAddress{"NoScheme", "//support:S3cretPw@127.0.0.1:%1/down/", false},
                      TUnusableAddress{"BlankBeforeTheColon", "http ://support:S3cretPw@127.0.0.1:%1/down/", false}),
    [](const ::testing::TestParamInfo<TUnusableAddress> &aInfo) { return std::string(aInfo.param.Name); });

} // namespace
#endif
