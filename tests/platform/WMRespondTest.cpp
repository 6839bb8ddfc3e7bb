// Replies of both platform kinds read into the reply classes.
#include "platform/WMRespondUtil.h"

#include "foundation/JSONHelperUtil.h"

#include <gtest/gtest.h>

using namespace vantora;

namespace {

// Decodes the text as UTF-8, so the Chinese literals arrive intact, and hands the caller sole
// ownership of the object. A failed read comes back as null with the reader's message in the test
// log. The check is EXPECT because gtest's ASSERT macros need a function returning void; every
// caller therefore asserts the pointer itself before using it.
template<class T>
std::unique_ptr<T> Read(const char *aJSON)
{
    QString erro;
    auto obj = TJSONHelper::JSON2Obj<T>(QString::fromUtf8(aJSON), erro);
    EXPECT_TRUE(obj) << erro.toStdString();
    return obj;
}

// A shop-kind order page: a full order, one without receiver_region and one whose region is null.
const char *const kWPOrders = R"({"row_count":3,"page_no":1,"page_size":20,"page_count":1,"page_data":[
  {"order_id":3000000001,"order_no":"W1","order_status":2,"real_amount":123.45,"goods_amount":"120.40",
   "Remark":"needs \u5FEB","new_platform_key":{"deep":[1,2,{"x":null}]},
   "receiver_region":{"province":"广东","cityid":"440300","latitude":"22.5"},
   "order_details":[{"order_detail_id":4294967297,"sku_code":"S1","qty":2,"price":60.2,"sale_amount":120.4,
                     "return_detail":{"return_order_id":5000000000,"return_amount":0.01}}],
   "packs":[{"pack_no":"P1","details":[{"order_id":3000000001,"delivery_count":2}]}],
   "payment_details":[{"transaction_id":"T1"}]},
  {"order_id":7,"order_no":"W2","order_details":[{"sku_code":"S2","price":0.1}]},
  {"order_id":8,"order_no":"W3","receiver_region":null,"packs":null}
]})";

// Takes one page with three orders through the reader: everything present, parts missing, parts
// null. The unknown nested key new_platform_key in the first order must be passed over without
// disturbing the members that follow it.
TEST(WMRespond, ShopKindOrderPageWithAndWithoutOptionalParts)
{
    auto page = Read<TWMRespondPageOrderInfo>(kWPOrders);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->row_count, 3);
    EXPECT_EQ(page->page_size, 20);
    // The size is asserted, not merely expected, because the indexing below would run past the end
    // of a shorter list.
    ASSERT_EQ(page->page_data.size(), 3u);

    const TOrder &full = *page->page_data[0];
    // 3000000001 is above 2147483647, so this id would not survive a signed 32-bit member.
    EXPECT_EQ(full.order_id, 3000000001LL);
    EXPECT_EQ(full.order_no, "W1");
    EXPECT_DOUBLE_EQ(full.real_amount, 123.45);
    EXPECT_DOUBLE_EQ(full.goods_amount, 120.40);           // sent as text
    EXPECT_EQ(full.remark, QString::fromUtf8("needs 快")); // key in another case
    ASSERT_TRUE(full.receiver_region);
    EXPECT_EQ(full.receiver_region->province, QString::fromUtf8("广东"));
    EXPECT_EQ(full.receiver_region->cityid, "440300");
    ASSERT_EQ(full.order_details.size(), 1u);
    const TOrder_detail &line = *full.order_details[0];
    // 4294967297 is 2^32 + 1; cut to 32 bits it would read as 1, which makes a narrowed id plain
    // to see.
    EXPECT_EQ(line.order_detail_id, 4294967297LL);
    EXPECT_DOUBLE_EQ(line.qty, 2);
    EXPECT_DOUBLE_EQ(line.price, 60.2);
    ASSERT_TRUE(line.return_detail);
    EXPECT_EQ(line.return_detail->return_order_id, 5000000000LL);
    EXPECT_DOUBLE_EQ(line.return_detail->return_amount, 0.01);
    ASSERT_EQ(full.packs.size(), 1u);
    ASSERT_EQ(full.packs[0]->details.size(), 1u);
    EXPECT_EQ(full.packs[0]->details[0]->order_id, 3000000001LL);
    ASSERT_EQ(full.payment_details.size(), 1u);
    EXPECT_EQ(full.payment_details[0]->transaction_id, "T1");

    // A missing object leaves its pointer null and a missing list leaves an empty vector, so code
    // using an order has to test receiver_region and return_detail before following them.
    const TOrder &bare = *page->page_data[1];
    EXPECT_EQ(bare.order_no, "W2");
    EXPECT_FALSE(bare.receiver_region);
    ASSERT_EQ(bare.order_details.size(), 1u);
    EXPECT_FALSE(bare.order_details[0]->return_detail);
    EXPECT_DOUBLE_EQ(bare.order_details[0]->price, 0.1);
    EXPECT_TRUE(bare.packs.empty());

    // An explicit null ends up like a missing key, for the object and for the list. An amount that
    // was not sent reads as 0, so it can't be told from a real zero.
    const TOrder &nulls = *page->page_data[2];
    EXPECT_FALSE(nulls.receiver_region);
    EXPECT_TRUE(nulls.packs.empty());
    EXPECT_EQ(nulls.real_amount, 0);
}

// A smart-retail order page: 64-bit ids beyond a double's exact range, prices with cents, optional
// parts present, null and missing, an empty item list and keys the client does not know.
const char *const kECOrders = R"({"totalCount":2,"pageNum":1,"pageSize":20,"pageList":[
  {"orderNo":9007199254740993,"createTime":1700000000123,"paymentAmount":99.99,"totalAmount":100,
   "buyerInfo":{"wid":5000000000,"userNickname":"张三"},
   "merchantInfo":{"storeId":6000000000,"selfPickupSiteId":3000000000,"merchantTitle":"m"},
   "discountInfo":{"couponDiscountAmount":0.01,"usedMemberPoints":5},
   "deliveryDetail":{"deliveryType":2,"selfPickupDetail":{"selfPickupSiteName":"门店",
      "logisticsOrderList":[{"deliveryNo":123456789012,"isSplitPackage":false}]}},
   "itemList":[{"id":8000000000,"goodsId":8000000001,"skuId":8000000002,"skuNum":2,"price":49.95,
                "baseDiscountInfo":{"membershipDiscountAmount":1.5},"futureField":{"a":[]}}],
   "operationList":[{"operationType":1,"name":"发货"}],"someFutureKey":[1,2,3]},
  {"orderNo":2,"itemList":[],"buyerInfo":null}
]})";

// The second order carries an empty itemList and a null buyerInfo; both must read without error,
// as must the unknown keys futureField and someFutureKey in the first.
TEST(WMRespond, SmartRetailOrderPage)
{
    auto page = Read<TWMRespondECOrderList>(kECOrders);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->totalCount, 2);
    EXPECT_FALSE(page->code);
    ASSERT_EQ(page->pageList.size(), 2u);

    const TECOrder &o = *page->pageList[0];
    // 9007199254740993 is 2^53 + 1. A reader going through double would give 9007199254740992, so
    // this value shows that integers are read as integers.
    EXPECT_EQ(o.orderNo, 9007199254740993LL);
    EXPECT_EQ(o.createTime, 1700000000123LL);
    EXPECT_DOUBLE_EQ(o.paymentAmount, 99.99);
    // The JSON holds the integer 100 without decimals, and it must still fill a floating-point
    // member.
    EXPECT_DOUBLE_EQ(o.totalAmount, 100);
    ASSERT_TRUE(o.buyerInfo);
    EXPECT_EQ(o.buyerInfo->wid, 5000000000LL);
    EXPECT_EQ(o.buyerInfo->userNickname, QString::fromUtf8("张三"));
    ASSERT_TRUE(o.merchantInfo);
    EXPECT_EQ(o.merchantInfo->storeId, 6000000000LL);
    EXPECT_EQ(o.merchantInfo->selfPickupSiteId, 3000000000LL);
    ASSERT_TRUE(o.discountInfo);
    EXPECT_DOUBLE_EQ(o.discountInfo->couponDiscountAmount, 0.01);
    // The && stops at a null deliveryDetail, so the inner pointer is not followed through it.
    ASSERT_TRUE(o.deliveryDetail && o.deliveryDetail->selfPickupDetail);
    ASSERT_EQ(o.deliveryDetail->selfPickupDetail->logisticsOrderList.size(), 1u);
    EXPECT_EQ(o.deliveryDetail->selfPickupDetail->logisticsOrderList[0]->deliveryNo, 123456789012LL);
    EXPECT_FALSE(o.paymentInfo);
    ASSERT_EQ(o.itemList.size(), 1u);
    EXPECT_EQ(o.itemList[0]->id, 8000000000LL);
    EXPECT_EQ(o.itemList[0]->skuId, 8000000002LL);
    EXPECT_DOUBLE_EQ(o.itemList[0]->price, 49.95);
    ASSERT_TRUE(o.itemList[0]->baseDiscountInfo);
    ASSERT_EQ(o.operationList.size(), 1u);
    EXPECT_EQ(o.operationList[0]->name, QString::fromUtf8("发货"));

    const TECOrder &empty = *page->pageList[1];
    EXPECT_EQ(empty.orderNo, 2);
    EXPECT_TRUE(empty.itemList.empty());
    EXPECT_FALSE(empty.buyerInfo);
    EXPECT_FALSE(empty.deliveryDetail);
}

// The outcome sits in a code object whose keys are matched without regard to case: CODE, ERRCODE
// and ErrMsg fill the same members as the lower-case spelling.
TEST(WMRespond, EnvelopeOutcome)
{
    auto failed = Read<TWMRespond>(R"({"CODE":{"ERRCODE":40001,"ErrMsg":"invalid"},"data":null})");
    ASSERT_TRUE(failed && failed->code);
    EXPECT_EQ(failed->code->errcode, 40001);
    // ToString puts the message first and the number after it in brackets: "invalid" and 40001
    // give "invalid[40001]".
    EXPECT_EQ(failed->code->ToString(), "invalid[40001]");

    auto ok = Read<TWMRespond>(R"({"code":{"errcode":0,"errmsg":"success"},"data":null})");
    ASSERT_TRUE(ok && ok->code);
    EXPECT_EQ(ok->code->errcode, 0);
    // A null payload gives the empty default here and not the four letters "null", so an empty
    // result is what tells a caller that no data came.
    EXPECT_EQ(TJSONHelper::JSONValue(R"({"code":{"errcode":0},"data":null})", "data", "", 0), "");

    auto bare = Read<TWMRespond>(R"({"data":{"x":1}})");
    ASSERT_TRUE(bare);
    // Without a code object the pointer stays null, so errcode may be read only after testing the
    // pointer.
    EXPECT_FALSE(bare->code);
}

TEST(WMRespond, SmallResultsOfBothKinds)
{
    auto token = Read<TWMToken>(R"({"access_token":"a","expires_in":7200,"public_account_id":5000000000,
                                    "business_id":"4000000000","unknown":true})");
    ASSERT_TRUE(token);
    EXPECT_EQ(token->expires_in, 7200);
    EXPECT_EQ(token->public_account_id, 5000000000LL);
    // business_id is sent as text and public_account_id as a number; both must fill 64-bit integer
    // members.
    EXPECT_EQ(token->business_id, 4000000000LL);

    auto vip =
        Read<TECVipItem>(R"({"wid":5000000001,"mid":3000000000,"currentAmount":12.5,"gmtCreate":1700000000000})");
    ASSERT_TRUE(vip);
    EXPECT_EQ(vip->wid, 5000000001LL);
    EXPECT_EQ(vip->mid, 3000000000LL);
    EXPECT_DOUBLE_EQ(vip->currentAmount, 12.5);
    EXPECT_EQ(vip->gmtCreate, 1700000000000LL);

    auto point = Read<TECVipPointRecord>(R"({"pointChange":-5,"operator":"Li"})");
    ASSERT_TRUE(point);
    EXPECT_EQ(point->pointChange, -5);
    // operator is a C++ keyword, so the member has a trailing underscore while the JSON key has
    // none.
    EXPECT_EQ(point->operator_, "Li");

    auto site = Read<TWPPickupSite>(R"({"zt_id":1,"create_time":"2024-01-31T12:00:00.000Z","latitude":22.53})");
    ASSERT_TRUE(site);
    // The expected value keeps the clock reading 12:00 of the text, so the trailing Z must not
    // shift the time to another zone.
    EXPECT_EQ(site->create_time, TDateTime::FromDate(QDate(2024, 1, 31), QTime(12, 0)));
    EXPECT_DOUBLE_EQ(site->latitude, 22.53);

    auto spu = Read<TWMRespondPageSpuInfo>(R"({"page_data":[{"spu":{"spu_id":3000000002,"low_sellprice":9.99},
        "skus":[{"sku_id":3000000003,"sale_price":9.99,"sku_attrs":{"sku":[{"id":"1","name":"c"}]}}]}]})");
    ASSERT_TRUE(spu);
    ASSERT_EQ(spu->page_data.size(), 1u);
    ASSERT_TRUE(spu->page_data[0]->spu);
    EXPECT_EQ(spu->page_data[0]->spu->spu_id, 3000000002LL);
    EXPECT_DOUBLE_EQ(spu->page_data[0]->spu->low_sellprice, 9.99);
    ASSERT_TRUE(spu->page_data[0]->skus[0]->sku_attrs);
    EXPECT_EQ(spu->page_data[0]->skus[0]->sku_attrs->sku[0]->name, "c");

    auto stores = Read<TWMRespondECStoreList>(R"({"code":{"errcode":0},"totalCount":1,
        "headStoreInfo":{"id":7,"storeName":"HQ"},"pageList":[{"id":6000000000,"storeName":"A"}]})");
    // This reply carries the envelope's code beside the page itself, so one class has to read both
    // levels.
    ASSERT_TRUE(stores && stores->headStoreInfo && stores->code);
    EXPECT_EQ(stores->headStoreInfo->storeName, "HQ");
    EXPECT_EQ(stores->pageList[0]->id, 6000000000LL);
}

TEST(WMRespond, BadInputIsTheReadersFailure)
{
    // The entries run from empty text, through valid JSON that is not an object and an object cut
    // short, to members of the wrong type. Each has to end in a null result.
    const char *const kBad[] = {
        "",
        "null",
        "[]",
        "[{\"code\":{}}]",
        "\"x\"",
        "12",
        "{",
        "{\"code\":5}",
        "{\"code\":{\"errcode\":\"abc\"}}",
        "{\"code\":{\"errcode\":[1]}}",
        "{\"code\":{\"errcode\":{}}}",
        "{\"code\":{\"errmsg\":{\"a\":1}}}",
    };
    for (const char *text : kBad) {
        QString erro;
        EXPECT_FALSE(TJSONHelper::JSON2Obj<TWMRespond>(QString::fromUtf8(text), erro)) << text;
        // A null result must come with a message, because callers have nothing else to report.
        EXPECT_FALSE(erro.isEmpty()) << text;
    }
    // Wrong types are refused at any depth: an object where a list belongs, a list where an object
    // belongs, a bare number as an order. One bad member rejects the whole page, so no half-read
    // order gets through.
    const char *const kBadOrders[] = {
        R"({"page_data":{"order_id":1}})",
        R"({"page_data":[{"order_id":{"a":1}}]})",
        R"({"page_data":[{"receiver_region":[1]}]})",
        R"({"page_data":[1]})",
        R"({"page_data":[{"sku_qty":3000000000}]})", // beyond a 32-bit count: refused, not wrapped
    };
    for (const char *text : kBadOrders) {
        QString erro;
        EXPECT_FALSE(TJSONHelper::JSON2Obj<TWMRespondPageOrderInfo>(QString::fromUtf8(text), erro)) << text;
    }
}

} // namespace
