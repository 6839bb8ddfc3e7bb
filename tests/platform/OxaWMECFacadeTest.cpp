// The smart-retail adapter through the facade: its member, points, balance and coupon operations
// against the fake platform.
#include "platform/OxaHelperUtil.h"
#include "platform/OxaHelperWMECUtil.h"
#include "tests/platform/PlatformFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace vantora;
using namespace platformtest;
using testsupport::FakePlatform;
using testsupport::TRecordedRequest;
using testsupport::TScriptedReply;

// QStringLiteral builds the string at compile time, so S takes only a literal; a runtime value
// such as a path held in a char pointer has to go through QString::fromLatin1 instead.
#define S(x) QStringLiteral(x)

namespace {

constexpr int EC = TOxaHelper::PlatEC;
const char *const KDetail = "mc/member/getMemberDetail";
const char *const KAmountLogs = "mc/member/getMemberAmountLogsForBackend";

// Each test gets a logged-in adapter talking to the fake platform. A test scripts a reply with On,
// calls the static facade, then checks both the converted result and, through To or LastBody, the
// request that was really sent.
struct ECFacadeTest : PlatformFixture
{
    // The order matters: the secret is written and the adapter with its test clock is registered
    // before PlatInit, and GetAuthor comes last because it trades in a code issued by the fake.
    // These checks are EXPECT because ASSERT cannot be used in a constructor, so a failed login
    // does not stop the test body from running.
    ECFacadeTest()
    {
        WriteSettings(KClientSecret, 17);
        auto a = std::make_unique<TOxaWMECHelper>();
        a->SetClock(&clock);
        a->SetTickSource(&ticks);
        // Replaces the wait between pages with nothing, so no test spends real time on it.
        a->SetPagePause([](int) {});
        TOxaHelper::SetAdapter(EC, std::move(a));
        clock.Set(QDateTime(QDate(2024, 3, 1), QTime(9, 30)));
        QString erro;
        EXPECT_EQ(TOxaHelper::PlatInit(EC, 0, QString(), QString(), erro), 1) << erro.toStdString();
        EXPECT_EQ(TOxaHelper::GetAuthor(EC, fake.IssueCode(), erro), 1) << erro.toStdString();
    }
    // The facade keeps the adapter in static state, and the adapter holds raw pointers to the
    // fixture's clock and tick source. It is removed here, before the inherited parts of the
    // fixture are destroyed, so those pointers never dangle.
    ~ECFacadeTest() override { TOxaHelper::SetAdapter(EC, nullptr); }

    void On(const char *aPath, const TScriptedReply &aReply) { fake.OnApi(QString::fromLatin1(aPath), aReply); }
    QList<TRecordedRequest> To(const char *aPath)
    {
        return fake.Server().RequestsTo(FakePlatform::ApiPath(QString::fromLatin1(aPath)));
    }
    // Needs at least one earlier request to the path, since last() on an empty list is invalid.
    // Only the newest request is seen, so check a body before the next call to the same path.
    QJsonObject LastBody(const char *aPath) { return QJsonDocument::fromJson(To(aPath).last().Body).object(); }
};

} // namespace

TEST_F(ECFacadeTest, MemberQueries)
{
    On(KDetail, FakePlatform::Envelope("{\"mid\":7,\"code\":\"C1\",\"rankId\":\"R1\",\"name\":\"王\",\"phone\":\"139\","
                                       "\"sex\":1,\"birthday\":\"1706673600000\",\"currentAmount\":12345,"
                                       "\"currentPoint\":8}"));
    TOXAVipInfo v;
    QString erro;
    ASSERT_EQ(TOxaHelper::GetVipInfo(EC, S("C1"), QString(), &v, erro), 1) << erro.toStdString();
    EXPECT_EQ(v.Fcard_no, S("C1"));
    EXPECT_EQ(v.Ftype_no, S("R1"));
    EXPECT_EQ(v.Fvip_name, S("王"));
    EXPECT_EQ(v.Fmobile, S("139"));
    EXPECT_EQ(v.Fsex, S("男"));
    // The platform sends milliseconds since the epoch, here as a quoted string. 1706673600000 is
    // 04:00 UTC on 31 January 2024, which reads 12:00 at UTC+8.
    EXPECT_EQ(v.Fbirthday, S("2024-01-31 12:00:00"));
    // The member's balance arrives in hundredths: 12345 becomes 123.45.
    EXPECT_DOUBLE_EQ(v.Fbanlance, 123.45);
    EXPECT_EQ(v.Fpoints, 8);

    // Not found by card nor by mobile.
    On(KDetail, FakePlatform::Error(404, "member not found"));
    EXPECT_EQ(TOxaHelper::GetVipInfo(EC, S("C9"), S("130"), &v, erro), 0);
    EXPECT_TRUE(erro.contains(S("member not found"))) << erro.toStdString();
    // The last request carries the mobile number, which shows that the card was tried first and
    // the mobile only after that failed.
    EXPECT_EQ(LastBody(KDetail).value(S("phone")).toString(), S("130"));

    // The platform's list cannot search by mobile number: nothing is asked.
    On("mc/member/getMemberList", FakePlatform::Envelope("{\"items\":[{\"code\":\"C1\",\"rankId\":\"R1\","
                                                         "\"phone\":\"139\",\"sex\":2},{\"code\":\"C2\"}]}"));
    TOXAVipList list;
    // A marker value: if it survives the call, the refusal returned 0 without touching the error
    // text.
    erro = S("before");
    EXPECT_EQ(TOxaHelper::GetVipList(EC, QString(), S("139"), QString(), 1, 20, list, erro), 0);
    EXPECT_EQ(erro, S("before"));
    EXPECT_TRUE(To("mc/member/getMemberList").isEmpty());
    ASSERT_EQ(TOxaHelper::GetVipList(EC, S("C1"), QString(), QString(), 1, 20, list, erro), 1) << erro.toStdString();
    ASSERT_EQ(list.Flist.size(), 1u) << "a member without rank or phone is skipped";
    // Sex code 2 becomes 女, as code 1 became 男 in the detail lookup.
    EXPECT_EQ(list.Flist[0]->Fsex, S("女"));
}

TEST_F(ECFacadeTest, PostingsGoToTheMemberOfTheCard)
{
    // This member id does not fit in 32 bits, so the lookup before a posting has to cope with a
    // wider number.
    On(KDetail, FakePlatform::Envelope("{\"mid\":12345678901,\"code\":\"C001\"}"));
    On("mc/member/memberDeposit", FakePlatform::Envelope("{\"status\":true}"));
    On("mc/member/useMemberPointAmountOffLine", FakePlatform::Envelope("{\"status\":true}"));
    On("mc/member/addMemberPointAmount", FakePlatform::Envelope("{\"status\":true}"));
    QString erro;
    ASSERT_EQ(TOxaHelper::VipRecharge(EC, S("C001"), S("F1"), 12.34, S("op"), S("r"), erro), 1) << erro.toStdString();
    // Unlike the balance read from the member detail, the deposit amount is sent unscaled: 12.34
    // stays 12.34.
    EXPECT_DOUBLE_EQ(LastBody("mc/member/memberDeposit").value(S("amount")).toDouble(), 12.34);
    ASSERT_EQ(TOxaHelper::VipConsume(EC, S("C001"), S("F2"), 10, 9, 5.5, 0, 0, 0, 0, 100, S("op"), S("r"), erro), 1);
    EXPECT_DOUBLE_EQ(LastBody("mc/member/useMemberPointAmountOffLine").value(S("amount")).toDouble(), 5.5)
        << "the balance part is consumed";

    // Minus five points is a deduction of five.
    ASSERT_EQ(TOxaHelper::VipIntegral(EC, S("C001"), S("F3"), -5, S("op"), S("r"), erro), 1);
    EXPECT_EQ(LastBody("mc/member/useMemberPointAmountOffLine").value(S("point")).toInt(), 5);
    // Must run before the positive posting below, which does call this path. The sign picks the
    // endpoint, and the number sent is always positive in these two cases.
    EXPECT_EQ(To("mc/member/addMemberPointAmount").size(), 0);
    ASSERT_EQ(TOxaHelper::VipIntegral(EC, S("C001"), S("F4"), 20, S("op"), S("r"), erro), 1);
    EXPECT_EQ(LastBody("mc/member/addMemberPointAmount").value(S("point")).toInt(), 20);

    On(KDetail, FakePlatform::Error(404, "member not found"));
    EXPECT_EQ(TOxaHelper::VipRecharge(EC, S("C404"), S("F5"), 1, S("op"), S("r"), erro), 0);
    EXPECT_TRUE(erro.contains(S("member not found"))) << erro.toStdString();
    // The one deposit is the successful recharge at the top; when the member lookup fails, no
    // money request goes out.
    EXPECT_EQ(To("mc/member/memberDeposit").size(), 1);
}

TEST_F(ECFacadeTest, RechargeAndConsumeFlowsGiveTheirRecordsAndPageHeader)
{
    On(KDetail, FakePlatform::Envelope("{\"mid\":3000000000}"));
    // Both flows read this same log endpoint, so one scripted record serves the recharge and the
    // consume call.
    On(KAmountLogs, FakePlatform::Envelope("{\"totalCount\":21,\"items\":[{\"changeMoney\":50,\"changeReason\":"
                                           "\"充值\",\"operatorName\":\"op\",\"changeTime\":1706673600000}]}"));
    QString erro;
    TOXAVipRechargeList recharges;
    ASSERT_EQ(TOxaHelper::VipRechargeFlow(EC, S("C1"), S("2024-01-01"), S("2024-02-01"), 2, 10, recharges, erro), 1)
        << erro.toStdString();
    TOXAVipConsumeList consumes;
    // Page 0, size 0 and an unreadable end date do not fail the call; the two paging values are
    // raised to 1, as the checks below show.
    ASSERT_EQ(TOxaHelper::VipConsumeFlow(EC, S("C1"), S("2024-01-01"), S("bad"), 0, 0, consumes, erro), 1);
    EXPECT_EQ(LastBody(KAmountLogs).value(S("page")).toInt(), 1) << "page at least 1";
    EXPECT_EQ(LastBody(KAmountLogs).value(S("pageSize")).toInt(), 1) << "size at least 1";

    ASSERT_EQ(recharges.Flist.size(), 1u);
    ASSERT_EQ(consumes.Flist.size(), 1u);
    // Both pairs must have the same type to share one initializer list, so the amount and date
    // fields have to match in type across the two record kinds.
    for (const auto &r : {std::pair(recharges.Flist[0]->Famount, recharges.Flist[0]->Foper_date),
                          std::pair(consumes.Flist[0]->Famount, consumes.Flist[0]->Foper_date)}) {
        EXPECT_DOUBLE_EQ(r.first, 50);
        EXPECT_EQ(r.second, S("2024-01-31 12:00:00"));
    }
    EXPECT_EQ(recharges.Flist[0]->Fmemo + recharges.Flist[0]->Foper_id, S("充值op"));
    EXPECT_EQ(recharges.Fdata_count, 21);
    EXPECT_EQ(recharges.Fpage_size, 10);
    // Pages are rounded up: 21 records at 10 a page need 3, and at the raised size of 1 they need
    // 21.
    EXPECT_EQ(recharges.Fpage_count, 3);
    EXPECT_EQ(consumes.Fpage_size, 1);
    EXPECT_EQ(consumes.Fpage_count, 21);

    // A number where the list should be counts as a failure, not as an empty result, and each flow
    // puts its own prefix on the error.
    On(KAmountLogs, FakePlatform::Envelope("{\"items\":5}"));
    EXPECT_EQ(TOxaHelper::VipConsumeFlow(EC, S("C1"), S(""), S(""), 1, 20, consumes, erro), 0);
    EXPECT_TRUE(erro.startsWith(S("会员消费记录请求出错："))) << erro.toStdString();
    EXPECT_EQ(TOxaHelper::VipRechargeFlow(EC, S("C1"), S(""), S(""), 1, 20, recharges, erro), 0);
    EXPECT_TRUE(erro.startsWith(S("会员充值记录请求出错："))) << erro.toStdString();
}

TEST_F(ECFacadeTest, CouponLookUpReadsTheRenamedTypeAndUse)
{
    On("ec/coupon/getCouponByCode",
       FakePlatform::Envelope("{\"code\":\"Q1\",\"name\":\"满减券\",\"type\":3,\"cashTicketCondition\":50,"
                              "\"acceptGoodsType\":1,\"cashTicketAmt\":5,\"discount\":85,\"status\":2,"
                              "\"useRemark\":\"限堂食\",\"startDate\":1706673600000,\"expDate\":0}"));
    TOXACoupon c;
    QString erro;
    ASSERT_EQ(TOxaHelper::CouponCodeGet(EC, S("Q1"), c, erro), 1) << erro.toStdString();
    EXPECT_EQ(c.Fcode, S("Q1"));
    EXPECT_EQ(c.Ftitle, S("满减券"));
    EXPECT_EQ(c.Fctype, 3);
    EXPECT_DOUBLE_EQ(c.Fminamt, 50);
    EXPECT_EQ(c.Fgoodsrange, 1);
    EXPECT_DOUBLE_EQ(c.Fvalue, 5);
    // The platform's discount is in percent of the price and is divided by ten: 85 becomes 8.5.
    EXPECT_DOUBLE_EQ(c.Fdiscount, 8.5);
    // Status codes are translated, not copied: the platform's 2 is 1 on this side.
    EXPECT_EQ(c.Fstatus, 1);
    EXPECT_EQ(c.Fremark, S("限堂食"));
    EXPECT_EQ(c.Fbegindate, S("2024-01-31 12:00:00"));
    // An expiry of 0 gives an empty date instead of a day in 1970.
    EXPECT_TRUE(c.Fexpirydate.isEmpty());

    On("ec/coupon/getCouponByCode", FakePlatform::Error(404, "coupon not found"));
    EXPECT_EQ(TOxaHelper::CouponCodeGet(EC, S("Q2"), c, erro), 0);
    EXPECT_TRUE(erro.contains(S("coupon not found"))) << erro.toStdString();

    On("ec/coupon/consumeCouponForOffline", FakePlatform::Envelope("{\"success\":true}"));
    ASSERT_EQ(TOxaHelper::CouponCodeUse(EC, S("Q1"), S("op9"), erro), 1) << erro.toStdString();
    EXPECT_EQ(LastBody("ec/coupon/consumeCouponForOffline").value(S("operator")).toString(), S("op9"));
}
