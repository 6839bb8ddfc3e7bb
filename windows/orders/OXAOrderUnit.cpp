/*
 * Runs the orders page. The head panel's inputs become a TOrderFilter, and the order list calls
 * back into OrderViewAdapterData, which may first pull from the platform and then reads the stored
 * orders. Clicking an order reloads the detail and payment lists, which share LoadOrderPart and
 * take their key from the current row. Downloads run on a worker thread that only queues
 * DownloadDone back to the page; FDownloading keeps the query and download buttons off until then.
 * Shipping and the hand-over to the till act on the current row's record.
 */
#include "windows/orders/OXAOrderUnit.h"
#include "foundation/KvLibUtil.h"
#include "foundation/KvSkinUtil.h"
#include "foundation/ui/KvUiUtil.h"
#include "sync/AppHelperUtil.h"
#include "windows/listview/KvColorUtil.h"
#include "windows/listview/OXARowUtil.h"
#include "windows/main/OXAShopQueryUtil.h"
#include "windows/orders/OXAOrderDetailFrameUnit.h"
#include "windows/orders/OXAOrderFrameUnit.h"
#include "windows/orders/OXAOrderPayFrameUnit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTimeEdit>
#include <cmath>

namespace vantora::OXAOrderUnit {

namespace {
const QString KTitle = QStringLiteral("消息");
const QString KQuery = QStringLiteral("询问");
const QString KSyncKey = QStringLiteral("OrderQuerySyncNetData");
const QString KNoOrders = QStringLiteral("无订单数据，请先查询或同步下载！");
const QString KOpenFirst = QStringLiteral("请先查询订单");
constexpr int KHeadHeight = 80;
constexpr int KRightWidth = 340;
constexpr int KTitleHeight = 26;
constexpr TColor KKeptRed = 0x0000C0; // BGR, as the skin's values

QLabel *Caption(QWidget *aParent, const char *aName, const QString &aText, const QRect &aRect)
{
    QLabel *l = NewRowLabel(aParent, aName, aRect);
    l->setText(aText);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QComboBox *Combo(QWidget *aParent, const char *aName, const QStringList &aItems, const QRect &aRect)
{
    auto *c = new QComboBox(aParent);
    c->setObjectName(QString::fromLatin1(aName));
    c->addItems(aItems);
    c->setGeometry(aRect);
    return c;
}

QDateEdit *DatePicker(QWidget *aParent, const char *aName, const QRect &aRect)
{
    auto *d = new QDateEdit(aParent);
    d->setObjectName(QString::fromLatin1(aName));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    d->setGeometry(aRect);
    return d;
}

QTimeEdit *TimePicker(QWidget *aParent, const char *aName, const QRect &aRect)
{
    auto *t = new QTimeEdit(aParent);
    t->setObjectName(QString::fromLatin1(aName));
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    t->setGeometry(aRect);
    return t;
}

TKvLabel *Title(QWidget *aParent, const char *aName, const QString &aText)
{
    auto *t = new TKvLabel(QStringLiteral("  ") + aText, aParent);
    t->setObjectName(QString::fromLatin1(aName));
    t->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    t->SetTransparent(false);
    return t;
}
} // namespace

// A clock passed in is only borrowed: the page keeps the pointer and reads it for its default
// range and the presets, so it must outlive the page.
TOXAOrder::TOXAOrder(QWidget *aParent, const os::Clock *aClock)
    : TOXAModForm(aParent)
    , FClock(aClock ? aClock : &os::Clock::System())
{
    SetTitle(QStringLiteral("订单"));
    pnlHead = new QWidget(pnlBack);
    pnlHead->setObjectName(QStringLiteral("pnlHead"));
    QWidget *h = pnlHead;
    Caption(h, "lblDay", QStringLiteral("下单："), {4, 10, 48, 26});
    cbbDay = Combo(h, "cbbDay",
                   {QStringLiteral("今天"), QStringLiteral("昨天"), QStringLiteral("本周"), QStringLiteral("7天内"),
                    QStringLiteral("本月"), QStringLiteral("30天内"), QStringLiteral("三个月")},
                   {54, 10, 82, 26});
    cbbDay->setCurrentIndex(0);
    dtpStart = DatePicker(h, "dtpStart", {142, 10, 108, 26});
    dtpStartTime = TimePicker(h, "dtpStartTime", {252, 10, 84, 26});
    Caption(h, "lblTo", QStringLiteral("到"), {336, 10, 22, 26})->setAlignment(Qt::AlignCenter);
    dtpEnd = DatePicker(h, "dtpEnd", {360, 10, 108, 26});
    dtpEndTime = TimePicker(h, "dtpEndTime", {470, 10, 84, 26});
    Caption(h, "lblStore", QStringLiteral("门店："), {556, 10, 48, 26});
    // Empty until LoadStoreCombo fills it when the form is shown.
    cbbStore = Combo(h, "cbbStore", {}, {606, 10, 124, 26});
    Caption(h, "lblOrderNo", QStringLiteral("单号："), {4, 44, 48, 26});
    edtOrderNo = new QLineEdit(h);
    edtOrderNo->setObjectName(QStringLiteral("edtOrderNo"));
    edtOrderNo->setPlaceholderText(QStringLiteral("订单号/自提码/客户昵称/联系手机..."));
    edtOrderNo->setGeometry(54, 44, 282, 26);
    Caption(h, "lblStatus", QStringLiteral("状态："), {336, 44, 48, 26});
    // The position in this list is the filter's status value, with the blank entry as 0, so
    // reordering the entries would change what Filter asks for.
    cbbStatus = Combo(h, "cbbStatus",
                      {QString(), QStringLiteral("交易中"), QStringLiteral("交易成功"), QStringLiteral("交易关闭")},
                      {386, 44, 82, 26});
    Caption(h, "lblDelivery", QStringLiteral("发货："), {470, 44, 48, 26});
    // Positions here are one ahead of the filter's values, as the blank entry takes 0; Filter
    // subtracts one.
    cbbDeliveryStatus = Combo(h, "cbbDeliveryStatus",
                              {QString(), QStringLiteral("待发货"), QStringLiteral("已发货"), QStringLiteral("已收货")},
                              {520, 44, 82, 26});
    cbbDeliveryStatus->setCurrentIndex(-1);
    chkSyncNetQuery = NewControl<QCheckBox>(h, "chkSyncNetQuery", {612, 44, 100, 26}, QStringLiteral("实时查询"));
    // The buttons start at 0,0 and get their real places in resizeEvent, which aligns them to the
    // right edge.
    const auto button = [this, h](const char *aName, const QString &aText, const QString &aHint) {
        TKvLabel *b = NewLabelButton(h, aName, aText, {0, 0, 76, 28});
        b->setToolTip(aHint);
        return b;
    };
    lblRefresh = button("lblRefresh", QStringLiteral("查询"), QStringLiteral("查询已下载线上订单"));
    lblDownload = button("lblDownload", QStringLiteral("下载订单"), QStringLiteral("下载最新线上订单"));
    lblSend = button("lblSend", QStringLiteral("发货"), QStringLiteral("线上订单发货操作"));
    lblSale = button("lblSale", QStringLiteral("转入收银"), QStringLiteral("订单转入收银系统"));
    connect(lblRefresh, &TKvLabel::Clicked, this, [this] { lblRefreshClick(); });
    connect(lblDownload, &TKvLabel::Clicked, this, [this] { lblDownloadClick(); });
    connect(lblSend, &TKvLabel::Clicked, this, [this] { lblSendClick(); });
    connect(lblSale, &TKvLabel::Clicked, this, [this] { lblSaleClick(); });
    // The activated signal comes from a user's choice only, so setting the index in code leaves
    // the date pickers alone.
    connect(cbbDay, &QComboBox::activated, this, [this] { cbbDayChange(); });

    lblKept = Title(pnlBack, "lblKept", QString());
    lblKept->SetFontColor(KKeptRed);
    lblKept->SetElideMode(Qt::ElideRight); // the whole note in its hint
    // PlaceBody reserves height for this strip only while it is not hidden, so the body starts
    // directly below the head panel.
    lblKept->hide();

    pnlOrderView = NewPanel(pnlBack, "pnlOrderView", KViewBack);
    pnlRight = NewPanel(pnlBack, "pnlRight", KViewBack);
    lblDetailTitle = Title(pnlRight, "lblDetailTitle", QStringLiteral("订单明细"));
    pnlDetailView = new QWidget(pnlRight);
    pnlDetailView->setObjectName(QStringLiteral("pnlDetailView"));
    lblPayTitle = Title(pnlRight, "lblPayTitle", QStringLiteral("支付明细"));
    pnlPayView = new QWidget(pnlRight);
    pnlPayView->setObjectName(QStringLiteral("pnlPayView"));

    // The first range is the whole of today, in line with preset 0 chosen above.
    const TDateTime start = TkvLib::GetDatetime(QStringLiteral("00:00:00"), *FClock);
    const TDateTime end = TkvLib::GetDatetime(QStringLiteral("23:59:59"), *FClock);
    dtpStart->setDate(start.Date());
    dtpStartTime->setTime(start.Time());
    dtpEnd->setDate(end.Date());
    dtpEndTime->setTime(end.Time());

    // The lists fetch their data through these callbacks, which capture the page. Only the order
    // list has a click handler, since the other two follow its current row.
    FOrderView = TKvListView::New(
        QStringLiteral("KvOrderView"), pnlOrderView, true, true, true, 0,
        [this](TKvDataList &l, QString &s, int &c, QString &i) { OrderViewAdapterData(l, s, c, i); }, nullptr,
        [this](QObject *r, TKvObject *p) { OrderViewItemClick(r, p); }, nullptr);
    FDetailView = TKvListView::New(
        QStringLiteral("KvOrderDetailView"), pnlDetailView, true, true, true, 1,
        [this](TKvDataList &l, QString &s, int &c, QString &i) { DetailViewAdapterData(l, s, c, i); }, nullptr, nullptr,
        nullptr);
    FPayView = TKvListView::New(
        QStringLiteral("KvOrderPayView"), pnlPayView, true, true, true, 1,
        [this](TKvDataList &l, QString &s, int &c, QString &i) { PayViewAdapterData(l, s, c, i); }, nullptr, nullptr,
        nullptr);
    // A list load that runs before the first click on lblRefresh pulls from the platform whatever
    // the check box says; a successful pull clears the flag.
    FIsSyncNetData = true;
}

TOXAOrder::~TOXAOrder()
{
    // The thread queues its end to this page; it must be done before the page goes.
    if (FDownload.joinable())
        FDownload.join();
    FormClose();
    // The lists are widgets and go with the base class, after the members FOrders, FDetails and
    // FPays. Emptying them here keeps them from holding entries for records that are already gone.
    FOrderView->DataList().clear();
    FDetailView->DataList().clear();
    FPayView->DataList().clear();
}

TDateTime TOXAOrder::Now() const
{
    return TDateTime::FromQDateTime(FClock->Now());
}

void TOXAOrder::resizeEvent(QResizeEvent *aEvent)
{
    TOXAModForm::resizeEvent(aEvent);
    const QRect r = pnlBack->rect();
    pnlHead->setGeometry(0, 0, r.width(), KHeadHeight);
    // Both button rows are laid from the right: the rightmost button first, then its neighbour
    // from its x. With a width of 1000 and buttons 76 wide, lblDownload lands at 912 and
    // lblRefresh at 830.
    const int right = r.width() - 12;
    lblDownload->move(right - lblDownload->width(), 9);
    lblRefresh->move(lblDownload->x() - 6 - lblRefresh->width(), 9);
    lblSale->move(right - lblSale->width(), 43);
    lblSend->move(lblSale->x() - 6 - lblSend->width(), 43);
    PlaceBody();
}

// Called on a resize and also when the note strip appears or goes, since either changes the height
// left for the lists.
void TOXAOrder::PlaceBody()
{
    const QRect r = pnlBack->rect();
    int top = KHeadHeight;
    // isHidden tells the strip's own state. isVisible would also be false while the page itself is
    // not on screen, and the strip would then get no room.
    if (!lblKept->isHidden()) {
        lblKept->setGeometry(0, top, r.width(), KTitleHeight);
        top += KTitleHeight;
    }
    const int bodyHeight = r.height() - top;
    pnlOrderView->setGeometry(0, top, r.width() - KRightWidth - 2, bodyHeight);
    pnlRight->setGeometry(r.width() - KRightWidth, top, KRightWidth, bodyHeight);
    // The lines get three fifths of the right side, the payments the rest.
    const int detailHeight = (bodyHeight - 2 * KTitleHeight) * 3 / 5;
    lblDetailTitle->setGeometry(0, 0, KRightWidth, KTitleHeight);
    pnlDetailView->setGeometry(0, KTitleHeight, KRightWidth, detailHeight);
    lblPayTitle->setGeometry(0, KTitleHeight + detailHeight, KRightWidth, KTitleHeight);
    // Subtracting instead of taking two fifths gives the rounding remainder to the payments, so no
    // gap is left at the bottom. A body of 552 leaves 500 below the two titles: 300 for the lines
    // and 200 here.
    pnlPayView->setGeometry(0, 2 * KTitleHeight + detailHeight, KRightWidth,
                            bodyHeight - 2 * KTitleHeight - detailHeight);
    FOrderView->setGeometry(pnlOrderView->rect().adjusted(8, 8, 0, 0));
    FDetailView->setGeometry(pnlDetailView->rect().adjusted(4, 4, -4, 0));
    FPayView->setGeometry(pnlPayView->rect().adjusted(4, 4, -4, 0));
    FOrderView->AlignLayout();
    FDetailView->AlignLayout();
    FPayView->AlignLayout();
}

void TOXAOrder::FormShow()
{
    TOXAModForm::FormShow();
    // With no stored setting the default 1 ticks the box; FormClose writes the choice back under
    // the same key.
    chkSyncNetQuery->setChecked(TkvLib::IniRead(ConfigSection, KSyncKey, 1).toInt() == 1);
    FOrderView->Init<TOXAOrderFrame>();
    FDetailView->Init<TOXAOrderDetailFrame>();
    FPayView->Init<TOXAOrderPayFrame>();
    LoadStoreCombo();
}

void TOXAOrder::FormClose()
{
    // Reached from closeEvent and from the destructor, so a page destroyed without being closed
    // still stores the setting.
    TkvLib::IniWrite(ConfigSection, KSyncKey, chkSyncNetQuery->isChecked() ? 1 : 0);
}

void TOXAOrder::closeEvent(QCloseEvent *aEvent)
{
    FormClose();
    TOXAModForm::closeEvent(aEvent);
}

void TOXAOrder::LoadSkin()
{
    TOXAModForm::LoadSkin();
    SetBackColor(pnlHead, Skin().form_back);
    // The two titles wear the buttons' colours.
    PaintButtons({lblRefresh, lblDownload, lblSend, lblSale, lblDetailTitle, lblPayTitle});
}

void TOXAOrder::LoadStoreCombo()
{
    cbbStore->clear();
    // Entry 0 means no store filter and is there even when the query below fails. Its data is not
    // a number, so Filter reads the data only for positions above 0.
    cbbStore->addItem(QStringLiteral("所有门店"), QStringLiteral("*"));
    cbbStore->setCurrentIndex(0);
    try {
        QString erro;
        if (!AppDM->GetShopStores(erro, CurrShopKey(), qryStore)) {
            TkvLib::MsgBox(QStringLiteral("查询店铺门店失败：") + erro, KTitle);
            Log(QStringLiteral("查询店铺门店失败：") + erro, true);
            return;
        }
        for (int i = 0; i < qryStore.RecordCount(); ++i)
            cbbStore->addItem(qryStore.Value(i, QStringLiteral("store_name")).toString(),
                              qryStore.Value(i, QStringLiteral("store_id")).toLongLong());
    } catch (const std::exception &e) {
        // An exception ends as a message and a log entry, like a reported failure, so showing the
        // page goes on with the entries added so far.
        const QString msg = QStringLiteral("查询店铺门店出错：") + QString::fromUtf8(e.what());
        TkvLib::MsgBox(msg, KTitle);
        Log(msg, true);
    }
}

// Moves the dates only: the times in both pickers stay, the end day becomes today for each preset,
// and nothing is reloaded until the next query.
void TOXAOrder::cbbDayChange()
{
    const QDate start = TOXAOrderQuery::PresetStart(cbbDay->currentIndex(), FClock->Now());
    if (start.isValid())
        dtpStart->setDate(start);
    dtpEnd->setDate(TkvLib::GetDatetime(QStringLiteral("23:59:59"), *FClock).Date());
}

TOrderFilter TOXAOrder::Filter() const
{
    TOrderFilter f;
    f.Start = TDateTime::FromDate(dtpStart->date(), dtpStartTime->time());
    f.End = TDateTime::FromDate(dtpEnd->date(), dtpEndTime->time());
    if (cbbStore->currentIndex() > 0)
        f.StoreId = cbbStore->currentData().toLongLong();
    f.Text = edtOrderNo->text().trimmed();
    // An index of -1, meaning no selection, counts like the blank entry 0.
    f.Status = qMax(0, cbbStatus->currentIndex());
    // Position 1 (待发货) becomes 0 and position 3 (已收货) becomes 2, while the blank entry and no
    // selection both give -1. The 0 agrees with lblSendClick, which takes it as not yet shipped.
    f.DeliveryStatus = cbbDeliveryStatus->currentIndex() > 0 ? cbbDeliveryStatus->currentIndex() - 1 : -1;
    return f;
}

void TOXAOrder::lblRefreshClick()
{
    // The box is copied on each click because a successful pull clears the flag; later loads of
    // the same query, such as another page, then read the stored orders without pulling again.
    FIsSyncNetData = chkSyncNetQuery->isChecked();
    RefreshData();
}

void TOXAOrder::RefreshData()
{
    TOXAModForm::RefreshData();
    // The whole moments count: a range within one day whose end time lies before its start is
    // refused as well.
    const TOrderFilter f = Filter();
    if (f.End < f.Start) {
        TkvLib::MsgBox(QStringLiteral("开始时间不能大于结束时间！"), KTitle);
        return;
    }
    // Loads page 1 through OrderViewAdapterData, which refills qryOrder; the count below depends
    // on that result.
    FOrderView->PageAdapter(1, true);
    if (qryOrder.RecordCount() == 0) {
        // With no orders there is no row to click, so both part lists are reloaded here; otherwise
        // they would go on showing the order chosen before.
        FPayView->PageAdapter(1, true);
        FDetailView->PageAdapter(1, true);
    }
}

// Called with true at the end of each list load, which may happen while a download is running; the
// extra test keeps that load from switching the two download-bound buttons back on.
void TOXAOrder::SetButtonsEnabled(bool aEnabled)
{
    // A running download keeps its two buttons off until it ends.
    lblRefresh->setEnabled(aEnabled && !FDownloading);
    lblDownload->setEnabled(aEnabled && !FDownloading);
    lblSend->setEnabled(aEnabled);
    lblSale->setEnabled(aEnabled);
}

void TOXAOrder::SyncNetData()
{
    QString erro;
    // A stamp that could not be read pulls nothing: pulling from a guess could move it past orders
    // never fetched.
    if (AppHelper->ECPOrderSync(AppVar->Plat.id, CurrMrchId(), CurrShopId(), erro) != 1) {
        // The flag stays set on failure, so the next list load tries the pull again.
        TkvLib::MsgBox(erro, KTitle);
        repaint();
        return;
    }
    repaint();
    FIsSyncNetData = false;
}

void TOXAOrder::OrderViewAdapterData(TKvDataList &aDataList, QString &, int &aRetCode, QString &aRetInfo)
{
    SetButtonsEnabled(false);
    // Paints the disabled buttons at once: the pull and the query below hold the UI thread, so an
    // ordinary update would come too late.
    repaint();
    // The guard switches the buttons back on along every way out, an exception included.
    const auto restore = qScopeGuard([this] { SetButtonsEnabled(true); });
    // A failed pull does not stop the load; the orders already stored are still listed.
    if (FIsSyncNetData)
        SyncNetData();
    // Read after the pull, so that the strip reflects what the pull has just left waiting.
    ShowKeptOrders();
    const TShopKey key = CurrShopKey();
    // Taken once, so the logged statement and the query that runs use the same filter.
    const TOrderFilter filter = Filter();
    Log(QStringLiteral("查询订单：") + TAppDM::GetOrderListSql(key, filter));
    LoadRecords<TOxaOrderHelper>(
        [&](QString &aErro) { return AppDM->GetOrderList(aErro, key, filter, qryOrder); }, QString(), qryOrder, FOrders,
        aDataList, aRetCode, aRetInfo,
        {QStringLiteral("查询订单失败："), QStringLiteral("查询订单出错："), QStringLiteral("查询订单异常：")},
        [this](const QString &aLog) { Log(aLog, true); });
}

TOxaOrder *TOXAOrder::CurrOrder(bool &aHasRow) const
{
    // Row and record are looked up apart because a row can be there while its record is null;
    // OrderToPos words the two cases differently.
    aHasRow = FOrderView->Item() != nullptr;
    return FOrderView->CurrRecord<TOXAOrderFrame>();
}

// The arguments are not needed: both callbacks find the order through CurrOrder, that is, from the
// order list's current row.
void TOXAOrder::OrderViewItemClick(QObject *, TKvObject *)
{
    FPayView->PageAdapter(1, true);
    FDetailView->PageAdapter(1, true);
}

// Shared by the detail and payment lists. aRead is a pointer to the data module's reading method,
// called on AppDM, and the helper type turns the rows of aQry into records in aList.
template<class THelper, class T>
void TOXAOrder::LoadOrderPart(TOrderPartRead aRead, TKvMemTable &aQry, TKvObjectList<T> &aList, TKvDataList &aDataList,
                              int &aRetCode, QString &aRetInfo, const TLoadTexts &aTexts)
{
    // No order query has been opened yet. Entries are dropped before the records behind them, and
    // the hint goes back as the list's result text with code -1.
    if (!qryOrder.Active()) {
        aDataList.clear();
        aList.clear();
        aRetCode = -1;
        aRetInfo = KOpenFirst;
        return;
    }
    bool hasRow = false;
    const TOxaOrder *order = CurrOrder(hasRow);
    // The order's own key: its lines and payments are never another kind's or shop's.
    const TShopKey key =
        order ? TShopKey{std::llround(order->soft_id), order->plat_id, order->mrch_id, order->shop_id} : TShopKey();
    // Without a current order the read still runs, with a default key and an empty number, so the
    // list is loaded afresh instead of keeping the previous order's rows. llround gives the
    // nearest whole number for the key, where a cast would turn 2.9999 into 2.
    const QString no = order ? order->order_no : QString();
    LoadRecords<THelper>([&](QString &aErro) { return (AppDM->*aRead)(aErro, key, no, aQry); }, QString(), aQry, aList,
                         aDataList, aRetCode, aRetInfo, aTexts, [this](const QString &aLog) { Log(aLog, true); });
}

void TOXAOrder::DetailViewAdapterData(TKvDataList &aDataList, QString &, int &aRetCode, QString &aRetInfo)
{
    LoadOrderPart<TOxaOrderDetailHelper>(&TAppDM::GetOrderDetails, qryDetail, FDetails, aDataList, aRetCode, aRetInfo,
                                         {QStringLiteral("查询订单明细失败："), QStringLiteral("查询订单明细出错："),
                                          QStringLiteral("查询订单明细异常：")});
    // Only a real failure opens a box; the hint to query orders first is an expected state and is
    // left to the list.
    if (aRetCode != 1 && !aRetInfo.isEmpty() && aRetInfo != KOpenFirst)
        TkvLib::MsgBox(aRetInfo, KTitle);
}

void TOXAOrder::PayViewAdapterData(TKvDataList &aDataList, QString &, int &aRetCode, QString &aRetInfo)
{
    LoadOrderPart<TOxaOrderPayHelper>(&TAppDM::GetOrderPays, qryPay, FPays, aDataList, aRetCode, aRetInfo,
                                      {QStringLiteral("查询支付明细失败："), QStringLiteral("查询支付明细出错："),
                                       QStringLiteral("查询支付明细异常：")});
}

void TOXAOrder::lblDownloadClick()
{
    // FDownloading is a plain bool because it is read and written on the UI thread only: set below
    // and cleared in DownloadDone.
    if (FDownloading)
        return;
    // Everything the thread needs is taken here; it touches no widget.
    const int plat = AppVar->Plat.id;
    const QString mrch = CurrMrchId();
    const QString shop = CurrShopId();
    // The download ignores the time pickers and dtpEnd: it runs from the chosen start date up to
    // the present moment.
    const TDateTime start = TDateTime::FromDate(dtpStart->date());
    const TDateTime end = AppHelper ? AppHelper->PlatformNow() : Now(); // the PC's clock may be off
    FDownloading = true;
    lblRefresh->setEnabled(false);
    lblDownload->setEnabled(false);
    // Saved before the text is replaced; DownloadDone puts it back.
    FDownloadCaption = lblDownload->text();
    lblDownload->setText(QStringLiteral("同步中..."));
    // A finished thread stays joinable until it is joined, and assigning a new one over it would
    // end the program through std::terminate.
    if (FDownload.joinable())
        FDownload.join(); // the last one has ended: its end was handled
    // The values are copied into the thread, while the page is captured as a bare pointer; that
    // holds because the destructor joins before the page goes.
    FDownload = std::thread([this, plat, mrch, shop, start, end] {
        QString erro;
        if (AppHelper) {
            // Every order of the range is read again: one deleted by hand is stored again. Their
            // hints tell the operator.
            AppHelper->ECPOrderPull(plat, mrch, shop, start, end, erro, nullptr, nullptr, true);
            AppHelper->ECPRefundPull(plat, mrch, shop, start, end, erro);
        }
        // The queued call runs in the page's own thread, where widgets may be touched. With the
        // page as its context, Qt drops the call if the page is destroyed before it is delivered.
        QMetaObject::invokeMethod(
            this, [this] { DownloadDone(); }, Qt::QueuedConnection);
    });
}

void TOXAOrder::ShowKeptOrders()
{
    QString erro;
    const QString note = AppHelper->KeptOrdersNote(AppVar->Plat.id, CurrMrchId(), CurrShopId(), erro);
    if (!erro.isEmpty())
        return; // unread: the strip stays as it was
    lblKept->setText(QStringLiteral("  ") + note);
    lblKept->setToolTip(note);
    // The body is laid out again only when the strip changes state: hidden with a note to show, or
    // shown with an empty one. A changed text alone moves nothing.
    if (lblKept->isHidden() != note.isEmpty()) {
        lblKept->setVisible(!note.isEmpty());
        PlaceBody();
    }
}

// Queued by the worker as its last step. It does not reload the order list, so newly stored orders
// appear with the next query.
void TOXAOrder::DownloadDone()
{
    ShowKeptOrders();
    FDownloading = false;
    lblDownload->setText(FDownloadCaption);
    lblRefresh->setEnabled(true);
    lblDownload->setEnabled(true);
    // Comes last, so a slot already sees Downloading() as false and could start another download.
    emit DownloadFinished();
}

// The order of steps matters: the record's state is checked first, then its offline store, then
// the operator confirms, then the platform is told, and only after its success are the database
// and the row updated. Each refusal returns before anything is sent.
void TOXAOrder::lblSendClick()
{
    if (!qryOrder.Active() || qryOrder.RecordCount() == 0) {
        TkvLib::MsgBox(KNoOrders, KTitle);
        return;
    }
    bool hasRow = false;
    TOxaOrder *r = CurrOrder(hasRow);
    if (!hasRow || !r) {
        TkvLib::MsgBox(QStringLiteral("未取到订单对象，请选择待发货订单！"), KTitle);
        return;
    }
    // Only status 1 may ship, the position of 交易中 in the status combo.
    if (r->order_status != 1) {
        TkvLib::MsgBox(QStringLiteral("该订单“") + r->order_no + QStringLiteral("”已“") + r->order_status_desc +
                           QStringLiteral("”，不能发货！"),
                       KTitle);
        return;
    }
    if (r->delivery_status != 0) {
        TkvLib::MsgBox(QStringLiteral("该订单“") + r->order_no + QStringLiteral("”已发货！"), KTitle);
        return;
    }
    const QString type = TAppHelper::ECPOrderDeliveryTypeDesc(r->delivery_type);
    if (r->delivery_type == 4) {
        TkvLib::MsgBox(type + QStringLiteral("订单，请等待物流公司收单."), KTitle);
        // The reload refills FOrders, so r must not be used after it.
        RefreshData();
        return;
    }
    // The row's own kind: its store, its platform, its row.
    const int plat = r->plat_id;
    QString branchNo, storeNo, jhNo, operId, erro;
    if (!AppDM->GetStoreOffLine(erro, plat, r->mrch_id, r->shop_id, r->store_id, branchNo, storeNo, jhNo, operId)) {
        TkvLib::MsgBox(QStringLiteral("订单：") + r->order_no + QStringLiteral("门店[") + QString::number(r->store_id) +
                           QStringLiteral("]获取线下门店信息失败：") + erro,
                       KTitle);
        return;
    }
    // Pick-up orders stop here, before the four checks: they are handed over at the till, so
    // nothing is reported to the platform.
    if (r->delivery_type == 2) {
        TkvLib::MsgBox(QStringLiteral("到店自提订单，请到收银前台自提！"), KTitle);
        return;
    }
    const struct
    {
        // A reference to one of the strings filled by GetStoreOffLine, so the table must be built
        // after that call or its checks would depend on values not yet read.
        const QString &Value;
        const char *Refusal;
    } needed[] = {
        {branchNo, "订单下单的门店还未对应线下门店，请到我的店铺对应！"},
        {storeNo, "订单对应的线下门店还未指定发货仓库，请到我的店铺对应！"},
        {jhNo, "订单对应的线下门店还未指定销售机号，请到我的店铺对应！"},
        {operId, "订单对应的线下门店还未指定收银员，请到我的店铺对应！"},
    };
    // The first missing value ends the attempt with its own message; one made of spaces counts as
    // missing.
    for (const auto &n : needed)
        if (n.Value.trimmed().isEmpty()) {
            TkvLib::MsgBox(QString::fromUtf8(n.Refusal), KTitle);
            return;
        }
    // Asked after all the checks, so the operator confirms only a shipment that can go ahead.
    if (!TkvLib::MsgQuery(QStringLiteral("订单：") + r->order_no + QStringLiteral("[") + type +
                              QStringLiteral("]，确定发货吗？"),
                          KQuery))
        return;
    if (!AppHelper->ECPOrdDelivery(plat, r->order_no, false, false, QString(), QString(), QString(), QString(),
                                   QString(), QString(), QString(), erro)) {
        TkvLib::MsgBox(QStringLiteral("订单发货操作失败，") + erro, KTitle);
        return;
    }
    TkvLib::MsgBox(QStringLiteral("发货操作成功！"), KTitle);
    // Shipped on the platform but not marked here, the order would be offered for shipping again:
    // the operator must know.
    QString fail;
    // A refused write and an exception both leave their text in fail, so they share one log entry
    // and one message.
    try {
        const TShopKey key{std::llround(r->soft_id), r->plat_id, r->mrch_id, r->shop_id};
        if (AppDM->SetOrderOffLine(erro, key, r->order_no, {branchNo, QString(), storeNo, jhNo, operId, QString()},
                                   true) != TWrite::Written)
            fail = erro;
    } catch (const std::exception &e) {
        fail = QString::fromUtf8(e.what());
    }
    if (!fail.isEmpty()) {
        const QString msg = QStringLiteral("更新数据库订单发货状态出错：") + fail;
        Log(msg, true);
        TkvLib::MsgBox(msg, KTitle);
        return;
    }
    // The record changes only once the database has it. Setting delivery_status to 1 makes a
    // second click stop at the check above, and redrawing this one row spares a reload of the
    // list.
    r->delivery_status = 1;
    r->branch_no = branchNo;
    r->store_no = storeNo;
    r->jh_no = jhNo;
    r->oper_id = operId;
    if (TKvListViewItem *row = FOrderView->Item())
        row->ShowData(r);
}

void TOXAOrder::lblSaleClick()
{
    OrderToPos();
}

void TOXAOrder::OrderToPos()
{
    if (!qryOrder.Active() || qryOrder.RecordCount() == 0) {
        TkvLib::MsgBox(KNoOrders, KTitle);
        return;
    }
    bool hasRow = false;
    const TOxaOrder *r = CurrOrder(hasRow);
    if (!hasRow) {
        TkvLib::MsgBox(QStringLiteral("未取到订单对象，请重试！"), KTitle);
        return;
    }
    if (!r) {
        TkvLib::MsgBox(QStringLiteral("未取到订单数据，请重试！"), KTitle);
        return;
    }
    if (!TkvLib::MsgQuery(QStringLiteral("确定将线上订单“") + r->order_no + QStringLiteral("”转入到收银系统吗？"),
                          KQuery))
        return;
    QString erro;
    // The keys come from the order's record and not from the current shop, so it goes over under
    // its own platform, merchant and shop. A result of 1 is success; anything else shows the error
    // and leaves the list as it is.
    if (AppHelper->ECPOrdToPosData(r->plat_id, r->mrch_id, r->shop_id, r->order_no, erro) == 1) {
        TkvLib::MsgBox(QStringLiteral("订单转入收银系统成功！"), KTitle);
        FOrderView->Adapter(true);
        return;
    }
    TkvLib::MsgBox(QStringLiteral("订单转入收银系统出错：") + erro, KTitle);
}

} // namespace vantora::OXAOrderUnit
