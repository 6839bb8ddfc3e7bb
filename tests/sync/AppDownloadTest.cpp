// The platform downloads: after each one the rows of its table are what the platform said, a
// repeated download changes nothing it should keep, and the first failure ends it (the item
// download alone goes past a refused row).
#include "os/Paths.h"
#include "tests/support/LogCapture.h"
#include "tests/sync/AppHelperFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using namespace vantora;
using namespace synctest;
using ::testing::_;
using ::testing::Invoke;
using testsupport::FakePlatform;
using testsupport::TScriptedReply;

// QStringLiteral builds the string at compile time, so this takes literals alone; a const char *
// from a case table goes through fromUtf8 or fromLatin1. It is defined after the includes so that
// no header sees a macro with such a short name.
#define S(x) QStringLiteral(x)

namespace {

// The platform's name as it appears in the progress hints of platform 17. Platform 16 reports
// under another name, as the last test shows.
const QString KEC = S("微盟智慧零售");

// Builds the body of a paged list. aTotal is written as given and not counted from aRows, so
// callers must keep the two in step. aExtra is pasted between two members and has to bring its own
// leading comma.
QByteArray Page(int aTotal, const QList<QByteArray> &aRows, const QByteArray &aExtra = QByteArray())
{
    return "{\"totalCount\":" + QByteArray::number(aTotal) + ",\"pageSize\":20,\"pageNum\":1" + aExtra +
           ",\"pageList\":[" + aRows.join(',') + "]}";
}

// Each test scripts the platform's replies on fake, puts earlier rows into the back office with
// bo.Seed, runs one of app's ECP downloads and then reads the tables back through Rows, as one
// string per row with its columns joined by "|". The progress messages collect in hints.
struct DownloadTest : AppHelperFixture
{
    // mrch is whatever the authorised shop carries, so expected rows and seeds insert it by arg;
    // shop is always "S1" in this fixture and may stand literally in SQL.
    QString mrch, shop;

    DownloadTest()
    {
        AuthoriseEC();
        QString erro;
        // EXPECT and not ASSERT, because ASSERT returns from the function it is in, which a
        // constructor does not allow.
        EXPECT_TRUE(AppDM->CheckAndConn(erro)) << erro.toStdString(); // as the sign-in leaves it
        mrch = app->CurrShop()->Fmrch_id;
        shop = S("S1");
    }
    // A scripted reply has to serve repeated requests, since the tests that run two rounds script
    // it once. Scripting a path again has to replace its reply; the logo test relies on that for
    // each of its cases.
    void On(const char *aPath, const TScriptedReply &aReply) { fake.OnApi(QString::fromLatin1(aPath), aReply); }

    // Goods of the smart-retail kind: each SPU id with its SKU ids.
    void ListGoods(const QList<QPair<QByteArray, QList<QByteArray>>> &aGoods)
    {
        // The list reply has just id, title and price of each SPU; the SKUs are in the detail
        // replies, which the download must fetch for each SPU.
        QList<QByteArray> rows;
        QMap<QString, QByteArray> details;
        for (const auto &[spu, skus] : aGoods) {
            // The title starts with 新 while SeedItem writes 旧 as the name, so a look at spu_name
            // tells whether a row was updated.
            rows.append("{\"goodsId\":\"" + spu + "\",\"title\":\"新" + spu + "\",\"minPrice\":9.9}");
            QList<QByteArray> skuRows;
            for (const QByteArray &id : skus) {
                // Backslashes are escaped before quotes. The other way round, the backslash added
                // for a quote would be doubled itself, and the quote would end the JSON string
                // early. S"3 is sent as S\"3 and S\4 as S\\4.
                const QByteArray sku = QByteArray(id).replace("\\", "\\\\").replace("\"", "\\\"");
                skuRows.append("{\"skuId\":\"" + sku + "\",\"outerSkuCode\":\"C" + sku +
                               "\",\"productTitle\":\"规格\",\"availableStockNum\":3,\"salePrice\":8.8}");
            }
            details[QString::fromLatin1(spu)] =
                "{\"goods\":{\"outerGoodsCode\":\"G" + spu + "\",\"skuList\":[" + skuRows.join(',') + "]}}";
        }
        On("ec/goods/queryGoodsList", FakePlatform::Envelope(Page(int(rows.size()), rows)));
        // The reply depends on the goodsId in the request, so a fixed reply won't do. details is
        // captured by value because the handler is called long after ListGoods has returned.
        fake.Server().On(FakePlatform::ApiPath(S("ec/goods/queryGoodsDetail")),
                         [details](const testsupport::TRecordedRequest &r) {
                             const QString id = QJsonDocument::fromJson(r.Body).object().value(S("goodsId")).toString();
                             // An SPU without scripted details gets an empty object, so the reply
                             // is still well formed but has no goods in it.
                             return FakePlatform::Envelope(details.value(id, "{}"));
                         });
    }
    // A row of ecp_t_item_info bound to a back-office item.
    void SeedItem(const char *aSpu, const char *aSku, int aFlag)
    {
        // aSku fills %5 in five places, so SKU S1 gets item_no IS1, item_subno NS1, item_name 品S1
        // and item_barcode BS1. With values that differ per row, a binding that moved to another
        // SKU would show up in Items().
        bo.Seed(
            S("insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,sku_id,sku_flag,spu_name,item_no,"
              "item_subno,item_name,item_barcode,prop_type,batch_no,color_no,cm_no) values(%1,17,'%2','%3','%4','%5',"
              "%6,'旧','I%5','N%5','品%5','B%5','3','P1','RED','XL')")
                .arg(KSoftId)
                .arg(mrch, shop, QString::fromLatin1(aSpu), QString::fromLatin1(aSku))
                .arg(aFlag));
    }
    QStringList Items()
    {
        // Sorting by sku_flag before sku_id puts the row of the SPU itself, flag 0, ahead of its
        // SKUs whatever their ids are.
        return Rows(S("select spu_id,sku_id,sku_flag,spu_name,item_no,item_subno,item_name,item_barcode,prop_type,"
                      "batch_no,color_no,cm_no from ecp_t_item_info order by spu_id,sku_flag,sku_id"));
    }
    bool ItemDownload(QString &aErro) { return app->ECPItemDownload(17, mrch, shop, aErro); }
};

} // namespace

// ---- stores -------------------------------------------------------------------------------------------------

TEST_F(DownloadTest, StoresAreStoredAndABoundStoreKeepsItsBinding)
{
    // Store 5001 is already bound to a branch, a store, a till and an operator, and has an
    // outdated name. The download may change the name but not the binding.
    bo.Seed(S("insert into ecp_t_store(soft_id,plat_id,mrch_id,shop_id,store_id,store_name,branch_no,branch_name,"
              "branch_store_no,branch_jh_no,branch_oper_id,branch_oper_name) values(%1,17,'%2','S1',5001,'旧名',"
              "'01','一店','0101','9','1001','张三')")
                .arg(KSoftId)
                .arg(mrch));
    // The head store comes beside the page list and is not part of totalCount, yet it must be
    // stored as a row of its own: two listed stores plus store 77 make three rows.
    On("ec/merchant/queryStoreList",
       FakePlatform::Envelope(Page(2,
                                   {"{\"id\":5001,\"storeName\":\"西湖店\",\"storeStatus\":1,\"onlineStatus\":1}",
                                    "{\"id\":5002,\"storeName\":\"滨江店\",\"storeStatus\":1,\"onlineStatus\":1}"},
                                   ",\"headStoreInfo\":{\"id\":77,\"storeName\":\"总部\",\"isHeadStore\":1}")));
    const QString query = S("select store_id,soft_id,store_name,branch_no,branch_name,branch_store_no,branch_jh_no,"
                            "branch_oper_id,branch_oper_name from ecp_t_store order by store_id");
    const QStringList expected{S("77|1001|总部||||||"), S("5001|1001|西湖店|01|一店|0101|9|1001|张三"),
                               S("5002|1001|滨江店||||||")};
    // The first round inserts 77 and 5002 and updates 5001; the second meets three existing rows
    // and must leave them exactly the same, without duplicates.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Hints pile up over calls, so without this the second round would be compared with six
        // messages instead of three.
        hints.clear();
        QString erro;
        ASSERT_TRUE(app->ECPShopStore(17, mrch, shop, erro)) << erro.toStdString();
        EXPECT_EQ(Rows(query), expected);
        EXPECT_EQ(hints, (QStringList{S("正在请求") + KEC + S("店铺门店... "),
                                      S("请求") + KEC + S("店铺门店成功，准备存储... "),
                                      S("拉取") + KEC + S("店铺门店成功. ")}));
    }
}

TEST_F(DownloadTest, AFailedRequestEndsTheDownloadWithTheFacadesText)
{
    // The platform's own text, "invalid accesstoken", must not reach the user; code 80001 is
    // turned into the request to sign in again.
    On("ec/merchant/queryStoreList", FakePlatform::Error(80001, "invalid accesstoken"));
    QString erro;
    EXPECT_FALSE(app->ECPShopStore(17, mrch, shop, erro));
    EXPECT_EQ(erro, S("店铺还未授权，请重新登录授权"));
    EXPECT_EQ(hints.last(), S("拉取") + KEC + S("店铺门店店铺还未授权，请重新登录授权. "));
    // The request failed before there was anything to store, so the table must still be empty.
    EXPECT_TRUE(Rows(S("select * from ecp_t_store")).isEmpty());

    On("ec/logistics/queryLogisticsCompany", FakePlatform::Error(80001, "invalid accesstoken"));
    EXPECT_FALSE(app->ECPExpressInfo(17, mrch, erro));
    EXPECT_EQ(erro, S("店铺还未授权，请重新登录授权"));
}

// ---- reference data -----------------------------------------------------------------------------------------

TEST_F(DownloadTest, CarriersSitesCategoriesAndGroupsAreStoredOnceEach)
{
    // The carriers come as a bare array without paging. Carriers and categories are downloaded
    // without a shop id, pickup sites and groups with one.
    On("ec/logistics/queryLogisticsCompany",
       FakePlatform::Envelope("[{\"companyName\":\"顺丰\",\"companyCode\":\"SF\"},{\"companyName\":\"中通\","
                              "\"companyCode\":\"ZTO\"}]"));
    // The days arrive as a JSON array, [1,3], and are stored as the text "1,3" in
    // business_workdate.
    On("ec/merchant/findPickUpSiteByPage",
       FakePlatform::Envelope(Page(1, {"{\"siteId\":31,\"siteName\":\"自提点A\",\"storeId\":5001,\"isUse\":1,"
                                       "\"bussinessDay\":[1,3]}"})));
    On("ec/category/queryCategoryTree",
       FakePlatform::Envelope("{\"categoryList\":[{\"categoryId\":1,\"title\":\"食品\"}]}"));
    // This answers with category 11 whichever parent is asked for. The expected rows have 11 once,
    // under parent 1, so asking for the children of 11 as well would show up here.
    On("ec/category/queryChildrenCategory",
       FakePlatform::Envelope("{\"categoryList\":[{\"categoryId\":11,\"title\":\"饮料\"}]}"));
    // Groups come nested in one reply, unlike categories. The parent of 22 is not a field of its
    // own but follows from its place inside 21's childrenClassify.
    On("ec/goodsClassify/queryClassifyInfoList",
       FakePlatform::Envelope("{\"goodsClassifyList\":[{\"classifyId\":21,\"title\":\"新品\",\"level\":1,"
                              "\"childrenClassify\":[{\"classifyId\":22,\"title\":\"夏季\",\"level\":2}]}]}"));
    // The second round finds the rows of the first, so a download that inserted without looking
    // would leave duplicates or fail on the key.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        hints.clear();
        QString erro;
        ASSERT_TRUE(app->ECPExpressInfo(17, mrch, erro)) << erro.toStdString();
        ASSERT_TRUE(app->ECPPickupSiteDownload(17, mrch, shop, erro)) << erro.toStdString();
        ASSERT_TRUE(app->ECPItemCategoryDownload(17, mrch, erro)) << erro.toStdString();
        ASSERT_TRUE(app->ECPItemClassifyDownload(17, mrch, shop, erro)) << erro.toStdString();
        EXPECT_EQ(Rows(S("select plat_id,exp_no,exp_name from ecp_t_express_info order by exp_no")),
                  (QStringList{S("17|SF|顺丰"), S("17|ZTO|中通")}));
        EXPECT_EQ(Rows(S("select soft_id,shop_id,site_id,site_name,store_id,business_workdate from ecp_t_pickup_site")),
                  QStringList{S("1001|S1|31|自提点A|5001|1,3")});
        EXPECT_EQ(Rows(S("select soft_id,category_id,category_pid,category_name from ecp_t_item_category "
                         "order by category_id")),
                  (QStringList{S("1001|1||食品"), S("1001|11|1|饮料")}));
        EXPECT_EQ(Rows(S("select soft_id,shop_id,classify_id,classify_pid,classify_name from ecp_t_item_classify "
                         "order by classify_id")),
                  (QStringList{S("1001|S1|21||新品"), S("1001|S1|22|21|夏季")}));
        // [2/2] shows that the nested group is counted along with its parent; counting top-level
        // groups alone would give [1/1].
        EXPECT_TRUE(hints.contains(S("请求") + KEC + S("商品分组成功，正在存储[2/2]... ")));
        EXPECT_EQ(hints.last(), S("拉取") + KEC + S("商品分组成功. "));
    }
}

// ---- items --------------------------------------------------------------------------------------------------

TEST_F(DownloadTest, ItemsAreStoredWithTheirBindingAndSkusNoLongerListedGoAlsoForTheLastSpu)
{
    // The row whose SKU id equals its SPU id stands for the SPU itself and gets flag 0; the others
    // are real SKUs with flag 1.
    for (const char *sku : {"101", "S1", "S2", "S3"})
        SeedItem("101", sku, QByteArray(sku) == "101" ? 0 : 1);
    for (const char *sku : {"201", "T1", "T2"})
        SeedItem("201", sku, QByteArray(sku) == "201" ? 0 : 1);
    SeedItem("301", "U1", 1); // an SPU the platform no longer lists keeps its rows
    // S3 and T2 are seeded but not listed, so both must go. T2 belongs to the last SPU, where no
    // following SPU can prompt the removal, so the end of the list has to do it.
    ListGoods({{"101", {"S1", "S2"}}, {"201", {"T1"}}});
    // In the listed SPUs just the name turns from 旧 to 新, and item_no up to cm_no stay as seeded.
    // S3 and T2 are absent, and 301 is untouched, old name included.
    const QStringList expected{
        S("101|101|0|新101|I101|N101|品101|B101|3|P1|RED|XL"), S("101|S1|1|新101|IS1|NS1|品S1|BS1|3|P1|RED|XL"),
        S("101|S2|1|新101|IS2|NS2|品S2|BS2|3|P1|RED|XL"),      S("201|201|0|新201|I201|N201|品201|B201|3|P1|RED|XL"),
        S("201|T1|1|新201|IT1|NT1|品T1|BT1|3|P1|RED|XL"),      S("301|U1|1|旧|IU1|NU1|品U1|BU1|3|P1|RED|XL")};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QString erro;
        ASSERT_TRUE(ItemDownload(erro)) << erro.toStdString();
        EXPECT_EQ(Items(), expected);
    }
    // Shows that the values from the detail reply are stored too, not merely the names from the
    // list: outerSkuCode CS1, stock 3 and price 8.8.
    EXPECT_EQ(Rows(S("select sku_code,sku_stock_qty,sale_price from ecp_t_item_info where sku_id='S1'")),
              QStringList{S("CS1|3|8.8")});
}

TEST_F(DownloadTest, SkuIdsWithBlanksCommasQuotesOrSqlStayAfterTheirDownload)
{
    // These ids would break a removal that joins the listed ids into one text: a comma or blank
    // would split an id, and a quote would end its SQL literal. An id cut up that way would no
    // longer match its row, and the row just stored would be deleted.
    const QList<QByteArray> odd{"M148#%' or '1'='1", "S 1", "S,2", "S\"3", "S\\4"};
    SeedItem("101", "S9", 1); // no longer listed
    ListGoods({{"101", odd}});
    // The first entry is the SPU's own row, whose SKU id is 101. S9 is left out because the first
    // round has to remove it.
    QStringList expected{S("101|0")};
    for (const QByteArray &id : odd)
        expected << QString::fromUtf8(id) + S("|1");
    // Both lists are sorted by QString's order, because the database may rank blanks, quotes and
    // backslashes differently.
    expected.sort();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QString erro;
        ASSERT_TRUE(ItemDownload(erro)) << erro.toStdString();
        QStringList got = Rows(S("select sku_id,sku_flag from ecp_t_item_info where spu_id='101'"));
        got.sort();
        EXPECT_EQ(got, expected);
    }
}

TEST_F(DownloadTest, ARefusedItemRowIsLoggedAndTheRowsAfterItAreStored)
{
    for (const char *sku : {"101", "S1", "S2", "S3"})
        SeedItem("101", sku, QByteArray(sku) == "101" ? 0 : 1);
    // S2's update and T1's insert are refused for good; everything else goes in.
    bo.Seed(S("create trigger no_s2 before update on ecp_t_item_info when new.sku_id='S2' "
              "begin select raise(fail,'disk full'); end"));
    // T1 is refused on insert while S2 is refused on update, so both ways of storing a row are
    // covered. The trigger's text comes back as the database error and is looked for in erro
    // below.
    bo.Seed(S("create trigger no_t1 before insert on ecp_t_item_info when new.sku_id='T1' "
              "begin select raise(fail,'disk full'); end"));
    // T2 follows the refused T1 within the same SPU and 301 follows as a further SPU, so the test
    // sees the download go on both inside an SPU and beyond it.
    ListGoods({{"101", {"S1", "S2"}}, {"201", {"T1", "T2"}}, {"301", {"U1"}}});
    testsupport::LogCapture log;
    QString erro;
    EXPECT_FALSE(ItemDownload(erro));
    // The message gives the number of refused rows, then the key and reason of the first one. T1
    // is counted in the 2 but named in the log alone.
    EXPECT_TRUE(erro.startsWith(S("2个商品存储失败，其余已存储；商品[101/S2]存储失败：更新网店商品到数据库失败：")))
        << erro.toStdString();
    EXPECT_TRUE(erro.contains(S("disk full"))) << erro.toStdString();
    EXPECT_EQ(Rows(S("select spu_id,sku_id,spu_name from ecp_t_item_info order by spu_id,sku_id")),
              (QStringList{S("101|101|新101"), S("101|S1|新101"), S("101|S2|旧"), S("201|201|新201"), S("201|T2|新201"),
                           S("301|301|新301"), S("301|U1|新301")}))
        << "S2 is still listed and keeps its row; S3 is not and goes; T1 alone is missing";
    for (const char *key : {"商品[101/S2]存储失败：", "商品[201/T1]存储失败："})
        EXPECT_TRUE(log.Text().contains(QString::fromUtf8(key))) << key;
    EXPECT_EQ(hints.last(), S("拉取") + KEC + S("商品") + erro + S(". "));
}

// Every list download goes past a row the back office refuses: the row is logged with its key, the
// others are stored, and the download reports how many failed.
TEST_F(DownloadTest, ARefusedRowOfAnyListHoldsBackNoOther)
{
    On("ec/merchant/queryStoreList",
       FakePlatform::Envelope(
           Page(2, {"{\"id\":5001,\"storeName\":\"西湖店\",\"storeStatus\":1,\"onlineStatus\":1}",
                    "{\"id\":5002,\"storeName\":\"滨江店\",\"storeStatus\":1,\"onlineStatus\":1}"})));
    On("ec/category/queryCategoryTree",
       FakePlatform::Envelope("{\"categoryList\":[{\"categoryId\":1,\"title\":\"食品\"},{\"categoryId\":2,"
                              "\"title\":\"日用\"}]}"));
    // Without children the two roots, 1 and 2, are the only categories, so the expected row is
    // simply the one that was not refused.
    On("ec/category/queryChildrenCategory", FakePlatform::Envelope("{\"categoryList\":[]}"));
    On("ec/logistics/queryLogisticsCompany",
       FakePlatform::Envelope("[{\"companyName\":\"顺丰\",\"companyCode\":\"SF\"},{\"companyName\":\"中通\","
                              "\"companyCode\":\"ZTO\"}]"));
    const struct
    {
        // Searched for in the whole text of the batch, so it is written as the statement has it:
        // the store id is quoted there although the reply carries it as a number.
        const char *Name, *Refused; // the refused row's batch holds this
        std::function<bool(QString &)> Download;
        // Failure has two halves divided by "；": the summary with the count, and the line for the
        // refused row with its key. The log check further down uses the second half alone.
        const char *Failure, *Query;
        QStringList Stored;
    } cases[] = {
        {"stores",
         "store_id='5001'",
         [&](QString &e) { return app->ECPShopStore(17, mrch, shop, e); },
         "1个店铺门店存储失败，其余已存储；店铺门店[5001]存储失败：",
         "select store_id from ecp_t_store order by 1",
         {S("5002")}},
        {"categories",
         "category_id='1'",
         [&](QString &e) { return app->ECPItemCategoryDownload(17, mrch, e); },
         "1个商品类目存储失败，其余已存储；商品类目[1]存储失败：",
         "select category_id from ecp_t_item_category",
         {S("2")}},
        {"carriers",
         "exp_no='SF'",
         [&](QString &e) { return app->ECPExpressInfo(17, mrch, e); },
         "1个快递公司存储失败，其余已存储；快递公司[SF]存储失败：",
         "select exp_no from ecp_t_express_info",
         {S("ZTO")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        testsupport::LogCapture log;
        // Refuses whatever contains the key, however often it is sent, so a second attempt at the
        // row would not get through either.
        bo.SetStatementHook([&](const QString &aSql) {
            return aSql.contains(QLatin1String(c.Refused)) ? testsupport::TFault::Refused : testsupport::TFault::None;
        });
        QString erro;
        EXPECT_FALSE(c.Download(erro));
        // The hook refers to this round's c, so it is taken off before the round ends, and also
        // before Rows sends its own statements.
        bo.SetStatementHook(nullptr);
        EXPECT_TRUE(erro.startsWith(QString::fromUtf8(c.Failure))) << erro.toStdString();
        EXPECT_EQ(Rows(QString::fromLatin1(c.Query)), c.Stored);
        // section(..., 1) drops the summary and keeps, for stores, "店铺门店[5001]存储失败：". It must be
        // in the log exactly once: zero would mean that the row was lost silently.
        EXPECT_EQ(log.Text().count(QString::fromUtf8(c.Failure).section(QString::fromUtf8("；"), 1)), 1);
    }
}

// A write that finds the server gone ends the item download there: no later row is tried, no row
// is counted as refused, and the SPU it stopped in keeps the SKUs it did not reach.
TEST_F(DownloadTest, AnItemDownloadEndsWhereTheServerIsGone)
{
    // T2 is still listed but comes after the row at which the server goes. It must neither get its
    // new name nor be removed as stale, although this download never stored it.
    bo.Seed(S("insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,sku_id,sku_flag,spu_name,item_no) "
              "values(%1,17,'%2','S1','201','T2',1,'旧','I2')")
                .arg(KSoftId)
                .arg(mrch));
    // 101 is finished before the break, 201 is where it happens, and 301 comes after it and must
    // leave no row.
    ListGoods({{"101", {"S1"}}, {"201", {"T1", "T2"}}, {"301", {"U1"}}});
    bool down = false;
    bo.SetStatementHook([&](const QString &aSql) {
        // The table name alone would match the rows of 101 as well, so the SKU id picks out the
        // one batch. The flag keeps the server from being taken down a second time.
        if (!down && aSql.contains(S("insert into ecp_t_item_info(")) && aSql.contains(S("sku_id='T1'"))) {
            down = true;
            // Down first, then the sessions dropped: in the other order a quick reconnect could
            // still find the server up.
            bo.SetDown(true);
            bo.DropConnections();
        }
        return testsupport::TFault::None;
    });
    testsupport::LogCapture log;
    QString erro;
    EXPECT_FALSE(ItemDownload(erro));
    // If the statement's text changed and the hook no longer matched, the checks below would be
    // about an ordinary download; this stops the test instead.
    ASSERT_TRUE(down);
    bo.SetStatementHook(nullptr);
    // The server has to be back before Rows can read what was stored.
    bo.SetDown(false);
    EXPECT_FALSE(erro.contains(S("个商品存储失败"))) << erro.toStdString();
    // A lost connection is not the fault of a row, so no line with a row's key may be logged for
    // it, neither for T1 nor for the rows never tried.
    EXPECT_EQ(log.Text().count(S("]存储失败：")), 0) << log.Text().toStdString();
    // T1's batch ran, its answer was lost with the session.
    EXPECT_EQ(
        Rows(S("select spu_id,sku_id,spu_name from ecp_t_item_info order by spu_id,sku_id")),
        (QStringList{S("101|101|新101"), S("101|S1|新101"), S("201|201|新201"), S("201|T1|新201"), S("201|T2|旧")}));
}

// Two writers of one key: another session inserts the row between the statement's check and its
// insert, so the insert fails with a duplicate key; done again, the statement takes its update.
TEST_F(DownloadTest, AnInsertThatMeetsAKeyInsertedMeanwhileIsDoneAgainAsAnUpdate)
{
    On("ec/merchant/queryStoreList",
       FakePlatform::Envelope(
           Page(1, {"{\"id\":5001,\"storeName\":\"西湖店\",\"storeStatus\":1,\"onlineStatus\":1}"})));
    On("ec/category/queryCategoryTree",
       FakePlatform::Envelope("{\"categoryList\":[{\"categoryId\":1,\"title\":\"食品\"}]}"));
    On("ec/category/queryChildrenCategory", FakePlatform::Envelope("{\"categoryList\":[]}"));
    ListGoods({{"101", {"S1"}}});
    const struct
    {
        const char *name;
        // Each case races in a table of its own, so the rows that one case leaves behind don't
        // disturb the next.
        const char *table;  // the batch the other session races
        // %1 takes the merchant id. The row has the same key as the platform's but another name,
        // and for store and item also a binding, so the result shows which columns the repeated
        // statement wrote.
        const char *theirs; // its row, as it lands between the check and the insert
        std::function<bool(QString &)> download;
        const char *query;
        QStringList want;
    } cases[] = {
        {"store",
         "ecp_t_store",
         "insert into ecp_t_store(soft_id,plat_id,mrch_id,shop_id,store_id,store_name,branch_no) "
         "values(1001,17,'%1','S1',5001,'别的会话','01')",
         [&](QString &e) { return app->ECPShopStore(17, mrch, shop, e); },
         "select store_id,store_name,branch_no from ecp_t_store where store_id=5001",
         {S("5001|西湖店|01")}},
        {"category",
         "ecp_t_item_category",
         "insert into ecp_t_item_category(soft_id,plat_id,mrch_id,category_id,category_name) "
         "values(1001,17,'%1','1','别的会话')",
         [&](QString &e) { return app->ECPItemCategoryDownload(17, mrch, e); },
         "select category_id,category_name from ecp_t_item_category",
         {S("1|食品")}},
        {"item",
         "ecp_t_item_info",
         "insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,sku_id,sku_flag,spu_name,item_no) "
         "values(1001,17,'%1','S1','101','S1',1,'别的会话','I9')",
         [&](QString &e) { return ItemDownload(e); },
         "select sku_id,spu_name,item_no from ecp_t_item_info where sku_id='S1'",
         {S("S1|新101|I9")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int raced = 0, sent = 0;
        const QString table = QString::fromLatin1(c.table);
        bo.SetStatementHook([&](const QString &aSql) {
            // The item download also inserts the SPU's own row into the same table, so for items
            // the SKU id has to match too; otherwise the race would hit row 101 instead of S1.
            if (!aSql.contains(S("insert into ") + table + S("(")) ||
                (table == S("ecp_t_item_info") && !aSql.contains(S("sku_id='S1'"))))
                return testsupport::TFault::None;
            ++sent;
            // On the first match raced is 0 and the race is staged. On the second it is 1 and the
            // statement passes, now with the other session's row in place.
            if (raced++ > 0)
                return testsupport::TFault::None;
            // The rival row goes in first and the statement is then answered with KeyTaken, the
            // same state a real duplicate key leaves behind.
            bo.Seed(QString::fromUtf8(c.theirs).arg(mrch));
            return testsupport::TFault::KeyTaken;
        });
        QString erro;
        EXPECT_TRUE(c.download(erro)) << erro.toStdString();
        bo.SetStatementHook(nullptr);
        // One refused attempt and one repeat. A count of 1 would mean that the duplicate key was
        // taken as final, more than 2 that the repeat did not settle it.
        EXPECT_EQ(sent, 2) << "done again once";
        EXPECT_EQ(Rows(QString::fromLatin1(c.query)), c.want) << "the update kept what the other session bound";
    }
}

// ---- shop ---------------------------------------------------------------------------------------------------

namespace {

struct ShopInfoTest : DownloadTest
{
    // The URL is pasted into the JSON without escaping, so it must not contain quotes or
    // backslashes.
    void ShopWithLogo(const QString &aLogoUrl)
    {
        On("open/usercenter/getWeimobUserInfo",
           FakePlatform::Envelope("{\"pid\":\"4000123\",\"name\":\"茶铺\",\"avatarUrl\":\"" + aLogoUrl.toUtf8() +
                                  "\"}"));
    }
    // Makes a full URL on the fake server from a path, so the picture is fetched from the same
    // server that answers the API.
    QString Logo(const QString &aPathAndQuery) { return fake.Server().Url(aPathAndQuery); }
};

} // namespace

TEST_F(ShopInfoTest, TheShopRowIsStoredWithoutTokens)
{
    // A null string gives an empty avatarUrl, so there is no logo to fetch and ShopLogoFile has to
    // stay empty.
    ShopWithLogo(QString());
    for (int round = 0; round < 2; ++round) {
        QString erro;
        ASSERT_TRUE(app->ECPShopInfo(17, mrch, erro)) << erro.toStdString();
        // The platform's pid becomes shop_id, here 4000123. The two empty fields at the end are
        // the tokens: the shop was authorised in the constructor, yet the row must not carry them.
        EXPECT_EQ(
            Rows(S("select soft_id,plat_id,mrch_id,shop_id,shop_name,access_token,refresh_token from ecp_t_shop")),
            QStringList{S("1001|17|") + mrch + S("|4000123|茶铺||")});
    }
    EXPECT_TRUE(AppVar->ShopLogoFile.isEmpty());
}

// Only the kind of image is taken from the URL, never the name: shop.PNG becomes WMLogo.png in
// lower case, while no extension or one that is no image kind falls back to .jpg.
TEST_F(ShopInfoTest, TheLogoGetsAFixedNameInTheProgramFolder)
{
    const struct
    {
        const char *name;
        const char *path;
        const char *file;
    } cases[] = {
        {"image kind kept", "/img/a/shop.PNG", "WMLogo.png"},
        {"no extension", "/img/a/logo", "WMLogo.jpg"},
        {"a kind that is no image", "/img/run.sh", "WMLogo.jpg"},
        {"query after the name", "/img/a/x.gif?v=../../y.exe", "WMLogo.gif"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The reply is scripted for the path without its query, so "/img/a/x.gif?v=../../y.exe" is
        // registered as "/img/a/x.gif". The full URL still goes into the shop info.
        const QString path = QString::fromLatin1(c.path).section(QLatin1Char('?'), 0, 0);
        fake.Server().On(path, TScriptedReply::Text("PICTURE"));
        ShopWithLogo(Logo(QString::fromLatin1(c.path)));
        QString erro;
        ASSERT_TRUE(app->ECPShopInfo(17, mrch, erro)) << erro.toStdString();
        // The file name is appended directly, so ProgramDir() has to end with a separator.
        const QString file = os::ProgramDir() + QString::fromLatin1(c.file);
        EXPECT_EQ(AppVar->ShopLogoFile, file);
        EXPECT_EQ(dir.ReadFile(QString::fromLatin1(c.file)), "PICTURE");
        // Two cases in a row expect WMLogo.jpg; without this the second could pass on the file
        // left by the first.
        QFile::remove(file);
    }
    // The whole folder is listed because the check is about files that should not exist: nothing
    // may be named after run.sh, y.exe or shop.PNG from the URLs above.
    const QStringList left = QDir(os::ProgramDir()).entryList(QDir::Files);
    for (const QString &f : left)
        EXPECT_FALSE(f.startsWith(S("run")) || f.startsWith(S("y.")) || f.startsWith(S("shop"))) << f.toStdString();
}

TEST_F(ShopInfoTest, AFailedLogoFetchNeverFailsTheShopInfo)
{
    dir.WriteFile(S("WMLogo.png"), "OLD");
    // The fetch itself fails here, whereas the shop row was already answered properly, so the call
    // as a whole must still succeed.
    ShopWithLogo(Logo(S("/img/missing.png"))); // no script: 404
    QString erro;
    EXPECT_TRUE(app->ECPShopInfo(17, mrch, erro)) << erro.toStdString();
    EXPECT_TRUE(AppVar->ShopLogoFile.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.File(S("WMLogo.png")))) << "an old logo is not shown as the shop's";
}

// ---- the shop kind ------------------------------------------------------------------------------------------

namespace {

// The same downloads for platform 16, whose answers come from the mock wp and not from scripted
// HTTP replies. The bases are constructed in the order written, so the fixture's fake and clock
// exist before ScriptedShopKind receives them.
struct ShopKindDownloadTest : AppHelperFixture, ScriptedShopKind
{
    ShopKindDownloadTest()
        : ScriptedShopKind(fake, clock)
    {}
    // Static, because the lambda in the test calls it without capturing this.
    static std::unique_ptr<TOXAItem> Item(const char *aSpu, const char *aSku, int aFlag)
    {
        auto it = std::make_unique<TOXAItem>();
        it->Fplat_id = 16;
        it->Fmrch_id = S("M16");
        it->Fshop_id = S("P1");
        it->Fspu_id = QString::fromLatin1(aSpu);
        it->Fsku_id = QString::fromLatin1(aSku);
        it->Fsku_flag = aFlag;
        it->Fspu_name = S("货");
        return it;
    }
};

} // namespace

TEST_F(ShopKindDownloadTest, StoresKeepNoPasswordAndTheLastSpuLosesItsStaleSkus)
{
    // The mock's list takes ownership of the store through the moved unique_ptr, and its return
    // value 1 reports success. The store is delivered with a password on purpose.
    EXPECT_CALL(*wp, GetShopStore(S("M16"), S("P1"), _, _))
        .WillRepeatedly(Invoke([](const QString &, const QString &, TOXAStoreList &aList, QString &) {
            auto s = std::make_unique<TOXAStore>();
            s->Fplat_id = 16;
            s->Fmrch_id = S("M16");
            s->Fshop_id = S("P1");
            s->Fstore_id = 8;
            s->Fstore_acct = S("acct");
            s->Fstore_pwd = S("store-secret");
            aList.Flist.push_back(std::move(s));
            return 1;
        }));
    QString erro;
    ASSERT_TRUE(app->ECPShopStore(16, S("M16"), S("P1"), erro)) << erro.toStdString();
    // The account is stored and the last column is empty: store-secret was in the downloaded
    // object but must not reach the table.
    EXPECT_EQ(Rows(S("select soft_id,plat_id,store_id,store_acct,store_pwd from ecp_t_store")),
              QStringList{S("1001|16|8|acct|")});

    // A is the only SPU, hence also the last one, and A2 is missing from the list below. No later
    // SPU follows to mark the end of A, so its stale SKU has to be removed when the list runs out.
    bo.Seed(S("insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,sku_id,sku_flag) values"
              "(1001,16,'M16','P1','A','A',0),(1001,16,'M16','P1','A','A1',1),(1001,16,'M16','P1','A','A2',1)"));
    // WillOnce allows one request; a download that asked for the list a second time would fail the
    // test.
    EXPECT_CALL(*wp, GetItemList(S("M16"), S("P1"), _, _))
        .WillOnce(Invoke([](const QString &, const QString &, TOXAItemList &aList, QString &) {
            aList.Flist.push_back(Item("A", "A", 0));
            aList.Flist.push_back(Item("A", "A1", 1));
            return 1;
        }));
    ASSERT_TRUE(app->ECPItemDownload(16, S("M16"), S("P1"), erro)) << erro.toStdString();
    EXPECT_EQ(Rows(S("select plat_id,spu_id,sku_id,sku_flag from ecp_t_item_info order by sku_id")),
              (QStringList{S("16|A|A|0"), S("16|A|A1|1")}));
    EXPECT_EQ(hints.last(), S("拉取微盟旺铺商品成功. "));
}
