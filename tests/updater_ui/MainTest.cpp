/*
 * Drives the window TMain with a real TKvUpdate engine against a loopback server and checks
 * labels, pages, files and started programs. A test adjusts FSettings, lets Serve lay down an
 * outdated a.dll and its release, calls Make, then CheckUpdate and clicks; Settle lets the
 * worker's results reach the window. Window, engine and tests share FState, while hooks record
 * program starts and drop the pauses. The last test, built only with RELUPA_PROGRAM, runs the
 * program itself as a process.
 */
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestSupport.h"
#include "updater/KvLibUtil.h"
#include "updater/KvSkinUtil.h"
#include "updater/LoggerUtil.h"
#include "updater/UpdateUtil.h"
#include "updater/window/MainUnit.h"
#include "widgets/WinColor.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <utility>

using namespace relupa;
using testsupport::LoopbackServer;
using testsupport::TScriptedReply;
using widgets::Contrast;

namespace {

QByteArray Read(const QString &aFile)
{
    QFile f(aFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString &aFile, const QByteArray &aData)
{
    QDir().mkpath(QFileInfo(aFile).absolutePath());
    QFile f(aFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(aData);
}

// The description of one file of the release, served with the note and the lists given.
QByteArray Description(const QByteArray &aTarget, const QByteArray &aData, const QByteArray &aMore = QByteArray())
{
    // The MD5 and size are computed from aData, so the server has to hand out exactly these bytes
    // under rel/; "new a" gives FileSize 5. The release date is fixed, so an existing local file
    // must be dated before it to be replaced.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><KvXML>" + aMore + "<FileList><F TargetFile=\".\\" + aTarget +
           "\" LastWriteTime=\"2024-05-06 10:00:00\" FileName=\"" + aTarget + "\" SourceFile=\"rel/" + aTarget +
           "\" MD5=\"" + QCryptographicHash::hash(aData, QCryptographicHash::Md5).toHex() + "\" FileSize=\"" +
           QByteArray::number(aData.size()) + "\"/></FileList></KvXML>";
}

class MainTest : public ::testing::Test
{
protected:
    MainTest()
    {
        FOldLogDir = Logger().LogFileDir();
        Logger().SetLogFileDir(FLogDir.path());
        FDir.WriteFile(QStringLiteral("Relupa.ini"), "[Options]\nIsDebug=1\n");
        TUpdateHooks hooks = TUpdateHooks::Default();
        hooks.Pause = [](int) {
        };
        // Programs are not started but noted in FStarted, and the engine is told that the start
        // worked.
        hooks.ProcCreate = [this](const QString &f) {
            FStarted << f;
            return true;
        };
        FEngine = std::make_unique<TKvUpdate>(FState, hooks);
        FEngine->SetSelfPath(FDir.File(QStringLiteral("Relupa")));
        FSettings.Host = FServer.Url(QStringLiteral("/upd/"));
        FSettings.AppTitle = QStringLiteral("Vantora");
        FSettings.AppVer = QStringLiteral("1.2.3.4");
    }
    ~MainTest() override
    {
        // The window refers to the engine, so it goes first. The message handler is process-wide
        // and may hold references to a test's locals, so it must not stay set for the next test.
        FMain.reset();
        FEngine.reset();
        TkvLib::SetMsgQueryHandler({});
        Logger().SetLogFileDir(FOldLogDir);
    }
    void Make()
    {
        // Settings reach the engine here, so a test changes FSettings before calling Make. For a
        // second window the old one is reset first; otherwise both would exist while the new one
        // is built.
        FEngine->SetSettings(FSettings);
        FMain = std::make_unique<TMain>(*FEngine, FState);
        FMain->SetPause([](int) {});
        // Notices to the host program are kept as text, message number then value: "1200:1" for a
        // release found, "1200:0" for none.
        FMain->SetHostNotify(
            [this](int aMsg, int aWParam) { FNotices << QStringLiteral("%1:%2").arg(aMsg).arg(aWParam); });
    }
    void Serve(const QByteArray &aMore = QByteArray())
    {
        Write(FDir.File(QStringLiteral("a.dll")), "old a");
        // Four months before the release date, so a.dll is due for an update. The date is set
        // after the content, as writing the file would change it again.
        const QDateTime old(QDate(2024, 1, 1), QTime(8, 0));
        ASSERT_TRUE(TkvLib::SetFileDateTime(FDir.File(QStringLiteral("a.dll")), old, old));
        FServer.On(QStringLiteral("/upd/Updata.xml"), TScriptedReply::Text(Description("a.dll", "new a", aMore)));
        FServer.On(QStringLiteral("/upd/rel/a.dll"), TScriptedReply::Text("new a"));
    }
    // Lets the worker finish and every event it raised reach the window.
    void Settle()
    {
        // Handling an event can start more work, and finished work raises more events, so the two
        // steps alternate; the call after the loop delivers what the fifth wait left queued.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            FEngine->WaitWorkers();
        }
        QCoreApplication::processEvents();
    }
    void Click(TKvLabel *aLabel)
    {
        // OnClick is called directly, past the label's own mouse handling, so a disabled button
        // has to be ruled out here.
        ASSERT_TRUE(aLabel->isEnabled());
        aLabel->OnClick();
    }
    QString Log() const
    {
        QString all;
        for (const QString &f : QDir(FLogDir.path()).entryList(QDir::Files))
            all += QString::fromUtf8(Read(FLogDir.path() + QLatin1Char('/') + f));
        return all;
    }

    testsupport::TempProgramDir FDir;
    QTemporaryDir FLogDir;
    QString FOldLogDir;
    LoopbackServer FServer;
    TSyncObj FState;
    TKvUpdateSettings FSettings;
    std::unique_ptr<TKvUpdate> FEngine;
    std::unique_ptr<TMain> FMain;
    QStringList FStarted, FNotices;
};

TEST_F(MainTest, AFindShowsTheNoteInItsColoursAndAClickUpdatesThenFinishes)
{
    FSettings.AppWinHandle = 7;
    FSettings.AppRecMsgId = 1200;
    // #$D#$A marks a line break, and a [color] mark colours the line it stands on. clNoSuch is no
    // known colour: its mark is removed, the text stays and the log gets a line.
    Serve("<Header><Note "
          "NoteInfo=\"新版本#$D#$A[color]clRed[/color]重要：请先退出收银#$D#$A[color]clNoSuch[/color]其他\"/>"
          "</Header><OnAfterUpdataRun><F FileName=\"a.dll\"/></OnAfterUpdataRun>");
    Make();
    FMain->CheckUpdate();
    EXPECT_TRUE(FMain->isVisible());
    EXPECT_EQ(FMain->lblAppTitle->text(), QStringLiteral("Vantora"));
    EXPECT_EQ(FMain->lblAppVer->text(), QStringLiteral("1.2.3.4"));
    EXPECT_EQ(FMain->lblStart->text(), QStringLiteral("升级"));
    EXPECT_EQ(FMain->lblLogoHint->text(), QStringLiteral("发现新版本,点击按钮“升级”开始更新版本..."));
    EXPECT_EQ(FNotices, QStringList{"1200:1"});
    ASSERT_TRUE(FMain->redtNote->isVisible());
    EXPECT_EQ(FMain->redtNote->toPlainText(), QStringLiteral("新版本\n重要：请先退出收银\n其他"));
    const QString html = FMain->redtNote->toHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("#ff0000"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("[color]")));
    EXPECT_TRUE(Log().contains(QStringLiteral("升级说明颜色[clNoSuch]转换失败：")));
    // The note makes the window taller than its plain 412; on the finish page it shrinks back.
    EXPECT_GT(FMain->height(), 412);

    Click(FMain->lblStart);
    Settle();
    EXPECT_EQ(FMain->TabIndex(), 2);
    EXPECT_TRUE(FMain->pnlFinish->isVisible());
    EXPECT_EQ(FMain->lblFinishHint->text(), QStringLiteral("恭喜，版本升级成功！"));
    EXPECT_EQ(FMain->height(), 412);
    EXPECT_EQ(Read(FDir.File(QStringLiteral("a.dll"))), "new a");
    EXPECT_EQ(FMain->lblSubHint->text(), QStringLiteral("更新文件完成."));
    // Here the run list waits for the click on lblFinish, whereas the fully automatic mode starts
    // its programs unasked.
    EXPECT_TRUE(FStarted.isEmpty());
    Click(FMain->lblFinish);
    EXPECT_EQ(FStarted, QStringList{FDir.File(QStringLiteral("a.dll"))});
    EXPECT_TRUE(FMain->Closed());
}

// The line under the file's bar stays whole in its label, with the largest counts a download shows,
// and counts the resumed bytes of a file as done.
TEST_F(MainTest, TheFileLineFitsItsLabel)
{
    struct TCase
    {
        qint64 Done, Total, Read, ElapsedMs;
        const char *Want;
    };
    const qint64 mb = 1024 * 1024;
    // First case: 1 MB read in 5 s is 204.8 KB/s, and the 1 MB still missing takes another 5 s.
    // The other 2 MB were resumed and do not raise the speed. Second case: 23 MB left at 280.82
    // KB/s take 83.9 s, shown as 01:23, so seconds are cut off and not rounded.
    const TCase cases[] = {
        {3 * mb, 4 * mb, mb, 5000, "3 MB/4 MB (204.8 KB/s) 已用时 00:05 剩余 00:05"},
        {1000 * mb + 1013 * 1024, 1023 * mb + 1013 * 1024, 987 * mb, 3599000,
         "1000.99 MB/1023.99 MB (280.82 KB/s) 已用时 59:59 剩余 01:23"},
        {1000 * mb + 1013 * 1024, 1023 * mb + 1013 * 1024, 1048566LL * 5999, 5999000,
         "1000.99 MB/1023.99 MB (1023.99 KB/s) 已用时 99:59 剩余 00:23"},
    };
    Make();
    FMain->ShowPage(1);
    FMain->show();
    const QFontMetrics metrics(FMain->lblSubHint->font());
    for (const TCase &c : cases) {
        const QString hint = TMain::DownloadHint(c.Done, c.Total, c.Read, c.ElapsedMs);
        EXPECT_EQ(hint, QString::fromUtf8(c.Want));
        FMain->ShowSubHint(hint);
        EXPECT_LE(metrics.horizontalAdvance(FMain->lblSubHint->text()), FMain->lblSubHint->contentsRect().width())
            << hint.toStdString();
    }
}

// The strongest contrast of a pixel of aRect (its edge only when aEdge) against aBack.
double MostContrast(const QImage &aImage, const QRect &aRect, const QColor &aBack, bool aEdge = false)
{
    // 1 is the contrast of two equal colours, the lowest there is. QRect's right() and bottom()
    // lie inside the rectangle, hence the <= in both loops. Widget coordinates serve as pixel
    // positions, which holds at a device pixel ratio of 1.
    double most = 1;
    for (int y = aRect.top(); y <= aRect.bottom(); ++y)
        for (int x = aRect.left(); x <= aRect.right(); ++x)
            if (!aEdge || x == aRect.left() || x == aRect.right() || y == aRect.top() || y == aRect.bottom())
                most = std::max(most, Contrast(aImage.pixelColor(x, y), aBack));
    return most;
}

// Under every scheme the bars and buttons stand out from the page and the percentages read as text.
TEST_F(MainTest, BarsButtonsAndPercentagesShowOnThePageOfEveryScheme)
{
    // The skin is shared by the whole process, so it is put back at the end for the tests that
    // follow.
    const QString was = Skin().CurSkinName();
    for (const char *scheme : {"meituan", "yellowgreen", "skyblue", "ZelpBlueSkin", "blackwhite"}) {
        SCOPED_TRACE(scheme);
        Skin().LoadSkin(QString::fromLatin1(scheme));
        Make();
        FMain->show();
        FMain->ShowPage(1);
        FMain->pBar.SetMax(100);
        FMain->pBar.SetPosition(70);
        FMain->pSubBar.SetMax(100);
        FMain->pSubBar.SetPosition(70);
        const auto inWindow = [this](QWidget *w) {
            return QRect(w->mapTo(FMain.get(), QPoint(0, 0)), w->size());
        };
        QImage shot = FMain->grab().toImage();
        // A spot four pixels left of the bar's background and four below its top edge, so bare
        // page. The same colour serves as the page colour for the other two pages.
        const QColor page = shot.pixelColor(inWindow(FMain->lblBarBack).topLeft() + QPoint(-4, 4));
        for (QLabel *bar : {FMain->lblBar, FMain->lblSubBar})
            EXPECT_GE(Contrast(shot.pixelColor(inWindow(bar).center()), page), 1.5);
        for (QLabel *text : {FMain->lblBarText, FMain->lblSubBarText}) {
            ASSERT_EQ(text->text(), QStringLiteral("70 %"));
            EXPECT_GE(MostContrast(shot, inWindow(text), page), 4.5);
        }
        FMain->ShowPage(2);
        shot = FMain->grab().toImage();
        // Only the edge is measured, as the caption inside would give a high contrast even if the
        // button itself melted into the page.
        EXPECT_GE(MostContrast(shot, inWindow(FMain->lblFinish), page, true), 1.5);
        FMain->ShowPage(0);
        shot = FMain->grab().toImage();
        EXPECT_GE(MostContrast(shot, inWindow(FMain->lblStart), page, true), 1.5);
        FMain.reset();
    }
    Skin().LoadSkin(was);
}

TEST_F(MainTest, TheWindowOpensCentredOnTheScreen)
{
    Make();
    ASSERT_NE(FMain->screen(), nullptr);
    const QRect screen = FMain->screen()->availableGeometry();
    ASSERT_GT(screen.width(), FMain->width());
    // One pixel of difference is allowed, since QRect::center() cannot hit the exact middle of an
    // even size.
    EXPECT_LE((FMain->geometry().center() - screen.center()).manhattanLength(), 1)
        << FMain->geometry().x() << "," << FMain->geometry().y();
}

// A note line without a colour mark is written in the scheme's text colour: black on the white
// page, white on the black page of the dark scheme.
TEST_F(MainTest, ANoteLineWithoutAColourTakesTheSchemesTextColour)
{
    const QString was = Skin().CurSkinName();
    for (const auto &[scheme, text] :
         {std::pair{"skyblue", QColor(Qt::black)}, std::pair{"blackwhite", QColor(Qt::white)}}) {
        SCOPED_TRACE(scheme);
        Skin().LoadSkin(QString::fromLatin1(scheme));
        // FState outlives the window of the previous round; its note is cleared so that the text
        // checked can come only from this round's document.
        FState.SetNoteInfo(QString());
        Serve("<Header><Note NoteInfo=\"新版本#$D#$A[color]clRed[/color]重要\"/></Header>");
        Make();
        FMain->CheckUpdate();
        ASSERT_TRUE(FMain->redtNote->isVisible());
        const QTextBlock first = FMain->redtNote->document()->firstBlock();
        ASSERT_EQ(first.text(), QStringLiteral("新版本"));
        QTextCursor c(first);
        // charFormat() describes the character before the cursor, so stepping over the first one
        // reads that character's colour.
        c.movePosition(QTextCursor::NextCharacter);
        EXPECT_EQ(c.charFormat().foreground().color(), text);
        QTextCursor red(first.next());
        red.movePosition(QTextCursor::NextCharacter);
        EXPECT_EQ(red.charFormat().foreground().color(), QColor(Qt::red));
        FMain.reset();
    }
    Skin().LoadSkin(was);
}

TEST_F(MainTest, NothingFoundKeepsTheWindowOnlyWhenAskedTo)
{
    FServer.On(QStringLiteral("/upd/Updata.xml"),
               TScriptedReply::Text("<?xml version=\"1.0\"?><KvXML><FileList/></KvXML>"));
    FSettings.IsShowWindow = true;
    FSettings.AppWinHandle = 7;
    FSettings.AppRecMsgId = 1200;
    Make();
    FMain->CheckUpdate();
    EXPECT_TRUE(FMain->isVisible());
    EXPECT_FALSE(FMain->Closed());
    EXPECT_EQ(FMain->lblStart->text(), QStringLiteral("检查更新"));
    EXPECT_EQ(FMain->lblLogoHint->text(), QStringLiteral("未发现新版本."));
    // With IsShowWindow set, finding nothing sends no notice, although the host's handle and
    // message number are given.
    EXPECT_TRUE(FNotices.isEmpty());
    const int requests = int(FServer.RequestsTo(QStringLiteral("/upd/Updata.xml")).size());
    Click(FMain->lblStart); // checks again
    EXPECT_GT(int(FServer.RequestsTo(QStringLiteral("/upd/Updata.xml")).size()), requests);

    FMain.reset();
    FSettings.IsShowWindow = false;
    Make();
    FMain->CheckUpdate();
    EXPECT_TRUE(FMain->Closed());
    EXPECT_FALSE(FMain->isVisible());
    EXPECT_EQ(FNotices, QStringList{"1200:0"});
    EXPECT_TRUE(FState.IsAppExit());
}

TEST_F(MainTest, TheFullyAutomaticModeUpdatesRecordsTheTimeAndClosesByItself)
{
    Serve("<OnAfterUpdataRun><F FileName=\"a.dll\"/></OnAfterUpdataRun>");
    FSettings.AllAuto = true;
    Make();
    FMain->CheckUpdate();
    Settle();
    EXPECT_TRUE(FMain->Closed());
    EXPECT_EQ(Read(FDir.File(QStringLiteral("a.dll"))), "new a");
    EXPECT_EQ(FStarted, QStringList{FDir.File(QStringLiteral("a.dll"))});
    QDateTime last;
    ASSERT_TRUE(
        TkvLib::StrToDateTime(TkvLib::IniOptRead(QStringLiteral("LastUpgrade"), QStringLiteral("0")).toString(), last));
    EXPECT_LE(std::abs(last.secsTo(QDateTime::currentDateTime())), 5);
}

TEST_F(MainTest, AFailedAutomaticUpdateStartsNothingAndCloses)
{
    Serve("<OnAfterUpdataRun><F FileName=\"a.dll\"/></OnAfterUpdataRun>");
    // Registered after Serve so that it takes the place of the good reply: the description still
    // arrives, but the file itself answers 404.
    FServer.On(QStringLiteral("/upd/rel/a.dll"), TScriptedReply::Text("gone", 404));
    FSettings.AllAuto = true;
    Make();
    FMain->CheckUpdate();
    Settle();
    EXPECT_TRUE(FMain->Closed());
    EXPECT_EQ(FMain->lblFinishHint->text(), QStringLiteral("抱歉，本次升级失败，具体原因请查看升级日志！"));
    // The description asks for a.dll to be run afterwards, but a failed update does not carry out
    // that list, and the old file stays as it was.
    EXPECT_TRUE(FStarted.isEmpty());
    EXPECT_EQ(Read(FDir.File(QStringLiteral("a.dll"))), "old a");
}

TEST_F(MainTest, ClosingDuringAnUpdateAsksFirst)
{
    Serve();
    Make();
    FMain->CheckUpdate();
    QStringList asked;
    // The handler reads answer by reference, so changing it between the clicks changes the reply
    // the window gets.
    bool answer = false;
    TkvLib::SetMsgQueryHandler([&](const QString &aMsg, const QString &aTitle, const QString &) {
        asked << aTitle + QLatin1Char(':') + aMsg;
        return answer;
    });
    FState.SetDownFinished(false); // as while the worker runs
    Click(FMain->lblClose);
    EXPECT_EQ(asked, QStringList{QStringLiteral("询问:版本正在升级中，是否取消并退出？")});
    EXPECT_FALSE(FMain->Closed());
    EXPECT_FALSE(FState.IsAppExit());
    answer = true;
    Click(FMain->lblClose); // the worker never ends: the wait gives up and the window closes
    EXPECT_TRUE(FState.IsAppExit());
    EXPECT_TRUE(FMain->Closed());
    // Set back before teardown, so that window and engine are not destroyed in the state of a
    // running update.
    FState.SetDownFinished(true);
}

TEST_F(MainTest, TheSlideShowShowsEachDownloadedPictureInTurnAndSkipsMissingOnes)
{
    Make();
    FMain->show();
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString one = TkvLib::GetSliderPath() + QStringLiteral("usimg1.png");
    ASSERT_TRUE(red.save(one));
    {
        // The block releases the lock before SliderStep is called, which has to look at the list
        // itself.
        TListGuard<TImgList> imgs(FState, &TSyncObj::ImgListLock, &TSyncObj::ImgListUnLock);
        imgs.List().push_back(std::make_unique<TImgInfo>(TImgInfo{QString(), one, QString()}));
        imgs.List().push_back(std::make_unique<TImgInfo>(
            TImgInfo{QString(), TkvLib::GetSliderPath() + QStringLiteral("usimg2.png"), QString()}));
    }
    const QImage drawn = FMain->imgSlier->pixmap().toImage();
    // The argument is a zero-based index and the result is the index to show next. Index 1 has no
    // file, so the picture stays and 2 comes back; 2 is past the two entries, so index 0 is shown,
    // labelled "1 / 2", and 1 comes back.
    EXPECT_EQ(FMain->SliderStep(1), 2); // not downloaded: nothing changes
    QCoreApplication::processEvents();
    EXPECT_EQ(FMain->imgSlier->pixmap().toImage(), drawn);
    EXPECT_EQ(FMain->SliderStep(2), 1); // past the end: back to the first
    QCoreApplication::processEvents();
    EXPECT_EQ(FMain->lblSliderHint->text(), QStringLiteral("1 / 2"));
    EXPECT_EQ(FMain->imgSlier->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
}

#ifdef RELUPA_PROGRAM
// The program itself, offscreen, against a loopback server: it downloads the release, replaces
// the stub program and starts the new one.
TEST(RelupaProgram, UpdatesAndRestartsAStubProgram)
{
    // The program runs from a copy in a temporary folder, so it updates that folder and not the
    // one it was built in.
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    ASSERT_TRUE(QFile::copy(QStringLiteral(RELUPA_PROGRAM), folder + QStringLiteral("Relupa")));
    // Each stub writes its own word to the file ran beside itself, which tells later which of the
    // two was started.
    Write(folder + QStringLiteral("Shop"), "#!/bin/sh\necho old > \"$(dirname \"$0\")/ran\"\n");
    const QByteArray next = "#!/bin/sh\necho new > \"$(dirname \"$0\")/ran\"\n";
    const auto exe = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QFile::setPermissions(folder + QStringLiteral("Shop"), exe);
    const QDateTime old(QDate(2024, 1, 1), QTime(8, 0));
    ASSERT_TRUE(TkvLib::SetFileDateTime(folder + QStringLiteral("Shop"), old, old));
    LoopbackServer server;
    server.On(
        QStringLiteral("/upd/Updata.xml"),
        TScriptedReply::Text(Description("Shop", next, "<OnAfterUpdataRun><F FileName=\"Shop\"/></OnAfterUpdataRun>")));
    server.On(QStringLiteral("/upd/rel/Shop"), TScriptedReply::Text(next));

    QProcess relupa;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child needs no display and is pointed at a run folder inside the temporary one. sudo and
    // pkexec set the two removed variables, so a test run started through either of them does not
    // pass that on to the program.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VANTORA_RUNTIME_DIR"), folder + QStringLiteral("run"));
    env.remove(QStringLiteral("SUDO_UID"));
    env.remove(QStringLiteral("PKEXEC_UID"));
    relupa.setProcessEnvironment(env);
    relupa.start(folder + QStringLiteral("Relupa"),
                 {QLatin1Char('-') + server.Url(QStringLiteral("/upd/")), QStringLiteral("-auto"), QStringLiteral("-0"),
                  QStringLiteral("-Vantora"), QStringLiteral("-1.0")});
    ASSERT_TRUE(relupa.waitForFinished(60000)) << relupa.readAllStandardError().toStdString();
    EXPECT_EQ(relupa.exitCode(), 0);
    EXPECT_EQ(Read(folder + QStringLiteral("Shop")), next);
    EXPECT_EQ(Read(folder + QStringLiteral("Backup/Shop")).left(9), "#!/bin/sh");
    // The release arrives as plain bytes without permissions, so the new file has to be made
    // executable during the update or it could not be started.
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("Shop")).isExecutable());
    // The new stub writes its mark on its own; wait for it without a timer.
    for (int i = 0; i < 20000000 && !QFile::exists(folder + QStringLiteral("ran")); ++i)
        ::sched_yield();
    EXPECT_EQ(Read(folder + QStringLiteral("ran")), "new\n");
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("Backup/Relupa.journal")));
}
#endif

} // namespace
