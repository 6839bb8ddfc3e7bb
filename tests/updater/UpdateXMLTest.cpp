/*
 * Serves XML documents from a loopback TLS server and checks what TKvUpdateXML makes of them.
 * ServeXML registers the document, Get downloads and parses it through FReader, and the results
 * land in FState, whose lists are read back under a TListGuard. Local files written beforehand
 * decide which entries count as needing an update. Some tests also look at the error text, the log
 * or the requests the server recorded. Replies must be registered before Get is called.
 */
#include "tests/support/LoopbackServer.h"
#include "tests/updater/UpdaterFixture.h"
#include "updater/KvLibUtil.h"
#include "updater/UpdateXMLUtil.h"

#include <QFileInfo>
#include <QStringEncoder>

using namespace relupa;
using testsupport::LoopbackServer;
using testsupport::TRecordedRequest;
using testsupport::TScriptedReply;

namespace {

class UpdateXMLTest : public updatertest::UpdaterFixture
{
protected:
    // The base fixture's constructor runs first, so downloads already trust the test CA by the
    // time this TLS server and the reader are built.
    UpdateXMLTest()
        : FServer(LoopbackServer::TTls::TestCA)
        , FReader(FState)
    {
        FReader.SetRetryPause([](int) {});
    }
    void ServeXML(const QByteArray &aXml)
    {
        FServer.On(QStringLiteral("/upd/Updata.xml"), [aXml](const TRecordedRequest &) {
            TScriptedReply r = TScriptedReply::Text(aXml);
            r.ContentType = "text/xml";
            return r;
        });
    }
    bool Get(QString &aErro) { return FReader.GetXML(FServer.Url(QStringLiteral("/upd")), aErro); }
    QStringList Targets()
    {
        QStringList out;
        TListGuard<TFileList> g(FState, &TSyncObj::FileListLock, &TSyncObj::FileListUnLock);
        for (const auto &f : g.List())
            out << f->TargetFile;
        return out;
    }
    // A local file whose last write is aOffsetSecs from the release time 2024-05-06 10:00:00.
    void LocalFile(const QString &aName, int aOffsetSecs)
    {
        const QString file = Dir() + aName;
        updatertest::WriteAll(file, "local");
        const QDateTime t = QDateTime(QDate(2024, 5, 6), QTime(10, 0)).addSecs(aOffsetSecs);
        ASSERT_TRUE(TkvLib::SetFileDateTime(file, t, t));
    }

    LoopbackServer FServer;
    TSyncObj FState;
    TKvUpdateXML FReader;
};

const char *const KRelease = "2024-05-06 10:00:00";

// Joins the parts without XML escaping, so target, time and name must not hold quotes, ampersands
// or angle brackets. An empty aTime gives an empty LastWriteTime attribute, not a missing one.
QByteArray Entry(const char *aTarget, const char *aTime = KRelease, const char *aName = "x.dll",
                 const char *aExtra = "")
{
    return QByteArray("<File TargetFile=\"") + aTarget + "\" LastWriteTime=\"" + aTime + "\" FileName=\"" + aName +
           "\" SourceFile=\"\\bin\\" + aName + "\" MD5=\"0cc175b9c0f1b6a831c399e269772661\" FileSize=\"1024\" " +
           aExtra + "/>";
}

TEST_F(UpdateXMLTest, ComparisonByLastWriteTime)
{
    // Five seconds older than the release still counts as current, eleven seconds does not, so the
    // tolerance lies between the two. A newer local file is left alone as well.
    LocalFile(QStringLiteral("older5.dll"), -5);
    LocalFile(QStringLiteral("older11.dll"), -11);
    LocalFile(QStringLiteral("newer.dll"), 3600);
    LocalFile(QStringLiteral("notime.dll"), 0);
    LocalFile(QStringLiteral("badtime.dll"), 0);
    LocalFile(QStringLiteral("sub/same.dll"), 0);
    ServeXML("<?xml version=\"1.0\" encoding=\"UTF-8\"?><KvXML><FileList>" + Entry(".\\older5.dll") +
             Entry(".\\older11.dll") + Entry(".\\newer.dll") + Entry(".\\notime.dll", "") +
             Entry(".\\badtime.dll", "6 May 2024") + Entry(".\\missing.dll") + Entry(".\\sub\\same.dll") +
             "</FileList></KvXML>");
    QString erro;
    ASSERT_TRUE(Get(erro)) << erro.toStdString();
    // notime.dll and badtime.dll carry the exact release time on disk, yet an empty or unreadable
    // time in the document leads to an update, as a missing local file does. The list keeps the
    // order of the document.
    EXPECT_EQ(Targets(), (QStringList{QStringLiteral(".\\older11.dll"), QStringLiteral(".\\notime.dll"),
                                      QStringLiteral(".\\badtime.dll"), QStringLiteral(".\\missing.dll")}));
}

// The log line at the end gives the missing local file the time of day 0 in milliseconds: 693594
// days times 86400000 is 59926521600000.
TEST_F(UpdateXMLTest, EntryFieldsAndLogLine)
{
    SetDebug(true);
    // The element name under FileList does not matter, only the TargetFile attribute: Other is
    // taken, NoTarget is dropped, which leaves two entries.
    ServeXML("<KvXML><FileList>" + Entry(".\\a.dll", KRelease, "a.dll") +
             "<Other TargetFile=\".\\b.dll\" FileSize=\"99999999999\"/>" +
             "<NoTarget FileName=\"c.dll\"/></FileList></KvXML>");
    QString erro;
    ASSERT_TRUE(Get(erro)) << erro.toStdString();
    TListGuard<TFileList> g(FState, &TSyncObj::FileListLock, &TSyncObj::FileListUnLock);
    ASSERT_EQ(g.List().size(), 2u);
    const TFileInfo &a = *g.List()[0];
    EXPECT_EQ(a.FileName, QStringLiteral("a.dll"));
    EXPECT_EQ(a.SourceFile, QStringLiteral("\\bin\\a.dll"));
    EXPECT_EQ(a.TargetFile, QStringLiteral(".\\a.dll"));
    EXPECT_EQ(a.MD5, QStringLiteral("0cc175b9c0f1b6a831c399e269772661"));
    EXPECT_EQ(a.FileSize, 1024);
    EXPECT_EQ(a.CreateDateTime, QString::fromLatin1(KRelease));
    EXPECT_EQ(a.Update, QString::fromLatin1(KRelease));
    // A size beyond the 32-bit range reads as 0.
    EXPECT_EQ(g.List()[1]->FileSize, 0);
    // Day 0 of the day count, 1899-12-30, is day 693594 from year one.
    EXPECT_TRUE(
        LogText().contains(QStringLiteral("[升级检测]需要升级：.\\a.dll [文件不存在] 文件最后修改时间，"
                                          "[本地：1899-12-30 00:00:00,59926521600000]-[服务器：2024-05-06 10:00:00,")));
}

TEST_F(UpdateXMLTest, ThumbsAndUninstalledPartAreNotListed)
{
    // The first entry is left out of both reads; the second is listed only when its top folder
    // exists in the updater folder, which the test creates between the reads.
    const QByteArray xml = "<KvXML><FileList>" + Entry(".\\Thumbs.db", KRelease, "THUMBS.DB") +
                           Entry(".\\VaveVezuvEzuvuz\\p.dll") + Entry(".\\keep.dll") + "</FileList></KvXML>";
    ServeXML(xml);
    QString erro;
    ASSERT_TRUE(Get(erro));
    EXPECT_EQ(Targets(), QStringList{QStringLiteral(".\\keep.dll")});
    QDir().mkpath(Dir() + QStringLiteral("VaveVezuvEzuvuz"));
    // The list is filled afresh by each read: the same document is parsed again, yet keep.dll
    // appears once.
    ASSERT_TRUE(Get(erro));
    EXPECT_EQ(Targets(), (QStringList{QStringLiteral(".\\VaveVezuvEzuvuz\\p.dll"), QStringLiteral(".\\keep.dll")}));
}

TEST_F(UpdateXMLTest, PathsOutsideTheFolderAreSkipped)
{
    // The link named out sits inside the updater folder but leads to another one, so
    // .\out\evil.dll looks local by its text and turns out to be outside only when links are
    // resolved.
    QTemporaryDir outside;
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(),
                        QFile::encodeName(Dir() + QStringLiteral("out")).constData()),
              0);
    ServeXML("<KvXML><FileList>" + Entry("..\\evil.dll") + Entry(".\\sub\\..\\..\\evil.dll") +
             Entry("C:\\Windows\\evil.dll") + Entry("/etc/evil") + Entry(".\\out\\evil.dll") + Entry(".\\good.dll") +
             "</FileList><OnBeforeUpdaaClose><F FileName=\"Vantora.exe\"/><F FileName=\"C:\\Windows\\x.exe\"/>"
             "</OnBeforeUpdaaClose><OnAfterUpdataRun><F FileName=\"..\\..\\bin\\sh\"/><F FileName=\".\\Vantora.exe\"/>"
             "</OnAfterUpdataRun></KvXML>");
    QString erro;
    ASSERT_TRUE(Get(erro));
    EXPECT_EQ(Targets(), QStringList{QStringLiteral(".\\good.dll")});
    {
        TListGuard<QStringList> g(FState, &TSyncObj::FBeforeCloseListLock, &TSyncObj::FBeforeCloseListUnLock);
        EXPECT_EQ(g.List(), QStringList{QStringLiteral("Vantora.exe")});
    }
    {
        TListGuard<QStringList> g(FState, &TSyncObj::FAfterRunListLock, &TSyncObj::FAfterRunListUnLock);
        EXPECT_EQ(g.List(), QStringList{QStringLiteral(".\\Vantora.exe")});
    }
    EXPECT_TRUE(LogText().contains(QStringLiteral("..\\evil.dll")));
}

TEST_F(UpdateXMLTest, AllListsAndTheNote)
{
    // The attribute is spelled noteinfo here and NoteInfo in the encoding test, and both are read.
    // Line-break and colour marks stay in the note untouched.
    ServeXML("<KvXML><Header><Note noteinfo=\"[color]clRed[/color]新版本#$D#$A修复\"/></Header>"
             "<FileList>" +
             Entry(".\\a.dll") + "</FileList><FileList>" + Entry(".\\second.dll") +
             "</FileList>"
             "<SliderImgList><Img SourceFile=\"Slider/pic1.png\" TargetFile=\"  .\\s1.png \"/>"
             "<Img SourceFile=\"http://cdn/x/pic2.jpg\"/><Img TargetFile=\".\\none.png\"/></SliderImgList>"
             "<OnBeforeUpdaaClose><Close FileName=\"Vantora.exe\"/><Close/></OnBeforeUpdaaClose>"
             "<OnAfterUpdataRun><Run FileName=\"Vantora.exe\"/></OnAfterUpdataRun></KvXML>");
    QString erro;
    ASSERT_TRUE(Get(erro)) << erro.toStdString();
    EXPECT_EQ(FState.NoteInfo(), QStringLiteral("[color]clRed[/color]新版本#$D#$A修复"));
    // Only the first FileList is read; second.dll from the other one does not show up.
    EXPECT_EQ(Targets(), QStringList{QStringLiteral(".\\a.dll")});
    {
        TListGuard<TImgList> g(FState, &TSyncObj::ImgListLock, &TSyncObj::ImgListUnLock);
        // An image without a SourceFile is dropped. Spaces around TargetFile are cut, and without
        // one the target is built from the last part of the source address, here .\pic2.jpg.
        ASSERT_EQ(g.List().size(), 2u);
        EXPECT_EQ(g.List()[0]->SourceFile, QStringLiteral("Slider/pic1.png"));
        EXPECT_EQ(g.List()[0]->TargetFile, QStringLiteral(".\\s1.png"));
        EXPECT_EQ(g.List()[1]->TargetFile, QStringLiteral(".\\pic2.jpg"));
        EXPECT_TRUE(g.List()[1]->Md5.isEmpty());
    }
    {
        TListGuard<QStringList> g(FState, &TSyncObj::FBeforeCloseListLock, &TSyncObj::FBeforeCloseListUnLock);
        // A Close element with no FileName still adds an entry, an empty string, so code that
        // walks this list must expect one.
        EXPECT_EQ(g.List(), (QStringList{QStringLiteral("Vantora.exe"), QString()}));
    }
    {
        TListGuard<QStringList> g(FState, &TSyncObj::FAfterRunListLock, &TSyncObj::FAfterRunListUnLock);
        EXPECT_EQ(g.List(), QStringList{QStringLiteral("Vantora.exe")});
    }
}

TEST_F(UpdateXMLTest, DeclaredLegacyEncodingIsHonoured)
{
    // The bytes of the note would not decode to this text as UTF-8, so a match shows that the
    // declared encoding is used. The rest of the document is ASCII, which is the same in both.
    const QByteArray note = QStringEncoder("GB2312")(QStringLiteral("升级说明"));
    ServeXML("<?xml version=\"1.0\" encoding=\"gb2312\"?><KvXML><Header><Note NoteInfo=\"" + note +
             "\"/></Header><FileList>" + Entry(".\\a.dll") + "</FileList></KvXML>");
    QString erro;
    ASSERT_TRUE(Get(erro)) << erro.toStdString();
    EXPECT_EQ(FState.NoteInfo(), QStringLiteral("升级说明"));
    EXPECT_EQ(Targets(), QStringList{QStringLiteral(".\\a.dll")});
}

TEST_F(UpdateXMLTest, OptionalListsMayBeMissing)
{
    // Set beforehand to show that a document without a Note leaves the old text in place instead
    // of clearing it.
    FState.SetNoteInfo(QStringLiteral("old note"));
    ServeXML("<KvXML><FileList/></KvXML>");
    QString erro;
    ASSERT_TRUE(Get(erro)) << erro.toStdString();
    EXPECT_TRUE(Targets().isEmpty());
    EXPECT_EQ(FState.NoteInfo(), QStringLiteral("old note"));
    TListGuard<TImgList> g(FState, &TSyncObj::ImgListLock, &TSyncObj::ImgListUnLock);
    EXPECT_TRUE(g.List().empty());
}

TEST_F(UpdateXMLTest, DocumentFaults)
{
    // The first document is not well-formed; the other two differ from the expected names only in
    // case, so element names are matched case-sensitively.
    const std::pair<QByteArray, QString> cases[] = {
        {"<KvXML><FileList>", QStringLiteral("加载升级XML失败，")},
        {"<kvxml><FileList/></kvxml>", QStringLiteral("解析升级XML时读取KvXML失败")},
        {"<KvXML><filelist/></KvXML>", QStringLiteral("解析升级XML时读取[FileList]升级文件失败")},
    };
    for (const auto &c : cases) {
        ServeXML(c.first);
        QString erro;
        EXPECT_FALSE(Get(erro)) << c.first.constData();
        EXPECT_TRUE(erro.startsWith(c.second)) << erro.toStdString();
        EXPECT_TRUE(LogText().contains(c.second) || c.second.contains(QStringLiteral("FileList")));
    }
}

TEST_F(UpdateXMLTest, MissingFileListStillReadsTheOtherLists)
{
    // The read reports failure, yet the run list is filled, so a caller must go by the return
    // value and not by the lists.
    ServeXML("<KvXML><OnAfterUpdataRun><Run FileName=\"Vantora.exe\"/></OnAfterUpdataRun></KvXML>");
    QString erro;
    EXPECT_FALSE(Get(erro));
    TListGuard<QStringList> g(FState, &TSyncObj::FAfterRunListLock, &TSyncObj::FAfterRunListUnLock);
    EXPECT_EQ(g.List(), QStringList{QStringLiteral("Vantora.exe")});
}

TEST_F(UpdateXMLTest, EmptyHost)
{
    QString erro;
    EXPECT_FALSE(FReader.GetXML(QString(), erro));
    EXPECT_EQ(erro, QStringLiteral("获取升级XML时HOST不能为空"));
}

TEST_F(UpdateXMLTest, ThreeFailedDownloadsLeaveNoCopy)
{
    int pauses = 0;
    FReader.SetRetryPause([&](int aMs) {
        EXPECT_EQ(aMs, 300);
        ++pauses;
    });
    // A valid copy is put in place first; after the failures it must be gone, or it could pass for
    // the current release.
    updatertest::WriteAll(FReader.XMLFile(), "<KvXML><FileList/></KvXML>");
    FServer.On(QStringLiteral("/upd/Updata.xml"), TScriptedReply::Text("down", 503));
    QString erro;
    EXPECT_FALSE(Get(erro));
    EXPECT_EQ(erro, QStringLiteral("请求服务器失败 503: Service Unavailable"));
    // Three attempts are made with one pause of 300 ms among them, and the error reported is the
    // HTTP status.
    EXPECT_EQ(FServer.RequestsTo(QStringLiteral("/upd/Updata.xml")).size(), 3);
    EXPECT_EQ(pauses, 1);
    EXPECT_FALSE(QFileInfo::exists(FReader.XMLFile()));
    EXPECT_EQ(FReader.XMLUrl(), FServer.Url(QStringLiteral("/upd/Updata.xml")));
}

TEST_F(UpdateXMLTest, SecondAttemptSucceeds)
{
    FServer.OnSequence(QStringLiteral("/upd/Updata.xml"),
                       {TScriptedReply::Text("down", 503),
                        TScriptedReply::Text("<KvXML><FileList>" + Entry(".\\a.dll") + "</FileList></KvXML>")});
    QString erro;
    ASSERT_TRUE(Get(erro)) << erro.toStdString();
    EXPECT_EQ(Targets(), QStringList{QStringLiteral(".\\a.dll")});
}

} // namespace
