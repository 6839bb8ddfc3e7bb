/*
 * Turns one order into four lines of text and a status, and copies parts of it from a popup menu.
 * ShowData chooses wording and colours from the refund, order and delivery states. resizeEvent
 * keeps the status at the right edge and ends the order line just before it. The copy actions read
 * the record instead of the labels, so they yield bare values without captions.
 */
#include "windows/orders/OXAOrderFrameUnit.h"
#include "foundation/KvSkinUtil.h"
#include "sync/AppHelperUtil.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/OXARowUtil.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace vantora {

namespace {
// Copied in place of the phone or receiver text when the row has no record.
const QString KEmpty = QStringLiteral("数据为空，请重试");
constexpr TColor KClosedColor = 6974058;
} // namespace

TOXAOrderFrame::TOXAOrderFrame(QWidget *aParent)
    : TKvListViewItemOf(aParent)
{
    resize(560, GetHeight());
    lblIndex = RowLabel("lblIndex", {8, 6, 30, 20});
    lblOrder = RowLabel("lblOrder", {40, 4, 440, 22});
    lblStatus = RowLabel("lblStatus", {480, 4, 72, 22});
    lblStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblUnLine = RowLabel("lblUnLine", {40, 26, 510, 20}, 9);
    lblOrderAmt = RowLabel("lblOrderAmt", {40, 46, 510, 20}, 9);
    lblCust = RowLabel("lblCust", {40, 66, 510, 20}, 9, KRowGrey);
    pm = new QMenu(this);
    pm->setObjectName(QStringLiteral("pm"));
    pm->addAction(QStringLiteral("复制单号"), this, &TOXAOrderFrame::miCopyOrderNoClick);
    pm->addAction(QStringLiteral("复制收货电话"), this, &TOXAOrderFrame::miCopyTelClick);
    pm->addAction(QStringLiteral("复制收货信息"), this, &TOXAOrderFrame::miCopyReceiverClick);
}

void TOXAOrderFrame::resizeEvent(QResizeEvent *aEvent)
{
    TKvListViewItem::resizeEvent(aEvent);
    // The status moves first because the order label ends 4 before it. In a row of 560 the status,
    // 72 wide, lands at 560 - 8 - 72 = 480 and the order label ends at 476.
    lblStatus->move(width() - 8 - lblStatus->width(), lblStatus->y());
    StretchTo(lblOrder, lblStatus->x() - 4);
    for (QLabel *l : {lblUnLine, lblOrderAmt, lblCust})
        StretchTo(l, width() - 8);
}

void TOXAOrderFrame::contextMenuEvent(QContextMenuEvent *aEvent)
{
    pm->popup(aEvent->globalPos());
}

void TOXAOrderFrame::ShowData(TKvObject *pData)
{
    const auto *r = TakeRecord(pData, {lblIndex, lblOrder, lblStatus, lblUnLine, lblOrderAmt, lblCust});
    if (!r)
        return;
    const TKvSkin &s = Skin();
    const QString sp = QStringLiteral(" ");
    lblIndex->setText(QString::number(idx()) + QStringLiteral("、"));

    // A store_id of 0 means the head store, which is shown by a fixed name instead of store_name.
    QString order = QStringLiteral("单号：") + r->order_no + QStringLiteral(" 下单：") + RowDate(r->order_date) +
                    QStringLiteral(" [门店] ") + (r->store_id == 0 ? QStringLiteral("总店") : r->store_name);
    // Both branches set the colour, so a row that showed a refund before does not keep that colour
    // for an order without one.
    if (r->refund_status < 1) {
        SetLabelColor(lblOrder, s.form_font);
    } else {
        SetLabelColor(lblOrder, s.form_spec_font);
        bool numeric = false;
        // The refund type arrives as text. A padded 2 is read as 2, while empty or non-numeric
        // text counts as type 0.
        const int type = r->refund_type.trimmed().toInt(&numeric);
        order += QStringLiteral(" [") + TAppHelper::ECPOrderRefundType(numeric ? type : 0) + QStringLiteral("][") +
                 r->refund_status_desc + QStringLiteral("]") + r->refund_reason + sp + RowDate(r->refund_apply_date);
    }
    lblOrder->setText(order);

    QString unLine;
    bool known = false;
    // Status 2 reads branch_no, store_no and the fields beside them, while other statuses read the
    // sign_ fields. In each case one field decides whether the offline side is known: store_no
    // here, sign_branch_no in the other branch. The result in known also controls the document
    // numbers and the colour further down.
    if (r->order_status == 2) {
        known = !r->store_no.isEmpty();
        if (known)
            unLine = QStringLiteral("[线下发货] 门店：") + r->branch_no + QStringLiteral(" 仓库：") + r->store_no +
                     QStringLiteral(" 机号：") + r->jh_no + QStringLiteral(" 操作员：") + r->oper_id + sp;
        else
            unLine = QStringLiteral("[线下发货] 未知");
    } else {
        known = !r->sign_branch_no.isEmpty();
        if (known)
            unLine = QStringLiteral("[线下发货] 门店：") + r->sign_branch_no + QStringLiteral(" 仓库：") +
                     r->sign_store_no + QStringLiteral(" 机号：") + r->sign_jh_no + QStringLiteral(" 操作员：") +
                     r->sign_oper_id + sp + r->sign_oper_name + sp;
        else
            unLine = QStringLiteral("[线下发货] 未指定");
    }
    // Sale and return numbers are added just for a known offline side, and an empty number is left
    // out together with its caption.
    if (known) {
        const QString saleCaption = r->order_status == 2 ? QStringLiteral("单号：") : QStringLiteral("[单号]：");
        if (!r->soft_order_no.isEmpty())
            unLine += saleCaption + r->soft_order_no + sp;
        if (!r->soft_refund_no.isEmpty())
            unLine += QStringLiteral("退单号：") + r->soft_refund_no + sp;
    }
    lblUnLine->setText(unLine);
    SetLabelColor(lblUnLine, known ? s.form_hint_font : s.form_spec_font);

    lblStatus->setText(r->order_status_desc);
    // Status 1 takes the hint colour and status 3 the closed colour; other values fall back to the
    // normal form colour.
    SetLabelColor(lblStatus, r->order_status == 1   ? s.form_hint_font
                             : r->order_status == 3 ? KClosedColor
                                                    : s.form_font);

    lblOrderAmt->setText(QStringLiteral("[") + TAppHelper::ECPOrderPayOnline(r->pay_online) +
                         QStringLiteral("] 金额：") + RowAmount(r->order_item_amt) + QStringLiteral(" 优惠：") +
                         RowAmount(r->order_discount) + QStringLiteral(" 配送：") + RowAmount(r->delivery_fee) +
                         QStringLiteral(" 应付：") + RowAmount(r->payable_amt) + QStringLiteral(" 实付：") +
                         RowAmount(r->payment_amt) + sp);

    QString cust = QStringLiteral("[") + TAppHelper::ECPOrderDeliveryTypeDesc(r->delivery_type) + QStringLiteral("]");
    if (!r->delivery_fee_type.isEmpty())
        cust += QStringLiteral(" [") + r->delivery_fee_type + QStringLiteral("]");
    cust += QStringLiteral(" 收货：") + r->receiver_name + sp + r->receiver_tel + sp + r->receiver_addr;
    // Delivery number, company and date appear for delivery statuses 1 and 2; with other values
    // the line ends after the address.
    if (r->delivery_status == 1 || r->delivery_status == 2)
        cust += QStringLiteral(" *[") + TAppHelper::ECPOrderDeliveryStatusDesc(r->delivery_status) +
                QStringLiteral("] ") + r->delivery_no + sp + r->delivery_company + sp + RowDate(r->delivery_date);
    lblCust->setText(cust + sp);

    // Comes last, when the four labels already hold their final texts.
    HintOwnText({lblOrder, lblUnLine, lblOrderAmt, lblCust});
}

QString TOXAOrderFrame::OrderNo() const
{
    const TOxaOrder *r = Record();
    return r ? r->order_no : QString();
}

void TOXAOrderFrame::miCopyOrderNoClick()
{
    // OrderNo gives an empty string for a row without a record, so this action does not use KEmpty
    // as the other two do.
    CopyText(OrderNo());
}

void TOXAOrderFrame::miCopyTelClick()
{
    const TOxaOrder *r = Record();
    CopyText(r ? r->receiver_tel : KEmpty);
}

void TOXAOrderFrame::miCopyReceiverClick()
{
    const TOxaOrder *r = Record();
    // Joins name, phone and address with single spaces, in the same order as the receiver line on
    // the row.
    CopyText(r ? r->receiver_name + QLatin1Char(' ') + r->receiver_tel + QLatin1Char(' ') + r->receiver_addr : KEmpty);
}

} // namespace vantora
