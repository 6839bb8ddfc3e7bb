/*
 * Lays out and fills one SKU row of the stock push: the SKU's name above a grey line on its
 * back-office item, with the quantity to send and a tick box at the right. TakeTickRecord ties the
 * box to the record's select_tag, so a tick changes the record that PlanStockPush later reads. A
 * null record ends ShowData before any text is built.
 */
#include "windows/items/OXAPullItemStockFrameUnit.h"
#include "foundation/KvSkinUtil.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/OXARowUtil.h"

namespace vantora {

TOXAPullItemStockFrame::TOXAPullItemStockFrame(QWidget *aParent)
    : TKvListViewItemOf(aParent)
{
    resize(480, GetHeight());
    lblIndex = RowLabel("lblIndex", {8, 12, 32, 20});
    lblSkuInfo = RowLabel("lblSkuInfo", {42, 3, 300, 22});
    lblItemInfo = RowLabel("lblItemInfo", {42, 24, 340, 18}, 9, KRowGrey);
    lblSkuStock = RowLabel("lblSkuStock", {390, 12, 50, 20}, 11);
    lblSkuStock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PlaceTickBox(450, GetHeight());
}

void TOXAPullItemStockFrame::resizeEvent(QResizeEvent *aEvent)
{
    TKvListViewItem::resizeEvent(aEvent);
    // Works from right to left, since each part is placed from the one before: in a row 480 wide
    // the box stands at 448, a 50-wide quantity at 390, and the texts get 386 as their limit.
    PlaceTickBox(width() - 32, height());
    lblSkuStock->move(lblSelectFrame->x() - 8 - lblSkuStock->width(), lblSkuStock->y());
    for (QLabel *l : {lblSkuInfo, lblItemInfo})
        StretchTo(l, lblSkuStock->x() - 4, 40);
}

void TOXAPullItemStockFrame::Init(int aIndex)
{
    TOXATickFrame::Init(aIndex);
    SetLabelColor(lblSkuStock, Skin().form_spec_font);
}

void TOXAPullItemStockFrame::ShowData(TKvObject *pData)
{
    const auto *r = TakeTickRecord<TRecord>(pData, {lblIndex, lblSkuInfo, lblItemInfo, lblSkuStock});
    if (!r)
        return;
    const QString sp = QStringLiteral(" ");
    lblIndex->setText(QString::number(idx()));
    lblSkuInfo->setText(r->sku_name);
    QString info =
        QStringLiteral("线下对应：") + r->item_name + QLatin1Char('[') + r->item_subno + QStringLiteral("] ");
    if (IsPKItem(r->item_no))
        info += QStringLiteral("[PK]");
    if (CodeShown(r->color_no))
        info += QStringLiteral("颜色：") + r->color_name + QLatin1Char('[') + r->color_no + QStringLiteral("] ");
    if (CodeShown(r->cm_no))
        info += QStringLiteral("尺码：") + r->cm_name + QLatin1Char('[') + r->cm_no + QStringLiteral("] ");
    if (CodeShown(r->batch_no))
        info += QStringLiteral("批次：[") + r->batch_no + QStringLiteral("] ");
    // The push plan uses push_stock_qty, shown at the right, rounded to a whole number, and not
    // this stock figure.
    info += QStringLiteral("库存：") + QString::number(r->sku_stock_qty);
    lblItemInfo->setText(info);
    lblSkuStock->setText(QString::number(r->push_stock_qty));
    HintOwnText({lblSkuInfo, lblItemInfo});
}

} // namespace vantora
