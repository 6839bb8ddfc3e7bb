// The synchronisation settings page and the member import page over the substitute back office
// and the scripted shop kind.
#include "tests/windows/ShopPagesFixture.h"
#include "windows/members/OXAUnLineVIPFrameUnit.h"
#include "windows/members/OXAUnlineVIPTypeFrameUnit.h"
#include "windows/members/OXAVipTypeBindExtUnit.h"
#include "windows/members/OXAVipUnit.h"
#include "windows/system/OXAConfigUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

using namespace vantora;
using ::testing::_;
using ::testing::Invoke;

// Takes literals only, since QStringLiteral builds the string at compile time. Run-time texts go
// through fromLatin1 or fromUtf8 instead.
#define S(x) QStringLiteral(x)

namespace {

// The page is a member and so is built before the constructor's body seeds the stores. It can
// learn of them only later, which is why each test begins with Open.
struct ShopConfigTest : windowstest::ShopPagesFixture
{
    TOXAConfig page;

    ShopConfigTest()
    {
        // Store 101 is bound to branch 01 and 102 to none, which gives the tests both paths. In
        // the store box 全部 takes index 0, so these two stand at 1 and 2.
        SeedStore(101, S("湖滨银泰店"), S("01"), S("0101"), S("101"), S("1101"));
        SeedStore(102, S("西溪印象城店"), QString());
    }
    QStringList Items(const QComboBox *aCombo)
    {
        QStringList items;
        for (int i = 0; i < aCombo->count(); ++i)
            items << aCombo->itemText(i);
        return items;
    }
};

} // namespace

TEST_F(ShopConfigTest, WithoutAStoredStoreAllStoresAreChosenAndNoBranch)
{
    Open(page);
    // The list stands in parentheses because the macro would otherwise take the commas between the
    // braces as separating its own arguments.
    EXPECT_EQ(Items(page.cbbPushItemStockStore), (QStringList{S("全部"), S("湖滨银泰店"), S("西溪印象城店")}));
    EXPECT_EQ(page.cbbPushItemStockStore->currentIndex(), 0);
    EXPECT_EQ(page.lblPushItemStockBranch->text(), S("未指定"));
    // The warehouses of an empty branch number, as the back office returns them, after the empty entry.
    QString erro;
    TKvMemTable all;
    // The expected number is asked of the same back office and not written down, so the check
    // holds whatever it returns for an empty branch.
    const int n = AppDM->SoftGetStoreList(erro, QString(), all, false);
    // A negative result counts as no warehouses, leaving just the empty entry: n = -1 expects 1
    // and n = 2 expects 3.
    EXPECT_EQ(page.cbbPushItemStockBranchStore->count(), 1 + qMax(n, 0));
    EXPECT_EQ(page.cbbPushItemStockBranchStore->currentText(), QString());
}

TEST_F(ShopConfigTest, ChoosingABoundStoreShowsItsBranchAndItsWarehouses)
{
    Open(page);
    // Setting the index fires the box's change signal, which is how the page comes to fill the
    // branch and the warehouses; the test calls no handler itself.
    page.cbbPushItemStockStore->setCurrentIndex(1);
    EXPECT_EQ(page.lblPushItemStockBranch->text(), S("东门店[01]"));
    EXPECT_EQ(Items(page.cbbPushItemStockBranchStore), (QStringList{QString(), S("0101"), S("0102")}));
    // Going from the bound store to the unbound one shows that the old branch name is replaced and
    // does not linger.
    page.cbbPushItemStockStore->setCurrentIndex(2);
    EXPECT_EQ(page.lblPushItemStockBranch->text(), S("未指定"));
}

// Follows the settings through the whole round: boxes to holders on saving, file to holders on
// loading, holders to boxes on opening another page.
TEST_F(ShopConfigTest, SavedSettingsReachTheHoldersAndComeBackFromTheFile)
{
    Open(page);
    page.chkAutoPullItem->setChecked(true);
    page.edtPullItemWaitTime->setValue(120);
    page.chkAutoPushItemStock->setChecked(true);
    page.edtAutoPushItemStockWaitTime->setValue(99999); // kept within 1 and 3600
    // The store goes before the warehouse, because choosing a store refills the warehouse box.
    // Index 1 is store 101, whose entries are empty, 0101 and 0102, so index 2 below means 0102.
    page.cbbPushItemStockStore->setCurrentIndex(1);
    page.cbbPushItemStockBranchStore->setCurrentIndex(2);
    page.cbbPushItemStockExpStyle->setCurrentIndex(3);
    page.edtPushItemStockExpValue->setText(S("0.85"));
    page.chkPushItemStockZeroFlag->setChecked(true);
    page.chkAutoPullOrder->setChecked(true);
    // Below the lower bound: 0 is raised and saved as 1, just as 99999 above comes down to 3600.
    page.edtPullOrderWaitTime->setValue(0);
    page.chkIsAutoSendOrderToSoft->setChecked(false);
    page.lblSaveClick();
    EXPECT_EQ(Boxes, QStringList{S("消息:保存设置完成！")});

    // Reads the holders at each call, so one expected list serves both after the save and after
    // the reload.
    const auto holders = [] {
        return QStringList{QString::number(AppVar->PullItemFlag.v()),
                           QString::number(AppVar->PullItemWaitTime.v()),
                           QString::number(AppVar->PushItemStockFlag.v()),
                           QString::number(AppVar->PushItemStockWaitTime.v()),
                           AppVar->PushItemStockStore.v(),
                           AppVar->PushItemStockBranchStore.v(),
                           QString::number(AppVar->PushItemStockExpStyle.v()),
                           QString::number(AppVar->PushItemStockExpValue.v()),
                           QString::number(AppVar->PushItemStockZeroFlag.v()),
                           QString::number(AppVar->PullOrderFlag.v()),
                           QString::number(AppVar->PullOrderWaitTime.v()),
                           AppVar->IsAutoSendOrderToSoft.v() ? S("1") : S("0")};
    };
    const QStringList expected{S("1"), S("120"),  S("1"), S("3600"), S("101"), S("0102"),
                               S("3"), S("0.85"), S("1"), S("1"),    S("1"),   S("0")};
    EXPECT_EQ(holders(), expected);

    // Read back from the file into fresh holders, and into a fresh page.
    AppVar->PullItemWaitTime.SetValue(1);
    AppVar->PushItemStockStore.SetValue(QString());
    AppVar->PushItemStockExpValue.SetValue(0);
    // The three holders just overwritten differ from the expected values, so the comparison passes
    // only if the load puts them back from the file.
    app->CfgCustLoad();
    EXPECT_EQ(holders(), expected);
    // A second page, since the first still has the chosen values in its boxes and would show them
    // even if opening read nothing.
    TOXAConfig again;
    Open(again);
    EXPECT_EQ(again.cbbPushItemStockStore->currentText(), S("湖滨银泰店"));
    EXPECT_EQ(again.lblPushItemStockBranch->text(), S("东门店[01]"));
    EXPECT_EQ(again.edtPullItemWaitTime->value(), 120);
    EXPECT_EQ(again.edtPushItemStockExpValue->text(), S("0.85"));
    // The style is stored as its index: the 3 saved above comes back as the entry 乘.
    EXPECT_EQ(again.cbbPushItemStockExpStyle->currentText(), S("乘"));
    EXPECT_FALSE(again.chkIsAutoSendOrderToSoft->isChecked());
}

// The holders start out filled, so the empty texts and the zero afterwards must come from the
// save.
TEST_F(ShopConfigTest, AllStoresAndTheEmptyWarehouseSaveEmptyTextsAndABadOperandSavesZero)
{
    AppVar->PushItemStockStore.SetValue(S("101"));
    AppVar->PushItemStockBranchStore.SetValue(S("0101"));
    AppVar->PushItemStockExpValue.SetValue(2);
    Open(page);
    // The entry 全部 is saved as an empty text and not as its caption. The warehouse is not touched
    // by the test, yet it must end up empty too, because 0101 belonged to the store given up.
    page.cbbPushItemStockStore->setCurrentIndex(0);
    // setText does not pass through the key filter, so a text that typing could not produce still
    // reaches the save. "1.2.3" is no number and is stored as 0.
    page.edtPushItemStockExpValue->setText(S("1.2.3"));
    page.lblSaveClick();
    EXPECT_EQ(AppVar->PushItemStockStore.v(), QString());
    EXPECT_EQ(AppVar->PushItemStockBranchStore.v(), QString());
    EXPECT_EQ(AppVar->PushItemStockExpValue.v(), 0.0);
}

TEST_F(ShopConfigTest, ASaveTheFileDoesNotTakeSaysWhichFileAndIsNotDone)
{
    Open(page);
    Boxes.clear();
    // Root writes through any mode in CI: the settings file's folder is a regular file instead.
    dir.WriteFile(S("blocker"), "not a folder");
    // The name is shared state that other code reads, so it is changed for the one save and put
    // back before anything is checked.
    const QString saved = ConfigFileName;
    ConfigFileName = S("blocker/") + saved;
    page.lblSaveClick();
    ConfigFileName = saved;
    // Exactly one box, with the full path of the file: the message that saving is complete must
    // not follow the failure.
    EXPECT_EQ(Boxes, QStringList{S("消息:保存设置失败，不能写入文件：") + dir.File(S("blocker/") + saved)});
}

// The filter is a static function of the text so far and the key, so no page or fixture is needed.
// It refuses a key that would give a third decimal or a second point: "12.5" takes 0 and becomes
// "12.50", which then takes no 1.
TEST(ShopConfigKeys, TheOperandTakesANumberWithAtMostTwoDecimals)
{
    const struct
    {
        const char *text;
        QChar key;
        // The control keys 8, 13 and 27 pass whatever the text is, even "12.50" or "x"; otherwise
        // a full box could not be corrected with backspace.
        bool passes;
    } cases[] = {
        {"", u'5', true},       {"12", u'.', true},        {"12.", u'5', true},        {"12.5", u'0', true},
        {"12.50", u'1', false}, {"12.50", u'.', false},    {"12.5", u'.', false},      {"1", u'a', false},
        {"1", u'-', false},     {"12.50", QChar(8), true}, {"12.50", QChar(13), true}, {"x", QChar(27), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TOXAConfig::edtPushItemStockExpValueKeyPress(QString::fromLatin1(c.text), c.key), c.passes)
            << c.text << " + " << int(c.key.unicode());
}

// ---- member import ------------------------------------------------------------------------------------------

namespace {

// Drives the member page with three online levels from the scripted shop kind and with types and
// members from the substitute back office.
struct ShopVipTest : windowstest::ShopPagesFixture
{
    TOXAVip page;

    ShopVipTest()
    {
        // A default and not an expectation, so tests that never ask for the types do not fail.
        // Returning 1 reports success.
        ON_CALL(*wp, GetVipTypeList(_, _)).WillByDefault(Invoke([](TOXAVipTypeList &aList, QString &) {
            // Only the first pair names its type; the braces after it are converted to the same
            // one. The order fixes the box indexes used below: LV1 at 0, LV2 at 1, LV3 at 2.
            for (const auto &[no, name] : {std::pair{"LV1", "普通会员"}, {"LV2", "银卡会员"}, {"LV3", "金卡会员"}}) {
                auto t = std::make_unique<TOXAVipType>();
                t->Ftype_no = QString::fromLatin1(no);
                t->Ftype_name = QString::fromUtf8(name);
                aList.Flist.push_back(std::move(t));
            }
            return 1;
        }));
    }
    void OpenWithTypes()
    {
        Open(page);
        page.tmrStartTimer(); // the online types first, then the lists
    }
    // The view can hold frames that are hidden or carry no record. Leaving them out makes the
    // index count the rows a user sees.
    QList<TKvListViewItem *> Shown(TKvListView *aView)
    {
        QList<TKvListViewItem *> rows;
        for (TKvListViewItem *r : aView->ItemFrames())
            if (r->isVisibleTo(aView) && r->Data)
                rows << r;
        return rows;
    }
    TOXAUnlineVIPTypeFrame *TypeRow(int i)
    {
        // Looked up anew at each call, as a reload may give the row other content. Past the end
        // value(i) yields null, so callers must be sure that the row exists. Row 0 is the entry
        // for all, hence row 1 is type 01 and row 3 is type 03.
        return static_cast<TOXAUnlineVIPTypeFrame *>(Shown(page.FUnlineVIPTypeView).value(i));
    }
    QStringList MemberNames()
    {
        QStringList names;
        for (TKvListViewItem *r : Shown(page.FUnLineVIPView))
            names << static_cast<TOXAUnLineVIPFrame *>(r)->lblName->text().trimmed();
        return names;
    }
    QString BoundLevel(const char *aTypeNo)
    {
        // Reads the table itself and not the page, so a level that is shown but was never written
        // does not pass. An unbound type gives an empty text.
        return bo.Rows(S("select lv_code from bo_viptype where type_no='%1'").arg(QString::fromLatin1(aTypeNo)))
            .Value(0, 0)
            .toString();
    }
};

} // namespace

TEST_F(ShopVipTest, TypesStartWithAllAndAChosenTypeListsItsMembers)
{
    OpenWithTypes();
    // Fatal, because rows 0 to 3 are used without a further check.
    ASSERT_GE(Shown(page.FUnlineVIPTypeView).size(), 4);
    EXPECT_EQ(TypeRow(0)->lblName->text(), S("* 全部 "));
    EXPECT_EQ(TypeRow(0)->lblNetType->text(), S("> 绑定的网店会员类型/等级"));
    EXPECT_EQ(TypeRow(1)->lblName->text(), S("01 普通会员 "));
    EXPECT_EQ(TypeRow(1)->lblNetType->text(), S("> "));
    EXPECT_EQ(TypeRow(1)->lblNetType->toolTip(), S("绑定的网店会员类型/等级："));
    EXPECT_EQ(TypeRow(3)->lblNetType->text(), S("> LV3"));
    EXPECT_EQ(MemberNames(), (QStringList{S("V0001 陈晓"), S("V0002 周杰"), S("V0003 林芳"), S("V0004 O'Neil 王")}));

    // Type 01 has two of the four members, so both a list left unfiltered and an emptied one would
    // fail. The quote in O'Neil must come through as well.
    TypeRow(1)->FrameClick();
    EXPECT_EQ(MemberNames(), (QStringList{S("V0001 陈晓"), S("V0004 O'Neil 王")}));
    EXPECT_FALSE(TypeRow(1)->lblBind->isHidden()); // the chosen row offers its buttons
    auto *member = static_cast<TOXAUnLineVIPFrame *>(Shown(page.FUnLineVIPView).value(0));
    EXPECT_EQ(member->lblbalance->text(), S("0.00"));
    EXPECT_EQ(member->lbltotal_amount->text(), S("1860.50"));
    EXPECT_EQ(member->lblpoints->text(), S("120"));

    // Going back to the entry for all must lift the filter and bring the four members back.
    TypeRow(0)->FrameClick();
    EXPECT_EQ(MemberNames().size(), 4);
}

TEST_F(ShopVipTest, BindingWritesTheChosenLevelAndUnbindingClearsItAtOnce)
{
    OpenWithTypes();
    QStringList offered;
    // Stands in for the modal dialog: the page hands the dialog over, the test presses its buttons
    // and returns its result. Nothing waits for a user.
    page.ShowDialog = [&](TOXAForm *aDialog) {
        auto *d = static_cast<TOXAVipTypeBindExt *>(aDialog);
        for (int i = 0; i < d->cbbNetType->count(); ++i)
            offered << d->cbbNetType->itemText(i);
        // Without a choice OK only shows the hint and the dialog stays usable, so the same one can
        // be completed below.
        d->lblOKClick(); // nothing chosen yet
        EXPECT_FALSE(d->lblHint->isHidden());
        EXPECT_EQ(d->lblHint->text(), S("请选择线上会员类型/等级！"));
        d->cbbNetType->setCurrentIndex(1);
        d->lblOKClick();
        return d->FiResult;
    };
    TypeRow(1)->lblBindClick();
    EXPECT_EQ(offered, (QStringList{S("普通会员"), S("银卡会员"), S("金卡会员")}));
    // Index 1 was chosen, so LV2 must be in the table, and the row must show it without a new
    // query.
    EXPECT_EQ(BoundLevel("01"), S("LV2"));
    EXPECT_EQ(TypeRow(1)->lblNetType->text(), S("> LV2"));

    TypeRow(1)->lblUnBindClick();
    EXPECT_EQ(BoundLevel("01"), QString());
    EXPECT_EQ(TypeRow(1)->lblNetType->text(), S("> "));
}

TEST_F(ShopVipTest, ACancelledBindingWritesNothing)
{
    OpenWithTypes();
    // -2 is no value that currentIndex returns, -1 already meaning no choice. If it is still there
    // at the end, the dialog never opened.
    int preselected = -2;
    QStringList offered;
    page.ShowDialog = [&](TOXAForm *aDialog) {
        auto *d = static_cast<TOXAVipTypeBindExt *>(aDialog);
        preselected = d->cbbNetType->currentIndex();
        offered << d->cbbNetType->itemText(0);
        d->lblNOClick();
        return d->FiResult;
    };
    // Opening the page has already sent batches that may well name the type table, so only those
    // sent after this count are searched.
    const int batchesBefore = int(bo.Batches().size());
    TypeRow(3)->lblBindClick(); // 03 is bound to LV3
    // The dialog opens on the level already bound: LV3 is the third entry, index 2.
    EXPECT_EQ(preselected, 2);
    EXPECT_EQ(offered, QStringList{S("LV1 普通会员")});
    for (const QString &b : bo.Batches().mid(batchesBefore))
        EXPECT_FALSE(b.contains(S("viptype"), Qt::CaseInsensitive)) << b.toStdString();
    EXPECT_EQ(BoundLevel("03"), S("LV3"));
}

TEST_F(ShopVipTest, UploadGoesOnPastAFailedMemberAndNamesItAtTheEnd)
{
    OpenWithTypes();
    QStringList sent;
    // Four calls are required although the second fails: an upload that stopped at V0002 would
    // make only two.
    EXPECT_CALL(*wp, VipAdd(_, _)).Times(4).WillRepeatedly(Invoke([&](TOXAVipInfo *aVip, QString &aErro) {
        sent << aVip->Fcard_no;
        // One member in the middle fails, so there are successes both before and after it. 0 with
        // a text in aErro is how the call reports failure.
        if (aVip->Fcard_no == S("V0002")) {
            aErro = S("手机号已被占用");
            return 0;
        }
        return 1;
    }));
    page.lblUploadClick();
    EXPECT_EQ(sent, (QStringList{S("V0001"), S("V0002"), S("V0003"), S("V0004")}));
    // First the question, then one summary that lists the failed card number. The failure itself
    // opens no box, as that would halt the run at each bad member.
    EXPECT_EQ(Boxes, (QStringList{S("询问?确定上传列表中的线下会员吗？"),
                                  S("消息:当前线下会员上传完成，其中上传失败的会员有：\r\nV0002")}));
    // The progress counts from 1 to n.
    EXPECT_EQ(page.lblHintDetail->text(), S("上传会员：V0004 O'Neil 王[4/4]成功."));
    // The button has its caption back and can be pressed again, even though one member failed.
    EXPECT_EQ(page.lblUpload->text(), S("上传"));
    EXPECT_TRUE(page.lblUpload->isEnabled());
}

TEST_F(ShopVipTest, UploadAsksForAQueryFirstAndStopsWhenNotConfirmed)
{
    // The page has not been opened yet, so there is nothing to upload: it asks for a query and
    // does not reach the question.
    page.lblUploadClick();
    EXPECT_EQ(Boxes, QStringList{S("消息:请查询需要上传的线下会员！")});
    OpenWithTypes();
    Boxes.clear();
    // The fixture now answers no, so the question has to be the only box and no member may be
    // sent.
    QueryAnswer = false;
    // Set before the click, since gMock needs its expectations in place before the calls they
    // judge.
    EXPECT_CALL(*wp, VipAdd(_, _)).Times(0);
    page.lblUploadClick();
    EXPECT_EQ(Boxes, QStringList{S("询问?确定上传列表中的线下会员吗？")});
}
