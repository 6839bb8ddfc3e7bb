/*
 * Fills the substitute's shop and item tables through a series of Seed calls, with rows that refer
 * to each other by literal ids. The caller's ids form a key prefix that is pasted into every
 * shop-side row, while the back-office rows at the end have fixed keys. Changing an id such as
 * 1201 or 100101 means changing it in the group, mapping and SPU rows together.
 */
#pragma once
// A shop's online catalogue in the substitute back office, for the item dialogs: categories and
// goods groups in two levels, the class "上衣" bound to a category and the group "上衣" (1201),
// unbound SPUs whose group lists hold 1201 as an entry or only inside a longer id, a bound SPU, one
// SPU of another shop, and three more back-office items of the class (one a PK item).
#include "tests/support/FakeBackOffice.h"

namespace testsupport {

inline void SeedItemCatalog(FakeBackOffice &aBackOffice, qint64 aSoftId, int aPlatId, const QString &aMrchId,
                            const QString &aShopId)
{
    // The prefixes follow the column order that opens each insert: 7, 2, M1 and S1 give k =
    // 7,2,'M1' and ks = 7,2,'M1','S1'. Categories have no shop column, so they take k.
    const QString k = QStringLiteral("%1,%2,'%3'").arg(aSoftId).arg(aPlatId).arg(aMrchId);
    const QString ks = k + QStringLiteral(",'%1'").arg(aShopId);
    aBackOffice.Seed(QStringLiteral("insert into ecp_t_item_category(soft_id,plat_id,mrch_id,category_id,category_pid,"
                                    "category_name) values(%1,'1001','','服装'),(%1,'1002','','鞋靴'),"
                                    "(%1,'100101','1001','T恤'),(%1,'100102','1001','衬衫'),"
                                    "(%1,'100103','1001','裤子'),(%1,'100201','1002','帆布鞋')")
                         .arg(k));
    // An empty classify_pid marks the upper level. Group 123 is there although its id starts with
    // 12, the parent of 1201 and 1202, so matching parents by prefix would wrongly take it in.
    aBackOffice.Seed(QStringLiteral("insert into ecp_t_item_classify(soft_id,plat_id,mrch_id,shop_id,classify_id,"
                                    "classify_pid,classify_name) values(%1,'12','','新品上架'),"
                                    "(%1,'123','','夏季特惠'),(%1,'1201','12','上衣'),(%1,'1202','12','下装'),"
                                    "(%1,'30','','鞋袜专区')")
                         .arg(ks));
    aBackOffice.Seed(QStringLiteral("insert into ecp_t_item_cls_map(soft_id,plat_id,mrch_id,shop_id,cls_no,"
                                    "category_id,category_name,classify_id,classify_name) values"
                                    "(%1,'0101','100101','T恤','1201','上衣')")
                         .arg(ks));
    const QString spu = QStringLiteral(
        "insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,spu_code,sku_flag,sku_id,sku_code,"
        "spu_name,sku_name,classify_ids,sale_price,item_no,last_down_date) values");
    // A row with sku_flag 0 repeats its SPU id as sku_id; 9101 is the one row with flag 1, a size
    // under SPU 9001. For group 1201, '30,1201' is a match by whole entry, while '12012,30'
    // contains the digits only inside 12012. Only 9005 has an item_no, which makes it the bound
    // one.
    aBackOffice.Seed(spu + QStringLiteral("(%1,'9001','W1001',0,'9001','W1001','亚麻休闲衬衫','亚麻休闲衬衫','1201',"
                                          "139,'','2024-02-20 10:00:00'),"
                                          "(%1,'9001','W1001',1,'9101','W1001-M','亚麻休闲衬衫','M码','1201',139,'',"
                                          "'2024-02-20 10:00:00'),"
                                          "(%1,'9002','W2001',0,'9002','W2001','高腰阔腿裤','高腰阔腿裤','1202',189,"
                                          "'','2024-02-21 10:00:00'),"
                                          "(%1,'9003','W1002',0,'9003','W1002','夏日印花T恤','夏日印花T恤','12012,30',"
                                          "69,'','2024-02-22 10:00:00'),"
                                          "(%1,'9004','W1003',0,'9004','W1003','条纹POLO衫','条纹POLO衫','30,1201',"
                                          "99,'','2024-02-23 10:00:00'),"
                                          "(%1,'9005','X3002',0,'9005','X3002','运动中筒袜','运动中筒袜','1201',9.9,"
                                          "'I0005','2024-02-24 10:00:00')")
                               .arg(ks));
    // The other shop's id is the caller's with a 9 added, S1 becoming S19, so it differs whatever
    // id is passed. The row is in group 1201 too, so only the shop condition keeps it out.
    aBackOffice.Seed(spu + QStringLiteral("(%1,'%2','9006','W9001',0,'9006','W9001','别家店铺的衬衫','别家店铺的衬衫',"
                                          "'1201',88,'','2024-02-25 10:00:00')")
                               .arg(k, aShopId + QStringLiteral("9")));
    // These inserts name no columns, so the values must keep the tables' column order. I0006 has
    // two stock rows, 24 and 6, which add up to 30; PK0007 has one.
    aBackOffice.Seed(QStringLiteral(
        "insert into bo_item values"
        "('I0006','T1003','法式方领衬衫','6901234500066','0','件','0101','B02','S01','S/M/L','方领衬衫',68,199,179,"
        "'新品'),"
        "('PK0007','T1004','情侣卫衣套装','6901234500073','0','套','0101','B01','S01','','卫衣套装',120,299,269,"
        "'两件装');"
        "insert into bo_item_stock values('0001','I0006',24),('0101','I0006',6),('0001','PK0007',10)"));
}

} // namespace testsupport
