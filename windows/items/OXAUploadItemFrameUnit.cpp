/*
 * Lays out and fills a row for an item waiting to be uploaded: tick box at the left, index, name
 * and remark on the first line, and sub-number, unit, prices and stock in grey below. The box
 * shows and writes the record's select_tag.
 */
#include "windows/items/OXAUploadItemFrameUnit.h"
#include "foundation/KvSkinUtil.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/OXARowUtil.h"

namespace vantora {

TOXAUploadItemFrame::TOXAUploadItemFrame(QWidget *aParent)
    : TKvListViewItemOf(aParent)
{
    resize(560, GetHeight());
    PlaceTickBox(8, GetHeight());
    lblIndex = RowLabel("lblIndex", {34, 3, 28, 20}, 9, KRowGrey);
    lblName = RowLabel("lblName", {64, 2, 300, 22});
    lblDesc = RowLabel("lblDesc", {372, 3, 180, 20}, 9);
    lblDetail = RowLabel("lblDetail", {64, 23, 490, 20}, 9, KRowGrey);
}

void TOXAUploadItemFrame::Init(int aIndex)
{
    TOXATickFrame::Init(aIndex);
    SetLabelColor(lblDesc, Skin().form_hint_font);
}

void TOXAUploadItemFrame::ShowData(TKvObject *pData)
{
    const auto *r = TakeTickRecord<TRecord>(pData, {lblIndex, lblName, lblDesc, lblDetail});
    if (!r)
        return;
    const QString sp = QStringLiteral(" ");
    const bool pk = IsPKItem(r->item_no);
    lblIndex->setText(QString::number(idx()));
    // The name is fitted to its text first, because the remark starts 8 pixels after the name's
    // right end and takes what is left: a name 100 wide puts the remark at 172.
    SetFitText(lblName, (pk ? QStringLiteral("[PK]") : QString()) + r->item_name + sp);
    lblDesc->setText(r->remark + sp);
    lblDesc->move(lblName->x() + lblName->width() + 8, lblDesc->y());
    StretchTo(lblDesc, width() - 8);
    lblDetail->setText(QStringLiteral("货号：") + r->item_subno + QStringLiteral(" 单位：") + r->unit_no +
                       QStringLiteral(" 进价：") + QString::number(r->in_price, 'f', 2) + QStringLiteral(" 售价：") +
                       QString::number(r->sale_price, 'f', 2) + QStringLiteral(" 库存：") +
                       QString::number(r->item_stock_qty));
    HintOwnText({lblName, lblDesc, lblDetail});
}

} // namespace vantora
