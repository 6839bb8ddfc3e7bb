// The shop-kind adapter through the facade, against the fake platform's shop-kind data: the neutral
// objects it makes, its paged pulls, and the order and refund pulls, which never report success
// with part of their window.
#include "foundation/KvLibUtil.h"
#include "platform/OxaHelperUtil.h"
#include "platform/OxaHelperWMWPUtil.h"
#include "tests/platform/PlatformFixture.h"
#include "tests/support/AllPages.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace vantora;
using namespace platformtest;
using testsupport::FakePlatform;
using testsupport::TRecordedRequest;
using testsupport::TScriptedReply;

// QStringLiteral builds its data at compile time and takes a literal alone. The case tables below
// therefore keep their texts as const char* and turn them into QString with fromUtf8 when they are
// used.
#define S(x) QStringLiteral(x)

namespace {

// Put in front of a path that has no slash, see Path() in the fixture. The other constants are
// full paths and are used as they stand.
const QString KMember = S("WPMemberCard/MemberOpenPlatformService/");
const QString KStores = S("wangpu/shop/FullInfoGetShopInfoPaging");
const QString KGoods = S("wangpu/Spu/FullInfoGet");
const QString KOrders = S("wangpu/Order/FullInfoGetPaging");
const QString KReturns = S("wangpu/returnorder/GetPaging");
constexpr int WP = TOxaHelper::PlatWP;

// A body that is no JSON object gives an empty object here, and a missing key then reads as 0, ""
// or false. Tests that care about the exact body compare the raw text instead.
QJsonObject BodyOf(const TRecordedRequest &aReq)
{
    return QJsonDocument::fromJson(aReq.Body).object();
}

// Without a time it gives midnight, so At(2024, 2, 1) as the end of a window means the very start
// of that day.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return TDateTime::FromDate(QDate(y, mo, d), QTime(h, mi, s));
}

// Gives each test an adapter that is already initialised and authorised against the fake platform,
// with clock, ticks and page pauses under the test's control. Tests script replies with On() or
// ServeWPPages, call the TOxaHelper facade, then look at the neutral objects and at the requests
// the fake recorded.
struct WPAdapterTest : PlatformFixture
{
    // Usable only while the facade holds the adapter: SetAdapter(WP, nullptr) in the destructor
    // ends its life. Tests need it for state that the facade does not show, such as the time of
    // the last token refresh.
    TOxaWMWPHelper *wp = nullptr; // owned by the facade
    // Milliseconds of each pause the adapter asked for between pages, in order. Nothing sleeps, so
    // a paged test runs at full speed and can still check that the pause was requested.
    QList<int> pauses;

    // The order matters: the time sources and the pause hook go in before the adapter is handed
    // over, and PlatInit comes before GetAuthor, which trades a code issued by the fake for an
    // authorisation. The checks are EXPECT because ASSERT returns from the function, which a
    // constructor does not allow.
    WPAdapterTest()
    {
        auto a = std::make_unique<TOxaWMWPHelper>();
        a->SetClock(&clock);
        a->SetTickSource(&ticks);
        // The hook captures this fixture, so the adapter must not outlive it; the destructor sees
        // to that.
        a->SetPagePause([this](int aMs) { pauses.append(aMs); });
        // Taken before the move below, after which a is empty.
        wp = a.get();
        TOxaHelper::SetAdapter(WP, std::move(a));
        // This is the "now" that mapped objects carry when the platform gives no readable date,
        // and tests compare with it exactly.
        clock.Set(QDateTime(QDate(2024, 3, 1), QTime(9, 30)));
        QString erro;
        EXPECT_EQ(TOxaHelper::PlatInit(WP, 0, QString(), QString(), erro), 1) << erro.toStdString();
        EXPECT_EQ(TOxaHelper::GetAuthor(WP, fake.IssueCode(), erro), 1) << erro.toStdString();
    }
    // The facade's adapters are static and outlast a test. The adapter holds pointers to the
    // clock, the ticks and this fixture, so it is removed here, while all of them still exist.
    ~WPAdapterTest() override { TOxaHelper::SetAdapter(WP, nullptr); }

    // Lets tests name member calls briefly: "GetMemberInfo" becomes
    // "WPMemberCard/MemberOpenPlatformService/GetMemberInfo", while "wangpu/Carrier/Get" has a
    // slash and stays as it is. On() and To() both go through it, so a reply and its recorded
    // requests are always found under the same name.
    static QString Path(const QString &aPath) { return aPath.contains(QLatin1Char('/')) ? aPath : KMember + aPath; }
    void On(const QString &aPath, const TScriptedReply &aReply) { fake.OnApi(Path(aPath), aReply); }
    QList<TRecordedRequest> To(const QString &aPath)
    {
        return fake.Server().RequestsTo(FakePlatform::ApiPath(Path(aPath)));
    }
    // Page numbers in the order they were requested, repeats included. A request without page_no
    // shows up as 0 and is not left out, so an unpaged call cannot go unnoticed in a comparison.
    QList<int> PagesAsked(const QString &aPath)
    {
        QList<int> pages;
        for (const auto &r : To(aPath))
            pages.append(BodyOf(r).value(S("page_no")).toInt());
        return pages;
    }
    // Drives a whole order pull: AllPages calls the facade for one page at a time and gathers the
    // rows in aList. The window ends at 18:05:09 so that the request text also shows zero-padded
    // minutes and seconds.
    int Pull(TOXAOrderList &aList, QString &aErro)
    {
        TOxaOrderPull pull(S("4002"), S("S1"), At(2024, 1, 31, 8), At(2024, 1, 31, 18, 5, 9));
        return testsupport::AllPages(pull, aList, aErro, [](auto &aPull, auto &aPage, QString &aPageErro) {
            return TOxaHelper::OrderPull(WP, aPull, aPage, aPageErro);
        });
    }
    // The same loop for refunds, over a window that runs from midnight to midnight.
    int PullRefunds(TOXARefundOrderList &aList, QString &aErro)
    {
        TOxaRefundPull pull(S("4002"), S("S1"), At(2024, 1, 31), At(2024, 2, 1));
        return testsupport::AllPages(pull, aList, aErro, [](auto &aPull, auto &aPage, QString &aPageErro) {
            return TOxaHelper::RefundOrderPull(WP, aPull, aPage, aPageErro);
        });
    }
};

} // namespace

// ---- shop, stores, carriers ------------------------------------------------------------------------

TEST_F(WPAdapterTest, StoresOverTwoPagesFollowTheHeadStore)
{
    // The shop's own record is loaded first because the head store is made from it: its phone and
    // address reappear below in the first row. The key is spelled "shop_phpne" in the reply and
    // has to be read that way.
    On(S("wangpu/Shop/Get"), FakePlatform::Envelope("{\"shop_id\":\"S1\",\"shop_phpne\":\"0571-9\","
                                                    "\"shop_address\":\"总部大楼\"}"));
    QString erro;
    ASSERT_EQ(TOxaHelper::GetShopInfo(WP, S("4002"), erro), 1) << erro.toStdString();
    fake.ServeWPPages(KStores, FakePlatform::WPStores(25));
    TOXAStoreList list;
    ASSERT_EQ(TOxaHelper::GetShopStore(WP, S("4002"), S("S1"), list, erro), 1) << erro.toStdString();
    // 25 stores from the platform plus the head store in front.
    ASSERT_EQ(list.Flist.size(), 26u);
    // The platform gives 20 rows a page, so 25 stores take two requests. The single pause of 30
    // lies between them; none follows the last page.
    EXPECT_EQ(PagesAsked(KStores), (QList<int>{1, 2}));
    EXPECT_EQ(pauses, QList<int>{30});

    const TOXAStore &head = *list.Flist[0];
    EXPECT_EQ(head.Fplat_id, 16);
    // The merchant and shop ids are those passed to GetShopStore.
    EXPECT_EQ(head.Fmrch_id, S("4002"));
    EXPECT_EQ(head.Fshop_id, S("S1"));
    EXPECT_EQ(head.Fstore_id, 0);
    EXPECT_EQ(head.Fstore_name, S("总店"));
    EXPECT_EQ(head.Fstore_type, 1);
    EXPECT_EQ(head.Fbusiness_time, S("00:00-23:59"));
    EXPECT_EQ(head.Fbusiness_workdate, S("1,2,3,4,5,6,7"));
    EXPECT_FALSE(head.Fis_headstore);
    EXPECT_TRUE(head.Fis_onbusiness && head.Fis_payonline && head.Fis_payoffline && head.Fis_recommend);
    EXPECT_FALSE(head.Fis_onlyservice);
    EXPECT_EQ(head.Ftel, S("0571-9"));
    EXPECT_EQ(head.Flocate_detail, S("总部大楼"));
    // Three fields in one comparison: were one of them empty and the other two "0", the text would
    // be "00".
    EXPECT_EQ(head.Fprovince_id + head.Fcity_id + head.Fdistrict_id, S("000"));
    // Equality holds because the adapter reads the fixture's clock; the system time would never
    // match.
    EXPECT_EQ(head.Fcreate_date, TDateTime::FromQDateTime(clock.Now()));

    // A 64-bit platform id stays whole, never 0 (the head store's key).
    EXPECT_EQ(list.Flist[1]->Fstore_id, 5000000001LL);
    // Index 2 is the platform's second store, since the head store takes index 0.
    const TOXAStore &s = *list.Flist[2];
    EXPECT_EQ(s.Fstore_id, 1002);
    EXPECT_EQ(s.Fstore_name, S("门店2"));
    EXPECT_EQ(s.Fstore_acct, S("acct2"));
    EXPECT_EQ(s.Fstore_pwd, S("pw-store"));
    EXPECT_EQ(s.Fstore_type, 2);
    EXPECT_EQ(s.Fbusiness_time, S("08:00-22:00"));
    EXPECT_EQ(s.Fbusiness_workdate, S("1,2,3,4,5"));
    EXPECT_TRUE(s.Fis_onbusiness && s.Fis_payonline && s.Fis_recommend);
    EXPECT_FALSE(s.Fis_payoffline || s.Fis_onlyservice || s.Fis_headstore);
    EXPECT_EQ(s.Fprovince_id, S("33"));
    EXPECT_EQ(s.Fcity_id, S("3301"));
    EXPECT_EQ(s.Fdistrict_id, S("330106"));
    // The names come along with the ids, so a caller needs no region table to show the address.
    EXPECT_EQ(s.Fprovince_name + s.Fcity_name + s.Fdistrict_name, S("浙江杭州西湖"));
    EXPECT_EQ(s.Flocate_detail, S("文三路1号"));
    EXPECT_DOUBLE_EQ(s.Flongitude, 120.1);
    EXPECT_DOUBLE_EQ(s.Flatitude, 30.2);
    EXPECT_EQ(s.Fcreate_date, At(2024, 1, 5, 8, 3, 9));
    EXPECT_EQ(s.Fupdate_date, TDateTime::FromQDateTime(clock.Now())) << "an unreadable date is now";
    EXPECT_EQ(list.Flist[25]->Fstore_name, S("门店25"));
}

TEST_F(WPAdapterTest, AStoreThatCannotBeMappedOrAPageThatFailsEndsThePull)
{
    QList<QByteArray> stores = FakePlatform::WPStores(5);
    // Makes the third store's id text that is no number. The replacement looks for these exact
    // bytes, so it depends on how WPStores writes its rows and changes nothing if that text is not
    // there.
    stores[2].replace("\"shop_id\":\"1003\"", "\"shop_id\":\"x3\"");
    fake.ServeWPPages(KStores, stores);
    TOXAStoreList list;
    QString erro;
    EXPECT_EQ(TOxaHelper::GetShopStore(WP, S("4002"), S("S1"), list, erro), 0);
    // The message counts stores from 1, so the row at index 2 is reported as the third.
    EXPECT_TRUE(erro.startsWith(S("加载第3个门店出错："))) << erro.toStdString();

    // The first page is good and the second has no data. The 20 stores already read do not make
    // this a success, since a caller could not tell a partial list from a whole one.
    fake.ServeWPPages(KStores, FakePlatform::WPStores(25), {{2, FakePlatform::NullData()}});
    EXPECT_EQ(TOxaHelper::GetShopStore(WP, S("4002"), S("S1"), list, erro), 0);
    EXPECT_TRUE(erro.startsWith(S("获取店铺门店信息出错："))) << erro.toStdString();
    fake.ServeWPPages(KStores, FakePlatform::WPStores(25), {{1, FakePlatform::Error(80001, "invalid accesstoken")}});
    // A refused token gives a negative result here, while GetExpressList answers 0 to the same
    // reply. Callers that compare with 0 depend on this difference.
    EXPECT_LT(TOxaHelper::GetShopStore(WP, S("4002"), S("S1"), list, erro), 0);
    EXPECT_EQ(erro, S("店铺还未授权，请重新登录授权"));
}

TEST_F(WPAdapterTest, CarriersAndTheRejectedTokenRule)
{
    // The second and third carriers have no name, yet they still have to give rows: the count
    // below is 3.
    On(S("wangpu/Carrier/Get"), FakePlatform::Envelope("[{\"carrier_code\":\"SF\",\"carrier_name\":\"顺丰\"},"
                                                       "{\"carrier_code\":\"YTO\"},{\"carrier_code\":\"ZTO\"}]"));
    TOXAExpressList list;
    QString erro;
    ASSERT_EQ(TOxaHelper::GetExpressList(WP, list, erro), 1) << erro.toStdString();
    ASSERT_EQ(list.Flist.size(), 3u);
    EXPECT_EQ(list.Flist[0]->Fplat_id, 16);
    EXPECT_EQ(list.Flist[0]->Fexp_no, S("SF"));
    EXPECT_EQ(list.Flist[0]->Fexp_name, S("顺丰"));
    EXPECT_TRUE(list.Flist[0]->Fexp_man.isEmpty() && list.Flist[0]->Fexp_tel.isEmpty());
    EXPECT_EQ(list.Flist[2]->Fexp_no, S("ZTO"));

    // Makes sure that authorising in the fixture has set the time, so that the 0 checked at the
    // end can only come from the rejected token.
    ASSERT_GT(wp->WP()->FLastRefreshTokenTime.Value(), 0);
    On(S("wangpu/Carrier/Get"), FakePlatform::Error(80001, "invalid accesstoken"));
    EXPECT_EQ(TOxaHelper::GetExpressList(WP, list, erro), 0);
    EXPECT_EQ(erro, S("店铺还未授权，请重新登录授权"));
    // A rejected token resets the refresh time as well as failing the call, so the adapter no
    // longer counts the old token as freshly refreshed.
    EXPECT_EQ(wp->WP()->FLastRefreshTokenTime.Value(), 0);
}

TEST_F(WPAdapterTest, PickupSites)
{
    // The region keys are spelled "provice_id" and "provice_name" in this reply, unlike the
    // neutral fields. The ids arrive as numbers and are kept as text.
    On(S("wangpu/SelfPickUp/Get"),
       FakePlatform::WPPage(1, 1,
                            {"{\"zt_id\":9,\"name\":\"自提1\",\"shop_time\":\"9-18\",\"status\":1,\"telephone\":\"1\","
                             "\"provice_id\":33,\"provice_name\":\"浙江\",\"city_id\":3301,\"city_name\":\"杭州\","
                             "\"area_id\":330106,\"area_name\":\"西湖\",\"address_detail\":\"路\",\"longitude\":1.5,"
                             "\"latitude\":2.5}"}));
    TOXAPickupSiteList list;
    QString erro;
    ASSERT_EQ(TOxaHelper::GetPickupSiteList(WP, S("4002"), S("S1"), list, erro), 1) << erro.toStdString();
    ASSERT_EQ(list.Flist.size(), 1u);
    const TOXAPickupSite &s = *list.Flist[0];
    EXPECT_EQ(s.Fsite_id, 9);
    EXPECT_EQ(s.Fsite_name, S("自提1"));
    // The reply names no store and no working days for a site, so these two fields stay at 0 and
    // empty.
    EXPECT_EQ(s.Fstore_id, 0);
    EXPECT_EQ(s.Fbusiness_time, S("9-18"));
    EXPECT_TRUE(s.Fbusiness_workdate.isEmpty());
    EXPECT_TRUE(s.Fis_use);
    EXPECT_EQ(s.Fprovince_id + s.Fprovince_name, S("33浙江"));
    EXPECT_EQ(s.Fdistrict_id + s.Fdistrict_name, S("330106西湖"));
    EXPECT_EQ(s.Flocate_detail, S("路"));
    EXPECT_DOUBLE_EQ(s.Flatitude, 2.5);
}

// ---- catalogue and goods ---------------------------------------------------------------------------

TEST_F(WPAdapterTest, GoodsGiveAnSpuRowAndOneRowPerSku)
{
    // The rows come out flat, each SPU followed by its SKUs: index 0 is SPU 71, 1 and 2 are its
    // two SKUs, and 4 is the SKU of the next SPU at index 3.
    fake.ServeWPPages(KGoods, FakePlatform::WPGoods());
    TOXAItemList list;
    QString erro;
    ASSERT_EQ(TOxaHelper::GetItemList(WP, S("4002"), S("S1"), list, erro), 1) << erro.toStdString();
    ASSERT_EQ(list.Flist.size(), 5u);
    const TOXAItem &spu = *list.Flist[0];
    EXPECT_EQ(spu.Fplat_id, 16);
    EXPECT_EQ(spu.Fshop_id, S("S1"));
    // 0 marks the SPU row and 1 a SKU row. The SPU row repeats its own id and code in the SKU
    // fields, so code that reads only Fsku_id and Fsku_code still finds a value.
    EXPECT_EQ(spu.Fsku_flag, 0);
    EXPECT_EQ(spu.Fspu_id, S("71"));
    EXPECT_EQ(spu.Fsku_id, S("71"));
    EXPECT_EQ(spu.Fspu_code, S("G1"));
    EXPECT_EQ(spu.Fsku_code, S("G1"));
    EXPECT_EQ(spu.Fsku_name, S("衬衫"));
    EXPECT_EQ(spu.Fcategory_id, S("C9"));
    EXPECT_EQ(spu.Fclassify_ids, S("5,6"));
    EXPECT_DOUBLE_EQ(spu.Fsku_stock_qty, 30);
    EXPECT_DOUBLE_EQ(spu.Fsale_price, 99.5);
    EXPECT_EQ(spu.Fspu_view_url, S("https://shop.example.test/71"));
    EXPECT_EQ(spu.Flast_down_date, TDateTime::FromQDateTime(clock.Now()));

    const TOXAItem &sku = *list.Flist[2];
    EXPECT_EQ(sku.Fsku_flag, 1);
    EXPECT_EQ(sku.Fspu_id, S("71"));
    EXPECT_EQ(sku.Fsku_id, S("712"));
    EXPECT_EQ(sku.Fspu_code, S("G1"));
    EXPECT_EQ(sku.Fsku_code, S("G1-B-M"));
    EXPECT_EQ(sku.Fspu_name, S("衬衫"));
    EXPECT_EQ(sku.Fsku_name, S("蓝/M")) << "the \"val\" keys read";
    EXPECT_DOUBLE_EQ(sku.Fsku_stock_qty, 20);
    EXPECT_DOUBLE_EQ(sku.Fsale_price, 109);
    // The view address belongs to the SPU row alone; SKU rows leave it empty.
    EXPECT_TRUE(sku.Fspu_view_url.isEmpty());
    EXPECT_EQ(list.Flist[1]->Fsku_name, S("红/L"));
    EXPECT_EQ(list.Flist[4]->Fsku_name, S("袜子")) << "no spec values: the SPU's name";

    // A shop without goods.
    On(KGoods, FakePlatform::NullData());
    // No data on the first page means that the shop has nothing to list: the call succeeds, says
    // so in erro and empties the list, which still held the five rows from above.
    ASSERT_EQ(TOxaHelper::GetItemList(WP, S("4002"), S("S1"), list, erro), 1);
    EXPECT_TRUE(list.Flist.empty());
    EXPECT_EQ(erro, S("请求返回数据为空"));
}

TEST_F(WPAdapterTest, CategoryChildrenFollowTheirParentAndAFailedChildKeepsThePlace)
{
    // Answers by the parent asked for, so one handler plays the whole tree. Parent "1" is the top
    // level, where A has two children, B fails, C gives an object where a list is needed, and D
    // has none.
    fake.Server().On(FakePlatform::ApiPath(S("wangpu/Category/Get")), [](const TRecordedRequest &r) {
        const QString pid = BodyOf(r).value(S("category_pid")).toString();
        if (pid == S("1"))
            return FakePlatform::Envelope("[{\"category_id\":\"A\",\"category_name\":\"甲\",\"category_pid\":\"1\"},"
                                          "{\"category_id\":\"B\",\"category_name\":\"乙\",\"category_pid\":\"1\"},"
                                          "{\"category_id\":\"C\",\"category_name\":\"丙\",\"category_pid\":\"1\"},"
                                          "{\"category_id\":\"D\",\"category_name\":\"丁\",\"category_pid\":\"1\"}]");
        if (pid == S("A"))
            return FakePlatform::Envelope("[{\"category_id\":\"A1\",\"category_name\":\"甲一\"},"
                                          "{\"category_id\":\"A2\",\"category_name\":\"甲二\"}]");
        if (pid == S("C")) // a reply that cannot be read
            return FakePlatform::Envelope("{\"category_id\":\"C1\"}");
        return pid == S("B") ? FakePlatform::Error(500, "busy") : FakePlatform::Envelope("[]");
    });
    TOXAItemCategoryList list;
    QString erro;
    // The failures below B and C do not fail the call: the top level was read, and both categories
    // stay in the list without children.
    ASSERT_EQ(TOxaHelper::GetItemCategoryList(WP, S("4002"), list, erro), 1) << erro.toStdString();
    QStringList got;
    for (const auto &c : list.Flist)
        got << c->Fcategory_id + S(":") + c->Fcategory_pid + S(":") + QString::number(c->Fsort);
    // Each entry reads id:parent:sort. Fsort is a running number over the finished list, so A, A1,
    // A2 take 0 to 2 and B goes on with 3; a failed child leaves no gap. The top parent "1"
    // becomes empty, and A1 gets its parent from the request, since its reply does not name one.
    EXPECT_EQ(got, (QStringList{S("A::0"), S("A1:A:1"), S("A2:A:2"), S("B::3"), S("C::4"), S("D::5")}));
    EXPECT_EQ(list.Flist[1]->Fcategory_name, S("甲一"));
}

TEST_F(WPAdapterTest, GroupsWithTheirChildrenAndAFailedChildAddsNothing)
{
    // Parent 0 is the top level with groups 5, 8 and 9. Group 8 answers with a bare array where an
    // object with page_data is expected, and 9 with an empty page.
    fake.Server().On(FakePlatform::ApiPath(S("wangpu/GoodsClassify/Get")), [](const TRecordedRequest &r) {
        const int pid = BodyOf(r).value(S("classify_pid")).toInt();
        if (pid == 0)
            return FakePlatform::Envelope("{\"page_data\":[{\"classify_id\":5,\"classify_pid\":0,\"classify_name\":"
                                          "\"上装\",\"sort\":7},{\"classify_id\":8,\"classify_pid\":0,"
                                          "\"classify_name\":\"下装\",\"sort\":8},{\"classify_id\":9,"
                                          "\"classify_pid\":0,\"classify_name\":\"鞋\",\"sort\":9}]}");
        if (pid == 8) // a reply that cannot be read
            return FakePlatform::Envelope("[{\"classify_id\":81}]");
        if (pid == 9)
            return FakePlatform::Envelope("{\"page_data\":[]}");
        // Meant for parent 5, but parent 6 would get it too. A walk that went one level deeper
        // would add group 6 again and break the count of 4 below.
        return FakePlatform::Envelope("{\"page_data\":[{\"classify_id\":6,\"classify_pid\":5,\"classify_name\":"
                                      "\"衬衫\",\"sort\":1}]}");
    });
    TOXAItemClassifyList list;
    QString erro;
    ASSERT_EQ(TOxaHelper::GetItemClassifyList(WP, S("4002"), S("S1"), list, erro), 1) << erro.toStdString();
    // The order is 5, its child 6, then 8 and 9.
    ASSERT_EQ(list.Flist.size(), 4u);
    EXPECT_EQ(list.Flist[2]->Fclassify_id, S("8"));
    EXPECT_EQ(list.Flist[3]->Fclassify_id, S("9"));
    EXPECT_EQ(list.Flist[0]->Fclassify_id, S("5"));
    // Parent 0 becomes an empty text, the neutral mark of a top group. Fsort is the platform's own
    // value here, 7 for the first row, and not a running number as for the categories.
    EXPECT_TRUE(list.Flist[0]->Fclassify_pid.isEmpty());
    EXPECT_EQ(list.Flist[0]->Fsort, 7);
    EXPECT_EQ(list.Flist[1]->Fclassify_id, S("6"));
    EXPECT_EQ(list.Flist[1]->Fclassify_pid, S("5"));
    EXPECT_EQ(list.Flist[1]->Fclassify_name, S("衬衫"));
}

// ---- members at creation, delivery, write-off ------------------------------------------------------

TEST_F(WPAdapterTest, VipAddSendsTheSexAsANumber)
{
    // Used by GetVipTypeList after the loop, not checked in it.
    On(S("GetMemberLevelSetting"),
       FakePlatform::Envelope("{\"level_detail_list\":[{\"level_code\":\"V1\",\"level_name\":\"普通\","
                              "\"discount\":95,\"growthvalue_from\":0}]}"));
    On(S("AddOfflineMember"), FakePlatform::Envelope("{\"customer_no\":\"N1\"}"));
    const struct
    {
        const char *sex;
        int sent;
    } cases[] = {{"女", 2}, {"男", 1}, {"", 0}};
    for (const auto &c : cases) {
        TOXAVipInfo v;
        v.Fvip_name = S("李");
        v.Fmobile = S("138");
        v.Fsex = QString::fromUtf8(c.sex);
        v.Flv_code = S("V1");
        QString erro;
        ASSERT_EQ(TOxaHelper::VipAdd(WP, &v, erro), 1) << erro.toStdString();
        // Each round posts to the same path and the record keeps them all, so the newest one is
        // taken.
        EXPECT_EQ(BodyOf(To(S("AddOfflineMember")).last()).value(S("sex")).toInt(), c.sent) << c.sex;
    }
    TOXAVipTypeList types;
    QString erro;
    ASSERT_EQ(TOxaHelper::GetVipTypeList(WP, types, erro), 1) << erro.toStdString();
    ASSERT_EQ(types.Flist.size(), 1u);
    EXPECT_EQ(types.Flist[0]->Ftype_no + types.Flist[0]->Ftype_name, S("V1普通"));
    EXPECT_EQ(types.Flist[0]->Fdiscount, 95);
    // A null object is refused with a text of its own; the caller gets a result and no crash.
    EXPECT_EQ(TOxaHelper::VipAdd(WP, nullptr, erro), 0);
    EXPECT_EQ(erro, S("待上传会员对象为空"));

    // A failed call leaves none of an earlier call's types behind.
    On(S("GetMemberLevelSetting"), FakePlatform::Error(500, "busy"));
    // types still holds the level from the successful call, which makes the emptiness checked next
    // a real result of this one.
    EXPECT_EQ(TOxaHelper::GetVipTypeList(WP, types, erro), 0);
    EXPECT_TRUE(types.Flist.empty());
}

TEST_F(WPAdapterTest, SelfFetchSendsTheFirstSiteTextGiven)
{
    On(S("wangpu/Order/Hx"), FakePlatform::Envelope("true"));
    QString erro;
    // Both a shop and a site are given, and hx_way takes the earlier argument. With the shop left
    // empty in the next call, the site moves up.
    ASSERT_EQ(TOxaHelper::OrderSelffetch(WP, S("WP1"), S("F1"), S("SHOP9"), S("SITE3"), QString(), erro), 1)
        << erro.toStdString();
    EXPECT_EQ(BodyOf(To(S("wangpu/Order/Hx")).last()).value(S("hx_way")).toString(), S("SHOP9"));
    ASSERT_EQ(TOxaHelper::OrderSelffetch(WP, S("WP1"), S("F1"), QString(), S("SITE3"), QString(), erro), 1);
    EXPECT_EQ(BodyOf(To(S("wangpu/Order/Hx")).last()).value(S("hx_way")).toString(), S("SITE3"));

    On(S("wangpu/Order/Hx"), FakePlatform::Error(80001, "invalid accesstoken"));
    EXPECT_EQ(TOxaHelper::OrderSelffetch(WP, S("WP1"), S("F1"), S("SHOP9"), QString(), S("站"), erro), 0);
    EXPECT_EQ(erro, S("店铺还未授权，请重新登录授权"));
}

// ---- orders ----------------------------------------------------------------------------------------

TEST_F(WPAdapterTest, OrdersOverTwoPagesAreMappedFieldByField)
{
    // 25 orders, named WP1 to WP25, which come as 20 and 5.
    fake.ServeWPPages(KOrders, FakePlatform::WPOrders());
    TOXAOrderList list;
    QString erro;
    ASSERT_EQ(Pull(list, erro), 1) << erro.toStdString();
    ASSERT_EQ(list.Flist.size(), 25u);
    EXPECT_EQ(PagesAsked(KOrders), (QList<int>{1, 2}));
    EXPECT_EQ(pauses, QList<int>{30});
    // The first request shows the window as the platform gets it: local time as "yyyy-MM-dd
    // HH:mm:ss", with leading zeros as in 18:05:09.
    const QJsonObject body = BodyOf(To(KOrders).first());
    EXPECT_EQ(body.value(S("shop_id")).toString(), S("S1"));
    EXPECT_EQ(body.value(S("update_begin_time")).toString(), S("2024-01-31 08:00:00"));
    EXPECT_EQ(body.value(S("update_end_time")).toString(), S("2024-01-31 18:05:09"));
    // The size was asserted above, so the index is in range. Order across the page border counts
    // too: WP21 has to follow WP20.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(list.Flist[i]->FOrder.Forder_no, S("WP") + QString::number(i + 1)) << "reply order";

    const TOXAOrder &o = *list.Flist[0];
    const TOXAOrderInfo &h = o.FOrder;
    EXPECT_EQ(h.Fplat_id, 16);
    EXPECT_EQ(h.Fmrch_id, S("4002"));
    EXPECT_EQ(h.Fshop_id, S("S1"));
    EXPECT_EQ(h.Fstore_id, 1001);
    EXPECT_EQ(h.Forder_source, S("微信"));
    EXPECT_EQ(h.Forder_type, S("1"));
    EXPECT_EQ(h.Forder_status, 1);
    EXPECT_EQ(h.Forder_status_desc, S("交易中"));
    EXPECT_EQ(h.Forder_flag, 2);
    EXPECT_EQ(h.Forder_flag_memo, S("加急"));
    EXPECT_EQ(h.Forder_remark, S("r1"));
    EXPECT_EQ(h.Forder_date, At(2024, 1, 31, 12));
    // The amounts of this order agree with each other: 100 less 10 discount, 0.5 for points and 5
    // for the coupon gives the 84.5 payable. The delivery fee of 6 is not part of that sum.
    EXPECT_DOUBLE_EQ(h.Forder_item_amt, 100);
    EXPECT_DOUBLE_EQ(h.Forder_discount, 10);
    EXPECT_EQ(h.Fvip_id, S("M1"));
    EXPECT_DOUBLE_EQ(h.Fvip_pay_amt, 0);
    EXPECT_EQ(h.Fvip_pay_integral, 50);
    EXPECT_DOUBLE_EQ(h.Fvip_pay_integral_amt, 0.5);
    EXPECT_EQ(h.Fcoupons_no, S("CP-1")) << "the coupon object's number";
    EXPECT_DOUBLE_EQ(h.Fcoupon_pay_amt, 5);
    EXPECT_EQ(h.Fpay_online, 1);
    EXPECT_EQ(h.Fpay_status, 1);
    EXPECT_DOUBLE_EQ(h.Fpayable_amt, 84.5);
    EXPECT_DOUBLE_EQ(h.Fpayment_amt, 84.5);
    EXPECT_EQ(h.Fpay_date, At(2024, 1, 31, 12, 1, 2));
    // The same platform id fills both customer fields.
    EXPECT_EQ(h.Fcust_id, S("oid-1"));
    EXPECT_EQ(h.Fcust_plat_id, S("oid-1"));
    EXPECT_EQ(h.Fcust_nick, S("张三"));
    EXPECT_EQ(h.Fsender_name + h.Fsender_tel + h.Fsender_addr, S("店0571仓"));
    EXPECT_EQ(h.Freceiver_name + h.Freceiver_tel + h.Freceiver_addr, S("张三138文三路2号"));
    EXPECT_EQ(h.Freceiver_prov + h.Freceiver_city + h.Freceiver_area, S("浙江杭州西湖"));
    // Orders leave a date empty when it is missing or unreadable, unlike stores and refunds, where
    // it becomes the current time. A made-up receipt or delivery time would look like a real
    // event.
    EXPECT_EQ(h.Freceiver_date, TDateTime()) << "an empty time is no date";
    EXPECT_EQ(h.Fdelivery_type, 1);
    EXPECT_EQ(h.Fdelivery_status, 0);
    EXPECT_EQ(h.Fdelivery_fee_type, S("0"));
    EXPECT_DOUBLE_EQ(h.Fdelivery_fee, 6);
    EXPECT_EQ(h.Fdelivery_date, TDateTime()) << "an unreadable time is no date";
    EXPECT_EQ(h.Fdelivery_company, S("顺丰"));
    EXPECT_EQ(h.Fdelivery_no, S("SF1"));
    // The carrier's name stands in for the delivery man as well, and no phone is given.
    EXPECT_EQ(h.Fdelivery_man, S("顺丰"));
    EXPECT_TRUE(h.Fdelivery_tel.isEmpty());
    EXPECT_EQ(h.Fzt_code + h.Fzt_qrcode + h.Fzt_shop_id, S("Z1QR8"));
    // A fresh pull leaves the refund fields and our own order number unset.
    EXPECT_TRUE(h.Frefund_no.isEmpty() && h.Frefund_status == 0 && h.Fsoft_order_no.isEmpty());
    EXPECT_EQ(h.Fcreate_date, At(2024, 1, 31, 12));
    EXPECT_EQ(h.Fupdate_date, At(2024, 1, 31, 12, 30));

    ASSERT_EQ(o.FOrderPay.size(), 1u);
    const TOXAOrderPay &p = *o.FOrderPay[0];
    EXPECT_EQ(p.Forder_no, S("WP1"));
    // The bars keep the parts apart, so text that slipped from one field into its neighbour would
    // show.
    EXPECT_EQ(p.Fpay_id + S("|") + p.Fpay_code + S("|") + p.Fpay_name + S("|") + p.Fpay_thirdno,
              S("P1|wxpay|微信支付|T1"));
    EXPECT_DOUBLE_EQ(p.Fpay_amt, 84.5);
    EXPECT_EQ(p.Fpay_date, At(2024, 1, 31, 12, 1, 2));

    ASSERT_EQ(o.FOrderDetail.size(), 2u);
    // The second line is the one with a return. Its amount is 2 pieces at 9, so 18.
    const TOXAOrderDetail &l = *o.FOrderDetail[1];
    EXPECT_EQ(l.Forder_no, S("WP1"));
    // The joined texts are "72" and "721", and below them "G2" and "G2-1".
    EXPECT_EQ(l.Fspu_id + l.Fsku_id, S("72721"));
    EXPECT_EQ(l.Fspu_code + l.Fsku_code, S("G2G2-1"));
    EXPECT_EQ(l.Fsku_name, S("袜子"));
    EXPECT_DOUBLE_EQ(l.Fsale_price, 9);
    EXPECT_DOUBLE_EQ(l.Fsub_qty, 2);
    EXPECT_DOUBLE_EQ(l.Fsub_price, 9);
    EXPECT_DOUBLE_EQ(l.Fsub_amt, 18);
    EXPECT_EQ(l.Freturn_id, S("31"));
    EXPECT_DOUBLE_EQ(l.Freturn_qty, 1);
    EXPECT_EQ(l.Freturn_type, 1);
    EXPECT_EQ(l.Freturn_status, 2);
    EXPECT_TRUE(l.Fsoft_return_id.isEmpty());
    EXPECT_EQ(o.FOrderDetail[0]->Fimg_uri, S("https://img.example.test/1.png"));
    EXPECT_EQ(o.FOrderDetail[0]->Fremark, S("红/L"));
}

TEST_F(WPAdapterTest, TheSpecialOrdersOfTheWindow)
{
    fake.ServeWPPages(KOrders, FakePlatform::WPOrders());
    TOXAOrderList list;
    QString erro;
    ASSERT_EQ(Pull(list, erro), 1) << erro.toStdString();
    // Counts from 1 like the order numbers, so order(3) is WP3 at index 2. The return type is
    // spelled out to give a reference into the list and not a copy.
    auto order = [&](int n) -> const TOXAOrder & {
        return *list.Flist.at(n - 1);
    };

    EXPECT_TRUE(order(2).FOrder.Fcoupons_no.isEmpty()) << "plain text is no coupon object";
    ASSERT_EQ(order(3).FOrderPay.size(), 1u);
    // Money paid from the member card appears both as a payment line of its own and as
    // Fvip_pay_amt on the order.
    EXPECT_EQ(order(3).FOrderPay[0]->Fpay_code, S("vipbalance"));
    EXPECT_EQ(order(3).FOrderPay[0]->Fpay_name, S("会员卡余额支付"));
    EXPECT_DOUBLE_EQ(order(3).FOrder.Fvip_pay_amt, 12.5);
    ASSERT_EQ(order(4).FOrderPay.size(), 1u);
    // A payment code without a known name keeps the code and gets the general name, so the payment
    // is not lost.
    EXPECT_EQ(order(4).FOrderPay[0]->Fpay_code, S("linepay"));
    EXPECT_EQ(order(4).FOrderPay[0]->Fpay_name, S("其他"));
    EXPECT_TRUE(order(5).FOrderPay.empty());
    // Nothing has been paid here, and the payable amount still shows what is due.
    EXPECT_DOUBLE_EQ(order(6).FOrder.Fpayment_amt, 0);
    EXPECT_DOUBLE_EQ(order(6).FOrder.Fpayable_amt, 84.5);
    // Missing nested parts read as nothing.
    EXPECT_TRUE(order(7).FOrderDetail.empty());
    EXPECT_TRUE(order(7).FOrder.Freceiver_prov.isEmpty());
    // The store id has to stay whole in orders too, or the order could not be matched with the
    // store from GetShopStore.
    EXPECT_EQ(order(8).FOrder.Fstore_id, 5000000001LL);
    EXPECT_EQ(order(2).FOrder.Forder_status_desc, S("交易成功"));
    EXPECT_EQ(order(3).FOrder.Forder_status_desc, S("交易关闭"));
    // A status without a text of its own gives an empty description; the pull goes on.
    EXPECT_TRUE(order(4).FOrder.Forder_status_desc.isEmpty());
}

TEST_F(WPAdapterTest, APullNeverEndsAsCompleteWithoutEveryPage)
{
    const QList<QByteArray> orders = FakePlatform::WPOrders();
    // The two lists share data until one is written to, so the change below leaves orders as it
    // was.
    QList<QByteArray> repeated = orders;
    // The count stays at 25 and each page has its proper size, so only comparing order numbers can
    // show that WP21 is missing: 24 different ones against a total of 25.
    repeated[20] = orders[19]; // WP20 again in place of WP21
    // Each case gives the rows, the replies that replace single pages, the result and the start of
    // the message. Page 2 should hold 25 - 20 = 5 rows, so 4 are too few, while the null row keeps
    // the count right and must be caught by its content. The page with total 26 and 6 rows is
    // sound in itself and fails only against the 25 of page 1. No data is a normal empty window on
    // page 1 but a failure on page 2.
    const struct
    {
        const char *name;
        QList<QByteArray> rows;
        QMap<int, TScriptedReply> pages;
        int result;
        const char *text;
    } cases[] = {
        {"later page fails", orders, {{2, FakePlatform::Error(500, "busy")}}, -1, "busy[500]"},
        {"later page has no data",
         orders,
         {{2, FakePlatform::NullData()}},
         -1,
         "下载微盟旺铺订单出错：第2页请求无数据"},
        {"later page is no page", orders, {{2, FakePlatform::Envelope("[]")}}, -1, "下载微盟旺铺订单出错："},
        {"later page is not JSON", orders, {{2, FakePlatform::NotJson()}}, -1, ""},
        {"later page is short",
         orders,
         {{2, FakePlatform::WPPage(25, 2, orders.mid(20, 4))}},
         -1,
         "下载微盟旺铺订单出错：第2页只返回4条，应为5条"},
        {"a row is null",
         orders,
         {{2, FakePlatform::WPPage(25, 2, QList<QByteArray>{"null"} + orders.mid(21, 4))}},
         -1,
         "下载微盟旺铺订单出错："},
        {"total changes",
         orders,
         {{2, FakePlatform::WPPage(26, 2, orders.mid(20, 6))}},
         -1,
         "下载微盟旺铺订单出错：分页期间记录总数由25变为26，请重新拉取"},
        {"a row repeated in place of another",
         repeated,
         {},
         -1,
         "下载微盟旺铺订单出错：共25条，只收到24条不同记录，请重新拉取"},
        {"rejected token on the first page",
         orders,
         {{1, FakePlatform::Error(80001, "invalid accesstoken")}},
         -1,
         "店铺还未授权，请重新登录授权"},
        {"empty window", orders, {{1, FakePlatform::NullData()}}, 1, "请求无数据"},
    };
    for (const auto &c : cases) {
        fake.ServeWPPages(KOrders, c.rows, c.pages);
        TOXAOrderList list;
        QString erro;
        EXPECT_EQ(Pull(list, erro), c.result) << c.name;
        EXPECT_TRUE(erro.startsWith(QString::fromUtf8(c.text))) << c.name << ": " << erro.toStdString();
        // The list is checked on success alone. After -1 a caller should not rely on what it
        // holds.
        if (c.result == 1) {
            EXPECT_TRUE(list.Flist.empty()) << c.name;
        }
    }
}

// The kind's lock is held for one page at a time: a shop authorised between two pages would give
// the later pages, so the pull ends there and is pulled again.
TEST_F(WPAdapterTest, AnAuthorisationBetweenTwoPagesEndsThePull)
{
    fake.ServeWPPages(KOrders, FakePlatform::WPOrders());
    // The first round has no new authorisation and shows that the second page is otherwise read
    // normally, so the failure in the second round has just one cause.
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again);
        // The pull is driven by hand, since Pull() runs through all pages and leaves no place to
        // authorise between two of them.
        TOxaOrderPull pull(S("4002"), S("S1"), At(2024, 1, 31, 8), At(2024, 1, 31, 18, 5, 9));
        TOXAOrderList page;
        QString erro;
        ASSERT_EQ(TOxaHelper::OrderPull(WP, pull, page, erro), 1) << erro.toStdString();
        // 20 of 25 orders are read, so a second page is due.
        ASSERT_TRUE(pull.More());
        if (again) {
            ASSERT_EQ(TOxaHelper::GetAuthor(WP, fake.IssueCode(), erro), 1) << erro.toStdString();
        }
        // The record keeps the requests of both rounds, so only the difference counts. It is 0
        // after a new authorisation: the pull is refused before anything is sent, and no page of
        // another shop can reach the list.
        const qsizetype asked = To(KOrders).size();
        EXPECT_EQ(TOxaHelper::OrderPull(WP, pull, page, erro), again ? -1 : 1) << erro.toStdString();
        EXPECT_EQ(To(KOrders).size() - asked, again ? 0 : 1);
        if (again) {
            EXPECT_EQ(erro, S("网店授权在拉取期间已变更，本次拉取作废，请重新拉取"));
            // A loop that runs while More() is true therefore stops here; the caller has to start
            // a new pull.
            EXPECT_FALSE(pull.More());
        }
    }
}

TEST_F(WPAdapterTest, ARowListedTwiceAcrossPagesIsKeptOnce)
{
    // Page 2 holds WP20 again in front of WP21 to WP25, as happens when a row moves between pages
    // during a pull. That makes 26 rows received, 25 of them different, which matches the total,
    // so the pull succeeds.
    QList<QByteArray> page2 = FakePlatform::WPOrders().mid(20);
    page2.prepend(FakePlatform::WPOrders()[19]);
    fake.ServeWPPages(KOrders, FakePlatform::WPOrders(), {{2, FakePlatform::WPPage(25, 2, page2)}});
    TOXAOrderList list;
    QString erro;
    ASSERT_EQ(Pull(list, erro), 1) << erro.toStdString();
    ASSERT_EQ(list.Flist.size(), 25u);
    // The second WP20 is dropped and WP21 takes its place at index 20.
    EXPECT_EQ(list.Flist[20]->FOrder.Forder_no, S("WP21"));
}

TEST_F(WPAdapterTest, RefundsWithTheirStatusesStored)
{
    QList<QByteArray> rows;
    // Platform statuses 1 to 11, one per row, so that the whole mapping can be read off a single
    // list.
    const int statuses[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // order_detail_id differs from row to row, and it is what becomes the refund number: row 0
    // gives "900".
    for (int i = 0; i < 11; ++i)
        rows.append("{\"order_no\":\"WP" + QByteArray::number(i) +
                    "\",\"order_detail_id\":" + QByteArray::number(900 + i) +
                    ",\"return_type\":2,\"return_status\":" + QByteArray::number(statuses[i]) +
                    ",\"return_amount\":12.5,\"reason\":\"破损\",\"carrier_name\":\"顺丰\",\"expressno\":\"SF9\","
                    "\"create_time\":\"2024-01-31 10:00:00\",\"update_time\":\"\"}");
    fake.ServeWPPages(KReturns, rows);
    TOXARefundOrderList list;
    QString erro;
    ASSERT_EQ(PullRefunds(list, erro), 1) << erro.toStdString();
    ASSERT_EQ(list.Flist.size(), 11u);
    QList<int> stored;
    for (const auto &r : list.Flist)
        stored.append(r->Frefund_status);
    // Read by position: platform statuses 1, 2, 4 and 10 are stored as 1; 3, 6 and 7 as 6; 5 as 3;
    // 9 as 7; 8 and 11 stay as they are. Stored values are shared with the neutral refund object,
    // so a change here changes what its readers see.
    EXPECT_EQ(stored, (QList<int>{1, 1, 6, 1, 3, 6, 6, 8, 7, 1, 11}));
    const TOXARefundOrderDetail &d = *list.Flist[0];
    EXPECT_EQ(d.Fplat_id, 16);
    EXPECT_EQ(d.Fshop_id, S("S1"));
    EXPECT_EQ(d.Fstore_id, 0);
    EXPECT_EQ(d.Forder_no, S("WP0"));
    EXPECT_EQ(d.Frefund_no, S("900"));
    EXPECT_EQ(d.Frefund_type, S("2"));
    EXPECT_TRUE(d.Frefund_status_desc.isEmpty());
    EXPECT_EQ(d.Frefund_apply_date, At(2024, 1, 31, 10));
    // The update time is empty in these rows. Refunds take the current time for it, where an order
    // would keep no date.
    EXPECT_EQ(d.Frefund_date, TDateTime::FromQDateTime(clock.Now())) << "an unreadable time is now";
    EXPECT_DOUBLE_EQ(d.Frefund_amt, 12.5);
    EXPECT_EQ(d.Frefund_reason, S("破损"));
    EXPECT_EQ(d.Fret_delivery_company + d.Fret_delivery_no, S("顺丰SF9"));
    const QJsonObject body = BodyOf(To(KReturns).first());
    EXPECT_EQ(body.value(S("update_begin_time")).toString(), S("2024-01-31 00:00:00"));

    // A later page that fails fails the pull.
    QList<QByteArray> many;
    for (int i = 0; i < 25; ++i)
        many.append(rows[0].replace("\"order_detail_id\":900", "\"order_detail_id\":" + QByteArray::number(800 + i)));
    fake.ServeWPPages(KReturns, many, {{2, FakePlatform::Error(500, "busy")}});
    // The platform's message and code come through as they are, with no text about the pull in
    // front.
    EXPECT_EQ(PullRefunds(list, erro), -1);
    EXPECT_EQ(erro, S("busy[500]"));
}

// ---- members and coupons ---------------------------------------------------------------------------

TEST_F(WPAdapterTest, MemberQueries)
{
    // One member used for both the list and the single query, to show where the two mappings
    // differ. The card key is spelled "menbercard_id" in replies.
    const QByteArray member = "{\"customer_no\":\"N7\",\"menbercard_id\":\"C7\",\"customer_type\":\"V1\","
                              "\"name\":\"\",\"nickname\":\"小李\",\"phone\":\"138\",\"sex\":\"女\","
                              "\"birth_day\":1706673600,\"current_amount\":12.5,\"current_points\":30}";
    On(S("GetMemberInfoPageListAndTotal"), FakePlatform::Envelope("{\"total_count\":1,\"items\":[" + member + "]}"));
    TOXAVipList list;
    QString erro;
    ASSERT_EQ(TOxaHelper::GetVipList(WP, S("C7"), QString(), QString(), 1, 20, list, erro), 1) << erro.toStdString();
    ASSERT_EQ(list.Flist.size(), 1u);
    const TOXAVipInfo &v = *list.Flist[0];
    EXPECT_EQ(v.Fcard_no, S("C7"));
    EXPECT_EQ(v.Ftype_no, S("V1"));
    EXPECT_EQ(v.Flv_code, S("V1"));
    EXPECT_EQ(v.Fvip_name, S("小李")) << "the nick name when there is no name";
    EXPECT_EQ(v.Fmobile, S("138"));
    EXPECT_EQ(v.Fsex, S("女"));
    // 1706673600 is in seconds since 1970 and means 04:00 UTC on that day, so the expected text is
    // in UTC+8.
    EXPECT_EQ(v.Fbirthday, S("2024-01-31 12:00:00"));
    EXPECT_DOUBLE_EQ(v.Fbanlance, 12.5);
    EXPECT_EQ(v.Fpoints, 30);

    On(S("GetMemberInfo"), FakePlatform::Envelope(member));
    TOXAVipInfo one;
    ASSERT_EQ(TOxaHelper::GetVipInfo(WP, S("C7"), QString(), &one, erro), 1) << erro.toStdString();
    EXPECT_EQ(one.Fcard_no, S("C7"));
    // The list query fills the level from customer_type; the single query leaves it empty for the
    // same member.
    EXPECT_TRUE(one.Flv_code.isEmpty());
    // The request calls the card "menbercard_no", although the reply has it as "menbercard_id".
    EXPECT_EQ(BodyOf(To(S("GetMemberInfo")).last()).value(S("menbercard_no")).toString(), S("C7"));

    On(S("GetMemberInfo"), FakePlatform::Error(404, "member not found"));
    EXPECT_EQ(TOxaHelper::GetVipInfo(WP, S("C8"), QString(), &one, erro), 0);
    // Platform errors read as message and code in brackets.
    EXPECT_EQ(erro, S("member not found[404]"));
    EXPECT_EQ(TOxaHelper::GetVipInfo(WP, S("C8"), QString(), nullptr, erro), 0);
    EXPECT_EQ(erro, S("待查询会员对象为空"));
}

TEST_F(WPAdapterTest, MemberPostingsGoToTheMemberOfTheCard)
{
    // Callers know the card, but the platform posts to a customer number. Each posting below looks
    // the card C7 up here and sends N7.
    On(S("GetMemberInfo"), FakePlatform::Envelope("{\"customer_no\":\"N7\",\"menbercard_id\":\"C7\"}"));
    for (const char *p : {"ModifyMemberInfo", "ModifyMemberStatus", "ModifyMemberBalance", "AddMemberConsumeInfo",
                          "ModifyPointsRecord"})
        On(QString::fromLatin1(p), FakePlatform::Envelope("true"));
    QString erro;
    TOXAVipInfo v;
    v.Fcard_no = S("C7");
    v.Fmobile = S("138");
    v.Fvip_name = S("李");
    v.Fsex = S("男");
    v.Fbirthday = S("1990-05-06");
    ASSERT_EQ(TOxaHelper::VipModify(WP, &v, erro), 1) << erro.toStdString();
    const QJsonObject modify = BodyOf(To(S("ModifyMemberInfo")).last());
    EXPECT_EQ(modify.value(S("customer_no")).toString(), S("N7"));
    // On a change the sex goes as the text "1" inside member_property, whereas VipAdd sends a
    // number at the top level.
    EXPECT_EQ(modify.value(S("member_property")).toObject().value(S("USER_FORM_INFO_FLAG_SEX")).toString(), S("1"));

    ASSERT_EQ(TOxaHelper::VipFrozen(WP, S("C7"), erro), 1);
    // Freezing and unfreezing share one path and differ in this flag alone.
    EXPECT_TRUE(BodyOf(To(S("ModifyMemberStatus")).last()).value(S("isfrozen")).toBool());
    ASSERT_EQ(TOxaHelper::VipUnfrozen(WP, S("C7"), erro), 1);
    EXPECT_FALSE(BodyOf(To(S("ModifyMemberStatus")).last()).value(S("isfrozen")).toBool());

    ASSERT_EQ(TOxaHelper::VipRecharge(WP, S("C7"), S("F1"), 50, S("op"), S("top-up"), erro), 1);
    // The whole text is compared, which fixes the fixed fields and the order of the keys as well.
    // QJsonObject writes its keys sorted, so a body rebuilt with it would not match. The flow
    // number F1 travels as verify_id.
    EXPECT_EQ(QString::fromUtf8(To(S("ModifyMemberBalance")).last().Body),
              S("{\"customer_nos\":[\"N7\"],\"amount\":50,\"password\":\"\",\"recharge_type\":2,\"opreater\":\"op\","
                "\"remark\":\"top-up\",\"verify_id\":\"F1\",\"mulshopid\":0}"));
    ASSERT_EQ(TOxaHelper::VipConsume(WP, S("C7"), S("F2"), 10, 9, 8, 1, 0.5, 1, 0.25, 95, S("op"), S("r"), erro), 1);
    // Whole amounts are written without decimals, 10 and not 10.0, and fractions as 0.5 and 0.25.
    EXPECT_EQ(QString::fromUtf8(To(S("AddMemberConsumeInfo")).last().Body),
              S("{\"customer_nos\":[\"N7\"],\"total_amount\":10,\"real_amount\":9,\"balance\":8,\"cash\":1,\"point\":"
                "1,\"point_amount\":0.5,\"return_cash\":0.25,\"dis_count\":95,\"password\":\"\",\"datasource\":2,"
                "\"opreater\":\"op\",\"remark\":\"r\",\"verify_id\":\"F2\",\"mulshopid\":0}"));
    ASSERT_EQ(TOxaHelper::VipIntegral(WP, S("C7"), S("F3"), -5, S("op"), S("r"), erro), 1);
    const QJsonObject points = BodyOf(To(S("ModifyPointsRecord")).last());
    // A negative number takes points away, and the sign is sent unchanged.
    EXPECT_EQ(points.value(S("points")).toInt(), -5);
    EXPECT_EQ(points.value(S("transaction_mode")).toInt(), 15);

    // A member that is not found gets nothing posted.
    On(S("GetMemberInfo"), FakePlatform::Error(404, "member not found"));
    EXPECT_EQ(TOxaHelper::VipRecharge(WP, S("C9"), S("F4"), 50, S("op"), S(""), erro), 0);
    EXPECT_EQ(erro, S("member not found[404]"));
    // Still the one recharge from above: the failed lookup of C9 stopped the call before any money
    // was posted.
    EXPECT_EQ(To(S("ModifyMemberBalance")).size(), 1);
}

TEST_F(WPAdapterTest, MemberFlows)
{
    On(S("GetFlowRecordPageByAId"),
       FakePlatform::Envelope("{\"total_count\":1,\"items\":[{\"verify_id\":\"F1\",\"flow_amount\":50,"
                              "\"flow_mode_desc\":\"充值\",\"opreater\":\"op\",\"transaction_time\":1706673600}]}"));
    On(S("GetPointsRecordPageByAId"),
       FakePlatform::Envelope("{\"total_count\":1,\"items\":[{\"verify_id\":\"F3\",\"points\":-5,\"remark\":\"抵扣\","
                              "\"opreater\":\"op\",\"transaction_time\":1706673600}]}"));
    QString erro;
    TOXAVipRechargeList recharges;
    ASSERT_EQ(TOxaHelper::VipRechargeFlow(WP, S("C7"), S("2024-01-01"), S("2024-02-01"), 1, 20, recharges, erro), 1)
        << erro.toStdString();
    ASSERT_EQ(recharges.Flist.size(), 1u);
    EXPECT_EQ(recharges.Flist[0]->Fflow_no, S("F1"));
    EXPECT_DOUBLE_EQ(recharges.Flist[0]->Famount, 50);
    EXPECT_EQ(recharges.Flist[0]->Fmemo + recharges.Flist[0]->Foper_id, S("充值op"));
    EXPECT_EQ(recharges.Flist[0]->Foper_date, S("2024-01-31 12:00:00"));
    // Recharges and consumption are read from the same path and told apart by flow_mode in the
    // request, 2 here and 7 below. The fake gives both the same reply, so only the request can
    // show that the right kind was asked for.
    EXPECT_EQ(BodyOf(To(S("GetFlowRecordPageByAId")).last()).value(S("flow_mode")).toInt(), 2);

    TOXAVipConsumeList consumes;
    ASSERT_EQ(TOxaHelper::VipConsumeFlow(WP, S("C7"), S("2024-01-01"), S("2024-02-01"), 1, 20, consumes, erro), 1);
    ASSERT_EQ(consumes.Flist.size(), 1u);
    EXPECT_EQ(consumes.Flist[0]->Fflow_no, S("F1"));
    EXPECT_EQ(BodyOf(To(S("GetFlowRecordPageByAId")).last()).value(S("flow_mode")).toInt(), 7);

    TOXAVipIntegralList points;
    // This call takes no page number or size, unlike the two flows above.
    ASSERT_EQ(TOxaHelper::VipIntegralFlow2(WP, S("C7"), S("2024-01-01"), S("2024-02-01"), points, erro), 1);
    ASSERT_EQ(points.Flist.size(), 1u);
    EXPECT_EQ(points.Flist[0]->Fflow_no, S("F3"));
    EXPECT_EQ(points.Flist[0]->Fpoint, -5);
    // For points the memo is the record's remark; for recharges it is the description of the flow
    // mode.
    EXPECT_EQ(points.Flist[0]->Fmemo, S("抵扣"));
    EXPECT_EQ(points.Flist[0]->Foper_date, S("2024-01-31 12:00:00"));

    On(S("GetFlowRecordPageByAId"), FakePlatform::Envelope("{\"items\":7}"));
    // items is a number where a list is needed. That has to be an error, since an empty list would
    // read as a member without any flows.
    EXPECT_EQ(TOxaHelper::VipRechargeFlow(WP, S("C7"), S(""), S(""), 1, 20, recharges, erro), 0);
    EXPECT_TRUE(erro.startsWith(S("解析记录出错："))) << erro.toStdString();
}

namespace {

// 21 coupons over two pages; coupon 21 has 25 codes over two pages with "Q-Wanted" last, every
// other coupon one code of its own.
void ServeCoupons(FakePlatform &aFake, const TScriptedReply *aSecondCouponPage = nullptr)
{
    QList<QByteArray> coupons;
    // With 20 to a page, coupon 21 stands alone on page 2.
    for (int n = 1; n <= 21; ++n)
        coupons.append("{\"coupon_id\":" + QByteArray::number(n) + ",\"title\":\"券" + QByteArray::number(n) +
                       "\",\"coupon_type\":2,\"discount_desc\":\"满50减5\",\"condition_value\":50,"
                       "\"discount_amount\":5,\"discount_percent\":85,\"expire_starttime\":\"2024-01-01 00:00:00\","
                       "\"expire_endtime\":\"2024-12-31 23:59:59\"}");
    // Replaces page 2 of the coupon list when a reply is given, and leaves page 1 good.
    QMap<int, TScriptedReply> over;
    if (aSecondCouponPage)
        over.insert(2, *aSecondCouponPage);
    aFake.ServeWPPages(S("wangpu/coupon/GetCouponList"), coupons, over);
    // The codes need a handler of their own because the reply depends on coupon_id as well as
    // page_no.
    aFake.Server().On(FakePlatform::ApiPath(S("wangpu/coupon/GetCouponHouseList")), [](const TRecordedRequest &r) {
        const QJsonObject b = BodyOf(r);
        const int id = b.value(S("coupon_id")).toInt();
        const int page = b.value(S("page_no")).toInt();
        if (id != 21)
            return FakePlatform::WPPage(1, page, {"{\"coupon_no\":\"Q-" + QByteArray::number(id) + "\",\"status\":1}"});
        QList<QByteArray> codes;
        // The wanted code is number 25, written in lower case, and has the only status and use
        // time that differ.
        for (int n = 1; n <= 25; ++n)
            codes.append(n == 25 ? QByteArray("{\"coupon_no\":\"q-wanted\",\"status\":3,\"user_time\":"
                                              "\"2024-02-02 10:00:00\"}")
                                 : "{\"coupon_no\":\"Q-21-" + QByteArray::number(n) + "\",\"status\":1}");
        // Page 2 gives codes 21 to 25: mid(20, 20) stops at the end of the list. The total stays
        // 25 on both pages.
        return FakePlatform::WPPage(25, page, codes.mid((page - 1) * 20, 20));
    });
}

} // namespace

TEST_F(WPAdapterTest, CouponSearchGoesThroughEveryCouponPageAndCodePage)
{
    ServeCoupons(fake);
    TOXACoupon c;
    QString erro;
    // The code is asked for with blanks around it and in other letter case than the platform's
    // "q-wanted", so both must be ignored. It lies on the last code page of the last coupon, so a
    // search that stops early misses it.
    ASSERT_EQ(TOxaHelper::CouponCodeGet(WP, S(" Q-Wanted "), c, erro), 1) << erro.toStdString();
    // The trimmed code as asked for comes back, not the platform's spelling.
    EXPECT_EQ(c.Fcode, S("Q-Wanted"));
    EXPECT_EQ(c.Ftitle, S("券21"));
    EXPECT_EQ(c.Fctype, 2);
    EXPECT_EQ(c.Ftemplateid, S("21"));
    EXPECT_EQ(c.Fremark, S("满50减5"));
    EXPECT_DOUBLE_EQ(c.Fminamt, 50);
    EXPECT_EQ(c.Fgoodsrange, 1);
    EXPECT_DOUBLE_EQ(c.Fvalue, 5);
    // 85 percent is given as 8.5, the discount in tenths.
    EXPECT_DOUBLE_EQ(c.Fdiscount, 8.5);
    // Status and use time come from the code; title, values and validity come from its coupon.
    EXPECT_EQ(c.Fstatus, 3);
    EXPECT_EQ(c.Fbegindate, S("2024-01-01 00:00:00"));
    EXPECT_EQ(c.Fexpirydate, S("2024-12-31 23:59:59"));
    EXPECT_EQ(c.Fconsumedate, S("2024-02-02 10:00:00"));
    const QJsonObject first = BodyOf(To(S("wangpu/coupon/GetCouponList")).first());
    // The joined text is "-1", "1" and "-1". All three must be sent as strings, since toString
    // gives nothing for a JSON number.
    EXPECT_EQ(first.value(S("coupon_type")).toString() + first.value(S("coupon_status")).toString() +
                  first.value(S("coupon_send_type")).toString(),
              S("-11-1"));
    EXPECT_EQ(PagesAsked(S("wangpu/coupon/GetCouponList")), (QList<int>{1, 2}));

    On(S("wangpu/coupon/UseCoupon"), FakePlatform::Envelope("{\"is_success\":true}"));
    ASSERT_EQ(TOxaHelper::CouponCodeUse(WP, S("q-wanted"), S("op"), erro), 1) << erro.toStdString();
    // The caller passes just the code and the operator. The template number 21 and the amount 50
    // are taken from the coupon found by the search, so a code has to be found before it can be
    // used.
    EXPECT_EQ(QString::fromUtf8(To(S("wangpu/coupon/UseCoupon")).last().Body),
              S("{\"coupon_no\":\"q-wanted\",\"coupon_template_no\":\"21\",\"user_type\":5,\"amount\":50,"
                "\"zt_shop_id\":null,\"zt_shop_name\":\"\",\"shop_id\":null}"));

    EXPECT_EQ(TOxaHelper::CouponCodeGet(WP, S("Q-NONE"), c, erro), 0);
    EXPECT_EQ(erro, S("未找到该优惠券码信息"));
    EXPECT_EQ(TOxaHelper::CouponCodeUse(WP, S("Q-NONE"), S("op"), erro), 0);
    // Still the one use from above: an unknown code is never posted.
    EXPECT_EQ(To(S("wangpu/coupon/UseCoupon")).size(), 1);

    // Counts requests to all paths, so that any call made for the blank code would show.
    const int asked = int(fake.Requests().size());
    EXPECT_EQ(TOxaHelper::CouponCodeGet(WP, S("   "), c, erro), 0);
    EXPECT_EQ(erro, S("优惠券码不能为空"));
    EXPECT_EQ(int(fake.Requests().size()), asked) << "no request for a code of blanks";

    // A coupon page that fails is a failure, not "not found".
    const TScriptedReply busy = FakePlatform::Error(500, "busy");
    // The wanted code belongs to coupon 21 on the page that now fails. Saying "not found" would
    // make a cashier refuse a coupon that may be good.
    ServeCoupons(fake, &busy);
    EXPECT_EQ(TOxaHelper::CouponCodeGet(WP, S("Q-Wanted"), c, erro), 0);
    EXPECT_EQ(erro, S("busy[500]"));
}

// ---- registration ----------------------------------------------------------------------------------

TEST(OxaAdapterRegistration, BothKindsGetTheirAdapterAndAKindThatHasOneKeepsIt)
{
    testsupport::TempProgramDir dir;
    // A plain TEST without the fixture, so both kinds are cleared first and the result does not
    // depend on which tests ran before.
    TOxaHelper::SetAdapter(16, nullptr);
    TOxaHelper::SetAdapter(17, nullptr);
    QString erro;
    EXPECT_EQ(TOxaHelper::PlatInit(16, 0, QString(), QString(), erro), 0);
    // Without an adapter the facade answers with a failure and a text; it does not make an adapter
    // by itself.
    EXPECT_EQ(erro, S("逻辑接口未初始化"));

    TOxaHelper::RegisterAdapters();
    for (int kind : {16, 17}) {
        EXPECT_EQ(TOxaHelper::PlatInit(kind, 0, QString(), QString(), erro), 1) << kind << erro.toStdString();
        EXPECT_EQ(TOxaHelper::PlatShop(kind)->Fplat_id, kind);
    }
    // Registering again keeps the clients made.
    const TOXAShop *shop = TOxaHelper::PlatShop(16);
    TOxaHelper::RegisterAdapters();
    EXPECT_EQ(TOxaHelper::PlatShop(16), shop);
    // Each kind is freed while its adapter is still there, then the adapter is removed, so the
    // next test starts with none.
    for (int kind : {16, 17}) {
        EXPECT_EQ(TOxaHelper::PlatFree(kind, erro), 1);
        TOxaHelper::SetAdapter(kind, nullptr);
    }
}
