/*
 * Lays out and fills one row of the import list: index and name above, merchant code and price
 * below. Init sets the name's colour from the skin, and ShowData writes the texts of the record it
 * is given.
 */
#include "windows/items/OXAImportSpuFrameUnit.h"
#include "foundation/KvSkinUtil.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/OXARowUtil.h"

namespace vantora {

TOXAImportSpuFrame::TOXAImportSpuFrame(QWidget *aParent)
    : TKvListViewItemOf(aParent)
{
    resize(560, GetHeight());
    PlaceTickBox(8, GetHeight());
    lblIndex = RowLabel("lblIndex", {34, 3, 28, 20}, 9, KRowGrey);
    lblName = RowLabel("lblName", {64, 2, 490, 22});
    lblDetail = RowLabel("lblDetail", {64, 23, 490, 20}, 9, KRowGrey);
}

void TOXAImportSpuFrame::Init(int aIndex)
{
    TOXATickFrame::Init(aIndex);
    SetLabelColor(lblName, Skin().form_font);
}

void TOXAImportSpuFrame::ShowData(TKvObject *pData)
{
    // Without a record there is nothing to read, so the method ends before the texts are built.
    const auto *r = TakeTickRecord<TRecord>(pData, {lblIndex, lblName, lblDetail});
    if (!r)
        return;
    lblIndex->setText(QString::number(idx()));
    lblName->setText(r->spu_name + QLatin1Char(' '));
    lblName->setToolTip(lblName->text());
    // The price is written with two decimals: 12.5 shows as 12.50.
    lblDetail->setText(QStringLiteral("商家编码：") + r->spu_code + QStringLiteral(" 售价：") +
                       QString::number(r->sale_price, 'f', 2));
}

} // namespace vantora
