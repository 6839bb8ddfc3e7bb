#include "tests/support/LoopbackServer.h"
#include "tests/updater/UpdaterFixture.h"
#include "updater/KvLibUtil.h"
#include "updater/UpdateUtil.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QUrl>
#include <atomic>
#include <functional>

using namespace relupa;
using testsupport::LoopbackServer;
using testsupport::TRecordedRequest;
using testsupport::TScriptedReply;
using updatertest::ReadAll;
using updatertest::WriteAll;

namespace {

const char *const KRelease = "2024-05-06 10:00:00";

QByteArray Md5(const QByteArray &aData)
{
    return QCryptographicHash::hash(aData, QCryptographicHash::Md5).toHex();
}

struct TEntry
{
    TEntry(QString aTarget, QByteArray aData, bool aWithMd5 = true, QByteArray aServed = QByteArray())
        : Target(std::move(aTarget))
        , Data(std::move(aData))
        , WithMd5(aWithMd5)
        , Served(std::move(aServed))
    {}
    QString Target;  // ".\sub\a.dll"
    QByteArray Data; // the release copy
    bool WithMd5 = true;
    QByteArray Served; // what the server sends; empty: Data
};

class UpdateTest : public updatertest::UpdaterFixture
{
public:
    using UpdaterFixture::Dir;
    UpdateTest()
        : FServer(LoopbackServer::TTls::TestCA)
    {
        SetDebug(true);
        TUpdateHooks hooks = TUpdateHooks::Default();
        hooks.Pause = [](int) {
        };
        hooks.ProcClose = [this](const QString &f) {
            FClosed << f;
            return true;
        };
        hooks.ProcCreate = [this](const QString &f) {
            FStarted << f;
            return true;
        };
        hooks.ProcShellEx = [this](const QString &f) {
            FShell << f;
            return true;
        };
        const auto copy = hooks.CopyFile;
        hooks.CopyFile = [this, copy](const QString &aSrc, const QString &aDst) {
            if (FFailCopy && FFailCopy(aSrc, aDst))
                return false;
            if (FCorruptCopy && FCorruptCopy(aSrc, aDst)) {
                WriteAll(aDst, "garbled"); // reports success with the wrong content
                return true;
            }
            return copy(aSrc, aDst);
        };
        FEngine = std::make_unique<TKvUpdate>(FState, hooks);
        FEngine->SetSelfPath(Dir() + QStringLiteral("Relupa"));
        TKvUpdateSettings s;
        s.Host = FServer.Url(QStringLiteral("/upd/"));
        FEngine->SetSettings(s);
        FEngine->SetOnAfterUpdate([this](bool ok) { FUpdateOK = ok ? 1 : 0; });
        FEngine->SetOnTmpFileUpdate([this](const QString &, const QString &aFile, int, bool ok, const QString &info) {
            FReplaced << (aFile.mid(Dir().size()) + (ok ? QStringLiteral(":ok") : QStringLiteral(":failed ") + info));
        });
    }
    ~UpdateTest() override
    {
        FState.SetIsAppExit(true);
        FEngine.reset();
    }

    // A file installed before the release: older than it, so the check lists it.
    void Installed(const QString &aName, const QByteArray &aData)
    {
        WriteAll(Dir() + aName, aData);
        const QDateTime old(QDate(2024, 1, 1), QTime(8, 0));
        ASSERT_TRUE(TkvLib::SetFileDateTime(Dir() + aName, old, old));
    }

    void Serve(const QList<TEntry> &aEntries, const QByteArray &aLists = QByteArray())
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><KvXML><FileList>";
        for (const TEntry &e : aEntries) {
            const QString source = QString(e.Target).mid(2).replace(QLatin1Char('\\'), QLatin1Char('/'));
            xml += "<File TargetFile=\"" + e.Target.toUtf8() + "\" LastWriteTime=\"" + KRelease + "\" FileName=\"" +
                   QFileInfo(source).fileName().toUtf8() + "\" SourceFile=\"rel/" + source.toUtf8() + "\" MD5=\"" +
                   (e.WithMd5 ? Md5(e.Data).toUpper() : QByteArray()) + "\" FileSize=\"" +
                   QByteArray::number(e.Data.size()) + "\"/>";
            const QByteArray body = e.Served.isEmpty() ? e.Data : e.Served;
            FServer.On(QStringLiteral("/upd/rel/") + source, TScriptedReply::Text(body));
        }
        xml += "</FileList>" + aLists + "</KvXML>";
        FServer.On(QStringLiteral("/upd/Updata.xml"), TScriptedReply::Text(xml));
    }

    // Check, update and wait for the worker; true when the check found files.
    bool Run()
    {
        QString erro;
        const bool found = FEngine->Check(erro);
        if (found) {
            FEngine->Update(erro);
            FEngine->WaitWorkers();
        }
        return found;
    }

    int Gets(const QString &aPath) const
    {
        int n = 0;
        for (const TRecordedRequest &r : FServer.RequestsTo(aPath))
            n += r.Method == QLatin1String("GET");
        return n;
    }
    QDateTime LastWrite(const QString &aName) const { return QFileInfo(Dir() + aName).lastModified(); }

    LoopbackServer FServer;
    TSyncObj FState;
    std::unique_ptr<TKvUpdate> FEngine;
    std::function<bool(const QString &, const QString &)> FFailCopy;    // true: the copy fails
    std::function<bool(const QString &, const QString &)> FCorruptCopy; // true: wrong bytes arrive
    QStringList FClosed, FStarted, FShell, FReplaced;
    std::atomic<int> FUpdateOK{-1};
};

TEST_F(UpdateTest, ReplacesEveryFileWithBackupAndReleaseTimeThenStartsTheRunList)
{
    Installed(QStringLiteral("a.dll"), "old a");
    Installed(QStringLiteral("Shop.exe"), "old shop");
    Installed(QStringLiteral("Shop2.exe"), "other program");
    Serve({{QStringLiteral(".\\a.dll"), "new a"},
           {QStringLiteral(".\\Shop.exe"), "new shop"},
           {QStringLiteral(".\\sub\\b.dll"), "new b", false}},
          "<OnBeforeUpdaaClose><F FileName=\"Shop2.exe\"/></OnBeforeUpdaaClose>"
          "<OnAfterUpdataRun><F FileName=\" Shop.exe \"/><F FileName=\"missing.exe\"/></OnAfterUpdataRun>");
    ASSERT_TRUE(Run());

    EXPECT_EQ(FUpdateOK, 1);
    EXPECT_TRUE(FState.UpdateSucessed());
    EXPECT_TRUE(FState.DownFinished());
    EXPECT_EQ(ReadAll(Dir() + "a.dll"), "new a");
    EXPECT_EQ(ReadAll(Dir() + "Shop.exe"), "new shop");
    EXPECT_EQ(ReadAll(Dir() + "sub/b.dll"), "new b");
    EXPECT_EQ(ReadAll(Dir() + "Backup/a.dll"), "old a");
    EXPECT_EQ(ReadAll(Dir() + "Backup/Shop.exe"), "old shop");
    EXPECT_FALSE(QFileInfo::exists(Dir() + "temp/a.dll"));
    EXPECT_FALSE(QFileInfo::exists(Dir() + "temp/sub/b.dll"));
    // The next check finds the files up to date.
    const QDateTime release =
        QDateTime::fromString(QString::fromLatin1(KRelease), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_LE(std::abs(LastWrite(QStringLiteral("sub/b.dll")).secsTo(release)), 2);
    EXPECT_EQ(FReplaced,
              (QStringList{QStringLiteral("a.dll:ok"), QStringLiteral("Shop.exe:ok"), QStringLiteral("sub/b.dll:ok")}));
    // The listed program first, then the release's program before its own file is replaced.
    EXPECT_EQ(FClosed, (QStringList{Dir() + "Shop2.exe", Dir() + "Shop.exe"}));

    QString erro;
    EXPECT_TRUE(FEngine->Finish(erro));
    EXPECT_EQ(FStarted, QStringList{Dir() + "Shop.exe"});
    EXPECT_TRUE(LogText().contains(QStringLiteral("[升级后打开]文件不存在：") + Dir() + "missing.exe"));

    QString again;
    EXPECT_FALSE(FEngine->Check(again));
    EXPECT_TRUE(LogText().contains(QStringLiteral("检测后无待升级文件.")));
}

// Faults during the replacement of the last file: every file replaced before it is put back, and a
// file the installation did not have goes again.
struct TReplaceFault
{
    const char *Name;
    std::function<void(UpdateTest &)> Arrange;
    const char *FailedInfo; // the text shown for the failing file
};

const std::vector<TReplaceFault> &ReplaceFaults()
{
    static const std::vector<TReplaceFault> faults = {
        {"CopyOverTargetFails",
         [](UpdateTest &t) {
             t.FFailCopy = [&t](const QString &aSrc, const QString &aDst) {
                 return aSrc.startsWith(t.Dir() + "temp/") && aDst.endsWith(QLatin1String("c.dll"));
             };
         },
         "拷贝文件失败"},
        {"FileWhereTheFolderShouldBe", [](UpdateTest &t) { WriteAll(t.Dir() + "lib", "not a folder"); },
         "拷贝文件失败"},
        {"BackupCannotBeWritten",
         [](UpdateTest &t) {
             t.FFailCopy = [&t](const QString &, const QString &aDst) {
                 return aDst == t.Dir() + "Backup/lib/c.dll";
             };
         },
         "备份原文件失败"},
        {"CopyArrivesCorrupted",
         [](UpdateTest &t) {
             t.FFailCopy = [&t](const QString &aSrc, const QString &aDst) {
                 // A copy that fails halfway and leaves a part behind.
                 if (!aSrc.startsWith(t.Dir() + "temp/") || !aDst.endsWith(QLatin1String("c.dll")))
                     return false;
                 WriteAll(aDst, "garbled");
                 return true;
             };
         },
         "拷贝文件失败"},
    };
    return faults;
}

class ReplaceFaultTest : public UpdateTest, public ::testing::WithParamInterface<size_t>
{
};

TEST_P(ReplaceFaultTest, RestoresEveryFileAlreadyReplaced)
{
    const TReplaceFault &fault = ReplaceFaults()[GetParam()];
    fault.Arrange(*this);
    Installed(QStringLiteral("a.dll"), "old a");
    Installed(QStringLiteral("sub/a.dll"), "old sub a");
    if (!QFileInfo(Dir() + "lib").isFile())
        Installed(QStringLiteral("lib/c.dll"), "old c");
    Serve({{QStringLiteral(".\\a.dll"), "new a"},
           {QStringLiteral(".\\sub\\a.dll"), "new sub a"},
           {QStringLiteral(".\\new.dll"), "new file"},
           {QStringLiteral(".\\lib\\c.dll"), "new c"}},
          "<OnAfterUpdataRun><F FileName=\"a.dll\"/></OnAfterUpdataRun>");
    ASSERT_TRUE(Run());

    EXPECT_EQ(FUpdateOK, 0);
    EXPECT_FALSE(FState.UpdateSucessed());
    EXPECT_TRUE(FState.DownFinished());
    EXPECT_EQ(ReadAll(Dir() + "a.dll"), "old a");
    EXPECT_EQ(ReadAll(Dir() + "sub/a.dll"), "old sub a");
    EXPECT_FALSE(QFileInfo::exists(Dir() + "new.dll"));
    if (QFileInfo(Dir() + "lib").isDir()) {
        EXPECT_EQ(ReadAll(Dir() + "lib/c.dll"), "old c");
    }
    ASSERT_EQ(FReplaced.size(), 4);
    EXPECT_TRUE(FReplaced[3].startsWith(QStringLiteral("lib/c.dll:failed ") + QString::fromUtf8(fault.FailedInfo)))
        << FReplaced[3].toStdString();
    QString erro;
    EXPECT_TRUE(FEngine->Finish(erro));
    EXPECT_TRUE(FStarted.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Faults, ReplaceFaultTest, ::testing::Range(size_t(0), ReplaceFaults().size()),
                         [](const ::testing::TestParamInfo<size_t> &i) { return ReplaceFaults()[i.param].Name; });

TEST_F(UpdateTest, ADigestMismatchAfterTheCopyRestoresTheBackup)
{
    Installed(QStringLiteral("a.dll"), "old a");
    FCorruptCopy = [this](const QString &aSrc, const QString &) {
        return aSrc.startsWith(Dir() + "temp/");
    };
    Serve({{QStringLiteral(".\\a.dll"), "new a"}});
    ASSERT_TRUE(Run());
    EXPECT_EQ(FUpdateOK, 0);
    EXPECT_EQ(ReadAll(Dir() + "a.dll"), "old a");
    ASSERT_EQ(FReplaced.size(), 1);
    EXPECT_EQ(FReplaced[0], QStringLiteral("a.dll:failed 效验文件MD5失败，源值:") +
                                QString::fromLatin1(Md5("new a").toUpper()) + QStringLiteral("，当前:") +
                                QString::fromLatin1(Md5("garbled").toUpper()));
}

TEST_F(UpdateTest, OneFailedDownloadOfFiveReplacesNothing)
{
    QList<TEntry> entries;
    for (int i = 0; i < 5; ++i) {
        Installed(QStringLiteral("f%1.dll").arg(i), "old");
        entries << TEntry{QStringLiteral(".\\f%1.dll").arg(i), "new " + QByteArray::number(i)};
    }
    Serve(entries);
    FServer.On(QStringLiteral("/upd/rel/f2.dll"), TScriptedReply::Text("gone", 404));
    ASSERT_TRUE(Run());
    EXPECT_EQ(FUpdateOK, 0);
    EXPECT_TRUE(FReplaced.isEmpty());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ReadAll(Dir() + QStringLiteral("f%1.dll").arg(i)), "old");
    EXPECT_EQ(ReadAll(Dir() + "temp/f4.dll"), "new 4");                         // the others are ready for the next run
    EXPECT_EQ(FServer.RequestsTo(QStringLiteral("/upd/rel/f2.dll")).size(), 3); // three attempts
}

TEST_F(UpdateTest, AServerThatFailsTwiceThenSucceeds)
{
    Serve({{QStringLiteral(".\\a.dll"), "new a"}});
    FServer.OnSequence(
        QStringLiteral("/upd/rel/a.dll"),
        {TScriptedReply::Text("busy", 503), TScriptedReply::Text("busy", 503), TScriptedReply::Text("new a")});
    ASSERT_TRUE(Run());
    EXPECT_EQ(FUpdateOK, 1);
    EXPECT_EQ(ReadAll(Dir() + "a.dll"), "new a");
    EXPECT_TRUE(LogText().contains(QStringLiteral("文件下载失败，重下一次：")));
    EXPECT_TRUE(LogText().contains(QStringLiteral("文件下载失败，再次重下：")));
}

TEST_F(UpdateTest, AWrongDigestFromTheServerIsDownloadedOnceMoreAndNeverInstalled)
{
    Installed(QStringLiteral("a.dll"), "old a");
    Serve({{QStringLiteral(".\\a.dll"), "new a", true, "tampered"}});
    ASSERT_TRUE(Run());
    EXPECT_EQ(FUpdateOK, 0);
    EXPECT_EQ(ReadAll(Dir() + "a.dll"), "old a");
    EXPECT_EQ(Gets(QStringLiteral("/upd/rel/a.dll")), 2);
    EXPECT_FALSE(QFileInfo::exists(Dir() + "temp/a.dll"));
    EXPECT_TRUE(LogText().contains(QStringLiteral("效验文件失败[网络MD5值：")));
}

// What a file of the release looks like after the update: a program the release adds gets the
// execute bit wherever it may be read; a file it replaces keeps its mode.
TEST_F(UpdateTest, AnAddedProgramBecomesExecutableAndAReplacedFileKeepsItsMode)
{
    struct TCase
    {
        const char *Name;
        QByteArray Data;
        bool Installed; // replaces a file of mode 0644
        bool Executable;
    };
    const QList<TCase> cases = {
        {"bin/tool", QByteArray("\177ELF\x02\x01\x01", 7) + QByteArray(64, '\0'), false, true},
        {"run.sh", "#!/bin/sh\necho hi\n", false, true},
        {"readme.txt", "hello", false, false},
        {"EL", "\177EL", false, false},
        {"notes.sh", "#!/bin/sh\necho new\n", true, false},
    };
    QList<TEntry> entries;
    const auto plain = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                       QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    for (const TCase &c : cases) {
        if (c.Installed) {
            Installed(QString::fromLatin1(c.Name), "old");
            ASSERT_TRUE(QFile::setPermissions(Dir() + c.Name, plain));
        }
        entries << TEntry{
            QStringLiteral(".\\") + QString::fromLatin1(c.Name).replace(QLatin1Char('/'), QLatin1Char('\\')), c.Data};
    }
    Serve(entries);
    ASSERT_TRUE(Run());
    EXPECT_EQ(FUpdateOK, 1);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QFileDevice::Permissions p = QFile::permissions(Dir() + c.Name);
        EXPECT_EQ(ReadAll(Dir() + c.Name), c.Data);
        EXPECT_EQ(bool(p & QFileDevice::ExeOwner), c.Executable);
        EXPECT_EQ(bool(p & QFileDevice::ExeGroup), c.Executable && (p & QFileDevice::ReadGroup));
        EXPECT_EQ(bool(p & QFileDevice::ExeOther), c.Executable && (p & QFileDevice::ReadOther));
        if (c.Installed) {
            EXPECT_EQ(p, plain);
        }
    }
}

// The window sends the user to the log for the reason of a failed update, so the reason is there
// at the default IsDebug=0, without the password of the address.
TEST_F(UpdateTest, TheReasonOfAFailedUpdateIsLoggedWithoutDebug)
{
    struct TCase
    {
        const char *Name;
        std::function<void(UpdateTest &)> Arrange;
        QString Reason;
    };
    const QList<TCase> cases = {
        {"WrongDigest",
         [](UpdateTest &t) {
             t.Serve({{QStringLiteral(".\\a.dll"), "new a", true, "tampered"}});
         },
         QStringLiteral("效验文件失败[网络MD5值：") + QString::fromLatin1(Md5("new a").toUpper()) +
             QStringLiteral(" <> 下载MD5值：") + QString::fromLatin1(Md5("tampered"))},
        {"CutHalfway",
         [](UpdateTest &t) {
             t.Serve({{QStringLiteral(".\\a.dll"), QByteArray(4096, 'n')}});
             TScriptedReply cut = TScriptedReply::Text(QByteArray(4096, 'n'));
             cut.CutAfterBytes = 1000;
             t.FServer.On(QStringLiteral("/upd/rel/a.dll"), cut);
         },
         QStringLiteral("文件下载失败：")},
        {"Gone",
         [](UpdateTest &t) {
             t.Serve({{QStringLiteral(".\\a.dll"), "new a"}});
             t.FServer.On(QStringLiteral("/upd/rel/a.dll"), TScriptedReply::Text("gone", 404));
         },
         QStringLiteral("文件下载失败：请求服务器失败 404")},
        {"CopyFails",
         [](UpdateTest &t) {
             t.Serve({{QStringLiteral(".\\a.dll"), "new a"}});
             t.FFailCopy = [&t](const QString &aSrc, const QString &) {
                 return aSrc.startsWith(t.Dir() + "temp/");
             };
         },
         QStringLiteral("更新文件失败：")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(Dir() + "temp").removeRecursively();
        QDir(Dir() + "Backup").removeRecursively();
        Installed(QStringLiteral("a.dll"), "old a");
        FFailCopy = nullptr;
        FServer.ClearRequests();
        c.Arrange(*this);
        SetDebug(false);
        TKvUpdateSettings s = FEngine->Settings();
        QUrl host(FServer.Url(QStringLiteral("/upd/")));
        host.setUserInfo(QStringLiteral("relupa:s3cretPass"));
        s.Host = host.toString();
        FEngine->SetSettings(s);
        const QString before = LogText();
        FUpdateOK = -1;
        ASSERT_TRUE(Run());
        EXPECT_EQ(FUpdateOK, 0);
        EXPECT_EQ(ReadAll(Dir() + "a.dll"), "old a");
        const QString added = LogText().mid(before.size());
        EXPECT_TRUE(added.contains(c.Reason)) << c.Reason.toStdString() << "\n" << added.toStdString();
        EXPECT_FALSE(added.contains(QStringLiteral("s3cretPass"))) << added.toStdString();
        EXPECT_FALSE(added.contains(QStringLiteral("失败： ["))) << "a failure without its reason\n"
                                                                 << added.toStdString();
    }
}

// At IsDebug=1 every download line names its address: none shows the password of the base address.
TEST_F(UpdateTest, NoLogLineShowsThePasswordOfTheBaseAddress)
{
    Installed(QStringLiteral("a.dll"), "old a");
    Serve({{QStringLiteral(".\\a.dll"), "new a"}},
          "<SliderImgList><I SourceFile=\"img/one.png\" TargetFile=\".\\one.png\"/></SliderImgList>");
    FServer.On(QStringLiteral("/upd/img/one.png"), TScriptedReply::Text("one"));
    TKvUpdateSettings s = FEngine->Settings();
    QUrl host(FServer.Url(QStringLiteral("/upd/")));
    host.setUserInfo(QStringLiteral("support:S3cretPw"));
    s.Host = host.toString();
    FEngine->SetSettings(s);
    ASSERT_TRUE(Run());
    EXPECT_EQ(FUpdateOK, 1);
    EXPECT_EQ(ReadAll(Dir() + "a.dll"), "new a");
    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("下载文件：https://***@127.0.0.1:"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("下载展示图：https://***@127.0.0.1:"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("S3cretPw"))) << log.toStdString();
    // The server did get the user and password.
    EXPECT_TRUE(FServer.LastRequest().Header(QStringLiteral("Authorization")).startsWith(QLatin1String("Basic ")));
}

// A check that cannot read the description is a failure, not "no update": the reason is in the log
// at the default IsDebug=0.
TEST_F(UpdateTest, ACheckThatCannotReachTheServerLogsWhyWithoutDebug)
{
    SetDebug(false);
    QString closed;
    {
        LoopbackServer gone;
        closed = gone.Url(QStringLiteral("/upd/"));
    }
    struct TCase
    {
        const char *Name;
        QString Host;
        QString Reason;
    };
    FServer.On(QStringLiteral("/locked/Updata.xml"), TScriptedReply::Text("who are you", 401));
    const QList<TCase> cases = {
        {"ClosedPort", closed, QStringLiteral("检测升级失败：")},
        {"Unauthorized", FServer.Url(QStringLiteral("/locked/")), QStringLiteral("检测升级失败：请求服务器失败 401")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TKvUpdateSettings s = FEngine->Settings();
        s.Host = c.Host;
        FEngine->SetSettings(s);
        const QString before = LogText();
        QString erro;
        EXPECT_FALSE(FEngine->Check(erro));
        EXPECT_TRUE(FEngine->CheckFailed());
        EXPECT_FALSE(erro.isEmpty());
        const QString added = LogText().mid(before.size());
        EXPECT_TRUE(added.contains(c.Reason + (c.Reason.endsWith(QLatin1Char('：')) ? erro : QString())))
            << added.toStdString();
    }
    // Nothing to update is no failure.
    FEngine->SetHost(FServer.Url(QStringLiteral("/upd/")));
    Serve({});
    QString erro;
    EXPECT_FALSE(FEngine->Check(erro));
    EXPECT_FALSE(FEngine->CheckFailed());
}

// A release name reaches the server as written: every byte that is not unreserved is
// percent-encoded, "%" included, UTF-8 byte by byte.
TEST_F(UpdateTest, EveryReservedSignOfAReleaseNameIsPercentEncoded)
{
    struct TName
    {
        QString Name;
        QString Sent; // as it stands in the address
    };
    const QList<TName> names = {
        {QStringLiteral("a%41.dll"), QStringLiteral("a%2541.dll")},
        {QStringLiteral("a b.txt"), QStringLiteral("a%20b.txt")},
        {QStringLiteral("a%20b.txt"), QStringLiteral("a%2520b.txt")},
        {QStringLiteral("价格.txt"), QStringLiteral("%E4%BB%B7%E6%A0%BC.txt")},
        {QStringLiteral("x(1)!+,;=@'$*:[].txt"), QStringLiteral("x%281%29%21%2B%2C%3B%3D%40%27%24%2A%3A%5B%5D.txt")},
        {QStringLiteral("q#f?.txt"), QStringLiteral("q%23f%3F.txt")},
        {QStringLiteral("sub\\Az-09._~.txt"), QStringLiteral("sub/Az-09._~.txt")},
    };
    QList<TEntry> entries;
    for (const TName &n : names)
        entries.append({QStringLiteral(".\\") + n.Name, "data of " + n.Name.toUtf8()});
    Serve(entries);
    QStringList urls;
    FEngine->SetOnFileUpdate(
        [&urls](const QString &aUrl, const QString &, qint64, qint64, qint64, qint64, qint64, qint64, bool &) {
            if (!urls.contains(aUrl))
                urls << aUrl;
        });
    ASSERT_TRUE(Run());
    EXPECT_EQ(FUpdateOK, 1);
    QStringList want;
    for (const TName &n : names)
        want << FServer.Url(QStringLiteral("/upd/rel/")) + n.Sent;
    EXPECT_EQ(urls.join(QLatin1Char('\n')).toStdString(), want.join(QLatin1Char('\n')).toStdString());
    for (const TName &n : names)
        EXPECT_EQ(ReadAll(Dir() + QString(n.Name).replace(QLatin1Char('\\'), QLatin1Char('/'))),
                  "data of " + n.Name.toUtf8())
            << n.Name.toStdString();
}

TEST_F(UpdateTest, ACopyLeftByAnEarlierRunIsReusedOnlyWhenItsDigestMatches)
{
    struct TCase
    {
        const char *Name;
        QByteArray Left;
        bool WithMd5;
        int Requests;
    };
    const QList<TCase> cases = {
        {"matching copy", "new a", true, 0},
        {"same size, other bytes", "wen a", true, 1},
        {"no digest in the description", "new a", false, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        FServer.ClearRequests();
        FUpdateOK = -1;
        FState.SetIsAppExit(false);
        Installed(QStringLiteral("a.dll"), "old a");
        WriteAll(Dir() + "temp/a.dll", c.Left);
        Serve({{QStringLiteral(".\\a.dll"), "new a", c.WithMd5}});
        ASSERT_TRUE(Run());
        EXPECT_EQ(Gets(QStringLiteral("/upd/rel/a.dll")), c.Requests);
        EXPECT_EQ(ReadAll(Dir() + "a.dll"), "new a");
        EXPECT_EQ(FUpdateOK, 1);
    }
}

// A download that resumes the half an earlier run left: the whole update's bar counts the resumed
// bytes as the file's own bar does, so the two agree on a one-file update.
TEST_F(UpdateTest, AResumedDownloadCountsItsEarlierBytesInBothBars)
{
    Installed(QStringLiteral("b.dll"), "old b");
    QByteArray big(1 << 20, 'x');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 & 0xff);
    const qint64 half = big.size() / 2;
    WriteAll(Dir() + "temp/b.dll.parts", big.left(half));
    Serve({{QStringLiteral(".\\b.dll"), big}});
    qint64 total = -1, fileDone = -1, fileSize = -1, start = -1;
    QStringList disagree;
    FEngine->SetOnBeforeUpdate([&](qint64 aSize) { total = aSize; });
    FEngine->SetOnFileUpdate([&](const QString &, const QString &, qint64 aStart, qint64 aEnd, qint64, qint64 aRead,
                                 qint64, qint64, bool &) {
        if (start < 0)
            start = aStart;
        fileDone = aStart + aRead;
        fileSize = aEnd;
    });
    FEngine->SetOnUpdate([&](const QString &, const QString &, int, int, qint64 aCurrSize, qint64, qint64, bool &) {
        // The same share of the same bytes, to the byte.
        if (aCurrSize * fileSize != fileDone * total)
            disagree << QStringLiteral("%1/%2 against %3/%4").arg(aCurrSize).arg(total).arg(fileDone).arg(fileSize);
    });
    ASSERT_TRUE(Run());
    EXPECT_EQ(FUpdateOK, 1);
    EXPECT_EQ(start, half);
    EXPECT_EQ(total, big.size());
    EXPECT_EQ(fileSize, big.size());
    EXPECT_TRUE(disagree.isEmpty()) << disagree.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ReadAll(Dir() + "b.dll"), big);
}

TEST_F(UpdateTest, ClosingDuringADownloadStopsItAndReplacesNothing)
{
    Installed(QStringLiteral("a.dll"), "old a");
    Installed(QStringLiteral("b.dll"), "old b");
    // Served with its length, so the download really runs; far more than curl reads between two
    // progress reports, so the close lands in the middle of it.
    const QByteArray big(8 << 20, 'x');
    Serve({{QStringLiteral(".\\a.dll"), "new a"}, {QStringLiteral(".\\b.dll"), big}});
    qint64 announced = -1, lastRead = 0;
    FEngine->SetOnFileUpdate(
        [&](const QString &aUrl, const QString &, qint64, qint64, qint64 aSize, qint64 aRead, qint64, qint64, bool &) {
            if (!aUrl.endsWith(QLatin1String("b.dll")) || aRead <= 0)
                return;
            announced = aSize;
            lastRead = aRead;
            FState.SetIsAppExit(true); // the window is closed
        });
    ASSERT_TRUE(Run());
    EXPECT_EQ(Gets(QStringLiteral("/upd/rel/b.dll")), 1); // started once, never tried again
    EXPECT_EQ(announced, big.size());
    EXPECT_LT(lastRead, big.size());
    EXPECT_EQ(FUpdateOK, 0);
    EXPECT_TRUE(FState.DownFinished());
    EXPECT_TRUE(FReplaced.isEmpty());
    EXPECT_EQ(ReadAll(Dir() + "a.dll"), "old a");
    EXPECT_EQ(ReadAll(Dir() + "b.dll"), "old b");
}

TEST_F(UpdateTest, TheUpdaterReplacesItselfOnlyAtItsExit)
{
    Installed(QStringLiteral("Relupa"), "old updater");
    QFile::setPermissions(Dir() + "Relupa", QFile::permissions(Dir() + "Relupa") | QFileDevice::ExeOwner);
    Serve({{QStringLiteral(".\\Relupa"), "new updater"}});
    ASSERT_TRUE(Run());
    EXPECT_EQ(FUpdateOK, 1);
    EXPECT_EQ(ReadAll(Dir() + "Relupa"), "old updater");
    EXPECT_EQ(ReadAll(Dir() + "Relupa_New"), "new updater");
    EXPECT_TRUE(FClosed.isEmpty());

    ASSERT_TRUE(TKvUpdate::SelfUpdateAtExit(Dir() + "Relupa"));
    EXPECT_EQ(ReadAll(Dir() + "Relupa"), "new updater");
    EXPECT_EQ(ReadAll(Dir() + "Relupa_old"), "old updater");
    EXPECT_TRUE(QFileInfo(Dir() + "Relupa").isExecutable());
    TKvUpdate::SelfUpdateAtStart(Dir() + "Relupa");
    EXPECT_FALSE(QFileInfo::exists(Dir() + "Relupa_New"));
}

TEST_F(UpdateTest, AFailedSwapAtExitKeepsThePreviousUpdater)
{
    WriteAll(Dir() + "Relupa", "old updater");
    WriteAll(Dir() + "Relupa_New", "new updater");
    TUpdateHooks hooks = TUpdateHooks::Default();
    hooks.CopyFile = [](const QString &, const QString &) {
        return false;
    };
    EXPECT_FALSE(TKvUpdate::SelfUpdateAtExit(Dir() + "Relupa", hooks));
    EXPECT_EQ(ReadAll(Dir() + "Relupa"), "old updater");
}

TEST_F(UpdateTest, ChecksWithoutAHostOrWithNothingToUpdate)
{
    std::vector<bool> after;
    FEngine->SetOnAfterCheck([&after](bool ok) { after.push_back(ok); });
    FEngine->SetHost(QString());
    QString erro;
    EXPECT_FALSE(FEngine->Check(erro));
    EXPECT_EQ(erro, QStringLiteral("升级主机不能为空"));
    FEngine->SetHost(FServer.Url(QStringLiteral("/upd/")));
    Serve({});
    EXPECT_FALSE(FEngine->Check(erro));
    EXPECT_EQ(after, (std::vector<bool>{false, false}));
    EXPECT_TRUE(LogText().contains(QStringLiteral("检测后无待升级文件.")));
}

TEST_F(UpdateTest, SlideShowPicturesFromTheBaseAddressOrAnHttpAddress)
{
    LoopbackServer plain;
    plain.On(QStringLiteral("/pic/one.jpg"), TScriptedReply::Text("one"));
    FServer.On(QStringLiteral("/upd/img/two.png"), TScriptedReply::Text("two"));
    Serve(
        {{QStringLiteral(".\\a.dll"), "new a"}},
        "<SliderImgList><I SourceFile=\"" + plain.Url(QStringLiteral("/pic/one.jpg")).toUtf8() +
            "\" TargetFile=\".\\one.jpg\"/><I SourceFile=\"img/two.png\" TargetFile=\".\\two.png\"/></SliderImgList>");
    QString erro;
    ASSERT_TRUE(FEngine->Check(erro));
    FEngine->WaitWorkers();
    EXPECT_EQ(ReadAll(Dir() + "temp/Slider/usimg1.jpg"), "one");
    EXPECT_EQ(ReadAll(Dir() + "temp/Slider/usimg2.png"), "two");
    TListGuard<TImgList> imgs(FState, &TSyncObj::ImgListLock, &TSyncObj::ImgListUnLock);
    EXPECT_EQ(imgs.List()[0]->TargetFile, Dir() + "temp/Slider/usimg1.jpg");
}

TEST_F(UpdateTest, AFileNamedTwiceKeepsItsFirstBackupAndARollBackRestoresTheOldBytes)
{
    Installed(QStringLiteral("a.dll"), "old a");
    Installed(QStringLiteral("c.dll"), "old c");
    FFailCopy = [this](const QString &aSrc, const QString &aDst) {
        return aSrc.startsWith(Dir() + "temp/") && aDst == Dir() + "c.dll";
    };
    Serve({{QStringLiteral(".\\a.dll"), "new a"},
           {QStringLiteral(".\\.\\a.dll"), "new a"},
           {QStringLiteral(".\\c.dll"), "new c"}});
    ASSERT_TRUE(Run());
    EXPECT_EQ(FUpdateOK, 0);
    EXPECT_EQ(ReadAll(Dir() + "a.dll"), "old a");
    EXPECT_EQ(ReadAll(Dir() + "Backup/a.dll"), "old a");
    EXPECT_EQ(ReadAll(Dir() + "c.dll"), "old c");

    // Without the fault both spellings count as one file, replaced once.
    FFailCopy = nullptr;
    FReplaced.clear();
    ASSERT_TRUE(Run());
    EXPECT_EQ(FUpdateOK, 1);
    EXPECT_EQ(ReadAll(Dir() + "a.dll"), "new a");
    EXPECT_EQ(ReadAll(Dir() + "Backup/a.dll"), "old a");
    EXPECT_EQ(FReplaced, (QStringList{"a.dll:ok", "a.dll:ok", "c.dll:ok"}));
}

TEST_F(UpdateTest, CloseAndRunEntriesThatLeadOutOfTheFolderAreRefused)
{
    QTemporaryDir outside;
    WriteAll(outside.path() + "/prog", "someone else's program");
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path() + "/prog").constData(),
                        QFile::encodeName(Dir() + "prog").constData()),
              0);
    Installed(QStringLiteral("a.dll"), "old a");
    Installed(QStringLiteral("Shop"), "shop");
    Serve({{QStringLiteral(".\\a.dll"), "new a"}},
          "<OnBeforeUpdaaClose><F FileName=\"prog\"/><F FileName=\"sub\\C:\\x\"/><F FileName=\"Shop\"/>"
          "</OnBeforeUpdaaClose><OnAfterUpdataRun><F FileName=\"prog\"/><F FileName=\"Shop\"/></OnAfterUpdataRun>");
    ASSERT_TRUE(Run());
    QString erro;
    EXPECT_TRUE(FEngine->Finish(erro));
    EXPECT_EQ(FClosed, QStringList{Dir() + "Shop"});
    EXPECT_EQ(FStarted, QStringList{Dir() + "Shop"});
}

TEST_F(UpdateTest, ALinuxProgramOfTheReleaseIsClosedBeforeItsFileIsReplaced)
{
    Installed(QStringLiteral("Shop"), "old shop");
    QFile::setPermissions(Dir() + "Shop", QFile::permissions(Dir() + "Shop") | QFileDevice::ExeOwner);
    Installed(QStringLiteral("data.bin"), "old data");
    Serve({{QStringLiteral(".\\Shop"), "new shop"}, {QStringLiteral(".\\data.bin"), "new data"}});
    ASSERT_TRUE(Run());
    EXPECT_EQ(FUpdateOK, 1);
    EXPECT_EQ(FClosed, QStringList{Dir() + "Shop"});
    EXPECT_TRUE(QFileInfo(Dir() + "Shop").isExecutable());
}

} // namespace
