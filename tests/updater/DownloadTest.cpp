/*
 * Runs DownFile against scripted loopback servers and checks what lands on disk, the error text
 * and which requests were recorded. A download asks for the size with HEAD, collects the body in a
 * .parts file beside the target and turns that into the target once it is complete; an interrupted
 * one leaves the .parts file for the next call to resume. The fixture holds the server and the
 * client, and a handler must be set before the download that needs it.
 */
#include "tests/support/FakeTicks.h"
#include "tests/support/LoopbackServer.h"
#include "tests/updater/UpdaterFixture.h"
#include "updater/UpdateHTTPUtil.h"

#include <QFileInfo>
#include <atomic>

using namespace relupa;
using testsupport::LoopbackServer;
using testsupport::TRecordedRequest;
using testsupport::TScriptedReply;

namespace {

// Each byte follows from its index, so bytes put at a wrong offset show up in a comparison. The i
// / 251 part breaks the 256-byte period of i * 131: byte 0 is 0 and byte 256 is 1. The pattern
// does repeat after 251 * 256 = 64256 bytes, and a shorter payload is the beginning of a longer
// one.
QByteArray Payload(int aSize)
{
    QByteArray b(aSize, Qt::Uninitialized);
    for (int i = 0; i < aSize; ++i)
        b[i] = char((i * 131 + i / 251) & 0xff);
    return b;
}

// A file on the server: HEAD and GET of one path; ranges are served when aRanges is on. The first
// aCutGets GET answers stop after half of the body.
struct TServedFile
{
    QByteArray Body;
    bool Ranges = true;
    int CutGets = 0;
    // Counts the GETs answered. The atomic makes the struct uncopyable, which is why the handlers
    // capture a shared_ptr to it.
    std::atomic<int> Gets{0};

    TScriptedReply operator()(const TRecordedRequest &aReq)
    {
        TScriptedReply r;
        r.ContentType = "application/octet-stream";
        r.Body = Body;
        // The loopback server announces ranges by itself unless told otherwise.
        r.Headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray(Ranges ? "bytes" : "none")));
        // The method is tested first so that a HEAD does not use up a cut. With CutGets 1 and
        // 200000 bytes the first GET stops after 100000, the count becomes 1, and the second GET
        // is whole.
        if (aReq.Method == QLatin1String("GET") && Gets++ < CutGets)
            r.CutAfterBytes = Body.size() / 2;
        return r;
    }
};

class DownloadTest : public updatertest::UpdaterFixture
{
protected:
    DownloadTest()
        : FServer(LoopbackServer::TTls::TestCA)
    {
        QDir().mkpath(Dir() + QStringLiteral("temp"));
    }
    // The handler shares ownership of the file, so it stays valid for as long as the server keeps
    // the handler.
    void Serve(const QString &aPath, std::shared_ptr<TServedFile> aFile)
    {
        FServer.On(aPath, [aFile](const TRecordedRequest &r) { return (*aFile)(r); });
    }
    QString Target() const { return Dir() + QStringLiteral("temp/a.dll"); }
    QString Parts() const { return Target() + QStringLiteral(".parts"); }
    QList<TRecordedRequest> Gets(const QString &aPath) const
    {
        QList<TRecordedRequest> out;
        for (const TRecordedRequest &r : FServer.RequestsTo(aPath))
            if (r.Method == QLatin1String("GET"))
                out << r;
        return out;
    }

    // Declared before the client, so it is destroyed after it.
    LoopbackServer FServer;
    TNetHTTP FNet;
};

TEST_F(DownloadTest, WholeFileOverVerifiedTls)
{
    auto file = std::make_shared<TServedFile>();
    file->Body = Payload(300000);
    Serve(QStringLiteral("/rel/a.dll"), file);
    testsupport::FakeTicks ticks(5000);
    FNet.Client().SetTicks(&ticks);
    // These values differ from the expected ones; start is -2 because 0 is the right answer and
    // must be seen to come from the callback.
    qint64 lastRead = 0, end = 0, start = -2, timeStart = 0;
    QString seenUrl, seenFile;
    FNet.SetOnFileDownload([&](const void *, const QString &aUrl, const QString &aFile, qint64 aStart, qint64 aEnd,
                               qint64, qint64 aRead, qint64 aTimeStart, qint64, bool &) {
        seenUrl = aUrl;
        seenFile = aFile;
        start = aStart;
        end = aEnd;
        lastRead = aRead;
        timeStart = aTimeStart;
    });
    QString erro;
    QDir().mkpath(Dir() + QStringLiteral("temp"));
    ASSERT_TRUE(FNet.DownFile(FServer.Url(QStringLiteral("/rel/a.dll")), Target(), erro)) << erro.toStdString();
    EXPECT_EQ(updatertest::ReadAll(Target()), file->Body);
    EXPECT_FALSE(QFileInfo::exists(Parts()));
    EXPECT_EQ(seenUrl, FServer.Url(QStringLiteral("/rel/a.dll")));
    EXPECT_EQ(seenFile, Target());
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 300000);
    EXPECT_EQ(lastRead, 300000);
    EXPECT_EQ(timeStart, 5000);
    const QList<TRecordedRequest> reqs = FServer.Requests();
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_EQ(reqs[0].Method, QStringLiteral("HEAD"));
    EXPECT_FALSE(reqs[1].HasHeader(QStringLiteral("Range")));
}

TEST_F(DownloadTest, ServerOutsideTheTrustedAuthorityIsRefused)
{
    LoopbackServer selfSigned(LoopbackServer::TTls::SelfSigned);
    selfSigned.On(QStringLiteral("/a.dll"), TScriptedReply::Text("x"));
    QString erro;
    EXPECT_FALSE(FNet.DownFile(selfSigned.Url(QStringLiteral("/a.dll")), Target(), erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Target()));
}

TEST_F(DownloadTest, HeadWithoutLengthSendsNoGet)
{
    TScriptedReply r = TScriptedReply::Text("abc");
    // A chunked answer carries no Content-Length, so the size stays unknown. DownFile then returns
    // false with an empty error text: a caller must go by the result, not by the text.
    r.Chunked = true;
    FServer.On(QStringLiteral("/a.dll"), r);
    QString erro;
    EXPECT_FALSE(FNet.DownFile(FServer.Url(QStringLiteral("/a.dll")), Target(), erro));
    EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
    EXPECT_TRUE(Gets(QStringLiteral("/a.dll")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Target()));
}

TEST_F(DownloadTest, EmptyFileGivesAnEmptyTarget)
{
    // The body is empty by default, so the HEAD does give a length, 0. That is enough to make the
    // target without a GET, unlike an answer with no length.
    auto file = std::make_shared<TServedFile>();
    Serve(QStringLiteral("/a.dll"), file);
    QString erro;
    ASSERT_TRUE(FNet.DownFile(FServer.Url(QStringLiteral("/a.dll")), Target(), erro)) << erro.toStdString();
    EXPECT_TRUE(QFileInfo(Target()).isFile());
    EXPECT_EQ(QFileInfo(Target()).size(), 0);
    EXPECT_TRUE(Gets(QStringLiteral("/a.dll")).isEmpty());
}

TEST_F(DownloadTest, CutDownloadResumesWithTheRestOnly)
{
    auto file = std::make_shared<TServedFile>();
    file->Body = Payload(200000);
    file->CutGets = 1;
    Serve(QStringLiteral("/a.dll"), file);
    QString erro;
    EXPECT_FALSE(FNet.DownFile(FServer.Url(QStringLiteral("/a.dll")), Target(), erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Target()));
    const qint64 kept = QFileInfo(Parts()).size();
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, 200000);

    erro.clear();
    ASSERT_TRUE(FNet.DownFile(FServer.Url(QStringLiteral("/a.dll")), Target(), erro)) << erro.toStdString();
    EXPECT_EQ(updatertest::ReadAll(Target()), file->Body);
    const QList<TRecordedRequest> gets = Gets(QStringLiteral("/a.dll"));
    ASSERT_EQ(gets.size(), 2);
    // The range ends at the size, one past the last index 199999. HTTP lets a server clip such an
    // end to the last byte, so with 100000 bytes kept, bytes=100000-200000 yields the missing
    // 100000.
    EXPECT_EQ(gets[1].Header(QStringLiteral("Range")), QStringLiteral("bytes=%1-200000").arg(kept));
}

TEST_F(DownloadTest, CutDownloadWithoutRangesStartsAgainFromZero)
{
    auto file = std::make_shared<TServedFile>();
    file->Body = Payload(200000);
    file->Ranges = false;
    file->CutGets = 1;
    Serve(QStringLiteral("/a.dll"), file);
    QString erro;
    EXPECT_FALSE(FNet.DownFile(FServer.Url(QStringLiteral("/a.dll")), Target(), erro));
    ASSERT_GT(QFileInfo(Parts()).size(), 0);
    ASSERT_TRUE(FNet.DownFile(FServer.Url(QStringLiteral("/a.dll")), Target(), erro)) << erro.toStdString();
    // Equal content also shows that the kept bytes were dropped: appending the whole body to them
    // would give more than 200000 bytes.
    EXPECT_EQ(updatertest::ReadAll(Target()), file->Body);
    const QList<TRecordedRequest> gets = Gets(QStringLiteral("/a.dll"));
    ASSERT_EQ(gets.size(), 2);
    EXPECT_FALSE(gets[1].HasHeader(QStringLiteral("Range")));
}

TEST_F(DownloadTest, CompletePartialFileIsRenamedWithoutRequest)
{
    auto file = std::make_shared<TServedFile>();
    file->Body = Payload(1000);
    Serve(QStringLiteral("/a.dll"), file);
    updatertest::WriteAll(Parts(), file->Body);
    QString erro;
    ASSERT_TRUE(FNet.DownFile(FServer.Url(QStringLiteral("/a.dll")), Target(), erro)) << erro.toStdString();
    EXPECT_EQ(updatertest::ReadAll(Target()), file->Body);
    // Counts GETs alone; a HEAD may still be sent, as the size is needed to know that 1000 bytes
    // are complete.
    EXPECT_TRUE(Gets(QStringLiteral("/a.dll")).isEmpty());
}

// A partial file longer than the server's file belongs to another copy: it would never complete.
TEST_F(DownloadTest, PartialFileLongerThanTheFileIsFetchedAgain)
{
    auto file = std::make_shared<TServedFile>();
    file->Body = Payload(1000);
    Serve(QStringLiteral("/a.dll"), file);
    updatertest::WriteAll(Parts(), Payload(1500).right(1500));
    QString erro;
    ASSERT_TRUE(FNet.DownFile(FServer.Url(QStringLiteral("/a.dll")), Target(), erro)) << erro.toStdString();
    EXPECT_EQ(updatertest::ReadAll(Target()), file->Body);
    const QList<TRecordedRequest> gets = Gets(QStringLiteral("/a.dll"));
    // The first 1000 bytes of the longer payload equal the body, so cutting the partial file down
    // would pass the content check too. The one GET without a range shows that it was fetched
    // anew.
    ASSERT_EQ(gets.size(), 1);
    EXPECT_FALSE(gets[0].HasHeader(QStringLiteral("Range")));
}

TEST_F(DownloadTest, FailedRangeRequestFetchesTheWholeFile)
{
    auto file = std::make_shared<TServedFile>();
    file->Body = Payload(1000);
    // Fails just the resume: the 400 kept bytes lead to a Range request, which gets 500, and the
    // same DownFile call then asks again without one.
    FServer.On(QStringLiteral("/a.dll"), [file](const TRecordedRequest &r) {
        if (r.HasHeader(QStringLiteral("Range")))
            return TScriptedReply::Text("busy", 500);
        return (*file)(r);
    });
    updatertest::WriteAll(Parts(), file->Body.left(400));
    QString erro;
    ASSERT_TRUE(FNet.DownFile(FServer.Url(QStringLiteral("/a.dll")), Target(), erro)) << erro.toStdString();
    EXPECT_EQ(updatertest::ReadAll(Target()), file->Body);
    EXPECT_TRUE(LogText().contains(QStringLiteral("断点续传失败，重新下载：") + FServer.Url(QStringLiteral("/a.dll"))));
}

TEST_F(DownloadTest, RedirectChainOfSixtyHopsIsFollowed)
{
    auto file = std::make_shared<TServedFile>();
    file->Body = Payload(5000);
    Serve(QStringLiteral("/file"), file);
    // Hops r0 to r58 each point to the next and r59 to the file, so a redirect limit below 60
    // would fail the download.
    for (int i = 0; i < 60; ++i)
        FServer.On(
            QStringLiteral("/r%1").arg(i),
            TScriptedReply::Redirect(302, i == 59 ? QStringLiteral("/file") : QStringLiteral("/r%1").arg(i + 1)));
    QString erro;
    ASSERT_TRUE(FNet.DownFile(FServer.Url(QStringLiteral("/r0")), Target(), erro)) << erro.toStdString();
    EXPECT_EQ(updatertest::ReadAll(Target()), file->Body);
}

TEST_F(DownloadTest, RedirectFromHttpsToPlainHttpIsRefused)
{
    LoopbackServer plain;
    auto file = std::make_shared<TServedFile>();
    file->Body = Payload(100);
    plain.On(QStringLiteral("/a.dll"), [file](const TRecordedRequest &r) { return (*file)(r); });
    FServer.On(QStringLiteral("/a.dll"), TScriptedReply::Redirect(302, plain.Url(QStringLiteral("/a.dll"))));
    QString erro;
    EXPECT_FALSE(FNet.DownFile(FServer.Url(QStringLiteral("/a.dll")), Target(), erro));
    EXPECT_FALSE(erro.isEmpty());
    // The plain server would serve the file, so the failure comes from the refusal, and no request
    // may reach that server at all.
    EXPECT_TRUE(plain.Requests().isEmpty());
}

TEST_F(DownloadTest, ErrorStatusNamesCodeAndText)
{
    QString erro;
    EXPECT_FALSE(FNet.DownFile(FServer.Url(QStringLiteral("/missing.dll")), Target(), erro));
    EXPECT_EQ(erro, QStringLiteral("请求服务器失败 404: Not Found"));
    EXPECT_FALSE(QFileInfo::exists(Parts()));
}

TEST_F(DownloadTest, ErrorPageOfTheGetNeverLandsInThePartialFile)
{
    FServer.On(QStringLiteral("/a.dll"), [](const TRecordedRequest &r) {
        if (r.Method == QLatin1String("HEAD")) {
            TScriptedReply ok = TScriptedReply::Text("0123456789");
            return ok;
        }
        return TScriptedReply::Text("server error page", 503);
    });
    QString erro;
    EXPECT_FALSE(FNet.DownFile(FServer.Url(QStringLiteral("/a.dll")), Target(), erro));
    EXPECT_EQ(erro, QStringLiteral("请求服务器失败 503: Service Unavailable"));
    // Bytes of the error page would be taken for the start of the file by the next resume.
    // QFileInfo also gives size 0 for a file that does not exist, so both outcomes pass.
    EXPECT_EQ(QFileInfo(Parts()).size(), 0);
}

TEST_F(DownloadTest, OldTargetIsReplaced)
{
    auto file = std::make_shared<TServedFile>();
    file->Body = Payload(100);
    Serve(QStringLiteral("/a.dll"), file);
    updatertest::WriteAll(Target(), "old copy");
    QString erro;
    ASSERT_TRUE(FNet.DownFile(FServer.Url(QStringLiteral("/a.dll")), Target(), erro)) << erro.toStdString();
    EXPECT_EQ(updatertest::ReadAll(Target()), file->Body);
}

TEST_F(DownloadTest, TargetThatCannotBeDeletedIsAnError)
{
    // A folder with content where the file should be: the delete fails.
    updatertest::WriteAll(Target() + QStringLiteral("/inner"), "x");
    QString erro;
    EXPECT_FALSE(FNet.DownFile(FServer.Url(QStringLiteral("/a.dll")), Target(), erro));
    EXPECT_EQ(erro, QStringLiteral("文件 %1 已下载，重新下载时删除失败").arg(Target()));
    // The old target is deleted before the first request, so a failure there costs no traffic.
    EXPECT_TRUE(FServer.Requests().isEmpty());
}

TEST_F(DownloadTest, AbortStopsTheTransferAndKeepsThePartialFile)
{
    auto file = std::make_shared<TServedFile>();
    // Large enough that the abort, set once the first bytes are reported, comes well before the
    // end.
    file->Body = Payload(4 * 1024 * 1024);
    Serve(QStringLiteral("/a.dll"), file);
    FNet.SetOnFileDownload([](const void *, const QString &, const QString &, qint64, qint64, qint64, qint64 aRead,
                              qint64, qint64, bool &Abort) { Abort = aRead > 0; });
    QString erro;
    EXPECT_FALSE(FNet.DownFile(FServer.Url(QStringLiteral("/a.dll")), Target(), erro));
    // An abort is no error: the result is false but the text stays empty.
    EXPECT_TRUE(erro.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Target()));
    EXPECT_LT(QFileInfo(Parts()).size(), file->Body.size());

    // Without this the old callback would abort the second call as well.
    FNet.SetOnFileDownload(nullptr);
    ASSERT_TRUE(FNet.DownFile(FServer.Url(QStringLiteral("/a.dll")), Target(), erro)) << erro.toStdString();
    EXPECT_EQ(updatertest::ReadAll(Target()), file->Body);
}

TEST_F(DownloadTest, AbortReachesARequestStillWaitingForItsFirstByte)
{
    auto file = std::make_shared<TServedFile>();
    file->Body = Payload(100);
    FServer.On(QStringLiteral("/a.dll"), [file](const TRecordedRequest &r) {
        TScriptedReply reply = (*file)(r);
        if (r.Method == QLatin1String("GET"))
            reply.DelayMs = 1500;
        return reply;
    });
    bool asked = false;
    FNet.SetOnFileDownload([&](const void *, const QString &, const QString &, qint64, qint64, qint64, qint64 aRead,
                               qint64, qint64, bool &Abort) {
        // Zero bytes read means the callback runs while the client is still waiting for the
        // delayed GET, so an abort does not depend on data arriving.
        EXPECT_EQ(aRead, 0);
        asked = true;
        Abort = true;
    });
    QString erro;
    EXPECT_FALSE(FNet.DownFile(FServer.Url(QStringLiteral("/a.dll")), Target(), erro));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(erro.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Target()));
}

TEST_F(DownloadTest, RefusedConnectionIsAnErrorText)
{
    QString erro;
    // Plain http to a port nobody listens on, so the connection itself fails and no certificate
    // check is involved.
    EXPECT_FALSE(
        FNet.DownFile(QStringLiteral("http://127.0.0.1:%1/a.dll").arg(testsupport::ClosedPort()), Target(), erro));
    EXPECT_FALSE(erro.isEmpty());
}

} // namespace
