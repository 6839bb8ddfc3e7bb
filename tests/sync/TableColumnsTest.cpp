// Each neutral object and each record of a client table holds the columns of its table's script
// (sync/sql) under their names and with their types. Every other difference is listed in its case
// with the reason; a listed difference that no longer occurs fails too, so the lists stay true.
#include "platform/OxaClassesUtil.h"
#include "sync/AppRecordUtil.h"
#include "sync/TableScriptUtil.h"
#include "tests/support/FakeBackOfficeData.h"

#include <gtest/gtest.h>

#include <map>

using namespace vantora;

namespace {

// The property type that holds a column of the script's type; false for a type no class holds.
bool HeldAs(const TTableScript::TColumn &aColumn, TKvPropType &aType)
{
    const QString &base = aColumn.Type;
    const auto any = [&](std::initializer_list<const char *> aNames) {
        for (const char *n : aNames)
            if (base == QLatin1String(n))
                return true;
        return false;
    };
    if (any({"int", "smallint", "tinyint"}))
        aType = TKvPropType::Integer;
    else if (base == QLatin1String("bigint"))
        aType = TKvPropType::Int64;
    else if (any({"decimal", "numeric"}))
        // decimal(p) and decimal(p,0) hold whole numbers.
        aType = aColumn.Scale == 0 ? TKvPropType::Int64 : TKvPropType::Double;
    else if (any({"float", "real", "money"}))
        aType = TKvPropType::Double;
    else if (base == QLatin1String("bit"))
        aType = TKvPropType::Boolean;
    else if (any({"varchar", "nvarchar", "char", "nchar", "text", "ntext"}))
        aType = TKvPropType::String;
    else if (any({"datetime", "datetime2", "smalldatetime", "date"}))
        aType = TKvPropType::DateTime;
    else
        return false;
    return true;
}

// The columns of a create table script in their order: name and the type that holds each.
std::vector<std::pair<QString, TKvPropType>> ScriptColumns(const QString &aTable)
{
    std::vector<std::pair<QString, TKvPropType>> cols;
    const QString sql = testsupport::ClientTableSql(aTable);
    std::vector<TTableScript::TTable> tables;
    QString erro;
    if (!sql.startsWith(QLatin1String("create table"), Qt::CaseInsensitive) || !TTableScript::Read(sql, tables, erro) ||
        tables.size() != 1) {
        ADD_FAILURE() << aTable.toStdString() << ": no create table script " << erro.toStdString();
        return cols;
    }
    for (const TTableScript::TColumn &c : tables.front().Columns) {
        TKvPropType type{};
        if (!HeldAs(c, type))
            ADD_FAILURE() << aTable.toStdString() << "." << c.Name.toStdString() << ": unknown type "
                          << c.Type.toStdString();
        else
            cols.emplace_back(c.Name, type);
    }
    return cols;
}

enum class TDiff {
    NoColumn,  // a property that is no column of the table
    NotHeld,   // a column the class does not hold
    OtherType, // a column held in another type than the script's (Held)
};

struct TAllowed
{
    const char *Name;
    TDiff Kind;
    const char *Why;
    TKvPropType Held = TKvPropType::Variant; // OtherType: the class's type
};

struct TTableCase
{
    const char *Class;
    const TKvPropList &(*Props)();
    const char *Table;
    // Not empty: the class holds a part of the table's columns, for this reason; the columns it
    // lacks are not listed one by one.
    const char *Part;
    std::vector<TAllowed> Allowed;
};

// The order tables' soft_id is decimal(18,0); the order road holds it as a double and rounds it
// back when it needs the number.
const char *const kOrderSoftId = "the order tables' soft_id, held as a double by the order road";
const char *const kItemJoin = "read from ecp_t_item_info, which the order page joins to the lines";
const char *const kSiteDialog = "the pick-up site dialog's row, which shows the site's number and name only";
const char *const kSignJoin = "the back office's names of the handed-over binding, joined by the order page";

const std::vector<TTableCase> &Cases()
{
    static const std::vector<TTableCase> cases = {
        {"TOXAShop", &PropsOf<TOXAShop>, "ecp_t_shop", "", {}},
        {"TOXAExpressInfo", &PropsOf<TOXAExpressInfo>, "ecp_t_express_info", "", {}},
        {"TOXAItemCategory", &PropsOf<TOXAItemCategory>, "ecp_t_item_category", "", {}},
        {"TOXAItemClassify", &PropsOf<TOXAItemClassify>, "ecp_t_item_classify", "", {}},
        {"TOXAStore", &PropsOf<TOXAStore>, "ecp_t_store", "", {}},
        {"TOxaStore", &PropsOf<TOxaStore>, "ecp_t_store", "", {}},
        {"TOXAPickupSite", &PropsOf<TOXAPickupSite>, "ecp_t_pickup_site", "", {}},
        {"TOxaPicksite",
         &PropsOf<TOxaPicksite>,
         "ecp_t_pickup_site",
         "",
         {{"soft_id", TDiff::OtherType, kSiteDialog, TKvPropType::Double},
          {"is_use", TDiff::OtherType, kSiteDialog, TKvPropType::String},
          {"create_date", TDiff::NotHeld, kSiteDialog},
          {"update_date", TDiff::NotHeld, kSiteDialog}}},
        {"TOXAItem", &PropsOf<TOXAItem>, "ecp_t_item_info", "", {}},
        {"TOxaitem",
         &PropsOf<TOxaitem>,
         "ecp_t_item_info",
         "",
         {{"classifys", TDiff::NoColumn, "the goods groups' names, which the item page fills"},
          {"select_tag", TDiff::NoColumn, "the row's tick in the item page"},
          {"color_name", TDiff::NotHeld, "the item page shows the colour's number only"},
          {"cm_name", TDiff::NotHeld, "the item page shows the size's number only"}}},
        {"TOxaItemSku",
         &PropsOf<TOxaItemSku>,
         "ecp_t_item_info",
         "the SKU rows of the stock push, which show their key, binding and stock only",
         {{"select_tag", TDiff::NoColumn, "the row's tick in the stock push"},
          {"push_stock_qty", TDiff::NoColumn, "the stock to push, worked out by the stock push's query"}}},
        {"TOXAOrderInfo",
         &PropsOf<TOXAOrderInfo>,
         "ecp_t_order",
         "",
         {{"soft_id", TDiff::OtherType, kOrderSoftId, TKvPropType::Double}}},
        {"TOxaOrder",
         &PropsOf<TOxaOrder>,
         "ecp_t_order",
         "",
         {{"soft_id", TDiff::OtherType, kOrderSoftId, TKvPropType::Double},
          {"store_name", TDiff::NoColumn, "read from ecp_t_store, which the order page joins"},
          {"sign_branch_no", TDiff::NoColumn, kSignJoin},
          {"sign_branch_name", TDiff::NoColumn, kSignJoin},
          {"sign_store_no", TDiff::NoColumn, kSignJoin},
          {"sign_jh_no", TDiff::NoColumn, kSignJoin},
          {"sign_oper_id", TDiff::NoColumn, kSignJoin},
          {"sign_oper_name", TDiff::NoColumn, kSignJoin}}},
        {"TOXARefundOrderDetail",
         &PropsOf<TOXARefundOrderDetail>,
         "ecp_t_order",
         "a refund: the key and the refund columns of its order",
         {{"soft_id", TDiff::OtherType, kOrderSoftId, TKvPropType::Double}}},
        {"TOXAOrderDetail",
         &PropsOf<TOXAOrderDetail>,
         "ecp_t_order_detail",
         "",
         {{"soft_id", TDiff::OtherType, kOrderSoftId, TKvPropType::Double}}},
        {"TOxaOrderDetail",
         &PropsOf<TOxaOrderDetail>,
         "ecp_t_order_detail",
         "",
         {{"soft_id", TDiff::OtherType, kOrderSoftId, TKvPropType::Double},
          {"item_no", TDiff::NoColumn, kItemJoin},
          {"item_subno", TDiff::NoColumn, kItemJoin},
          {"item_name", TDiff::NoColumn, kItemJoin},
          {"item_barcode", TDiff::NoColumn, kItemJoin},
          {"batch_no", TDiff::NoColumn, kItemJoin},
          {"color_no", TDiff::NoColumn, kItemJoin},
          {"color_name", TDiff::NoColumn, kItemJoin},
          {"cm_no", TDiff::NoColumn, kItemJoin},
          {"cm_name", TDiff::NoColumn, kItemJoin},
          {"item_stock_qty", TDiff::NoColumn, kItemJoin}}},
        {"TOXAOrderPay",
         &PropsOf<TOXAOrderPay>,
         "ecp_t_order_pay",
         "",
         {{"soft_id", TDiff::OtherType, kOrderSoftId, TKvPropType::Double}}},
        {"TOxaOrderPay",
         &PropsOf<TOxaOrderPay>,
         "ecp_t_order_pay",
         "",
         {{"soft_id", TDiff::OtherType, kOrderSoftId, TKvPropType::Double}}},
    };
    return cases;
}

class TableColumnsTest : public ::testing::TestWithParam<size_t>
{
};

} // namespace

TEST_P(TableColumnsTest, ClassHoldsTheColumnsOfItsTable)
{
    const TTableCase &c = Cases()[GetParam()];
    const auto cols = ScriptColumns(QString::fromLatin1(c.Table));
    ASSERT_FALSE(cols.empty()) << c.Table;
    const bool part = *c.Part != '\0';

    // What differs, as "name kind" -> the class's type (for OtherType).
    std::map<std::pair<QString, TDiff>, TKvPropType> found;
    std::map<QString, TKvPropType> colType(cols.begin(), cols.end());
    for (const TKvProp &p : c.Props().Items()) {
        const auto col = colType.find(p.Name);
        if (col == colType.end())
            found[{p.Name, TDiff::NoColumn}] = p.Type;
        else if (col->second != p.Type)
            found[{p.Name, TDiff::OtherType}] = p.Type;
    }
    if (!part)
        for (const auto &[name, type] : cols)
            if (!c.Props().Find(name) || c.Props().Find(name)->Name != name)
                found[{name, TDiff::NotHeld}] = type;

    for (const TAllowed &a : c.Allowed) {
        const auto f = found.find({QString::fromLatin1(a.Name), a.Kind});
        if (f == found.end()) {
            ADD_FAILURE() << c.Class << "." << a.Name << ": listed as a difference (" << a.Why
                          << ") that no longer occurs";
            continue;
        }
        if (a.Kind == TDiff::OtherType) {
            EXPECT_EQ(f->second, a.Held) << c.Class << "." << a.Name << " is held as " << KvPropTypeName(f->second);
        }
        found.erase(f);
    }
    for (const auto &[key, type] : found) {
        const std::string name = key.first.toStdString();
        switch (key.second) {
        case TDiff::NoColumn:
            ADD_FAILURE() << c.Class << "." << name << " is no column of " << c.Table;
            break;
        case TDiff::NotHeld:
            ADD_FAILURE() << c.Table << "." << name << " is missing from " << c.Class;
            break;
        case TDiff::OtherType:
            ADD_FAILURE() << c.Class << "." << name << " is held as " << KvPropTypeName(type) << ", the column is "
                          << KvPropTypeName(colType[key.first]);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, TableColumnsTest, ::testing::Range(size_t(0), Cases().size()),
                         [](const ::testing::TestParamInfo<size_t> &aInfo) {
                             return std::string(Cases()[aInfo.param].Class);
                         });
