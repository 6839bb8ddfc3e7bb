// The orders page with its order, line and payment rows, over the substitute back office: its
// lists for a date range and a filter, the real-time pull and its windows, the background
// download, delivery and the hand-over to the till, once, while the worker runs.
#include "platform/OxaHelperWMWPUtil.h"
#include "sync/PullSpansUtil.h"
#include "tests/support/OrderGenerator.h"
#include "tests/windows/ShopPagesFixture.h"
#include "windows/main/OXAShopQueryUtil.h"
#include "windows/orders/OXAOrderDetailFrameUnit.h"
#include "windows/orders/OXAOrderFrameUnit.h"
#include "windows/orders/OXAOrderPayFrameUnit.h"
#include "windows/orders/OXAOrderQueryUtil.h"
#include "windows/orders/OXAOrderUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimeEdit>

#include <atomic>
#include <future>
#include <thread>

using namespace vantora;
using TOrderPage = vantora::OXAOrderUnit::TOXAOrder;
using TPullWindow = QPair<TDateTime, TDateTime>;
using ::testing::_;
using ::testing::DoAll;
using ::testing::Invoke;
using ::testing::Return;
using ::testing::SetArgReferee;
using testsupport::OrderGenerator;

// QStringLiteral needs a literal in the source, so this has to be a macro. The const char * texts
// of the case tables below cannot go through it and are converted with QString::fromUtf8 or a
// Latin-1 function instead.
#define S(x) QStringLiteral(x)

namespace {

// A moment in March 2024. The year is a leap year, so the day before 1 March is 29 February, which
// several tests below rely on.
TDateTime At(int aDay, int aHour, int aMinute = 0)
{
    return TDateTime::FromDate(QDate(2024, 3, aDay), QTime(aHour, aMinute));
}

// ---- the rules apart from the page ---------------------------------------------------------------------------

TEST(OrderQueryTest, EachPresetStartsOnItsDay)
{
    const struct
    {
        // What the cases pin down by Index: 0 today, 1 yesterday, 2 the Monday of the week (a
        // Sunday still belongs to the week before it), 3 seven days back, 4 the first of the
        // month, 5 thirty days back, 6 three months back, where 31 May lands on 29 February
        // because the 31st does not exist there, and 7 no start at all, an invalid date.
        int Index;
        QDate Now;
        QDate Start;
    } cases[] = {
        {0, QDate(2024, 3, 6), QDate(2024, 3, 6)},   {1, QDate(2024, 3, 1), QDate(2024, 2, 29)},
        {2, QDate(2024, 3, 6), QDate(2024, 3, 4)},   {2, QDate(2024, 3, 10), QDate(2024, 3, 4)}, // a Sunday
        {2, QDate(2024, 3, 4), QDate(2024, 3, 4)},   {3, QDate(2024, 3, 6), QDate(2024, 2, 28)},
        {4, QDate(2024, 3, 31), QDate(2024, 3, 1)},  {5, QDate(2024, 3, 6), QDate(2024, 2, 5)},
        {6, QDate(2024, 5, 31), QDate(2024, 2, 29)}, {7, QDate(2024, 3, 6), QDate()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TOXAOrderQuery::PresetStart(c.Index, QDateTime(c.Now, QTime(15, 20))), c.Start)
            << c.Index << " " << c.Now.toString(Qt::ISODate).toStdString();
}

TEST(OrderQueryTest, APullCoversTheWholeGapInWindowsOfAWeekAtMost)
{
    const TDateTime now = At(21, 9, 30);
    const qint64 week = 168 * 3600 * 1000LL;
    // Never pulled: the last week only.
    EXPECT_EQ(TPullSpans::Windows(TDateTime(), now),
              (QList<TPullWindow>{{TDateTime::FromMSecs(now.ToMSecs() - week), now}}));
    // Under eight whole days: one window from the last transfer.
    const TDateTime near = TDateTime::FromMSecs(now.ToMSecs() - qint64(7.9 * 86400 * 1000));
    // This window is 7.9 days long, more than the week that the loop below allows: splitting
    // starts at eight whole days, and below that a single request does.
    EXPECT_EQ(TPullSpans::Windows(near, now), (QList<TPullWindow>{{near, now}}));
    // The lengths sit on the edges: 8 days is the first gap to be split, 14 fills two windows
    // exactly and must not yield an empty third, and 20.5 needs three, as 20.5 / 7 is just under
    // 3.
    for (const double days : {8.0, 14.0, 20.5}) {
        const TDateTime last = TDateTime::FromMSecs(now.ToMSecs() - qint64(days * 86400 * 1000));
        const QList<TPullWindow> w = TPullSpans::Windows(last, now);
        ASSERT_EQ(w.size(), qsizetype(std::ceil(days / 7))) << days;
        EXPECT_EQ(w.first().first, last);
        EXPECT_EQ(w.last().second, now);
        for (qsizetype i = 0; i < w.size(); ++i) {
            EXPECT_LE(w[i].second.ToMSecs() - w[i].first.ToMSecs(), week) << days << " " << i;
            // Start before end rules out empty windows. Together with the check that each window
            // starts where the one before ended, and those on the first start and the last end,
            // this proves that the gap is covered without holes or overlaps.
            EXPECT_LT(w[i].first, w[i].second);
            if (i > 0) {
                EXPECT_EQ(w[i].first, w[i - 1].second) << days << " " << i;
            }
        }
    }
}

TEST(OrderQueryTest, TheListStatementQuotesTheSearchTextAndTakesItsWildcardsLiterally)
{
    // The characters that LIKE would interpret, %, _, [ and the escape sign itself, get a
    // backslash; the closing bracket needs none once the opening one is literal. The quote is
    // doubled because the text stands inside an SQL string.
    EXPECT_EQ(SqlLikeContains(S("50%_[a]\\b'")), S("'%50\\%\\_\\[a]\\\\b''%' escape '\\'"));
    TOrderFilter f;
    f.Start = At(1, 0);
    f.End = TDateTime::FromDate(QDate(2024, 3, 1), QTime(23, 59, 59));
    f.StoreId = 5001;
    // The blanks around the text are dropped and the quote is doubled, so 5' arrives as '%5''%' in
    // the LIKE conditions and as '5''' in the exact comparison of zt_code.
    f.Text = S(" 5' ");
    f.Status = 1;
    // 0 is a real delivery status and must produce a condition, so it cannot stand for "nothing
    // chosen"; the check at the end shows that an empty filter does not let a negative store
    // number into the statement either.
    f.DeliveryStatus = 0;
    const QString like = S("'%5''%' escape '\\'");
    // The four parts of the key come back in the where clause as well as in the join with the
    // stores; a join on store_id alone would mix in the stores of other shops.
    const TShopKey key{1001, 16, S("M1"), S("S1")};
    EXPECT_EQ(
        TAppDM::GetOrderListSql(key, f),
        S("select a.*,isnull(b.branch_store_no,'') as sign_store_no,isnull(b.store_name,'') as "
          "sign_store_name,isnull(b.branch_no,'') as sign_branch_no,isnull(b.branch_name,'') as "
          "sign_branch_name,isnull(b.branch_jh_no,'') as sign_jh_no,isnull(b.branch_oper_id,'') as "
          "sign_oper_id,isnull(b.branch_oper_name,'') as sign_oper_name,isnull(b.store_name,'') as store_name from "
          "ecp_t_order a left join "
          "ecp_t_store b on a.soft_id=b.soft_id and a.plat_id=b.plat_id and a.mrch_id=b.mrch_id and "
          "a.shop_id=b.shop_id and a.store_id=b.store_id where a.soft_id=1001 and a.plat_id=16 and a.mrch_id='M1' "
          "and a.shop_id='S1' and "
          "(order_date between '2024-03-01 00:00:00' and '2024-03-01 23:59:59') and a.store_id=5001 and "
          "(order_no like ") +
            like + S(" or refund_no like ") + like + S(" or zt_code='5''' or vip_id like ") + like +
            S(" or cust_nick like ") + like + S(" or receiver_name like ") + like + S(" or receiver_tel like ") + like +
            S(") and order_status=1 and delivery_status=0 order by order_date desc"));
    // Nothing chosen adds nothing.
    EXPECT_FALSE(TAppDM::GetOrderListSql(key, TOrderFilter()).contains(S("store_id=-")));
}

// ---- the page over the scripted shop kind ---------------------------------------------------------------------

struct OrderPageTest : windowstest::ShopPagesFixture
{
    // Works with the fixture's clock, so that the preset dates and the pull windows come out the
    // same in each run.
    TOrderPage page{nullptr, &clock};
    // The windows asked of the platform, in the order of the requests. A test that sets its own
    // OrderPull has to append to this itself.
    QList<TPullWindow> pulls;

    OrderPageTest()
    {
        // The platform has nothing new unless a test says so; every window asked is recorded.
        ON_CALL(*wp, OrderPull(_, _, _, _, _, _))
            .WillByDefault(Invoke(
                [this](const QString &, const QString &, TDateTime aStart, TDateTime aEnd, TOXAOrderList &, QString &) {
                    pulls.append({aStart, aEnd});
                    return 1;
                }));
        // In these mocks 1 means success and 0 failure, with the reason in the last argument. A
        // success with an untouched list is a platform without news.
        ON_CALL(*wp, RefundOrderPull(_, _, _, _, _, _)).WillByDefault(Return(1));
    }

    // An order of the current shop placed at aDate; status 1 in trade, 2 finished, 3 closed.
    void SeedOrder(const QString &aNo, const TDateTime &aDate, int aStatus = 1, int aDelivery = 0, qint64 aStore = 101,
                   int aDeliveryType = 1, const QString &aNick = S("小林"), const QString &aShop = {})
    {
        // Indexed by the status itself, so aStatus has to lie between 0 and 3.
        static const char *const statusText[] = {"", "交易中", "交易成功", "交易关闭"};
        // The amounts agree with each other: 128.5 of goods less 10 discount plus 6 delivery is
        // the 124.5 payable and paid. The nickname is filled in last, so that a percent sign in it
        // cannot be taken for a place of a later arg(), and its quotes are doubled.
        bo.Seed(S("insert into ecp_t_order(soft_id,plat_id,mrch_id,shop_id,store_id,order_no,order_status,"
                  "order_status_desc,order_date,order_item_amt,order_discount,delivery_fee,payable_amt,payment_amt,"
                  "pay_online,delivery_type,delivery_status,receiver_name,receiver_tel,receiver_addr,cust_nick,"
                  "refund_status) values(%1,16,'%2','%3',%4,'%5',%6,'%7','%8',128.5,10,6,124.5,124.5,1,"
                  "%9,%10,'林芳','13800001111','杭州市上城区延安路1号','%11',0)")
                    .arg(KSoftId)
                    .arg(MrchId(), aShop.isEmpty() ? ShopId() : aShop)
                    .arg(aStore)
                    .arg(aNo)
                    .arg(aStatus)
                    .arg(QString::fromUtf8(statusText[aStatus]), aDate.Format(S("yyyy-mm-dd hh:nn:ss")))
                    .arg(aDeliveryType)
                    .arg(aDelivery)
                    .arg(QString(aNick).replace(QLatin1Char('\''), S("''"))));
    }
    void SeedLines(const QString &aNo)
    {
        // Two lines with different fates: SKU 12 has nothing returned and gets an item below, SKU
        // 14 has one piece returned and no item, so it shows up as not bound.
        bo.Seed(S("insert into ecp_t_order_detail(soft_id,plat_id,mrch_id,order_no,spu_id,sku_id,sku_name,"
                  "sale_price,sub_qty,sub_amt,return_qty) values(%1,16,'%2','%3','11','12','白色 M',59,2,118,0),"
                  "(%1,16,'%2','%3','11','14','黑色 L',10.5,1,10.5,1)")
                    .arg(KSoftId)
                    .arg(MrchId(), aNo));
        // Bound to SKU 12 alone. The line is matched by the platform's ids and from here takes the
        // number, name and colour of the shop's own goods.
        bo.Seed(S("insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,sku_id,sku_flag,item_no,"
                  "item_subno,item_name,color_no,color_name,cm_no,cm_name) values(%1,16,'%2','%3','11','12',1,"
                  "'I0004','A1001','纯棉T恤','01','白色','0','')")
                    .arg(KSoftId)
                    .arg(MrchId(), ShopId()));
        bo.Seed(S("insert into ecp_t_order_pay(soft_id,plat_id,mrch_id,order_no,pay_id,pay_code,pay_name,"
                  "pay_thirdno,pay_amt,pay_date) values(%1,16,'%2','%3','P1','wxpay','微信支付','T42000',124.5,"
                  "'2024-03-01 08:01:00')")
                    .arg(KSoftId)
                    .arg(MrchId(), aNo));
    }

    // Row frames outlive the records they show: one that is not needed is hidden or has no Data
    // and is skipped here. The cast is not checked, so TRow has to be the row class that the view
    // was initialised with.
    template<class TRow>
    QList<TRow *> Shown(TKvListView *aView)
    {
        QList<TRow *> rows;
        for (TKvListViewItem *r : aView->ItemFrames())
            if (r->isVisibleTo(aView) && r->Data)
                rows << static_cast<TRow *>(r);
        return rows;
    }
    QList<TOXAOrderFrame *> Orders() { return Shown<TOXAOrderFrame>(page.FOrderView); }
    // Read from the rows each time and not kept, since a reload may put other orders into the same
    // frames.
    QStringList OrderNos()
    {
        QStringList nos;
        for (TOXAOrderFrame *r : Orders())
            nos << r->OrderNo();
        return nos;
    }
    // The range of the whole test day.
    void Today()
    {
        page.dtpStart->setDate(QDate(2024, 3, 1));
        page.dtpStartTime->setTime(QTime(0, 0));
        page.dtpEnd->setDate(QDate(2024, 3, 1));
        page.dtpEndTime->setTime(QTime(23, 59, 59));
    }
    // Gives the first row, or an empty string when the query finds none, so that a missing row
    // fails the comparison and does not crash the test.
    QString Row(const char *aSqlite) { return Rows(QString::fromUtf8(aSqlite)).value(0); }
    int Count(const QString &aStart)
    {
        int n = 0;
        for (const QString &b : bo.Batches())
            n += b.startsWith(aStart) ? 1 : 0;
        return n;
    }
};

TEST_F(OrderPageTest, ListsTheOrdersOfTheRangeWithTheLinesAndPaymentsOfTheChosenOne)
{
    SeedStore(101, S("湖滨银泰店"), S("01"), S("0101"), S("101"), S("1101"));
    SeedOrder(S("WP1001"), At(1, 8));
    // Store 0 has no binding: the row names the head office as its store and shows the offline
    // shipping as unknown. It is also the newest order, so it comes first and is the chosen one
    // after loading.
    SeedOrder(S("WP1002"), At(1, 9), 2, 2, 0);
    // This order, one hour before the day begins, and the next one, of another shop, must both
    // stay out of the list.
    SeedOrder(S("WP0999"), TDateTime::FromDate(QDate(2024, 2, 29), QTime(23, 0)));
    SeedOrder(S("WP2001"), At(1, 8), 1, 0, 101, 1, S("小林"), S("other-shop"));
    SeedLines(S("WP1001"));
    Open(page);

    // The first load pulled whatever the check box says; the list is the day's, newest first.
    EXPECT_EQ(pulls.size(), 1);
    EXPECT_FALSE(page.FIsSyncNetData);
    EXPECT_EQ(OrderNos(), (QStringList{S("WP1002"), S("WP1001")}));
    // value() gives a null pointer for a missing row, which the assertion turns into a failure
    // with a message; an index would read past the list.
    TOXAOrderFrame *head = Orders().value(0);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->lblOrder->text(), S("单号：WP1002 下单：24-03-01 09:00 [门店] 总店"));
    EXPECT_EQ(head->lblStatus->text(), S("交易成功"));
    EXPECT_EQ(head->lblOrderAmt->text(),
              S("[在线支付] 金额：128.50 优惠：10.00 配送：6.00 应付：124.50 实付：124.50 "));
    EXPECT_TRUE(
        head->lblCust->text().startsWith(S("[商家配送] 收货：林芳 13800001111 杭州市上城区延安路1号 *[已收货]")))
        << head->lblCust->text().toStdString();
    EXPECT_EQ(head->lblUnLine->text(), S("[线下发货] 未知"));
    TOXAOrderFrame *second = Orders().value(1);
    EXPECT_EQ(second->lblUnLine->text(), S("[线下发货] 门店：01 仓库：0101 机号：101 操作员：1101 收银员 "));

    // The first row is chosen; the second one's lines and payment come with a click.
    EXPECT_TRUE(Shown<TOXAOrderDetailFrame>(page.FDetailView).isEmpty());
    // The first row has no lines seeded, so whatever appears from here on was loaded by this
    // click.
    second->FrameClick();
    const auto lines = Shown<TOXAOrderDetailFrame>(page.FDetailView);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0]->lblSkuInfo->text(), S("12 白色 M "));
    EXPECT_EQ(lines[0]->lblOrderDetail->text(), S("售价：59.00 数量：2.00 金额：118.00 "));
    EXPECT_TRUE(lines[0]->lblReturn->text().isEmpty());
    EXPECT_EQ(lines[0]->lblItemInfo->text(), S("货号：A1001 品名：纯棉T恤 颜色：白色 "));
    // SKU 14 has no entry among the items, so the row says that the line is not bound; its
    // returned piece makes lblReturn start with a bracket, while the first line leaves that label
    // empty.
    EXPECT_EQ(lines[1]->lblItemInfo->text(), S("未绑定 - 线下商品 "));
    EXPECT_TRUE(lines[1]->lblReturn->text().startsWith(S("[")));
    const auto pays = Shown<TOXAOrderPayFrame>(page.FPayView);
    ASSERT_EQ(pays.size(), 1);
    EXPECT_EQ(pays[0]->lblOrderNo->text(), S("wxpay 微信支付 "));
    EXPECT_EQ(pays[0]->lblPayAmt->text(), S("124.50 "));
    EXPECT_EQ(pays[0]->lblOrderDetail->text(), S("P1 T42000 "));
    EXPECT_EQ(pays[0]->lblPayDate->text(), S("24-03-01 08:01 "));
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(S("\n")).toStdString();
}

TEST_F(OrderPageTest, FiltersNarrowTheListAndASearchTextMatchesLiterally)
{
    // The nicknames are chosen for the search: an unescaped "50%" would find both this one and the
    // 500 of the next order, and a raw quote from the third would break the statement.
    SeedOrder(S("WP1001"), At(1, 8), 1, 0, 101, 1, S("满50%减"));
    SeedOrder(S("WP1002"), At(1, 9), 1, 1, 102, 1, S("满500减"));
    SeedOrder(S("WP1003"), At(1, 10), 3, 0, 101, 1, S("O'Brien"));
    Open(page);
    const struct
    {
        // Status and Delivery are positions in the combo boxes, not the stored values. The last
        // case searches for "_", which as a wildcard would match all three orders and taken
        // literally matches none.
        const char *Text;
        int Status, Delivery;
        QStringList Nos;
    } cases[] = {
        {"", 0, -1, {S("WP1003"), S("WP1002"), S("WP1001")}},
        {"50%", 0, -1, {S("WP1001")}},
        {"O'B", 0, -1, {S("WP1003")}},
        {"", 1, -1, {S("WP1002"), S("WP1001")}},
        {"", 0, 1, {S("WP1003"), S("WP1001")}},              // "待发货": delivery status 0
        {"", 0, 0, {S("WP1003"), S("WP1002"), S("WP1001")}}, // the blank item adds nothing
        {"_", 0, -1, {}},
    };
    for (const auto &c : cases) {
        page.edtOrderNo->setText(QString::fromUtf8(c.Text));
        page.cbbStatus->setCurrentIndex(c.Status);
        page.cbbDeliveryStatus->setCurrentIndex(c.Delivery);
        page.lblRefreshClick();
        EXPECT_EQ(OrderNos(), c.Nos) << c.Text << " " << c.Status << " " << c.Delivery;
    }
    // Back to no filter, so that the store alone decides in the last check.
    page.edtOrderNo->clear();
    page.cbbDeliveryStatus->setCurrentIndex(-1);
    page.cbbStatus->setCurrentIndex(0);
    // Added by hand because no store was seeded; the number in the item's data, and not its text,
    // is what selects the orders.
    page.cbbStore->addItem(S("西溪印象城店"), 102);
    page.cbbStore->setCurrentIndex(page.cbbStore->count() - 1);
    page.lblRefreshClick();
    EXPECT_EQ(OrderNos(), QStringList{S("WP1002")});
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(S("\n")).toStdString();
}

TEST_F(OrderPageTest, AStartAfterTheEndIsRefusedToTheSecondAndTheListKeepsItsContent)
{
    SeedOrder(S("WP1001"), At(1, 8));
    Open(page);
    ASSERT_EQ(OrderNos(), QStringList{S("WP1001")});
    // Same day, the end time before the start time.
    page.dtpStartTime->setTime(QTime(10, 0));
    page.dtpEndTime->setTime(QTime(9, 59, 59));
    page.lblRefreshClick();
    // Boxes records each message box as text with its kind in front: "消息:" for a message, "询问?"
    // for a question, which the fixture also answers.
    EXPECT_EQ(Boxes, QStringList{S("消息:开始时间不能大于结束时间！")});
    EXPECT_EQ(OrderNos(), QStringList{S("WP1001")});
    // Equal moments are a range.
    page.dtpEndTime->setTime(QTime(10, 0));
    page.lblRefreshClick();
    // Still the one box from before: the equal times raised no second refusal.
    EXPECT_EQ(Boxes.size(), 1);
}

// Orders kept apart, not stored yet, are named above the list with why, until they are stored.
TEST_F(OrderPageTest, OrdersWaitingToBeStoredAreNamedAboveTheListUntilTheyAreStored)
{
    SeedOrder(S("WP1001"), At(1, 8));
    // Puts an order aside the way a failed store would: its number, the reason and the time it was
    // put aside, under the key of the current shop.
    const auto keep = [this](const char *aNo, const char *aWhen) {
        bo.Seed(S("insert into ecp_t_order_refetch(soft_id,plat_id,mrch_id,shop_id,order_no,fail_erro,park_date) "
                  "values(%1,16,'%2','%3','%4','更新订单明细到数据库失败：[执行]String or binary data would be "
                  "truncated.','%5')")
                    .arg(KSoftId)
                    .arg(MrchId(), ShopId(), QString::fromLatin1(aNo), QString::fromLatin1(aWhen)));
    };
    keep("WP0302", "2024-03-01 07:00:00");
    keep("WP0303", "2024-03-01 07:30:00");
    Open(page);
    EXPECT_TRUE(page.lblKept->isVisibleTo(&page));
    EXPECT_TRUE(page.lblKept->text().contains(S("有2个订单待存储"))) << page.lblKept->text().toStdString();
    EXPECT_TRUE(page.lblKept->text().contains(S("订单[WP0302]：更新订单明细到数据库失败：")))
        << page.lblKept->text().toStdString();
    // The note takes its height from the list. Once it is gone the list has to move up again to
    // the lower edge of the head, or an empty strip would remain.
    EXPECT_EQ(page.pnlOrderView->y(), page.lblKept->geometry().bottom() + 1) << "the list below the note";
    EXPECT_EQ(OrderNos(), QStringList{S("WP1001")});

    bo.Seed(S("delete from ecp_t_order_refetch"));
    page.lblRefreshClick();
    EXPECT_FALSE(page.lblKept->isVisibleTo(&page));
    EXPECT_EQ(page.pnlOrderView->y(), page.pnlHead->height());
}

// A note wider than the page ends in "…" where the strip ends, never cut mid-character, and the hint
// holds it whole; a strip wide enough shows it all.
TEST_F(OrderPageTest, ANoteWiderThanTheStripIsCutWithAnEllipsisAndWholeInItsHint)
{
    bo.Seed(S("insert into ecp_t_order_refetch(soft_id,plat_id,mrch_id,shop_id,order_no,fail_erro,park_date) "
              "values(%1,16,'%2','%3','WP0302','更新订单明细到数据库失败：[执行]String or binary data would be "
              "truncated.','2024-03-01 07:00:00')")
                .arg(KSoftId)
                .arg(MrchId(), ShopId()));
    Open(page);
    ASSERT_TRUE(page.lblKept->isVisibleTo(&page));
    // text() still holds the complete note and ShownText() what is painted, so the two can be
    // compared.
    const QString note = page.lblKept->text().trimmed();
    // Measured with the label's own font and inner width, so the check does not depend on the
    // fonts of the machine.
    const auto fits = [&](const QString &aShown) {
        return page.lblKept->fontMetrics().horizontalAdvance(aShown) <= page.lblKept->contentsRect().width();
    };
    QString shown = page.lblKept->ShownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(fits(shown)) << shown.toStdString();
    // Without the ellipsis, and without a blank the cut may have left, the rest must be the
    // beginning of the note: text is lost at the end and nowhere else.
    EXPECT_TRUE(note.startsWith(shown.chopped(1).trimmed())) << shown.toStdString();
    EXPECT_EQ(page.lblKept->toolTip(), note);

    // Wide enough for the whole text, which must come back in full; a label that had kept its
    // shortened text could not show it.
    page.resize(3000, 484);
    shown = page.lblKept->ShownText();
    EXPECT_EQ(shown.trimmed(), note);
    EXPECT_TRUE(fits(shown));
}

TEST_F(OrderPageTest, YesterdaySetsTheDaysAndKeepsTheTimes)
{
    Open(page);
    page.dtpStartTime->setTime(QTime(6, 0));
    // Index 1 is yesterday. By the fixture's clock that is 29 February, while the end stays on 1
    // March, so the range covers both days and the times typed before stay as they were.
    page.cbbDay->setCurrentIndex(1);
    page.cbbDayChange();
    EXPECT_EQ(page.dtpStart->date(), QDate(2024, 2, 29));
    EXPECT_EQ(page.dtpEnd->date(), QDate(2024, 3, 1));
    EXPECT_EQ(page.Filter().Start, TDateTime::FromDate(QDate(2024, 2, 29), QTime(6, 0)));
    EXPECT_EQ(page.Filter().End, TDateTime::FromDate(QDate(2024, 3, 1), QTime(23, 59, 59)));
}

TEST_F(OrderPageTest, ALongGapIsPulledInConsecutiveWeeksAndEachOneMovesTheTransferDate)
{
    const TDateTime now = TDateTime::FromQDateTime(clock.Now());
    // 17 days make three windows, of 7, 7 and 3 days. The date is stored as the last transfer, so
    // the page has to catch up from there.
    const TDateTime last = TDateTime::FromMSecs(now.ToMSecs() - 17LL * 86400 * 1000);
    QString erro;
    ASSERT_TRUE(AppDM->SetTransDate(erro, 16, MrchId(), ShopId(), S("ecp_t_order"), last)) << erro.toStdString();
    // The second week fails once.
    int calls = 0;
    EXPECT_CALL(*wp, OrderPull(_, _, _, _, _, _))
        .WillRepeatedly(Invoke(
            [&](const QString &, const QString &, TDateTime aStart, TDateTime aEnd, TOXAOrderList &, QString &aErro) {
                pulls.append({aStart, aEnd});
                // The first week succeeds and the second fails, so the third is not asked for:
                // going on would leave a hole that the transfer date could no longer express.
                if (++calls == 2) {
                    aErro = S("网络连接超时");
                    return 0;
                }
                return 1;
            }));
    Open(page);
    ASSERT_EQ(pulls.size(), 2);
    // Stays set after a failure, so that the next load pulls again by itself.
    EXPECT_TRUE(page.FIsSyncNetData);
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].contains(S("网络连接超时"))) << Boxes[0].toStdString();
    const qint64 week = 168 * 3600 * 1000LL;
    EXPECT_EQ(AppDM->GetTransDate(erro, 16, MrchId(), ShopId(), S("ecp_t_order")).ToMSecs(), last.ToMSecs() + week);

    // The next load goes on from there to now, each window from a look-back before its start; the
    // week that failed in two halves.
    pulls.clear();
    page.lblRefreshClick();
    // Ten days are left: the failed week as two halves of 3.5 days, then the remaining 3 days.
    ASSERT_EQ(pulls.size(), 3);
    const qint64 back = TAppHelper::PullLookBackSecs * 1000LL;
    EXPECT_EQ(pulls[0].first.ToMSecs(), last.ToMSecs() + week - back);
    EXPECT_EQ(pulls[0].second.ToMSecs(), last.ToMSecs() + week + week / 2);
    // The second half starts exactly where the first ended, without a look-back: the two are parts
    // of one window, and the look-back belongs to the start of a window.
    EXPECT_EQ(pulls[1].first.ToMSecs(), last.ToMSecs() + week + week / 2);
    EXPECT_EQ(pulls[1].second.ToMSecs(), last.ToMSecs() + 2 * week);
    EXPECT_EQ(pulls[2].first.ToMSecs(), last.ToMSecs() + 2 * week - back);
    EXPECT_EQ(pulls[2].second, now);
    EXPECT_FALSE(page.FIsSyncNetData);
    // The last window moves it only as far as the platform's data shows: these replies carry no
    // time and no row, so it stays at the last window's start.
    EXPECT_EQ(AppDM->GetTransDate(erro, 16, MrchId(), ShopId(), S("ecp_t_order")).ToMSecs(), last.ToMSecs() + 2 * week);
    // Afterwards only "查询" with "实时查询" pulls.
    pulls.clear();
    // Nothing is outstanding any more, so the check box decides again, and with it off the list
    // comes from the database alone.
    page.chkSyncNetQuery->setChecked(false);
    page.lblRefreshClick();
    EXPECT_TRUE(pulls.isEmpty());
}

// A week's window fails, and at the next load its first half goes in whole and its second fails:
// the transfer date stands at the end of the half that went in, not at the window's end, which
// would skip the 84 hours of the half that failed.
TEST_F(OrderPageTest, AfterALaterPartFailedTheTransferDateStandsAtTheEndOfWhatWentInWhole)
{
    const TDateTime now = TDateTime::FromQDateTime(clock.Now());
    const qint64 week = 168 * 3600 * 1000LL;
    // Exactly one week back, so the gap is a single window and each request can be told by its
    // number.
    const TDateTime last = TDateTime::FromMSecs(now.ToMSecs() - week);
    QString erro;
    ASSERT_TRUE(AppDM->SetTransDate(erro, 16, MrchId(), ShopId(), S("ecp_t_order"), last)) << erro.toStdString();
    int calls = 0;
    EXPECT_CALL(*wp, OrderPull(_, _, _, _, _, _))
        .WillRepeatedly(Invoke(
            [&](const QString &, const QString &, TDateTime aStart, TDateTime aEnd, TOXAOrderList &, QString &aErro) {
                pulls.append({aStart, aEnd});
                // Call 1, the whole week, fails at the opening. At the refresh call 2, the first
                // half, succeeds and call 3, the second half, fails.
                if (++calls % 2 == 1) {
                    aErro = S("网络连接超时");
                    return 0;
                }
                return 1;
            }));
    Open(page);
    ASSERT_EQ(pulls.size(), 1);
    EXPECT_EQ(AppDM->GetTransDate(erro, 16, MrchId(), ShopId(), S("ecp_t_order")), last);
    page.lblRefreshClick();
    ASSERT_EQ(pulls.size(), 3);
    EXPECT_EQ(pulls[2].first.ToMSecs(), last.ToMSecs() + week / 2) << "the second half failed";
    // Never past the end of what went in whole; these replies carry no time and no row, so the last
    // window does not move it at all.
    EXPECT_EQ(AppDM->GetTransDate(erro, 16, MrchId(), ShopId(), S("ecp_t_order")), last);
    EXPECT_TRUE(page.FIsSyncNetData) << "pulled again at the next load";
}

TEST_F(OrderPageTest, TheDownloadRunsOnceAtATimeAndItsButtonsComeBackOnTheUiThread)
{
    Open(page);
    pulls.clear();
    // Holds the scripted pull until the test has looked at the buttons; without it the download
    // could be over before the first check.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> running{0};
    // Needs no lock: the worker writes it before the download ends, and the test reads it after
    // the signal that reports the end.
    std::thread::id on;
    // Once only: a second download started by the second click would go beyond the expectation and
    // fail the test.
    EXPECT_CALL(*wp, OrderPull(_, _, _, _, _, _))
        .WillOnce(
            Invoke([&](const QString &, const QString &, TDateTime aStart, TDateTime aEnd, TOXAOrderList &, QString &) {
                on = std::this_thread::get_id();
                ++running;
                released.wait();
                pulls.append({aStart, aEnd});
                return 1;
            }));
    // Set up before the click, so that the signal cannot slip by unnoticed.
    QSignalSpy finished(&page, &TOrderPage::DownloadFinished);
    page.lblDownloadClick();
    // Off before the thread could start, and a second click starts nothing.
    EXPECT_FALSE(page.lblDownload->isEnabled());
    EXPECT_FALSE(page.lblRefresh->isEnabled());
    EXPECT_EQ(page.lblDownload->text(), S("同步中..."));
    page.lblDownloadClick();
    // (A list load cannot be shown meanwhile here: the facade holds the shop kind while it gives a
    // page, the scripted pull gives its window as one, and the page asks the kind for the current shop.)
    release.set_value();
    // Waiting runs the event loop, which the worker's signal needs in order to reach the page on
    // this thread. The limit of ten seconds ends the test if it never comes.
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(running, 1);
    EXPECT_NE(on, std::this_thread::get_id());
    EXPECT_EQ(page.lblDownload->text(), S("下载订单"));
    EXPECT_TRUE(page.lblDownload->isEnabled());
    EXPECT_TRUE(page.lblRefresh->isEnabled());
    ASSERT_EQ(pulls.size(), 1);
    EXPECT_EQ(pulls[0].first.ToMSecs(), At(1, 0).ToMSecs() - TAppHelper::PullLookBackSecs * 1000LL)
        << "the start day, less the look-back";
    // The chosen range runs to the end of the day, but the window stops at the present moment.
    EXPECT_EQ(pulls[0].second, TDateTime::FromQDateTime(clock.Now()));
}

TEST_F(OrderPageTest, DeliveryRefusesWhatItCannotSendAndSendsNothing)
{
    SeedStore(101, S("湖滨银泰店"), S("01"), S("0101"), S("101"), S("1101"));
    // Bound except for the number of the till, which gives another message than store 103, for
    // which no binding exists at all.
    SeedStore(102, S("西溪印象城店"), S("02"), S("0201"), QString(), S("1201"));
    EXPECT_CALL(*wp, OrderDelivery(_, _, _, _, _, _, _, _, _, _, _)).Times(0);
    const struct
    {
        // Each order passes the checks of the lines above it as far as possible, so each line
        // shows one refusal: finished, already sent, the two kinds of delivery the shop does not
        // ship itself, then the two gaps in the binding.
        int Status, Delivery, Type;
        qint64 Store;
        const char *Box;
    } cases[] = {
        {2, 2, 1, 101, "消息:该订单“WP1”已“交易成功”，不能发货！"},
        {1, 1, 1, 101, "消息:该订单“WP1”已发货！"},
        {1, 0, 4, 101, "消息:同城限时达订单，请等待物流公司收单."},
        {1, 0, 2, 101, "消息:到店自提订单，请到收银前台自提！"},
        {1, 0, 1, 102, "消息:订单对应的线下门店还未指定销售机号，请到我的店铺对应！"},
        {1, 0, 1, 103, "消息:订单下单的门店还未对应线下门店，请到我的店铺对应！"},
    };
    for (const auto &c : cases) {
        bo.Seed(S("delete from ecp_t_order"));
        SeedOrder(S("WP1"), At(1, 8), c.Status, c.Delivery, c.Store, c.Type);
        // Keeps the load from pulling, so that a pass depends on nothing but the order seeded for
        // it.
        page.FIsSyncNetData = false;
        if (!page.isVisible())
            Open(page);
        else
            page.lblRefreshClick();
        // Drops whatever the load may have shown, as the first box is the one compared.
        Boxes.clear();
        page.lblSendClick();
        EXPECT_EQ(Boxes.value(0), QString::fromUtf8(c.Box));
        EXPECT_EQ(Row("select delivery_status from ecp_t_order"), QString::number(c.Delivery));
    }
    // With the list empty there is no current order either, and the button has to answer with its
    // own message and not reach for a record.
    bo.Seed(S("delete from ecp_t_order"));
    page.lblRefreshClick();
    Boxes.clear();
    page.lblSendClick();
    EXPECT_EQ(Boxes, QStringList{S("消息:无订单数据，请先查询或同步下载！")});
}

TEST_F(OrderPageTest, DeliveryMarksExactlyTheChosenOrderAndAFailedMarkIsShown)
{
    SeedStore(101, S("湖滨银泰店"), S("01"), S("0101"), S("101"), S("1101"));
    SeedOrder(S("WP1001"), At(1, 8));
    SeedOrder(S("WP1002"), At(1, 9));
    SeedOrder(S("WP1003"), At(1, 10));
    QStringList sent;
    // A shipment by the shop itself carries no logistics data: both flags have to be false and the
    // texts empty. Other arguments would not match and would fail the test.
    EXPECT_CALL(*wp, OrderDelivery(_, false, false, QString(), QString(), QString(), QString(), QString(), QString(),
                                   QString(), _))
        .WillRepeatedly(Invoke([&](const QString &aNo, auto &&...) {
            sent << aNo;
            return 1;
        }));
    Open(page);
    // The list is sorted newest first, so row 0 is WP1003, row 1 is WP1002 and row 2 is WP1001.
    Orders().value(1)->FrameClick();
    page.lblSendClick();
    EXPECT_EQ(sent, QStringList{S("WP1002")});
    EXPECT_EQ(Boxes, (QStringList{S("询问?订单：WP1002[商家配送]，确定发货吗？"), S("消息:发货操作成功！")}));
    // The shipped order also receives the binding of its store, as branch, store, till and
    // cashier. ifnull is needed because joining a null would make the whole line null and hide the
    // difference.
    EXPECT_EQ(Rows(S("select order_no||'|'||delivery_status||'|'||ifnull(branch_no,'')||'|'||ifnull(store_no,'')||"
                     "'|'||ifnull(jh_no,'')||'|'||ifnull(oper_id,'') from ecp_t_order order by order_no")),
              (QStringList{S("WP1001|0||||"), S("WP1002|1|01|0101|101|1101"), S("WP1003|0||||")}));
    EXPECT_TRUE(Orders().value(1)->lblCust->text().contains(S("*[已发货]")));
    EXPECT_FALSE(Orders().value(0)->lblCust->text().contains(S("*[")));

    // The platform took the next one, but the mark fails here: the operator is told.
    bo.SetStatementHook([](const QString &aSql) {
        return aSql.startsWith(S("update ecp_t_order set delivery_status")) ? testsupport::TFault::Refused
                                                                            : testsupport::TFault::None;
    });
    Boxes.clear();
    Orders().value(0)->FrameClick();
    page.lblSendClick();
    // Removed before the checks, which read the same database.
    bo.SetStatementHook(nullptr);
    EXPECT_EQ(sent, (QStringList{S("WP1002"), S("WP1003")}));
    // The question, the success on the platform and then the failed mark: the shipment cannot be
    // taken back, so both outcomes are shown.
    ASSERT_EQ(Boxes.size(), 3);
    EXPECT_EQ(Boxes[1], S("消息:发货操作成功！"));
    EXPECT_TRUE(Boxes[2].startsWith(S("消息:更新数据库订单发货状态出错："))) << Boxes[2].toStdString();
    EXPECT_EQ(Row("select delivery_status from ecp_t_order where order_no='WP1003'"), S("0"));
    EXPECT_FALSE(Orders().value(0)->lblCust->text().contains(S("*[")));

    // A refusal of the platform changes nothing.
    EXPECT_CALL(*wp, OrderDelivery(_, _, _, _, _, _, _, _, _, _, _))
        .WillOnce(DoAll(SetArgReferee<10>(S("订单已关闭")), Return(0)));
    Boxes.clear();
    Orders().value(2)->FrameClick();
    page.lblSendClick();
    EXPECT_EQ(Boxes.value(1), S("消息:订单发货操作失败，订单已关闭"));
    EXPECT_EQ(Row("select delivery_status from ecp_t_order where order_no='WP1001'"), S("0"));
}

// Both platform kinds of one merchant and shop hold order WP1001 of store 101, each with a store
// binding of its own: the page of the current kind lists its order once, under its own store, ships it
// through its own kind and writes its own binding into its own row.
TEST_F(OrderPageTest, AnOrderNumberOfBothKindsIsListedOnceAndShippedAndBoundUnderTheCurrentKind)
{
    SeedStore(101, S("湖滨银泰店"), S("01"), S("0101"), S("101"), S("1101"));
    SeedOrder(S("WP1001"), At(1, 8));
    // Copies the rows through a temporary table, in which the platform kind is changed to 17
    // before they go back; everything else, the order number included, stays equal.
    for (const char *table : {"ecp_t_store", "ecp_t_order"})
        bo.Seed(S("create temp table t_copy as select * from %1; update t_copy set plat_id=17; "
                  "insert into %1 select * from t_copy; drop table t_copy")
                    .arg(QLatin1String(table)));
    // Every column of the binding that is compared below differs from the first store's, so a
    // mix-up would show in the label or in the row.
    bo.Seed(S("update ecp_t_store set store_name='其他店',branch_no='02',branch_store_no='0201',branch_jh_no='201',"
              "branch_oper_id='1201' where plat_id=17"));
    EXPECT_CALL(*wp, OrderDelivery(S("WP1001"), _, _, _, _, _, _, _, _, _, _)).WillOnce(Return(1));
    Open(page);
    ASSERT_EQ(OrderNos(), QStringList{S("WP1001")});
    EXPECT_TRUE(Orders().value(0)->lblOrder->text().endsWith(S("[门店] 湖滨银泰店")))
        << Orders().value(0)->lblOrder->text().toStdString();
    Orders().value(0)->FrameClick();
    page.lblSendClick();
    EXPECT_EQ(Boxes, (QStringList{S("询问?订单：WP1001[商家配送]，确定发货吗？"), S("消息:发货操作成功！")}));
    // The row of kind 17 must stay as it was seeded: not shipped and without a binding.
    EXPECT_EQ(Rows(S("select plat_id||'|'||delivery_status||'|'||ifnull(branch_no,'')||'|'||ifnull(store_no,'')||"
                     "'|'||ifnull(jh_no,'')||'|'||ifnull(oper_id,'') from ecp_t_order order by plat_id")),
              (QStringList{S("16|1|01|0101|101|1101"), S("17|0||||")}));
}

// Texts the store holds wider than the order's columns (its columns widened in the back office) are
// stored with the delivery cut to the order's.
TEST_F(OrderPageTest, DeliveryStoresTheStoresTextsCutToTheOrdersColumns)
{
    QString erro;
    // Makes room for texts that the order's own columns cannot take, as a back office with wider
    // columns would.
    for (const char *column : {"branch_no", "branch_oper_id"})
        ASSERT_TRUE(AppDM->SqlExec(
            erro, S("alter table ecp_t_store alter column %1 varchar(40) null").arg(QLatin1String(column))))
            << erro.toStdString();
    // 30 characters fit the widened 40 of the store but not the 20 that the order keeps. Uncut,
    // the update would fail after the platform had already taken the shipment.
    const QString branch = S("B").repeated(30);
    const QString cashier = S("C").repeated(30);
    SeedStore(101, S("湖滨银泰店"), branch, S("0101"), S("101"), cashier);
    SeedOrder(S("WP1001"), At(1, 8));
    EXPECT_CALL(*wp, OrderDelivery(_, _, _, _, _, _, _, _, _, _, _)).WillOnce(Return(1));
    Open(page);
    Orders().value(0)->FrameClick();
    page.lblSendClick();
    EXPECT_EQ(Boxes, (QStringList{S("询问?订单：WP1001[商家配送]，确定发货吗？"), S("消息:发货操作成功！")}));
    EXPECT_EQ(Row("select delivery_status||'|'||branch_no||'|'||store_no||'|'||jh_no||'|'||oper_id from ecp_t_order"),
              S("1|") + branch.left(20) + S("|0101|101|") + cashier.left(20));
}

// Order numbers are the platform's: another merchant's order, or a payment or line of another platform
// kind, can carry the same one. Each shop's page shows the payments and lines of its own order only.
TEST_F(OrderPageTest, EachShopShowsOnlyThePaymentsAndLinesOfItsOwnOrderUnderASharedNumber)
{
    const QString mine = MrchId();
    const QString theirs = S("M-other");
    SeedOrder(S("WP1001"), At(1, 8));
    // Gives the other merchant an order that differs in the merchant alone; number, shop and
    // platform kind are the same.
    bo.Seed(S("create temp table t_copy as select * from ecp_t_order; update t_copy set mrch_id='%1';"
              "insert into ecp_t_order select * from t_copy; drop table t_copy")
                .arg(theirs));
    const auto pay = [this](int aPlat, const QString &aMrch, const char *aPayId, double aAmt) {
        bo.Seed(S("insert into ecp_t_order_pay(soft_id,plat_id,mrch_id,order_no,pay_id,pay_code,pay_name,pay_amt,"
                  "pay_date) values(%1,%2,'%3','WP1001','%4','wxpay','微信支付',%5,'2024-03-01 08:01:00')")
                    .arg(KSoftId)
                    .arg(aPlat)
                    .arg(aMrch, QLatin1String(aPayId))
                    .arg(aAmt));
    };
    // One payment of the order itself, one that differs only in the merchant and one that differs
    // only in the platform kind: leaving either out of the condition would bring in one more row.
    pay(16, mine, "P-mine", 124.5);
    pay(16, theirs, "P-theirs", 50);
    pay(17, mine, "P-other-kind", 30);
    const auto line = [this](int aPlat, const QString &aMrch, const char *aSku) {
        bo.Seed(S("insert into ecp_t_order_detail(soft_id,plat_id,mrch_id,order_no,spu_id,sku_id,sku_name,"
                  "sale_price,sub_qty,sub_amt,return_qty) values(%1,%2,'%3','WP1001','11','%4','白色 M',59,1,59,0)")
                    .arg(KSoftId)
                    .arg(aPlat)
                    .arg(aMrch, QLatin1String(aSku)));
    };
    line(16, mine, "SKU-mine");
    // The same three variants for the lines, with SKUs that tell them apart.
    line(16, theirs, "SKU-theirs");
    line(17, mine, "SKU-other-kind");
    const auto shownPays = [this] {
        // The label starts with the payment id, followed by a blank, so its first word is enough
        // to identify the payment.
        QStringList ids;
        for (TOXAOrderPayFrame *r : Shown<TOXAOrderPayFrame>(page.FPayView))
            ids << r->lblOrderDetail->text().section(QLatin1Char(' '), 0, 0);
        return ids;
    };
    Open(page);
    ASSERT_EQ(OrderNos(), QStringList{S("WP1001")});
    Orders().value(0)->FrameClick();
    EXPECT_EQ(shownPays(), QStringList{S("P-mine")});
    EXPECT_EQ(Shown<TOXAOrderDetailFrame>(page.FDetailView).size(), 1);

    // The other merchant's page reads its order's payments by the same statement.
    TKvMemTable t;
    QString erro;
    // The page always stands for the current merchant, so the other one's view is checked by
    // asking the data module directly with that merchant's key.
    const TShopKey key{KSoftId, 16, theirs, ShopId()};
    ASSERT_TRUE(AppDM->GetOrderPays(erro, key, S("WP1001"), t)) << erro.toStdString();
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.Value(0, S("pay_id")).toString(), S("P-theirs"));
    ASSERT_TRUE(AppDM->GetOrderDetails(erro, key, S("WP1001"), t)) << erro.toStdString();
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.Value(0, S("sku_id")).toString(), S("SKU-theirs"));
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(S("\n")).toStdString();
}

// ---- the real shop kind, its order pages served by the order generator, with the worker running ----------------

// The platform's present time: the client's time stamp of its clock.
qint64 PlatformMs(const os::Clock &aClock)
{
    return TkvLib::GetMillTimeStamp(TDateTime::FromQDateTime(aClock.Now())).toLongLong();
}

struct OrderRoadPageTest : windowstest::ShopPagesFixture
{
    // The orders begin five seconds after the fixture's present and spread over two minutes, so
    // the platform has nothing to give until a test moves the clock. The single store 5001 is the
    // one bound below.
    OrderGenerator shop{11,
                        {.Orders = 8,
                         .Lines = 2,
                         .FromMs = PlatformMs(clock) + 5000,
                         .SpanMs = 120'000,
                         .StoreIds = {5001},
                         .Skus = 4}};
    // Made at the end of the constructor and not as a plain member: the shop kind, the
    // authorisation and the settings have to be in place first.
    std::unique_ptr<TOrderPage> page;

    OrderRoadPageTest()
    {
        // The time is passed as a function, so that the served pages follow the clock when a test
        // moves it.
        shop.ServeWP(fake, [this] { return PlatformMs(clock); });
        fake.OnApi(S("wangpu/Logistics/Delivery"), testsupport::FakePlatform::Envelope("{\"is_success\":true}"));
        // The real helper instead of the mock, with the clock and ticks of the test and a pause
        // between pages that does nothing, so the run takes no real waiting time.
        auto a = std::make_unique<TOxaWMWPHelper>();
        a->SetClock(&clock);
        a->SetTickSource(&ticks);
        a->SetPagePause([](int) {});
        // Takes over the helper, so a is empty afterwards and all settings have to be made before
        // this.
        TOxaHelper::SetAdapter(16, std::move(a));
        QString erro;
        // EXPECT and not ASSERT, since the latter returns from the function and cannot be used in
        // a constructor.
        EXPECT_EQ(TOxaHelper::PlatInit(16, 0, QString(), QString(), erro), 1) << erro.toStdString();
        EXPECT_EQ(TOxaHelper::GetAuthor(16, fake.IssueCode(), erro), 1) << erro.toStdString();
        SeedStore(5001, S("湖滨银泰店"), S("01"), S("0101"), S("101"), S("1101"));
        // Each SKU that an order can contain is bound to an item, so that no order is held back
        // from the till for want of one.
        for (const OrderGenerator::TSku &k : shop.Skus())
            bo.Seed(S("insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,sku_id,sku_flag,spu_code,"
                      "sku_code,item_no,prop_type) values(%1,16,'%2','%3','%4','%5',1,'%6','%7','I0004','0')")
                        .arg(KSoftId)
                        .arg(MrchId(), ShopId())
                        .arg(k.SpuId)
                        .arg(k.SkuId)
                        .arg(k.SpuCode, k.SkuCode));
        // Finished orders are handed over without a click. Item pull and stock push are off and
        // the order pull has no waiting time, so a pass of the worker deals with orders straight
        // away.
        AppVar->IsAutoSendOrderToSoft.SetValue(true);
        AppVar->PullItemFlag.SetValue(0);
        AppVar->PushItemStockFlag.SetValue(0);
        AppVar->PullOrderFlag.SetValue(1);
        AppVar->PullOrderWaitTime.SetValue(0);
        page = std::make_unique<TOrderPage>(nullptr, &clock);
    }
    // The page goes first, while the generator, the clock and the database it works with still
    // exist.
    ~OrderRoadPageTest() override { page.reset(); }

    // Makes the row of order aNo the current one.
    TOXAOrderFrame *Choose(const QString &aNo)
    {
        // Goes by the number shown and not by position, since a reload can change the order of the
        // rows. Null means that the order is not on the visible page.
        for (TKvListViewItem *r : page->FOrderView->ItemFrames())
            if (r->isVisibleTo(page->FOrderView) && static_cast<TOXAOrderFrame *>(r)->OrderNo() == aNo) {
                r->FrameClick();
                return static_cast<TOXAOrderFrame *>(r);
            }
        return nullptr;
    }
    // Moves the clock by the difference between the two platform times, so the platform's
    // milliseconds need no conversion into a local date.
    void MoveTo(qint64 aPlatformMs) { clock.Set(clock.Now().addMSecs(aPlatformMs - PlatformMs(clock))); }
    int HandOvers(const QString &aNo)
    {
        int n = 0;
        // The number is searched with its quotes, so that it cannot match as a part of a longer
        // one.
        for (const QString &b : bo.Batches())
            n += b.startsWith(S("exec pr_ecp_soft_order_adapter")) && b.contains(S("'") + aNo + S("'")) ? 1 : 0;
        return n;
    }
};

TEST_F(OrderRoadPageTest, AnOrderPulledDeliveredAndHandedOverFromThePageWhileTheWorkerRunsReachesTheTillOnce)
{
    // An order that is in trade first and then finishes.
    const OrderGenerator::TOrder *order = nullptr;
    // The generator decides how an order develops, so a fitting one is looked for. The assertion
    // below stops the test if its settings ever yield none.
    for (const OrderGenerator::TOrder &o : shop.Orders())
        if (o.Changes.size() >= 2 && o.Changes[1].Status == OrderGenerator::Finished) {
            order = &o;
            break;
        }
    ASSERT_NE(order, nullptr);
    const QString no = order->OrderNo(true);
    // One second after the first change: the platform already shows the order, but not yet as
    // finished, so it can still be shipped.
    MoveTo(order->Changes[0].AtMs + 1000);

    // The first load pulls: the order is listed in trade, to deliver.
    Open(*page);
    page->resize(898, 1300); // every order of the shop on one page
    QApplication::processEvents();
    TOXAOrderFrame *row = Choose(no);
    ASSERT_NE(row, nullptr) << "the pulled order is listed";
    EXPECT_EQ(row->lblStatus->text(), S("交易中"));
    page->lblSendClick();
    ASSERT_TRUE(Boxes.contains(S("消息:发货操作成功！"))) << Boxes.join(S("\n")).toStdString();
    EXPECT_EQ(Rows(S("select delivery_status from ecp_t_order where order_no='%1'").arg(no)), QStringList{S("1")});
    // A single request went out, so the one click did not ship twice.
    ASSERT_EQ(fake.Server().RequestsTo(testsupport::FakePlatform::ApiPath(S("wangpu/Logistics/Delivery"))).size(), 1);

    // It finishes on the platform; the worker pulls and hands it over while the operator hands it
    // over from the page, again and again.
    QString erro;
    ASSERT_TRUE(app->Start(erro)) << erro.toStdString();
    MoveTo(order->Changes[1].AtMs + 1000);
    // Atomic because the helper thread sets it while this one reads it in the loop.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        pause.Pass(); // opens
        pause.Pass(); // pulls
        done = true;
    });
    // The loop makes at least one click even if the worker is done before it begins.
    int clicks = 0;
    // A reload after a hand-over may place orders of the same second otherwise: the order is
    // chosen again each time.
    while (!done || clicks == 0) {
        if (!Choose(no)) {
            // Recorded as a failure and left with break: an ASSERT would return here with the
            // thread still joinable, and destroying such a thread ends the whole program.
            ADD_FAILURE() << "the order left the list";
            break;
        }
        page->lblSaleClick();
        ++clicks;
        QApplication::processEvents();
    }
    worker.join();
    // One more click when the worker is certainly through, so the last message has to be the
    // refusal of a second hand-over.
    ASSERT_NE(Choose(no), nullptr);
    page->lblSaleClick();

    // The page and the worker compete for the order; whichever wins, the procedure may have been
    // called once.
    EXPECT_EQ(HandOvers(no), 1);
    EXPECT_EQ(Rows(S("select count(*) from bo_sale where sale_no='XS%1'").arg(no)), QStringList{S("1")});
    // At most one and not exactly one: if the worker got there first, the page has no success to
    // report.
    EXPECT_LE(Boxes.count(S("消息:订单转入收银系统成功！")), 1);
    EXPECT_TRUE(Boxes.last().contains(S("不再重复转入"))) << Boxes.last().toStdString();
}

} // namespace

namespace {

// The download reads every order of its range again, whatever the client knew of it: one deleted
// by hand from the back office is stored again and sold once.
TEST_F(OrderRoadPageTest, TheDownloadReadsEveryOrderOfItsRangeAgainAndOneDeletedByHandIsSoldOnce)
{
    // Later than the last change of all orders, so a single load sees each in its final state.
    MoveTo(shop.LastChangeMs() + 1000);
    const OrderGenerator::TOrder *finished = nullptr;
    // The order has to be finished and never refunded, as its sale is expected to exist once
    // before and after the download.
    for (const OrderGenerator::TOrder &o : shop.Orders())
        if (o.Changes.back().Status == OrderGenerator::Finished && !o.RefundAtMs) {
            finished = &o;
            break;
        }
    ASSERT_NE(finished, nullptr);
    const QString no = finished->OrderNo(true);
    Open(*page); // its first load pulls
    const auto sales = [&] {
        return Rows(S("select count(*) from bo_sale where order_no='%1'").arg(no));
    };
    // The first load has already sold the order, because the automatic hand-over is switched on in
    // the fixture.
    ASSERT_EQ(sales(), QStringList{S("1")});
    // The sale itself stays in bo_sale. The client thus has no memory of the order, and only the
    // back office can tell that it was sold.
    for (const char *table : {"ecp_t_order", "ecp_t_order_detail", "ecp_t_order_pay"})
        bo.Seed(S("delete from %1 where order_no='%2'").arg(QLatin1String(table), no));
    // Counts the batches that write an order together with its status; other updates of the order
    // table, such as the mark of a delivery, do not set order_status and are left out.
    const auto writes = [&] {
        int n = 0;
        for (const QString &b : bo.Batches())
            n += (b.contains(S("update ecp_t_order set")) || b.contains(S("insert into ecp_t_order("))) &&
                         b.contains(S("order_status="))
                     ? 1
                     : 0;
        return n;
    };
    const int before = writes();

    QSignalSpy done(page.get(), &TOrderPage::DownloadFinished);
    page->lblDownloadClick();
    ASSERT_TRUE(done.wait(10000));
    // Eight more writes for the eight orders: the seven that are still stored unchanged are
    // written again as well, not skipped as known.
    EXPECT_EQ(writes() - before, int(shop.Orders().size()));
    // The restored order carries the number of the old sale again, so it is linked to that sale
    // and not waiting for a new one.
    EXPECT_EQ(Rows(S("select ifnull(soft_order_no,'') from ecp_t_order where order_no='%1'").arg(no)),
              QStringList{S("XS") + no});
    EXPECT_FALSE(Rows(S("select 1 from ecp_t_order_detail where order_no='%1'").arg(no)).isEmpty());
    EXPECT_EQ(sales(), QStringList{S("1")});
}

} // namespace
