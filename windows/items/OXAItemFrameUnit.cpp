/*
 * Lays out the labels of a goods row once and refills them in ShowData for whatever record the
 * list hands over. Pressing the delete label deletes nothing here: it is passed on as button 0,
 * and TOXAItems::SpuViewItemButtonClick asks the user and does the work.
 */
#include "windows/items/OXAItemFrameUnit.h"
#include "foundation/KvSkinUtil.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/OXARowUtil.h"

#include <QAction>

namespace vantora {

TOXAItemFrame::TOXAItemFrame(QWidget *aParent)
    : TKvListViewItemOf(aParent)
{
    resize(560, GetHeight());
    lblIndex = RowLabel("lblIndex", {8, 6, 34, 22});
    lblspu_name = RowTitle("lblspu_name", {42, 5, 460, 24});
    lblSpuInfo = RowLabel("lblSpuInfo", {42, 31, 200, 20}, 9, KRowGrey);
    lblItemInfo = RowLabel("lblItemInfo", {246, 31, 260, 20}, 9);
    imgDel = NewLinkLabel(pnlListViewItem, "imgDel", QStringLiteral("删除"), {560 - 44, 16, 36, 24});
    imgDel->setToolTip(QStringLiteral("删除"));
    connect(imgDel, &TKvLabel::Clicked, this, &TOXAItemFrame::imgDelClick);
    auto *copy = new QAction(QStringLiteral("复制"), this);
    connect(copy, &QAction::triggered, this, &TOXAItemFrame::mniCopyClick);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(copy);
}

void TOXAItemFrame::resizeEvent(QResizeEvent *aEvent)
{
    TKvListViewItem::resizeEvent(aEvent);
    // The delete label moves first because both stretched labels end 4 px before it. It is 36 wide
    // with an 8 px margin, so a row 560 wide puts it at 516 and ends the texts at 512.
    imgDel->move(width() - 44, imgDel->y());
    StretchTo(lblspu_name, imgDel->x() - 4, 40);
    StretchTo(lblItemInfo, imgDel->x() - 4, 40);
}

void TOXAItemFrame::ShowData(TKvObject *pData)
{
    const auto *r = TakeRecord(pData, {lblIndex, lblspu_name, lblSpuInfo, lblItemInfo});
    // A row without a record offers no delete label, so it cannot send a button click.
    imgDel->setVisible(r != nullptr);
    if (!r)
        return;
    const TKvSkin &s = Skin();
    lblIndex->setText(QString::number(idx()) + QStringLiteral("、"));
    lblspu_name->setText(r->spu_name + QLatin1Char(' '));
    SetFitText(lblSpuInfo, QStringLiteral("分组：") + r->classifys + QStringLiteral(" 商家编码：") + r->spu_code +
                               QLatin1Char(' '));
    // The position depends on the width SetFitText has just set. If lblSpuInfo at 42 becomes 150
    // wide, this label starts at 198.
    lblItemInfo->move(lblSpuInfo->x() + lblSpuInfo->width() + 6, lblItemInfo->y());
    StretchTo(lblItemInfo, imgDel->x() - 4, 40);
    // An empty item_no is what marks the goods as unbound.
    if (!r->item_no.isEmpty()) {
        lblItemInfo->setText(QStringLiteral("[线下] 货号：") + r->item_subno + QStringLiteral("，品名：") +
                             r->item_name);
        SetLabelColor(lblItemInfo, s.form_gray);
    } else {
        lblItemInfo->setText(QStringLiteral("[未对应] "));
        SetLabelColor(lblItemInfo, s.form_spec_font);
    }
    HintOwnText({lblspu_name, lblSpuInfo, lblItemInfo});
}

QString TOXAItemFrame::CopyText() const
{
    return lblspu_name->text() + QStringLiteral("\r\n") + lblSpuInfo->text() + QStringLiteral("\r\n") +
           lblItemInfo->text();
}

void TOXAItemFrame::mniCopyClick()
{
    // The qualifier is needed: inside the class the member CopyText hides the free function of the
    // same name.
    vantora::CopyText(CopyText());
}

void TOXAItemFrame::imgDelClick()
{
    DoButtonClick(0);
}

} // namespace vantora
