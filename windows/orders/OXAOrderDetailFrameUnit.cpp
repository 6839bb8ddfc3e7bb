/*
 * Shows one order line as three lines of text and copies a single label or the whole line from a
 * popup menu. ShowData builds the texts and puts the return label behind the price label, whose
 * width depends on its text. Opening the menu stores the widget under the pointer in FMenuSender,
 * which the copy action reads when it is chosen.
 */
#include "windows/orders/OXAOrderDetailFrameUnit.h"
#include "foundation/KvSkinUtil.h"
#include "sync/AppHelperUtil.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/OXARowUtil.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace vantora {

TOXAOrderDetailFrame::TOXAOrderDetailFrame(QWidget *aParent)
    : TKvListViewItemOf(aParent)
{
    resize(330, GetHeight());
    lblIndex = RowLabel("lblIndex", {8, 6, 30, 20});
    lblSkuInfo = RowLabel("lblSkuInfo", {40, 4, 280, 22});
    lblOrderDetail = RowLabel("lblOrderDetail", {40, 26, 200, 20}, 9);
    lblReturn = RowLabel("lblReturn", {244, 26, 80, 20}, 9);
    lblItemInfo = RowLabel("lblItemInfo", {40, 46, 280, 20}, 9);
    pm = new QMenu(this);
    pm->setObjectName(QStringLiteral("pm"));
    // FMenuSender is read when the action fires, not when it is created, so the latest right click
    // counts.
    pm->addAction(QStringLiteral("复制"), this, [this] { miCopyClick(FMenuSender); });
}

void TOXAOrderDetailFrame::resizeEvent(QResizeEvent *aEvent)
{
    TKvListViewItem::resizeEvent(aEvent);
    for (QLabel *l : {lblSkuInfo, lblItemInfo})
        StretchTo(l, width() - 8);
    StretchTo(lblReturn, width() - 8);
}

void TOXAOrderDetailFrame::contextMenuEvent(QContextMenuEvent *aEvent)
{
    // childAt expects coordinates of the widget it is called on, hence the mapping. Over empty
    // space it returns null, which makes miCopyClick take the whole line.
    FMenuSender = pnlListViewItem->childAt(pnlListViewItem->mapFrom(this, aEvent->pos()));
    pm->popup(aEvent->globalPos());
}

void TOXAOrderDetailFrame::ShowData(TKvObject *pData)
{
    const auto *r = TakeRecord(pData, {lblIndex, lblSkuInfo, lblOrderDetail, lblReturn, lblItemInfo});
    if (!r)
        return;
    const TKvSkin &s = Skin();
    const QString sp = QStringLiteral(" ");
    lblIndex->setText(QString::number(idx()) + QStringLiteral("、"));
    lblSkuInfo->setText(r->sku_id + sp + r->sku_name + sp);
    SetFitText(lblOrderDetail, QStringLiteral("售价：") + RowAmount(r->sale_price) + QStringLiteral(" 数量：") +
                                   RowAmount(r->sub_qty) + QStringLiteral(" 金额：") + RowAmount(r->sub_amt) + sp);
    // The small threshold keeps a rounding remainder such as 0.000001 from showing up as a return.
    if (r->return_qty > 0.00001) {
        QString ret = QStringLiteral("[") + TAppHelper::ECPOrderRefundStatus(r->return_status) +
                      QStringLiteral("]数量：") + RowAmount(r->return_qty) + sp;
        if (!r->soft_return_id.isEmpty())
            ret += QStringLiteral(" 收银系统退单号：") + r->soft_return_id + sp;
        lblReturn->setText(ret);
        SetLabelColor(lblReturn, s.form_spec_font);
    }
    // With the price label at x 40 and 150 wide, the return label starts at 194 and in a row of
    // 330 gets 330 - 194 - 8 = 128. A price text that fills the row would make this negative, so
    // the width stops at 0.
    lblReturn->setGeometry(lblOrderDetail->x() + lblOrderDetail->width() + 4, lblReturn->y(),
                           qMax(0, width() - (lblOrderDetail->x() + lblOrderDetail->width() + 4) - 8),
                           lblReturn->height());
    if (!r->item_no.isEmpty()) {
        QString item = QStringLiteral("货号：") + r->item_subno + QStringLiteral(" 品名：") + r->item_name;
        // Batch, colour and size are left out depending on their codes, though colour and size
        // print the name.
        if (CodeShown(r->batch_no))
            item += QStringLiteral(" 批号：") + r->batch_no;
        if (CodeShown(r->color_no))
            item += QStringLiteral(" 颜色：") + r->color_name;
        if (CodeShown(r->cm_no))
            item += QStringLiteral(" 尺码：") + r->cm_name;
        lblItemInfo->setText(item + sp);
        SetLabelColor(lblItemInfo, s.form_hint_font);
    } else {
        lblItemInfo->setText(QStringLiteral("未绑定 - 线下商品") + sp);
        SetLabelColor(lblItemInfo, s.form_spec_font);
    }
    HintOwnText({lblSkuInfo, lblOrderDetail, lblReturn, lblItemInfo});
}

void TOXAOrderDetailFrame::miCopyClick(QObject *aSender)
{
    // The cast gives null for a null sender or a widget that is no label, and both fall through to
    // the whole line.
    if (auto *l = qobject_cast<QLabel *>(aSender); l && l->parentWidget() == pnlListViewItem) {
        CopyText(l->text());
        return;
    }
    const QString crlf = QStringLiteral("\r\n");
    QString text = lblSkuInfo->text() + crlf + lblOrderDetail->text() + crlf;
    // An order line without a return leaves this label empty, and skipping it avoids a blank line
    // in the copied text.
    if (!lblReturn->text().isEmpty())
        text += lblReturn->text() + crlf;
    CopyText(text + lblItemInfo->text());
}

} // namespace vantora
