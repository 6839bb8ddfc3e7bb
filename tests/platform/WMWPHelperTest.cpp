/*
 * Drives the shop-kind helper against a scripted fake server, then compares the JSON it sent and
 * the result and text it gave back. WPFixture builds an authorised helper; a test scripts a reply
 * with On, makes the call, and reads the recorded requests with To or Body. A scripted reply stays
 * in force until the same path is scripted again, while the recorded requests pile up for the
 * whole test, so request counts are running totals. SpuAddFixture and VipFixture add standing
 * replies and short call wrappers for new items and for members. Time moves only where a test
 * advances the tick source.
 */
#include "platform/WMWPHelperUtil.h"
#include "tests/platform/PlatformFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vantora;
using namespace platformtest;
using testsupport::FakePlatform;
using testsupport::TRecordedRequest;
using testsupport::TScriptedReply;

namespace {

// Takes a string literal only, since QStringLiteral builds the string at compile time; values held
// in variables go through fromLatin1 or fromUtf8 instead.
#define S(x) QStringLiteral(x)

const QString KImageHost = S("img.example.test");
// Path puts this directly in front of a bare name, so the closing slash has to stay.
const QString KMember = S("WPMemberCard/MemberOpenPlatformService/");

// Gives each test its own helper, already authorised, so that the first request a test looks for
// is one it caused itself.
struct WPFixture : PlatformFixture
{
    // As a member of the derived struct it is destroyed before the PlatformFixture part, so it is
    // gone before anything it was lent from there.
    std::unique_ptr<TWMWPHelper> h;

    WPFixture()
    {
        // Written before the helper exists, so the host is in place whenever the helper reads it;
        // SpuAddFixture::Fallback builds its expected address from the same constant.
        TkvLib::IniWrite(TWMHelper::SettingsSect, S("ImageHost"), KImageHost);
        h = NewWP();
    }
    // The clock and tick source are set before GetAuthor, so that authorising already runs on the
    // test's time. A refusal is recorded with EXPECT because the function returns a value, and the
    // helper is returned even then.
    std::unique_ptr<TWMWPHelper> NewWP()
    {
        auto wp = std::make_unique<TWMWPHelper>();
        wp->SetClock(&clock);
        wp->SetTickSource(&ticks);
        QString erro;
        EXPECT_TRUE(wp->GetAuthor(fake.IssueCode(), erro)) << erro.toStdString();
        return wp;
    }
    // On and To both pass through here, so a script and its lookup agree on the path:
    // "GetMemberInfo" gets the KMember prefix, while "wangpu/Order/Hx" stays as it is because it
    // holds a slash.
    static QString Path(const QString &aPath) { return aPath.contains(QLatin1Char('/')) ? aPath : KMember + aPath; }
    // A path of the shop kind: "wangpu/..." as written, a bare name is a member-card call.
    void On(const QString &aPath, const TScriptedReply &aReply) { fake.OnApi(Path(aPath), aReply); }
    // Returns what was sent to this path since the test began, in order of arrival; a test that
    // wants the effect of one call compares the size before and after it.
    QList<TRecordedRequest> To(const QString &aPath)
    {
        return fake.Server().RequestsTo(FakePlatform::ApiPath(Path(aPath)));
    }
    QString Body(const QString &aPath)
    {
        const auto r = To(aPath);
        return r.isEmpty() ? S("<none>") : QString::fromUtf8(r.last().Body);
    }
};

// Runs a test in a current directory of its own.
struct CurrentDir
{
    // The picture lookup depends on the current directory, so a private empty one keeps a
    // KvDefGoods.png lying elsewhere from changing the outcome.
    QTemporaryDir dir;
    // Initialised before the constructor body runs, so it holds the directory that was current
    // before the switch.
    QString before = QDir::currentPath();
    CurrentDir() { QDir::setCurrent(dir.path()); }
    // The destructor body runs before the members are destroyed, so the process has left the
    // directory by the time QTemporaryDir removes it. Some systems refuse to delete a current
    // directory.
    ~CurrentDir() { QDir::setCurrent(before); }
    // The absolute path makes the file independent of the current directory. The QFile is closed
    // and flushed when it goes out of scope, after the returned name has been copied, so the
    // caller finds the bytes on disk.
    QString Write(const QString &aName, const QByteArray &aBytes)
    {
        QFile f(QDir(dir.path()).absoluteFilePath(aName));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(aBytes);
        return f.fileName();
    }
};

} // namespace

// ---- shop, stores, delivery ------------------------------------------------------------------------

TEST_F(WPFixture, ShopInfoReplacesTheShopOnlyOnSuccess)
{
    ASSERT_EQ(h->FPlatId, 16);
    EXPECT_EQ(h->FApi->FClientId, KClientId);
    On(S("wangpu/Shop/Get"), FakePlatform::Envelope("{\"shop_id\":\"S1\",\"shop_name\":\"A\"}"));
    QString res;
    ASSERT_TRUE(h->WPGetShopInfo(res)) << res.toStdString();
    // On success the text is the payload alone, without the code object around it.
    EXPECT_EQ(res, S("{\"shop_id\":\"S1\",\"shop_name\":\"A\"}"));
    EXPECT_EQ(Body(S("wangpu/Shop/Get")), S("{\"include_intro\":true}"));
    ASSERT_TRUE(h->FShop);
    EXPECT_EQ(h->FShop->shop_id, S("S1"));

    // Five ways to fail: an error code, a null payload, a reply that is not JSON, a payload of the
    // wrong type, and a cut connection. Each has its own opening words, and only these are
    // compared because the rest can hold the cause.
    const struct
    {
        TScriptedReply reply;
        const char *text;
    } cases[] = {
        {FakePlatform::Error(80001, "no right"), "获取店铺信息失败！[errorcode:80001,errmsg:no right]"},
        {FakePlatform::NullData(), "请求无数据"},
        {FakePlatform::NotJson(), "请求店铺信息失败，"},
        {FakePlatform::Envelope("[1]"), "请求店铺信息失败，"},
        {FakePlatform::Cut(), "请求店铺信息失败，{\"code\":{\"errorcode\":-1"},
    };
    for (const auto &c : cases) {
        On(S("wangpu/Shop/Get"), c.reply);
        EXPECT_FALSE(h->WPGetShopInfo(res));
        EXPECT_TRUE(res.startsWith(QString::fromUtf8(c.text))) << res.toStdString();
        // A failed call must leave the shop loaded earlier in place; S1 came from the one
        // successful call above.
        EXPECT_EQ(h->FShop->shop_id, S("S1"));
    }
}

TEST_F(WPFixture, StoreListHasTextsOfItsOwn)
{
    // The result has three values: 1 with a payload, 0 when the platform answers without data, -1
    // on failure. Callers that test it as a bool would take -1 for success.
    const struct
    {
        TScriptedReply reply;
        int result;
        const char *text;
    } cases[] = {
        {FakePlatform::Envelope("{\"page_data\":[]}"), 1, "{\"page_data\":[]}"},
        {FakePlatform::NullData(), 0, "请求无数据"},
        {FakePlatform::Error(9, "bad"), -1, "获取店铺门店失败！[errorcode:9,errmsg:bad]"},
        {FakePlatform::NotJson(), -1, "请求店铺门店失败，"},
    };
    for (const auto &c : cases) {
        On(S("wangpu/shop/FullInfoGetShopInfoPaging"), c.reply);
        QString res;
        EXPECT_EQ(h->WPGetShopStore(2, 30, res), c.result);
        EXPECT_TRUE(res.startsWith(QString::fromUtf8(c.text))) << res.toStdString();
    }
    // The call passes page 2 before size 30, while the body names page_size first. The four calls
    // send the same arguments, so looking at the last request is enough.
    EXPECT_TRUE(Body(S("wangpu/shop/FullInfoGetShopInfoPaging")).endsWith(S(",\"page_size\":30,\"page_no\":2}")));
}

TEST_F(WPFixture, CommonCourseTextsAndResults)
{
    QString res;
    // Whole replies, payloads and the value without payload.
    On(S("wangpu/Carrier/Get"), FakePlatform::Envelope("[{\"carrier_code\":\"SF\"}]"));
    ASSERT_TRUE(h->WPGetExpressInfo(res));
    // Carrier and category calls hand back the whole reply with its code object, unlike the
    // classify call below, which gives the payload alone. Code that parses the text must know
    // which of the two it got.
    EXPECT_TRUE(res.startsWith(S("{\"code\":"))) << res.toStdString();
    EXPECT_EQ(Body(S("wangpu/Carrier/Get")), S("{\"carrier_code\":\"\",\"carrier_name\":\"\"}"));
    On(S("wangpu/Category/Get"), FakePlatform::Envelope("[]"));
    ASSERT_TRUE(h->WPGetCategory(S("7"), res));
    EXPECT_TRUE(res.startsWith(S("{\"code\":"))) << res.toStdString();
    On(S("wangpu/GoodsClassify/Get"), FakePlatform::Envelope("{\"page_data\":[]}"));
    ASSERT_TRUE(h->WPGetClassify(5, res));
    EXPECT_EQ(res, S("{\"page_data\":[]}"));
    // The caller passes only the parent id; the helper itself asks for page 1 with 20 rows.
    EXPECT_EQ(Body(S("wangpu/GoodsClassify/Get")), S("{\"classify_pid\":5,\"page_size\":20,\"page_no\":1}"));
    On(S("wangpu/SelfPickUp/Get"), FakePlatform::NullData());
    // A reply without data counts as failure (-1) for pickup sites but as an empty result (0) for
    // goods and orders, so the calls can't share one way of reading the value. The order call
    // words the case differently too.
    EXPECT_EQ(h->WPGetPickupSiteList(1, 20, res), -1);
    EXPECT_EQ(res, S("请求返回数据为空"));
    On(S("wangpu/Spu/FullInfoGet"), FakePlatform::NullData());
    EXPECT_EQ(h->WPGetSpuList(1, 20, res), 0);
    EXPECT_EQ(res, S("请求返回数据为空"));
    On(S("wangpu/Order/FullInfoGetPaging"), FakePlatform::NullData());
    EXPECT_EQ(h->OrdGetUpdateList(S("1"), S("a"), S("b"), 1, 20, res), 0);
    EXPECT_EQ(res, S("请求无数据"));
    On(S("wangpu/Order/FullInfoGetPaging"), FakePlatform::Error(500, "busy"));
    EXPECT_EQ(h->OrdGetUpdateList(S("1"), S("a"), S("b"), 1, 20, res), -1);
    // A platform error reads as message and number, here "busy" and 500.
    EXPECT_EQ(res, S("busy[500]"));

    // An empty attribute list is a failure of its own.
    for (const char *data : {"[]", "\"\""}) {
        // Both an empty list and an empty string count as no attributes, although the envelope
        // itself reports success.
        On(S("wangpu/CategoryAttribute/Get"), FakePlatform::Envelope(data));
        EXPECT_FALSE(h->WPGetCategoryAttr(S("3"), res));
        EXPECT_EQ(res, S("商品类目属性为空"));
    }

    // A reply that is not JSON gives the operation's prefix and the cause; a cut the local text.
    const struct
    {
        const char *path;
        // Wraps calls of different signatures as one yes or no. The pickup list returns an int, so
        // its lambda compares with 1; converted directly, its failure value -1 would become true.
        std::function<bool(QString &)> call;
        const char *prefix;
    } guarded[] = {
        {"wangpu/Carrier/Get", [&](QString &r) { return h->WPGetExpressInfo(r); }, "获取快递公司操作异常："},
        {"wangpu/SelfPickUp/Get", [&](QString &r) { return h->WPGetPickupSiteList(1, 9, r) == 1; },
         "获取快递公司操作异常："},
        {"wangpu/Category/Get", [&](QString &r) { return h->WPGetCategory(S("1"), r); }, "获取商品类目操作异常："},
        {"wangpu/CategoryAttribute/Get", [&](QString &r) { return h->WPGetCategoryAttr(S("1"), r); },
         "获取商品类目属性操作异常："},
        {"wangpu/GoodsClassify/Get", [&](QString &r) { return h->WPGetClassify(1, r); }, "获取商品分组操作异常："},
        {"wangpu/Order/Hx", [&](QString &r) { return h->OrdHX(S("1"), S("x"), r); }, "操作异常："},
        {"ec/goodsClassify/queryClassifyInfoList", [&](QString &r) { return h->ECGetClassify(1, r); },
         "获取商品分组操作异常："},
    };
    for (const auto &g : guarded) {
        On(S("") + QString::fromLatin1(g.path), FakePlatform::NotJson());
        EXPECT_FALSE(g.call(res)) << g.path;
        // The length check demands some cause after the prefix, since a bare prefix would tell the
        // user nothing.
        EXPECT_TRUE(res.startsWith(QString::fromUtf8(g.prefix)) && res.size() > QString::fromUtf8(g.prefix).size())
            << res.toStdString();
        On(S("") + QString::fromLatin1(g.path), FakePlatform::Cut());
        EXPECT_FALSE(g.call(res)) << g.path;
        // A cut connection gives the same opening for each operation, without the operation's own
        // prefix.
        EXPECT_TRUE(res.startsWith(S("请求失败，{\"code\":{\"errorcode\":-1"))) << res.toStdString();
    }
}

TEST_F(WPFixture, SmartRetailCallsOfTheShopKind)
{
    QString res;
    On(S("ec/goodsClassify/queryClassifyInfoList"), FakePlatform::Envelope("{\"goodsClassifyList\":[]}"));
    ASSERT_TRUE(h->ECGetClassify(5, res));
    // The goods list further down returns the payload instead, so the two texts need different
    // parsing.
    EXPECT_TRUE(res.startsWith(S("{\"code\":"))) << "the whole reply: " << res.toStdString();
    On(S("ec/logistics/queryLogisticsCompany"), FakePlatform::Envelope("[]"));
    ASSERT_TRUE(h->ECGetExpressInfo(res));
    EXPECT_TRUE(res.startsWith(S("{\"code\":")));
    On(S("ec/goods/queryGoodsList"), FakePlatform::Envelope("{\"pageList\":[]}"));
    EXPECT_EQ(h->ECGetSpuList(1, 20, res), 1);
    EXPECT_EQ(res, S("{\"pageList\":[]}"));
    On(S("open/usercenter/getWeimobUserInfo"), FakePlatform::Envelope("{\"pid\":\"P1\",\"name\":\"n\"}"));
    ASSERT_TRUE(h->ECGetShopInfo(res));
    // This reply names the shop pid, and it has to arrive in shop_id, the member WPGetShopInfo
    // fills as well.
    EXPECT_EQ(h->FShop->shop_id, S("P1"));
}

// ---- goods and stock -------------------------------------------------------------------------------

TEST_F(WPFixture, SkuStockSendsTheNamedLinesInOrder)
{
    On(S("wangpu/Inventory/Update"), FakePlatform::Envelope("true"));
    QString res;
    // Each entry is a code and a quantity around "=". "A=5" sends 5, "=3" has no code and is
    // dropped, and "B=x" is kept with 0 because x is not a number. The 99 does not appear in the
    // expected body, whose own inventory is 0.
    ASSERT_TRUE(h->SkusUpdateStock(S("P1"), {S("A=5"), S("=3"), S("B=x")}, 99, res)) << res.toStdString();
    EXPECT_EQ(res, S("true"));
    EXPECT_EQ(Body(S("wangpu/Inventory/Update")),
              S("{\"spu_code\":\"P1\",\"inventory\":0,\"sku_list\":[{\"sku_code\":\"A\",\"inventory\":5},{"
                "\"sku_code\":\"B\",\"inventory\":0}],\"type\":\"TOTAL\"}"));
    // A single sku travels as a list of one, in the same shape as the call for several.
    ASSERT_TRUE(h->SkuUpdateStock(S("P1"), S("C"), 7, res));
    EXPECT_EQ(Body(S("wangpu/Inventory/Update")),
              S("{\"spu_code\":\"P1\",\"inventory\":0,\"sku_list\":[{\"sku_code\":\"C\",\"inventory\":7}],\"type\":"
                "\"TOTAL\"}"));
    On(S("wangpu/Inventory/Update"), FakePlatform::Error(3, "no sku"));
    EXPECT_FALSE(h->SkuUpdateStock(S("P1"), S("C"), 7, res));
    EXPECT_EQ(res, S("no sku[3]"));
}

namespace {

// Holds the outputs of SpuAdd as members, so a test can check the ids and the text after a
// one-line call.
struct SpuAddFixture : WPFixture
{
    QString spu, sku, res;
    // Runs after the WPFixture constructor, so the helper is already authorised. Both ids are
    // above the 32-bit range, which would expose a narrowing on their way to text.
    SpuAddFixture()
    {
        On(S("wangpu/Spu/Add"),
           FakePlatform::Envelope("{\"spu_id\":8000000000003,\"skus\":[{\"sku_id\":9000000000004}]}"));
    }
    // Fixes everything except the picture and the remark, the two inputs these tests vary. The 8.8
    // comes out as high_sellprice and the 5 as inventory.
    bool Add(const QString &aImage, const QString &aRemark = S("desc"))
    {
        return h->SpuAdd(S("G01"), S("Tea"), S("11"), S("22,23"), aImage, aRemark, 8.8, 5, spu, sku, res);
    }
    // The plain value of a member sent; aType 0 its JSON text.
    QString Sent(const char *aKey, int aType = 1)
    {
        return TJSONHelper::JSONValue(Body(S("wangpu/Spu/Add")), QString::fromLatin1(aKey), QString(), aType);
    }
    // Reads the account id at the time of the call, so a test may change the token first: with
    // 123456 the address ends in /123456/Goods/kvgoods.png.
    QString Fallback() const
    {
        return S("http://") + KImageHost + S("/") + QString::number(h->FToken->public_account_id) +
               S("/Goods/kvgoods.png");
    }
    // The list covers the whole test, failed uploads included.
    QList<TRecordedRequest> Uploads() { return To(S("wangpu/Image/Upload")); }
};

} // namespace

TEST_F(SpuAddFixture, NewItemWithItsPictureAndIds)
{
    CurrentDir cwd;
    ASSERT_TRUE(Add(S("https://cdn.test/p.png"))) << res.toStdString();
    EXPECT_EQ(spu, S("8000000000003"));
    EXPECT_EQ(sku, S("9000000000004"));
    const QString body = Body(S("wangpu/Spu/Add"));
    // The expected text spells "/" as "\/" because the helper's writer escapes slashes. The one
    // picture is sent twice, as default_img and as the sole entry of imgs.
    EXPECT_TRUE(body.contains(S("\"inbound_info\":null,\"inventory\":5,\"spu_code\":\"G01\",\"spu_name\":\"Tea\","
                                "\"category_id\":\"11\",\"category_attr\":{},\"default_img\":\"https:\\/\\/cdn.test\\/"
                                "p.png\",\"imgs\":[\"https:\\/\\/cdn.test\\/p.png\"],\"classify_ids\":\"22,23\"")))
        << body.toStdString();
    EXPECT_TRUE(body.contains(S("\"description\":\"desc\""))) << body.toStdString();
    EXPECT_TRUE(body.contains(S("\"is_onsale\":false,\"low_sellprice\":0,\"high_sellprice\":8.8")))
        << body.toStdString();
    EXPECT_TRUE(body.endsWith(S("\"skus\":[],\"good_type\":0}"))) << body.toStdString();
    // A web address is passed on as given, so no upload may take place.
    EXPECT_TRUE(Uploads().isEmpty());

    // A blank remark gives the name as description.
    ASSERT_TRUE(Add(S("https://cdn.test/p.png"), S("  ")));
    EXPECT_EQ(Sent("description"), S("Tea"));
}

TEST_F(SpuAddFixture, NoPictureOrNoWebAddressSendsTheFallback)
{
    CurrentDir cwd; // no KvDefGoods.png here
    // Replaces the id received while authorising, so the fallback address must follow the token
    // the helper holds now.
    h->FToken->public_account_id = 123456;
    // No name, a plain file name and a name that merely resembles a protocol: none contains "http"
    // and no such file exists here, so all three end in the fallback.
    for (const QString &image : {QString(), S("p.png"), S("ftp.png")}) {
        ASSERT_TRUE(Add(image)) << res.toStdString();
        EXPECT_EQ(Sent("default_img"), Fallback()) << image.toStdString();
        // Type 0 returns raw JSON with its escaped slashes, so the expected address has to be
        // escaped in the same way; the plain value above needs no such step.
        EXPECT_EQ(Sent("imgs", 0), S("[\"") + QString(Fallback()).replace(S("/"), S("\\/")) + S("\"]"));
    }
    // Any address with "http" goes as it stands.
    ASSERT_TRUE(Add(S("http://cdn.test/p.png")));
    EXPECT_EQ(Sent("default_img"), S("http://cdn.test/p.png"));
    EXPECT_TRUE(Uploads().isEmpty());
}

TEST_F(SpuAddFixture, DefaultPictureIsUploadedOnceAndItsAddressKept)
{
    CurrentDir cwd;
    const QString file = cwd.Write(S("KvDefGoods.png"), "PNG");
    On(S("wangpu/Image/Upload"), FakePlatform::Envelope("{\"img_url\":\"https://img.test/up.png\"}"));
    ASSERT_TRUE(Add(QString())) << res.toStdString();
    ASSERT_EQ(Uploads().size(), 1);
    // The picture goes as Base64: the three bytes "PNG" become "UE5H". spu_code stays empty
    // because this upload comes before the item is added.
    EXPECT_EQ(QString::fromUtf8(Uploads()[0].Body),
              S("{\"spu_code\":\"\",\"is_main_img\":true,\"img_name\":\"KvDefGoods.png\",\"img_data\":\"UE5H\"}"));
    EXPECT_EQ(Sent("default_img"), S("https://img.test/up.png"));
    // The returned address is stored in the settings so that later items can use it. The key ends
    // in 16, the value asserted for FPlatId.
    EXPECT_EQ(Ini(TWMHelper::ConfigSect, S("goods_defimage_url16")), S("https://img.test/up.png"));

    // The default picture again, named in other letters: the kept address, no upload.
    ASSERT_TRUE(Add(QDir(cwd.dir.path()).absoluteFilePath(S("kvdefgoods.PNG"))));
    // The total stays at 1, which proves that the second item took the stored address.
    EXPECT_EQ(Uploads().size(), 1);
    EXPECT_EQ(Sent("default_img"), S("https://img.test/up.png"));
    // The path Write returned matches the name built by hand, so the file used here is the one in
    // the private directory.
    EXPECT_EQ(file, QDir(cwd.dir.path()).absoluteFilePath(S("KvDefGoods.png")));
}

TEST_F(SpuAddFixture, UploadFailuresSendNoItemAndKeepTheStoredAddress)
{
    CurrentDir cwd;
    const QString file = cwd.Write(S("item.png"), "PNG");
    // An address from an earlier upload is put in place first, so the test can see whether a
    // failed upload overwrites it.
    TkvLib::IniWrite(TWMHelper::ConfigSect, S("goods_defimage_url16"), S("https://img.test/old.png"));
    // An error code, a null payload, broken JSON and a payload of the wrong type share one prefix,
    // followed by the cause, so the user learns that the picture failed and not the item.
    const struct
    {
        TScriptedReply reply;
        const char *text;
    } cases[] = {
        {FakePlatform::Error(7, "too big"), "上传商品图片失败：too big[7]"},
        {FakePlatform::NullData(), "上传商品图片失败：请求返回数据为空"},
        {FakePlatform::NotJson(), "上传商品图片失败：操作异常："},
        {FakePlatform::Envelope("[1]"), "上传商品图片失败：操作异常："},
    };
    for (const auto &c : cases) {
        On(S("wangpu/Image/Upload"), c.reply);
        EXPECT_FALSE(Add(file));
        EXPECT_TRUE(res.startsWith(QString::fromUtf8(c.text))) << res.toStdString();
    }
    // After four failed uploads no item request may exist; an item must not be created when its
    // picture was refused.
    EXPECT_TRUE(To(S("wangpu/Spu/Add")).isEmpty());
    EXPECT_EQ(Ini(TWMHelper::ConfigSect, S("goods_defimage_url16")), S("https://img.test/old.png"));

    // A picture file that cannot be read goes without a picture: the fallback, nothing uploaded.
    const int uploads = Uploads().size();
    ASSERT_TRUE(Add(QDir(cwd.dir.path()).absoluteFilePath(S("missing.png")))) << res.toStdString();
    // The earlier failures are already in the list, so the size is compared with the count taken
    // just before the call and not with zero.
    EXPECT_EQ(Uploads().size(), uploads);
    EXPECT_EQ(Sent("default_img"), Fallback());
}

TEST_F(SpuAddFixture, ItemWithoutSpuIdIsRefused)
{
    CurrentDir cwd;
    On(S("wangpu/Spu/Add"), FakePlatform::Envelope("{\"spu_id\":0,\"skus\":[]}"));
    // The envelope reports success, yet a spu_id of 0 is no item. The call fails and hands the
    // payload back as its text.
    EXPECT_FALSE(Add(S("https://p")));
    EXPECT_EQ(res, S("{\"spu_id\":0,\"skus\":[]}"));
    On(S("wangpu/Spu/Add"), FakePlatform::Envelope("{\"spu_id\":5,\"skus\":[]}"));
    // An item id without any sku is enough for success; the sku output then stays empty, which
    // callers have to allow for.
    EXPECT_TRUE(Add(S("https://p")));
    EXPECT_EQ(spu, S("5"));
    EXPECT_TRUE(sku.isEmpty());
    On(S("wangpu/Spu/Add"), FakePlatform::Envelope("{\"spu_id\":\"x\"}"));
    // An id that is not a number ends in the exception text, not in the payload text used for an
    // id of 0.
    EXPECT_FALSE(Add(S("https://p")));
    EXPECT_TRUE(res.startsWith(S("操作异常："))) << res.toStdString();
}

// ---- orders ---------------------------------------------------------------------------------------

TEST_F(WPFixture, OrderQueriesSendTheirWindow)
{
    QString res;
    On(S("wangpu/Order/FullInfoGetPaging"), FakePlatform::Envelope("{\"page_data\":[]}"));
    // The call takes the page before the size, 3 and then 50, while the body ends with the size
    // first.
    ASSERT_EQ(h->OrdGetUpdateList(S("77"), S("2024-01-01 00:00:00"), S("2024-01-02 00:00:00"), 3, 50, res), 1);
    EXPECT_EQ(res, S("{\"page_data\":[]}"));
    const QString body = Body(S("wangpu/Order/FullInfoGetPaging"));
    // The order body is checked piecewise, by its end and its main members, so its other members
    // are left open here.
    EXPECT_TRUE(body.endsWith(S(",\"page_size\":50,\"page_no\":3}"))) << body.toStdString();
    EXPECT_TRUE(body.contains(S("\"shop_id\":\"77\","))) << body.toStdString();
    EXPECT_TRUE(body.contains(S("\"update_begin_time\":\"2024-01-01 00:00:00\",\"update_end_time\":\"2024-01-02 "
                                "00:00:00\"")))
        << body.toStdString();

    On(S("wangpu/returnorder/GetPaging"), FakePlatform::Envelope("{\"page_data\":[]}"));
    // The time is sent as text to the second, 12:05:09, and a date without a time as midnight. The
    // member flows further down send numbers for the same kind of window.
    ASSERT_EQ(h->ReturnOrderList(TDateTime::FromDate(QDate(2024, 1, 31), QTime(12, 5, 9)),
                                 TDateTime::FromDate(QDate(2024, 2, 1)), 2, 20, res),
              1);
    EXPECT_EQ(Body(S("wangpu/returnorder/GetPaging")),
              S("{\"update_begin_time\":\"2024-01-31 12:05:09\",\"update_end_time\":\"2024-02-01 00:00:00\","
                "\"page_size\":20,\"page_no\":2}"));
    On(S("wangpu/returnorder/GetPaging"), FakePlatform::NullData());
    // A return list without data gives -1, while the order list gives 0 for the same reply.
    EXPECT_EQ(h->ReturnOrderList(TDateTime(), TDateTime(), 1, 20, res), -1);
}

TEST_F(WPFixture, DeliverySucceedsOnlyWhenThePayloadSaysSo)
{
    // A successful envelope is not enough; is_success in the payload decides, in any letter case
    // and also inside a list. The text on refusal is the envelope's message if there is one; with
    // that empty it is error_message from the payload, and with neither the whole reply.
    const struct
    {
        TScriptedReply reply;
        bool ok;
        const char *text;
    } cases[] = {
        {FakePlatform::Envelope("{\"IS_SUCCESS\":true}"), true, "{\"IS_SUCCESS\":true}"},
        {FakePlatform::Envelope("[{\"is_success\":true}]"), true, "[{\"is_success\":true}]"},
        {FakePlatform::Envelope("{\"is_success\":false}", 0, "refused"), false, "refused"},
        {FakePlatform::Envelope("{\"is_success\":false,\"error_message\":\"no stock\"}", 0, ""), false, "no stock"},
        {FakePlatform::Envelope("{\"is_success\":false}", 0, ""), false, "{\"code\":{\"errcode\":0"},
        {FakePlatform::NullData(), false, "请求返回数据为空"},
    };
    for (const auto &c : cases) {
        On(S("wangpu/Logistics/Delivery"), c.reply);
        QString res;
        // The sender goes in as name, telephone, address but appears in the body as address, name,
        // telephone, so a swapped argument shows in the comparison below.
        EXPECT_EQ(
            h->OrdDelivery(S("O1"), true, false, S("SF"), S("顺丰"), S("E1"), S("r"), S("Li"), S("138"), S("Rd"), res),
            c.ok);
        EXPECT_TRUE(res.startsWith(QString::fromUtf8(c.text))) << res.toStdString();
    }
    EXPECT_EQ(Body(S("wangpu/Logistics/Delivery")),
              S("{\"deliveries\":[{\"order_no\":\"O1\",\"need_delivery\":true,\"need_custom_delivery\":false,"
                "\"carrier_code\":\"SF\",\"carrier_name\":\"\\u987A\\u4E30\",\"express_no\":\"E1\",\"remark\":\"r\","
                "\"sender_address\":\"Rd\",\"sender_name\":\"Li\",\"sender_tel\":\"138\"}]}"));
}

TEST_F(WPFixture, WriteOffSucceedsOnlyOnTrue)
{
    QString res;
    On(S("wangpu/Order/Hx"), FakePlatform::Envelope("true"));
    ASSERT_TRUE(h->OrdHX(S("O9"), S("Shop A"), res));
    // The weimob_openId member carries the client id; the caller does not supply it.
    EXPECT_EQ(Body(S("wangpu/Order/Hx")),
              S("{\"order_no\":\"O9\",\"weimob_openId\":\"") + KClientId + S("\",\"hx_way\":\"Shop A\"}"));
    On(S("wangpu/Order/Hx"), FakePlatform::Envelope("false", 0, "used"));
    // A payload of false fails although the envelope's code is 0, and the envelope's message
    // "used" becomes the text.
    EXPECT_FALSE(h->OrdHX(S("O9"), S("Shop A"), res));
    EXPECT_EQ(res, S("used"));
}

// ---- members ----------------------------------------------------------------------------------------

namespace {

// Each level's growthvalue_from is what a new member of that level is given, so Gold leads to 500
// and V1 to 0 in the requests below.
const char *const KLevels = "{\"aid\":1,\"level_detail_list\":[{\"level_code\":\"V1\",\"growthvalue_from\":0},{"
                            "\"level_code\":\"Gold\",\"growthvalue_from\":500}]}";

// Scripts the level list and the add call for every member test; a test that needs a failure
// scripts the path again.
struct VipFixture : WPFixture
{
    QString res;
    VipFixture()
    {
        On(S("GetMemberLevelSetting"), FakePlatform::Envelope(KLevels));
        On(S("AddOfflineMember"), FakePlatform::Envelope("{\"customer_no\":\"N1\"}"));
    }
    // Fixes all but the level and the birthday. In the body 1.5 is the balance, 2.5 the
    // transaction total, 3 the points and 4 the total points.
    bool Add2(const QString &aLevel, TDateTime aBirthDay = TDateTime())
    {
        return h->VipAdd2(S("Li"), S("138"), S("P"), S("C"), S("D"), S("Rd"), aBirthDay, 1, aLevel, 1.5, 2.5, 3, 4,
                          res);
    }
};

} // namespace

TEST_F(VipFixture, AddByLevelCodeUsesTheCachedListForTwoMinutes)
{
    // The level is matched without regard to case: "gOLD" finds Gold and its 500.
    ASSERT_TRUE(Add2(S("gOLD"))) << res.toStdString();
    EXPECT_EQ(res, S("{\"customer_no\":\"N1\"}"));
    EXPECT_EQ(Body(S("AddOfflineMember")),
              S("{\"name\":\"Li\",\"phone\":\"138\",\"province\":\"P\",\"city\":\"C\",\"district\":\"D\",\"address\":"
                "\"Rd\",\"birthday\":0,\"sex\":1,\"growthvalue\":500,\"points\":3,\"total_points\":4,\"balance\":1.5,"
                "\"total_transaction_amount\":2.5,\"openid\":\"\"}"));
    EXPECT_EQ(Body(S("GetMemberLevelSetting")), QString());
    ticks.Add(120000);
    ASSERT_TRUE(Add2(S("V1"), TDateTime::FromDate(QDate(1990, 5, 6))));
    // The birthday goes as seconds, read as a UTC+8 clock: midnight of that day in UTC would be
    // 641952000, and 28800 less gives 641923200. The first member above had no birthday and sent
    // 0.
    EXPECT_TRUE(Body(S("AddOfflineMember")).contains(S("\"birthday\":641923200,\"sex\":1,\"growthvalue\":0,")));
    // At exactly 120000 ms the list is still used, so the limit itself belongs to the two minutes.
    EXPECT_EQ(To(S("GetMemberLevelSetting")).size(), 1);

    // An unknown level sends no member.
    EXPECT_FALSE(Add2(S("Silver")));
    EXPECT_EQ(res, S("未找到会员等级“Silver”"));
    // Still the two members added above: the unknown level is caught before the add request goes
    // out.
    EXPECT_EQ(To(S("AddOfflineMember")).size(), 2);

    // Older than two minutes: loaded again.
    ticks.Add(1);
    ASSERT_TRUE(Add2(S("V1")));
    // One more millisecond, 120001 in all, makes the list too old and brings the second load.
    EXPECT_EQ(To(S("GetMemberLevelSetting")).size(), 2);
}

TEST_F(VipFixture, FailedLevelReloadKeepsTheOldListForTheNextTwoMinutes)
{
    // Without a list, every failure is tried again at once.
    On(S("GetMemberLevelSetting"), FakePlatform::Error(5, "down"));
    // The level lookup comes first, so its failure text is what the caller of the add sees.
    EXPECT_FALSE(Add2(S("V1")));
    EXPECT_EQ(res, S("down[5]"));
    On(S("GetMemberLevelSetting"), FakePlatform::NullData());
    EXPECT_FALSE(Add2(S("V1")));
    EXPECT_EQ(res, S("请求返回数据为空"));
    On(S("GetMemberLevelSetting"), FakePlatform::Envelope("{\"level_detail_list\":5}"));
    EXPECT_FALSE(Add2(S("V1")));
    EXPECT_TRUE(res.startsWith(S("操作异常："))) << res.toStdString();
    // Three failures led to three requests: with no list to fall back on, a failure starts no
    // waiting time.
    EXPECT_EQ(To(S("GetMemberLevelSetting")).size(), 3);
    EXPECT_TRUE(To(S("AddOfflineMember")).isEmpty());

    On(S("GetMemberLevelSetting"), FakePlatform::Envelope(KLevels));
    ASSERT_TRUE(Add2(S("V1")));
    ticks.Add(200000);
    On(S("GetMemberLevelSetting"), FakePlatform::Error(5, "down"));
    // After 200000 ms the list has expired, and the call that triggers the failed reload fails
    // itself, without falling back to the old list.
    EXPECT_FALSE(Add2(S("V1")));
    EXPECT_EQ(res, S("down[5]"));
    ASSERT_TRUE(Add2(S("Gold"))) << "the old list serves";
    // Three failed loads, one good one and one failed reload make 5. The last add caused no
    // request, so the failed reload also restarts the two minutes, and a platform that is down
    // isn't asked on every call.
    EXPECT_EQ(To(S("GetMemberLevelSetting")).size(), 5);
}

TEST_F(VipFixture, MemberRequests)
{
    On(S("GetMemberInfoPageListAndTotal"), FakePlatform::Envelope("{\"items\":[]}"));
    // The card and phone are trimmed before sending. With zeros given for the numbers, the body
    // still asks for page 1 with 50 rows.
    ASSERT_TRUE(h->VipGetMemberList(S(" C1 "), S(" 138 "), S("Li"), S("n"), 0, 0, res));
    const QString list = Body(S("GetMemberInfoPageListAndTotal"));
    EXPECT_TRUE(list.contains(S("\"pageindex\":1,\"pagesize\":50,\"nickname\":\"n\",\"menbercard_id\":\"C1\","
                                "\"phone\":\"138\",\"name\":\"Li\",\"create_time\":0,\"register_date\":1514736000,")))
        << list.toStdString();

    On(S("ModifyMemberInfo"), FakePlatform::Envelope("true"));
    // The quote in the customer number must be escaped or it would end the string early. Inside
    // member_property the birthday and sex travel as text, whereas adding a member sends them as
    // numbers.
    ASSERT_TRUE(h->VipModify(S("N\"1"), S("138"), S("Li"), 2, TDateTime::FromDate(QDate(1990, 5, 6)), S("Rd"), res));
    EXPECT_EQ(Body(S("ModifyMemberInfo")),
              S("{\"customer_no\":\"N\\\"1\",\"member_property\":{\"USER_FORM_INFO_FLAG_MOBILE\":\"138\","
                "\"USER_FORM_INFO_FLAG_NAME\":\"Li\",\"USER_FORM_INFO_FLAG_BIRTHDAY\":\"641923200\","
                "\"USER_FORM_INFO_FLAG_SEX\":\"2\",\"USER_FORM_INFO_FLAG_DEATIL_LOCATION\":\"Rd\"}}"));
    ASSERT_TRUE(h->VipModify(S("N1"), S("138"), S("Li"), 2, TDateTime(), S("Rd"), res));
    // Without a date the birthday member is left out altogether, so no empty value is sent for it.
    EXPECT_FALSE(Body(S("ModifyMemberInfo")).contains(S("BIRTHDAY")));

    On(S("DeleteOfflineMember"), FakePlatform::Envelope("true"));
    // One string can name several members: " 138,139 " is trimmed and split at the comma into two
    // phones.
    ASSERT_TRUE(h->VipDelete(S(" 138,139 "), res));
    EXPECT_EQ(Body(S("DeleteOfflineMember")), S("{\"phones\":[\"138\",\"139\"]}"));

    On(S("ModifyMemberBalance"), FakePlatform::Envelope("true"));
    // The customer numbers are split at the comma in the same way. recharge_type is not an
    // argument; the helper sets it to 2.
    ASSERT_TRUE(h->VipRecharge(S("N1,N2"), 12.5, S("pw"), S("F1"), 3, S("op"), S("r"), res));
    EXPECT_EQ(Body(S("ModifyMemberBalance")),
              S("{\"customer_nos\":[\"N1\",\"N2\"],\"amount\":12.5,\"password\":\"pw\",\"recharge_type\":2,"
                "\"opreater\":\"op\",\"remark\":\"r\",\"verify_id\":\"F1\",\"mulshopid\":3}"));

    On(S("AddMemberConsumeInfo"), FakePlatform::Envelope("true"));
    // Whole amounts go without decimals, 10 and not 10.0, so a change in how numbers are written
    // would show here.
    ASSERT_TRUE(h->VipConsume(S("N1"), 10, 9, 8, 1, 0.5, 1, 0.25, 95, S("pw"), S("F2"), 3, S("op"), S("r"), res));
    EXPECT_EQ(Body(S("AddMemberConsumeInfo")),
              S("{\"customer_nos\":[\"N1\"],\"total_amount\":10,\"real_amount\":9,\"balance\":8,\"cash\":1,\"point\":"
                "1,\"point_amount\":0.5,\"return_cash\":0.25,\"dis_count\":95,\"password\":\"pw\",\"datasource\":2,"
                "\"opreater\":\"op\",\"remark\":\"r\",\"verify_id\":\"F2\",\"mulshopid\":3}"));

    On(S("ModifyPointsRecord"), FakePlatform::Envelope("true"));
    // A deduction is a negative number of points, passed on with its sign. The flow number,
    // operator and remark are trimmed first.
    ASSERT_TRUE(h->VipIntegral(S("N1"), -20, S(" F3 "), 2, 3, S(" op "), S(" r "), res));
    EXPECT_EQ(Body(S("ModifyPointsRecord")),
              S("{\"customer_nos\":[\"N1\"],\"mulshopid\":3,\"points\":-20,\"transaction_mode\":2,\"opreater\":\"op\","
                "\"remark\":\"r\",\"verify_id\":\"F3\"}"));

    On(S("ModifyMemberLevel"), FakePlatform::Envelope("true"));
    ASSERT_TRUE(h->VipModifyLevel(S("N1"), S(" Gold "), res));
    EXPECT_EQ(Body(S("ModifyMemberLevel")), S("{\"customer_nos\":[\"N1\"],\"level_code\":\"Gold\"}"));
}

TEST_F(VipFixture, FreezePrefixNamesTheDirection)
{
    On(S("ModifyMemberStatus"), FakePlatform::Envelope("true"));
    ASSERT_TRUE(h->VipFrozen(S("N1"), true, res));
    EXPECT_EQ(Body(S("ModifyMemberStatus")), S("{\"customer_nos\":[\"N1\"],\"isfrozen\":true}"));
    On(S("ModifyMemberStatus"), FakePlatform::NotJson());
    EXPECT_FALSE(h->VipFrozen(S("N1"), false, res));
    // The prefix is 7 characters long, so a longer text proves that a cause follows it.
    EXPECT_TRUE(res.startsWith(S("解冻操作异常：")) && res.size() > 7) << res.toStdString();
    // The reply that is not JSON is still in force, so only the flag differs and it alone changes
    // the wording.
    EXPECT_FALSE(h->VipFrozen(S("N1"), true, res));
    EXPECT_TRUE(res.startsWith(S("冻结操作异常："))) << res.toStdString();
}

TEST_F(VipFixture, FlowsSendTheWindowInSecondsAndRefuseDatesThePlatformCannotHold)
{
    On(S("GetFlowRecordPageByAId"), FakePlatform::Envelope("{\"items\":[]}"));
    const TDateTime from = TDateTime::FromDate(QDate(2024, 1, 31), QTime(12, 0));
    const TDateTime to = TDateTime::FromDate(QDate(2024, 2, 1));
    ASSERT_TRUE(h->VipRechargeFlow(S("N1"), S("C1"), from, to, 2, 20, res)) << res.toStdString();
    // Noon to the following midnight is 12 hours: 1706716800 - 1706673600 = 43200 seconds. Both
    // values read the date as a UTC+8 clock.
    EXPECT_EQ(Body(S("GetFlowRecordPageByAId")),
              S("{\"customerno\":\"N1\",\"nickname_or_cardcode\":\"C1\",\"transaction_date_from\":1706673600,"
                "\"transaction_date_to\":1706716800,\"flow_mode\":2,\"transaction_amount_from\":0,"
                "\"transaction_amount_to\":0,\"pageindex\":2,\"pagesize\":20}"));
    ASSERT_TRUE(h->VipConsumeFlow(S("N1"), S("C1"), from, to, 1, 20, res));
    // Recharge and consumption share one path and differ in flow_mode, 2 against 7; mixing them up
    // would return the other kind of record without an error.
    EXPECT_TRUE(Body(S("GetFlowRecordPageByAId")).contains(S("\"flow_mode\":7,")));

    On(S("GetPointsRecordPageByAId"), FakePlatform::Envelope("{\"items\":[]}"));
    ASSERT_TRUE(h->VipIntegralFlow(S("N1"), S("C1"), from, to, 1, 20, res));
    EXPECT_EQ(Body(S("GetPointsRecordPageByAId")),
              S("{\"nickname\":\"\",\"customer_no\":\"N1\",\"card_code\":\"C1\",\"transaction_date_from\":1706673600,"
                "\"transaction_date_to\":1706716800,\"transaction_type\":0,\"transaction_mode\":0,\"pageindex\":1,"
                "\"pagesize\":20}"));

    const int sent = To(S("GetFlowRecordPageByAId")).size();
    // Seconds for a date in 2040 exceed 2147483647, the largest signed 32-bit number. The call has
    // to fail with the date in its text and not send a wrapped value.
    EXPECT_FALSE(h->VipRechargeFlow(S("N1"), S("C1"), from, TDateTime::FromDate(QDate(2040, 1, 1)), 1, 20, res));
    EXPECT_EQ(res, S("日期超出范围：2040-01-01 00:00:00"));
    // The count is unchanged, so the date is refused before any request is made.
    EXPECT_EQ(To(S("GetFlowRecordPageByAId")).size(), sent);
}

TEST_F(VipFixture, CardNumberOperationsLookUpTheCustomerNumber)
{
    On(S("GetMemberInfo"), FakePlatform::Envelope("{\"customer_no\":\"N7\",\"menbercard_id\":\"C7\"}"));
    On(S("ModifyMemberBalance"), FakePlatform::Envelope("true"));
    // The member calls work with customer numbers, so a card number is resolved first: " C7 " is
    // trimmed, GetMemberInfo answers N7, and the recharge goes to N7.
    ASSERT_TRUE(h->VipRecharge2(S(" C7 "), 5, S("pw"), S("F"), 1, S("op"), S(""), res)) << res.toStdString();
    EXPECT_EQ(Body(S("GetMemberInfo")),
              S("{\"customer_no\":\"\",\"menbercard_no\":\"C7\",\"weimob_openid\":\"\",\"openid\":\"\",\"phone\":\"\","
                "\"is_need_tags_info\":false,\"is_need_userinfo\":false}"));
    EXPECT_TRUE(Body(S("ModifyMemberBalance")).startsWith(S("{\"customer_nos\":[\"N7\"],")));

    QString card;
    // The same lookup in the other direction: the customer number fills the request, the card
    // field stays empty, and the card comes from menbercard_id in the reply.
    ASSERT_TRUE(h->VipGetVipNo(S("N7"), card, res));
    EXPECT_EQ(card, S("C7"));
    EXPECT_TRUE(Body(S("GetMemberInfo")).startsWith(S("{\"customer_no\":\"N7\",\"menbercard_no\":\"\",")));

    On(S("ModifyMemberInfo"), FakePlatform::Envelope("true"));
    ASSERT_TRUE(h->VipModify2(S("C7"), S("138"), S("Li"), 1, TDateTime(), S("Rd"), res));
    // This lookup sends the phone along with the card, unlike the recharge above, which leaves it
    // empty.
    EXPECT_TRUE(Body(S("GetMemberInfo")).contains(S("\"phone\":\"138\"")));
    EXPECT_TRUE(Body(S("ModifyMemberInfo")).startsWith(S("{\"customer_no\":\"N7\",")));

    // A failed lookup sends nothing more.
    const struct
    {
        TScriptedReply reply;
        const char *text;
    } lookups[] = {
        {FakePlatform::Error(404, "no member"), "no member[404]"},
        {FakePlatform::NullData(), "请求返回数据为空"},
        {FakePlatform::Envelope("[]"), "获取客户编号异常："},
        {FakePlatform::NotJson(), "获取会员操作异常："},
    };
    // A recharge from the success case is already recorded, so the final comparison uses this
    // count and not zero.
    const int sent = To(S("ModifyMemberBalance")).size();
    for (const auto &l : lookups) {
        On(S("GetMemberInfo"), l.reply);
        // The three card-number calls share the lookup, so each must stop when it fails; the text
        // is compared for the recharge only.
        EXPECT_FALSE(h->VipRecharge2(S("C7"), 5, S("pw"), S("F"), 1, S("op"), S(""), res));
        EXPECT_TRUE(res.startsWith(QString::fromUtf8(l.text))) << res.toStdString();
        EXPECT_FALSE(h->VipConsume2(S("C7"), 1, 1, 1, 0, 0, 0, 0, 100, S("pw"), S("F"), 1, S("op"), S(""), res));
        EXPECT_FALSE(h->VipIntegral2(S("C7"), 1, S("F"), 1, 1, S("op"), S(""), res));
    }
    EXPECT_EQ(To(S("ModifyMemberBalance")).size(), sent);
    EXPECT_TRUE(To(S("AddMemberConsumeInfo")).isEmpty());
    EXPECT_TRUE(To(S("ModifyPointsRecord")).isEmpty());
}

TEST_F(VipFixture, PointsRecordIsSoughtPageByPage)
{
    // Two pages of 20 (25 rows); the record is on the second.
    QList<TScriptedReply> pages;
    // Each page holds one row but reports 25 in total. At 20 rows a page that makes 2 pages, so
    // the search must go by the total and not stop because a page is short.
    auto page = [](const char *aVerify) {
        return FakePlatform::Envelope(QByteArray("{\"total_count\":25,\"items\":[{\"id\":1,\"verify_id\":\"") +
                                      aVerify + "\",\"points\":9}]}");
    };
    fake.Server().OnSequence(FakePlatform::ApiPath(KMember + S("GetPointsRecordPageByAId")),
                             {page("OTHER"), page("fl-9")});
    const TDateTime from = TDateTime::FromDate(QDate(2024, 1, 1));
    // The number sought is FL-9 and the record says fl-9: the comparison ignores case, and the
    // text returned keeps the record's own spelling.
    ASSERT_TRUE(h->VipIntegralDetail(S("N1"), S("C1"), S("FL-9"), from, from, res)) << res.toStdString();
    EXPECT_TRUE(res.contains(S("\"verify_id\":\"fl-9\""))) << res.toStdString();
    const auto asked = To(S("GetPointsRecordPageByAId"));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(QString::fromUtf8(asked[1].Body).contains(S("\"pageindex\":2,\"pagesize\":20")));

    // Not on any page; a page that fails is a failure, not "not found".
    fake.Server().OnSequence(FakePlatform::ApiPath(KMember + S("GetPointsRecordPageByAId")), {page("A"), page("B")});
    EXPECT_FALSE(h->VipIntegralDetail(S("N1"), S("C1"), S("FL-9"), from, from, res));
    // This text appears only after both pages were read without a match.
    EXPECT_EQ(res, S("未找到积分记录"));
    fake.Server().OnSequence(FakePlatform::ApiPath(KMember + S("GetPointsRecordPageByAId")),
                             {page("A"), FakePlatform::Error(500, "busy")});
    // The first page was read without a match, but the second could not be fetched, so the record
    // may still exist; the platform's error has to win over "not found".
    EXPECT_FALSE(h->VipIntegralDetail(S("N1"), S("C1"), S("FL-9"), from, from, res));
    EXPECT_EQ(res, S("busy[500]"));
    fake.Server().OnSequence(FakePlatform::ApiPath(KMember + S("GetPointsRecordPageByAId")),
                             {FakePlatform::Envelope("{\"items\":7}")});
    EXPECT_FALSE(h->VipIntegralDetail(S("N1"), S("C1"), S("FL-9"), from, from, res));
    // Rows that are not a list give a parsing error of their own, so a malformed page isn't taken
    // for an empty one.
    EXPECT_TRUE(res.startsWith(S("解析积分记录出错："))) << res.toStdString();
}

// ---- coupons ---------------------------------------------------------------------------------------

TEST_F(WPFixture, CouponCodeIsSoughtInTheCodeStore)
{
    // The reply states its number of pages directly as 2, whereas the points search has to work it
    // out from a row total.
    auto page = [](const char *aCode) {
        return FakePlatform::Envelope(QByteArray("{\"page_count\":2,\"page_data\":[{\"coupon_no\":\"") + aCode +
                                      "\"}]}");
    };
    const QString path = FakePlatform::ApiPath(S("wangpu/coupon/GetCouponHouseList"));
    QString res;
    fake.Server().OnSequence(path, {page("X"), page("q-1")});
    // The match ignores case, so Q-1 finds q-1 on the second page.
    EXPECT_EQ(h->CouponCodeFind(S("Q-1"), res), 1) << res.toStdString();
    const auto asked = To(S("wangpu/coupon/GetCouponHouseList"));
    ASSERT_EQ(asked.size(), 2);
    // The search covers the store of every coupon, so no coupon_id is sent; CouponCodeList below
    // adds it to the same path.
    EXPECT_EQ(QString::fromUtf8(asked[0].Body), S("{\"page_size\":20,\"page_no\":1}"));
    EXPECT_EQ(QString::fromUtf8(asked[1].Body), S("{\"page_size\":20,\"page_no\":2}"));

    fake.Server().OnSequence(path, {page("X"), page("Y")});
    // A code that is not found gives -1 like a failure, so only the text tells the two apart.
    EXPECT_EQ(h->CouponCodeFind(S("Q-1"), res), -1);
    EXPECT_EQ(res, S("未找到券码"));
    fake.Server().OnSequence(path, {page("X"), FakePlatform::NullData()});
    // A later page without data ends the search with its own text and not with "not found".
    EXPECT_EQ(h->CouponCodeFind(S("Q-1"), res), -1);
    EXPECT_EQ(res, S("请求返回数据为空"));
    fake.Server().OnSequence(path, {FakePlatform::Envelope("{\"page_data\":1}")});
    EXPECT_EQ(h->CouponCodeFind(S("Q-1"), res), -1);
    EXPECT_TRUE(res.startsWith(S("解析优惠券码库出错："))) << res.toStdString();

    On(S("wangpu/coupon/GetCouponHouseList"), FakePlatform::Envelope("{}"));
    EXPECT_EQ(h->CouponCodeList(88, 1, 10, res), 1);
    EXPECT_EQ(Body(S("wangpu/coupon/GetCouponHouseList")), S("{\"coupon_id\":88,\"page_size\":10,\"page_no\":1}"));
    On(S("wangpu/coupon/GetCouponList"), FakePlatform::NullData());
    // The plain coupon list gives 0 for a reply without data, unlike the code search above. Its
    // three filters are numbers in the call but text in the body.
    EXPECT_EQ(h->CouponList(1, 2, 3, 1, 20, res), 0);
    EXPECT_EQ(Body(S("wangpu/coupon/GetCouponList")),
              S("{\"coupon_type\":\"1\",\"coupon_status\":\"2\",\"coupon_send_type\":\"3\",\"page_size\":20,"
                "\"page_no\":1}"));
}

TEST_F(WPFixture, CouponUseJudgesTheWholeReply)
{
    // The marker shows whether a successful call touches the text. It must not, so a caller can't
    // expect the reply there after a 1.
    QString res = S("before");
    On(S("wangpu/coupon/UseCoupon"), FakePlatform::Envelope("{\"IS_SUCCESS\":true}"));
    EXPECT_EQ(h->CouponCodeUse(S("Q1"), S("T1"), 1, 0, 9.5, res), 1);
    EXPECT_EQ(res, S("before"));
    EXPECT_EQ(Body(S("wangpu/coupon/UseCoupon")),
              S("{\"coupon_no\":\"Q1\",\"coupon_template_no\":\"T1\",\"user_type\":1,\"amount\":9.5,\"zt_shop_id\":"
                "null,\"zt_shop_name\":\"\",\"shop_id\":null}"));
    // A shop id of 0 means no shop and was sent as null above; any real id such as 42 goes as a
    // number.
    EXPECT_EQ(h->CouponCodeUse(S("Q1"), S("T1"), 1, 42, 9.5, res), 1);
    EXPECT_TRUE(Body(S("wangpu/coupon/UseCoupon")).endsWith(S("\"shop_id\":42}")));

    // The first two replies have a successful envelope and fail by is_success alone: with
    // error_message the text is that message, without it the whole reply. The others fail before
    // the payload can be judged.
    const struct
    {
        TScriptedReply reply;
        const char *text;
    } cases[] = {
        {FakePlatform::Envelope("{\"is_success\":false,\"error_message\":\"used\"}"), "used"},
        {FakePlatform::Envelope("{\"is_success\":false}"), "{\"code\":{\"errcode\":0"},
        {FakePlatform::Error(7, "expired"), "expired[7]"},
        {FakePlatform::NotJson(), "操作异常："},
        {FakePlatform::Cut(), "请求失败，"},
    };
    for (const auto &c : cases) {
        On(S("wangpu/coupon/UseCoupon"), c.reply);
        EXPECT_EQ(h->CouponCodeUse(S("Q1"), S("T1"), 1, 0, 9.5, res), -1);
        EXPECT_TRUE(res.startsWith(QString::fromUtf8(c.text))) << res.toStdString();
    }
}
