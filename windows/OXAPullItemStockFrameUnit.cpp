/*
 * Draws one row of a stock list from a TOxaItemSku: index, product name, a detail line, a quantity
 * and a tick box made of two labels. ShowData fills the row and takes the tick from the record's
 * select_tag; CheckedChanged paints the tick and writes it back to the record in Data. The
 * selection thus lives in the record and can be restored when the row shows it again.
 */
#include "windows/OXAPullItemStockFrameUnit.h"
#include "foundation/KvSkinUtil.h"
#include "sync/AppRecordUtil.h"
#include "windows/OXARowUtil.h"

namespace vantora {

TOXAPullItemStockFrame::TOXAPullItemStockFrame(QWidget *aParent)
    : TKvListViewItem(aParent)
{
    resize(480, 45);
    QWidget *p = pnlListViewItem;
    lblIndex = NewRowLabel(p, "lblIndex", {8, 12, 32, 20});
    lblSkuInfo = NewRowLabel(p, "lblSkuInfo", {42, 3, 300, 22});
    lblItemInfo = NewRowLabel(p, "lblItemInfo", {42, 24, 340, 18}, 9, KRowGrey);
    lblSkuStock = NewRowLabel(p, "lblSkuStock", {390, 12, 50, 20}, 11);
    lblSkuStock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblSelectFrame = NewLinkLabel(p, "lblSelectFrame", QString(), {450, 12, 20, 20});
    lblSelect = NewLinkLabel(lblSelectFrame, "lblSelect", QString(), {2, 2, 16, 16});
    // The inner label covers all but a 2 pixel border of the outer one, so both need the click
    // handler for the whole box to respond.
    for (TKvLabel *t : {lblSelectFrame, lblSelect}) {
        t->SetTransparent(false);
        connect(t, &TKvLabel::Clicked, this, &TOXAPullItemStockFrame::lblSelectClick);
    }
    for (QLabel *l : {lblIndex, lblSkuInfo, lblItemInfo, lblSkuStock})
        WireRowEvents(l);
}

void TOXAPullItemStockFrame::resizeEvent(QResizeEvent *aEvent)
{
    TKvListViewItem::resizeEvent(aEvent);
    // Works from right to left, each position depending on the one before. At width 480 the box
    // moves to 448, the 50 wide quantity to 390, and both text labels, starting at 42, become 344
    // wide. They never go below 40.
    lblSelectFrame->move(width() - 32, lblSelectFrame->y());
    lblSkuStock->move(lblSelectFrame->x() - 8 - lblSkuStock->width(), lblSkuStock->y());
    for (QLabel *l : {lblSkuInfo, lblItemInfo})
        l->resize(qMax(40, lblSkuStock->x() - l->x() - 4), l->height());
}

void TOXAPullItemStockFrame::Init(int aIndex)
{
    TKvListViewItem::Init(aIndex);
    const TKvSkin &s = Skin();
    lblSelectFrame->SetColor(s.button_selectedback);
    SetLabelColor(lblSkuStock, s.form_spec_font);
}

void TOXAPullItemStockFrame::CheckedChanged(bool aChecked)
{
    const TKvSkin &s = Skin();
    lblSelect->SetColor(aChecked ? s.button_defback : 0x00FFFFFF);
    lblSelect->SetFontColor(s.button_deffont);
    lblSelect->setText(aChecked ? QStringLiteral("√") : QString());
    // Without a record only the tick's look changes.
    if (auto *r = static_cast<TOxaItemSku *>(Data))
        r->select_tag = aChecked ? 1 : 0;
}

void TOXAPullItemStockFrame::lblSelectClick()
{
    // An empty row cannot be ticked by a click.
    if (Data)
        SetChecked(!Checked());
}

void TOXAPullItemStockFrame::ShowData(void *pData)
{
    TKvListViewItem::ShowData(pData);
    const auto *r = static_cast<const TOxaItemSku *>(pData);
    lblSelectFrame->setVisible(r != nullptr);
    // Clears the previous record's texts and tooltips first, because a null record returns early
    // below.
    for (QLabel *l : {lblIndex, lblSkuInfo, lblItemInfo, lblSkuStock}) {
        l->clear();
        l->setToolTip(QString());
    }
    if (!r) {
        SetChecked(false);
        return;
    }
    const QString sp = QStringLiteral(" ");
    lblIndex->setText(QString::number(idx()));
    lblSkuInfo->setText(r->sku_name);
    // Optional parts appear only when their code passes its check: item Tea with subno A1 and
    // stock 12, with none of them, gives "线下对应：Tea[A1] 库存：12".
    QString info = QStringLiteral("线下对应：") + r->item_name + QLatin1Char('[') + r->item_subno + QStringLiteral("] ");
    if (IsPKItem(r->item_no))
        info += QStringLiteral("[PK]");
    if (CodeShown(r->color_no))
        info += QStringLiteral("颜色：") + r->color_name + QLatin1Char('[') + r->color_no + QStringLiteral("] ");
    if (CodeShown(r->cm_no))
        info += QStringLiteral("尺码：") + r->cm_name + QLatin1Char('[') + r->cm_no + QStringLiteral("] ");
    if (CodeShown(r->batch_no))
        info += QStringLiteral("批次：[") + r->batch_no + QStringLiteral("] ");
    info += QStringLiteral("库存：") + QString::number(r->sku_stock_qty);
    lblItemInfo->setText(info);
    // This is push_stock_qty, which can differ from the sku_stock_qty at the end of the detail
    // line.
    lblSkuStock->setText(QString::number(r->push_stock_qty));
    // The labels shrink with the row, so the tooltips carry the full text.
    for (QLabel *l : {lblSkuInfo, lblItemInfo})
        l->setToolTip(l->text());
    // Any select_tag other than 1 shows as not ticked.
    SetChecked(r->select_tag == 1);
}

} // namespace vantora

