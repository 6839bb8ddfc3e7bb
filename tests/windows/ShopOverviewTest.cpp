// The shop overview page with its branch binding and pickup-site dialogs, over the substitute back
// office and the scripted shop kind.
#include "tests/windows/ShopPagesFixture.h"
#include "windows/shop/OXABranchBindExtUnit.h"
#include "windows/shop/OXAOViewUnit.h"
#include "windows/shop/OXAPicksiteFrameUnit.h"
#include "windows/shop/OXAPicksiteUnit.h"
#include "windows/shop/OXAShopFrameUnit.h"

#include <QComboBox>

using namespace vantora;
using ::testing::_;
using ::testing::DoAll;
using ::testing::Return;
using ::testing::SetArgReferee;

// Takes string literals only, since QStringLiteral builds its data at compile time. Values that
// arrive as const char * go through QString::fromLatin1 or fromUtf8 instead.
#define S(x) QStringLiteral(x)

namespace {

// Each test seeds its rows first and then calls Open(page), because Open runs RefreshData and the
// page shows what the tables hold at that moment. Later changes are made through the page's own
// handlers, with ShowDialog replaced by a lambda wherever a dialog would come up.
struct ShopOverviewTest : windowstest::ShopPagesFixture
{
    // Built after the ShopPagesFixture base, so the message box handlers, skin and open connection
    // are in place when the page's constructor runs. It is also destroyed before the base takes
    // the handlers away again.
    TOXAOView page;

    // Collects the frames that are shown and carry a record, in view order; a frame without Data
    // is skipped. isVisibleTo asks about visibility relative to the list, so the result does not
    // depend on the window itself being on screen. The cast is unchecked and relies on the list
    // holding TOXAShopFrame items.
    QList<TOXAShopFrame *> Rows()
    {
        QList<TOXAShopFrame *> rows;
        for (TKvListViewItem *r : page.FShopView->ItemFrames())
            if (r->isVisibleTo(page.FShopView) && r->Data)
                rows << static_cast<TOXAShopFrame *>(r);
        return rows;
    }
    // The dialog as the operator fills it: a branch picked from the list, then its first
    // warehouse, POS number and cashier.
    static void Choose(TOXABranchBindExt *aDialog, const QString &aBranchNo)
    {
        // The order matters: cbbBranchChange resets the dependent combos for the new branch, so
        // index 0 can be picked in them only afterwards. An unknown number makes findData return
        // -1, which leaves no branch selected.
        aDialog->cbbBranch->setCurrentIndex(aDialog->cbbBranch->findData(aBranchNo));
        aDialog->cbbBranchChange();
        for (QComboBox *c : {aDialog->cbbStore, aDialog->cbbPos, aDialog->cbbOper})
            c->setCurrentIndex(0);
    }
    // Reads the six bound values as one string split by '|': branch number and name, warehouse,
    // POS number, cashier id and name. The query goes by store_id alone, so a test must not reuse
    // an id under two shops. Without a matching row the result is empty.
    QString StoreBinding(qint64 aStoreId)
    {
        return Rows(S("select branch_no||'|'||branch_name||'|'||branch_store_no||'|'||branch_jh_no||'|'||"
                      "branch_oper_id||'|'||branch_oper_name from ecp_t_store where store_id=%1")
                        .arg(aStoreId))
            .value(0);
    }
    using AppHelperFixture::Rows;
};

} // namespace

TEST_F(ShopOverviewTest, ListsTheStoresOfTheCurrentShopWithTheirBinding)
{
    SeedStore(101, S("湖滨银泰店"), S("01"), S("0101"), S("101"), S("1101"));
    // Warehouse, POS and cashier without a branch still count as unbound.
    SeedStore(102, S("西溪印象城店"), QString(), S("0201"), S("201"), S("1201"));
    // Fully bound but under another shop, so it must not add a third row.
    SeedStore(201, S("别家店铺的门店"), S("02"), S("0201"), S("201"), S("1201"), S("other-shop"));
    Open(page);

    const QList<TOXAShopFrame *> rows = Rows();
    // An ASSERT, because the lines below index rows[0] and rows[1] directly.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->lblName->text(), S("[101] 湖滨银泰店 "));
    EXPECT_EQ(rows[0]->lblAddr->text(), S("浙江省 杭州市 上城区 解放路101号 "));
    EXPECT_EQ(rows[0]->lblBranchInfo->text(), S("01 东门店 "));
    EXPECT_EQ(rows[0]->lblStore->text(), S("0101 "));
    EXPECT_EQ(rows[0]->lblOper->text(), S("1101 收银员 "));
    EXPECT_TRUE(rows[0]->lblUnBind->text().isEmpty());
    EXPECT_FALSE(rows[0]->imgStore->isHidden());

    EXPECT_EQ(rows[1]->lblUnBind->text(), S("未绑定"));
    for (QLabel *l : {rows[1]->lblBranchInfo, rows[1]->lblStore, rows[1]->lblPos, rows[1]->lblOper})
        EXPECT_TRUE(l->text().isEmpty()) << l->objectName().toStdString();
    // isHidden reports the widget's own hidden flag, whereas isVisible would also depend on its
    // parents.
    for (QLabel *i : {rows[1]->imgStore, rows[1]->imgPos, rows[1]->imgOper})
        EXPECT_TRUE(i->isHidden());
    EXPECT_FALSE(rows[1]->imgBind->isHidden());
}

TEST_F(ShopOverviewTest, CountersCountTodayOfTheCurrentShopOnly)
{
    // Today is 2024-03-01, 09:30.
    const auto order = [this](const char *aNo, const QString &aShop, int aStatus, int aDelivery, const char *aDate,
                              const char *aReceived, const char *aRefundNo) {
        // Each arg call fills the lowest numbered places still open, so the chain must follow the
        // column order: %1, then %2 to %4, %5, %6, and %7 to %9. The two dates bring their own
        // quotes because a missing one has to be a bare null.
        bo.Seed(S("insert into ecp_t_order(soft_id,plat_id,mrch_id,shop_id,store_id,order_no,order_status,"
                  "delivery_status,order_date,receiver_date,soft_refund_no) values(%1,16,'%2','%3',0,'%4',%5,%6,%7,%8,"
                  "'%9')")
                    .arg(KSoftId)
                    .arg(MrchId(), aShop, QString::fromLatin1(aNo))
                    .arg(aStatus)
                    .arg(aDelivery)
                    .arg(aDate ? S("'") + QString::fromLatin1(aDate) + S("'") : S("null"),
                         aReceived ? S("'") + QString::fromLatin1(aReceived) + S("'") : S("null"),
                         QString::fromLatin1(aRefundNo)));
    };
    const QString shop = ShopId();
    order("A1", shop, 1, 0, "2024-03-01 08:00:00", nullptr, "");               // placed today, to deliver
    order("A2", shop, 1, 0, "2024-02-28 18:00:00", nullptr, "");               // to deliver
    order("A3", shop, 2, 2, "2024-02-29 10:00:00", "2024-03-01 09:00:00", ""); // completed today
    order("A4", shop, 3, 1, "2024-03-01 07:00:00", nullptr, "TH0001");         // placed and refunded today
    order("A5", shop, 2, 2, "2024-03-01 06:00:00", "2024-02-29 20:00:00", ""); // placed today, completed before
    for (const char *no : {"B1", "B2", "B3"})                                  // the same under another shop
        order(no, S("other-shop"), 2, 0, "2024-03-01 08:00:00", "2024-03-01 09:00:00", "TH9");
    // Set before Open, whose RefreshData works out the counters and so needs to know which day is
    // today.
    page.FClock = &clock;
    Open(page);

    // To deliver: A1 and A2, whatever day they were placed. Placed today: A1, A4 and A5. Completed
    // today: A3 alone, as A5 was received the evening before. Refunded: A4, the only one with a
    // refund number. Were the other shop's three orders let in, the last three counters would read
    // 6, 4 and 4.
    EXPECT_EQ(page.lblDeliveryNum->text(), S("2"));
    EXPECT_EQ(page.lblOrderNum->text(), S("3"));
    EXPECT_EQ(page.lblFinishedNum->text(), S("1"));
    EXPECT_EQ(page.lblRefundNum->text(), S("1"));
    EXPECT_TRUE(page.lblRefresh->isEnabled());
}

TEST_F(ShopOverviewTest, BindingAStoreStoresTheSixValuesAndShowsThemAtOnce)
{
    SeedStore(102, S("西溪印象城店"), QString());
    Open(page);
    // Stands in for the modal run: the lambda fills the dialog and presses its button, and the
    // returned FiResult is what the page takes as the dialog's outcome.
    page.ShowDialog = [](TOXAForm *aDialog) {
        auto *d = static_cast<TOXABranchBindExt *>(aDialog);
        d->RefreshData();
        EXPECT_EQ(d->cbbBranch->currentIndex(), -1); // nothing preset
        Choose(d, S("01"));
        d->lblOKClick();
        return d->FiResult;
    };
    // Remembers how many batches were sent so far, so that only those caused by the binding are
    // looked at below.
    const int batchesBefore = int(bo.Batches().size());
    Rows().value(0)->imgBindClick();

    // The cashier's name is read from bo_oper, so the expectation follows the back office data
    // instead of repeating it.
    EXPECT_EQ(StoreBinding(102), S("01|东门店|0101|101|1101|") + bo.Rows(S("select oper_name from bo_oper where "
                                                                           "oper_id='1101'"))
                                                                     .Value(0, 0)
                                                                     .toString());
    TOXAShopFrame *row = Rows().value(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->lblBranchInfo->text(), S("01 东门店 "));
    EXPECT_EQ(row->lblStore->text(), S("0101 "));
    EXPECT_TRUE(row->lblUnBind->text().isEmpty());
    // Shown from the record: the store list was not asked again.
    for (const QString &b : bo.Batches().mid(batchesBefore))
        EXPECT_FALSE(b.contains(S("from ecp_t_store"))) << b.toStdString();
}

// The back office's names may be wider than the store's columns: the binding stores them cut.
TEST_F(ShopOverviewTest, ABindingOfNamesWiderThanTheStoresColumnsStoresThemCut)
{
    QString erro;
    for (const char *alter : {"alter table bo_branch alter column branch_name varchar(300) null",
                              "alter table bo_oper alter column oper_name varchar(300) null"})
        ASSERT_TRUE(AppDM->SqlExec(erro, QString::fromLatin1(alter))) << erro.toStdString();
    const QString branch = S("东").repeated(60); // 120 bytes of GBK for a varchar(100)
    const QString cashier = S("收").repeated(60);
    // Every cashier of branch 01 gets the long name, so it does not matter which one Choose picks
    // as the first.
    bo.Seed(S("update bo_branch set branch_name='%1' where branch_no='01'").arg(branch));
    bo.Seed(S("update bo_oper set oper_name='%1' where branch_no='01'").arg(cashier));
    SeedStore(102, S("西溪印象城店"), QString());
    Open(page);
    page.ShowDialog = [](TOXAForm *aDialog) {
        auto *d = static_cast<TOXABranchBindExt *>(aDialog);
        d->RefreshData();
        Choose(d, S("01"));
        d->lblOKClick();
        return d->FiResult;
    };
    Rows().value(0)->imgBindClick();
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(S("\n")).toStdString();
    // 50 characters of two bytes each fill the 100 bytes exactly, so the cut falls between
    // characters. The empty Boxes above show that the cut raises no message.
    EXPECT_EQ(StoreBinding(102), S("01|") + branch.left(50) + S("|0101|101|1101|") + cashier.left(50));
}

TEST_F(ShopOverviewTest, ACancelledBindingWritesNothing)
{
    SeedStore(101, S("湖滨银泰店"), S("01"), S("0101"), S("101"), S("1101"));
    Open(page);
    page.ShowDialog = [](TOXAForm *aDialog) {
        auto *d = static_cast<TOXABranchBindExt *>(aDialog);
        d->RefreshData();
        // A branch other than the bound 01, so that a write despite the cancel would change the
        // values checked below.
        Choose(d, S("02"));
        d->lblNOClick();
        return d->FiResult;
    };
    const int batchesBefore = int(bo.Batches().size());
    Rows().value(0)->imgBindClick();
    // The match is case-sensitive and looks only at the start of a batch; the stored row is
    // therefore compared as well.
    for (const QString &b : bo.Batches().mid(batchesBefore))
        EXPECT_FALSE(b.startsWith(S("update"))) << b.toStdString();
    EXPECT_EQ(StoreBinding(101).section(QLatin1Char('|'), 0, 4), S("01|东门店|0101|101|1101"));
    EXPECT_EQ(Rows().value(0)->lblBranchInfo->text(), S("01 东门店 "));
}

TEST_F(ShopOverviewTest, TheWorkerStartsOnlyWhenEveryStoreIsBound)
{
    SeedStore(101, S("湖滨银泰店"), S("01"), S("0101"), S("101"), S("1101"));
    SeedStore(102, S("西溪印象城店"), QString());
    Open(page);
    EXPECT_FALSE(page.swbStart->Checked());

    page.swbStart->FrameClick();
    EXPECT_FALSE(page.swbStart->Checked());
    EXPECT_EQ(Boxes.value(0), S("消息:存在未绑定的线上门店，请先绑定线下门店！"));
    EXPECT_NE(AppVar->WorkState.v(), 1);

    // Written straight to the table without reopening the page, so the next click must judge the
    // stores by their present rows and not by the list loaded earlier. The names stay unset, which
    // does not hinder the start.
    bo.Seed(S("update ecp_t_store set branch_no='02',branch_store_no='0201',branch_jh_no='201',"
              "branch_oper_id='1201' where store_id=102"));
    page.swbStart->FrameClick();
    EXPECT_TRUE(page.swbStart->Checked());
    EXPECT_EQ(AppVar->WorkState.v(), 1);
    // Still the one box from the refused start; the successful one shows none.
    EXPECT_EQ(Boxes.size(), 1);

    page.swbStart->FrameClick();
    EXPECT_FALSE(page.swbStart->Checked());
    EXPECT_EQ(AppVar->WorkState.v(), 4); // asked to stop
}

TEST_F(ShopOverviewTest, AFailedStoreDownloadShowsItsReasonInTheHintPanel)
{
    // Argument 3, counted from zero, is the reference that carries the reason back, and 0 is
    // returned as the failure. WillOnce also demands exactly one call over both Open and the
    // click.
    EXPECT_CALL(*wp, GetShopStore(_, _, _, _)).WillOnce(DoAll(SetArgReferee<3>(S("店铺已打烊")), Return(0)));
    Open(page);
    page.lblRefreshClick();
    EXPECT_TRUE(page.pnlHint->isVisible());
    EXPECT_TRUE(page.lblHint->text().contains(S("店铺已打烊"))) << page.lblHint->text().toStdString();
    EXPECT_EQ(page.tmrHint->interval(), 3500);
}

// ---- branch binding dialog ----------------------------------------------------------------------------------

TEST_F(ShopOverviewTest, TheBindingDialogPreselectsTheCurrentValuesRegardlessOfCase)
{
    TOXABranchBindExt d;
    // The current values must be set before RefreshData, which fills the combos and selects by
    // them. 0102 and 102 are not the first entries of branch 01, so a dialog that simply took
    // index 0 would fail here.
    d.FBranchNo = S("01");
    d.FStoreNo = S("0102");
    d.FPosNo = S("102");
    d.FOperId = S("1101");
    d.RefreshData();
    EXPECT_EQ(TOXABranchBindExt::ComboId(d.cbbBranch), S("01"));
    EXPECT_EQ(TOXABranchBindExt::ComboId(d.cbbStore), S("0102"));
    EXPECT_EQ(TOXABranchBindExt::ComboId(d.cbbPos), S("102"));
    EXPECT_EQ(TOXABranchBindExt::ComboId(d.cbbOper), S("1101"));

    bo.Seed(S("insert into bo_branch values('A1','湖滨店')"));
    TOXABranchBindExt lower;
    lower.FBranchNo = S("a1");
    lower.RefreshData();
    // ComboId gives the number as the table spells it, not as it was passed in.
    EXPECT_EQ(TOXABranchBindExt::ComboId(lower.cbbBranch), S("A1"));

    TOXABranchBindExt unknown;
    unknown.FBranchNo = S("99");
    // This warehouse exists under branch 01, but with branch 99 not found the warehouse combo
    // stays empty.
    unknown.FStoreNo = S("0101");
    unknown.RefreshData();
    EXPECT_EQ(unknown.cbbBranch->currentIndex(), -1);
    EXPECT_EQ(unknown.cbbStore->count(), 0);
}

TEST_F(ShopOverviewTest, TheBindingDialogsFourCombosFitAboveItsButtons)
{
    TOXABranchBindExt d;
    EXPECT_EQ(d.lblTitle->text(), S("绑定线下门店"));
    EXPECT_EQ(d.size(), QSize(394, 298));
    EXPECT_EQ(d.lblOK->text(), S("确定"));
    const QRect panel = d.pnlView->geometry();
    // Starts as a null rectangle, which intersects nothing, so the first combo passes; after that
    // each is compared with the one before it.
    QRect previous;
    for (QComboBox *c : {d.cbbBranch, d.cbbStore, d.cbbPos, d.cbbOper}) {
        // A combo's geometry is relative to the panel, so it is moved by the panel's corner to
        // compare it with the buttons in dialog coordinates.
        const QRect r = c->geometry().translated(panel.topLeft());
        SCOPED_TRACE(c->objectName().toStdString());
        EXPECT_TRUE(panel.contains(r));
        EXPECT_FALSE(r.intersects(d.lblOK->geometry()) || r.intersects(d.lblNO->geometry()));
        EXPECT_FALSE(r.intersects(previous));
        previous = r;
    }
}

TEST_F(ShopOverviewTest, TheBindingDialogRefusesEachMissingChoiceInTurn)
{
    TOXABranchBindExt d;
    d.RefreshData();
    // Each OK stops at the first missing choice, so four clicks with one more combo filled each
    // time give exactly these four messages in this order. The cashier is never picked, hence the
    // last click is refused too.
    const QStringList expected{S("消息:请选择线下机构门店！"), S("消息:请选择线下门店默认销售仓库！"),
                               S("消息:请选择线下门店默认销售机号！"), S("消息:请选择线下门店默认收银员！")};
    d.lblOKClick();
    d.cbbBranch->setCurrentIndex(d.cbbBranch->findData(S("01")));
    d.cbbBranchChange();
    d.lblOKClick();
    d.cbbStore->setCurrentIndex(0);
    d.lblOKClick();
    d.cbbPos->setCurrentIndex(0);
    d.lblOKClick();
    EXPECT_EQ(Boxes, expected);
    EXPECT_NE(d.FiResult, 1);

    // Another branch empties the earlier choices.
    d.cbbBranch->setCurrentIndex(d.cbbBranch->findData(S("02")));
    d.cbbBranchChange();
    EXPECT_EQ(d.cbbStore->currentIndex(), -1);
    EXPECT_EQ(d.cbbPos->currentIndex(), -1);
}

// ---- pickup sites -------------------------------------------------------------------------------------------

TEST_F(ShopOverviewTest, ThePickupListShowsTheSitesOfTheCurrentShop)
{
    const auto site = [this](qint64 aId, const char *aName, const QString &aShop) {
        bo.Seed(S("insert into ecp_t_pickup_site(soft_id,plat_id,mrch_id,shop_id,site_id,site_name) values(%1,16,'%2',"
                  "'%3',%4,'%5')")
                    .arg(KSoftId)
                    .arg(MrchId(), aShop)
                    .arg(aId)
                    .arg(QString::fromUtf8(aName)));
    };
    // Opened before any site is seeded: the list then has no data and its panel shows a text
    // instead.
    TOXAPicksite empty;
    Open(empty);
    EXPECT_FALSE(empty.FPickupView->pnlView->text().isEmpty());
    EXPECT_EQ(empty.FPickupView->DataList().size(), 0);

    // This id is 2^53 + 1, which a double cannot hold and would round to 9007199254740992; the
    // label below proves it stays a whole 64-bit number. Though inserted first it is expected
    // second, after the smaller id 12.
    site(9007199254740993LL, "湖滨自提点", ShopId());
    site(12, "西溪自提柜", ShopId());
    site(13, "别家自提点", S("other-shop"));
    TOXAPicksite d;
    Open(d);
    ASSERT_EQ(d.FPickupView->DataList().size(), 2);
    auto *first = static_cast<TOXAPicksiteFrame *>(d.FPickupView->ItemFrames()[0]);
    auto *second = static_cast<TOXAPicksiteFrame *>(d.FPickupView->ItemFrames()[1]);
    EXPECT_EQ(first->lblName->text(), S("12 西溪自提柜 "));
    EXPECT_EQ(second->lblIndex->text(), S("2"));
    EXPECT_EQ(second->lblName->text(), S("9007199254740993 湖滨自提点 "));
}
