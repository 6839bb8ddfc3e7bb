/*
 * Checks the property lists that describe the platform's data classes, which serve both as table
 * columns and as the map for JSON. Two tables drive the first tests: one walks the classes for the
 * naming rule, the other pins the types of chosen columns. The later tests use the same lists at
 * work, turning an item into SQL, reading orders and a token from JSON, and writing a store to
 * JSON that is then masked. A renamed or retyped field therefore shows up here before it reaches a
 * table or a reply.
 */
#include "foundation/JSONHelperUtil.h"
#include "foundation/KvMaskUtil.h"
#include "foundation/KvRTTIHelperUtil.h"
#include "platform/OxaClassesUtil.h"

#include <gtest/gtest.h>

using namespace vantora;

namespace {

// One row of the naming check. Props is a function pointer, so a class's list is fetched when the
// test runs and not while this table is initialised.
struct ClassCase
{
    const char *Name;
    const TKvPropList &(*Props)();
};

// TOXAOrder is left out because it breaks the naming rule: its order_info property belongs to the
// field FOrder. Its names are checked on their own instead. A class added without a row here
// escapes the naming check.
const ClassCase KClasses[] = {
    {"TOXAToken", &PropsOf<TOXAToken>},
    {"TOXAShop", &PropsOf<TOXAShop>},
    {"TOXAExpressInfo", &PropsOf<TOXAExpressInfo>},
    {"TOXAExpressList", &PropsOf<TOXAExpressList>},
    {"TOXAStore", &PropsOf<TOXAStore>},
    {"TOXAStoreList", &PropsOf<TOXAStoreList>},
    {"TOXAPickupSite", &PropsOf<TOXAPickupSite>},
    {"TOXAPickupSiteList", &PropsOf<TOXAPickupSiteList>},
    {"TOXAPage", &PropsOf<TOXAPage>},
    {"TOXAVipType", &PropsOf<TOXAVipType>},
    {"TOXAVipTypeList", &PropsOf<TOXAVipTypeList>},
    {"TOXAVipInfo", &PropsOf<TOXAVipInfo>},
    {"TOXAVipList", &PropsOf<TOXAVipList>},
    {"TOXACoupon", &PropsOf<TOXACoupon>},
    {"TOXAVipRecharge", &PropsOf<TOXAVipRecharge>},
    {"TOXAVipConsume", &PropsOf<TOXAVipConsume>},
    {"TOXAVipIntegral", &PropsOf<TOXAVipIntegral>},
    {"TOXAVipRechargeList", &PropsOf<TOXAVipRechargeList>},
    {"TOXAVipConsumeList", &PropsOf<TOXAVipConsumeList>},
    {"TOXAVipIntegralList", &PropsOf<TOXAVipIntegralList>},
    {"TOXAItemCategory", &PropsOf<TOXAItemCategory>},
    {"TOXAItemClassify", &PropsOf<TOXAItemClassify>},
    {"TOXAItem", &PropsOf<TOXAItem>},
    {"TOXAItemCategoryList", &PropsOf<TOXAItemCategoryList>},
    {"TOXAItemClassifyList", &PropsOf<TOXAItemClassifyList>},
    {"TOXAItemList", &PropsOf<TOXAItemList>},
    {"TOXAOrderInfo", &PropsOf<TOXAOrderInfo>},
    {"TOXAOrderDetail", &PropsOf<TOXAOrderDetail>},
    {"TOXAOrderPay", &PropsOf<TOXAOrderPay>},
    {"TOXAOrderList", &PropsOf<TOXAOrderList>},
    {"TOXARefundOrderDetail", &PropsOf<TOXARefundOrderDetail>},
    {"TOXARefundOrderList", &PropsOf<TOXARefundOrderList>},
};

// Keeps the order of declaration, which the column test relies on.
QStringList Names(const TKvPropList &aProps)
{
    QStringList r;
    for (const TKvProp &p : aProps)
        r << p.Name;
    return r;
}

} // namespace

// The property names are the table columns: lower case, each the field's name without its F.
TEST(OxaClasses, EveryPropertyIsItsFieldWithoutTheFInLowerCase)
{
    for (const ClassCase &c : KClasses) {
        SCOPED_TRACE(c.Name);
        for (const TKvProp &p : c.Props()) {
            EXPECT_EQ(p.Name, p.Name.toLower());
            // For example, the member Fsoft_id must be published as soft_id. Together with the
            // lower-case check this fixes the spelling completely, misspelt names included.
            EXPECT_EQ(QString::fromLatin1(p.Member), QStringLiteral("F") + p.Name);
        }
    }
    EXPECT_EQ(Names(PropsOf<TOXAOrder>()),
              (QStringList{QStringLiteral("order_info"), QStringLiteral("detail_list"), QStringLiteral("pay_list")}));
}

TEST(OxaClasses, ColumnsKeepTheirOrderAndTypes)
{
    // Positions count from zero, so mid(3, 4) takes the fourth to seventh columns. Inserting a
    // field before mrch_id shifts them and fails the test.
    const QStringList shop = Names(PropsOf<TOXAShop>());
    EXPECT_EQ(shop.first(), QStringLiteral("soft_id"));
    EXPECT_EQ(shop.mid(3, 4), (QStringList{QStringLiteral("mrch_id"), QStringLiteral("acct_id"),
                                           QStringLiteral("acct_key"), QStringLiteral("shop_id")}));
    EXPECT_EQ(shop.last(), QStringLiteral("refresh_token_date"));

    // Pins types that are easily assumed wrongly: soft_id is Int64 in the shop but Double in the
    // order head. Props is a reference, so a row refers to the class's shared list and copies
    // nothing.
    struct TypeCase
    {
        const TKvPropList &Props;
        const char *Name;
        TKvPropType Type;
    } cases[] = {
        {PropsOf<TOXAShop>(), "soft_id", TKvPropType::Int64},
        {PropsOf<TOXAStore>(), "store_id", TKvPropType::Int64},
        {PropsOf<TOXAPickupSite>(), "site_id", TKvPropType::Int64},
        {PropsOf<TOXAOrderInfo>(), "soft_id", TKvPropType::Double},
        {PropsOf<TOXAOrderInfo>(), "store_id", TKvPropType::Int64},
        {PropsOf<TOXARefundOrderDetail>(), "store_id", TKvPropType::Int64},
        {PropsOf<TOXAOrderInfo>(), "order_date", TKvPropType::DateTime},
        {PropsOf<TOXAVipInfo>(), "banlance", TKvPropType::Double},
        {PropsOf<TOXAToken>(), "business_id", TKvPropType::Int64},
        {PropsOf<TOXAToken>(), "public_account_id", TKvPropType::Int64},
        {PropsOf<TOXAStore>(), "is_headstore", TKvPropType::Boolean},
    };
    for (const TypeCase &c : cases) {
        const TKvProp *p = c.Props.Find(QString::fromLatin1(c.Name));
        // Stops the test on an unknown name, since the next line reads through the pointer.
        ASSERT_NE(p, nullptr) << c.Name;
        EXPECT_EQ(p->Type, c.Type) << c.Props.ClassName() << "." << c.Name;
    }
    // The paged lists carry the page header and their list.
    for (const QString &n : {QStringLiteral("list"), QStringLiteral("data_count"), QStringLiteral("page_count")})
        EXPECT_NE(PropsOf<TOXAOrderList>().Find(n), nullptr) << n.toStdString();
}

TEST(OxaClasses, AFreshItemIsAllZeroAndItsDateIsWrittenAsNull)
{
    TOXAItem item;
    // Walks the list rather than naming fields, so a field added later without an initial value is
    // caught too. The last branch covers numbers and booleans alike, as false converts to 0.
    for (const TKvProp &p : item.Props()) {
        const QVariant v = p.Get(item);
        if (p.Type == TKvPropType::String)
            EXPECT_TRUE(v.toString().isEmpty()) << p.Name.toStdString();
        else if (p.Type == TKvPropType::DateTime)
            EXPECT_TRUE(v.value<TDateTime>().IsNull()) << p.Name.toStdString();
        else
            EXPECT_EQ(v.toDouble(), 0) << p.Name.toStdString();
    }
    QString erro;
    const QString sql = TKvRttiHelper::GetAdpterSql(item, QStringLiteral("ecp_t_item_info"), QStringLiteral("sku_id"),
                                                    QString(), 0, erro);
    ASSERT_FALSE(sql.isEmpty()) << erro.toStdString();
    const TKvProp *date = item.Props().Find(QStringLiteral("last_down_date"));
    // An unset date has to become SQL null, not a quoted text; letter case is ignored because SQL
    // does not care about it.
    EXPECT_EQ(TKvRttiHelper::SqlValue(*date, item).toLower(), QStringLiteral("null"));

    item.Flast_down_date = TDateTime::FromDate(QDate(2024, 3, 1), QTime(8, 30));
    // The property describes the field and holds no value, so the same pointer now reads the
    // changed item and gives a quoted date with seconds.
    EXPECT_EQ(TKvRttiHelper::SqlValue(*date, item), QStringLiteral("'2024-03-01 08:30:00'"));
}

// An order list read through the property lists holds every order with its head, lines and
// payments; freeing the list frees them all (AddressSanitizer's leak check watches this).
TEST(OxaClasses, AnOrderListOwnsItsOrdersWithTheirPartsAndIdsKeep64Bits)
{
    // The second order has just a head, so the parts left out of the JSON are tested along with
    // those present.
    const QString json =
        QStringLiteral(R"({"list":[{"order_info":{"order_no":"A1","mrch_id":"4000000001","payable_amt":12.34},)"
                       R"("detail_list":[{"sku_id":"3000000000","sub_qty":2},{"sku_id":"2"}],)"
                       R"("pay_list":[{"pay_amt":12.34}]},{"order_info":{"order_no":"A2"}}],"page_count":1})");
    QString erro;
    auto list = TJSONHelper::JSON2Obj<TOXAOrderList>(json, erro);
    ASSERT_TRUE(list) << erro.toStdString();
    ASSERT_EQ(list->Flist.size(), 2u);
    // A reference into the list, valid while list lives; the orders and their lines are not
    // copied.
    const TOXAOrder &o = *list->Flist[0];
    EXPECT_EQ(o.FOrder.Forder_no, QStringLiteral("A1"));
    EXPECT_DOUBLE_EQ(o.FOrder.Fpayable_amt, 12.34);
    ASSERT_EQ(o.FOrderDetail.size(), 2u);
    EXPECT_EQ(o.FOrderDetail[0]->Fsku_id, QStringLiteral("3000000000"));
    EXPECT_DOUBLE_EQ(o.FOrderDetail[0]->Fsub_qty, 2);
    ASSERT_EQ(o.FOrderPay.size(), 1u);
    // A missing array leaves an empty list, so callers can loop over the lines without a special
    // case.
    EXPECT_TRUE(list->Flist[1]->FOrderDetail.empty());
    EXPECT_EQ(list->Fpage_count, 1);

    // This overload fills an existing object, and the ids are bare JSON numbers here, not texts.
    // Cut to 32 bits, 5000000002 would come back as 705032706.
    TOXAToken token;
    ASSERT_TRUE(TJSONHelper::JSON2Obj(QStringLiteral(R"({"business_id":4000000001,"public_account_id":5000000002})"),
                                      token, erro))
        << erro.toStdString();
    EXPECT_EQ(token.Fbusiness_id, Q_INT64_C(4000000001));
    EXPECT_EQ(token.Fpublic_account_id, Q_INT64_C(5000000002));
}

TEST(OxaClasses, AStorePasswordNeverReachesALogInTheClear)
{
    TOXAStore store;
    store.Fstore_acct = QStringLiteral("acct-1");
    store.Fstore_pwd = QStringLiteral("pw-Secret-42");
    // The same two steps a log line needs: the object becomes JSON first, then the text is masked.
    // Obj2JSON is not expected to hide anything itself.
    const QString masked = MaskSecrets(TJSONHelper::Obj2JSON(store));
    EXPECT_FALSE(masked.contains(QStringLiteral("pw-Secret-42"))) << masked.toStdString();
    // Shows that the store's data really was in the text and that masking spares the account; an
    // empty result would pass the password check alone.
    EXPECT_TRUE(masked.contains(QStringLiteral("acct-1")));
}
