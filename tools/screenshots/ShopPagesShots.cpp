/*
 * Runs the application service over a substitute back office, fills it with one sample shop and
 * renders the client's pages from that data. The pages read shared state, namely the AppHelper
 * global, AppVar and the shop object, so service, identity and seeding come before the first page
 * and are undone after the last. Each block brings its windows to a fixed state, mostly by
 * stopping the start timer and refreshing by hand, and passes them to aShoot. Orders and items are
 * left to other shooting functions, which get the same back office and identity.
 */
#include "tools/screenshots/ShopPagesShots.h"
#include "tools/screenshots/ItemsPagesShots.h"

#include "foundation/KvLibUtil.h"
#include "os/Paths.h"
#include "platform/OxaHelperUtil.h"
#include "sync/AppHelperUtil.h"
#include "tests/support/FakeBackOffice.h"
#include "tests/support/FakeBackOfficeData.h"
#include "tools/screenshots/ItemDialogsShots.h"
#include "tools/screenshots/OrderPageShots.h"
#include "tools/screenshots/ShotsUtil.h"
#include "windows/AppShopPagesUnit.h"
#include "windows/main/KvMainUnit.h"
#include "windows/members/OXAVipTypeBindExtUnit.h"
#include "windows/members/OXAVipUnit.h"
#include "windows/shop/OXABranchBindExtUnit.h"
#include "windows/shop/OXAOViewUnit.h"
#include "windows/shop/OXAPicksiteUnit.h"
#include "windows/signin/AppHelperServiceUtil.h"
#include "windows/system/OXAConfigUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QProgressBar>
#include <QTemporaryDir>

using namespace vantora;

namespace {

// This identity is used both for the seeded rows and for the signed-in shop; if the two differed,
// pages that select by it would find no rows.
const QString KMrch = QStringLiteral("4020112618");
const QString KShop = QStringLiteral("132508962");
constexpr int KPlat = 16, KSoftId = 600321;

// The tables must exist before rows go in, so the order of calls here matters.
void SeedShop(testsupport::FakeBackOffice &bo)
{
    testsupport::CreateClientTables(bo);
    testsupport::LoadBackOfficeData(bo);
    // The four leading values shared by the inserts below, already quoted:
    // 600321,16,'4020112618','132508962'. Each statement's column list therefore has to start with
    // soft_id, plat_id, mrch_id, shop_id.
    const QString keys = QStringLiteral("%1,%2,'%3','%4'").arg(KSoftId).arg(KPlat).arg(KMrch, KShop);
    bo.Seed(QStringLiteral(
                "insert into ecp_t_store(soft_id,plat_id,mrch_id,shop_id,store_id,store_name,tel,province_name,"
                "city_name,district_name,locate_detail,branch_no,branch_name,branch_store_no,branch_jh_no,"
                "branch_oper_id,branch_oper_name) values"
                "(%1,10001,'湖滨银泰店','0571-87001234','浙江省','杭州市','上城区','延安路258号','01','东门店','0101',"
                "'101','1101','王丽'),"
                "(%1,10002,'西溪印象城店','0571-88123456','浙江省','杭州市','余杭区','五常大道1号','02','西湖店',"
                "'0201','201','1201','李强'),"
                "(%1,10003,'滨江星光大道店','0571-86543210','浙江省','杭州市','滨江区','江南大道228号','','','','',"
                "'','')")
                .arg(keys));
    bo.Seed(
        QStringLiteral("insert into ecp_t_pickup_site(soft_id,plat_id,mrch_id,shop_id,site_id,site_name) values"
                       "(%1,20001,'湖滨银泰店自提点'),(%1,20002,'西溪印象城B1自提柜'),(%1,20003,'滨江星光大道服务台')")
            .arg(keys));
    // Orders are dated on the day of the run, seconds after midnight, so they belong to the
    // current day at whatever hour the tool runs.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Counts across the calls of order, not within one, which keeps order numbers unique: the 7 +
    // 23 + 2 orders run from 2024000000 to 2024000031.
    int n = 0;
    const auto order = [&](int aStatus, int aDelivery, const QString &aRefund, int aCount) {
        for (int i = 0; i < aCount; ++i, ++n)
            bo.Seed(QStringLiteral("insert into ecp_t_order(soft_id,plat_id,mrch_id,shop_id,store_id,order_no,"
                                   "order_status,delivery_status,order_date,receiver_date,soft_refund_no) values(%1,0,"
                                   "'%2',%3,%4,'%5 00:00:01','%5 00:00:02','%6')")
                        .arg(keys, QStringLiteral("2024%1").arg(n, 6, 10, QLatin1Char('0')))
                        .arg(aStatus)
                        .arg(aDelivery)
                        .arg(today, aRefund));
    };
    order(1, 0, QString(), 7);
    order(2, 2, QString(), 23);
    order(3, 1, QStringLiteral("TH01"), 2);
}

// The number is plain Latin text, but the name is Chinese and has to be decoded as UTF-8. The list
// takes ownership of the new type.
void AddNetType(TOXAVipTypeList &aList, const char *aNo, const char *aName)
{
    auto t = std::make_unique<TOXAVipType>();
    t->Ftype_no = QString::fromLatin1(aNo);
    t->Ftype_name = QString::fromUtf8(aName);
    aList.Flist.push_back(std::move(t));
}

} // namespace

void ShootShopPages(const std::function<void(QWidget *, const QString &)> &aShoot)
{
    // Declared first, so the folder is removed last, after the objects that may use it as the
    // program folder are gone.
    QTemporaryDir dir;
    os::SetProgramDirOverride(dir.path() + QLatin1Char('/'));
    // Declared before the helper, whose data module works on a connection from it, so it outlives
    // that connection.
    testsupport::FakeBackOffice bo;
    TAppHelperEnv env;
    env.DM = std::make_unique<TAppDM>(bo.NewConnection(), nullptr);
    auto helper = std::make_unique<TAppHelper>(std::move(env));
    // The global is set before Init and stays a plain pointer; helper remains the owner.
    AppHelper = helper.get();
    AppHelper->Init();
    AppVar->Plat.id = KPlat;
    AppVar->SoftId.SetValue(KSoftId);
    // May be null, so both the filling here and the clearing at the end are guarded.
    TOXAShop *shop = TOxaHelper::PlatShop(KPlat);
    if (shop) {
        shop->Fmrch_id = KMrch;
        shop->Fshop_id = KShop;
        shop->Fshop_name = QStringLiteral("Kavoro旗舰店（杭州）");
    }
    {
        // The lock covers just these connection settings and is released at the end of the block,
        // before the connection is made.
        const auto g = AppVar->Lock();
        AppVar->DBHost = QStringLiteral("192.168.1.20,1433");
        AppVar->DBUser = QStringLiteral("kvuser");
        AppVar->DBPwd = QStringLiteral("sample");
        AppVar->DBName = QStringLiteral("kv_chain");
    }
    QString erro;
    AppDM->CheckAndConn(erro);
    SeedShop(bo);
    // Nothing here may wait for an operator.
    QStringList boxes;
    // Messages are collected instead of shown and questions are answered with false, so a modal
    // box cannot stop the run. The handler refers to the local boxes and is removed before the
    // function returns.
    TkvLib::SetMsgBoxHandlers([&](const QString &aMsg, const QString &) { boxes << aMsg; },
                              [](const QString &, const QString &, const QString &) { return false; });
    {
        // The main window as the sign-in leaves it, on the shop overview.
        RegisterShopPages();
        // The version is global to the application, so it is put back once the main window has
        // been shot.
        const QString savedVersion = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QStringLiteral(VANTORA_VERSION));
        TAppHelperService service(*AppHelper);
        TKvMain main(service);
        main.show();
        if (auto *overview = qobject_cast<TOXAOView *>(main.CurrTabForm())) {
            // Stopped and refreshed by hand, so the overview has its data before the first
            // picture.
            overview->tmrStart->stop();
            overview->RefreshData();
        }
        main.OnMainAppHint(0, QStringLiteral("[10:42:15] 拉取微盟旺铺店铺门店成功. "));
        aShoot(&main, QStringLiteral("main_overview"));
        main.OnMainAppHint(KeptOrdersHintType,
                           QStringLiteral("有1个订单待存储（按单号重取中，存入前不转入收银系统），订单[12845290302]："
                                          "更新订单明细到数据库失败：[执行]String or binary data would be truncated."));
        aShoot(&main, QStringLiteral("main_kept"));
        // A refund kept apart, named as the pull names it.
        SeedUnreadRefund(bo, KMrch, KShop, KPlat, KSoftId);
        QString noteErro;
        main.OnMainAppHint(KeptOrdersHintType, AppHelper->KeptOrdersNote(KPlat, KMrch, KShop, noteErro));
        aShoot(&main, QStringLiteral("main_kept_refund"));
        bo.Seed(QStringLiteral("delete from ecp_t_refund_refetch"));
        main.OnMainAppHint(ClockNoteHintType, QStringLiteral("本机时钟比网店平台快3分12秒，请校准本机时钟"));
        aShoot(&main, QStringLiteral("main_clock"));
        // Clears the factories under tags 1 to 5, so later windows do not start from this
        // registration.
        for (int tag = 1; tag <= 5; ++tag)
            TKvMain::SetPageFactory(tag, nullptr);
        QCoreApplication::setApplicationVersion(savedVersion);
    }
    {
        TOXAOView page;
        OpenForShot(page, 898, 484);
        aShoot(&page, QStringLiteral("shop_overview"));

        // Has page as its parent and is declared after it, so it is destroyed first and the parent
        // does not delete a stack object.
        TOXABranchBindExt bind(&page);
        // These four values match the seeded store 10001: branch 01, store 0101, till 101 and
        // operator 1101.
        bind.FBranchNo = QStringLiteral("01");
        bind.FStoreNo = QStringLiteral("0101");
        bind.FPosNo = QStringLiteral("101");
        bind.FOperId = QStringLiteral("1101");
        bind.show();
        bind.tmrStart->stop();
        bind.RefreshData();
        aShoot(&bind, QStringLiteral("branch_bind"));

        TOXAPicksite sites(nullptr);
        OpenForShot(sites, 557, 450);
        aShoot(&sites, QStringLiteral("picksite"));
    }
    ShootOrderPage(bo, KMrch, KShop, KPlat, KSoftId, aShoot);
    {
        // Set before the page is constructed, so the page can read them when it opens.
        AppVar->PushItemStockFlag.SetValue(1);
        AppVar->PullOrderFlag.SetValue(1);
        AppVar->PushItemStockStore.SetValue(QStringLiteral("10001"));
        AppVar->PushItemStockExpStyle.SetValue(3);
        AppVar->PushItemStockExpValue.SetValue(0.9);
        TOXAConfig page;
        OpenForShot(page, 898, 484);
        page.cbbPushItemStockBranchStore->setCurrentIndex(1);
        aShoot(&page, QStringLiteral("sync_settings"));
    }
    {
        TOXAVip page;
        AddNetType(page.FNetVipTypeList, "LV1", "普通会员");
        AddNetType(page.FNetVipTypeList, "LV2", "银卡会员");
        AddNetType(page.FNetVipTypeList, "LV3", "金卡会员");
        OpenForShot(page, 898, 484);
        // value(3) gives null when there is no such frame, in which case the shot is taken without
        // a click.
        if (TKvListViewItem *gold = page.FUnlineVIPTypeView->ItemFrames().value(3))
            gold->FrameClick();
        aShoot(&page, QStringLiteral("member_import"));

        page.ShowHintPanel(QStringLiteral("正在上传线下会员，请稍候..."), 0);
        page.ShowHintDetail(QStringLiteral("上传会员：V0003 林芳[1/1]..."));
        // A fixed range with its value at the maximum gives a full, still bar, where a busy
        // indicator would look different in each run.
        page.ActivityIndicator->setRange(0, 1);
        page.ActivityIndicator->setValue(1);
        aShoot(&page, QStringLiteral("member_upload"));
        page.HideHintPanel(false);

        TOXAVipTypeBindExt bind(&page);
        for (const auto &t : page.FNetVipTypeList.Flist)
            bind.cbbNetType->addItem(t->Ftype_no + QLatin1Char(' ') + t->Ftype_name, t->Ftype_no);
        // Index 2 is the third type added above, LV3.
        bind.cbbNetType->setCurrentIndex(2);
        bind.show();
        aShoot(&bind, QStringLiteral("member_type_bind"));
        // Confirming with nothing chosen brings up the dialog's hint for the second picture.
        bind.cbbNetType->setCurrentIndex(-1);
        bind.lblOKClick();
        aShoot(&bind, QStringLiteral("member_type_bind_hint"));
    }
    ShootItemDialogs(aShoot, bo, KSoftId, KPlat, KMrch, KShop);
    ShootItemsPages(bo, KSoftId, KMrch, KShop, aShoot);
    TkvLib::SetMsgBoxHandlers(nullptr, nullptr);
    if (shop) {
        // The shop object comes from a static lookup and is not owned here, so the sample identity
        // is wiped from it.
        shop->Fmrch_id.clear();
        shop->Fshop_id.clear();
        shop->Fshop_name.clear();
    }
    // The global is cleared after the helper is destroyed, so code running during its destruction
    // still finds AppHelper set.
    helper.reset();
    AppHelper = nullptr;
    os::SetProgramDirOverride(QString());
}
