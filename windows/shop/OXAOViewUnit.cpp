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
    FShopView->DataList().clear();
}

void TOXAOView::resizeEvent(QResizeEvent *aEvent)
{
    TOXAModForm::resizeEvent(aEvent);
    const QRect r = pnlBack->rect();
    pnlTotal->setGeometry(0, 0, r.width(), 106);
    pnlShopView->setGeometry(0, 106, r.width(), r.height() - 106);
    lblRefresh->move(r.width() - 12 - lblRefresh->width(), 14);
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

QStringList TOXAOView::CounterSqls() const
{
    const QDateTime now = FClock->Now();
    const QString d = SqlQuoted(now.toString(QStringLiteral("yyyy-MM-dd")));
    const QString n = SqlQuoted(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // Every counter belongs to the current account and shop, so a second shop never counts here.
    const QString base = QStringLiteral("select count(order_no) as num from ecp_t_order where ") + CurrShopFilter();
    const QString today = QStringLiteral(" between ") + d + QStringLiteral(" and ") + n;
    return {base + QStringLiteral(" and delivery_status=0"), base + QStringLiteral(" and order_date") + today,
            base + QStringLiteral(" and order_status=2 and receiver_date") + today,
            base + QStringLiteral(" and soft_refund_no<>'' and order_date") + today};
}

QString TOXAOView::StoreSql() const
{
    return QStringLiteral("select * from ecp_t_store where ") + CurrShopFilter() +
           QStringLiteral(" order by store_id ");
}

void TOXAOView::RefreshData()
{
    TOXAModForm::RefreshData();
    lblRefresh->setEnabled(false);
    const QStringList sqls = CounterSqls();
    QLabel *const counters[] = {lblDeliveryNum, lblOrderNum, lblFinishedNum, lblRefundNum};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const qint64 v = AppDM->SqlValue(sqls[i], 0).toLongLong(&ok);
        counters[i]->setText(QString::number(ok ? v : 0));
    }
    FShopView->Adapter(true);
    lblRefresh->setEnabled(true);
}

void TOXAOView::ShopViewAdapterData(TKvDataList &aDataList, QString &, int &aRetCode, QString &aRetInfo)
{
    LoadShopRecords<TOxaStoreHelper>(StoreSql(), qryStore, FStores, aDataList, aRetCode, aRetInfo,
                                     {QStringLiteral("查询店铺门店失败："), QStringLiteral("查询店铺门店出错："),
                                      QStringLiteral("查询店铺门店异常：")},
                                     [this](const QString &aLog) { Log(aLog, true); });
}

void TOXAOView::ShopViewItemButtonClick(QObject *aItem, TKvObject *, int)
{
    auto *row = qobject_cast<TOXAShopFrame *>(aItem);
    TOxaStore *r = row ? row->Record() : nullptr;
    if (!row || !r)
        return;
    auto dlg = std::make_unique<TOXABranchBindExt>(this);
    dlg->FBranchNo = r->branch_no;
    dlg->FBranchName = r->branch_name;
    dlg->FStoreNo = r->branch_store_no;
    dlg->FPosNo = r->branch_jh_no;
    dlg->FOperId = r->branch_oper_id;
    dlg->FOperName = r->branch_oper_name;
    if (ShowDialog(dlg.get()) != 1)
        return;
    // The back office's names may be wider than the store's columns: cut as the downloads cut.
    const QString key = QStringLiteral("store_id=") + QString::number(r->store_id);
    const auto text = [&key](const char *aColumn, const QString &aText) {
        return SqlQuotedFit(QStringLiteral("ecp_t_store"), QLatin1String(aColumn), aText, key);
    };
    const QString sql = QStringLiteral("update ecp_t_store set branch_no=") + text("branch_no", dlg->FBranchNo) +
                        QStringLiteral(",branch_name=") + text("branch_name", dlg->FBranchName) +
                        QStringLiteral(",branch_store_no=") + text("branch_store_no", dlg->FStoreNo) +
                        QStringLiteral(",branch_jh_no=") + text("branch_jh_no", dlg->FPosNo) +
                        QStringLiteral(",branch_oper_id=") + text("branch_oper_id", dlg->FOperId) +
                        QStringLiteral(",branch_oper_name=") + text("branch_oper_name", dlg->FOperName) +
                        QStringLiteral(" where soft_id=") + QString::number(r->soft_id) +
                        QStringLiteral(" and plat_id=") + QString::number(r->plat_id) +
                        QStringLiteral(" and mrch_id=") + SqlQuoted(r->mrch_id) + QStringLiteral(" and shop_id=") +
                        SqlQuoted(r->shop_id) + QStringLiteral(" and store_id=") + QString::number(r->store_id);
    StoreRowBinding(
        row, r, QStringLiteral("对应线下门店操作失败："), [&](QString &aErro) { return AppDM->SqlExec(aErro, sql); },
        [&] {
            r->branch_no = dlg->FBranchNo;
            r->branch_name = dlg->FBranchName;
            r->branch_store_no = dlg->FStoreNo;
            r->branch_jh_no = dlg->FPosNo;
            r->branch_oper_id = dlg->FOperId;
            r->branch_oper_name = dlg->FOperName;
        });
}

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
