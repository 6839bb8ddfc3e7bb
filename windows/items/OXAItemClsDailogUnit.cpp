/*
 * Sets up the class list and the loop that the dialogs derived from it work with. The constructor
 * makes the left-hand list and leaves FRecView for the derived dialog to create. A click on a
 * class reloads FRecView, while a row button goes through ClsViewItemButtonClick to SetClsMap,
 * which stores the binding and updates the record in memory. RunTicked works through records by
 * index, counts the outcomes, and leaves FiResult at 1 once a record has succeeded, so that the
 * opener can tell that something changed.
 */
#include "windows/items/OXAItemClsDailogUnit.h"
#include "foundation/KvLibUtil.h"
#include "foundation/KvSkinUtil.h"
#include "foundation/ui/KvUiUtil.h"
#include "sync/AppHelperUtil.h"
#include "windows/items/OXAItemClsBindExtUnit.h"
#include "windows/items/OXAUploadItemClsFrameUnit.h"
#include "windows/listview/KvColorUtil.h"
#include "windows/listview/OXARowUtil.h"
#include "windows/main/OXAShopQueryUtil.h"

#include <QCheckBox>
#include <exception>
#include <memory>

namespace vantora {

namespace {
const QString KTitle = QStringLiteral("消息");
constexpr int KHeadHeight = 40;
constexpr int KClsWidth = 220;
} // namespace

TOXAItemClsDailog::TOXAItemClsDailog(const QString &aDefSelectedKey, QWidget *aParent)
    : TOXADailog(aParent)
    , FDefSelectedKey(aDefSelectedKey)
{
    SetClientSize(800, 520);
    // Measured after SetClientSize, because both panes are laid out from it. With an area 800
    // wide, the right pane starts at 222 and is 578 wide, which leaves a 2 px gap after the class
    // pane.
    const QSize area = pnlView->size();
    pnlHead = NewControl<QWidget>(pnlView, "pnlHead", {0, 0, area.width(), KHeadHeight});
    pnlClsView = new QWidget(pnlView);
    pnlClsView->setGeometry(0, KHeadHeight, KClsWidth, area.height() - KHeadHeight);
    pnlRecView = new QWidget(pnlView);
    pnlRecView->setGeometry(KClsWidth + 2, KHeadHeight, area.width() - KClsWidth - 2, area.height() - KHeadHeight);
    SetBackColor(pnlClsView, KViewBack);
    SetBackColor(pnlRecView, KViewBack);

    chkDefChecked =
        NewControl<QCheckBox>(pnlHead, "chkDefChecked", {area.width() - 100, 8, 92, 24}, QStringLiteral("默认全选"));
    // A missing key reads as 0 and leaves the box clear. setChecked does not emit clicked, so
    // restoring the state cannot reach chkDefCheckedClick while FRecView is still null.
    chkDefChecked->setChecked(TkvLib::IniRead(ConfigSection, FDefSelectedKey, 0).toInt() == 1);

    lblHint = NewControl<QLabel>(pnlBack, "lblHint", {12, lblOK->y(), lblOK->x() - 24, lblOK->height()});
    Anchor(lblHint, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);

    // Creating the list loads nothing; LoadClsView does that later. The callbacks just forward to
    // members, with the button callback typed to the class record through the row class.
    FUnLineClsView = TKvListView::New(
        QString(), pnlClsView, false, true, true, 1,
        [this](TKvDataList &l, QString &s, int &c, QString &i) { ClsViewAdapterData(l, s, c, i); }, nullptr,
        [this](QObject *r, TKvObject *p) { ClsViewItemClick(r, p); },
        OnRecordButtonClick<TOXAUploadItemClsFrame>(
            [this](QObject *r, TOxaUnLineItemClsMap *p, int b) { ClsViewItemButtonClick(r, p, b); }));
    connect(chkDefChecked, &QCheckBox::clicked, this, [this] { chkDefCheckedClick(); });
}

TOXAItemClsDailog::~TOXAItemClsDailog()
{
    // Child widgets are deleted by the QWidget base destructor, after the members of this class
    // are gone. Emptying the data lists first keeps the views from referring to records held by
    // FClsList. FRecView is tested because it stays null until a derived dialog sets it.
    if (FRecView)
        FRecView->DataList().clear();
    FUnLineClsView->DataList().clear();
}

void TOXAItemClsDailog::chkDefCheckedClick()
{
    // Before FInited is set the record list may not exist yet, so an early click changes just the
    // box.
    if (FInited)
        FRecView->CheckedAll(chkDefChecked->isChecked());
}

void TOXAItemClsDailog::ClsViewItemClick(QObject *, TKvObject *)
{
    // Neither argument is used: the data callback of the right-hand list has to find the chosen
    // class itself, for which CurrCls is there.
    ReloadView(FRecView);
    FRecView->SelectFirstListViewItem();
}

void TOXAItemClsDailog::LoadSkin()
{
    TOXADailog::LoadSkin();
    SetTextColor(lblHint, Skin().form_hint_font);
    SetBackColor(pnlHead, Skin().form_back);
}

void TOXAItemClsDailog::done(int aResult)
{
    // Stored as 1 or 0 because the constructor compares the value with 1.
    TkvLib::IniWrite(ConfigSection, FDefSelectedKey, chkDefChecked->isChecked() ? 1 : 0);
    TOXADailog::done(aResult);
}

TOxaUnLineItemClsMap *TOXAItemClsDailog::CurrCls() const
{
    // The row class named here has to be the one LoadClsView hands to Init.
    return FUnLineClsView->CurrRecord<TOXAUploadItemClsFrame>();
}

void TOXAItemClsDailog::LoadClsView()
{
    // Init tells the list its row class before Adapter fills it. As the final selection fires no
    // click, the right-hand list is not reloaded from here and needs its own load.
    FUnLineClsView->Init<TOXAUploadItemClsFrame>();
    FUnLineClsView->SetPageIndex(1);
    FUnLineClsView->Adapter(true);
    FUnLineClsView->SelectFirstListViewItem();
}

void TOXAItemClsDailog::ShowHint(const QString &aText)
{
    lblHint->setText(aText);
    // repaint draws at once instead of waiting for the event loop, so the text shows even while a
    // long operation holds the UI thread.
    lblHint->repaint();
}

void TOXAItemClsDailog::ReloadView(TKvListView *aView)
{
    aView->AdapterData();
    aView->PageAdapter(1, true);
}

void TOXAItemClsDailog::ClsViewAdapterData(TKvDataList &aDataList, QString &, int &aRetCode, QString &aRetInfo)
{
    // The merchant and shop are read once, before the query, so both arguments describe the same
    // moment.
    const QString mrch = CurrMrchId(), shop = CurrShopId();
    LoadRecords<TOxaUnLineItemClsMapHelper>(
        [&](QString &aErro) { return AppDM->GetUploadItemClsList(aErro, AppVar->Plat.id, mrch, shop, qryUnLineCls); },
        QString(), qryUnLineCls, FClsList, aDataList, aRetCode, aRetInfo,
        {QStringLiteral("查询商品类别失败："), QStringLiteral("查询商品类别出错："),
         QStringLiteral("查询商品类别出错：")},
        [this](const QString &aLog) { Log(aLog, true); });
}

void TOXAItemClsDailog::SetClsMap(QObject *aItem, TOxaUnLineItemClsMap *aCls, const QString &aCategoryId,
                                  const QString &aCategoryName, const QString &aClassifyId,
                                  const QString &aClassifyName, const QString &aFailText)
{
    // The write through AppDM and the change to the record in memory are handed over as two
    // separate steps, so that a write returning an error need not touch the record. Four empty
    // strings are how the caller asks for a binding to be removed.
    StoreRowBinding(
        qobject_cast<TKvListViewItem *>(aItem), aCls, aFailText,
        [&](QString &aErro) {
            return AppDM->SetItemClsMap(aErro, AppVar->Plat.id, CurrMrchId(), CurrShopId(), aCls->cls_no, aCategoryId,
                                        aCategoryName, aClassifyId, aClassifyName);
        },
        [&] {
            aCls->category_id = aCategoryId;
            aCls->category_name = aCategoryName;
            aCls->classify_id = aClassifyId;
            aCls->classify_name = aClassifyName;
        });
}

void TOXAItemClsDailog::ClsViewItemButtonClick(QObject *aItem, TOxaUnLineItemClsMap *cls, int aButtonIdx)
{
    BindingRowButton(
        cls, aButtonIdx, QStringLiteral("选择的商品类别为空，请重新选择！"),
        [&] {
            SetClsMap(aItem, cls, QString(), QString(), QString(), QString(),
                      QStringLiteral("线下商品类型解除对应失败！"));
        },
        [&] {
            // The choice is copied out so that the dialog is destroyed before SetClsMap starts
            // storing it.
            QString ids[4];
            bool chosen = false;
            {
                auto dlg = std::make_unique<TOXAItemClsBindExt>(this);
                // These two fields carry the current binding into the dialog and the new choice
                // back out. Unless the result is 1, nothing is copied and cls keeps its binding.
                dlg->FCategoryId = cls->category_id;
                dlg->FClassifyId = cls->classify_id;
                if (ShowDialog(dlg.get()) == 1) {
                    chosen = true;
                    ids[0] = dlg->FCategoryId;
                    ids[1] = dlg->FCategoryName;
                    ids[2] = dlg->FClassifyId;
                    ids[3] = dlg->FClassifyName;
                }
            }
            if (chosen)
                SetClsMap(aItem, cls, ids[0], ids[1], ids[2], ids[3],
                          QStringLiteral("线下商品类型对应线上商品类目和分组失败！"));
        });
}

void TOXAItemClsDailog::RunTicked(const TTickedRun &aTexts, qsizetype aCount,
                                  const std::function<QString(qsizetype)> &aLabel,
                                  const std::function<int(qsizetype, QString &)> &aOne, TKvListView *aView)
{
    const qsizetype n = aCount;
    ShowLoad(aTexts.LoadText);
    SetButtonBusy(lblOK, aTexts.BusyCaption);
    int ok = 0, failed = 0;
    // Every way out reloads the list (the records run are bound now and drop out) and gives the
    // OK label back.
    const auto finish = [&] {
        ReloadView(aView);
        HideLoad();
        // The total is the number ticked, not the number tried. With 5 ticked, 2 done, 1 failed
        // and the user stopping there, it reads 5, 2 and 1.
        ShowHint(aTexts.SummaryHead + QString::number(n) + QStringLiteral("个商品，成功：") + QString::number(ok) +
                 QStringLiteral("个，失败：") + QString::number(failed) + QStringLiteral("个"));
        SetButtonIdle(lblOK);
    };
    try {
        // j counts from 1 for the progress text, such as [1/5], while aLabel and aOne take indexes
        // from 0, hence j - 1.
        for (qsizetype j = 1; j <= n; ++j) {
            const QString label = aLabel(j - 1);
            const QString of = QString::number(j) + QLatin1Char('/') + QString::number(n);
            ShowLoadLog(aTexts.Doing + label + QLatin1Char('[') + of + QStringLiteral("]..."));
            QString erro;
            if (aOne(j - 1, erro) == 1) {
                // Set at the first success and not taken back by a later failure or a stop,
                // because the opener has to refresh even after a partial run.
                FiResult = 1;
                ++ok;
                ShowLoadLog(aTexts.Done + label + QStringLiteral("成功[") + of + QStringLiteral("]."));
                continue;
            }
            ++failed;
            ShowLoadLog(aTexts.Done + label + QStringLiteral("失败[") + of + QStringLiteral("]：") + erro);
            const QString text = aTexts.Done + label + QStringLiteral("失败：") + erro;
            // After the last record there is nothing left to continue with, so the text carries no
            // question and the answer is ignored.
            if (j == n) {
                TkvLib::MsgQuery(text, QStringLiteral("询问"));
                break;
            }
            if (!TkvLib::MsgQuery(text + QStringLiteral("\r\n是否继续？"), QStringLiteral("询问")))
                break;
        }
    } catch (const std::exception &e) {
        // An exception ends the run without trying the remaining records; it is logged and control
        // still reaches finish.
        Log(aTexts.Done + QStringLiteral("出错：") + QString::fromUtf8(e.what()), true);
    }
    // Must stay behind the loop: reloading the list may replace the records that aLabel and aOne
    // reach by index.
    finish();
}

} // namespace vantora
