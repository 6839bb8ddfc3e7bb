/*
 * Lets the operator pick an offline branch and then its warehouse, till and operator. RefreshData
 * preselects from the dialog's F fields, so those must be set before it runs, and lblOKClick
 * writes the choice back into the same fields. The last three lists depend on the chosen branch
 * and are reloaded when it changes. All queries share qryTmp, whose rows FillCombo copies into a
 * combo box before the next query overwrites them.
 */
#include "windows/shop/OXABranchBindExtUnit.h"
#include "foundation/KvLibUtil.h"
#include "foundation/ui/KvUiUtil.h"
#include "sync/AppDMUtil.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

namespace vantora {

namespace {
const QString KTitle = QStringLiteral("消息");
}

TOXABranchBindExt::TOXABranchBindExt(QWidget *aParent)
    : TOXADailog(aParent)
{
    SetTitle(QStringLiteral("绑定线下门店"));
    SetClientSize(394, 298);
    lblOK->setText(QStringLiteral("确定"));
    // Four rows spread evenly over the white panel, which ends above the footer with its buttons.
    constexpr int KRowHeight = 28;
    // Four rows have five gaps, counting those above and below. A panel 212 high gives (212 - 112)
    // / 5 = 20, so the rows start at 20, 68, 116 and 164.
    const int gap = (pnlView->height() - 4 * KRowHeight) / 5;
    const auto row = [this, gap](const QString &aCaption, const char *aName, int aIndex) {
        const int top = gap + aIndex * (KRowHeight + gap);
        auto *l = new QLabel(aCaption, pnlView);
        l->setGeometry(20, top, 90, KRowHeight);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *c = NewControl<QComboBox>(pnlView, aName, {116, top, pnlView->width() - 116 - 24, KRowHeight});
        return c;
    };
    cbbBranch = row(QStringLiteral("线下门店："), "cbbBranch", 0);
    cbbStore = row(QStringLiteral("仓库："), "cbbStore", 1);
    cbbPos = row(QStringLiteral("机号："), "cbbPos", 2);
    cbbOper = row(QStringLiteral("操作员："), "cbbOper", 3);
    // Only the operator's choice reloads the three lists, as the preselection loads them itself.
    connect(cbbBranch, &QComboBox::activated, this, [this] { cbbBranchChange(); });
}

// No selection gives an empty string, which lblOKClick takes as a missing choice.
QString TOXABranchBindExt::ComboId(const QComboBox *aCombo)
{
    return aCombo->currentIndex() < 0 ? QString() : aCombo->currentData().toString();
}

QString TOXABranchBindExt::ComboName(const QComboBox *aCombo)
{
    return aCombo->currentIndex() < 0 ? QString() : aCombo->currentText();
}

void TOXABranchBindExt::RefreshData()
{
    TOXADailog::RefreshData();
    LoadBranchCombo();
    if (FBranchNo.isEmpty())
        return;
    SelectComboById(cbbBranch, FBranchNo);
    // FillCombo leaves nothing selected, so an index still below 0 means the saved branch is not
    // in the list; its saved warehouse, till and operator are then not looked up.
    if (cbbBranch->currentIndex() < 0)
        return;
    // Each list is queried for the branch selected above and must be filled before its saved id
    // can be found in it.
    LoadWarehouseCombo();
    SelectComboById(cbbStore, FStoreNo);
    LoadPosCombo();
    SelectComboById(cbbPos, FPosNo);
    LoadOperCombo();
    SelectComboById(cbbOper, FOperId);
}

void TOXABranchBindExt::FillCombo(QComboBox *aCombo, const char *aNameField, const char *aIdField)
{
    const QSignalBlocker quiet(aCombo);
    aCombo->clear();
    for (int r = 0; r < qryTmp.RecordCount(); ++r)
        aCombo->addItem(qryTmp.Value(r, QString::fromLatin1(aNameField)).toString().trimmed(),
                        qryTmp.Value(r, QString::fromLatin1(aIdField)).toString().trimmed());
    // Adding to an empty combo box makes its first item current. Resetting the index forces a
    // deliberate choice; the blocker above keeps listeners from seeing the steps between.
    aCombo->setCurrentIndex(-1);
}

void TOXABranchBindExt::LoadBranchCombo()
{
    QString erro;
    if (AppDM->SoftGetBranchList(erro, qryTmp) < 0) {
        TkvLib::MsgBox(QStringLiteral("查询机构门店失败：") + erro, KTitle);
        return;
    }
    FillCombo(cbbBranch, "branch_name", "branch_no");
}

void TOXABranchBindExt::FillBranchPart(QComboBox *aCombo, const QString &aFailText,
                                       const std::function<int(QString &, const QString &, TKvMemTable &)> &aQuery,
                                       const char *aNameField, const char *aIdField)
{
    QString erro;
    // A negative result is a failure; zero rows is a valid answer and leaves the list empty.
    if (aQuery(erro, ComboId(cbbBranch), qryTmp) < 0) {
        TkvLib::MsgBox(aFailText + erro, KTitle);
        return;
    }
    FillCombo(aCombo, aNameField, aIdField);
}

void TOXABranchBindExt::LoadWarehouseCombo()
{
    FillBranchPart(
        cbbStore, QStringLiteral("查询门店仓库失败："),
        [](QString &e, const QString &b, TKvMemTable &q) { return AppDM->SoftGetStoreList(e, b, q, false); },
        "store_name", "store_no");
}

void TOXABranchBindExt::LoadPosCombo()
{
    FillBranchPart(
        cbbPos, QStringLiteral("查询门店机号失败："),
        [](QString &e, const QString &b, TKvMemTable &q) { return AppDM->SoftGetPosList(e, b, q); }, "pos_name",
        "pos_no");
}

void TOXABranchBindExt::LoadOperCombo()
{
    FillBranchPart(
        cbbOper, QStringLiteral("查询门店操作员失败："),
        [](QString &e, const QString &b, TKvMemTable &q) { return AppDM->SoftGetOperList(e, b, q); }, "oper_name",
        "oper_id");
}

// The first match wins, ignoring case. FillCombo trimmed the stored ids but aId is compared as
// given, and without a match the current selection stays.
void TOXABranchBindExt::SelectComboById(QComboBox *aCombo, const QString &aId)
{
    for (int i = 0; i < aCombo->count(); ++i)
        if (aCombo->itemData(i).toString().compare(aId, Qt::CaseInsensitive) == 0) {
            aCombo->setCurrentIndex(i);
            return;
        }
}

// Refilling clears the selection in each of the three lists, so lblOKClick asks for them again
// under the new branch.
void TOXABranchBindExt::cbbBranchChange()
{
    LoadWarehouseCombo();
    LoadPosCombo();
    LoadOperCombo();
}

void TOXABranchBindExt::lblOKClick()
{
    const struct
    {
        QComboBox *Combo;
        const char *Text;
    } checks[] = {{cbbBranch, "请选择线下机构门店！"},
                  {cbbStore, "请选择线下门店默认销售仓库！"},
                  {cbbPos, "请选择线下门店默认销售机号！"},
                  {cbbOper, "请选择线下门店默认收银员！"}};
    for (const auto &c : checks)
        if (ComboId(c.Combo).isEmpty()) {
            TkvLib::MsgBox(QString::fromUtf8(c.Text), KTitle);
            // The focus moves to the first combo box still lacking a choice, if it can take it.
            if (c.Combo->isEnabled() && c.Combo->isVisible())
                c.Combo->setFocus();
            return;
        }
    // Reached only when all four ids are present, so a refused confirmation leaves the previous
    // binding's fields unchanged.
    FBranchNo = ComboId(cbbBranch);
    FBranchName = ComboName(cbbBranch);
    FStoreNo = ComboId(cbbStore);
    FPosNo = ComboId(cbbPos);
    FOperId = ComboId(cbbOper);
    FOperName = ComboName(cbbOper);
    // Set before closing, so the result is already in place when the close is handled.
    FiResult = 1;
    close();
}

} // namespace vantora
