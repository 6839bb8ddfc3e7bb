#include "windows/items/OXAUploadItemClsFrameUnit.h"
#include "foundation/KvSkinUtil.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/OXARowUtil.h"

namespace vantora {

TOXAUploadItemClsFrame::TOXAUploadItemClsFrame(QWidget *aParent)
    : TKvListViewItem(aParent)
{
    resize(218, 72);
    QWidget *p = pnlListViewItem;
    lblName = NewRowLabel(p, "lblName", {10, 4, 120, 22}, 11);
    lblCategoryId = NewRowLabel(p, "lblCategoryId", {10, 28, 200, 20}, 9, KRowGrey);
    lblClassifyId = NewRowLabel(p, "lblClassifyId", {10, 48, 200, 20}, 9, KRowGrey);
    lblBind = NewLinkLabel(p, "lblBind", QStringLiteral("绑定"), {132, 4, 38, 22});
    lblUnBind = NewLinkLabel(p, "lblUnBind", QStringLiteral("解绑"), {172, 4, 38, 22});
    for (QLabel *l : {lblName, lblCategoryId, lblClassifyId})
        WireRowEvents(l);
    connect(lblBind, &TKvLabel::Clicked, this, &TOXAUploadItemClsFrame::lblBindClick);
    connect(lblUnBind, &TKvLabel::Clicked, this, &TOXAUploadItemClsFrame::lblUnBindClick);
}

void TOXAUploadItemClsFrame::resizeEvent(QResizeEvent *aEvent)
{
    TKvListViewItem::resizeEvent(aEvent);
    const int w = width();
    lblUnBind->move(w - 8 - lblUnBind->width(), 4);
    lblBind->move(lblUnBind->x() - 2 - lblBind->width(), 4);
    lblName->resize(lblBind->x() - 12, lblName->height());
    lblCategoryId->resize(w - 18, lblCategoryId->height());
    lblClassifyId->resize(w - 18, lblClassifyId->height());
}

void TOXAUploadItemClsFrame::Init(int aIndex)
{
    TKvListViewItem::Init(aIndex);
    const TKvSkin &s = Skin();
    lblBind->SetFontColor(s.button_defback);
    lblUnBind->SetFontColor(s.button_defback);
}

void TOXAUploadItemClsFrame::ShowData(void *pData)
{
    TKvListViewItem::ShowData(pData);
    const auto *r = static_cast<const TOxaUnLineItemClsMap *>(pData);
    ClearRowLabels({lblName, lblCategoryId, lblClassifyId});
    lblBind->setVisible(r && !r->cls_no.isEmpty());
    lblUnBind->setVisible(lblBind->isVisibleTo(pnlListViewItem));
    if (!r)
        return;
    const QString sp = QStringLiteral(" ");
    lblName->setText(r->cls_name + sp);
    lblName->setToolTip(lblName->text());
    if (r->cls_no.isEmpty())
        return;
    lblCategoryId->setText(r->category_id.isEmpty() ? QStringLiteral("> 未指定类目")
                                                    : QStringLiteral(">类目：") + r->category_name +
                                                          QLatin1Char('[') + r->category_id + QStringLiteral("] "));
    lblClassifyId->setText(r->classify_id.isEmpty() ? QStringLiteral("> 未指定分组")
                                                    : QStringLiteral(">分组：") + r->classify_name +
                                                          QLatin1Char('[') + r->classify_id + QStringLiteral("] "));
    lblCategoryId->setToolTip(lblCategoryId->text());
    lblClassifyId->setToolTip(lblClassifyId->text());
    const TKvSkin &s = Skin();
    SetLabelColor(lblCategoryId, r->category_id.isEmpty() ? s.form_spec_font : KRowGrey);
    SetLabelColor(lblClassifyId, r->classify_id.isEmpty() ? s.form_spec_font : KRowGrey);
}

void TOXAUploadItemClsFrame::lblBindClick()
{
    DoButtonClick(0);
}

void TOXAUploadItemClsFrame::lblUnBindClick()
{
    DoButtonClick(1);
}

} // namespace vantora
