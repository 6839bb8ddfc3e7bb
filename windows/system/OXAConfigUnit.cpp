/*
 * Builds the settings page in the constructor, copies the stored values from AppVar into its
 * controls in RefreshData, and copies them back in lblSaveClick, which then has AppHelper write
 * them out. The chosen store drives two dependent controls: cbbPushItemStockStoreChange shows the
 * branch bound to that store and refills the warehouse list through FillBranchStores. The store
 * query and the warehouse query share qryTmp, so the store rows have to be read completely before
 * the change handler runs. Keys typed into the operand edit pass through eventFilter first.
 */
#include "windows/system/OXAConfigUnit.h"
#include "foundation/KvLibUtil.h"
#include "foundation/KvSkinUtil.h"
#include "foundation/ui/KvUiUtil.h"
#include "sync/AppHelperUtil.h"
#include "windows/listview/OXARowUtil.h"
#include "windows/main/OXAShopQueryUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

namespace vantora {

namespace {
const QString KTitle = QStringLiteral("消息");
// The id part of a store entry: store id, bound branch number and branch name.
enum { KStoreId, KBranchNo, KBranchName };

// With no current entry this gives an empty list, which Item turns into empty strings, so callers
// need no check of their own.
QStringList StoreIdPart(const QComboBox *aCombo)
{
    return aCombo->currentIndex() < 0 ? QStringList() : aCombo->currentData().toStringList();
}
// Entries may carry fewer parts than the enum names: the "全部" entry has only an id, so asking it
// for the branch number gives an empty string. Trimming also turns its id of one blank into an
// empty string.
QString Item(const QStringList &aPart, int aIndex)
{
    return aIndex < aPart.size() ? aPart[aIndex].trimmed() : QString();
}
} // namespace

TOXAConfig::TOXAConfig(QWidget *aParent)
    : TOXAModForm(aParent)
{
    SetTitle(QStringLiteral("系统设置"));
    QWidget *p = pnlBack;
    lblHead = NewRowLabel(p, "lblHead", {30, 14, 200, 30}, 13);
    lblHead->setText(QStringLiteral("系统设置"));
    const auto check = [p](const char *aName, const QString &aText, int aLeft, int aTop) {
        auto *c = NewControl<QCheckBox>(p, aName, {aLeft, aTop, 240, 26}, aText);
        return c;
    };
    const auto caption = [p](const QString &aText, int aLeft, int aTop, int aWidth) {
        auto *l = new QLabel(aText, p);
        l->setGeometry(aLeft, aTop, aWidth, 26);
        return l;
    };
    // One interval row: caption, spin box and unit label at fixed columns. The spin box clamps to
    // 1 to 3600, so a stored 0 is shown as 1 and is saved as 1 the next time.
    const auto interval = [&](const char *aName, int aTop) {
        caption(QStringLiteral("间隔时间："), 300, aTop, 72);
        auto *e = new QSpinBox(p);
        e->setObjectName(QString::fromLatin1(aName));
        e->setRange(1, 3600);
        e->setGeometry(372, aTop, 80, 26);
        caption(QStringLiteral("秒"), 458, aTop, 30);
        return e;
    };
    const auto combo = [p](const char *aName, int aLeft, int aTop, int aWidth) {
        auto *c = NewControl<QComboBox>(p, aName, {aLeft, aTop, aWidth, 26});
        return c;
    };

    chkAutoPullItem = check("chkAutoPullItem", QStringLiteral("自动同步下载线上商品"), 40, 60);
    edtPullItemWaitTime = interval("edtPullItemWaitTime", 60);
    chkAutoPushItemStock = check("chkAutoPushItemStock", QStringLiteral("线下库存自动到网店"), 40, 100);
    edtAutoPushItemStockWaitTime = interval("edtAutoPushItemStockWaitTime", 100);
    caption(QStringLiteral("同步网店："), 64, 136, 72);
    cbbPushItemStockStore = combo("cbbPushItemStockStore", 136, 136, 220);
    caption(QStringLiteral("线下门店："), 372, 136, 72);
    lblPushItemStockBranch = NewRowLabel(p, "lblPushItemStockBranch", {444, 136, 220, 26});
    caption(QStringLiteral("线下仓库："), 64, 170, 72);
    cbbPushItemStockBranchStore = combo("cbbPushItemStockBranchStore", 136, 170, 220);
    caption(QStringLiteral("同步规则："), 64, 204, 72);
    caption(QStringLiteral("商品库存"), 136, 204, 62);
    cbbPushItemStockExpStyle = combo("cbbPushItemStockExpStyle", 202, 204, 54);
    // The position in this list is the value that is stored: 0 for no rule, 1 加, 2 减, 3 乘, 4 除.
    // Reordering the entries would change the meaning of settings already saved.
    cbbPushItemStockExpStyle->addItems(
        {QString(), QStringLiteral("加"), QStringLiteral("减"), QStringLiteral("乘"), QStringLiteral("除")});
    edtPushItemStockExpValue =
        NewControl<QLineEdit>(p, "edtPushItemStockExpValue", {262, 204, 94, 26}, QStringLiteral("0.00"));
    // The filter lets this form see each key press before the edit does and drop the ones that
    // don't fit a number.
    edtPushItemStockExpValue->installEventFilter(this);
    chkPushItemStockZeroFlag = check("chkPushItemStockZeroFlag", QStringLiteral("同步零/负库存商品"), 372, 204);
    chkAutoPullOrder = check("chkAutoPullOrder", QStringLiteral("自动同步下载线上订单"), 40, 250);
    edtPullOrderWaitTime = interval("edtPullOrderWaitTime", 250);
    chkIsAutoSendOrderToSoft = check("chkIsAutoSendOrderToSoft", QStringLiteral("完成的订单自动转入收银系统"), 40, 290);
    chkIsAutoSendOrderToSoft->resize(300, 26);
    lblSave = NewLabelButton(p, "lblSave", QStringLiteral("保存设置"), {40, 340, 120, 36});
    connect(lblSave, &TKvLabel::Clicked, this, [this] { lblSaveClick(); });
    lblConfig = NewRowLabel(p, "lblConfig", {40, 390, 700, 70}, 9, KRowGrey);
    lblConfig->setText(
        QStringLiteral("库存自动同步说明：\r\n  1、若选择了网店则只同步这个网店，否则循序同步所有网店\r\n"
                       "  2、若选择了仓库则只同步该仓库库存，否则按门店对应的仓库库存同步"));
    // Fires for changes made by the user as well as by code, which is why RefreshData silences the
    // combo while filling it.
    connect(cbbPushItemStockStore, &QComboBox::currentIndexChanged, this, [this] { cbbPushItemStockStoreChange(); });
}

void TOXAConfig::LoadSkin()
{
    TOXAModForm::LoadSkin();
    PaintButtons({lblSave});
}

void TOXAConfig::RefreshData()
{
    TOXAModForm::RefreshData();
    chkAutoPullItem->setChecked(AppVar->PullItemFlag.v() == 1);
    chkAutoPushItemStock->setChecked(AppVar->PushItemStockFlag.v() == 1);
    chkAutoPullOrder->setChecked(AppVar->PullOrderFlag.v() == 1);
    edtPullItemWaitTime->setValue(AppVar->PullItemWaitTime.v());
    edtAutoPushItemStockWaitTime->setValue(AppVar->PushItemStockWaitTime.v());
    edtPullOrderWaitTime->setValue(AppVar->PullOrderWaitTime.v());
    chkIsAutoSendOrderToSoft->setChecked(AppVar->IsAutoSendOrderToSoft.v());

    const QString stored = AppVar->PushItemStockStore.v();
    {
        // Clearing the list, adding the first entry and restoring the selection can each change
        // the current index. Unblocked, each change would run the warehouse query, and that query
        // reuses qryTmp.
        const QSignalBlocker quiet(cbbPushItemStockStore);
        cbbPushItemStockStore->clear();
        // The first entry stands for all stores. Its blank id is trimmed to an empty string on
        // saving, and an empty stored id selects this entry again.
        cbbPushItemStockStore->addItem(QStringLiteral("全部"), QStringList{QStringLiteral(" ")});
        QString erro;
        // A negative result is an error and is reported; zero simply leaves "全部" as the only
        // entry.
        const int n = AppDM->GetStoreList(erro, AppVar->Plat.id, CurrMrchId(), CurrShopId(), qryTmp);
        if (n > 0) {
            for (int r = 0; r < qryTmp.RecordCount(); ++r) {
                // The id goes through a number so that its text is plain digits: a field delivered
                // as 1024.0 becomes "1024". The comparison with the stored id relies on this form.
                const QString id = QString::number(qRound64(qryTmp.Value(r, QStringLiteral("store_id")).toDouble()));
                const QString branchNo = qryTmp.Value(r, QStringLiteral("branch_no")).toString().trimmed();
                const QString branchName = qryTmp.Value(r, QStringLiteral("branch_name")).toString().trimmed();
                cbbPushItemStockStore->addItem(qryTmp.Value(r, QStringLiteral("store_name")).toString(),
                                               QStringList{id, branchNo, branchName});
                if (id.compare(stored, Qt::CaseInsensitive) == 0 && !branchNo.isEmpty())
                    lblPushItemStockBranch->setText(branchName + QLatin1Char('[') + branchNo + QLatin1Char(']'));
            }
        } else if (n < 0) {
            TkvLib::MsgBox(QStringLiteral("查询店铺门店失败：") + erro, KTitle);
        }
        // Falls back to "全部" when nothing is stored or the stored store is no longer in the list.
        // The search starts at 1 because entry 0 is "全部" itself.
        int chosen = 0;
        for (int i = 1; i < cbbPushItemStockStore->count() && !stored.isEmpty(); ++i)
            if (Item(cbbPushItemStockStore->itemData(i).toStringList(), KStoreId)
                    .compare(stored, Qt::CaseInsensitive) == 0) {
                chosen = i;
                break;
            }
        cbbPushItemStockStore->setCurrentIndex(chosen);
    }
    cbbPushItemStockExpStyle->setCurrentIndex(AppVar->PushItemStockExpStyle.v());
    edtPushItemStockExpValue->setText(QString::number(AppVar->PushItemStockExpValue.v()));
    chkPushItemStockZeroFlag->setChecked(AppVar->PushItemStockZeroFlag.v() == 1);
    // Called directly because the combo's signals were blocked above; the branch label and the
    // warehouse list would otherwise not follow the restored store.
    cbbPushItemStockStoreChange();
}

// Brings the branch label and warehouse list in line with the current store. A store without a
// bound branch, like "全部", shows "未指定" and passes an empty branch number on.
void TOXAConfig::cbbPushItemStockStoreChange()
{
    const QStringList part = StoreIdPart(cbbPushItemStockStore);
    const QString branchNo = Item(part, KBranchNo);
    lblPushItemStockBranch->setText(branchNo.isEmpty()
                                        ? QStringLiteral("未指定")
                                        : Item(part, KBranchName) + QLatin1Char('[') + branchNo + QLatin1Char(']'));
    FillBranchStores(branchNo);
    cbbPushItemStockBranchStore->setCurrentIndex(0);
}

// Overwrites qryTmp, so no caller may still be reading rows from it.
void TOXAConfig::FillBranchStores(const QString &aBranchNo)
{
    cbbPushItemStockBranchStore->clear();
    // The blank first entry means no particular warehouse. It is added before the query, so it is
    // there even when the query fails.
    cbbPushItemStockBranchStore->addItem(QString());
    QString erro;
    const int n = AppDM->SoftGetStoreList(erro, aBranchNo, qryTmp, false);
    if (n < 0) {
        TkvLib::MsgBox(QStringLiteral("查询线下门店仓库失败：") + erro, KTitle);
        return;
    }
    for (int r = 0; r < qryTmp.RecordCount(); ++r)
        cbbPushItemStockBranchStore->addItem(qryTmp.Value(r, QStringLiteral("store_no")).toString().trimmed());
}

bool TOXAConfig::edtPushItemStockExpValueKeyPress(const QString &aText, QChar aKey)
{
    const ushort k = aKey.unicode();
    // These control characters must be let through before the digit test, which would refuse them.
    if (k == 8 || k == 13 || k == 27)
        return true;
    if (aKey != QLatin1Char('.') && !(aKey >= QLatin1Char('0') && aKey <= QLatin1Char('9')))
        return false;
    const qsizetype point = aText.indexOf(QLatin1Char('.'));
    if (aKey == QLatin1Char('.') && point >= 0)
        return false;
    // Counts the characters behind the point: "1.5" has 3 - 1 - 1 = 1, so another digit fits,
    // while "1.50" has 2 and takes no more. Without a point the length is not limited.
    return point < 0 || aText.size() - point - 1 < 2;
}

bool TOXAConfig::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aWatched == edtPushItemStockExpValue && aEvent->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(aEvent);
        const QString text = key->text();
        // Keys that produce no text, such as the arrows, skip the check. Returning true swallows a
        // refused key before the edit receives it.
        if (text.size() == 1 && !edtPushItemStockExpValueKeyPress(edtPushItemStockExpValue->text(), text[0]))
            return true;
    }
    return TOXAModForm::eventFilter(aWatched, aEvent);
}

// Moves all the values into AppVar first and writes the file last, so after a failed write AppVar
// still holds the new values while the user sees the error.
void TOXAConfig::lblSaveClick()
{
    AppVar->PullItemFlag.SetValue(chkAutoPullItem->isChecked() ? 1 : 0);
    AppVar->PullItemWaitTime.SetValue(edtPullItemWaitTime->value());
    AppVar->PushItemStockFlag.SetValue(chkAutoPushItemStock->isChecked() ? 1 : 0);
    AppVar->PushItemStockWaitTime.SetValue(edtAutoPushItemStockWaitTime->value());
    AppVar->PushItemStockStore.SetValue(Item(StoreIdPart(cbbPushItemStockStore), KStoreId));
    AppVar->PushItemStockBranchStore.SetValue(cbbPushItemStockBranchStore->currentText());
    // A combo without a selection reports -1, which is stored as 0, no rule.
    AppVar->PushItemStockExpStyle.SetValue(qMax(0, cbbPushItemStockExpStyle->currentIndex()));
    bool ok = false;
    const double operand = edtPushItemStockExpValue->text().trimmed().toDouble(&ok);
    // Text that is not a number, such as an empty edit or a lone point, is stored as 0.
    AppVar->PushItemStockExpValue.SetValue(ok ? operand : 0.0);
    AppVar->PushItemStockZeroFlag.SetValue(chkPushItemStockZeroFlag->isChecked() ? 1 : 0);
    AppVar->PullOrderFlag.SetValue(chkAutoPullOrder->isChecked() ? 1 : 0);
    AppVar->PullOrderWaitTime.SetValue(edtPullOrderWaitTime->value());
    AppVar->IsAutoSendOrderToSoft.SetValue(chkIsAutoSendOrderToSoft->isChecked());
    if (!AppHelper->CfgCustSave()) {
        const QString text = QStringLiteral("保存设置失败，不能写入文件：") + TkvLib::IniFileName();
        TkvLib::Log(text, true, 3);
        TkvLib::MsgBox(text, KTitle);
        return;
    }
    TkvLib::MsgBox(QStringLiteral("保存设置完成！"), KTitle);
}

} // namespace vantora
