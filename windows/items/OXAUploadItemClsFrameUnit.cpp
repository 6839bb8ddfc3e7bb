/*
 * Lays out and fills a class row with the online category and group bound to it, each on its own
 * line with the id in brackets. A row whose class number is empty shows just its name, without
 * links or binding lines. A missing binding gets a reminder text in the skin's form_spec_font
 * colour instead of grey.
 */
#include "windows/items/OXAUploadItemClsFrameUnit.h"
#include "foundation/KvSkinUtil.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/OXARowUtil.h"

namespace vantora {

TOXAUploadItemClsFrame::TOXAUploadItemClsFrame(QWidget *aParent)
    : TKvListViewItemOf(aParent)
{
    resize(218, GetHeight());
    lblName = RowLabel("lblName", {10, 4, 120, 22}, 11);
    lblCategoryId = RowLabel("lblCategoryId", {10, 28, 200, 20}, 9, KRowGrey);
    lblClassifyId = RowLabel("lblClassifyId", {10, 48, 200, 20}, 9, KRowGrey);
    NewBindLinks({132, 4, 38, 22}, {172, 4, 38, 22}, true);
}

void TOXAUploadItemClsFrame::resizeEvent(QResizeEvent *aEvent)
{
    TKvListViewItem::resizeEvent(aEvent);
    const int w = width();
    // Placed from right to left: in a row 218 wide, with links 38 wide, unbind stands at 172, bind
    // at 132, and the name's limit is 130.
    lblUnBind->move(w - 8 - lblUnBind->width(), 4);
    lblBind->move(lblUnBind->x() - 2 - lblBind->width(), 4);
    StretchTo(lblName, lblBind->x() - 2);
    StretchTo(lblCategoryId, w - 8);
    StretchTo(lblClassifyId, w - 8);
}

void TOXAUploadItemClsFrame::ShowData(TKvObject *pData)
{
    const auto *r = TakeRecord(pData, {lblName, lblCategoryId, lblClassifyId});
    lblBind->setVisible(r && !r->cls_no.isEmpty());
    // isVisibleTo ignores whether the panel itself is on screen; isVisible would be false while
    // the list is still hidden, and the second link would then stay hidden.
    lblUnBind->setVisible(lblBind->isVisibleTo(pnlListViewItem));
    if (!r)
        return;
    const QString sp = QStringLiteral(" ");
    lblName->setText(r->cls_name + sp);
    lblName->setToolTip(lblName->text());
    if (r->cls_no.isEmpty())
        return;
    lblCategoryId->setText(r->category_id.isEmpty() ? QStringLiteral("> 未指定类目")
                                                    : QStringLiteral(">类目：") + r->category_name + QLatin1Char('[') +
                                                          r->category_id + QStringLiteral("] "));
    lblClassifyId->setText(r->classify_id.isEmpty() ? QStringLiteral("> 未指定分组")
                                                    : QStringLiteral(">分组：") + r->classify_name + QLatin1Char('[') +
                                                          r->classify_id + QStringLiteral("] "));
    HintOwnText({lblCategoryId, lblClassifyId});
    const TKvSkin &s = Skin();
    SetLabelColor(lblCategoryId, r->category_id.isEmpty() ? s.form_spec_font : KRowGrey);
    SetLabelColor(lblClassifyId, r->classify_id.isEmpty() ? s.form_spec_font : KRowGrey);
}

} // namespace vantora
