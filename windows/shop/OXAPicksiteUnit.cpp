/*
 * Lists the current shop's pickup sites in a dialog that edits nothing. RefreshData asks
 * FPickupView for page 1, and the view calls PickupViewAdapterData, which queries into qryPicksite
 * and turns the rows into the FSites records that TOXAPicksiteFrame shows. FormShow sets the
 * view's size and row type.
 */
#include "windows/shop/OXAPicksiteUnit.h"
#include "sync/AppHelperUtil.h"
#include "windows/main/OXAShopQueryUtil.h"
#include "windows/shop/OXAPicksiteFrameUnit.h"

namespace vantora {

TOXAPicksite::TOXAPicksite(QWidget *aParent)
    : TOXADailog(aParent)
{
    SetTitle(QStringLiteral("自提点"));
    SetClientSize(557, 450);
    lblOK->hide();
    FPickupView = TKvListView::New(
        QStringLiteral("OXAPicksite_PickupView"), pnlView, true, true, true, 0,
        [this](TKvDataList &l, QString &s, int &c, QString &i) { PickupViewAdapterData(l, s, c, i); }, nullptr, nullptr,
        nullptr);
    // FormShow fits the view to the panel once; the four anchors keep it fitted when the dialog is
    // resized.
    Anchor(FPickupView, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
}

void TOXAPicksite::FormShow()
{
    TOXADailog::FormShow();
    FPickupView->setGeometry(pnlView->rect());
    FPickupView->Init<TOXAPicksiteFrame>();
}

void TOXAPicksite::RefreshData()
{
    TOXADailog::RefreshData();
    FPickupView->PageAdapter(1, true);
}

void TOXAPicksite::PickupViewAdapterData(TKvDataList &aDataList, QString &, int &aRetCode, QString &aRetInfo)
{
    // Set first, so that the load reports -1 unless LoadRecords writes another code.
    aRetCode = -1;
    const TShopKey key = CurrShopKey();
    LoadRecords<TOxaPicksiteHelper>([&](QString &aErro) { return AppDM->GetPickupSites(aErro, key, qryPicksite); },
                                    QString(), qryPicksite, FSites, aDataList, aRetCode, aRetInfo,
                                    {QStringLiteral("查询店铺自提点失败："), QStringLiteral("查询店铺自提点出错："),
                                     QStringLiteral("查询店铺自提点异常：")},
                                    [this](const QString &aLog) { Log(aLog, true); });
}

} // namespace vantora
