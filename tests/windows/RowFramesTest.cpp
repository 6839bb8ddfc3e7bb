// The rows of every list, shown a record and then none, leave no text or hint a user could see:
// a page that shrinks keeps no stale line in its tail rows.
#include "sync/AppRecordUtil.h"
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
#include "windows/members/OXAUnLineVIPFrameUnit.h"
#include "windows/members/OXAUnlineVIPTypeFrameUnit.h"
#include "windows/orders/OXAOrderDetailFrameUnit.h"
#include "windows/orders/OXAOrderFrameUnit.h"
#include "windows/orders/OXAOrderPayFrameUnit.h"
#include "windows/shop/OXAPicksiteFrameUnit.h"
#include "windows/shop/OXAShopFrameUnit.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vantora;

namespace {

// One row class paired with the record class it shows. Both are held as factories returning base
// types, so a single array can list unlike rows, and each row and record is made fresh inside the
// loop.
struct TRowCase
{
    const char *Name;
    std::function<std::unique_ptr<TKvListViewItem>()> NewRow;
    std::function<std::shared_ptr<TKvObject>()> NewRecord;
};

// TRow and TRecord are chosen by the caller and nothing checks here that they belong together: a
// pair that does not match compiles, and is caught only when the row shows no text.
template<class TRow, class TRecord>
TRowCase Case(const char *aName)
{
    return {aName, [] { return std::make_unique<TRow>(); },
            [] {
                auto r = std::make_shared<TRecord>();
                // Decided at compile time for each record class: one without an item_no member
                // still compiles and simply skips the assignment.
                if constexpr (requires(TRecord & x) { x.item_no; })
                    r->item_no = QStringLiteral("PK01"); // the bound-item branch of the rows that have one
                return std::static_pointer_cast<TKvObject>(r);
            }};
}

} // namespace

// Each row is filled first and emptied second, because a row that never held text would pass the
// emptiness checks without having cleared anything.
TEST(RowFrames, AnEmptiedRowShowsNoTextAndNoHint)
{
    const TRowCase cases[] = {
        Case<TOXAItemFrame, TOxaitem>("item"),
        Case<TOXAImportSpuFrame, TOxaitem>("import spu"),
        Case<TOXAItemSkuFrame, TOxaItemSku>("item sku"),
        Case<TOXAPullItemStockFrame, TOxaItemSku>("pull stock"),
        Case<TOXAUploadItemFrame, TOxaUnLineItem>("upload item"),
        Case<TOXAULItemFrame, TOxaUnLineItem>("back-office item"),
        Case<TOXAUploadItemClsFrame, TOxaUnLineItemClsMap>("class map"),
        Case<TOXAUnLineVIPFrame, TOxaUnLineVIP>("member"),
        Case<TOXAUnlineVIPTypeFrame, TOxaUnLineVIPType>("member type"),
        Case<TOXAOrderFrame, TOxaOrder>("order"),
        Case<TOXAOrderDetailFrame, TOxaOrderDetail>("order line"),
        Case<TOXAOrderPayFrame, TOxaOrderPay>("order pay"),
        Case<TOXAShopFrame, TOxaStore>("shop"),
        Case<TOXAPicksiteFrame, TOxaPicksite>("pickup site"),
        Case<TOXAStoreItemFrame, TOxaStore>("online store"),
        Case<TOXABranchStoreFrame, TOxaUnLineStore>("warehouse"),
        Case<TOXAULItemClsFrame, TOxaUnLineItemCls>("class"),
        Case<TOXAULItemColorFrame, TOxaUnLineItemColor>("colour"),
        Case<TOXAULItemCMFrame, TOxaUnLineItemCM>("size"),
    };
    for (const TRowCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TKvListViewItem> row = c.NewRow();
        row->resize(600, row->height());
        row->Init(1);
        std::shared_ptr<TKvObject> record = c.NewRecord();
        row->ShowData(record.get());
        int shown = 0;
        // The row itself is never shown, so isVisible() would be false for its labels.
        // isVisibleTo(row) tells whether a label would appear once the row does.
        for (QLabel *l : row->pnlListViewItem->findChildren<QLabel *>())
            shown += l->isVisibleTo(row.get()) && !l->text().isEmpty() ? 1 : 0;
        // A record of defaults must still give at least one visible text, from captions or
        // formatted zeros if nothing else. Otherwise the checks below would prove nothing.
        EXPECT_GT(shown, 0);
        row->ShowData(nullptr);
        // The pointer has to go along with the texts, or a later click on the blank row would
        // still act on the old record.
        EXPECT_EQ(row->Data, nullptr);
        for (QLabel *l : row->pnlListViewItem->findChildren<QLabel *>()) {
            // A hidden label may keep its old text, since the user cannot see it.
            if (!l->isVisibleTo(row.get()))
                continue;
            EXPECT_TRUE(l->text().isEmpty()) << l->objectName().toStdString();
            EXPECT_TRUE(l->toolTip().isEmpty()) << l->objectName().toStdString();
        }
    }
}

// These rows are neither resized nor given an index first, so the heights checked are the rows'
// own.
TEST(RowFrames, NameRowsKeepTheirHeightsAndShowTheirRecordsName)
{
    TOXAULItemColorFrame colour;
    TOxaUnLineItemColor c;
    c.color_no = QStringLiteral("03");
    c.color_name = QStringLiteral("红");
    colour.ShowData(&c);
    EXPECT_EQ(colour.height(), 32);
    // Number, separator, name and one closing blank: "03" and "红" give "03、红 ". The hint below
    // repeats the text, blank included.
    EXPECT_EQ(colour.lblName->text(), QStringLiteral("03、红 "));
    EXPECT_EQ(colour.lblName->toolTip(), colour.lblName->text());

    TOXABranchStoreFrame store;
    TOxaUnLineStore s;
    // Blanks around both fields are dropped before joining: " 01 " and " 总仓 " give "总仓 [01] ",
    // where the last blank is added by the row.
    s.store_no = QStringLiteral(" 01 ");
    s.store_name = QStringLiteral(" 总仓 ");
    store.ShowData(&s);
    EXPECT_EQ(store.height(), 36);
    EXPECT_EQ(store.lblName->text(), QStringLiteral("总仓 [01] "));
    store.ShowData(nullptr);
    EXPECT_TRUE(store.lblName->text().isEmpty());
}
