/*
 * Drives the installer's wizard window through its pages by simulated clicks. Most tests use
 * Start, which packs a sample installer and gives the window a scripted engine; that engine lists
 * the requests it gets, so a test can check what the wizard asked for and in which mode. Others
 * use Open with an empty factory, so the real engine works on files in the sample's folders, and
 * several windows opened one after another see the same installation. Message boxes never appear:
 * the fixture records them and answers in their place. One separate test checks the parsing of the
 * unattended arguments without any window.
 */
#include "installer/kvCommondUtils.h"
#include "installer/kvLangUtil.h"
#include "installer/ui/MainUnit.h"
#include "installer/ui/kvFolderDialogUnit.h"
#include "os/Drives.h"
#include "tests/support/TestSupport.h"
#include "tools/screenshots/InstallerSample.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace mirnel;
using sample::TSampleInstaller;
using sample::TScriptedEngine;

namespace {

// The wizard on the packed sample installer with a scripted engine; message boxes are recorded and
// answered from a list (No once the list is used up).
class Wizard : public ::testing::Test
{
protected:
    testsupport::TempProgramDir FDir;
    // Holds the packed sample and the installation made from it. Tests that reopen the wizard keep
    // it and replace only FMain.
    std::unique_ptr<TSampleInstaller> FPack;
    std::unique_ptr<TMain> FMain;
    // Borrowed from the window, which owns the engine. It is set by Start only and is good until
    // FMain is reset; closing the window does not end it, so calls can still be checked after the
    // last click.
    TScriptedEngine *E = nullptr;
    // Each box is kept as its caption, a bar and its text, so one comparison covers both.
    QStringList Boxes;
    // Taken from the front, one for each box.
    QList<int> Answers;

    void SetUp() override
    {
        // Waits asked of the library handle pending events instead of sleeping, so a wait costs no
        // real time and the window stays responsive.
        TkvLib::SetSleeper([](int) { QCoreApplication::processEvents(); });
        TkvLib::SetMsgBoxHandler([this](const QString &aText, const QString &aCaption, int) {
            Boxes << aCaption + QStringLiteral("|") + aText;
            return Answers.isEmpty() ? TkvLib::IDNO : Answers.takeFirst();
        });
    }
    void TearDown() override
    {
        // The window goes before the sample it was opened on. The handlers are cleared last, while
        // the fixture that the message handler points to still exists.
        FMain.reset();
        FPack.reset();
        TkvLib::SetMsgBoxHandler(nullptr);
        TkvLib::SetSleeper(nullptr);
    }
    // The script runs on the engine before the window receives it, so module lines, results and
    // finish tasks are in place when the first page is built. The factory refers to this call's
    // arguments, so it has to be used before Start returns.
    void Start(const std::function<void(TScriptedEngine &)> &aScript = {}, bool aUninstaller = false)
    {
        FPack = std::make_unique<TSampleInstaller>(QStringLiteral("skyblue"), aUninstaller);
        ASSERT_TRUE(FPack->Ok()) << FPack->Erro().toStdString();
        Open([&] {
            auto e = std::make_unique<TScriptedEngine>();
            E = e.get();
            if (aScript)
                aScript(*e);
            return e;
        });
    }
    // The wizard on the packed sample (an empty factory: the real engine).
    void Open(TMain::TEngineFactory aFactory)
    {
        FMain = std::make_unique<TMain>(std::move(aFactory));
        FMain->show();
        QElapsedTimer t;
        t.start();
        // The start timer fires only while events are processed, so the loop pumps them until the
        // timer has stopped. The limit of ten seconds turns a window that never gets ready into a
        // failure instead of a hang.
        while (FMain->tmrStart.isActive() && t.elapsed() < 10000) {
            QApplication::processEvents();
            QThread::msleep(5);
        }
        ASSERT_FALSE(FMain->tmrStart.isActive());
    }
    static void Click(QWidget *aWidget)
    {
        // A hidden widget fails here and gets no click, so a test cannot press something the user
        // could not see. A disabled widget passes this check; the click is still sent but has no
        // effect on it.
        ASSERT_TRUE(aWidget->isVisible());
        QTest::mouseClick(aWidget, Qt::LeftButton);
    }
    // Reads the global language table, which the fixture does not create itself, so it is used
    // only after Start or Open. Several keys can be joined by commas.
    QString Text(const char *aKeys) const { return KvLang->GetText(QString::fromLatin1(aKeys)); }
    // The module item showing a display name.
    int Item(const QString &aCaption) const
    {
        // The slots are fixed, and a slot not in use may be hidden, so visibility counts as well
        // as the text. Visibility also depends on the page, so this finds an item only while the
        // module page is showing. The result is -1 when the module is not offered.
        for (int i = 0; i < 10; ++i)
            if (FMain->ItemsPage->lblItem[i]->isVisible() && FMain->ItemsPage->lblItem[i]->text() == aCaption)
                return i;
        return -1;
    }
    QString Module(const QString &aName) const
    {
        // The equals sign is part of the comparison, so a name that only begins like another one
        // does not match. An unknown module gives an empty string, in which no setup field is
        // found.
        for (const QString &l : FMain->Engine().App().Modules)
            if (l.startsWith(aName + QLatin1Char('=')))
                return l;
        return QString();
    }
    static QList<QPair<QString, QString>> ConfigItems(int aCount)
    {
        QList<QPair<QString, QString>> list;
        // Each number fills every place of its pattern: 3 gives the key with c3 and a value titled
        // 参数3, named N3 and set to v3.
        for (int i = 1; i <= aCount; ++i)
            list << qMakePair(QStringLiteral("item:Oxadock;itemtitle:网店助手;cfg:c%1").arg(i),
                              QStringLiteral("cfg_title:参数%1;cfg_name:N%1;cfg_value:v%1;cfg_show:1;").arg(i));
        return list;
    }
};

} // namespace

TEST_F(Wizard, InstallThroughModulesSettingsAndFinish)
{
    // Eleven settings are more than one page holds, and the three finish tasks differ: one
    // preselected, one not, and one that cannot be selected.
    Start([](TScriptedEngine &e) {
        e.RunStatus = {QStringLiteral("正在安装：网店助手,请稍候...")};
        e.ConfigItems = ConfigItems(11);
        e.FinishTasks = {QStringLiteral("{T1}=exec_name:运行Kavoro网店助手;is_can_select:1;is_def_select:1;"),
                         QStringLiteral("{T2}=exec_name:查看使用说明;is_can_select:1;is_def_select:0;"),
                         QStringLiteral("{T3}=exec_name:后台任务;is_can_select:0;is_def_select:1;")};
    });
    EXPECT_EQ(FMain->StartPage->lblTitle->text(), Text("IDS_WELCOME"));
    // The button's text is joined from two entries of the table.
    EXPECT_EQ(FMain->StartPage->btnStart->text(), Text("IDS_BUTTON_READY") + Text("IDS_BUTTON_INSTALL"));
    EXPECT_TRUE(FMain->StartPage->lblAgreement->isVisible()); // the sample carries an agreement
    EXPECT_EQ(FMain->StartPage->edtPath->text(), QStringLiteral("C:\\Kavo软件\\Vantora\\"));

    Click(FMain->StartPage->btnStart);
    ASSERT_EQ(FMain->CurrentPage(), TMain::pgItems);
    EXPECT_EQ(FMain->ItemsPage->lblItemTitle->text(), QStringLiteral("请选择安装模块"));
    // Grouped modules first under their captions; the base library is not offered.
    EXPECT_EQ(FMain->ItemsPage->lblGroup[0]->text(), QStringLiteral("主程序"));
    EXPECT_EQ(FMain->ItemsPage->lblGroup[1]->text(), QStringLiteral("帮助"));
    EXPECT_EQ(Item(QStringLiteral("运行库")), -1);
    const int pos = Item(QStringLiteral("收银对接")), docs = Item(QStringLiteral("使用文档"));
    ASSERT_GE(pos, 0);
    ASSERT_GE(docs, 0);
    EXPECT_TRUE(FMain->ItemsPage->chkItem[pos].Ticked());
    EXPECT_FALSE(FMain->ItemsPage->chkItem[docs].Ticked());
    // 8 MB base + 50 MB + 10 MB, then the manual's 3 MB once it is ticked.
    EXPECT_EQ(FMain->ItemsPage->lblItemsFileSize->text(), QStringLiteral("68.00 MB"));
    // Clicking the label toggles the tick, like clicking the box beside it.
    Click(FMain->ItemsPage->lblItem[docs]);
    EXPECT_EQ(FMain->ItemsPage->lblItemsFileSize->text(), QStringLiteral("71.00 MB"));
    // Pos was ticked by default, so this click takes it out of the installation.
    Click(FMain->ItemsPage->lblItem[pos]);

    Click(FMain->ItemsPage->btnItemsNext);
    // The filter keeps every call that contains the text, and that includes RunFinishTasks.
    // Equality with a single entry therefore also shows that no finish task has run yet.
    EXPECT_EQ(E->Calls.filter(QStringLiteral("Run")), QStringList{QStringLiteral("Run 0")});
    EXPECT_TRUE(E->Calls.contains(QStringLiteral("Shortcuts 1 1")));
    // The ticks reach the engine through the setup field of each module's line: Pos was switched
    // off and Docs on, while Core stays set without having been clicked.
    EXPECT_TRUE(Module(QStringLiteral("Pos")).contains(QLatin1String("setup:0;")));
    EXPECT_TRUE(Module(QStringLiteral("Docs")).contains(QLatin1String("setup:1;")));
    EXPECT_TRUE(Module(QStringLiteral("Core")).contains(QLatin1String("setup:1;")));
    EXPECT_EQ(FMain->InstallPage->lblInstallState->text(), QStringLiteral("正在安装：网店助手,请稍候..."));
    EXPECT_EQ(FMain->InstallPage->FProgress.Position(), 1);

    // Eleven shown items: a page of six, then one of five.
    ASSERT_EQ(FMain->CurrentPage(), TMain::pgConfig);
    EXPECT_EQ(FMain->ConfigPage->lblICfgTitle->text(), Text("IDS_CONFIGTITLE") + QStringLiteral("网店助手"));
    EXPECT_EQ(FMain->ConfigPage->lblICfgItem[0]->text(), QStringLiteral("参数1："));
    EXPECT_TRUE(FMain->ConfigPage->edtICfgItem[5]->isVisible());
    EXPECT_EQ(FMain->ConfigPage->edtICfgItem[5]->text(), QStringLiteral("v6"));
    // An empty edit keeps the user on the page; the edits before it are already written.
    FMain->ConfigPage->edtICfgItem[2]->clear();
    Click(FMain->ConfigPage->btnICFGNext);
    EXPECT_EQ(FMain->CurrentPage(), TMain::pgConfig);
    // The message names the setting by its title, 参数3, not by the name N3 under which it is
    // written.
    EXPECT_EQ(Boxes.value(0), Text("IDS_DAILOG_MESSAGE") + QStringLiteral("|请输入参数3参数！"));
    // The check stops at the empty third edit, so N1 and N2 are written and N3 to N6 are not. The
    // pattern does not match WriteHidden.
    EXPECT_EQ(E->Calls.filter(QStringLiteral("Write N")),
              (QStringList{QStringLiteral("Write N1=v1"), QStringLiteral("Write N2=v2")}));
    FMain->ConfigPage->edtICfgItem[2]->setText(QStringLiteral("门店01"));
    Click(FMain->ConfigPage->btnICFGNext);
    ASSERT_EQ(FMain->CurrentPage(), TMain::pgConfig);
    // The second page uses the same edits again: slot 0 now shows the seventh setting and slot 4
    // the eleventh, so slot 5 has to be hidden.
    EXPECT_EQ(FMain->ConfigPage->lblICfgItem[0]->text(), QStringLiteral("参数7："));
    EXPECT_TRUE(FMain->ConfigPage->edtICfgItem[4]->isVisible());
    EXPECT_FALSE(FMain->ConfigPage->edtICfgItem[5]->isVisible());
    // The hidden settings wait until the last page has been accepted; leaving the first page must
    // not write them.
    EXPECT_FALSE(E->Calls.contains(QStringLiteral("WriteHidden")));
    Click(FMain->ConfigPage->btnICFGNext);
    EXPECT_TRUE(E->Calls.contains(QStringLiteral("Write N3=门店01")));
    EXPECT_TRUE(E->Calls.contains(QStringLiteral("Write N11=v11")));
    EXPECT_TRUE(E->Calls.contains(QStringLiteral("WriteHidden")));

    ASSERT_EQ(FMain->CurrentPage(), TMain::pgFinish);
    EXPECT_EQ(FMain->FinishPage->lblFinishTitle->text(), QStringLiteral("安装成功"));
    EXPECT_TRUE(FMain->FinishPage->pnlExecs->isVisible());
    EXPECT_EQ(FMain->FinishPage->lblExec[0]->text(), QStringLiteral("运行Kavoro网店助手"));
    EXPECT_TRUE(FMain->FinishPage->chkExec[0].Ticked());
    EXPECT_FALSE(FMain->FinishPage->chkExec[1].Ticked());
    EXPECT_FALSE(FMain->FinishPage->lblExec[2]->isVisible()); // not selectable: runs without being shown
    Click(FMain->FinishPage->lblExec[1]);
    // Closing from the finish page runs the finish actions like the button.
    Click(FMain->lblClose);
    // Both selectable tasks are reported with their final ticks: the first kept its default, the
    // second was switched on by the click above.
    EXPECT_TRUE(E->Calls.contains(QStringLiteral("Select {T1} 1")));
    EXPECT_TRUE(E->Calls.contains(QStringLiteral("Select {T2} 1")));
    EXPECT_EQ(E->Calls.filter(QStringLiteral("RunFinishTasks")), QStringList{QStringLiteral("RunFinishTasks 0")});
    EXPECT_FALSE(FMain->isVisible());
    // The program was started as an installer, so finishing must not remove it.
    EXPECT_TRUE(E->Calls.filter(QStringLiteral("SelfDelete")).isEmpty());
}

TEST_F(Wizard, ARunCannotStartTwiceNorTheWindowCloseDuringIt)
{
    Start([this](TScriptedEngine &e) {
        // Called by the scripted engine in the middle of its run. FMain is read through the
        // fixture only at that moment, because it is not yet assigned when the script is set up.
        e.DuringRun = [this] {
            EXPECT_TRUE(FMain->Running());
            EXPECT_FALSE(FMain->lblClose->isEnabled());
            // The handlers are called directly instead of clicking, so it is the wizard itself
            // that has to refuse, not a hidden or disabled widget.
            FMain->ItemsPage->btnItemsNextClick();
            FMain->StartPage->btnStartClick();
            FMain->close();
            EXPECT_TRUE(FMain->isVisible());
        };
    });
    Click(FMain->StartPage->btnStart);
    Click(FMain->ItemsPage->btnItemsNext);
    // A second run would add an entry. The count is taken before the finish page is left, as the
    // finish tasks would match the filter too.
    EXPECT_EQ(E->Calls.filter(QStringLiteral("Run")).size(), 1);
    EXPECT_EQ(FMain->CurrentPage(), TMain::pgFinish);
    EXPECT_TRUE(FMain->lblClose->isEnabled());
}

// Each mode through the wizard, succeeding and failing: the run of the mode is asked once, a
// success ends on the finish page, a failure reports and goes back (an uninstall closes).
TEST_F(Wizard, EachModeRunsOnceAndEndsWhereItShould)
{
    // Mode is the number expected in the recorded run, and Title the word that appears in the
    // module page's title, the success text and the failure message. Repair is the only one that
    // goes to its run without the module page.
    const struct
    {
        const char *Name;
        bool Installed;
        int Button; // 0 start, 1 change, 2 repair, 3 uninstall
        bool ModulePage;
        int Mode;
        const char *Title;
    } cases[] = {
        {"Install", false, 0, true, 0, "安装"},
        {"Change", true, 1, true, 1, "修改"},
        {"Repair", true, 2, false, 2, "修复"},
        {"Uninstall", true, 3, true, 3, "卸载"},
    };
    for (const auto &c : cases)
        for (const bool ok : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (ok ? " ok" : " failed"));
            Boxes.clear();
            Start([&](TScriptedEngine &e) {
                e.Installed = c.Installed;
                e.RunOk = ok;
                e.RunErro = QStringLiteral("磁盘已满");
            });
            // With an installation present the start page offers change, repair and uninstall; the
            // install button and the folder option are gone.
            if (c.Installed) {
                EXPECT_EQ(FMain->StartPage->lblTitle->text(), Text("IDS_THANKTOUSE"));
                EXPECT_FALSE(FMain->StartPage->btnStart->isVisible());
                EXPECT_FALSE(FMain->StartPage->lblOption->isVisible());
            }
            TkvLabel *buttons[] = {FMain->StartPage->btnStart, FMain->StartPage->btnEdit, FMain->StartPage->btnRepair,
                                   FMain->StartPage->btnUnInstall};
            Click(buttons[c.Button]);
            EXPECT_EQ(FMain->CurrentPage() == TMain::pgItems, c.ModulePage);
            if (c.ModulePage) {
                EXPECT_EQ(FMain->ItemsPage->lblItemTitle->text(),
                          QStringLiteral("请选择%1模块").arg(QString::fromUtf8(c.Title)));
                Click(FMain->ItemsPage->btnItemsNext);
            }
            // Holds for a failing run as well: the wizard must not try again by itself.
            EXPECT_EQ(E->Calls.filter(QStringLiteral("Run")), QStringList{QStringLiteral("Run %1").arg(c.Mode)});
            // Expected in both outcomes: the settings are asked for in every mode but uninstall,
            // even when the run fails.
            EXPECT_EQ(E->Calls.contains(QStringLiteral("LoadConfigItems")), c.Mode != 3);
            if (ok) {
                EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(QLatin1Char('\n')).toStdString();
                ASSERT_EQ(FMain->CurrentPage(), TMain::pgFinish);
                EXPECT_EQ(FMain->FinishPage->lblFinishTitle->text(),
                          QString::fromUtf8(c.Title) + QStringLiteral("成功"));
                Click(FMain->FinishPage->btnFinish);
                EXPECT_EQ(E->Calls.filter(QStringLiteral("RunFinishTasks")),
                          QStringList{QStringLiteral("RunFinishTasks %1").arg(c.Mode)});
                // Only a program started as the uninstaller removes itself.
                EXPECT_TRUE(E->Calls.filter(QStringLiteral("SelfDelete")).isEmpty());
                EXPECT_FALSE(FMain->isVisible());
            } else {
                EXPECT_EQ(Boxes, QStringList{QStringLiteral("消息|%1失败:磁盘已满").arg(QString::fromUtf8(c.Title))});
                // After a failed uninstall the window closes; the other modes return to the start
                // page, from which the user can try again.
                EXPECT_EQ(FMain->isVisible(), c.Mode != 3);
                if (c.Mode != 3) {
                    EXPECT_EQ(FMain->CurrentPage(), TMain::pgStart);
                }
            }
            // The window is released first, because Start replaces the sample before it replaces
            // the window. Without this the old window would outlive the sample it was opened on.
            FMain.reset();
            FPack.reset();
        }
}

TEST_F(Wizard, TheUninstallerNeverShowsTheModulePageAndRemovesItself)
{
    // The second argument packs the sample as an uninstaller, so the window opens in that role
    // without any installed state being scripted.
    Start({}, true);
    EXPECT_EQ(FMain->StartPage->lblTitle->text(), Text("IDS_SORRYTOUNINSTALL"));
    EXPECT_EQ(FMain->StartPage->btnStart->text(), Text("IDS_BUTTON_UNINSTALL"));
    EXPECT_TRUE(FMain->StartPage->lblUninstDeepness->isVisible());
    EXPECT_FALSE(FMain->StartPage->chkUninstDeepness.Ticked());
    EXPECT_FALSE(FMain->StartPage->lblAgreement->isVisible());
    Click(FMain->StartPage->lblUninstDeepness);
    Click(FMain->StartPage->btnStart);
    // The start button leads directly to mode 3; no module page comes between, although the same
    // mode chosen in an installer shows one.
    EXPECT_EQ(E->Calls.filter(QStringLiteral("Run")), QStringList{QStringLiteral("Run 3")});
    ASSERT_EQ(FMain->CurrentPage(), TMain::pgFinish);
    EXPECT_EQ(FMain->FinishPage->lblFinishWord->text(), E->App().AppUnInstWord);
    Click(FMain->FinishPage->btnFinish);
    EXPECT_TRUE(E->Calls.contains(QStringLiteral("SelfDelete 1")));
}

TEST_F(Wizard, WithoutSelectableModulesTheInstallStartsAtOnce)
{
    Start([](TScriptedEngine &e) {
        // Every module loses its choice, so a module page would have nothing to offer. The
        // button's text changes with it, and a single click goes through to the finish page.
        for (QString &l : e.App().Modules)
            l.replace(QStringLiteral("can_select:1"), QStringLiteral("can_select:0"));
    });
    EXPECT_EQ(FMain->StartPage->btnStart->text(), Text("IDS_IMMEDIATEINSTALL"));
    Click(FMain->StartPage->btnStart);
    EXPECT_EQ(E->Calls.filter(QStringLiteral("Run")), QStringList{QStringLiteral("Run 0")});
    EXPECT_EQ(FMain->CurrentPage(), TMain::pgFinish);
}

TEST_F(Wizard, AnUnlistedSystemAsksOnceAndNoStops)
{
    for (const int answer : {TkvLib::IDNO, TkvLib::IDYES}) {
        Boxes.clear();
        // The single answer is used up by the one expected box. A second box would get the default
        // No and also break the count of boxes.
        Answers = {answer};
        Start([](TScriptedEngine &e) {
            // Neither listed system is the one the test runs on, so the wizard has to ask.
            e.App().AppSysRequire = QStringLiteral("Windows 95,Windows 98");
            // Without selectable modules the click goes directly to the run. With them, a Yes
            // would stop at the module page and the run count would be 0 for both answers.
            for (QString &l : e.App().Modules)
                l.replace(QStringLiteral("can_select:1"), QStringLiteral("can_select:0"));
        });
        EXPECT_TRUE(FMain->StartPage->lblSysRequire->isVisible());
        Click(FMain->StartPage->btnStart);
        ASSERT_EQ(Boxes.size(), 1);
        EXPECT_TRUE(
            Boxes[0].startsWith(Text("IDS_DAILOG_QUERY") + QLatin1Char('|') + Text("IDS_MSG_INSTALLSYSREQUIRE")));
        EXPECT_TRUE(Boxes[0].endsWith(QStringLiteral("系统要求：Windows 95,Windows 98")));
        EXPECT_EQ(E->Calls.filter(QStringLiteral("Run")).size(), answer == TkvLib::IDYES ? 1 : 0);
        FMain.reset();
        FPack.reset();
    }
}

TEST_F(Wizard, AnEmptyOrInaccessibleFolderStopsBeforeAnyRun)
{
    // The first folder is nothing but spaces, the second lies on a drive that is not there. Both
    // have to be refused with one message while the start page stays open.
    for (const char *folder : {"  ", "Q:\\Kavo\\"}) {
        SCOPED_TRACE(folder);
        Boxes.clear();
        Start();
        FMain->StartPage->edtPath->setText(QString::fromUtf8(folder));
        Click(FMain->StartPage->btnStart);
        EXPECT_EQ(FMain->CurrentPage(), TMain::pgStart);
        ASSERT_EQ(Boxes.size(), 1);
        EXPECT_TRUE(Boxes[0].contains(QStringLiteral("抱歉")));
        EXPECT_TRUE(E->Calls.filter(QStringLiteral("Run")).isEmpty());
        FMain.reset();
        FPack.reset();
    }
}

// Without a chooser of the test's, "..." opens the installer's own folder dialog, titled from the
// language table; nothing chosen leaves the box as it was.
TEST_F(Wizard, TheFolderButtonOpensTheInstallersFolderDialog)
{
    Start();
    // The folder panel is opened first, since Click fails on a button that is not visible.
    Click(FMain->StartPage->lblOption);
    const QString box = FMain->StartPage->edtPath->text();
    bool ours = false;
    QString title;
    // The click on the folder button returns only when the dialog has closed. The check is
    // therefore queued before it and runs inside the dialog's event loop, where it also rejects
    // the dialog to let the click return.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // The cast of a null pointer gives null, so a missing dialog leaves this false and fails
        // the test below.
        ours = dynamic_cast<TkvFolderDialog *>(d) != nullptr;
        if (d) {
            title = d->windowTitle();
            d->reject();
        }
    });
    Click(FMain->StartPage->btnPath);
    EXPECT_TRUE(ours);
    EXPECT_EQ(title, Text("IDS_SELECT,IDS_FOLDER"));
    EXPECT_EQ(FMain->StartPage->edtPath->text(), box);
}

// The folder button speaks the drive map: it opens on the box's folder (or its drive), turns the
// chosen folder into its Windows path, refuses one that no drive holds, and the panel says where
// C: lies.
TEST_F(Wizard, TheFolderButtonStaysInTheDriveMap)
{
    Start();
    Click(FMain->StartPage->lblOption);
    // The Linux folder that stands for C:. The paths below are made by appending to it, so it has
    // to end with a separator.
    const QString c = os::DriveRoot(QLatin1Char('C'));
    ASSERT_FALSE(c.isEmpty());
    EXPECT_TRUE(FMain->StartPage->lblDriveMap->isVisible());
    EXPECT_TRUE(FMain->StartPage->lblDriveMap->text().contains(c))
        << FMain->StartPage->lblDriveMap->text().toStdString();
    QStringList starts;
    QString answer;
    // Takes the place of the dialog: it notes the folder the dialog would have opened on and
    // returns the case's answer. The answer is read when the button is clicked, so each case sets
    // it first; an empty one means nothing was chosen.
    FMain->FolderChooser = [&](QWidget *, const QString &, const QString &aStart) {
        starts << aStart;
        return answer;
    };
    ASSERT_TRUE(QDir().mkpath(c + QStringLiteral("Apps/网店助手")));
    const QString outside = FDir.File(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    struct Case
    {
        const char *Name;
        QString Box, Answer, Start, Result;
        bool Refused;
    } cases[] = {
        {"the box's deepest folder there", QStringLiteral("C:\\Apps\\网店助手\\新\\"),
         c + QStringLiteral("Apps/网店助手"), c + QStringLiteral("Apps/网店助手"),
         QStringLiteral("C:\\Apps\\网店助手\\"), false},
        {"a drive that is not there", QStringLiteral("Q:\\Kavo\\"), c + QStringLiteral("Apps"), c,
         QStringLiteral("C:\\Apps\\"), false},
        {"a folder outside the map", QStringLiteral("C:\\无此目录\\"), outside, c, QStringLiteral("C:\\无此目录\\"),
         true},
        {"nothing chosen", QStringLiteral("C:\\无此目录\\"), QString(), c, QStringLiteral("C:\\无此目录\\"), false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        Boxes.clear();
        FMain->StartPage->edtPath->setText(k.Box);
        answer = k.Answer;
        Click(FMain->StartPage->btnPath);
        ASSERT_FALSE(starts.isEmpty());
        // The list grows over all cases, so only its last entry belongs to this one.
        EXPECT_EQ(starts.last(), k.Start);
        EXPECT_EQ(FMain->StartPage->edtPath->text(), k.Result);
        ASSERT_EQ(Boxes.size(), k.Refused ? 1 : 0) << Boxes.join(QLatin1Char('\n')).toStdString();
        if (k.Refused) {
            // The refusal names both the folder that was chosen and the place where C: lies, so
            // the user can see where to choose instead.
            EXPECT_TRUE(Boxes[0].contains(outside)) << Boxes[0].toStdString();
            EXPECT_TRUE(Boxes[0].contains(c)) << Boxes[0].toStdString();
        }
    }
    // A chosen folder is one the install takes.
    FMain->StartPage->edtPath->setText(QStringLiteral("C:\\"));
    answer = c + QStringLiteral("Apps/网店助手");
    Click(FMain->StartPage->btnPath);
    // Only what the start button reports counts below.
    Boxes.clear();
    Click(FMain->StartPage->btnStart);
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_NE(FMain->CurrentPage(), TMain::pgStart);
}

TEST_F(Wizard, UnselectedAgreementDisablesTheStart)
{
    Start();
    // The agreement is accepted when the wizard opens, so the first click takes the acceptance
    // away.
    Click(FMain->StartPage->lblReadAndOK);
    EXPECT_FALSE(FMain->StartPage->btnStart->isEnabled());
    // The button is still visible, so the click is sent, but a disabled widget does not act on it
    // and the page stays.
    Click(FMain->StartPage->btnStart);
    EXPECT_EQ(FMain->CurrentPage(), TMain::pgStart);
    Click(FMain->StartPage->lblReadAndOK);
    EXPECT_TRUE(FMain->StartPage->btnStart->isEnabled());
}

// The packed sample through the real engine: install, change, repair and uninstall, each from a
// fresh start of the wizard as the user would run it.
TEST_F(Wizard, APackedInstallerInstallsChangesRepairsAndUninstalls)
{
    FPack = std::make_unique<TSampleInstaller>();
    ASSERT_TRUE(FPack->Ok()) << FPack->Erro().toStdString();
    // Translates the Windows path into the sample's own folders and tells whether something exists
    // there.
    const auto file = [&](const char *aRel) {
        return QFileInfo::exists(FPack->Local(QStringLiteral("C:\\Kavo软件\\Vantora\\") + QString::fromUtf8(aRel)));
    };
    // Ends one pass of the wizard: success page with the given title, no message box, then the
    // window closes and is released. The sample stays, so the next window finds what this one
    // installed.
    const auto finish = [&](const QString &aTitle) {
        ASSERT_EQ(FMain->CurrentPage(), TMain::pgFinish) << Boxes.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(FMain->FinishPage->lblFinishTitle->text(), aTitle);
        EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(QLatin1Char('\n')).toStdString();
        Click(FMain->FinishPage->btnFinish);
        EXPECT_FALSE(FMain->isVisible());
        FMain.reset();
    };

    Open({});
    EXPECT_EQ(FMain->StartPage->lblTitle->text(), Text("IDS_WELCOME"));
    Click(FMain->StartPage->btnStart);
    ASSERT_EQ(FMain->CurrentPage(), TMain::pgItems);
    Click(FMain->ItemsPage->btnItemsNext);
    // A finished run has to leave the bar at its end, not just near it.
    EXPECT_EQ(FMain->InstallPage->FProgress.Position(), FMain->InstallPage->FProgress.Max());
    finish(QStringLiteral("安装成功"));
    EXPECT_TRUE(file("Vantora"));
    EXPECT_TRUE(file("libKvAlglibrary.so"));
    EXPECT_TRUE(file("pos/PosBridge.dat"));
    // The manual is not ticked by default, so a plain install leaves it out.
    EXPECT_FALSE(file("doc/使用说明.txt"));
    EXPECT_TRUE(file("Uninstall1001.exe"));

    // Change: the till link goes, the manual comes.
    Open({});
    EXPECT_EQ(FMain->StartPage->lblTitle->text(), Text("IDS_THANKTOUSE"));
    Click(FMain->StartPage->btnEdit);
    ASSERT_EQ(FMain->CurrentPage(), TMain::pgItems);
    const int pos = Item(QStringLiteral("收银对接")), docs = Item(QStringLiteral("使用文档"));
    ASSERT_GE(pos, 0);
    ASSERT_GE(docs, 0);
    // The ticks now show what is installed, not the defaults of the package. Here the two agree,
    // since the first install took the defaults.
    EXPECT_TRUE(FMain->ItemsPage->chkItem[pos].Ticked());
    EXPECT_FALSE(FMain->ItemsPage->chkItem[docs].Ticked());
    Click(FMain->ItemsPage->lblItem[pos]);
    Click(FMain->ItemsPage->lblItem[docs]);
    Click(FMain->ItemsPage->btnItemsNext);
    finish(QStringLiteral("修改成功"));
    EXPECT_FALSE(file("pos/PosBridge.dat"));
    EXPECT_TRUE(file("doc/使用说明.txt"));

    // Repair puts back a lost program file.
    ASSERT_TRUE(QFile::remove(FPack->Local(QStringLiteral("C:\\Kavo软件\\Vantora\\Vantora"))));
    Open({});
    // Repair has no module page: the click performs the whole run, and the finish page is next.
    Click(FMain->StartPage->btnRepair);
    finish(QStringLiteral("修复成功"));
    EXPECT_TRUE(file("Vantora"));
    // Repair restores what the installation records. The till link was taken out by the change, so
    // it must not come back with the lost program file.
    EXPECT_FALSE(file("pos/PosBridge.dat"));

    // Uninstall: every installed module is ticked for removal.
    Open({});
    Click(FMain->StartPage->btnUnInstall);
    ASSERT_EQ(FMain->CurrentPage(), TMain::pgItems);
    // The ticks are left as they were offered; together they have to cover everything that is
    // installed.
    Click(FMain->ItemsPage->btnItemsNext);
    finish(QStringLiteral("卸载成功"));
    EXPECT_FALSE(file("Vantora"));
    EXPECT_FALSE(file("doc/使用说明.txt"));
    Open({});
    // The welcome text returns, so the wizard no longer finds an installation: the record of it is
    // gone along with the files.
    EXPECT_EQ(FMain->StartPage->lblTitle->text(), Text("IDS_WELCOME"));
}

TEST(Unattended, ArgumentsOfTheSwitch)
{
    // Modules is the number of --select options taken over. The refused lists are a missing mode,
    // an unknown mode, a selection without a value and an unknown option.
    struct Case
    {
        QStringList Args;
        bool Ok;
        int Mode;
        int Modules;
        bool Complete;
    } cases[] = {
        {{QStringLiteral("--unattended"), QStringLiteral("install")}, true, TkvApp::mInstall, 0, false},
        {{QStringLiteral("--unattended"), QStringLiteral("change"), QStringLiteral("--select"),
          QStringLiteral("Docs=1"), QStringLiteral("--select"), QStringLiteral("Pos=0")},
         true,
         TkvApp::mChange,
         2,
         false},
        {{QStringLiteral("--unattended"), QStringLiteral("uninstall"), QStringLiteral("--complete")},
         true,
         TkvApp::mUninstall,
         0,
         true},
        {{QStringLiteral("--unattended")}, false, -1, 0, false},
        {{QStringLiteral("--unattended"), QStringLiteral("remove")}, false, -1, 0, false},
        {{QStringLiteral("--unattended"), QStringLiteral("change"), QStringLiteral("--select"), QStringLiteral("Docs")},
         false,
         -1,
         0,
         false},
        {{QStringLiteral("--unattended"), QStringLiteral("repair"), QStringLiteral("--quiet")}, false, -1, 0, false},
    };
    for (const Case &c : cases) {
        // A fresh object for each case, so no module or flag is carried over from the one before.
        TUnattended run;
        QString erro;
        EXPECT_EQ(TUnattended::Parse(c.Args, run, erro), c.Ok) << c.Args.join(QLatin1Char(' ')).toStdString();
        // A refusal has to come with a message. The other fields are not compared then; the -1 in
        // the table is only a filler.
        if (!c.Ok) {
            EXPECT_FALSE(erro.isEmpty());
            continue;
        }
        EXPECT_EQ(run.Mode, c.Mode);
        EXPECT_EQ(run.Modules.size(), c.Modules);
        EXPECT_EQ(run.Complete, c.Complete);
    }
}

// The uninstaller of an installation in a folder of the user's choice shows that folder, the one
// it removes, and not the configuration's default.
TEST_F(Wizard, TheUninstallerShowsTheFolderTheInstallRecorded)
{
    FPack = std::make_unique<TSampleInstaller>();
    ASSERT_TRUE(FPack->Ok()) << FPack->Erro().toStdString();
    Open({});
    // Differs from the default folder, so the two cannot be confused in the checks at the end.
    FMain->StartPage->edtPath->setText(QStringLiteral("C:\\Kavo Apps\\"));
    Click(FMain->StartPage->btnStart);
    ASSERT_EQ(FMain->CurrentPage(), TMain::pgItems) << Boxes.join(QLatin1Char('\n')).toStdString();
    Click(FMain->ItemsPage->btnItemsNext);
    ASSERT_EQ(FMain->CurrentPage(), TMain::pgFinish) << Boxes.join(QLatin1Char('\n')).toStdString();
    // Only the window is released; the sample keeps the installation for the uninstaller below.
    FMain.reset();
    ASSERT_TRUE(QFileInfo::exists(FPack->Local(QStringLiteral("C:\\Kavo Apps\\Uninstall1001.exe"))));

    // The installed uninstaller: the same engine started in uninstall mode.
    Open([] {
        // The mode is set before the window gets the engine, so the start page is built for an
        // uninstall from the beginning.
        auto e = std::make_unique<TkvAppWizardEngine>();
        e->App().Mode = TkvApp::mUninstall;
        return e;
    });
    EXPECT_EQ(FMain->StartPage->lblTitle->text(), Text("IDS_SORRYTOUNINSTALL"));
    // Nothing is typed in this window, so the folder can only come from what the install recorded.
    EXPECT_EQ(FMain->StartPage->edtPath->text(), QStringLiteral("C:\\Kavo Apps\\"));
    EXPECT_EQ(FMain->StartPage->lblInstedInfo->text(), QStringLiteral("C:\\Kavo Apps\\"));
}

// Opening the installer and going through its pages makes no folder: the install folder (and
// its group folder) appear only once a run makes them.
TEST_F(Wizard, NoFolderIsMadeBeforeTheRun)
{
    FPack = std::make_unique<TSampleInstaller>();
    ASSERT_TRUE(FPack->Ok()) << FPack->Erro().toStdString();
    // The parent of the default install folder. If it is missing, nothing below it can have been
    // made either.
    const QString group = FPack->Local(QStringLiteral("C:\\Kavo软件\\"));
    Open({});
    EXPECT_FALSE(QFileInfo::exists(group));
    Click(FMain->StartPage->btnStart);
    ASSERT_EQ(FMain->CurrentPage(), TMain::pgItems) << Boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(group));
    // Closing the wizard on the module page must leave no folder behind either.
    FMain.reset();
    EXPECT_FALSE(QFileInfo::exists(group));

    Open({});
    Click(FMain->StartPage->btnStart);
    Click(FMain->ItemsPage->btnItemsNext);
    ASSERT_EQ(FMain->CurrentPage(), TMain::pgFinish) << Boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(FPack->Local(QStringLiteral("C:\\Kavo软件\\Vantora\\Vantora"))));
}

// The module page and the run take the folder the start page handed over when it was left, also
// when the user goes back and chooses another one.
TEST_F(Wizard, TheModulePageAndTheRunTakeTheFolderChosenLast)
{
    Start();
    // The second pass starts on the module page and goes back first, so it shows that a folder
    // chosen later replaces the one handed over before.
    for (const QString &folder : {QStringLiteral("C:\\Kavo Apps\\"), QStringLiteral("C:\\Apps\\网店助手\\")}) {
        SCOPED_TRACE(folder.toStdString());
        if (FMain->CurrentPage() == TMain::pgItems)
            Click(FMain->ItemsPage->btnItemsBack);
        FMain->StartPage->edtPath->setText(folder);
        Click(FMain->StartPage->btnStart);
        ASSERT_EQ(FMain->CurrentPage(), TMain::pgItems) << Boxes.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(FMain->Choices().InstallFolder, folder);
        EXPECT_TRUE(
            FMain->ItemsPage->lblItemsSetupPath->text().endsWith(QStringLiteral("(") + folder + QStringLiteral(")")))
            << FMain->ItemsPage->lblItemsSetupPath->text().toStdString();
    }
    Click(FMain->ItemsPage->btnItemsNext);
    ASSERT_EQ(FMain->CurrentPage(), TMain::pgFinish) << Boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(E->App().InstallPath, QStringLiteral("C:\\Apps\\网店助手\\"));
    // The slides stopped when the progress page was left.
    EXPECT_FALSE(FMain->InstallPage->tmrSlider.isActive());
}

// A change that fails leaves its module ticks behind: a repair chosen next puts back what the
// installation records, not what the change would have made of it.
TEST_F(Wizard, ARepairAfterAFailedChangePutsBackWhatIsRecorded)
{
    FPack = std::make_unique<TSampleInstaller>();
    ASSERT_TRUE(FPack->Ok()) << FPack->Erro().toStdString();
    // Gives the local path itself, because this test also creates and removes things there.
    const auto file = [&](const char *aRel) {
        return FPack->Local(QStringLiteral("C:\\Kavo软件\\Vantora\\") + QString::fromUtf8(aRel));
    };
    Open({});
    Click(FMain->StartPage->btnStart);
    Click(FMain->ItemsPage->btnItemsNext);
    ASSERT_EQ(FMain->CurrentPage(), TMain::pgFinish) << Boxes.join(QLatin1Char('\n')).toStdString();
    FMain.reset();

    // A folder where the manual goes fails the change.
    ASSERT_TRUE(QDir().mkpath(file("doc/使用说明.txt")));
    Open({});
    Click(FMain->StartPage->btnEdit);
    ASSERT_EQ(FMain->CurrentPage(), TMain::pgItems);
    const int pos = Item(QStringLiteral("收银对接")), docs = Item(QStringLiteral("使用文档"));
    ASSERT_GE(pos, 0);
    ASSERT_GE(docs, 0);
    // Asks for the opposite of what is installed: the till link off, the manual on. These are the
    // ticks that must not leak into the repair.
    Click(FMain->ItemsPage->lblItem[pos]);
    Click(FMain->ItemsPage->lblItem[docs]);
    Click(FMain->ItemsPage->btnItemsNext);
    // The change has failed with one message, and the same window stays open. It is not reopened
    // below, so the ticks just made are still in its memory when the repair starts.
    ASSERT_EQ(FMain->CurrentPage(), TMain::pgStart);
    ASSERT_EQ(Boxes.size(), 1);
    // The blocking folder has the manual's name. It has to go before the repair, or the last check
    // would find it and take it for an installed file.
    ASSERT_TRUE(QDir(file("doc/使用说明.txt")).removeRecursively());

    Boxes.clear();
    Click(FMain->StartPage->btnRepair);
    ASSERT_EQ(FMain->CurrentPage(), TMain::pgFinish) << Boxes.join(QLatin1Char('\n')).toStdString();
    // The repair follows the record of the first install: the till link is there, and the manual
    // that only the failed change asked for is not.
    EXPECT_TRUE(QFileInfo::exists(file("pos/PosBridge.dat")));
    EXPECT_FALSE(QFileInfo::exists(file("doc/使用说明.txt")));
}
