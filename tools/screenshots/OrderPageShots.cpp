/*
 * Fills the order tables with five orders of the current day and renders the order page three
 * times: plain, with a refused order set apart, and with an unreadable refund set apart. Each
 * picture uses a new page opened after its rows were written, and the set-apart rows are deleted
 * after their picture so that only one kind shows at a time. Pulling from the platform is switched
 * off before each page opens.
 */
#include "tools/screenshots/OrderPageShots.h"

#include "tests/support/FakeBackOffice.h"
#include "tools/screenshots/ShotsUtil.h"
#include "windows/listview/KvListViewUnit.h"
#include "windows/orders/OXAOrderUnit.h"

#include <QDate>

using namespace vantora;
using TOrderPage = vantora::OXAOrderUnit::TOXAOrder;

namespace {

// What the refund pull keeps for a return whose status came as a word.
const QString KUnreadRefundWhy =
    QStringLiteral("维权单无法读取：JSON member \"return_status\" is string, an integer expected");

} // namespace

void ShootOrderPage(testsupport::FakeBackOffice &aBackOffice, const QString &aMrchId, const QString &aShopId,
                    int aPlatId, qint64 aSoftId, const std::function<void(QWidget *, const QString &)> &aShoot)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Leaves the shop out, because the inserts into the detail and payment tables name no shop_id;
    // statements that need it add aShopId themselves.
    const QString keys = QStringLiteral("%1,%2,'%3'").arg(aSoftId).arg(aPlatId).arg(aMrchId);
    // Empties the whole table, not just this shop's rows, so that the five orders below are the
    // only ones.
    aBackOffice.Seed(QStringLiteral("delete from ecp_t_order"));
    const struct
    {
        const char *No, *Time;
        qint64 Store;
        int Status, Delivery, Type;
        double Amount, Discount, Fee;
        const char *Receiver, *Tel, *Addr;
        const char *SaleNo;
        int Refund;
    } orders[] = {
        {"12845290117", "16:42:05", 10001, 1, 0, 1, 267, 20, 8, "林芳", "13857112345",
         "浙江省杭州市上城区延安路258号3幢1201", "", 0},
        {"12845277302", "15:18:47", 10002, 1, 0, 2, 99, 0, 0, "陈思远", "13968001234", "西溪印象城B1自提柜", "", 0},
        {"12845261150", "13:05:12", 10001, 2, 2, 1, 436.5, 30, 0, "王建国", "13700002222",
         "浙江省杭州市西湖区文三路90号", "XS2412160031", 0},
        {"12845248893", "11:27:39", 0, 3, 0, 1, 158, 0, 6, "赵敏", "13588886666", "浙江省杭州市滨江区江南大道228号", "",
         1},
        {"12845230046", "09:58:21", 10002, 1, 1, 4, 76.8, 5, 5, "周杰", "18667778888", "浙江省杭州市余杭区五常大道1号",
         "", 0},
    };
    // Much of a row is derived: a Delivery above 0 adds the delivery number, company and date,
    // Status 2 adds branch_no, store_no, jh_no and oper_id, and a non-zero Refund adds the
    // refund's texts and date. Order 12845261150 has Delivery 2 and Status 2, so it gets the first
    // two sets.
    for (const auto &o : orders) {
        // The first order gives 267 - 20 + 8 = 255; the value goes into both payable_amt and
        // payment_amt through %13.
        const double payable = o.Amount - o.Discount + o.Fee;
        // Each arg call fills the lowest-numbered markers still left, so the chain must stay in
        // marker order. %19 and %32 have no quotes in the statement, as they hold either a quoted
        // date or a bare null; %20 puts the receiver's name into cust_nick too.
        aBackOffice.Seed(
            QStringLiteral(
                "insert into ecp_t_order(soft_id,plat_id,mrch_id,shop_id,store_id,order_source,order_no,order_status,"
                "order_status_desc,order_date,order_item_amt,order_discount,delivery_fee,payable_amt,payment_amt,"
                "pay_online,delivery_type,delivery_status,delivery_fee_type,delivery_no,delivery_company,"
                "delivery_date,receiver_name,receiver_tel,receiver_addr,cust_nick,soft_order_no,branch_no,store_no,"
                "jh_no,oper_id,refund_status,refund_status_desc,refund_type,refund_reason,refund_apply_date) "
                "values(%1,'%2',%3,'%4','%5',%6,'%7','%8 %9',%10,%11,%12,%13,%13,1,%14,%15,'%16','%17','%18',%19,"
                "'%20','%21','%22','%20','%23','%24','%25','%26','%27',%28,'%29','%30','%31',%32)")
                .arg(keys, aShopId)
                .arg(o.Store)
                .arg(QStringLiteral("微信小程序"), QString::fromLatin1(o.No))
                .arg(o.Status)
                .arg(o.Status == 1   ? QStringLiteral("交易中")
                     : o.Status == 2 ? QStringLiteral("交易成功")
                                     : QStringLiteral("交易关闭"),
                     today, QString::fromLatin1(o.Time))
                .arg(o.Amount)
                .arg(o.Discount)
                .arg(o.Fee)
                .arg(payable)
                .arg(o.Type)
                .arg(o.Delivery)
                .arg(o.Fee > 0 ? QStringLiteral("快递") : QString(),
                     o.Delivery > 0 ? QStringLiteral("SF1408823390761") : QString(),
                     o.Delivery > 0 ? QStringLiteral("顺丰速运") : QString(),
                     o.Delivery > 0 ? QStringLiteral("'") + today + QStringLiteral(" 17:30:00'")
                                    : QStringLiteral("null"),
                     QString::fromUtf8(o.Receiver), QString::fromLatin1(o.Tel), QString::fromUtf8(o.Addr),
                     QString::fromLatin1(o.SaleNo))
                .arg(o.Status == 2 ? QStringLiteral("01") : QString(),
                     o.Status == 2 ? QStringLiteral("0101") : QString(),
                     o.Status == 2 ? QStringLiteral("101") : QString(),
                     o.Status == 2 ? QStringLiteral("1101") : QString())
                .arg(o.Refund)
                .arg(o.Refund ? QStringLiteral("已退款") : QString(), o.Refund ? QStringLiteral("1") : QString(),
                     o.Refund ? QStringLiteral("不想要了") : QString(),
                     o.Refund ? QStringLiteral("'") + today + QStringLiteral(" 12:10:00'") : QStringLiteral("null")));
    }
    const char *const first = orders[0].No;
    // The two lines come to 178 + 89 = 267, the first order's order_item_amt, so these amounts
    // must be changed together. The second line has its one piece returned.
    aBackOffice.Seed(
        QStringLiteral("insert into ecp_t_order_detail(soft_id,plat_id,mrch_id,order_no,spu_id,sku_id,sku_name,"
                       "sale_price,sub_qty,sub_amt,return_qty,return_status) values"
                       "(%1,'%2','220018','330041','纯棉圆领T恤 白色 M',89,2,178,0,0),"
                       "(%1,'%2','220018','330043','纯棉圆领T恤 黑色 L',89,1,89,1,1)")
            .arg(keys, QString::fromLatin1(first)));
    // The spu and sku ids repeat those of the detail lines, which gives each line its item I0018
    // with a colour and size of its own.
    aBackOffice.Seed(
        QStringLiteral("insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,sku_id,sku_flag,item_no,"
                       "item_subno,item_name,color_no,color_name,cm_no,cm_name) values"
                       "(%1,'%2','220018','330041',1,'I0018','T1808','纯棉圆领T恤','01','白色','M','M码'),"
                       "(%1,'%2','220018','330043',1,'I0018','T1808','纯棉圆领T恤','02','黑色','L','L码')")
            .arg(keys, aShopId));
    // Payments of 235 and 20 add up to the 255 payable of the first order.
    aBackOffice.Seed(QStringLiteral("insert into ecp_t_order_pay(soft_id,plat_id,mrch_id,order_no,pay_id,pay_code,"
                                    "pay_name,pay_thirdno,pay_amt,pay_date) values"
                                    "(%1,'%2','P9001','wxpay','微信支付','4200001985202412163349',235,'%3 16:42:30'),"
                                    "(%1,'%2','P9002','coupon','优惠券抵扣','',20,'%3 16:42:30')")
                         .arg(keys, QString::fromLatin1(first), today));

    {
        TOrderPage page;
        page.FIsSyncNetData = false; // no platform to pull from here
        OpenForShot(page, 898, 484);
        aShoot(&page, QStringLiteral("orders"));
    }
    // An order the back office keeps refusing, set apart: named above the list until it is stored.
    aBackOffice.Seed(QStringLiteral("insert into ecp_t_order_refetch(soft_id,plat_id,mrch_id,shop_id,order_no,"
                                    "fail_erro,park_date) values(%1,'%2','12845290302','更新订单明细到数据库失败："
                                    "[执行]String or binary data would be truncated.','%3 16:50:00')")
                         .arg(keys, aShopId, today));
    // A new page, since the refused order was written after the first one had been opened.
    TOrderPage page;
    page.FIsSyncNetData = false;
    OpenForShot(page, 898, 484);
    aShoot(&page, QStringLiteral("orders_kept"));
    // Removed so that the next picture names the refund alone.
    aBackOffice.Seed(QStringLiteral("delete from ecp_t_order_refetch"));
    // A refund whose row does not read, kept apart by its number: named the same way.
    SeedUnreadRefund(aBackOffice, aMrchId, aShopId, aPlatId, aSoftId);
    TOrderPage refundPage;
    refundPage.FIsSyncNetData = false;
    OpenForShot(refundPage, 898, 484);
    aShoot(&refundPage, QStringLiteral("orders_kept_refund"));
    aBackOffice.Seed(QStringLiteral("delete from ecp_t_refund_refetch"));
}

// Adds one row and clears nothing, so the caller has to delete it from ecp_t_refund_refetch
// afterwards, as ShootOrderPage does. The row names order 12845230046, the last of the five seeded
// there.
void SeedUnreadRefund(testsupport::FakeBackOffice &aBackOffice, const QString &aMrchId, const QString &aShopId,
                      int aPlatId, qint64 aSoftId)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The text for %5 holds double quotes but no single quote, so it fits inside the SQL literal
    // unescaped. %6 is used three times, putting pull_start at 16:48 of the current day and both
    // pull_end and park_date at 16:50.
    aBackOffice.Seed(
        QStringLiteral("insert into ecp_t_refund_refetch(soft_id,plat_id,mrch_id,shop_id,refund_no,order_no,fail_erro,"
                       "pull_start,pull_end,park_date) values(%1,%2,'%3','%4','30561248','12845230046',"
                       "'%5','%6 16:48:00','%6 16:50:00','%6 16:50:00')")
            .arg(aSoftId)
            .arg(aPlatId)
            .arg(aMrchId, aShopId, KUnreadRefundWhy, today));
}
