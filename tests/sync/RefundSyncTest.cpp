// The refunds on a stamp of their own: a refund list that fails at every request holds no order back
// and costs the same request at every pass, and smart retail's whole refund list is read at a pace
// of its own, a refund listed as it was stored neither written nor logged again.
#include "foundation/JSONHelperUtil.h"
#include "platform/OxaAdapterIntf.h"
#include "tests/support/LogCapture.h"
#include "tests/sync/OrderListFake.h"

using namespace vantora;
using namespace synctest;
using testsupport::FakePlatform;
using testsupport::TRecordedRequest;

#define S(x) QStringLiteral(x)

namespace {

struct RefundSyncKind : OrderListFake
{
    // The shop's refunds on the platform, in the smart-retail kind's shape, by place.
    QList<QByteArray> refundRows;
    // Every refund list request answers the platform's error of an interface never granted.
    bool refundsRefused = false;
    QString refundNote; // the last standing note of the refund list

    explicit RefundSyncKind(int aKind)
        : OrderListFake(aKind)
    {
        AppVar->IsAutoSendOrderToSoft.SetValue(true);
        app->SetOnAppHint([this](int aType, const QString &aHint) {
            hints.append(aHint);
            if (aType == RefundNoteHintType)
                refundNote = aHint;
        });
        const auto list = [this](const TRecordedRequest &aReq) {
            if (refundsRefused)
                return FakePlatform::Error(1042, "api permission denied");
            const int page = Body(aReq).value(QLatin1String(wp ? "page_no" : "pageNum")).toInt();
            const QList<QByteArray> rows = refundRows.mid(qsizetype(page - 1) * 20, 20);
            if (wp)
                return FakePlatform::WPPage(int(refundRows.size()), page, rows, 20);
            return FakePlatform::Envelope("{\"totalCount\":" + QByteArray::number(refundRows.size()) +
                                          ",\"pageSize\":20,\"pageNum\":" + QByteArray::number(page) +
                                          ",\"pageList\":[" + rows.join(',') + "]}");
        };
        fake.Server().On(FakePlatform::ApiPath(RefundPath()), list);
    }

    QString RefundPath() const { return wp ? S("wangpu/returnorder/GetPaging") : S("ec/rights/searchRightsOrderList"); }
    QString OrderListPath() const { return wp ? S("wangpu/Order/FullInfoGetPaging") : S("ec/order/queryOrderList"); }
    int Requests(const QString &aPath) { return int(fake.Server().RequestsTo(FakePlatform::ApiPath(aPath)).size()); }
    static QByteArray RefundRow(qint64 aId, qint64 aOrderNo, int aStatus)
    {
        return "{\"id\":" + QByteArray::number(aId) + ",\"orderNo\":" + QByteArray::number(aOrderNo) +
               ",\"rightsStatus\":" + QByteArray::number(aStatus) +
               ",\"rightsType\":1,\"rightsStatusName\":\"已退款\",\"refundAmount\":5,\"flagContent\":\"少发\","
               "\"processStoreId\":7}";
    }
    void SetStamp(const QDateTime &aStamp)
    {
        QString erro;
        ASSERT_TRUE(AppDM->SetTransDate(erro, kind, mrch, shop, S("ecp_t_order"), T(aStamp))) << erro.toStdString();
    }
    int Sync()
    {
        QString erro;
        return app->ECPOrderSync(kind, mrch, shop, erro);
    }
    // The batches since the aFrom-th that wrote a refund onto its order, or a refund's mark.
    int RefundWrites(qsizetype aFrom)
    {
        const QStringList batches = bo.Batches();
        int n = 0;
        for (qsizetype i = aFrom; i < batches.size(); ++i)
            n += batches[i].contains(S("set refund_no=")) || batches[i].contains(S("ecp_t_refund_mark(")) ? 1 : 0;
        return n;
    }
    qsizetype BatchesSoFar() const { return bo.Batches().size(); }
};

struct RefundSyncTest : RefundSyncKind, ::testing::WithParamInterface<int>
{
    RefundSyncTest()
        : RefundSyncKind(GetParam())
    {}
};

struct WholeRefundListTest : RefundSyncKind
{
    WholeRefundListTest()
        : RefundSyncKind(TOxaHelper::PlatEC)
    {}
    // aCount stored orders from 100001 on, each with its refund from 500001 on listed.
    void StoredOrdersWithRefunds(int aCount)
    {
        bo.Seed(S("with recursive n(i) as (select 1 union all select i+1 from n where i<%1) "
                  "insert into ecp_t_order(soft_id,plat_id,mrch_id,shop_id,store_id,order_no,order_status) "
                  "select %2,%3,'%4','%5',7,''||(100000+i),1 from n")
                    .arg(aCount)
                    .arg(KSoftId)
                    .arg(kind)
                    .arg(mrch, shop));
        for (int i = 1; i <= aCount; ++i)
            refundRows.append(RefundRow(500000 + i, 100000 + i, 3));
    }
    QString RefundOf(int aOrder)
    {
        return Rows(S("select ifnull(refund_no,'')||'|'||ifnull(refund_status,'') from ecp_t_order where "
                      "order_no='%1'")
                        .arg(aOrder))
            .value(0);
    }
};

} // namespace

// A shop whose app was never granted the refund interface: every refund request fails, for nine days
// of hourly passes, with an order every hour. The orders of every day are stored and at the till,
// every pass costs the same list requests however long the refunds have failed, and the failure
// stands on the main window's footer.
TEST_P(RefundSyncTest, ARefundListThatAlwaysFailsHoldsNoOrderAndCostsNoMoreRequestsAsTheDaysGoOn)
{
    refundsRefused = true;
    const QDateTime start = At(8, 0, 0);
    SetStamp(start);
    const int hours = 9 * 24;
    for (int h = 0; h < hours; ++h)
        orders.append({QString::number(700000 + h), start.addSecs(3600 * h + 1800)});
    int most = 0;
    for (int h = 1; h <= hours; ++h) {
        SCOPED_TRACE(h);
        clock.Set(start.addSecs(3600 * h));
        const int before = Requests(OrderListPath()) + Requests(RefundPath());
        EXPECT_EQ(Sync(), 1);
        most = std::max(most, Requests(OrderListPath()) + Requests(RefundPath()) - before);
        ASSERT_LE(most, 3) << "list requests flat through the days";
    }
    EXPECT_EQ(Rows(S("select count(*) from ecp_t_order")), QStringList{QString::number(hours)}) << "every day's";
    EXPECT_EQ(Rows(S("select count(*) from bo_sale_take")), QStringList{QString::number(hours)});
    EXPECT_TRUE(refundNote.startsWith(S("维权单拉取失败"))) << refundNote.toStdString();
    EXPECT_TRUE(refundNote.contains(S("1042"))) << refundNote.toStdString();

    // Granted at last: the refunds are read again and the note goes.
    refundsRefused = false;
    clock.AddMSecs(3'600'000);
    EXPECT_EQ(Sync(), 1);
    EXPECT_EQ(refundNote, QString());
}

INSTANTIATE_TEST_SUITE_P(Kinds, RefundSyncTest, ::testing::Values(int(TOxaHelper::PlatEC), int(TOxaHelper::PlatWP)),
                         [](const ::testing::TestParamInfo<int> &i) { return KindName(i.param); });

// 10,000 refunds on the platform, none changing, the worker passing every 11 s: once they are
// stored, an hour of passes writes none of them, logs no line a refund, and reads the whole list a
// few times only; a refund that changes is stored within ten minutes.
TEST_F(WholeRefundListTest, TenThousandUnchangedRefundsAreNotWrittenAgainAndAChangedOneIsInWithinTenMinutes)
{
    const int count = 10'000;
    StoredOrdersWithRefunds(count);
    SetStamp(At(9, 30, 0));
    ASSERT_EQ(Sync(), 1);
    ASSERT_EQ(RefundOf(100001), S("500001|3"));
    ASSERT_EQ(RefundOf(100000 + count), S("%1|3").arg(500000 + count));
    const int readWhole = Requests(RefundPath());
    ASSERT_EQ(readWhole, count / 20);

    testsupport::LogCapture log;
    qsizetype from = BatchesSoFar();
    const int passes = 3600 / 11;
    for (int pass = 1; pass <= passes; ++pass) {
        clock.AddMSecs(11'000);
        ASSERT_EQ(Sync(), 1) << pass;
        const int reads = 1 + pass * 11 / TAppHelper::RefundListPaceSecs;
        ASSERT_LE(Requests(RefundPath()) - readWhole, reads * readWhole) << "the whole list once a pace at most";
    }
    EXPECT_EQ(RefundWrites(from), 0) << "no refund written again";
    const QStringList lines = log.Text().split(QLatin1Char('\n'));
    EXPECT_LE(lines.filter(S("维权")).size(), passes) << "at most a line a pass for them";
    const int asked = Requests(RefundPath()) - readWhole;
    EXPECT_GT(asked, 0) << "the list is still read";
    EXPECT_LE(asked, passes * readWhole / 10) << "a tenth of a read at every pass";

    // One refund changes: it is in within ten minutes, and alone.
    refundRows[7776] = RefundRow(507777, 107777, 9);
    from = BatchesSoFar();
    const QDateTime changed = clock.Now();
    while (RefundOf(107777) != S("507777|9") && clock.Now() < changed.addSecs(600)) {
        clock.AddMSecs(11'000);
        ASSERT_EQ(Sync(), 1);
    }
    EXPECT_EQ(RefundOf(107777), S("507777|9")) << "stored within ten minutes";
    EXPECT_EQ(RefundWrites(from), 2) << "the refund and its mark";
}

// What the client knows of a refund goes with its order: an order deleted by hand and downloaded
// again, or a back office put back to a backup from before its refund, has its refund written again
// at the next read of the list; the others are not.
TEST_F(WholeRefundListTest, AnOrderStoredAgainWithoutItsRefundHasItWrittenAgain)
{
    StoredOrdersWithRefunds(3);
    SetStamp(At(9, 30, 0));
    ASSERT_EQ(Sync(), 1);
    ASSERT_EQ(RefundOf(100002), S("500002|3"));
    // 100002 is downloaded again after a deletion; 100003 is as a backup from before its refund had it.
    bo.Seed(S("delete from ecp_t_order where order_no='100002'"));
    bo.Seed(S("insert into ecp_t_order(soft_id,plat_id,mrch_id,shop_id,store_id,order_no,order_status) "
              "values(%1,%2,'%3','%4',7,'100002',1)")
                .arg(KSoftId)
                .arg(kind)
                .arg(mrch, shop));
    bo.Seed(S("update ecp_t_order set refund_no=null,refund_status=null where order_no='100003'"));
    bo.Seed(S("delete from ecp_t_refund_mark where order_no='100003'"));
    const qsizetype from = BatchesSoFar();
    clock.AddMSecs(qint64(TAppHelper::RefundListPaceSecs) * 1000);
    ASSERT_EQ(Sync(), 1);
    EXPECT_EQ(RefundOf(100002), S("500002|3"));
    EXPECT_EQ(RefundOf(100003), S("500003|3"));
    EXPECT_EQ(RefundWrites(from), 4) << "the two refunds and their marks, not the third";
}
