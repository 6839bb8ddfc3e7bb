#include "windows/items/OXAItemFrameUnit.h"
#include "foundation/KvSkinUtil.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/OXARowUtil.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

namespace vantora {

TOXAItemFrame::TOXAItemFrame(QWidget *aParent)
    : TKvListViewItem(aParent)
{
    resize(560, 56);
    QWidget *p = pnlListViewItem;
    lblIndex = NewRowLabel(p, "lblIndex", {8, 6, 34, 22});
    lblspu_name = NewRowLabel(p, "lblspu_name", {42, 5, 460, 24}, 11);
    QFont bold = lblspu_name->font();
    bold.setBold(true);
    lblspu_name->setFont(bold);
    lblSpuInfo = NewRowLabel(p, "lblSpuInfo", {42, 31, 200, 20}, 9, KRowGrey);
    lblItemInfo = NewRowLabel(p, "lblItemInfo", {246, 31, 260, 20}, 9);
    imgDel = NewLinkLabel(p, "imgDel", QStringLiteral("删除"), {560 - 44, 16, 36, 24});
    imgDel->setToolTip(QStringLiteral("删除"));
    connect(imgDel, &TKvLabel::Clicked, this, &TOXAItemFrame::imgDelClick);
    auto *copy = new QAction(QStringLiteral("复制"), this);
    connect(copy, &QAction::triggered, this, &TOXAItemFrame::mniCopyClick);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(copy);
    for (QLabel *l : {lblIndex, lblspu_name, lblSpuInfo, lblItemInfo})
        WireRowEvents(l);
}

void TOXAItemFrame::resizeEvent(QResizeEvent *aEvent)
{
    TKvListViewItem::resizeEvent(aEvent);
    imgDel->move(width() - 44, imgDel->y());
    lblspu_name->resize(qMax(40, imgDel->x() - lblspu_name->x() - 4), lblspu_name->height());
    lblItemInfo->resize(qMax(40, imgDel->x() - lblItemInfo->x() - 4), lblItemInfo->height());
}

void TOXAItemFrame::ShowData(void *pData)
{
    TKvListViewItem::ShowData(pData);
    const auto *r = static_cast<const TOxaitem *>(pData);
    ClearRowLabels({lblIndex, lblspu_name, lblSpuInfo, lblItemInfo});
    imgDel->setVisible(r != nullptr);
    if (!r)
        return;
    const TKvSkin &s = Skin();
    lblIndex->setText(QString::number(idx()) + QStringLiteral("、"));
    lblspu_name->setText(r->spu_name + QLatin1Char(' '));
    lblspu_name->setToolTip(lblspu_name->text());
    SetFitText(lblSpuInfo, QStringLiteral("分组：") + r->classifys + QStringLiteral(" 商家编码：") + r->spu_code +
                               QLatin1Char(' '));
    lblSpuInfo->setToolTip(lblSpuInfo->text());
    lblItemInfo->move(lblSpuInfo->x() + lblSpuInfo->width() + 6, lblItemInfo->y());
    lblItemInfo->resize(qMax(40, imgDel->x() - lblItemInfo->x() - 4), lblItemInfo->height());
    if (!r->item_no.isEmpty()) {
        lblItemInfo->setText(QStringLiteral("[线下] 货号：") + r->item_subno + QStringLiteral("，品名：") + r->item_name);
        SetLabelColor(lblItemInfo, s.form_gray);
    } else {
        lblItemInfo->setText(QStringLiteral("[未对应] "));
        SetLabelColor(lblItemInfo, s.form_spec_font);
    }
    lblItemInfo->setToolTip(lblItemInfo->text());
}

QString TOXAItemFrame::CopyText() const
{
    return lblspu_name->text() + QStringLiteral("\r\n") + lblSpuInfo->text() + QStringLiteral("\r\n") +
           lblItemInfo->text();
}

void TOXAItemFrame::mniCopyClick()
{
    QGuiApplication::clipboard()->setText(CopyText());
}

void TOXAItemFrame::imgDelClick()
{
    DoButtonClick(0);
}

} // namespace vantora
