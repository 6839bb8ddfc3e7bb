/*
 * Builds the shop overview page: a strip of counters with a refresh button and a worker switch,
 * above a list of the shop's online stores. RefreshData reads the counters through AppDM and then
 * has FShopView reload, which calls back into ShopViewAdapterData to fill FStores. A click in a
 * TOXAShopFrame row comes back through ShopViewItemButtonClick, which shows the branch dialog and
 * stores the chosen values. lblRefreshClick goes to AppHelper first and calls RefreshData only
 * when that succeeds.
 */
#include "windows/shop/OXAOViewUnit.h"
#include "foundation/KvLibUtil.h"
#include "foundation/KvSkinUtil.h"
#include "foundation/ui/KvUiUtil.h"
#include "sync/AppHelperUtil.h"
#include "windows/listview/KvColorUtil.h"
#include "windows/listview/OXARowUtil.h"
#include "windows/main/OXAShopQueryUtil.h"
#include "windows/shop/OXABranchBindExtUnit.h"
#include "windows/shop/OXAPicksiteUnit.h"
#include "windows/shop/OXAShopFrameUnit.h"

#include <QApplication>
#include <memory>

namespace vantora {

namespace {
const QString KTitle = QStringLiteral("消息");

// Puts a caption and its number side by side and returns only the number's label, as the caption
// is not changed afterwards. With aLeft 96 the caption covers 96 to 166 and the number starts at
// 168. The number is 30 high against 24, so it starts 4 higher to keep the two middles level to
// within a pixel.
QLabel *Counter(QWidget *aParent, const char *aName, const QString &aCaption, int aLeft, int aTop)
{
    auto *c = NewRowLabel(aParent, "", {aLeft, aTop, 70, 24}, 10);
    c->setText(aCaption);
    c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QLabel *v = NewRowLabel(aParent, aName, {aLeft + 72, aTop - 4, 90, 30}, 14, KCounterColor);
    v->setText(QStringLiteral("0"));
    return v;
}

TKvLabel *Heading(QWidget *aParent, const char *aName, const QString &aText, int aLeft)
{
    auto *h = NewControl<TKvLabel>(aParent, aName, {aLeft, 14, 80, 78}, aText);
    h->setAlignment(Qt::AlignCenter);
    QFont f = h->font();
    f.setPointSize(11);
    h->setFont(f);
    return h;
}
} // namespace

TOXAOView::TOXAOView(QWidget *aParent)
    : TOXAModForm(aParent)
{
    SetTitle(QStringLiteral("店铺概览"));
    pnlTotal = NewPanel(pnlBack, "pnlTotal", KWhite);
    lblDealLabel = Heading(pnlTotal, "lblDealLabel", QStringLiteral("等待处理"), 12);
    lblDeliveryNum = Counter(pnlTotal, "lblDeliveryNum", QStringLiteral("待发货："), 96, 41);
    lblTodayLabel = Heading(pnlTotal, "lblTodayLabel", QStringLiteral("今日营业"), 276);
    lblOrderNum = Counter(pnlTotal, "lblOrderNum", QStringLiteral("下单数："), 360, 20);
    lblFinishedNum = Counter(pnlTotal, "lblFinishedNum", QStringLiteral("成交数："), 360, 60);
    lblRefundNum = Counter(pnlTotal, "lblRefundNum", QStringLiteral("退单数："), 520, 20);
    // The left edge of 0 here and on lblPicksite is a placeholder: resizeEvent places both against
    // the right edge, using the widths set here.
    lblRefresh = NewLabelButton(pnlTotal, "lblRefresh", QStringLiteral("刷新数据"), {0, 14, 90, 32});
    connect(lblRefresh, &TKvLabel::Clicked, this, [this] { lblRefreshClick(); });
    swbStart = new TKvSwichBox(pnlTotal);
    swbStart->setObjectName(QStringLiteral("swbStart"));
    swbStart->resize(120, 42);
    swbStart->lblOn->setText(QStringLiteral("开启"));
    swbStart->lblOff->setText(QStringLiteral("停止"));
    swbStart->Init(true); // lays the halves out for this size, before the handler is set
    swbStart->OnKvSwichBoxChecked = [this](QObject *s, bool &c) {
        OnSwitchChecked(s, c);
    };
    lblPicksite = NewLinkLabel(pnlTotal, "lblPicksite", QStringLiteral("店铺自提点列表"), {0, 60, 110, 24});
    connect(lblPicksite, &TKvLabel::Clicked, this, [this] { lblPicksiteClick(); });

    pnlShopView = NewPanel(pnlBack, "pnlShopView", KViewBack);
    FShopView = TKvListView::New(
        QStringLiteral("KvShopView"), pnlShopView, false, true, true, 0,
        [this](TKvDataList &l, QString &s, int &c, QString &i) { ShopViewAdapterData(l, s, c, i); }, nullptr, nullptr,
        [this](QObject *r, TKvObject *p, int b) { ShopViewItemButtonClick(r, p, b); });
}

TOXAOView::~TOXAOView()
{
    // FStores is destroyed after this body and the base class's child widgets later still, so the
    // list is emptied while its records exist.
    FShopView->DataList().clear();
}

void TOXAOView::resizeEvent(QResizeEvent *aEvent)
{
    TOXAModForm::resizeEvent(aEvent);
    const QRect r = pnlBack->rect();
    pnlTotal->setGeometry(0, 0, r.width(), 106);
    pnlShopView->setGeometry(0, 106, r.width(), r.height() - 106);
    lblRefresh->move(r.width() - 12 - lblRefresh->width(), 14);
    // The 90 and 120 repeat the widths the constructor gave lblRefresh and swbStart, so they must
    // change together. In a panel 1000 wide the button starts at 898 and the switch runs from 766
    // to 886, a gap of 12.
    swbStart->move(r.width() - 12 - 90 - 12 - 120, 10);
    lblPicksite->move(r.width() - 12 - lblPicksite->width(), 64);
    FShopView->setGeometry(pnlShopView->rect().adjusted(10, 10, -10, 0));
    FShopView->AlignLayout();
}

void TOXAOView::FormShow()
{
    TOXAModForm::FormShow();
    swbStart->Init(false);
    FShopView->Init<TOXAShopFrame>();
}

void TOXAOView::LoadSkin()
{
    TOXAModForm::LoadSkin();
    const TKvSkin &s = Skin();
    SetBackColor(pnlTotal, s.form_back);
    SetTextColor(pnlTotal, s.form_font);
    for (TKvLabel *h : {lblDealLabel, lblTodayLabel}) {
        h->SetTransparent(false);
        h->SetColor(s.form_dark);
        h->SetFontColor(KWhite);
    }
    PaintButtons({lblRefresh});
    lblPicksite->SetFontColor(s.button_defback);
}

void TOXAOView::RefreshData()
{
    TOXAModForm::RefreshData();
    lblRefresh->setEnabled(false);
    // Every counter belongs to the current account and shop, so a second shop never counts here.
    QString erro;
    TShopOrderCounts c;
    // A failed query shows zeros: c is rebuilt so that nothing written before the failure reaches
    // the labels, and erro is not shown.
    if (!AppDM->GetShopOrderCounts(erro, CurrShopKey(), FClock->Now(), c))
        c = TShopOrderCounts();
    lblDeliveryNum->setText(QString::number(c.ToDeliver));
    lblOrderNum->setText(QString::number(c.PlacedToday));
    lblFinishedNum->setText(QString::number(c.FinishedToday));
    lblRefundNum->setText(QString::number(c.RefundedToday));
    FShopView->Adapter(true);
    lblRefresh->setEnabled(true);
}

void TOXAOView::ShopViewAdapterData(TKvDataList &aDataList, QString &, int &aRetCode, QString &aRetInfo)
{
    const TShopKey key = CurrShopKey();
    LoadRecords<TOxaStoreHelper>([&](QString &aErro) { return AppDM->GetShopStores(aErro, key, qryStore); }, QString(),
                                 qryStore, FStores, aDataList, aRetCode, aRetInfo,
                                 {QStringLiteral("查询店铺门店失败："), QStringLiteral("查询店铺门店出错："),
                                  QStringLiteral("查询店铺门店异常：")},
                                 [this](const QString &aLog) { Log(aLog, true); });
}

void TOXAOView::ShopViewItemButtonClick(QObject *aItem, TKvObject *, int)
{
    // The cast gives null for a sender that is not a store row, and a row may hold no record; both
    // clicks end here.
    auto *row = qobject_cast<TOXAShopFrame *>(aItem);
    TOxaStore *r = row ? row->Record() : nullptr;
    if (!row || !r)
        return;
    // Must live to the end of the method, because the last function given to StoreRowBinding still
    // reads its fields.
    auto dlg = std::make_unique<TOXABranchBindExt>(this);
    dlg->FBranchNo = r->branch_no;
    dlg->FBranchName = r->branch_name;
    dlg->FStoreNo = r->branch_store_no;
    dlg->FPosNo = r->branch_jh_no;
    dlg->FOperId = r->branch_oper_id;
    dlg->FOperName = r->branch_oper_name;
    if (ShowDialog(dlg.get()) != 1)
        return;
    // The key comes from the record, not from CurrShopKey, so the write goes to the shop that the
    // row belongs to.
    const TShopKey key{r->soft_id, r->plat_id, r->mrch_id, r->shop_id};
    const TStoreOffLine store{dlg->FBranchNo, dlg->FBranchName, dlg->FStoreNo,
                              dlg->FPosNo,    dlg->FOperId,     dlg->FOperName};
    StoreRowBinding(
        row, r, QStringLiteral("对应线下门店操作失败："),
        [&](QString &aErro) { return AppDM->SetStoreOffLine(aErro, key, r->store_id, store) == TWrite::Written; },
        [&] {
            r->branch_no = dlg->FBranchNo;
            r->branch_name = dlg->FBranchName;
            r->branch_store_no = dlg->FStoreNo;
            r->branch_jh_no = dlg->FPosNo;
            r->branch_oper_id = dlg->FOperId;
            r->branch_oper_name = dlg->FOperName;
        });
}

// aChecked carries the wanted state in and the accepted one out: when Start fails it is set back
// to false and the user sees the text from Start. The text from Stop is dropped.
void TOXAOView::OnSwitchChecked(QObject *, bool &aChecked)
{
    QString result;
    if (!aChecked) {
        AppHelper->Stop(result);
        return;
    }
    if (!AppHelper->Start(result)) {
        aChecked = false;
        TkvLib::MsgBox(result, KTitle);
    }
}

void TOXAOView::lblRefreshClick()
{
    const TOXAToken *t = AppHelper->CurrToken();
    // Without a token the call goes out with business id 0. A failed call leaves the counters and
    // the list as they are.
    const QString mrchId = QString::number(t ? t->Fbusiness_id : 0);
    QString erro;
    if (AppHelper->ECPShopStore(AppVar->Plat.id, mrchId, CurrShopId(), erro))
        RefreshData();
    else
        ShowHintPanel(erro, 3500);
}

void TOXAOView::lblPicksiteClick()
{
    TOXAPicksite dlg(nullptr);
    ShowDialog(&dlg);
}

} // namespace vantora
