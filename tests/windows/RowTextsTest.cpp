// What each row shows of its record: every text field of the record holds its own name, the
// numbers distinct values, so that a field shown in another place or under another caption fails.
#include "foundation/KvSkinUtil.h"
#include "foundation/ui/KvLabelUtil.h"
#include "sync/AppHelperUtil.h"
#include "sync/AppRecordUtil.h"
#include "tests/support/LogCapture.h"
#include "windows/items/OXABranchStoreFrameUnit.h"
#include "windows/items/OXAImportSpuFrameUnit.h"
#include "windows/items/OXAItemFrameUnit.h"
#include "windows/items/OXAItemSkuFrameUnit.h"
#include "windows/items/OXAPullItemStockFrameUnit.h"
#include "windows/items/OXAStoreItemFrameUnit.h"
#include "windows/items/OXAULItemCMFrameUnit.h"
#include "windows/items/OXAULItemClsFrameUnit.h"
#include "windows/items/OXAULItemColorFrameUnit.h"
#include "windows/items/OXAULItemFrameUnit.h"
#include "windows/items/OXAUploadItemClsFrameUnit.h"
#include "windows/items/OXAUploadItemFrameUnit.h"
#include "windows/listview/OXARowUtil.h"
#include "windows/members/OXAUnLineVIPFrameUnit.h"
#include "windows/members/OXAUnlineVIPTypeFrameUnit.h"
#include "windows/orders/OXAOrderDetailFrameUnit.h"
#include "windows/orders/OXAOrderFrameUnit.h"
#include "windows/orders/OXAOrderPayFrameUnit.h"
#include "windows/shop/OXAPicksiteFrameUnit.h"
#include "windows/shop/OXAShopFrameUnit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

using namespace vantora;

namespace {

using TValues = std::vector<std::pair<const char *, QVariant>>;

// A record whose text fields hold their own names, then aValues.
template<class TRecord>
std::shared_ptr<TKvObject> Record(const TValues &aValues)
{
    // The order of the two loops matters: the names go in first and aValues overwrite them.
    // {"item_no", QString()} thus turns a bound record, whose item_no holds "item_no", into an
    // unbound one.
    auto r = std::make_shared<TRecord>();
    // Only text properties are filled here. Numbers and other types keep the record's defaults
    // unless aValues sets them, so a case that checks an amount should give one.
    for (const TKvProp &p : r->Props())
        if (p.Type == TKvPropType::String)
            p.Set(*r, p.Name);
    for (const auto &[name, value] : aValues) {
        const TKvProp *p = r->Props().Find(QString::fromLatin1(name));
        // A misspelt field or a value that the property refuses would leave the default in place
        // and blur what the case tests, so it is reported by name. The test on p comes first,
        // because Find can yield null. ADD_FAILURE does not return, which lets this function go on
        // and hand back its record.
        if (!p || !p->Set(*r, value))
            ADD_FAILURE() << "no field " << name;
    }
    return r;
}

// One expected label of a row. The label is given by object name and not by member pointer, since
// one table spans many row classes.
struct TShown
{
    const char *Label;
    QString Text;
    qint64 Color = -1; // a colour that says something; -1: not checked
};

// One record and what its row must show. The record is built with the table and owned by it, while
// the row is made later and only points at it. The table outlives each row of the loop, so that
// pointer stays valid. Labels not listed in Shown go unchecked.
struct TRowTextCase
{
    const char *Name;
    std::function<std::unique_ptr<TKvListViewItem>()> NewRow;
    std::shared_ptr<TKvObject> Record;
    std::vector<TShown> Shown;
};

// Gives the table a factory and not a finished row, so that no widget exists before its own case
// runs.
template<class TRow>
std::function<std::unique_ptr<TKvListViewItem>()> Row()
{
    return [] {
        return std::make_unique<TRow>();
    };
}

// The captions are Chinese in UTF-8 source text; fromLatin1, used for the plain label and field
// names, would garble them.
QString Text(const char *aUtf8)
{
    return QString::fromUtf8(aUtf8);
}

// Reads the colour from the palette role that a QLabel draws its text with, so it sees the colour
// in force however the row came to set it.
QColor TextColor(const QLabel *aLabel)
{
    return aLabel->palette().color(QPalette::WindowText);
}

} // namespace

// With names as values, an expected text reads like the row's template: "sku_id sku_name " says
// which fields stand where, and the blanks count too. Most rows have a bound case and an unbound
// one beside it, because an empty key field such as item_no or branch_no switches both the wording
// and the colour.
TEST(RowTexts, EachRowShowsEachFieldInItsPlace)
{
    // Expected colours come from the skin loaded at run time and not from fixed numbers, so most
    // of the colour checks do not depend on which scheme is active. The reference is taken before
    // the table, whose entries copy the values.
    const TKvSkin &s = Skin();
    // Words for codes come from TAppHelper, so these cases fix where a code's word stands and not
    // how it is phrased. Amounts take two decimals, 1.1 becoming "1.10", while stock counts stay
    // whole, 12 showing as "12". A store_id of 7 shows store_name, but 0 shows 总店. A size number
    // "0" stands for no size: the order line with colour "03" and size "0" shows only color_name,
    // whereas the sku with size "M" shows both. In the stock push row the large figure is the 3 to
    // push, and the 7 in stock goes into the detail text.
    const TRowTextCase cases[] = {
        {"order",
         Row<TOXAOrderFrame>(),
         Record<TOxaOrder>({{"store_id", 7},
                            {"order_status", 1},
                            {"pay_online", 1},
                            {"order_item_amt", 1.1},
                            {"order_discount", 2.2},
                            {"delivery_fee", 3.3},
                            {"payable_amt", 4.4},
                            {"payment_amt", 5.5},
                            {"delivery_type", 1},
                            {"delivery_status", 0},
                            {"refund_status", 0}}),
         {{"lblIndex", Text("3、")},
          {"lblOrder", Text("单号：order_no 下单： [门店] store_name"), s.form_font},
          {"lblStatus", Text("order_status_desc"), s.form_hint_font},
          {"lblUnLine",
           Text("[线下发货] 门店：sign_branch_no 仓库：sign_store_no 机号：sign_jh_no 操作员：sign_oper_id "
                "sign_oper_name [单号]：soft_order_no 退单号：soft_refund_no "),
           s.form_hint_font},
          {"lblOrderAmt", QStringLiteral("[") + TAppHelper::ECPOrderPayOnline(1) +
                              Text("] 金额：1.10 优惠：2.20 配送：3.30 应付：4.40 实付：5.50 ")},
          {"lblCust", QStringLiteral("[") + TAppHelper::ECPOrderDeliveryTypeDesc(1) +
                          Text("] [delivery_fee_type] 收货：receiver_name receiver_tel receiver_addr ")}}},
        {"order shipped offline, refunded",
         Row<TOXAOrderFrame>(),
         Record<TOxaOrder>({{"store_id", 0},
                            {"order_status", 2},
                            {"refund_status", 1},
                            {"refund_type", QStringLiteral("1")},
                            {"delivery_status", 1}}),
         {{"lblOrder",
           Text("单号：order_no 下单： [门店] 总店 [") + TAppHelper::ECPOrderRefundType(1) +
               Text("][refund_status_desc]refund_reason "),
           s.form_spec_font},
          {"lblUnLine",
           Text("[线下发货] 门店：branch_no 仓库：store_no 机号：jh_no 操作员：oper_id 单号：soft_order_no "
                "退单号：soft_refund_no "),
           s.form_hint_font},
          {"lblCust", QStringLiteral("[") + TAppHelper::ECPOrderDeliveryTypeDesc(0) +
                          Text("] [delivery_fee_type] 收货：receiver_name receiver_tel receiver_addr *[") +
                          TAppHelper::ECPOrderDeliveryStatusDesc(1) + Text("] delivery_no delivery_company  ")}}},
        {"order not bound",
         Row<TOXAOrderFrame>(),
         Record<TOxaOrder>({{"order_status", 3}, {"sign_branch_no", QString()}}),
         {{"lblUnLine", Text("[线下发货] 未指定"), s.form_spec_font},
          {"lblStatus", Text("order_status_desc"), 6974058}}},
        {"order line",
         Row<TOXAOrderDetailFrame>(),
         Record<TOxaOrderDetail>({{"sale_price", 1.5},
                                  {"sub_qty", 2},
                                  {"sub_amt", 3},
                                  {"return_qty", 1},
                                  {"return_status", 1},
                                  {"batch_no", QStringLiteral("B1")},
                                  {"color_no", QStringLiteral("03")},
                                  {"cm_no", QStringLiteral("0")}}),
         {{"lblIndex", Text("3、")},
          {"lblSkuInfo", Text("sku_id sku_name ")},
          {"lblOrderDetail", Text("售价：1.50 数量：2.00 金额：3.00 ")},
          {"lblReturn",
           QStringLiteral("[") + TAppHelper::ECPOrderRefundStatus(1) +
               Text("]数量：1.00  收银系统退单号：soft_return_id "),
           s.form_spec_font},
          {"lblItemInfo", Text("货号：item_subno 品名：item_name 批号：B1 颜色：color_name "), s.form_hint_font}}},
        {"order line not bound",
         Row<TOXAOrderDetailFrame>(),
         Record<TOxaOrderDetail>({{"item_no", QString()}}),
         {{"lblItemInfo", Text("未绑定 - 线下商品 "), s.form_spec_font}, {"lblReturn", QString()}}},
        {"order pay",
         Row<TOXAOrderPayFrame>(),
         Record<TOxaOrderPay>({{"pay_amt", 8.5}}),
         {{"lblIndex", Text("3、")},
          {"lblOrderNo", Text("pay_code pay_name ")},
          {"lblPayAmt", Text("8.50 ")},
          {"lblOrderDetail", Text("pay_id pay_thirdno ")},
          {"lblPayDate", Text(" ")}}},
        {"item",
         Row<TOXAItemFrame>(),
         Record<TOxaitem>({}),
         {{"lblIndex", Text("3、")},
          {"lblspu_name", Text("spu_name ")},
          {"lblSpuInfo", Text("分组：classifys 商家编码：spu_code ")},
          {"lblItemInfo", Text("[线下] 货号：item_subno，品名：item_name"), s.form_gray}}},
        {"item not bound",
         Row<TOXAItemFrame>(),
         Record<TOxaitem>({{"item_no", QString()}}),
         {{"lblItemInfo", Text("[未对应] "), s.form_spec_font}}},
        {"item sku",
         Row<TOXAItemSkuFrame>(),
         Record<TOxaItemSku>(
             {{"sku_stock_qty", 12}, {"color_no", QStringLiteral("03")}, {"cm_no", QStringLiteral("M")}}),
         {{"lblName", Text("sku_name ")},
          {"lblSkuStock", Text("库存：12")},
          {"lblUnLineItem", Text("item_name "), s.form_font},
          {"lblColorSize", Text(" color_name cm_name")}}},
        {"item sku not bound",
         Row<TOXAItemSkuFrame>(),
         Record<TOxaItemSku>({{"item_no", QString()}}),
         {{"lblUnLineItem", Text("未对应 "), s.form_spec_font}}},
        {"stock push",
         Row<TOXAPullItemStockFrame>(),
         Record<TOxaItemSku>({{"sku_stock_qty", 7},
                              {"push_stock_qty", 3},
                              {"item_no", QStringLiteral("pk0012")}, // the package check ignores case
                              {"color_no", QStringLiteral("03")},
                              {"cm_no", QStringLiteral("0")},
                              {"batch_no", QStringLiteral("B1")}}),
         {{"lblIndex", Text("3")},
          {"lblSkuInfo", Text("sku_name")},
          {"lblItemInfo", Text("线下对应：item_name[item_subno] [PK]颜色：color_name[03] 批次：[B1] 库存：7")},
          {"lblSkuStock", Text("3"), s.form_spec_font}}},
        {"import spu",
         Row<TOXAImportSpuFrame>(),
         Record<TOxaitem>({{"sale_price", 9.5}}),
         {{"lblIndex", Text("3")},
          {"lblName", Text("spu_name ")},
          {"lblDetail", Text("商家编码：spu_code 售价：9.50")}}},
        {"upload item",
         Row<TOXAUploadItemFrame>(),
         Record<TOxaUnLineItem>(
             {{"item_no", QStringLiteral("Pk01")}, {"in_price", 1}, {"sale_price", 2}, {"item_stock_qty", 4}}),
         {{"lblIndex", Text("3")},
          {"lblName", Text("[PK]item_name ")},
          {"lblDesc", Text("remark ")},
          {"lblDetail", Text("货号：item_subno 单位：unit_no 进价：1.00 售价：2.00 库存：4")}}},
        {"back-office item",
         Row<TOXAULItemFrame>(),
         Record<TOxaUnLineItem>({}),
         {{"lblName", Text("item_name ")}, {"lblDetail", Text("货号：item_subno 单位：unit_no 条码：item_barcode")}}},
        {"class map",
         Row<TOXAUploadItemClsFrame>(),
         Record<TOxaUnLineItemClsMap>({{"classify_id", QString()}}),
         {{"lblName", Text("cls_name ")},
          {"lblCategoryId", Text(">类目：category_name[category_id] "), KRowGrey},
          {"lblClassifyId", Text("> 未指定分组"), s.form_spec_font}}},
        {"member",
         Row<TOXAUnLineVIPFrame>(),
         Record<TOxaUnLineVIP>({{"points", 11}, {"total_points", 22}, {"balance", 3.5}, {"total_amount", 4.5}}),
         {{"lblIndex", Text("3")},
          {"lblName", Text("vip_no vip_name ")},
          {"lblLv", Text("[lv_code]")},
          {"lblDetail", Text("类别：type_name 性别：sex 手机：mobile ")},
          {"lblpoints", Text("11")},
          {"lbltotal_points", Text("22")},
          {"lblbalance", Text("3.50")},
          {"lbltotal_amount", Text("4.50")}}},
        {"member type",
         Row<TOXAUnlineVIPTypeFrame>(),
         Record<TOxaUnLineVIPType>({}),
         {{"lblName", Text("type_no type_name ")}, {"lblNetType", Text("> lv_code")}}},
        {"member type of all",
         Row<TOXAUnlineVIPTypeFrame>(),
         Record<TOxaUnLineVIPType>({{"type_no", QStringLiteral("*")}}),
         {{"lblNetType", Text("> 绑定的网店会员类型/等级")}}},
        {"shop",
         Row<TOXAShopFrame>(),
         Record<TOxaStore>({{"store_id", 42}}),
         {{"lblIndex", Text("3")},
          {"lblName", Text("[42] store_name ")},
          {"lblTel", Text("tel ")},
          {"lblAddr", Text("province_name city_name district_name locate_detail ")},
          {"lblBranchInfo", Text("branch_no branch_name ")},
          {"lblStore", Text("branch_store_no ")},
          {"lblPos", Text("branch_jh_no ")},
          {"lblOper", Text("branch_oper_id branch_oper_name ")}}},
        {"shop not bound",
         Row<TOXAShopFrame>(),
         Record<TOxaStore>({{"branch_no", QString()}}),
         {{"lblUnBind", Text("未绑定"), s.form_spec_font}, {"lblBranchInfo", QString()}}},
        {"pickup site",
         Row<TOXAPicksiteFrame>(),
         Record<TOxaPicksite>({{"site_id", 9}}),
         {{"lblIndex", Text("3")}, {"lblName", Text("9 site_name ")}}},
        {"online store", Row<TOXAStoreItemFrame>(), Record<TOxaStore>({}), {{"lblName", Text("store_name ")}}},
        {"warehouse",
         Row<TOXABranchStoreFrame>(),
         Record<TOxaUnLineStore>({}),
         {{"lblName", Text("store_name [store_no] ")}}},
        {"class", Row<TOXAULItemClsFrame>(), Record<TOxaUnLineItemCls>({}), {{"lblName", Text("cls_name ")}}},
        {"colour",
         Row<TOXAULItemColorFrame>(),
         Record<TOxaUnLineItemColor>({}),
         {{"lblName", Text("color_no、color_name ")}}},
        {"size", Row<TOXAULItemCMFrame>(), Record<TOxaUnLineItemCM>({}), {{"lblName", Text("cm_no、cm_name ")}}},
    };
    for (const TRowTextCase &c : cases) {
        // The table is one test, so this trace is what tells a failure's row and variant apart.
        SCOPED_TRACE(c.Name);
        // A new row for each case: texts or colours left by an earlier record cannot make a later
        // one pass.
        std::unique_ptr<TKvListViewItem> row = c.NewRow();
        row->resize(900, row->height());
        // The 3 comes back as "3" or "3、" in the lblIndex entries of the table. Init comes before
        // ShowData, as the index is not part of the record.
        row->Init(3);
        row->ShowData(c.Record.get());
        // The row must hold this very record and not a copy or null. Null is what it holds after
        // refusing a record of the wrong class.
        EXPECT_EQ(row->Data, c.Record.get());
        for (const TShown &w : c.Shown) {
            // Found by object name, so a row has to name its labels as its members are named. A
            // label renamed in one place only ends up as null here.
            const auto *l = row->findChild<QLabel *>(QString::fromLatin1(w.Label));
            // Fatal, because the next lines use the pointer. It leaves the whole test, so the
            // cases after a missing label do not run.
            ASSERT_NE(l, nullptr) << w.Label;
            // Compared as UTF-8 strings so that a mismatch prints the Chinese text legibly in the
            // test output.
            EXPECT_EQ(l->text().toStdString(), w.Text.toStdString()) << w.Label;
            // Entries without a colour keep the default -1 and have only their text compared.
            if (w.Color >= 0) {
                // The skin keeps colours as TColor and the palette as QColor. QtColor brings the
                // expected one into the palette's form, so the two are compared like for like.
                EXPECT_EQ(TextColor(l), widgets::QtColor(TColor(w.Color))) << w.Label;
            }
        }
    }
}

// A list may hand a row any TKvObject, so the row has to check the class itself. A refused record
// must leave it as blank as a null one, with a log line as the only trace.
TEST(RowTexts, ARowGivenARecordOfAnotherClassShowsNothingAndLogs)
{
    // Declared before the row is used, so that the message written during ShowData is captured.
    testsupport::LogCapture log;
    TOXAOrderFrame row;
    row.resize(900, row.height());
    row.Init(1);
    std::shared_ptr<TKvObject> order = Record<TOxaOrder>({});
    // A proper order goes in first. The second ShowData then has real texts to clear, and a row
    // that merely ignored the wrong record would still show the order and fail.
    row.ShowData(order.get());
    // Fatal if the label is blank, since the emptiness checked below would then say nothing about
    // clearing.
    ASSERT_FALSE(row.lblOrderAmt->text().isEmpty());

    std::shared_ptr<TKvObject> pay = Record<TOxaOrderPay>({{"pay_amt", 8.5}});
    row.ShowData(pay.get());
    EXPECT_EQ(row.Data, nullptr); // a click passes no record on
    // Hidden labels count here as well: nothing of the refused record or of the order before it
    // may stay in any of them.
    for (QLabel *l : row.pnlListViewItem->findChildren<QLabel *>())
        EXPECT_TRUE(l->text().isEmpty()) << l->objectName().toStdString();
    // The message names the class wanted and then the class received, in full with the namespace,
    // so a list wired to the wrong row can be traced from the log alone.
    EXPECT_TRUE(log.Text().contains(QStringLiteral("需要 vantora::TOxaOrder，得到 vantora::TOxaOrderPay")))
        << log.Text().toStdString();
}

// The popup's handlers are called directly, without opening a menu. The clipboard belongs to the
// whole application and keeps its content between steps, so each copy is checked against a value
// that differs from the one before it.
TEST(RowTexts, TheOrderRowsNumberIsItsRecordsAndItsPopupCopiesIt)
{
    TOXAOrderFrame row;
    row.Init(1);
    // Both values are set by hand, because the order number and the telephone must be told apart
    // on the clipboard.
    std::shared_ptr<TKvObject> shown =
        Record<TOxaOrder>({{"order_no", QStringLiteral("E1001")}, {"receiver_tel", QStringLiteral("13800000000")}});
    // A second view of the object the row points at, not a copy; a change made through it reaches
    // the row's record. The cast is sound because Record built a TOxaOrder.
    auto &order = static_cast<TOxaOrder &>(*shown);
    row.ShowData(shown.get());
    row.miCopyOrderNoClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("E1001"));

    order.order_no = QStringLiteral("E1002"); // a record changed in place
    // No ShowData comes between the change and this check. A number stored in the row when it was
    // filled would still read E1001, so OrderNo has to go to the record each time.
    EXPECT_EQ(row.OrderNo(), QStringLiteral("E1002"));
    // The copy has to follow the changed record as well, and not the E1001 it put on the clipboard
    // before.
    row.miCopyOrderNoClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("E1002"));
    row.miCopyTelClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("13800000000"));

    row.ShowData(nullptr);
    // Without a record the number is empty and not the last one shown, although the old record is
    // still alive here and could be read.
    EXPECT_TRUE(row.OrderNo().isEmpty());
}
