/*
 * Builds the settings window and runs its test and save actions, with the account server and
 * database calls on threads of their own so that the window stays responsive. The inputs are
 * filled from AppVar; on save they are copied into a plain struct, checked by FCommit, resolved
 * through the account server where the mode needs it, proven on a trial connection, committed and
 * written to file. StartWait runs one call at a time and WaitDone takes its answer by id; a
 * time-out or a cancel ends the wait first and makes a later answer stale. Widgets, FCommit and
 * the wait state are used on the UI thread only.
 */
#include "windows/signin/AppConfigUnit.h"

#include "foundation/KvLibUtil.h"
#include "foundation/KvNetUtil.h"
#include "foundation/ui/KvUiUtil.h"
#include "sync/AppHelperCfgUtil.h"
#include "sync/AppVariableUtil.h"
#include "sync/DMUnit.h"
#include "sync/SqlServerLocator.h"
#include "windows/listview/KvColorUtil.h"
#include "windows/signin/AbandonedWaitsUtil.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

namespace vantora {

namespace {

// Height of one row: a 30 pixel control and a gap of 6. Rows inside a panel start at 4, 40, 76 and
// 112, so the fourth ends at 142, within the panel's 4 * 36 = 144.
constexpr int KRow = 36;

// The default width of 95 leaves 5 pixels before the field: a caption at 0 ends at 95 with its
// input at 100, one at 285 ends at 380 with its input at 385.
QLabel *Caption(const QString &aText, QWidget *aParent, int aLeft, int aTop, int aWidth = 95)
{
    auto *l = new QLabel(aText, aParent);
    l->setGeometry(aLeft, aTop, aWidth, 30);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// aName becomes the object name, which FocusInput later searches for, so it has to match the names
// that the commit puts into FocusControl.
template<class TEdit>
TEdit *Input(const char *aName, QWidget *aParent, int aLeft, int aTop, int aWidth = 170)
{
    auto *e = NewControl<TEdit>(aParent, aName, {aLeft, aTop, aWidth, 30});
    return e;
}

// In the right-hand column, as wide as the boxes above and below it.
QSpinBox *PortInput(const char *aName, QWidget *aParent, int aLeft, int aTop)
{
    auto *e = Input<QSpinBox>(aName, aParent, aLeft, aTop, 176);
    e->setRange(0, 999999); // at most 6 digits
    e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return e;
}

} // namespace

// AppVar is dereferenced here for FCommit, so it must exist before the window is built. The
// constructor only lays out and connects; the stored values come in with FormShow.
TAppConfig::TAppConfig(IAppWindowsService &aService, QWidget *aParent)
    : TBaseForm(aParent)
    , FService(aService)
    , FCommit(aService, *AppVar)
    , FReceiver(std::make_shared<TWaitReceiver>())
{
    FReceiver->Window = this;
    setObjectName(QStringLiteral("AppConfig"));
    SetTitle(QStringLiteral("设置"));
    setWindowTitle(QStringLiteral("软件设置"));
    SetClientSize(621, 402);

    pnlView = NewControl<QWidget>(pnlBack, "pnlView", {0, 44, 621, 296});
    pnlView->setAutoFillBackground(true);

    // Makes a section heading and its underline. The line lies on the last pixel row of the 30
    // pixel label (aTop + 29) and is returned through aLine, so that LoadSkin can colour both.
    const auto tab = [this](const QString &aText, const char *aName, int aTop, TKvLabel *&aLine) {
        auto *t = NewControl<TKvLabel>(pnlView, aName, {30, aTop, 100, 30}, aText);
        t->setAlignment(Qt::AlignCenter);
        t->SetTransparent(false);
        aLine = new TKvLabel(QString(), pnlView);
        aLine->setObjectName(QString::fromLatin1(aName) + QStringLiteral("Line"));
        aLine->setGeometry(30, aTop + 29, 561, 1);
        aLine->SetTransparent(false);
        return t;
    };
    lblTab1 = tab(QStringLiteral("软件帐套"), "lblTab1", 4, lblTab1Line);
    Caption(QStringLiteral("软件版本："), pnlView, 30, 44);
    cbbSoftVer = Input<QComboBox>("cbbSoftVer", pnlView, 130, 44, 300);

    // The three mode panels share this rectangle (top 78, height 144) and lie on top of each
    // other; ShowDBConfig leaves one of them visible.
    const QRect panelRect(30, 44 + 30 + 4, 561, 4 * KRow);
    const auto panel = [this, &panelRect](const char *aName) {
        auto *p = NewControl<QWidget>(pnlView, aName, panelRect);
        return p;
    };
    pnlDBConfig = panel("pnlDBConfig");
    Caption(QStringLiteral("数据库主机："), pnlDBConfig, 0, 4);
    edtDBHost = Input<QLineEdit>("edtDBHost", pnlDBConfig, 100, 4);
    Caption(QStringLiteral("用户名："), pnlDBConfig, 285, 4);
    edtDBUser = Input<QLineEdit>("edtDBUser", pnlDBConfig, 385, 4, 176);
    Caption(QStringLiteral("密码："), pnlDBConfig, 0, 4 + KRow);
    edtDBPwd = Input<QLineEdit>("edtDBPwd", pnlDBConfig, 100, 4 + KRow);
    edtDBPwd->setEchoMode(QLineEdit::Password);
    Caption(QStringLiteral("数据库名："), pnlDBConfig, 285, 4 + KRow);
    edtDBName = Input<QLineEdit>("edtDBName", pnlDBConfig, 385, 4 + KRow, 176);

    pnlSvrConfig = panel("pnlSvrConfig");
    Caption(QStringLiteral("服务器地址："), pnlSvrConfig, 0, 4);
    edtSvrHost = Input<QLineEdit>("edtSvrHost", pnlSvrConfig, 100, 4);
    edtSvrHost->setText(QStringLiteral("127.0.0.1"));
    Caption(QStringLiteral("端口："), pnlSvrConfig, 285, 4);
    edtSvrPort = PortInput("edtSvrPort", pnlSvrConfig, 385, 4);
    edtSvrPort->setValue(9011);
    Caption(QStringLiteral("帐套："), pnlSvrConfig, 0, 4 + KRow);
    cbbSvrDB = Input<QComboBox>("cbbSvrDB", pnlSvrConfig, 100, 4 + KRow, 355);
    lblSvrTest = NewLabelButton(pnlSvrConfig, "lblSvrTest", QStringLiteral("测试连接"), {465, 4 + KRow, 96, 30});
    lblSvrHint = NewControl<QLabel>(pnlSvrConfig, "lblSvrHint", {100, 4 + 2 * KRow, 355, 26},
                                    QStringLiteral("若无帐套请测试连接"));

    pnlAuthConfig = panel("pnlAuthConfig");
    Caption(QStringLiteral("托管企业Id："), pnlAuthConfig, 0, 4);
    edtCloudDBSoftId = Input<QLineEdit>("edtCloudDBSoftId", pnlAuthConfig, 100, 4);
    lblCloudDBRegName = Caption(QStringLiteral("企业名称："), pnlAuthConfig, 285, 4);
    lblCloudDBRegName->setObjectName(QStringLiteral("lblCloudDBRegName"));
    edtCloudDBRegName = Input<QLineEdit>("edtCloudDBRegName", pnlAuthConfig, 385, 4, 176);
    Caption(QStringLiteral("服务器地址："), pnlAuthConfig, 0, 4 + KRow);
    edtCloudSvrHost = Input<QLineEdit>("edtCloudSvrHost", pnlAuthConfig, 100, 4 + KRow);
    Caption(QStringLiteral("端口："), pnlAuthConfig, 285, 4 + KRow);
    edtCloudSvrPort = PortInput("edtCloudSvrPort", pnlAuthConfig, 385, 4 + KRow);
    Caption(QStringLiteral("数据库名："), pnlAuthConfig, 0, 4 + 2 * KRow);
    edtCloudDBName = Input<QLineEdit>("edtCloudDBName", pnlAuthConfig, 100, 4 + 2 * KRow);
    Caption(QStringLiteral("数据库Id："), pnlAuthConfig, 285, 4 + 2 * KRow);
    edtCloudDBId = Input<QLineEdit>("edtCloudDBId", pnlAuthConfig, 385, 4 + 2 * KRow, 176);
    chkCloudDBCloudRun = NewControl<QCheckBox>(pnlAuthConfig, "chkCloudDBCloudRun", {100, 4 + 3 * KRow, 200, 30},
                                               QStringLiteral("云端运行(速度更快)"));
    lblCloudDBTest =
        NewLabelButton(pnlAuthConfig, "lblCloudDBTest", QStringLiteral("测试连接"), {465, 4 + 3 * KRow, 96, 30});

    // The top works out as 44 + 34 + 144 + 14 = 236, which is 14 pixels below the end of the mode
    // panels at 222. A change of KRow moves this section along, but not the fixed height of
    // pnlView.
    lblTab2 = tab(QStringLiteral("其他设置"), "lblTab2", 44 + 34 + 4 * KRow + 14, lblTab2Line);
    chkDetailLog = NewControl<QCheckBox>(pnlView, "chkDetailLog", {40, lblTab2->y() + 38, 200, 28},
                                         QStringLiteral("显示详细日志"));

    lblOK = NewLabelButton(pnlBack, "lblOK", QStringLiteral("保存"), {621 - 30 - 110 - 12 - 110, 350, 110, 38});
    lblNO = NewLabelButton(pnlBack, "lblNO", QStringLiteral("取消(Esc)"), {621 - 30 - 110, 350, 110, 38});
    lblNO->Tag = 1;

    // The account list changes only through the test or the stored entry: choosing its one entry
    // must not reload the product and lose a tested entry.
    connect(cbbSoftVer, &QComboBox::activated, this, [this] { cbbSoftVerChange(); });
    // clicked comes from the user only, so the setChecked in ShowConfig does not write the ini
    // file again.
    connect(chkDetailLog, &QCheckBox::clicked, this, [this] { chkDetailLogClick(); });
    connect(lblSvrTest, &TKvLabel::Clicked, this, &TAppConfig::lblSvrTestClick);
    connect(lblCloudDBTest, &TKvLabel::Clicked, this, &TAppConfig::lblCloudDBTestClick);
    connect(lblOK, &TKvLabel::Clicked, this, &TAppConfig::lblOKClick);
    connect(lblNO, &TKvLabel::Clicked, this, &TAppConfig::lblNOClick);

    // Product list: the first account-server product, the hosted one, the second account-server one.
    QList<const RSoftVerInfo *> account, hosted;
    // The addresses of the entries are used after this loop, so SoftVerInfos() has to return a
    // list that outlives it.
    for (const RSoftVerInfo &s : SoftVerInfos()) {
        if (s.dbMode == 1)
            account << &s;
        else if (s.dbMode == 2)
            hosted << &s;
    }
    // With products A (mode 1), B (mode 1), C (mode 2) and D (mode 0) the list becomes A, C, B.
    // Direct products, further hosted ones and a third account-server one are not offered.
    QList<const RSoftVerInfo *> order;
    if (!account.isEmpty())
        order << account[0];
    if (!hosted.isEmpty())
        order << hosted[0];
    if (account.size() > 1)
        order << account[1];
    for (const RSoftVerInfo *s : order) {
        // FSoftVerList and the combo box are filled in step, so one index serves both. The code is
        // read back as the text before the first "=", so a code must not contain that character; a
        // name may.
        FSoftVerList << s->code + QLatin1Char('=') + s->name;
        cbbSoftVer->addItem(s->name);
    }
    // Qt selects the first item added to an empty combo box; without this reset the first product
    // would look chosen although none is stored.
    cbbSoftVer->setCurrentIndex(-1);

    setTabOrder(cbbSoftVer, edtDBHost);
    setTabOrder(edtDBHost, edtDBUser);
    setTabOrder(edtDBUser, edtDBPwd);
    setTabOrder(edtDBPwd, edtDBName);

    // Leaving a button paints it live again; while waiting it stays grey.
    for (TKvLabel *l : {lblSvrTest, lblCloudDBTest, lblOK})
        connect(l, &TKvLabel::MouseLeave, this, [this] {
            if (FWaiting)
                ShowButtonsBusy(true);
        });

    tmrWait = new QTimer(this);
    tmrWait->setSingleShot(true);
    connect(tmrWait, &QTimer::timeout, this, [this] {
        // Taken out before EndWait, which clears FWaitLate. It runs after EndWait, so that the
        // inputs are enabled again when it shows its message or sets the focus.
        std::function<void()> late = std::move(FWaitLate);
        EndWait();
        if (late)
            late();
    });
}

// The order matters: the wait is ended while the child widgets still exist, which also restores
// the application-wide cursor, then the receiver is cleared so that no thread posts to this window
// any more. The threads are moved out last, because destroying a std::thread that is still
// joinable terminates the program.
TAppConfig::~TAppConfig()
{
    GiveUpWait();
    {
        std::lock_guard<std::mutex> g(FReceiver->Lock);
        FReceiver->Window = nullptr;
    }
    // A login given up may run on until its own time-out: closing the window must not wait for it.
    for (TWaitThread &t : FWaitThreads)
        TAbandonedWaits::Adopt(std::move(t.Thread), t.Ended);
}

// The base class goes first, since pnlView then copies the window's palette and font. The hint
// label gets a text colour only and lets its panel show through.
void TAppConfig::LoadSkin()
{
    TBaseForm::LoadSkin();
    const TKvSkin &s = Skin();
    pnlView->setPalette(palette());
    pnlView->setFont(font());
    PaintButtons({lblTab1, lblTab1Line, lblTab2, lblTab2Line, lblSvrTest, lblCloudDBTest, lblOK, lblNO});
    SetTextColor(lblSvrHint, s.form_hint_font);
    lblSvrHint->setAutoFillBackground(false);
}

// Each show reloads the inputs from AppVar, so edits left unsaved in an earlier show are gone.
void TAppConfig::FormShow()
{
    TBaseForm::FormShow();
    ShowConfig();
}

void TAppConfig::ShowConfig()
{
    if (!AppVar->SoftVer.isEmpty()) {
        // A stored code that is not in the list gives -1: nothing is selected and SoftVerName
        // becomes empty, while SoftVer itself is kept. With an empty SoftVer the selection is not
        // touched.
        int found = -1;
        for (int i = 0; i < FSoftVerList.size(); ++i)
            if (FSoftVerList[i].section(QLatin1Char('='), 0, 0) == AppVar->SoftVer)
                found = i;
        cbbSoftVer->setCurrentIndex(found);
        AppVar->SoftVerName = found >= 0 ? cbbSoftVer->currentText() : QString();
    }
    chkDetailLog->setChecked(AppVar->IsDetailLog.v());
    ShowDBConfig(AppVar->SoftVer);
}

// Fills the inputs of all three panels from AppVar, whatever the mode; aSoftVer only decides which
// panel is shown. The caller must therefore have loaded that product's values into AppVar first.
void TAppConfig::ShowDBConfig(const QString &aSoftVer)
{
    const TAppVar &v = *AppVar;
    edtDBHost->setText(v.DBHost);
    edtDBUser->setText(v.DBUser);
    edtDBPwd->setText(v.DBPwd);
    edtDBName->setText(v.DBName);
    const QString svrHost = v.SvrHost.isEmpty() ? QStringLiteral("127.0.0.1") : v.SvrHost;
    const int svrPort = v.SvrPort <= 0 ? 9011 : v.SvrPort;
    edtSvrHost->setText(svrHost);
    edtSvrPort->setValue(svrPort);
    cbbSvrDB->clear();
    if (!v.SvrDBName.isEmpty()) {
        // Written as "title(name)", the form in which Inputs passes the entry on to the commit.
        cbbSvrDB->addItem(v.SvrDBTitle + QLatin1Char('(') + v.SvrDBName + QLatin1Char(')'));
        cbbSvrDB->setCurrentIndex(0);
    }
    edtCloudDBSoftId->setText(v.CloudDBSoftId);
    edtCloudDBRegName->setText(v.CloudDBRegName);
    edtCloudSvrHost->setText(svrHost);
    edtCloudSvrPort->setValue(svrPort);
    edtCloudDBName->setText(v.CloudDBName);
    edtCloudDBId->setText(v.CloudDBId);
    chkCloudDBCloudRun->setChecked(v.CloudDBCloudRun == 1);
    FDBMode = TAppHelperCfg::GetSoftDBMode(aSoftVer);
    pnlSvrConfig->setVisible(FDBMode == 1);
    pnlAuthConfig->setVisible(FDBMode == 2);
    // Any mode other than 1 and 2 falls back to the direct panel, so exactly one panel is visible.
    pnlDBConfig->setVisible(FDBMode != 1 && FDBMode != 2);
}

// Empty when nothing is selected; callers treat that as "no product".
QString TAppConfig::SelectedCode() const
{
    const int i = cbbSoftVer->currentIndex();
    return i >= 0 && i < FSoftVerList.size() ? FSoftVerList[i].section(QLatin1Char('='), 0, 0) : QString();
}

// isHidden tells whether the panel itself was hidden by ShowDBConfig; isVisible would also be
// false while the window as a whole is not on screen.
int TAppConfig::ShownPanel() const
{
    if (!pnlSvrConfig->isHidden())
        return 1;
    if (!pnlAuthConfig->isHidden())
        return 2;
    return 0;
}

// activated also fires when the user picks the product already selected, so that choice too
// replaces typed values with those in AppVar.
void TAppConfig::cbbSoftVerChange()
{
    const QString code = SelectedCode();
    if (code.isEmpty())
        return;
    AppVar->SoftVerName = cbbSoftVer->currentText();
    // Must come before ShowDBConfig, which reads the connection values from AppVar and not from
    // the code it is given.
    FService.CfgDBLoad(code);
    ShowDBConfig(code);
}

// Takes effect at once: the setting, the running log switch and the ini file change here without
// "保存", and "取消(Esc)" does not take them back.
void TAppConfig::chkDetailLogClick()
{
    AppVar->IsDetailLog.SetValue(chkDetailLog->isChecked());
    DetailLogSwitch = AppVar->IsDetailLog.v();
    TkvLib::IniWrite(ConfigSection, QStringLiteral("IsDetailLog"), AppVar->IsDetailLog.v());
}

// Finds the input by object name at any depth. An empty or unknown name, a disabled control or one
// that takes no focus leaves the focus where it is, so a wait must have ended before this is
// called.
void TAppConfig::FocusInput(const QString &aName)
{
    if (aName.isEmpty())
        return;
    if (auto *w = findChild<QWidget *>(aName); w && w->isEnabled() && w->focusPolicy() != Qt::NoFocus)
        w->setFocus();
}

// Replaces the whole list, so the box holds one entry at most. No slot is connected to cbbSvrDB,
// so nothing is reloaded by this.
void TAppConfig::SetAccountEntry(const QString &aEntry)
{
    cbbSvrDB->clear();
    cbbSvrDB->addItem(aEntry);
    cbbSvrDB->setCurrentIndex(0);
}

// The host and port are read once and captured, so that the request and the later message speak of
// the same server. The account list changes only when the answer is accepted; a failed test keeps
// the earlier entry.
void TAppConfig::lblSvrTestClick()
{
    if (pnlSvrConfig->isHidden()) {
        TkvLib::MsgBox(QStringLiteral("请切换选择一下软件版本！"), QStringLiteral("消息"));
        return;
    }
    if (edtSvrHost->text().trimmed().isEmpty()) {
        TkvLib::MsgBox(QStringLiteral("请输入帐套服务器地址！"), QStringLiteral("消息"));
        FocusInput(QStringLiteral("edtSvrHost"));
        return;
    }
    if (edtSvrPort->value() <= 0) {
        TkvLib::MsgBox(QStringLiteral("请输入帐套服务器端口号！"), QStringLiteral("消息"));
        FocusInput(QStringLiteral("edtSvrPort"));
        return;
    }
    const QString host = edtSvrHost->text().trimmed();
    const int port = edtSvrPort->value();
    AskAccount(host, port, [this, host, port](const TAccountAnswer &aAnswer) {
        QString entry;
        if (FCommit.TakeAccountAnswer(aAnswer, host, port, true, entry))
            SetAccountEntry(entry);
    });
}

void TAppConfig::lblCloudDBTestClick()
{
    if (edtCloudDBSoftId->text().trimmed().isEmpty()) {
        TkvLib::MsgBox(QStringLiteral("请输入托管的企业Id！"), QStringLiteral("消息"));
        FocusInput(QStringLiteral("edtCloudDBSoftId"));
        return;
    }
    // Set before AskAccount, which copies FDBName when the wait starts; a later assignment would
    // not reach the request.
    FCommit.FDBName = edtCloudDBName->text().trimmed();
    const QString host =
        chkCloudDBCloudRun->isChecked() ? QStringLiteral("127.0.0.1") : edtCloudSvrHost->text().trimmed();
    const int port = edtCloudSvrPort->value();
    AskAccount(host, port, [this, host, port](const TAccountAnswer &aAnswer) {
        QString entry;
        // The hosted panel has no account list, so the entry is dropped and only the message and
        // the effect on FCommit remain.
        FCommit.TakeAccountAnswer(aAnswer, host, port, true, entry);
    });
}

void TAppConfig::EnableConfig(bool aEnable)
{
    for (QWidget *w : std::initializer_list<QWidget *>{cbbSoftVer, edtDBHost, edtDBUser, edtDBPwd, edtDBName,
                                                       edtSvrHost, edtSvrPort, cbbSvrDB, lblSvrTest, lblCloudDBTest})
        w->setEnabled(aEnable);
}

// Locks what a running call was started with. chkDetailLog is in neither list and stays usable, as
// does lblNO, which has to stay live to end the wait.
void TAppConfig::EnableWaitInputs(bool aEnable)
{
    EnableConfig(aEnable);
    for (QWidget *w :
         std::initializer_list<QWidget *>{edtCloudDBSoftId, edtCloudDBRegName, edtCloudSvrHost, edtCloudSvrPort,
                                          edtCloudDBName, edtCloudDBId, chkCloudDBCloudRun, lblOK})
        w->setEnabled(aEnable);
}

void TAppConfig::ShowButtonsBusy(bool aBusy)
{
    // A disabled label button would keep its colours and look live.
    const TKvSkin &s = Skin();
    // A skin without a grey of its own (form_gray 0) gets 0x00C0C0C0 instead.
    for (TKvLabel *l : {lblSvrTest, lblCloudDBTest, lblOK})
        l->SetColor(aBusy ? (s.form_gray ? s.form_gray : 0x00C0C0C0) : s.button_defback);
}

namespace {

int LoginSeconds()
{
    // The cap of one day keeps the milliseconds within an int: 86400 * 1000 is 86,400,000, whereas
    // 3,000,000 seconds would overflow. A value of 0 passes through and means no limit.
    return qMin(DBLoginTimeout.load(), 86400);
}

} // namespace

// Joins the ended threads, locks the window, then starts a thread whose result comes back as a
// queued WaitDone with the id of this wait. aWork must hold its data by value or shared pointer,
// because it may outlive the window, and must not let an exception out, which would terminate the
// program.
void TAppConfig::StartWait(int aSeconds, std::function<void()> aWork, std::function<void()> aDone,
                           std::function<void()> aLate)
{
    // A call given up earlier ends by itself (an HTTP call within about a second of its abort, a
    // database login by its own time-out); only the threads that have ended are joined here.
    std::erase_if(FWaitThreads, [](TWaitThread &t) {
        if (!t.Ended->load())
            return false;
        // Ended is the last thing the thread sets, so this join does not hold up the UI.
        t.Thread.join();
        return true;
    });
    // The override cursor is a stack and EndWait pops once, so it must be pushed only when no wait
    // is running yet.
    if (!FWaiting) {
        EnableWaitInputs(false);
        ShowButtonsBusy(true);
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    FWaiting = true;
    FWaitDone = std::move(aDone);
    FWaitLate = std::move(aLate);
    // With the first wait as id 1, EndWait moves the counter to 2 and the next wait gets 3, so an
    // answer carrying 1 no longer matches.
    const quint64 id = ++FWaitId;
    // A new flag for each call: resetting a shared one would revive an earlier call that was told
    // to stop.
    FWaitAbort = std::make_shared<std::atomic<bool>>(false);
    if (aSeconds > 0)
        tmrWait->start(aSeconds * 1000);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // Captures the shared receiver and not this, since the window may be gone by the time the work
    // returns.
    std::thread t([receiver = FReceiver, id, abort = FWaitAbort, ended, work = std::move(aWork)] {
        {
            TNetAbortScope scope(*abort);
            work();
        }
        {
            // A window that went meanwhile is not there to hear; one that goes after this drops
            // the posted answer with itself.
            std::lock_guard<std::mutex> g(receiver->Lock);
            // The destructor clears Window under the same lock, so the window cannot vanish
            // between this test and the posting. The call is queued because WaitDone has to run on
            // the UI thread.
            if (TAppConfig *w = receiver->Window)
                QMetaObject::invokeMethod(
                    w, [w, id] { w->WaitDone(id); }, Qt::QueuedConnection);
        }
        ended->store(true);
    });
    FWaitThreads.push_back({std::move(t), ended});
}

// Drops the answer of a wait that has timed out or was given up. For a current one the callback is
// moved out before EndWait clears it and called afterwards, which allows it to start the next
// wait, as the account answer does with the trial connection on save.
void TAppConfig::WaitDone(quint64 aId)
{
    if (!FWaiting || aId != FWaitId)
        return;
    std::function<void()> done = std::move(FWaitDone);
    EndWait();
    if (done)
        done();
}

// Must be called only while a wait is running, since it pops one override cursor. It clears both
// callbacks, so a caller that still needs one has to move it out first.
void TAppConfig::EndWait()
{
    tmrWait->stop();
    // After a normal end the work has already returned; after a time-out or a cancel this tells
    // the call to stop.
    if (FWaitAbort)
        FWaitAbort->store(true);
    FWaiting = false;
    ++FWaitId; // a later answer of that call is dropped
    FWaitDone = nullptr;
    FWaitLate = nullptr;
    EnableWaitInputs(true);
    ShowButtonsBusy(false);
    QApplication::restoreOverrideCursor();
}

void TAppConfig::GiveUpWait()
{
    // Makes repeated calls harmless to the cursor stack: Esc, closing and the destructor may each
    // come here for the same wait. Neither callback runs.
    if (FWaiting)
        EndWait();
}

// The thread gets copies of host, port and database name and writes into a shared answer, so it
// reads nothing of FCommit. aTake is called on the UI thread with either the real answer or a
// failed one after the time limit.
void TAppConfig::AskAccount(const QString &aHost, int aPort, std::function<void(const TAccountAnswer &)> aTake)
{
    if (FWaiting)
        return;
    auto answer = std::make_shared<TAccountAnswer>();
    const int seconds = LoginSeconds();
    StartWait(
        seconds,
        [&service = FService, answer, aHost, aPort, dbName = FCommit.FDBName] {
            *answer = TAppConfigCommit::AskAccountServer(service, aHost, aPort, dbName);
        },
        [answer, aTake] { aTake(*answer); },
        [aTake, aHost, aPort, seconds] {
            // A fresh answer with Ok still false: the abandoned thread may yet write to the shared
            // one.
            TAccountAnswer late;
            late.Erro = QStringLiteral("账套服务器 %1:%2 在%3秒内没有应答").arg(aHost).arg(aPort).arg(seconds);
            aTake(late);
        });
}

// The thread reads *aPlan, so the plan must not change once this is called. A time-out goes
// through Commit as a failed trial, the same path as a refused login.
void TAppConfig::TrySaveConnection(std::shared_ptr<TAppConfigPlan> aPlan)
{
    auto trial = std::make_shared<TDBTrial>();
    const int seconds = LoginSeconds();
    // The driver's own time-out is the login time-out, and its text says where and why: the
    // window's limit comes after it, so that it does not hide that text.
    StartWait(
        seconds > 0 ? seconds + KTrialGrace : 0,
        [&service = FService, aPlan, trial] { *trial = TAppConfigCommit::TryConnection(service, *aPlan); },
        [this, aPlan, trial] {
            if (FCommit.Commit(*aPlan, *trial))
                SaveDone();
        },
        [this, aPlan, seconds] {
            TDBTrial late;
            late.Erro = TSqlServerAddress::Parse(aPlan->Host).Place() +
                        QStringLiteral(" 在 %1 秒内没有应答：请检查服务器地址和端口、网络和防火墙").arg(seconds);
            FCommit.Commit(*aPlan, late);
        });
}

void TAppConfig::FormKeyDown(QKeyEvent *aKey, bool &aHandled)
{
    // During a wait Esc only cancels the call; it is marked handled and kept from the base class,
    // so the window stays open with its inputs.
    if (FWaiting && aKey->key() == Qt::Key_Escape) {
        GiveUpWait();
        aHandled = true;
        return;
    }
    TBaseForm::FormKeyDown(aKey, aHandled);
}

void TAppConfig::closeEvent(QCloseEvent *aEvent)
{
    // Comes before the base class so that the busy cursor, which applies to the whole application,
    // does not outlive the window.
    GiveUpWait();
    TBaseForm::closeEvent(aEvent);
}

// A snapshot of every panel, hidden ones included, with texts as typed and not trimmed. It holds
// no widget pointers, so the commit can work without the window.
TAppConfigInput TAppConfig::Inputs() const
{
    TAppConfigInput in;
    in.SoftVer = SelectedCode();
    in.ShownPanel = ShownPanel();
    in.DBHost = edtDBHost->text();
    in.DBUser = edtDBUser->text();
    in.DBPwd = edtDBPwd->text();
    in.DBName = edtDBName->text();
    in.SvrHost = edtSvrHost->text();
    in.SvrPort = edtSvrPort->value();
    in.SvrDBEntry = cbbSvrDB->currentIndex() >= 0 ? cbbSvrDB->currentText() : QString();
    in.CloudDBSoftId = edtCloudDBSoftId->text();
    in.CloudDBRegName = edtCloudDBRegName->text();
    in.CloudSvrHost = edtCloudSvrHost->text();
    in.CloudSvrPort = edtCloudSvrPort->value();
    in.CloudDBName = edtCloudDBName->text();
    in.CloudDBId = edtCloudDBId->text();
    in.CloudRun = chkCloudDBCloudRun->isChecked();
    return in;
}

// Runs the check in one call on the calling thread, without StartWait, so it returns only when the
// outcome is known. lblOKClick goes through the same commit in steps instead.
bool TAppConfig::GetConfig()
{
    const TAppConfigInput in = Inputs();
    FDBMode = TAppHelperCfg::GetSoftDBMode(in.SoftVer);
    if (FCommit.GetConfig(in))
        return true;
    FocusInput(FCommit.FocusControl);
    return false;
}

// The plan is shared because it outlives this function: the callbacks and the trial thread hold
// it. In direct mode it already has the typed connection; in modes 1 and 2 TakeAccount completes
// it from the answer before the trial starts.
void TAppConfig::lblOKClick()
{
    if (FWaiting)
        return;
    const TAppConfigInput in = Inputs();
    FDBMode = TAppHelperCfg::GetSoftDBMode(in.SoftVer);
    auto plan = std::make_shared<TAppConfigPlan>();
    if (!FCommit.CheckInput(in, *plan)) {
        FocusInput(FCommit.FocusControl);
        return;
    }
    if (!plan->NeedsAccount()) {
        TrySaveConnection(plan);
        return;
    }
    AskAccount(plan->AskHost, plan->SvrPort, [this, plan](const TAccountAnswer &aAnswer) {
        if (FCommit.TakeAccount(aAnswer, *plan))
            TrySaveConnection(plan);
    });
}

// Reached only after Commit succeeded, so AppVar and the working connection already have the new
// values; a failed write concerns the file alone and leaves FiResult unset.
void TAppConfig::SaveDone()
{
    if (!FService.CfgSave()) {
        // Open still, so that the user can make the file writable and save again.
        const QString text = QStringLiteral("保存设置失败，不能写入文件：") + TkvLib::IniFileName();
        TkvLib::Log(QStringLiteral("[软件设置] ") + text, true, 3);
        TkvLib::MsgBox(text, QStringLiteral("消息"));
        return;
    }
    FiResult = 1;
    close();
}

void TAppConfig::lblNOClick()
{
    // The first press during a wait only ends that wait; a second one closes the window.
    if (FWaiting) {
        GiveUpWait();
        return;
    }
    FiResult = 0;
    close();
}

} // namespace vantora
