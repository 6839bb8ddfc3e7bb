/*
 * Lets the operator pick an online category and an online group, each through a parent combo and a
 * child combo beside it. Both pairs run through LoadCombos, with a TComboPair naming the combos,
 * fields, query and current id. An empty parent id fills the parent combo, any other the child
 * combo. The refresh links download the data first and then reload both combos of their pair, and
 * lblOKClick stores the choice in the fields the caller reads.
 */
#include "windows/items/OXAItemClsBindExtUnit.h"
#include "foundation/KvLibUtil.h"
#include "foundation/KvSkinUtil.h"
#include "foundation/ui/KvUiUtil.h"
#include "sync/AppHelperUtil.h"
#include "windows/listview/KvColorUtil.h"
#include "windows/listview/OXARowUtil.h"
#include "windows/main/OXAShopQueryUtil.h"
#include "windows/shop/OXABranchBindExtUnit.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace vantora {

TOXAItemClsBindExt::TOXAItemClsBindExt(QWidget *aParent)
    : TOXADailog(aParent)
{
    setWindowTitle(QStringLiteral("线下商品类别对应线上类目和分组"));
    SetTitle(QStringLiteral("请选择"));
    SetClientSize(535, 296);
    lblOK->setText(QStringLiteral("确定"));
    // Builds one line of the form and hands the new controls back through the reference
    // parameters, so the members are set only after this has run for their line.
    const auto row = [this](const QString &aCaption, int aTop, QComboBox *&aParent, const char *aParentName,
                            QComboBox *&aChild, const char *aChildName, TKvLabel *&aRefresh, const char *aRefreshName) {
        auto *l = new QLabel(aCaption, pnlView);
        l->setGeometry(14, aTop, 104, 28);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        aParent = new QComboBox(pnlView);
        aParent->setObjectName(QString::fromLatin1(aParentName));
        aParent->setGeometry(120, aTop, 170, 28);
        aChild = new QComboBox(pnlView);
        aChild->setObjectName(QString::fromLatin1(aChildName));
        aChild->setGeometry(296, aTop, 170, 28);
        aRefresh = NewLinkLabel(pnlView, aRefreshName, QStringLiteral("刷新"), {472, aTop, 44, 28});
        WireLink(aRefresh);
    };
    row(QStringLiteral("线上商品类目："), 30, cbbPCategory, "cbbPCategory", cbbCategory, "cbbCategory",
        lblCategoryRefresh, "lblCategoryRefresh");
    row(QStringLiteral("线上商品分组："), 80, cbbPClassify, "cbbPClassify", cbbClassify, "cbbClassify",
        lblClassifyRefresh, "lblClassifyRefresh");
    lblHint = NewControl<QLabel>(pnlView, "lblHint", {120, 130, 396, 22}, QStringLiteral("提示信息..."));
    lblHint->hide();
    // Only the operator's choice of a parent fills the combo beside it.
    connect(cbbPCategory, &QComboBox::activated, this, [this] { cbbPCategoryChange(); });
    // Qt emits activated only on user interaction, so the selections LoadCombos makes in code do
    // not start a child load.
    connect(cbbPClassify, &QComboBox::activated, this, [this] { cbbPClassifyChange(); });
    connect(lblCategoryRefresh, &TKvLabel::Clicked, this, [this] { lblCategoryRefreshClick(); });
    connect(lblClassifyRefresh, &TKvLabel::Clicked, this, [this] { lblClassifyRefreshClick(); });
}

void TOXAItemClsBindExt::LoadSkin()
{
    TOXADailog::LoadSkin();
    SetTextColor(lblHint, Skin().form_hint_font);
    for (TKvLabel *l : {lblCategoryRefresh, lblClassifyRefresh})
        l->SetFontColor(Skin().button_defback);
}

void TOXAItemClsBindExt::ShowBindHint(const QString &aText)
{
    lblHint->setText(aText);
    lblHint->show();
}

// Loads only the parent combos. The parent of a preset binding is selected here, while its child
// combo is filled when the operator picks a parent or uses the refresh link.
void TOXAItemClsBindExt::RefreshData()
{
    TOXADailog::RefreshData();
    LoadCategoryCombos(QString());
    LoadClassifyCombos(QString());
}

// CurrentId is a reference to FCategoryId, not a copy, so the pair must not outlive the dialog.
// The callers build it for a single LoadCombos call.
TOXAItemClsBindExt::TComboPair TOXAItemClsBindExt::CategoryPair() const
{
    return {cbbPCategory,
            cbbCategory,
            "category_id",
            "category_name",
            "category_pid",
            "category_pname",
            FCategoryId,
            QStringLiteral("查询线上类目失败："),
            [](QString &aErro, const QString &aParentId, const QString &aId, TKvMemTable &aData) {
                return AppDM->GetCategoryList(aErro, AppVar->Plat.id, CurrMrchId(), aParentId, aId, aData);
            }};
}

// Groups are looked up by shop as well as by merchant, unlike the categories.
TOXAItemClsBindExt::TComboPair TOXAItemClsBindExt::ClassifyPair() const
{
    return {cbbPClassify,
            cbbClassify,
            "classify_id",
            "classify_name",
            "classify_pid",
            "classify_pname",
            FClassifyId,
            QStringLiteral("查询线上分组失败："),
            [](QString &aErro, const QString &aParentId, const QString &aId, TKvMemTable &aData) {
                return AppDM->GetClassifyList(aErro, AppVar->Plat.id, CurrMrchId(), CurrShopId(), aParentId, aId,
                                              aData);
            }};
}

// The first query fills one combo. For the parent combo a second query then finds the row of the
// current binding, because the binding holds only the child's id: with current id 12 and a row 12
// whose parent is 3, parent 3 gets selected.
void TOXAItemClsBindExt::LoadCombos(const TComboPair &aPair, const QString &aParentId, TKvMemTable &aQry)
{
    const auto field = [](const char *aName) {
        return QString::fromLatin1(aName);
    };
    // An id that is not in the combo changes nothing, which leaves the cleared selection in place.
    const auto select = [](QComboBox *aCombo, const QString &aId) {
        for (int i = 0; i < aCombo->count(); ++i)
            if (aCombo->itemData(i).toString() == aId) {
                aCombo->setCurrentIndex(i);
                return;
            }
    };
    QString erro;
    // The combo is cleared only after this query succeeds, so a failure keeps the entries it had.
    if (!aPair.Query(erro, aParentId, QString(), aQry)) {
        TkvLib::MsgBox(aPair.FailText + erro, QStringLiteral("消息"));
        return;
    }
    QComboBox *combo = aParentId.isEmpty() ? aPair.Parent : aPair.Child;
    // Keeps the combo silent towards connected slots while it is emptied, filled and preselected;
    // the signals come back when the function returns.
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (int r = 0; r < aQry.RecordCount(); ++r)
        combo->addItem(aQry.Value(r, field(aPair.NameField)).toString().trimmed(),
                       aQry.Value(r, field(aPair.IdField)).toString().trimmed());
    // Undoes Qt's own selection of the first entry, so that without a matching binding nothing
    // counts as chosen.
    combo->setCurrentIndex(-1);
    if (!aParentId.isEmpty()) {
        select(combo, aPair.CurrentId);
        return;
    }
    // Without a current id every row would match, and the first one's parent is no binding.
    if (aPair.CurrentId.isEmpty())
        return;
    // The star stands in the parent id's place because the parent is what is being looked for.
    // This overwrites aQry, whose rows are already copied into the combo.
    if (!aPair.Query(erro, QStringLiteral("*"), aPair.CurrentId, aQry)) {
        TkvLib::MsgBox(aPair.FailText + erro, QStringLiteral("消息"));
        return;
    }
    if (aQry.RecordCount() > 0)
        select(combo, aQry.Value(0, field(aPair.PidField)).toString().trimmed());
}

void TOXAItemClsBindExt::LoadCategoryCombos(const QString &aParentId)
{
    LoadCombos(CategoryPair(), aParentId, qryCgr);
}

void TOXAItemClsBindExt::LoadClassifyCombos(const QString &aParentId)
{
    LoadCombos(ClassifyPair(), aParentId, qryCls);
}

// An empty id would make LoadCombos reload the parents, so "no choice" needs a value of its own;
// with "-" the child combo is reloaded instead.
QString TOXAItemClsBindExt::ParentId(const QComboBox *aParent)
{
    const QString id = TOXABranchBindExt::ComboId(aParent);
    return aParent->currentIndex() < 0 ? QStringLiteral("-") : id;
}

void TOXAItemClsBindExt::cbbPCategoryChange()
{
    LoadCategoryCombos(ParentId(cbbPCategory));
}

void TOXAItemClsBindExt::cbbPClassifyChange()
{
    LoadClassifyCombos(ParentId(cbbPClassify));
}

// Shared course of both refresh links: download, reload the parents, then reload the children. A
// failed download leaves the combos as they were and shows its error in the hint.
void TOXAItemClsBindExt::Refresh(const QString &aLoadText, const std::function<bool(QString &)> &aDownload,
                                 const std::function<void(const QString &)> &aLoad, QComboBox *aParent,
                                 const QString &aDoneText)
{
    ShowLoad(aLoadText);
    QString erro;
    bool ok = false;
    // An exception derived from std::exception becomes an ordinary failure text, so HideLoad still
    // runs and the load display does not stay up.
    try {
        ok = aDownload(erro);
    } catch (const std::exception &e) {
        erro = QString::fromUtf8(e.what());
    }
    HideLoad();
    if (!ok) {
        ShowBindHint(erro);
        return;
    }
    aLoad(QString());
    // The parent is read after the first load, which rebuilt that combo and selected the parent of
    // the stored binding. A parent the operator had picked but not confirmed is therefore not
    // kept.
    aLoad(ParentId(aParent));
    ShowBindHint(aDoneText);
}

void TOXAItemClsBindExt::lblCategoryRefreshClick()
{
    Refresh(
        QStringLiteral("正在加载商品类目信息，请稍候..."),
        [](QString &aErro) { return AppHelper->ECPItemCategoryDownload(AppVar->Plat.id, CurrMrchId(), aErro); },
        [this](const QString &aParentId) { LoadCategoryCombos(aParentId); }, cbbPCategory,
        QStringLiteral("加载商品类目完成."));
}

void TOXAItemClsBindExt::lblClassifyRefreshClick()
{
    Refresh(
        QStringLiteral("正在加载商品分组信息..."),
        [](QString &aErro) {
            return AppHelper->ECPItemClassifyDownload(AppVar->Plat.id, CurrMrchId(), CurrShopId(), aErro);
        },
        [this](const QString &aParentId) { LoadClassifyCombos(aParentId); }, cbbPClassify,
        QStringLiteral("加载商品分组完成."));
}

void TOXAItemClsBindExt::lblOKClick()
{
    // Only the child combos are tested, since their entries are what gets stored. Both tests come
    // before the first assignment, so a refused click leaves the preset binding untouched.
    if (cbbCategory->currentIndex() < 0) {
        ShowBindHint(QStringLiteral("请选择线上商品类目！"));
        return;
    }
    if (cbbClassify->currentIndex() < 0) {
        ShowBindHint(QStringLiteral("请选择线上商品分组！"));
        return;
    }
    FCategoryId = TOXABranchBindExt::ComboId(cbbCategory);
    FCategoryName = TOXABranchBindExt::ComboName(cbbCategory);
    FClassifyId = TOXABranchBindExt::ComboId(cbbClassify);
    FClassifyName = TOXABranchBindExt::ComboName(cbbClassify);
    // The ids and names are already in place when the result is set and the dialog closes, so a
    // caller that sees 1 can read them.
    FiResult = 1;
    close();
}

} // namespace vantora
