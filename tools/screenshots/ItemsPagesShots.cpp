/*
 * Seeds six goods with their SKUs and groups, then drives one items page and the stock push dialog
 * on top of it through a fixed series of states, handing each to aShoot. The states build on each
 * other: the list, the tools opened and closed again, the binding view with rows clicked, then the
 * dialog with rows ticked and with a running log. The goods must be seeded before the page opens.
 */
#include "tools/screenshots/ItemsPagesShots.h"

#include "sync/AppHelperUtil.h"
#include "tests/support/FakeBackOffice.h"
#include "tools/screenshots/ShotsUtil.h"
#include "windows/items/OXAItemsUnit.h"
#include "windows/items/OXAPullItemStockExtUnit.h"

using namespace vantora;

namespace {

// Writes for every good one head row with sku_flag 0, whose sku_id repeats the spu_id, and one row
// with sku_flag 1 for each SKU: six head rows and ten SKU rows in all.
void SeedGoods(testsupport::FakeBackOffice &bo, qint64 aSoftId, const QString &aMrch, const QString &aShop)
{
    // The first four values of each inserted row; account 7, merchant M1 and shop S1 give
    // 7,16,'M1','S1'. The platform is fixed at 16 here and in the delete below.
    const QString keys = QStringLiteral("%1,16,'%2','%3'").arg(aSoftId).arg(aMrch, aShop);
    // The item dialogs shot before seeded groups of their own under the same ids.
    bo.Seed(QStringLiteral("delete from ecp_t_item_classify where soft_id=%1 and plat_id=16 and mrch_id='%2' and "
                           "shop_id='%3'")
                .arg(aSoftId)
                .arg(aMrch, aShop));
    bo.Seed(QStringLiteral("insert into ecp_t_item_classify(soft_id,plat_id,mrch_id,shop_id,classify_id,"
                           "classify_name) values(%1,'1201','夏季新品'),(%1,'1202','上衣'),(%1,'1203','裤装'),"
                           "(%1,'1204','鞋袜')")
                .arg(keys));
    struct Spu
    {
        const char *Id, *Code, *Name, *Groups, *Date, *ItemNo, *Subno, *ItemName;
        QList<QStringList> Skus; // id, code, name, stock, colour no, colour, size no, size
    };
    const Spu spus[] = {
        {"30018801",
         "T1001",
         "纯棉圆领短袖T恤 男女同款",
         "1201,1202",
         "2024-03-01 09:12:00",
         "I0001",
         "T1001",
         "纯棉圆领T恤",
         {{"3001880101", "T1001-W-M", "白色 M", "36", "01", "白色", "M", "M码"},
          {"3001880102", "T1001-W-L", "白色 L", "28", "01", "白色", "L", "L码"},
          {"3001880103", "T1001-B-M", "黑色 M", "0", "", "", "", ""},
          {"3001880104", "T1001-B-XL", "黑色 XL", "12", "02", "黑色", "XL", "XL码"}}},
        {"30018802",
         "P2001",
         "休闲直筒牛仔裤",
         "1203",
         "2024-03-01 09:10:00",
         "I0002",
         "P2001",
         "休闲直筒裤",
         {{"3001880201", "P2001-30", "30码", "18", "0", "", "30", "30码"},
          {"3001880202", "P2001-32", "32码", "9", "0", "", "32", "32码"}}},
        {"30018803",
         "T1002",
         "蓝白条纹长袖衬衫",
         "1201,1202",
         "2024-02-29 18:40:00",
         "",
         "",
         "",
         {{"3001880301", "T1002-M", "M", "6", "", "", "", ""}}},
        {"30018804",
         "X3001",
         "经典低帮帆布鞋",
         "1204",
         "2024-02-29 18:35:00",
         "I0004",
         "X3001",
         "经典帆布鞋",
         {{"3001880401", "X3001", "", "6", "0", "", "0", "0"}}},
        {"30018805",
         "X3002",
         "运动中筒袜 三双装",
         "1204",
         "2024-02-28 11:05:00",
         "",
         "",
         "",
         {{"3001880501", "X3002", "", "120", "", "", "", ""}}},
        {"30018806",
         "A5001",
         "防晒冰丝袖套",
         "",
         "2024-02-27 15:20:00",
         "",
         "",
         "",
         {{"3001880601", "A5001", "", "40", "", "", "", ""}}},
    };
    // The value lists below must keep to this column order; keys, spu_id and spu_code fill the
    // first six.
    const QString cols = QStringLiteral("insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,spu_code,"
                                        "sku_flag,sku_id,sku_code,spu_name,sku_name,classify_ids,sku_stock_qty,"
                                        "sale_price,item_no,item_subno,item_name,prop_type,batch_no,color_no,"
                                        "color_name,cm_no,cm_name,last_down_date) values(");
    for (const Spu &s : spus) {
        // Fills item_no, item_subno, item_name and prop_type in one go; prop_type becomes 3 only
        // where ItemNo has text, as with I0001.
        const QString bound = QStringLiteral("'%1','%2','%3','%4'")
                                  .arg(QString::fromUtf8(s.ItemNo), QString::fromUtf8(s.Subno),
                                       QString::fromUtf8(s.ItemName), QLatin1String(*s.ItemNo ? "3" : ""));
        // Ends in a comma because the remaining values are appended directly.
        const QString spuCols =
            QStringLiteral("%1,'%2','%3',").arg(keys, QString::fromLatin1(s.Id), QString::fromLatin1(s.Code));
        bo.Seed(cols + spuCols +
                QStringLiteral("0,'%1','%2','%3','','%4',0,99,%5,'0','0','','0','0','%6')")
                    .arg(QString::fromLatin1(s.Id), QString::fromLatin1(s.Code), QString::fromUtf8(s.Name),
                         QString::fromLatin1(s.Groups), bound, QString::fromLatin1(s.Date)));
        // The first arg call takes nine strings for %1 to %9, the next continues with %10 to %12.
        // k[3] goes in without quotes, so the stock must be numeric text: the white M row gets 36.
        for (const QStringList &k : s.Skus)
            bo.Seed(cols + spuCols +
                    QStringLiteral("1,'%1','%2','%3','%4','%5',%6,99,%7,'0','%8','%9','%10','%11','%12')")
                        .arg(k[0], k[1], QString::fromUtf8(s.Name), k[2], QString::fromLatin1(s.Groups), k[3], bound,
                             k[4], k[5])
                        .arg(k[6], k[7], QString::fromLatin1(s.Date)));
    }
}

} // namespace

void ShootItemsPages(testsupport::FakeBackOffice &aBo, qint64 aSoftId, const QString &aMrch, const QString &aShop,
                     const std::function<void(QWidget *, const QString &)> &aShoot)
{
    SeedGoods(aBo, aSoftId, aMrch, aShop);
    {
        TOXAItems page;
        OpenForShot(page, 898, 484);
        aShoot(&page, QStringLiteral("items_list"));

        page.lblMoreClick();
        aShoot(&page, QStringLiteral("items_more_tools"));
        // The second call undoes the first, so the tools are gone before the binding view is
        // shown.
        page.lblMoreClick();

        page.ShowApplyView(true);
        // value() yields null when the list is too short, here and for the two views below, so a
        // missing row is left unclicked and the picture is still taken.
        if (TKvListViewItem *spu = page.FSpuView->ItemFrames().value(0))
            spu->FrameClick();
        if (TKvListViewItem *item = page.FUnLineItemView->ItemFrames().value(0))
            item->FrameClick();
        if (TKvListViewItem *sku = page.FSkusView->ItemFrames().value(1))
            sku->FrameClick();
        aShoot(&page, QStringLiteral("items_binding"));

        // A child of page declared after it, so it is destroyed before its parent.
        TOXAPullItemStockExt push(&page);
        OpenForShot(push, 768, 520);
        for (TKvListViewItem *w : push.FUnlineStoreView->ItemFrames())
            if (w->Data && static_cast<TOxaUnLineStore *>(w->Data)->store_no == QLatin1String("0001"))
                w->FrameClick();
        // Ticks all rows, then clears the third, so that the picture shows both states.
        push.FItemStockView->CheckedAll(true);
        if (TKvListViewItem *r = push.FItemStockView->ItemFrames().value(2))
            r->SetChecked(false);
        aShoot(&push, QStringLiteral("stock_push"));

        // The log is written by hand and no push is started; HideLoad ends the progress display
        // before the dialog goes out of scope.
        push.ShowLoad(QStringLiteral("正在上传商品SKU库存，请稍候..."));
        push.ShowLoadLog(QStringLiteral("正在上传商品：纯棉圆领T恤[T1001][1/5]..."));
        push.ShowLoadLog(QStringLiteral("[7/3]同步商品：T1001SKU库存成功"));
        push.ShowLoadLog(QStringLiteral("正在上传商品：休闲直筒裤[P2001][3/5]..."));
        aShoot(&push, QStringLiteral("stock_push_running"));
        push.HideLoad();
    }
}
