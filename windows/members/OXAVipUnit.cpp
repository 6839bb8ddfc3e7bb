/*
 * Shows back-office member types beside the members of the current type, binds those types to
 * online ones, and uploads the listed members one after another. The start timer fetches the
 * online types and then hands over to the base class. Both lists get their rows through adapter
 * callbacks, which query into a memory table and pass plain record pointers to the view. The
 * member callback reads the current type and the search text at that moment, so a click on a type
 * needs to reload just the member list. The upload walks the rows that list already holds, without
 * a new query.
 */
#include "windows/members/OXAVipUnit.h"
#include "foundation/KvLibUtil.h"
#include "foundation/KvSkinUtil.h"
#include "foundation/ui/KvUiUtil.h"
#include "sync/AppHelperUtil.h"
#include "windows/listview/KvColorUtil.h"
#include "windows/listview/OXARowUtil.h"
#include "windows/main/OXAShopQueryUtil.h"
#include "windows/members/OXAUnLineVIPFrameUnit.h"
#include "windows/members/OXAUnlineVIPTypeFrameUnit.h"
#include "windows/members/OXAVipTypeBindExtUnit.h"

#include <QComboBox>
#include <QLineEdit>
#include <memory>

namespace vantora {

namespace {
const QString KTitle = QStringLiteral("消息");
// Type number of the added row that stands for all types; VipViewAdapterData turns it into an
// empty type number.
const QString KAllTypes = QStringLiteral("*");
} // namespace

TOXAVip::TOXAVip(QWidget *aParent)
    : TOXAModForm(aParent)
{
    SetTitle(QStringLiteral("会员导入"));
    // The online types come first, then the lists.
    disconnect(tmrStart, nullptr, this, nullptr);
    // The slot calls the base class handler itself, so a timer connection left in place to that
    // handler would run it twice.
    connect(tmrStart, &QTimer::timeout, this, &TOXAVip::tmrStartTimer);

    pnlHead = new QWidget(pnlBack);
    pnlHead->setObjectName(QStringLiteral("pnlHead"));
    auto *likeCaption = NewRowLabel(pnlHead, "lblLikeCode", {12, 14, 110, 26});
    likeCaption->setText(QStringLiteral("卡号/名称/手机："));
    edtLikeCode = NewControl<QLineEdit>(pnlHead, "edtLikeCode", {124, 14, 180, 26});
    auto *note = NewRowLabel(pnlHead, "lblLikeNote", {310, 14, 160, 26}, 9, KRowGrey);
    note->setText(QStringLiteral("(只查询有手机号的会员)"));
    // The x of 0 given to both buttons is provisional; resizeEvent places them from the right
    // edge.
    lblRefresh = NewLabelButton(pnlHead, "lblRefresh", QStringLiteral("查询"), {0, 10, 90, 34});
    lblUpload = NewLabelButton(pnlHead, "lblUpload", QStringLiteral("上传"), {0, 10, 90, 34});
    connect(lblRefresh, &TKvLabel::Clicked, this, [this] { lblRefreshClick(); });
    connect(lblUpload, &TKvLabel::Clicked, this, [this] { lblUploadClick(); });

    pnlLeft = new QWidget(pnlBack);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    auto *typeHead = NewRowLabel(pnlLeft, "lblTypeHead", {8, 4, 170, 22}, 11);
    typeHead->setText(QStringLiteral("会员类型"));
    auto *typeNote = NewRowLabel(pnlLeft, "lblTypeNote", {8, 26, 180, 20}, 8, KRowGrey);
    typeNote->setText(QStringLiteral("(选择会员类型对应线上类型/等级)"));
    pnlTypeView = new QWidget(pnlLeft);
    pnlTypeView->setObjectName(QStringLiteral("pnlTypeView"));
    pnlVIPView = NewPanel(pnlBack, "pnlVIPView", KViewBack);
    SetBackColor(pnlLeft, KViewBack);

    // This list gets a click and a button handler, while the member list below passes null for
    // both.
    FUnlineVIPTypeView = TKvListView::New(
        QStringLiteral("OXAVip_UnLineVIPTypeView"), pnlTypeView, false, true, true, 1,
        [this](TKvDataList &l, QString &s, int &c, QString &i) { TypeViewAdapterData(l, s, c, i); }, nullptr,
        [this](QObject *r, TKvObject *p) { TypeViewItemClick(r, p); },
        OnRecordButtonClick<TOXAUnlineVIPTypeFrame>(
            [this](QObject *r, TOxaUnLineVIPType *p, int b) { TypeViewItemButtonClick(r, p, b); }));
    FUnLineVIPView = TKvListView::New(
        QStringLiteral("OXAVip_UnLineVIPView"), pnlVIPView, true, true, true, 0,
        [this](TKvDataList &l, QString &s, int &c, QString &i) { VipViewAdapterData(l, s, c, i); }, nullptr, nullptr,
        nullptr);
}

TOXAVip::~TOXAVip()
{
    // The views hold plain pointers to records owned by FTypes and FVips. Those members are
    // destroyed before the QWidget base class deletes its child widgets, so the pointers are
    // dropped here while the records still exist.
    FUnlineVIPTypeView->DataList().clear();
    FUnLineVIPView->DataList().clear();
}

void TOXAVip::resizeEvent(QResizeEvent *aEvent)
{
    TOXAModForm::resizeEvent(aEvent);
    // The panels are sized before the views, which copy their rectangles. With a width of 1000 and
    // buttons 90 wide, the upload button starts at 1000 - 12 - 90 = 898 and the query button at
    // 898 - 10 - 90 = 798. The member panel starts at 192, leaving a gap of 2 beside the type
    // panel.
    const QRect r = pnlBack->rect();
    pnlHead->setGeometry(0, 0, r.width(), 55);
    lblUpload->move(r.width() - 12 - lblUpload->width(), 10);
    lblRefresh->move(lblUpload->x() - 10 - lblRefresh->width(), 10);
    pnlLeft->setGeometry(0, 55, 190, r.height() - 55);
    pnlTypeView->setGeometry(0, 48, 190, pnlLeft->height() - 48);
    pnlVIPView->setGeometry(192, 55, r.width() - 192, r.height() - 55);
    FUnlineVIPTypeView->setGeometry(pnlTypeView->rect());
    FUnLineVIPView->setGeometry(pnlVIPView->rect());
    FUnlineVIPTypeView->AlignLayout();
    FUnLineVIPView->AlignLayout();
}

void TOXAVip::FormShow()
{
    TOXAModForm::FormShow();
    FUnlineVIPTypeView->Init<TOXAUnlineVIPTypeFrame>();
    FUnLineVIPView->Init<TOXAUnLineVIPFrame>();
}

void TOXAVip::LoadSkin()
{
    TOXAModForm::LoadSkin();
    SetBackColor(pnlHead, Skin().form_back);
    PaintButtons({lblRefresh, lblUpload});
}

void TOXAVip::tmrStartTimer()
{
    // A failure here shows a message and returns, so the base class start still runs and the lists
    // can load without the online types.
    LoadNetVipTypes();
    TOXAModForm::tmrStartTimer();
}

void TOXAVip::LoadNetVipTypes()
{
    QString erro;
    if (AppHelper->ECPVipTypeList(AppVar->Plat.id, FNetVipTypeList, erro) != 1)
        TkvLib::MsgBox(QStringLiteral("查询线上会员类别/等级失败：") + erro, KTitle);
}

void TOXAVip::RefreshData()
{
    TOXAModForm::RefreshData();
    // The type list goes first, since the member query reads its current row.
    FUnlineVIPTypeView->PageAdapter(1, true);
    FUnLineVIPView->PageAdapter(1, true);
}

void TOXAVip::lblRefreshClick()
{
    RefreshData();
}

void TOXAVip::TypeViewAdapterData(TKvDataList &aDataList, QString &, int &aRetCode, QString &aRetInfo)
{
    const auto log = [this](const QString &aLog) {
        Log(aLog, true);
    };
    // A query result of 0 or more counts as success; a negative one is a failure.
    LoadRecords<TOxaUnLineVIPTypeHelper>(
        [this](QString &aErro) { return AppDM->SoftGetVIPTypeList(aErro, qryVipType) >= 0; }, QString(), qryVipType,
        FTypes, aDataList, aRetCode, aRetInfo,
        {QStringLiteral("查询线下会员类别失败："), QStringLiteral("查询线下会员类别出错："),
         QStringLiteral("查询线下会员类别异常：")},
        log);
    if (aRetCode != 1)
        return;
    try {
        auto all = std::make_unique<TOxaUnLineVIPType>();
        all->type_no = KAllTypes;
        all->type_name = QStringLiteral("全部");
        // The view's list takes the plain pointer before the ownership moves into FTypes, because
        // all is null after the move. Both inserts go to the front, so the two containers keep the
        // same order.
        aDataList.insert(0, all.get());
        FTypes.insert(FTypes.begin(), std::move(all));
    } catch (const std::exception &e) {
        log(QStringLiteral("插入会员类型[全部]时出错：") + QString::fromUtf8(e.what()));
    }
}

void TOXAVip::TypeViewItemClick(QObject *, TKvObject *)
{
    // VipViewAdapterData picks up the clicked type as the current record, so no argument has to be
    // passed on.
    FUnLineVIPView->Adapter(true);
}

void TOXAVip::VipViewAdapterData(TKvDataList &aDataList, QString &, int &aRetCode, QString &aRetInfo)
{
    const TOxaUnLineVIPType *type = FUnlineVIPTypeView->CurrRecord<TOXAUnlineVIPTypeFrame>();
    // No current row and the row for all types both give an empty number, while a type numbered 01
    // is passed on as 01.
    const QString typeNo = type && type->type_no != KAllTypes ? type->type_no : QString();
    const QString like = edtLikeCode->text().trimmed();
    LoadRecords<TOxaUnLineVIPHelper>(
        [&](QString &aErro) { return AppDM->SoftGetVIPList(aErro, typeNo, like, qryVip) >= 0; }, QString(), qryVip,
        FVips, aDataList, aRetCode, aRetInfo,
        {QStringLiteral("查询线下会员失败："), QStringLiteral("查询线下会员出错："),
         QStringLiteral("查询线下会员异常：")},
        [this](const QString &aLog) { Log(aLog, true); });
}

void TOXAVip::SetNetType(QObject *aItem, TOxaUnLineVIPType *aType, const QString &aCode, const QString &aFailText)
{
    // The database write and the matching change of the record are handed over as separate
    // actions. The write counts as done when it returns 1. An empty aCode is how an unbinding is
    // stored.
    StoreRowBinding(
        qobject_cast<TKvListViewItem *>(aItem), aType, aFailText,
        [&](QString &aErro) { return AppDM->SoftSetVIPTypeNetType(aErro, aType->type_no, aCode) == 1; },
        [&] { aType->lv_code = aCode; });
}

void TOXAVip::TypeViewItemButtonClick(QObject *aItem, TOxaUnLineVIPType *type, int aButtonIdx)
{
    // The actions capture locals by reference, so they are valid only for the duration of this
    // call.
    BindingRowButton(
        type, aButtonIdx, QStringLiteral("选择的会员类别为空，请重新选择！"),
        [&] { SetNetType(aItem, type, QString(), QStringLiteral("解绑线下会员类型失败！")); },
        [&] {
            const QString code = type->lv_code;
            QString chosen;
            {
                // The dialog lives in this inner block, so the choice is copied to chosen and the
                // dialog is destroyed before the binding is stored.
                auto dlg = std::make_unique<TOXAVipTypeBindExt>(this);
                for (const auto &t : FNetVipTypeList.Flist) {
                    // The type number is kept as item data whatever the visible text is, so the
                    // choice can be read back without parsing. The comparison ignores case: a
                    // stored code vip1 preselects an entry VIP1.
                    dlg->cbbNetType->addItem(
                        code.isEmpty() ? t->Ftype_name : t->Ftype_no + QLatin1Char(' ') + t->Ftype_name, t->Ftype_no);
                    if (t->Ftype_no.compare(code, Qt::CaseInsensitive) == 0)
                        dlg->cbbNetType->setCurrentIndex(dlg->cbbNetType->count() - 1);
                }
                // QComboBox selects the first entry added to an empty box by itself. Clearing the
                // index makes the dialog refuse OK until the user has picked one.
                if (code.isEmpty())
                    dlg->cbbNetType->setCurrentIndex(-1);
                if (ShowDialog(dlg.get()) == 1 && dlg->cbbNetType->currentIndex() >= 0)
                    chosen = dlg->cbbNetType->currentData().toString();
            }
            // A cancelled dialog leaves the binding as it is, without writing it again.
            if (!chosen.isEmpty())
                SetNetType(aItem, type, chosen, QStringLiteral("绑定线下会员类型失败！"));
        });
}

void TOXAVip::lblUploadClick()
{
    // An inactive table means there is no query result, which gets a different message from a
    // query that found no rows.
    if (!qryVip.Active()) {
        TkvLib::MsgBox(QStringLiteral("请查询需要上传的线下会员！"), KTitle);
        return;
    }
    if (qryVip.RecordCount() == 0) {
        TkvLib::MsgBox(QStringLiteral("没有可以上传的线下会员，请查询！"), KTitle);
        return;
    }
    if (!TkvLib::MsgQuery(QStringLiteral("确定上传列表中的线下会员吗？"), QStringLiteral("询问")))
        return;
    SetButtonBusy(lblUpload, QStringLiteral("上传中..."));
    ShowHintPanel(QStringLiteral("正在上传线下会员，请稍候..."), 0);
    // Every way out restores the button and the hint panel.
    const std::unique_ptr<TOXAVip, void (*)(TOXAVip *)> restore(this, [](TOXAVip *aPage) {
        // Serves as the deleter of restore but does not delete the page. It runs when the function
        // is left, so after the closing message.
        aPage->HideHintPanel(true);
        SetButtonIdle(aPage->lblUpload);
    });
    QStringList failed;
    {
        const TKvDataList &list = FUnLineVIPView->DataList();
        const qsizetype n = list.size();
        for (qsizetype i = 0; i < n; ++i) {
            // The cast is unchecked and relies on this view holding TOxaUnLineVIP records alone.
            const auto *vip = static_cast<const TOxaUnLineVIP *>(list[i]);
            // Counted from 1, so the last member reads n/n.
            const QString text = QStringLiteral("上传会员：") + vip->vip_no + QLatin1Char(' ') + vip->vip_name +
                                 QLatin1Char('[') + QString::number(i + 1) + QLatin1Char('/') + QString::number(n) +
                                 QLatin1Char(']');
            ShowHintDetail(text + QStringLiteral("..."));
            QString erro;
            // A failed member is logged and its number remembered, and the loop goes on, so one
            // failure does not stop the rest.
            if (AppHelper->ECPVipUpload(AppVar->Plat.id, vip, erro)) {
                ShowHintDetail(text + QStringLiteral("成功."));
            } else {
                Log(QStringLiteral("上传会员[") + vip->vip_no + QStringLiteral("]失败：") + erro, true);
                failed.append(vip->vip_no);
                ShowHintDetail(text + QStringLiteral("失败！！\r\n") + erro);
            }
        }
        TkvLib::MsgBox(failed.isEmpty() ? QStringLiteral("当前线下会员列表全部上传成功。")
                                        : QStringLiteral("当前线下会员上传完成，其中上传失败的会员有：\r\n") +
                                              failed.join(QLatin1Char(',')),
                       KTitle);
    }
}

} // namespace vantora
