/*
 * Shows a SKU as a chain of labels in which each starts where the fitted text of the one before it
 * ends. ShowData therefore has to set texts and positions strictly from left to right.
 */
#include "windows/items/OXAItemSkuFrameUnit.h"
#include "foundation/KvSkinUtil.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/OXARowUtil.h"

#include <cmath>

namespace vantora {

TOXAItemSkuFrame::TOXAItemSkuFrame(QWidget *aParent)
    : TKvListViewItemOf(aParent)
{
    resize(GetWidth() * 3, GetHeight());
    lblName = RowLabel("lblName", {10, 5, 100, 22});
    lblSkuStock = RowLabel("lblSkuStock", {110, 5, 60, 22}, 9);
    lblUnLineItem = RowLabel("lblUnLineItem", {170, 5, 100, 22}, 9);
    lblColorSize = RowLabel("lblColorSize", {270, 5, 100, 22}, 9, KRowGrey);
    SetSkin();
}

void TOXAItemSkuFrame::SetSkin()
{
    // This colour does not depend on the record, so it is set with the skin; ShowData chooses the
    // colour of lblUnLineItem for each record.
    SetLabelColor(lblSkuStock, Skin().form_spec_font);
}

void TOXAItemSkuFrame::ShowData(TKvObject *pData)
{
    const auto *r = TakeRecord(pData, {lblName, lblSkuStock, lblUnLineItem, lblColorSize});
    // Hidden before the null test, so that a row losing its record does not keep showing the last
    // colour and size.
    lblColorSize->hide();
    if (!r)
        return;
    const TKvSkin &s = Skin();
    const QString sp = QStringLiteral(" ");
    // A single-SKU item repeats the SPU as its SKU; its name says nothing new.
    SetFitText(lblName, r->sku_id == r->spu_id ? sp : r->sku_name + sp);
    lblName->setToolTip(lblName->text());
    // Fitting the name comes first: a name 80 wide at 10 puts the stock label at 96.
    lblSkuStock->move(lblName->x() + lblName->width() + 6, lblSkuStock->y());
    // Under the default rounding mode halves go to the even neighbour, so a stock of 2.5 shows as
    // 2 and 3.5 as 4.
    SetFitText(lblSkuStock, QStringLiteral("库存：") + QString::number(qint64(std::nearbyint(r->sku_stock_qty))));
    lblUnLineItem->move(lblSkuStock->x() + lblSkuStock->width() + 8, lblUnLineItem->y());
    if (!r->item_no.isEmpty()) {
        SetFitText(lblUnLineItem, r->item_name + sp);
        SetLabelColor(lblUnLineItem, s.form_font);
        // For a PK item the hint carries the [PK] mark in place of the item code.
        lblUnLineItem->setToolTip(IsPKItem(r->item_no)
                                      ? QStringLiteral("[PK]") + lblUnLineItem->text()
                                      : lblUnLineItem->text() + QStringLiteral(" 货号：") + r->item_subno);
    } else {
        SetFitText(lblUnLineItem, QStringLiteral("未对应 "));
        SetLabelColor(lblUnLineItem, s.form_spec_font);
        lblUnLineItem->setToolTip(lblUnLineItem->text() + QStringLiteral(" 货号：") + r->item_subno);
    }
    QString colorSize;
    if (CodeShown(r->color_no))
        colorSize += sp + r->color_name;
    if (CodeShown(r->cm_no))
        colorSize += sp + r->cm_name;
    lblColorSize->move(lblUnLineItem->x() + lblUnLineItem->width() + 4, lblColorSize->y());
    SetFitText(lblColorSize, colorSize);
    lblColorSize->setToolTip(colorSize);
    // A shown code with an empty name still adds a space, so the text is trimmed before deciding
    // whether the label is worth showing.
    lblColorSize->setVisible(!colorSize.trimmed().isEmpty());
}

} // namespace vantora
