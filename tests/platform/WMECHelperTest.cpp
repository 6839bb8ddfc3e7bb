/*
 * Drives the operations of TWMECHelper against the fake platform. A test scripts the reply for a
 * path, calls an operation, then checks three things: the result, the text left in the output
 * argument and the exact body the server recorded. A scripted reply stays in force until the same
 * path is scripted again, and recorded requests pile up during a test, so "nothing was sent" is
 * shown by comparing counts before and after. The helper itself remembers its shop, token and
 * goods defaults between calls, so a test that needs a clean start makes a new one.
 */
#include "platform/WMECHelperUtil.h"
#include "tests/platform/PlatformFixture.h"

#include <QDir>
#include <QFile>
#include <limits>

using namespace vantora;
using namespace platformtest;
using testsupport::FakePlatform;
using testsupport::TRecordedRequest;
using testsupport::TScriptedReply;

namespace {

const QString KImageHost = QStringLiteral("img.example.test");
// The address expected when an item has no usable picture. Its host must equal KImageHost, which
// the fixture writes as the ImageHost setting.
const QString KFallback = QStringLiteral("https://img.example.test/saas-wxbiz/a5022b75eed8411dabc78143b52f70d0.png");

// Adds an authorised helper of kind 17 to the platform fixture, which by itself writes client
// settings only for kind 16.
struct ECFixture : PlatformFixture
{
    // As a member of the derived fixture it is destroyed before the base's clock, ticks and fake
    // server, whose addresses or services it uses.
    std::unique_ptr<TWMECHelper> h;

    ECFixture()
    {
        // These settings have to be in place before NewEC makes and authorises a helper with them.
        WriteSettings(KClientSecret, 17);
        TkvLib::IniWrite(TWMHelper::SettingsSect, QStringLiteral("ImageHost"), KImageHost);
        h = NewEC();
    }
    std::unique_ptr<TWMECHelper> NewEC()
    {
        auto ec = std::make_unique<TWMECHelper>();
        // Clock and ticks go in before GetAuthor, so that the code exchange already runs on the
        // injected time.
        ec->SetClock(&clock);
        ec->SetTickSource(&ticks);
        QString erro;
        EXPECT_TRUE(ec->GetAuthor(fake.IssueCode(), erro)) << erro.toStdString();
        return ec;
    }
    void On(const char *aPath, const TScriptedReply &aReply) { fake.OnApi(QString::fromLatin1(aPath), aReply); }
    // Covers API paths only; picture uploads are recorded under a media path and are looked up
    // with FakePlatform::MediaPath.
    QList<TRecordedRequest> To(const char *aPath)
    {
        return fake.Server().RequestsTo(FakePlatform::ApiPath(QString::fromLatin1(aPath)));
    }
    QString Body(const char *aPath)
    {
        const auto r = To(aPath);
        return r.isEmpty() ? QStringLiteral("<none>") : QString::fromUtf8(r.last().Body);
    }
};

// Takes literals split over several lines as well, since the compiler joins neighbouring literals
// after the macro is expanded.
#define S(x) QStringLiteral(x)

// The lookup that turns a member's code or phone into the mid which the account operations send.
const char *const KDetail = "mc/member/getMemberDetail";

} // namespace

// ---- shop, stores, delivery ------------------------------------------------------------------------

TEST_F(ECFixture, ShopInfoFillsTheShopAndFailuresLeaveItAsItWas)
{
    ASSERT_EQ(h->FPlatId, 17);
    EXPECT_EQ(h->FApi->FClientId, KClientId);
    // The pid arrives as a JSON number beyond 32 bits and has to reach shop_id as text with no
    // digit lost.
    On("open/usercenter/getWeimobUserInfo",
       FakePlatform::Envelope("{\"pid\":4000000000123,\"name\":\"\xe5\xba\x97\",\"avatarUrl\":\"https://a/l.png\"}"));
    QString res;
    ASSERT_TRUE(h->ECGetShopInfo(res)) << res.toStdString();
    // ASSERT, because the next lines dereference FShop.
    ASSERT_TRUE(h->FShop);
    EXPECT_EQ(h->FShop->shop_id, S("4000000000123"));
    EXPECT_EQ(h->FShop->shop_name, S("店"));
    EXPECT_EQ(h->FShop->shop_logo, S("https://a/l.png"));
    EXPECT_TRUE(res.contains(S("\"pid\":4000000000123"))) << res.toStdString();

    // Only the start of each text is compared, since some texts end in a cause worded by the
    // parser or the connection. An error code inside a reply gives the errorcode and errmsg form,
    // while a failed request gives a JSON text with errorcode -1.
    const struct
    {
        TScriptedReply reply;
        const char *text;
    } cases[] = {
        {FakePlatform::Envelope("{\"pid\":\"\",\"name\":\"x\"}"), "商户Id为空："},
        {FakePlatform::Error(80001, "no right"), "获取商户信息失败！[errorcode:80001,errmsg:no right]"},
        {FakePlatform::NullData(), "请求无数据"},
        {FakePlatform::NotJson(), "请求商户信息失败，"},
        {FakePlatform::Envelope("[1]"), "请求商户信息失败，"},
        {FakePlatform::Status500(), "请求商户信息失败，{\"code\":{\"errorcode\":-1"},
    };
    for (const auto &c : cases) {
        On("open/usercenter/getWeimobUserInfo", c.reply);
        EXPECT_FALSE(h->ECGetShopInfo(res));
        EXPECT_TRUE(res.startsWith(QString::fromUtf8(c.text))) << res.toStdString();
        // The helper is the same one in each round, so the shop loaded at the top must survive all
        // six failures. The first case matters most: its name "x" is valid, yet must not be stored
        // once the pid turns out empty.
        EXPECT_EQ(h->FShop->shop_id, S("4000000000123"));
        EXPECT_EQ(h->FShop->shop_name, S("店"));
    }
}

TEST_F(ECFixture, StoreAndPickupListsHaveTextsOfTheirOwn)
{
    // Each reply is given to both list operations, which agree on the result but not on the
    // wording: 1 with a payload, 0 when the payload is null and -1 for an error code or an
    // unreadable reply.
    const struct
    {
        TScriptedReply reply;
        int result;
        const char *store, *site;
    } cases[] = {
        {FakePlatform::Envelope("{\"pageList\":[]}"), 1, "{\"pageList\":[]}", "{\"pageList\":[]}"},
        {FakePlatform::NullData(), 0, "请求无数据", "请求无数据"},
        {FakePlatform::Error(9, "bad"), -1, "获取商家门店失败！[errorcode:9,errmsg:bad]",
         "获取门店自提点失败！[errorcode:9,errmsg:bad]"},
        {FakePlatform::Cut(), -1, "请求商家门店失败，", "请求门店自提点失败，"},
        {FakePlatform::NotJson(), -1, "请求商家门店失败，", "请求门店自提点失败，"},
    };
    for (const auto &c : cases) {
        On("ec/merchant/queryStoreList", c.reply);
        On("ec/merchant/findPickUpSiteByPage", c.reply);
        QString res;
        EXPECT_EQ(h->ECGetShopStore(2, 20, res), c.result);
        EXPECT_TRUE(res.startsWith(QString::fromUtf8(c.store))) << res.toStdString();
        EXPECT_EQ(h->ECGetPickupSiteList(3, 10, res), c.result);
        EXPECT_TRUE(res.startsWith(QString::fromUtf8(c.site))) << res.toStdString();
    }
    // The last recorded request belongs to a failing case; the body does not depend on the reply,
    // so it still shows page and size in their places.
    EXPECT_EQ(Body("ec/merchant/queryStoreList"), S("{\"pageNum\":2,\"pageSize\":20}"));
    EXPECT_EQ(Body("ec/merchant/findPickUpSiteByPage"), S("{\"pageNum\":3,\"pageSize\":10}"));
}

TEST_F(ECFixture, CommonCourseTextsAndResults)
{
    QString res;
    // Integer operations: 0 without payload, except the order pull, which gives -1.
    On("ec/goods/queryGoodsList", FakePlatform::NullData());
    EXPECT_EQ(h->ECGetSpuList(1, 20, res), 0);
    EXPECT_EQ(res, S("请求返回数据为空"));
    On("ec/order/queryOrderList", FakePlatform::NullData());
    EXPECT_EQ(h->ECOrdGetUpdateList(TDateTime(), TDateTime(), 1, 20, res), -1);
    EXPECT_EQ(res, S("请求返回数据为空"));
    On("ec/rights/searchRightsOrderList", FakePlatform::Error(500, "busy"));
    // The platform's error is worded here as message and then code in brackets, unlike the
    // errorcode and errmsg form of the shop and store operations. With empty times the body below
    // holds the paging alone.
    EXPECT_EQ(h->ECRightsOrderList(TDateTime(), TDateTime(), 1, 20, res), -1);
    EXPECT_EQ(res, S("busy[500]"));
    EXPECT_EQ(Body("ec/rights/searchRightsOrderList"), S("{\"pageNum\":1,\"pageSize\":20}"));

    // A reply that is not JSON gives the operation's prefix and the cause.
    const struct
    {
        const char *path;
        // Brings operations with different arguments and result types to one form. ECGetSpuDetail
        // returns an int, so only 1 counts as success and both 0 and -1 read as failure.
        std::function<bool(QString &)> call;
        const char *prefix;
    } guarded[] = {
        {"ec/logistics/queryLogisticsCompany", [&](QString &r) { return h->ECGetExpressInfo(r); },
         "获取快递公司操作异常："},
        {"ec/category/queryCategoryTree", [&](QString &r) { return h->ECGetCategory1(r); }, "获取商品分组操作异常："},
        {"ec/goodsClassify/queryClassifyInfoList", [&](QString &r) { return h->ECGetClassify(5, r); },
         "获取商品分组操作异常："},
        {"ec/goods/findFreightTemplateList", [&](QString &r) { return h->ECGetFreightTemplateList(7, r); },
         "获取商品运费模板操作异常："},
        {"ec/goods/queryGoodsDetail", [&](QString &r) { return h->ECGetSpuDetail(S("9"), r) == 1; }, "操作异常："},
    };
    for (const auto &g : guarded) {
        On(g.path, FakePlatform::NotJson());
        EXPECT_FALSE(g.call(res)) << g.path;
        // The size check demands a cause after the prefix without tying the test to its wording.
        EXPECT_TRUE(res.startsWith(QString::fromUtf8(g.prefix)) && res.size() > QString::fromUtf8(g.prefix).size())
            << res.toStdString();
        // A broken connection is caught before any parsing, so the operations share one text here
        // instead of using their own prefixes.
        On(g.path, FakePlatform::Cut());
        EXPECT_FALSE(g.call(res)) << g.path;
        EXPECT_TRUE(res.startsWith(S("请求失败，{\"code\":{\"errorcode\":-1"))) << res.toStdString();
    }
    // Arguments that are not sent.
    EXPECT_EQ(Body("ec/goodsClassify/queryClassifyInfoList"), QString());
    EXPECT_EQ(Body("ec/goods/findFreightTemplateList"), S("{\"goodsId\":null}"));

    // The express companies give the whole reply, the categories the payload.
    On("ec/logistics/queryLogisticsCompany", FakePlatform::Envelope("[{\"companyCode\":\"SF\"}]"));
    ASSERT_TRUE(h->ECGetExpressInfo(res));
    EXPECT_TRUE(res.startsWith(S("{\"code\":"))) << res.toStdString();
    On("ec/category/queryChildrenCategory", FakePlatform::Envelope("{\"categoryList\":[]}"));
    ASSERT_TRUE(h->ECGetCategory2(5000000000LL, res));
    EXPECT_EQ(res, S("{\"categoryList\":[]}"));
    // 5000000000 does not fit in 32 bits, so the category id must stay a 64-bit number on its way
    // into the body.
    EXPECT_EQ(Body("ec/category/queryChildrenCategory"), S("{\"categoryId\":5000000000}"));
}

// ---- goods and stock -------------------------------------------------------------------------------

TEST_F(ECFixture, SkuStockSendsOnlyNamedLinesTrimmedAndNullStore)
{
    On("ec/goods/wholeUpdateStock", FakePlatform::Envelope("{\"result\":true}"));
    QString res;
    // Each line is name=stock. " A =5" becomes sku A with 5; "=3" and "   =4" have no name left
    // after trimming and are dropped; "B=x" and "C" carry no number and go out with 0. The store
    // id 0 is sent as null.
    ASSERT_EQ(h->ECUpdateSkuStock(S("4000000000001"), {S(" A =5"), S("=3"), S("   =4"), S("B=x"), S("C")}, 0, res), 1)
        << res.toStdString();
    EXPECT_EQ(res, S("{\"result\":true}"));
    EXPECT_EQ(Body("ec/goods/wholeUpdateStock"),
              S("{\"goodsId\":4000000000001,\"skuList\":[{\"skuId\":\"A\",\"editStockNum\":5},{\"skuId\":\"B\","
                "\"editStockNum\":0},{\"skuId\":\"C\",\"editStockNum\":0}],\"storeId\":null}"));
    // A goods id that is no number is sent as 0, and a store id other than 0 goes out as it is.
    ASSERT_EQ(h->ECUpdateSkuStock(S("x"), {S("A=1")}, 77, res), 1);
    EXPECT_EQ(Body("ec/goods/wholeUpdateStock"),
              S("{\"goodsId\":0,\"skuList\":[{\"skuId\":\"A\",\"editStockNum\":1}],\"storeId\":77}"));
    On("ec/goods/wholeUpdateStock", FakePlatform::Error(3, "no sku"));
    // A platform error gives 0 here, where the list operations above give -1.
    EXPECT_EQ(h->ECUpdateSkuStock(S("1"), {S("A=1")}, 0, res), 0);
    EXPECT_EQ(res, S("no sku[3]"));
}

namespace {

// Scripts good replies for the three requests behind a new item: freight template, delivery types
// and the item itself. spu, sku and res are shared by the calls of a test and keep what the last
// call left in them.
struct AddGoodsFixture : ECFixture
{
    QString spu, sku, res;
    AddGoodsFixture()
    {
        On("ec/goods/findFreightTemplateList",
           FakePlatform::Envelope("{\"defaultFreightTemplate\":{\"templateId\":6000000000001}}"));
        // Two types are offered so that a test can tell that the first one, 7000000000002, is
        // taken.
        On("ec/goods/findDeliveryTypeList",
           FakePlatform::Envelope("{\"deliveryTypeList\":[{\"deliveryId\":7000000000002},{\"deliveryId\":3}]}"));
        // The goods id comes as text and the sku id as a number; both have to end up as text in
        // spu and sku.
        On("ec/goods/addGoods",
           FakePlatform::Envelope("{\"result\":true,\"goodsId\":\"8000000000003\",\"skuList\":[{\"skuId\":"
                                  "9000000000004}]}"));
    }
    // Holds everything but picture and stock constant, so a difference between two calls comes
    // from these two or from what the helper remembers.
    int Add(const QString &aImage, double aStock = 5)
    {
        return h->ECAddGoods(S("G01"), S("Tea"), 11, 22, aImage, S("desc"), 9.9, 4.5, 8.8, aStock, 1, 1, 0, spu, sku,
                             res);
    }
    // Cuts a value out of the last addGoods body as raw JSON text, so escapes such as \/ are still
    // in it and expectations have to spell them the same way.
    QString Sent(const char *aKey)
    {
        return TJSONHelper::JSONValue(TJSONHelper::JSONValue(Body("ec/goods/addGoods"), S("goods"), QString()),
                                      QString::fromLatin1(aKey), QString());
    }
};

// Runs a test in a current directory of its own.
struct CurrentDir
{
    // ECAddGoods looks for KvDefGoods.png in the current directory, so a test must not depend on
    // where it was started. The old path is read by the member initialiser, before the constructor
    // body changes the directory. The destructor body changes back before the member dir is
    // destroyed, because some systems cannot remove a directory that is still current. The object
    // needs a name: an unnamed temporary would change back at once.
    QTemporaryDir dir;
    QString before = QDir::currentPath();
    CurrentDir() { QDir::setCurrent(dir.path()); }
    ~CurrentDir() { QDir::setCurrent(before); }
};

} // namespace

TEST_F(AddGoodsFixture, NewItemWithTheDefaultsLoadedOnce)
{
    CurrentDir cwd;
    ASSERT_EQ(Add(S("https://cdn.test/p.png"), 2.5), 1) << res.toStdString();
    EXPECT_EQ(spu, S("8000000000003"));
    EXPECT_EQ(sku, S("9000000000004"));
    EXPECT_TRUE(res.contains(S("\"result\":true")));
    // Both ids are kept in the helper after the first item, which is why the later calls need not
    // ask for them.
    EXPECT_EQ(h->FDefFreightTemplateId, 6000000000001LL);
    EXPECT_EQ(h->FDefDeliveryTypeId, 7000000000002LL);
    // The whole body is compared, so key order and escaping count. The stock 2.5 goes out as 2,
    // the item code serves both the goods and its only sku, and the same picture appears in both
    // places.
    EXPECT_EQ(
        Body("ec/goods/addGoods"),
        S("{\"goods\":{\"title\":\"Tea\",\"outerGoodsCode\":\"G01\",\"categoryId\":11,\"selectedClassifyIdList\":["
          "22],\"goodsImageUrl\":[\"https:\\/\\/cdn.test\\/p.png\"],\"goodsDesc\":\"desc\",\"initialSales\":1,"
          "\"deductStockType\":1,\"isPutAway\":1,\"sort\":0,\"isMemberShipDiscount\":0,\"isMultiSku\":0,"
          "\"b2cGoods\":{\"freightTemplateId\":6000000000001,\"deliveryTypeIdList\":[7000000000002],"
          "\"b2cGoodsType\":0},\"skuList\":[{\"outerSkuCode\":\"G01\",\"imageUrl\":\"https:\\/\\/cdn.test\\/"
          "p.png\",\"salePrice\":8.8,\"originalPrice\":9.9,\"costPrice\":4.5,\"editStockNum\":2,\"b2cSku\":{"
          "\"weight\":1,\"volume\":1}}]}}"));

    // Halves go to the even neighbour; the defaults are not asked again.
    const struct
    {
        // Rounding to the nearest whole number with ties to even: 3.5 gives 4, but 0.5 gives 0 and
        // -2.5 gives -2. 7.49 is no tie and simply goes down to 7.
        double stock;
        int sent;
    } cases[] = {{3.5, 4}, {-2.5, -2}, {7.49, 7}, {0.5, 0}, {1.5, 2}};
    for (const auto &c : cases) {
        ASSERT_EQ(Add(S("https://cdn.test/p.png"), c.stock), 1);
        const QString skus = Sent("skuList");
        // The comma closes the number, so an expected 4 cannot match a 40.
        EXPECT_TRUE(skus.contains(S("\"editStockNum\":") + QString::number(c.sent) + S(","))) << skus.toStdString();
    }
    // Six items have been sent by now, one above and five in the loop, yet each default was asked
    // for once.
    EXPECT_EQ(To("ec/goods/findFreightTemplateList").size(), 1);
    EXPECT_EQ(To("ec/goods/findDeliveryTypeList").size(), 1);

    // A stock that is no int is refused before anything is sent.
    const int sent = To("ec/goods/addGoods").size();
    // 1e12 and -3e9 lie outside the range of a 32-bit int, on either side. NaN compares false with
    // any bound, so it has to be refused as well instead of slipping through a range check.
    for (double bad : {1e12, -3e9, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(Add(S("https://cdn.test/p.png"), bad), 0);
        EXPECT_TRUE(res.startsWith(S("商品库存数量超出范围："))) << res.toStdString();
    }
    EXPECT_EQ(To("ec/goods/addGoods").size(), sent);
}

TEST_F(AddGoodsFixture, PictureThatIsNoHttpsAddressBecomesTheFallback)
{
    CurrentDir cwd; // no KvDefGoods.png here
    // Three ways to have no usable picture: an http address, an empty text and the name of a file
    // that does not exist. Each still produces an item, with the fallback address in place of the
    // picture.
    for (const QString &image : {S("http://cdn.test/p.png"), QString(), S("p.png")}) {
        ASSERT_EQ(Add(image), 1) << res.toStdString();
        // KFallback is copied first, because replace changes the string it is called on. The
        // slashes are escaped to match the raw JSON text.
        EXPECT_EQ(Sent("goodsImageUrl"), S("[\"") + QString(KFallback).replace(S("/"), S("\\/")) + S("\"]"))
            << image.toStdString();
    }
    // With no file to read, no upload is tried.
    EXPECT_TRUE(fake.Server().RequestsTo(FakePlatform::MediaPath(S("ec/goodsImage/uploadImg"))).isEmpty());

    // Without a picture host there is no fallback: the address goes as it stands.
    TkvLib::IniWrite(TWMHelper::SettingsSect, S("ImageHost"), QString());
    // A new helper is made so that the emptied setting takes effect; the one from the fixture was
    // set up while the host was still there.
    h = NewEC();
    ASSERT_EQ(Add(S("http://cdn.test/p.png")), 1) << res.toStdString();
    EXPECT_EQ(Sent("goodsImageUrl"), S("[\"http:\\/\\/cdn.test\\/p.png\"]"));
}

TEST_F(AddGoodsFixture, DefaultPictureIsUploadedOnceAndItsAddressKept)
{
    CurrentDir cwd;
    QFile f(QDir(cwd.dir.path()).absoluteFilePath(S("KvDefGoods.png")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PNG");
    // Closed before the call, so the buffered bytes are in the file when the helper reads it.
    f.close();
    fake.OnMedia(S("ec/goodsImage/uploadImg"),
                 FakePlatform::Envelope("{\"urlInfo\":[{\"url\":\"https://img.test/up.png\"}]}"));
    // An empty picture argument now finds KvDefGoods.png in the current directory, uploads it and
    // uses the address from the reply.
    ASSERT_EQ(Add(QString()), 1) << res.toStdString();
    const auto uploads = fake.Server().RequestsTo(FakePlatform::MediaPath(S("ec/goodsImage/uploadImg")));
    ASSERT_EQ(uploads.size(), 1);
    // ASSERT, because the next line dereferences the part.
    ASSERT_NE(uploads[0].Part(S("name")), nullptr);
    EXPECT_EQ(uploads[0].Part(S("name"))->Content, QByteArray("G01"));
    EXPECT_EQ(Sent("goodsImageUrl"), S("[\"https:\\/\\/img.test\\/up.png\"]"));
    // The address is stored under a name that ends in the kind's number, so each kind keeps its
    // own default picture.
    EXPECT_EQ(Ini(TWMHelper::ConfigSect, S("goods_defimage_url17")), S("https://img.test/up.png"));

    // Naming the default picture by its full path leads to the stored address too: the upload
    // count stays at 1.
    ASSERT_EQ(Add(f.fileName()), 1);
    EXPECT_EQ(fake.Server().RequestsTo(FakePlatform::MediaPath(S("ec/goodsImage/uploadImg"))).size(), 1);
    EXPECT_EQ(Sent("goodsImageUrl"), S("[\"https:\\/\\/img.test\\/up.png\"]"));
}

TEST_F(AddGoodsFixture, UploadFailuresSendNoItemAndKeepTheStoredAddress)
{
    CurrentDir cwd;
    QFile f(QDir(cwd.dir.path()).absoluteFilePath(S("item.png")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PNG");
    f.close();
    // The stored address differs from anything in the replies, so the last check shows that a
    // failed upload of another picture neither overwrites it nor falls back on it.
    TkvLib::IniWrite(TWMHelper::ConfigSect, S("goods_defimage_url17"), S("https://img.test/old.png"));
    // The replies fail one step later each time: an error code, a payload without a url, an array
    // where an object is expected, an empty urlInfo list, and a urlInfo that is no list. The odd
    // "url":1 in the last three gets them past the check that rejects the second one.
    const struct
    {
        TScriptedReply reply;
        const char *text;
    } cases[] = {
        {FakePlatform::Error(7, "too big"), "上传商品图片失败：too big[7]"},
        {FakePlatform::Envelope("{\"size\":3}"), "上传商品图片失败(返回不正确)"},
        {FakePlatform::Envelope("[{\"url\":1}]"), "上传商品图片后获取信息失败"},
        {FakePlatform::Envelope("{\"url\":1,\"urlInfo\":[]}"), "上传商品图片后未返回结果"},
        {FakePlatform::Envelope("{\"url\":1,\"urlInfo\":7}"), "上传图片返回解析出错："},
    };
    for (const auto &c : cases) {
        fake.OnMedia(S("ec/goodsImage/uploadImg"), c.reply);
        EXPECT_EQ(Add(f.fileName()), 0);
        EXPECT_TRUE(res.startsWith(QString::fromUtf8(c.text))) << res.toStdString();
    }
    // None of the five calls went on to send the item once its picture had failed.
    EXPECT_TRUE(To("ec/goods/addGoods").isEmpty());
    EXPECT_EQ(Ini(TWMHelper::ConfigSect, S("goods_defimage_url17")), S("https://img.test/old.png"));
}

TEST_F(AddGoodsFixture, FailedDefaultsAreAskedAgainByTheNextItem)
{
    CurrentDir cwd;
    const struct
    {
        const char *path;
        TScriptedReply reply;
        const char *text;
    } cases[] = {
        {"ec/goods/findFreightTemplateList", FakePlatform::Error(1, "x"), "获取商品运费模板失败，x[1]"},
        {"ec/goods/findFreightTemplateList", FakePlatform::Envelope("{\"freightTemplateList\":[]}"),
         "获取商品运费模板数据解析出错："},
        {"ec/goods/findFreightTemplateList", FakePlatform::Envelope("{\"defaultFreightTemplate\":5}"),
         "获取商品运费模板数据解析出错："},
        {"ec/goods/findDeliveryTypeList", FakePlatform::NullData(), "获取商品配送方式失败，请求返回数据为空"},
        {"ec/goods/findDeliveryTypeList", FakePlatform::Envelope("{\"deliveryTypeList\":{}}"),
         "获取商品配送方式数据解析出错："},
    };
    for (const auto &c : cases) {
        // A new helper for each case, so that no default remembered from an earlier one hides the
        // failure.
        auto ec = NewEC();
        On("ec/goods/findFreightTemplateList",
           FakePlatform::Envelope("{\"defaultFreightTemplate\":{\"templateId\":61}}"));
        On("ec/goods/findDeliveryTypeList", FakePlatform::Envelope("{\"deliveryTypeList\":[{\"deliveryId\":71}]}"));
        // Comes after the two good replies and replaces one of them, so exactly one step fails in
        // each round.
        On(c.path, c.reply);
        EXPECT_EQ(ec->ECAddGoods(S("G"), S("T"), 1, 2, S("https://p"), S(""), 1, 1, 1, 1, 0, 0, 0, spu, sku, res), 0);
        EXPECT_TRUE(res.startsWith(QString::fromUtf8(c.text))) << res.toStdString();
        // Still -1 when the freight template was what failed, although the delivery reply was
        // good: the first failure ends the call before the delivery type is taken.
        EXPECT_EQ(ec->FDefDeliveryTypeId, -1);
    }
    EXPECT_TRUE(To("ec/goods/addGoods").isEmpty());

    // An empty delivery-type list is no failure; it leaves -1 and is asked again next time.
    On("ec/goods/findFreightTemplateList", FakePlatform::Envelope("{\"defaultFreightTemplate\":{\"templateId\":61}}"));
    On("ec/goods/findDeliveryTypeList", FakePlatform::Envelope("{\"deliveryTypeList\":[]}"));
    // The cases above have already asked for delivery types, so only the growth is compared: one
    // request for each of the two items below.
    const int asked = To("ec/goods/findDeliveryTypeList").size();
    ASSERT_EQ(Add(S("https://p")), 1) << res.toStdString();
    ASSERT_EQ(Add(S("https://p")), 1);
    EXPECT_EQ(h->FDefDeliveryTypeId, -1);
    EXPECT_EQ(To("ec/goods/findDeliveryTypeList").size(), asked + 2);
    EXPECT_EQ(h->FDefFreightTemplateId, 61);
}

TEST_F(AddGoodsFixture, RefusedItemGivesThePayload)
{
    CurrentDir cwd;
    On("ec/goods/addGoods", FakePlatform::Envelope("{\"result\":false,\"goodsId\":\"0\"}"));
    EXPECT_EQ(Add(S("https://p")), 0);
    EXPECT_EQ(res, S("{\"result\":false,\"goodsId\":\"0\"}"));
    // The refused reply does carry a goodsId, "0", but the id is not handed out.
    EXPECT_TRUE(spu.isEmpty());
    On("ec/goods/addGoods", FakePlatform::Envelope("{\"result\":true,\"goodsId\":\"5\",\"skuList\":[]}"));
    // An empty sku list does not turn an accepted item into a failure; the sku id just stays
    // empty.
    EXPECT_EQ(Add(S("https://p")), 1);
    EXPECT_EQ(spu, S("5"));
    EXPECT_TRUE(sku.isEmpty());
    // A result that is an object instead of true or false is reported as an exception, not as a
    // refusal.
    On("ec/goods/addGoods", FakePlatform::Envelope("{\"result\":{}}"));
    EXPECT_EQ(Add(S("https://p")), 0);
    EXPECT_TRUE(res.startsWith(S("操作异常："))) << res.toStdString();
}

// ---- orders ---------------------------------------------------------------------------------------

TEST_F(ECFixture, OrderWindowTravelsAsMillisecondTimestamps)
{
    On("ec/order/queryOrderList", FakePlatform::Envelope("{\"pageList\":[]}"));
    QString res;
    // The times count as UTC+8: noon on 31 January 2024 is 04:00 UTC, 1706673600 seconds, sent as
    // 1706673600000 in text form. The end is midnight, twelve hours or 43200000 milliseconds
    // later, which gives 1706716800000.
    ASSERT_EQ(h->ECOrdGetUpdateList(TDateTime::FromDate(QDate(2024, 1, 31), QTime(12, 0)),
                                    TDateTime::FromDate(QDate(2024, 2, 1)), 2, 20, res),
              1);
    EXPECT_EQ(res, S("{\"pageList\":[]}"));
    EXPECT_EQ(Body("ec/order/queryOrderList"),
              S("{\"ecBizStoreId\":0,\"queryParameter\":{\"updateStartTime\":\"1706673600000\",\"updateEndTime\":"
                "\"1706716800000\"},\"pageNum\":2,\"pageSize\":20}"));
    On("ec/order/queryOrderDetail", FakePlatform::Envelope("{\"orderNo\":1}"));
    ASSERT_EQ(h->ECOrdGetOrder(9000000000001LL, res), 1);
    // The order number goes out as a JSON number and is too large for 32 bits.
    EXPECT_EQ(Body("ec/order/queryOrderDetail"), S("{\"orderNo\":9000000000001}"));
}

TEST_F(ECFixture, DeliveryAndPickupSucceedOnlyWhenThePayloadSaysSo)
{
    // Success depends on the payload and not on the error code, which is 0 in both refused cases.
    // The key may differ in letter case, as "Success" shows. A refusal gives the platform's
    // message, or the whole reply when the message is empty. An empty expected text matches
    // anything, so the first case checks the result alone.
    const struct
    {
        TScriptedReply reply;
        bool ok;
        const char *text;
    } cases[] = {
        {FakePlatform::Envelope("{\"SUCCESS\":TRUE}"), false, ""}, // not JSON: TRUE is no literal
        {FakePlatform::Envelope("{\"Success\":true}"), true, "{\"Success\":true}"},
        {FakePlatform::Envelope("{\"success\":false}", 0, "done"), false, "done"},
        {FakePlatform::Envelope("{\"success\":false}", 0, ""), false, "{\"code\":{\"errcode\":0"},
        {FakePlatform::NullData(), false, "请求返回数据为空"},
    };
    for (const auto &c : cases) {
        On("ec/order/deliveryOrder", c.reply);
        On("ec/order/chargeOff", c.reply);
        QString res;
        EXPECT_EQ(h->ECOrdDelivery(S("123"), true, S("SF"), S("顺丰"), S("E1"), S("r"), res), c.ok);
        EXPECT_TRUE(res.startsWith(QString::fromUtf8(c.text))) << res.toStdString();
        EXPECT_EQ(h->ECOrdSelfFetch(S("9000000000001"), S("F1"), S("4000000000"), S("x"), S("site"), res), c.ok);
        EXPECT_TRUE(res.startsWith(QString::fromUtf8(c.text))) << res.toStdString();
    }
    EXPECT_EQ(Body("ec/order/deliveryOrder"),
              S("{\"orderNo\":\"123\",\"deliveryNo\":\"E1\",\"deliveryCompanyCode\":\"SF\",\"deliveryCompanyName\":"
                "\"\\u987A\\u4E30\",\"isNeedLogistics\":true,\"deliveryRemark\":\"r\"}"));
    // The store id text becomes a number. siteId is 0, since neither "x" nor "site" is a number,
    // and neither text appears in the body.
    EXPECT_EQ(Body("ec/order/chargeOff"), S("{\"storeId\":4000000000,\"siteId\":0,\"orderNo\":9000000000001,"
                                            "\"selfPickupCode\":\"F1\",\"sceneType\":0}"));
}

// ---- members and coupons ----------------------------------------------------------------------------

TEST_F(ECFixture, AccountOperationsLookUpTheMemberAndBuildTheRequestId)
{
    On(KDetail, FakePlatform::Envelope("{\"mid\":12345678901,\"code\":\"C001\"}"));
    On("mc/member/memberDeposit", FakePlatform::Envelope("{\"status\":true}"));
    On("mc/member/useMemberPointAmountOffLine", FakePlatform::Envelope("{\"status\":true}"));
    On("mc/member/addMemberPointAmount", FakePlatform::Envelope("{\"status\":true}"));
    QString res;
    ASSERT_TRUE(h->ECVipRecharge(S("C001"), S("F9"), 12.34, S("op1"), S("rem"), res)) << res.toStdString();
    EXPECT_EQ(res, S("{\"status\":true}"));
    // The lookup goes by code alone; the other ways to name a member are sent empty.
    EXPECT_EQ(Body(KDetail), S("{\"type\":0,\"code\":\"C001\",\"phone\":\"\",\"wid\":\"\",\"isNeedTagsInfo\":false,"
                               "\"mid\":\"\",\"isNeedExtInfo\":false}"));
    // The request id joins mid, operator and bill number: 12345678901, op1 and F9 give
    // 12345678901-op1-F9. It is built from nothing else, so the same bill sent again carries the
    // same id.
    EXPECT_EQ(Body("mc/member/memberDeposit"),
              S("{\"mid\":12345678901,\"operaterName\":\"op1\",\"comment\":\"rem\",\"amount\":12.34,\"storeId\":0,"
                "\"channelType\":930,\"attachId\":\"F9\",\"requestId\":\"12345678901-op1-F9\",\"wid\":null}"));

    // Spending money and spending points share one path. Here amount is filled and point is null;
    // the points call below does the reverse, and the channel type differs as well.
    ASSERT_TRUE(h->ECVipConsume(S("C001"), S("F10"), 5.5, S("op1"), S("buy"), res));
    EXPECT_EQ(Body("mc/member/useMemberPointAmountOffLine"),
              S("{\"mid\":12345678901,\"point\":null,\"amount\":5.5,\"reason\":\"buy\",\"storeId\":null,"
                "\"channelType\":946,\"attachId\":\"F10\",\"requestId\":\"12345678901-op1-F10\",\"wid\":null}"));

    // The -15 is sent as 15: the path already says that points are taken away, so only the size
    // counts.
    ASSERT_TRUE(h->ECVipIntegralDec(S("C001"), S("F11"), -15, S("op2"), S("use"), res));
    EXPECT_EQ(Body("mc/member/useMemberPointAmountOffLine"),
              S("{\"mid\":12345678901,\"point\":15,\"amount\":null,\"reason\":\"use\",\"storeId\":null,"
                "\"channelType\":918,\"attachId\":\"F11\",\"requestId\":\"12345678901-op2-F11\",\"wid\":null}"));

    ASSERT_TRUE(h->ECVipIntegralInc(S("C001"), S("F12"), 20, S("op2"), S("gift"), res));
    EXPECT_EQ(Body("mc/member/addMemberPointAmount"),
              S("{\"mid\":12345678901,\"amount\":null,\"addAmountReason\":\"\",\"point\":20,\"addPointReason\":"
                "\"gift\",\"channelType\":918,\"storeId\":null,\"attachId\":\"F12\",\"requestId\":"
                "\"12345678901-op2-F12\",\"wid\":null}"));

    const int before = To("mc/member/useMemberPointAmountOffLine").size();
    // The smallest int has no positive partner: dropping the sign of -2147483648 would need
    // 2147483648, one more than an int can hold. It is refused, and the count below shows that
    // nothing was sent.
    EXPECT_FALSE(h->ECVipIntegralDec(S("C001"), S("F13"), std::numeric_limits<int>::min(), S("op"), S(""), res));
    EXPECT_TRUE(res.startsWith(S("积分数量超出范围："))) << res.toStdString();
    EXPECT_EQ(To("mc/member/useMemberPointAmountOffLine").size(), before);
}

TEST_F(ECFixture, AccountOperationFailures)
{
    QString res;
    On(KDetail, FakePlatform::Envelope("{\"mid\":0}"));
    On("mc/member/memberDeposit", FakePlatform::Envelope("{\"status\":false}", 0, "refused"));
    EXPECT_FALSE(h->ECVipRecharge(S("C0"), S("F"), 1, S("op"), S(""), res));
    // The error code is 0, since the call itself went through; the refusal lies in the status, and
    // the text still names message and code.
    EXPECT_EQ(res, S("refused[0]"));
    EXPECT_TRUE(Body("mc/member/memberDeposit").startsWith(S("{\"mid\":0,"))) << "mid 0 is a mid";

    // "status":true is matched exactly as written.
    On("mc/member/memberDeposit", FakePlatform::Envelope("{\"Status\":true}", 0, "odd"));
    // Stricter than the delivery operations, which accept "Success" in another letter case.
    EXPECT_FALSE(h->ECVipRecharge(S("C0"), S("F"), 1, S("op"), S(""), res));
    EXPECT_EQ(res, S("odd[0]"));

    // Lookups that yield no mid: an error code, no payload, a mid that is no number, a payload
    // that is no object, and a reply that is no JSON. Each has its own text, and the deposit is
    // not sent without a mid.
    const struct
    {
        TScriptedReply detail;
        const char *text;
    } lookups[] = {
        {FakePlatform::Error(404, "no member"), "no member[404]"},
        {FakePlatform::NullData(), "请求返回数据为空"},
        {FakePlatform::Envelope("{\"mid\":\"abc\"}"), "获取客户编号异常："},
        {FakePlatform::Envelope("[]"), "获取客户编号异常："},
        {FakePlatform::NotJson(), "获取会员信息操作异常："},
    };
    const int sent = To("mc/member/memberDeposit").size();
    for (const auto &l : lookups) {
        On(KDetail, l.detail);
        EXPECT_FALSE(h->ECVipRecharge(S("C0"), S("F"), 1, S("op"), S(""), res));
        EXPECT_TRUE(res.startsWith(QString::fromUtf8(l.text))) << res.toStdString();
    }
    EXPECT_EQ(To("mc/member/memberDeposit").size(), sent);
}

TEST_F(ECFixture, FreezeReportsEveryErrorOfTheReply)
{
    On(KDetail, FakePlatform::Envelope("{\"mid\":5000000001}"));
    QString res;
    // Each error becomes [wid]errMsg and the parts are joined by commas, so the two entries read
    // [1]a,[2]b.
    On("mc/member/freeze", FakePlatform::Envelope("{\"errors\":[{\"wid\":1,\"errMsg\":\"a\"},{\"wid\":2,\"errMsg\":"
                                                  "\"b\"}]}"));
    EXPECT_FALSE(h->ECVipFrozen(S("C1"), true, res));
    EXPECT_EQ(res, S("[1]a,[2]b"));
    // The member is named by mid, so widList is sent but stays empty.
    EXPECT_EQ(Body("mc/member/freeze"), S("{\"widList\":[],\"midList\":[5000000001]}"));
    On("mc/member/freeze", FakePlatform::Envelope("{\"errors\":[]}"));
    EXPECT_TRUE(h->ECVipFrozen(S("C1"), true, res));
    EXPECT_EQ(res, S("冻结成功"));
    // A payload without any errors key counts as success, just like the empty list above. The flag
    // false picks the unfreeze path and its own text.
    On("mc/member/unfreeze", FakePlatform::Envelope("{}"));
    EXPECT_TRUE(h->ECVipFrozen(S("C1"), false, res));
    EXPECT_EQ(res, S("解冻成功"));
    On("mc/member/unfreeze", FakePlatform::NotJson());
    EXPECT_FALSE(h->ECVipFrozen(S("C1"), false, res));
    EXPECT_TRUE(res.startsWith(S("修好线下会员操作异常："))) << res.toStdString();
}

TEST_F(ECFixture, ModifyLooksUpByPhoneAndNeverWrapsTheBirthday)
{
    On(KDetail, FakePlatform::Envelope("{\"mid\":77}"));
    On("mc/member/updateMemberInfo", FakePlatform::Envelope("{\"status\":true}"));
    QString res;
    // A phone is given, so the lookup goes by phone and the code "ignored" is left out. The lookup
    // sends the phone with its blanks as passed, while newPhone in the update is trimmed.
    ASSERT_TRUE(h->ECVipModify(S("ignored"), S(" 13800000000 "), S("Li"), 1, TDateTime::FromDate(QDate(1990, 5, 6)),
                               S("Road 1"), res))
        << res.toStdString();
    EXPECT_EQ(res, S("修改成功"));
    EXPECT_TRUE(Body(KDetail).contains(S("\"code\":\"\",\"phone\":\" 13800000000 \""))) << Body(KDetail).toStdString();
    const QString body = Body("mc/member/updateMemberInfo");
    // The birthday is in seconds, not milliseconds as in the order window: midnight on 6 May 1990
    // at UTC+8 is 641923200.
    EXPECT_TRUE(body.startsWith(S("{\"wid\":0,\"mid\":77,\"birthday\":641923200,"))) << body.toStdString();
    EXPECT_TRUE(body.contains(S("\"address\":\"Road 1\""))) << body.toStdString();
    EXPECT_TRUE(body.contains(S("\"sex\":1,"))) << body.toStdString();
    EXPECT_TRUE(body.endsWith(S("\"newPhone\":\"13800000000\"}"))) << body.toStdString();

    // No date is 0, not a date in 2036.
    ASSERT_TRUE(h->ECVipModify(QString(), S("1"), QString(), 0, TDateTime(), QString(), res));
    EXPECT_TRUE(Body("mc/member/updateMemberInfo").contains(S("\"birthday\":0,")));

    // A birthday the platform cannot hold is refused before anything is sent.
    const int sent = To("mc/member/updateMemberInfo").size();
    // A day in 1965 lies before 1970 and would give a negative number of seconds.
    EXPECT_FALSE(
        h->ECVipModify(QString(), S("1"), QString(), 0, TDateTime::FromDate(QDate(1965, 3, 1)), QString(), res));
    EXPECT_EQ(res, S("会员生日超出范围：1965-03-01"));
    EXPECT_EQ(To("mc/member/updateMemberInfo").size(), sent);

    On("mc/member/updateMemberInfo", FakePlatform::Envelope("{\"status\":false}"));
    // The text is the plain failure text, without the platform's message or code.
    EXPECT_FALSE(h->ECVipModify(QString(), S("1"), QString(), 0, TDateTime(), QString(), res));
    EXPECT_EQ(res, S("修改失败"));
}

TEST_F(ECFixture, FlowsSendTheMemberAndTheWindow)
{
    // This mid is above 2147483647, so a signed 32-bit number could not hold it.
    On(KDetail, FakePlatform::Envelope("{\"mid\":3000000000}"));
    On("mc/member/getMemberAmountLogsForBackend", FakePlatform::Envelope("{\"items\":[]}"));
    On("mc/member/getMemberPointLogsForBackend", FakePlatform::Envelope("{\"items\":[]}"));
    const TDateTime from = TDateTime::FromDate(QDate(2024, 1, 31), QTime(12, 0));
    const TDateTime to = TDateTime::FromDate(QDate(2024, 2, 1));
    QString res;
    // Recharge and consume flows share one path and differ in the channel type, 1 here and 0
    // below. Filters the operation does not use are sent as null.
    ASSERT_TRUE(h->ECVipRechargeFlow(S("C"), from, to, 1, 20, res)) << res.toStdString();
    EXPECT_EQ(res, S("{\"items\":[]}"));
    EXPECT_EQ(Body("mc/member/getMemberAmountLogsForBackend"),
              S("{\"mid\":3000000000,\"startTime\":\"1706673600000\",\"endTime\":\"1706716800000\",\"startAmount\":"
                "null,\"endAmount\":null,\"operatorName\":null,\"channelType\":1,\"page\":1,\"pageSize\":20,\"wid\":"
                "null}"));
    ASSERT_TRUE(h->ECVipConsumeFlow(S("C"), from, to, 2, 10, res));
    EXPECT_TRUE(Body("mc/member/getMemberAmountLogsForBackend").contains(S("\"channelType\":0,\"page\":2,")));
    // The points flow has a path of its own and keeps the channel type 918 used when points are
    // added or taken.
    ASSERT_TRUE(h->ECVipIntegralFlow(S("C"), from, to, 3, 30, res));
    EXPECT_EQ(Body("mc/member/getMemberPointLogsForBackend"),
              S("{\"mid\":3000000000,\"startTime\":\"1706673600000\",\"endTime\":\"1706716800000\",\"page\":3,"
                "\"pageSize\":30,\"channelType\":918,\"wid\":null}"));
}

TEST_F(ECFixture, CouponsAndMemberQueries)
{
    QString res;
    On("ec/coupon/getCouponByCode", FakePlatform::Envelope("{\"code\":\"Q1\"}"));
    ASSERT_TRUE(h->ECCouponCodeGet(S("Q1"), res));
    EXPECT_EQ(Body("ec/coupon/getCouponByCode"), S("{\"code\":\"Q1\",\"useScene\":null,\"pid\":") +
                                                     QString::number(h->FToken->business_id) + S(",\"storeId\":null}"));
    // The body check above takes its pid from the token and would hold for any value, so this line
    // pins down the number itself.
    EXPECT_EQ(h->FToken->business_id, 4002);

    On("ec/coupon/consumeCouponForOffline", FakePlatform::Envelope("{\"success\":true}"));
    // Using a coupon names the operator and sends pid as null, although the query before it sends
    // the business id.
    ASSERT_TRUE(h->ECCouponCodeUse(S("Q1"), S("op9"), res));
    EXPECT_EQ(res, S("{\"success\":true}"));
    EXPECT_EQ(Body("ec/coupon/consumeCouponForOffline"),
              S("{\"code\":\"Q1\",\"operatorPhone\":null,\"wid\":null,\"pid\":null,\"operator\":\"op9\","
                "\"useScene\":4}"));
    EXPECT_TRUE(To(KDetail).isEmpty()) << "no member lookup";
    On("ec/coupon/consumeCouponForOffline", FakePlatform::Envelope("{\"success\":false}", 0, "used"));
    EXPECT_FALSE(h->ECCouponCodeUse(S("Q1"), S("op9"), res));
    // A refused coupon gives the message followed directly by the payload, not by a code in
    // brackets.
    EXPECT_EQ(res, S("used{\"success\":false}"));

    On("mc/member/getMemberRanks", FakePlatform::Envelope("{\"rankList\":[]}"));
    ASSERT_TRUE(h->ECVipGetMemberLevel(res));
    EXPECT_EQ(Body("mc/member/getMemberRanks"), S("{\"type\":0}"));
    On("mc/member/getMemberList", FakePlatform::Envelope("{\"items\":[]}"));
    // The cursor is passed on as a 64-bit number; 6000000000 would not fit in 32 bits.
    ASSERT_TRUE(h->ECVipGetMemberList(6000000000LL, 50, res));
    EXPECT_EQ(Body("mc/member/getMemberList"), S("{\"cursor\":6000000000,\"size\":50}"));
    On("mc/member/getMemberList", FakePlatform::NotJson());
    EXPECT_FALSE(h->ECVipGetMemberList(0, 50, res));
    EXPECT_TRUE(res.startsWith(S("搜索会员操作异常："))) << res.toStdString();
}
