/*
 * Builds the client's windows one after another over canned data and hands each to the caller's
 * callback to be pictured. TSampleService takes the place of the account server and the database,
 * and TWaitingService holds one call open so that a waiting state can be caught. The scenes share
 * the global AppVar, which points at a local sample object while they run, and a program folder
 * redirected to a temporary directory. Each scene has a block of its own, so its windows are gone
 * before the next scene starts and before the shared service and sample data are destroyed. The
 * globals are put back at the end.
 */
#include "tools/screenshots/ClientWindowsShots.h"

#include "foundation/KvLibUtil.h"
#include "foundation/ui/MsgBoxUnit.h"
#include "os/Paths.h"
#include "sync/AppVariableUtil.h"
#include "sync/DMUnit.h"
#include "windows/listview/KvListViewUnit.h"
#include "windows/listview/KvSwichBoxUnit.h"
#include "windows/main/AppFlowUnit.h"
#include "windows/main/KvMainUnit.h"
#include "windows/main/OXADailogUnit.h"
#include "windows/main/OXAModFormUnit.h"
#include "windows/signin/AbandonedWaitsUtil.h"
#include "windows/signin/AppConfigUnit.h"
#include "windows/signin/AppLoginUnit.h"

#include <QApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace vantora;

namespace {

// Canned answers of a signed-in shop; nothing is sent anywhere.
class TSampleService : public IAppWindowsService
{
public:
    // Read from AppVar at each call, so a scene that changes AppVar->SoftVer between two shots
    // changes this answer too.
    QString SoftVer() const override { return AppVar->SoftVer; }
    void SetSoftId(int) override {}
    int PlatId() const override { return AppVar->Plat.id; }
    bool GetSoftDBConnect(QString &) override { return true; }
    bool DBUpgrader(QString &) override { return true; }
    bool ECPShopAuthor(int, bool, QString &) override { return true; }
    qint64 CurrTokenBusinessId() const override { return 4020112618; }
    bool ECPPlatSave(int, QString &) override { return true; }
    bool ECPShopInfo(int, const QString &, QString &) override { return true; }
    QString CurrShopId() const override { return QStringLiteral("132508962"); }
    bool ECPShopStore(int, const QString &, const QString &, QString &) override { return true; }
    TDateTime GetTransDate(int, const QString &, const QString &, const QString &) override { return TDateTime(); }
    bool SetTransDate(int, const QString &, const QString &, const QString &, TDateTime, QString &) override
    {
        return true;
    }
    bool ECPItemCategoryDownload(int, const QString &, QString &) override { return true; }
    bool ECPItemClassifyDownload(int, const QString &, const QString &, QString &) override { return true; }
    bool ECPExpressInfo(int, const QString &, QString &) override { return true; }
    bool ECPPickupSiteDownload(int, const QString &, const QString &, QString &) override { return true; }
    // The three database calls answer false and leave their output parameters, the error text
    // included, as the caller passed them.
    bool SoftGetDBParam(const QString &, int, const QString &, QString &, int &, QString &, QString &, QString &,
                        QString &, QString &) override
    {
        return false;
    }
    bool TestDBConn(const QString &, const QString &, const QString &, const QString &, QString &) override
    {
        return false;
    }
    bool OpenMainDBConn(const QString &, const QString &, const QString &, const QString &, QString &) override
    {
        return false;
    }
    void SetHintReceiver(QObject *, TAppHintReceiver aReceiver) override { Receiver = std::move(aReceiver); }
    // Receiver stays set here, so it may be called only while the window that registered it still
    // exists.
    void ClearHintReceiver(QObject *) override {}
    bool CfgSave() override { return true; }
    void CfgDBLoad(const QString &) override {}
    QString CurrShopName() const override { return QStringLiteral("Kavoro旗舰店（南山店）"); }
    QString CurrShopLogo() const override { return QString(); }

    TAppHintReceiver Receiver;
};

// An account server that has taken the request and not answered yet.
class TWaitingService : public TSampleService
{
public:
    // Atomic because the scene sets it on its own thread while the blocked call polls it on
    // another. On the scene's thread the call would never return, since Release is set only after
    // lblSvrTestClick has come back.
    std::atomic<bool> Release{false};
    bool SoftGetDBParam(const QString &, int, const QString &, QString &, int &, QString &, QString &, QString &,
                        QString &, QString &aErro) override
    {
        // Polls every 10 ms, so the call ends shortly after Release is set and never by itself.
        while (!Release)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        aErro = QStringLiteral("released");
        return false;
    }
};

// The box as it appears over a window: both rendered, the box centred on the window.
void ShootBoxOver(QWidget *aWindow, TMsgBox *aBox, const QString &aName,
                  const std::function<void(QWidget *, const QString &)> &aShoot)
{
    aWindow->show();
    aBox->show();
    // Showing a widget posts further events such as layout and paint, and handling those may post
    // more, hence several rounds before the grab.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QPixmap shot = aWindow->grab();
    {
        // A window 400 wide and a box 300 wide put the box at x = 50; a box larger than the window
        // gets a negative offset and is cropped. The block ends the painter before shot is copied
        // into the label.
        QPainter p(&shot);
        p.drawPixmap((shot.width() - aBox->width()) / 2, (shot.height() - aBox->height()) / 2, aBox->grab());
    }
    aBox->hide();
    aWindow->hide();
    // aShoot takes a widget and not a picture, so the composed pixmap is wrapped in a label of
    // exactly its size.
    QLabel view;
    view.setPixmap(shot);
    view.setFixedSize(shot.size());
    aShoot(&view, aName);
}

// Derives from TKvObject so that pointers to it fit into a TKvDataList and ShowData can get the
// record back from the base pointer.
struct ROrderRow : TKvObject
{
    ROrderRow(QString aNo, QString aBuyer, QString aTime, QString aState, double aAmount)
        : No(std::move(aNo))
        , Buyer(std::move(aBuyer))
        , Time(std::move(aTime))
        , State(std::move(aState))
        , Amount(aAmount)
    {}
    QString No, Buyer, Time, State;
    double Amount;
};

// A row of the sample list: an online order.
class TOrderRow : public TKvListViewItem
{
public:
    // Two lines of text in two columns at fixed places. Both right-hand labels end at x = 430 and
    // are right-aligned, so amounts and states line up from row to row.
    explicit TOrderRow(QWidget *aParent)
        : TKvListViewItem(aParent)
    {
        lblNo = new QLabel(pnlListViewItem);
        lblNo->setGeometry(14, 6, 260, 22);
        lblInfo = new QLabel(pnlListViewItem);
        lblInfo->setGeometry(14, 30, 260, 20);
        lblAmount = new QLabel(pnlListViewItem);
        lblAmount->setGeometry(280, 6, 150, 22);
        lblAmount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lblState = new QLabel(pnlListViewItem);
        lblState->setGeometry(280, 30, 150, 20);
        lblState->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont small = font();
        small.setPointSize(9);
        lblInfo->setFont(small);
        lblState->setFont(small);
        QPalette p = lblInfo->palette();
        p.setColor(QPalette::WindowText, widgets::QtColor(0x00808080));
        lblInfo->setPalette(p);
        QPalette sp = lblState->palette();
        sp.setColor(QPalette::WindowText, widgets::QtColor(Skin().form_spec_font));
        lblState->setPalette(sp);
    }
    // The second line ends at 30 + 20 = 50, which leaves the same 6 pixels below as above the
    // first. Keep this in step with the geometry in the constructor.
    static int GetHeight() { return 56; }
    void ShowData(TKvObject *pData) override
    {
        // Without a record all four labels are emptied, so a row that is shown again does not keep
        // the text of an earlier order.
        const auto *r = TakeRecord<const ROrderRow>(pData, {});
        lblNo->setText(r ? QStringLiteral("订单号：") + r->No : QString());
        lblInfo->setText(r ? r->Buyer + QStringLiteral("  ") + r->Time : QString());
        lblAmount->setText(r ? QStringLiteral("¥ ") + QString::number(r->Amount, 'f', 2) : QString());
        lblState->setText(r ? r->State : QString());
    }

private:
    QLabel *lblNo, *lblInfo, *lblAmount, *lblState;
};

// Everything is computed from the index, so the pictures are the same on each run. For i = 7 the
// number is "102088012399" (88012350 + 49), the buyer the second one (7 % 6 = 1), the time 10:14,
// the state the fourth (7 % 4 = 3) and the amount 39.9 + 87.5 = 127.4.
QList<ROrderRow> SampleOrders()
{
    const char *const buyers[] = {"张女士 138****6621", "李先生 139****0218", "王女士 186****7735",
                                  "陈先生 135****4409", "刘女士 150****9152", "赵先生 177****3368"};
    const char *const states[] = {"待发货", "已发货", "待自提", "已完成"};
    QList<ROrderRow> list;
    for (int i = 0; i < 23; ++i)
        list.append({QStringLiteral("1020%1").arg(88012350 + i * 7), QString::fromUtf8(buyers[i % 6]),
                     QStringLiteral("2026-12-16 %1:%2")
                         .arg(9 + i / 6, 2, 10, QLatin1Char('0'))
                         .arg(i * 2 % 60, 2, 10, QLatin1Char('0')),
                     QString::fromUtf8(states[i % 4]), 39.9 + i * 12.5});
    return list;
}

// Assigns only the fields listed here; a second call on the same object leaves its other fields as
// earlier scenes left them.
void SetSampleAppVar(TAppVar &v)
{
    v.SoftVer = QStringLiteral("20101");
    v.SoftVerName = QStringLiteral("连锁经营管理系统");
    v.Plat = {16, QStringLiteral("WMWP"), QStringLiteral("微盟旺铺"), QStringLiteral("https://www.weimob.com")};
    v.SvrHost = QStringLiteral("192.168.1.20");
    v.SvrPort = 9011;
    v.SvrDBTitle = QStringLiteral("总部帐套");
    v.SvrDBName = QStringLiteral("kv_chain");
    v.DBHost = QStringLiteral("192.168.1.20,1433");
    v.DBName = QStringLiteral("kv_chain");
    v.CloudDBSoftId = QStringLiteral("600321");
    v.CloudDBRegName = QStringLiteral("深圳市可沃零售有限公司");
    v.CloudDBName = QStringLiteral("kv_cloud_600321");
    v.CloudDBId = QStringLiteral("17");
    v.CloudDBCloudRun = 1;
}

} // namespace

// Needs a running QApplication and its GUI thread. The widgets passed to aShoot are locals of
// their scenes, so aShoot must be done with the pointer when it returns; it may get the same
// window several times in different states.
void ShootClientWindows(const std::function<void(QWidget *, const QString &)> &aShoot)
{
    // The sign-in window reads and writes its account in a configuration file of its own here.
    QTemporaryDir dir;
    os::SetProgramDirOverride(dir.path() + QLatin1Char('/'));
    const QString savedVersion = QCoreApplication::applicationVersion();
    // A window that asks Qt for the application's version gets the client's and not this tool's.
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTORA_VERSION));
    TkvLib::IniWrite(QStringLiteral("Login"), QStringLiteral("SoftId"), QStringLiteral("800123"));
    TkvLib::IniWrite(QStringLiteral("Login"), QStringLiteral("SavePassword"), 0);

    auto var = std::make_unique<TAppVar>();
    // AppVar only borrows the object that var owns, so the old pointer has to be back in place
    // before var is destroyed at the end of this function.
    TAppVar *savedVar = AppVar;
    AppVar = var.get();
    SetSampleAppVar(*var);
    TSampleService service;

    {
        TAppLogin login(service);
        aShoot(&login, QStringLiteral("login"));
        // The running and failed states are set by hand on the window's own controls; no sign-in
        // takes place. The password text stays for both later shots.
        login.edtPwd->setText(QStringLiteral("********"));
        login.show();
        login.lblOK->setEnabled(false);
        login.lblConfig->setEnabled(false);
        login.lblAuthor->setEnabled(false);
        login.ShowLoginHint(QStringLiteral("正在加载店铺门店..."));
        aShoot(&login, QStringLiteral("login_running"));
        // Shown again so that the window is up for the next state, whatever the callback did to
        // its visibility.
        login.show();
        login.ShowLoginHint(QStringLiteral("数据库帐套连接失败：[Microsoft][ODBC Driver]用户 'kvuser' 登录失败。"));
        login.lblOK->setEnabled(true);
        login.lblConfig->setEnabled(true);
        login.lblAuthor->setEnabled(true);
        aShoot(&login, QStringLiteral("login_failed"));
    }
    {
        TAppConfig config(service);
        aShoot(&config, QStringLiteral("config_account_server"));
        // Both settings pictures come from one window, with SoftVer switched in the shared AppVar
        // between them. It is set back right after, since the later scenes read the same object.
        AppVar->SoftVer = QStringLiteral("30101");
        aShoot(&config, QStringLiteral("config_hosted"));
        AppVar->SoftVer = QStringLiteral("20101");
        // The box belongs to this scene and goes before the window it is drawn over. ShootBoxOver
        // shows it with show(), so nothing waits for somebody to click it away.
        std::unique_ptr<TMsgBox> box(
            CreateMessageBox(QStringLiteral("连接服务器[127.0.0.1,9011]成功！"), QStringLiteral("消息")));
        ShootBoxOver(&config, box.get(), QStringLiteral("config_with_msgbox"), aShoot);
    }
    {
        // "测试连接" while the account server has not answered.
        TWaitingService waiting;
        // A global that other scenes share; it is put back only after the last abandoned call has
        // ended.
        const int timeout = DBLoginTimeout;
        DBLoginTimeout = 0;
        {
            TAppConfig config(waiting);
            config.show();
            // The order matters: the click starts the call, the shot is taken while it hangs,
            // GiveUpWait frees the window from it, and only then does Release let it return.
            // Released before the shot, the answer could replace the waiting state.
            config.lblSvrTestClick();
            aShoot(&config, QStringLiteral("config_testing"));
            config.GiveUpWait();
            waiting.Release = true;
        }
        // The window does not wait for the call it gave up; the service it runs on must outlive it.
        while (TAbandonedWaits::AnyRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        DBLoginTimeout = timeout;
    }
    {
        // A first start: nothing configured yet.
        TAppVar fresh;
        AppVar = &fresh;
        TAppConfig config(service);
        aShoot(&config, QStringLiteral("config_first_start"));
        // fresh is a local of this block, so AppVar must leave it before the block ends.
        AppVar = var.get();
        SetSampleAppVar(*var);
    }
    {
        TKvMain main(service);
        main.show();
        // Calls the receiver directly, in place of a background job that reports a hint. The main
        // window must have registered it through SetHintReceiver by now.
        service.Receiver(0, QStringLiteral("[10:42:15] 同步微盟旺铺商品SKU库存成功."));
        aShoot(&main, QStringLiteral("main"));
    }
    {
        TAppFlow flow;
        flow.show();
        // Called by hand, so the timer's work is done before the shot without waiting for the
        // event loop to fire it.
        flow.tmrStartTimer();
        aShoot(&flow, QStringLiteral("flow_from_login"));
        // The handlers do nothing; that they are set is the difference between this picture and
        // the one before.
        flow.OnStoreLink = [](QObject *) {
        };
        flow.OnItemLink = [](QObject *) {
        };
        flow.OnOrderLink = [](QObject *) {
        };
        flow.show();
        flow.tmrStartTimer();
        aShoot(&flow, QStringLiteral("flow_from_main"));
    }
    {
        // The list view is given pointers into orders, so orders is declared before host, outlives
        // it, and must not grow or shrink while the view exists.
        QList<ROrderRow> orders = SampleOrders();
        QWidget host;
        host.resize(462, 295 + 32);
        TKvListView *view = TKvListView::New(
            QStringLiteral("lvOrders"), &host, true, true, true, 0,
            [&orders](TKvDataList &aList, QString &, int &, QString &) {
                // Cleared first, so that loading again replaces the rows and does not double them.
                aList.clear();
                for (ROrderRow &o : orders)
                    aList.append(&o);
            },
            nullptr, nullptr, nullptr);
        view->Init<TOrderRow>();
        view->PageAdapter(2, true);
        aShoot(&host, QStringLiteral("listview"));

        QWidget empty;
        empty.resize(462, 200);
        // This list loads through the second callback, which reports its failure by an empty list,
        // aCode 0 and the message in aInfo.
        TKvListView *failed = TKvListView::New(
            QStringLiteral("lvFailed"), &empty, true, false, true, 1, nullptr,
            [](TKvDataList &aList, int &, QString &, int &aCode, QString &aInfo) {
                aList.clear();
                aCode = 0;
                aInfo = QStringLiteral("查询订单失败：数据库连接已断开");
            },
            nullptr, nullptr);
        failed->Init<TOrderRow>();
        failed->Adapter(true);
        aShoot(&empty, QStringLiteral("listview_failed"));
    }
    {
        QWidget host;
        host.resize(240, 60);
        host.setAutoFillBackground(true);
        // host is the parent of both switches and deletes them. The first keeps the state Init
        // gives it, the second is checked afterwards.
        auto *off = new TKvSwichBox(&host);
        off->move(10, 9);
        off->Init(true);
        auto *on = new TKvSwichBox(&host);
        on->move(130, 9);
        on->Init(true);
        on->SetChecked(true);
        aShoot(&host, QStringLiteral("switch"));
    }
    {
        TOXAModForm page;
        page.SetClientSize(898, 484);
        page.show();
        page.ShowHintPanel(QStringLiteral("正在下载线上订单，请稍候..."), 0);
        page.ShowHintDetail(QStringLiteral("已下载 2 / 5 页，共 86 单"));
        aShoot(&page, QStringLiteral("page_hint"));
    }
    {
        TOXADailog dialog;
        dialog.SetTitle(QStringLiteral("同步商品库存"));
        dialog.show();
        dialog.ShowLoad(QStringLiteral("正在同步第 3 / 12 个商品的库存..."));
        // The lines are plain UTF-8 bytes and need fromUtf8. The last one reports a failure, so
        // the log shows both outcomes.
        for (const char *line : {"开始同步，共 12 个商品", "商品[6901234567890]同步库存成功",
                                 "商品[6901234567891]同步库存成功", "商品[6901234567892]同步库存失败：SKU不存在"})
            dialog.ShowLoadLog(QString::fromUtf8(line));
        aShoot(&dialog, QStringLiteral("dialog_loading"));
    }
    // Undone while var and dir still exist; both are destroyed on return, and neither AppVar nor
    // the program folder may point at them then.
    AppVar = savedVar;
    os::SetProgramDirOverride(QString());
    QCoreApplication::setApplicationVersion(savedVersion);
}
