/*
 * Sets up a FakeBackOffice with both sides of the exchange: the client's ecp_t_ tables from their
 * SQL sources, and a small back office of bo_ tables with rows, functions and procedures. The
 * table functions only read bo_ tables. The order, item import and stock procedures also read or
 * write ecp_t_ tables, so CreateClientTables must have run before a batch calls one of them. A
 * setup step that goes wrong marks the running test as failed and the setup goes on.
 */
#include "tests/support/FakeBackOfficeData.h"

#include "sync/DBUpgraderUtil.h"
#include "sync/DMUnit.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace testsupport {

namespace {

const QString kSqlDir = QStringLiteral(VANTORA_SQL_DIR);

// Sends the batch through the client's own TDM on a new connection, so it is translated as T-SQL
// and its tables get the declared types the substitute checks values against. Each call is a login
// of its own and so moves LastLogin(). ADD_FAILURE does not stop the test, so later batches still
// run after a failed one.
void execOrFail(FakeBackOffice &aBackOffice, const QString &aSql)
{
    vantora::TDM dm(aBackOffice.NewConnection(), nullptr);
    QString erro;
    if (!dm.SQLServerConn(erro, QStringLiteral("substitute"), QStringLiteral("sa"), QString(),
                          QStringLiteral("backoffice")) ||
        !dm.SqlExec(erro, aSql))
        ADD_FAILURE() << "setting up the substitute back office failed: " << erro.toStdString() << "\n"
                      << aSql.toStdString();
}

// T-SQL, run as one batch. bo_sale_detail and bo_sale_take have no primary key, so nothing here
// stops repeated rows in them. A sale_no of 60 has room for the two-letter prefix the order
// procedures put before an order_no of at most 50.
const char *const kBackOfficeTables = R"(
create table bo_branch (branch_no varchar(20) not null primary key, branch_name varchar(100))
create table bo_store (store_no varchar(20) not null primary key, store_name varchar(100), branch_no varchar(20))
create table bo_pos (pos_no varchar(20) not null primary key, pos_name varchar(100), branch_no varchar(20))
create table bo_oper (oper_id varchar(20) not null primary key, oper_name varchar(100), branch_no varchar(20))
create table bo_item_cls (cls_no varchar(20) not null primary key, cls_pno varchar(20), cls_name varchar(100))
create table bo_item_sup (sup_no varchar(20) not null primary key, sup_name varchar(100))
create table bo_item (item_no varchar(20) not null primary key, item_subno varchar(50), item_name varchar(200),
    item_barcode varchar(50), prop_type varchar(10), unit_no varchar(10), cls_no varchar(20), brand_no varchar(20),
    sup_no varchar(20), item_size varchar(50), item_subname varchar(100), in_price decimal(18,4),
    sale_price decimal(18,4), vip_price decimal(18,4), remark varchar(200))
create table bo_item_stock (store_no varchar(20) not null, item_no varchar(20) not null, stock_qty decimal(18,4),
    primary key (store_no, item_no))
create table bo_item_color (item_no varchar(20) not null, color_no varchar(20) not null, color_name varchar(50),
    primary key (item_no, color_no))
create table bo_item_size (item_no varchar(20) not null, cm_no varchar(20) not null, cm_name varchar(50),
    primary key (item_no, cm_no))
create table bo_viptype (type_no varchar(20) not null primary key, type_name varchar(100), lv_code varchar(50))
create table bo_vip (vip_no varchar(20) not null primary key, vip_name varchar(100), type_no varchar(20),
    sex varchar(10), birthday1 datetime, birthday2 datetime, mobile varchar(20), addr varchar(200),
    points decimal(18,4), total_points decimal(18,4), balance decimal(18,4), total_amount decimal(18,4),
    openid varchar(100))
create table bo_sale (sale_no varchar(60) not null primary key, plat_id int, mrch_id varchar(50),
    shop_id varchar(50), order_no varchar(50), branch_no varchar(20), store_no varchar(20), jh_no varchar(20),
    oper_id varchar(20), sale_amt decimal(18,4))
create table bo_sale_detail (sale_no varchar(60) not null, item_no varchar(20), sku_id varchar(50),
    sale_qty decimal(18,4), sale_amt decimal(18,4))
create table bo_sale_take (order_no varchar(50) not null, sale_no varchar(60))
)";

// SQLite text for Seed, not T-SQL. The rows cover differing cases: I0004 has a stock row of 0 in
// store 0001, I0003 has no row in 0101, and stores 0102 and 0201 have no stock at all. I0001 has
// colours and sizes, I0002 only sizes, I0003 only a colour. V0004 has a quote in its name.
const char *const kBackOfficeRows = R"(
insert into bo_branch values('00','总部'),('01','东门店'),('02','西湖店');
insert into bo_store values('0001','总仓','00'),('0101','东门店仓','01'),('0102','东门店退货仓','01'),
    ('0201','西湖店仓','02');
insert into bo_pos values('001','总部1号机','00'),('101','东门1号机','01'),('102','东门2号机','01'),
    ('201','西湖1号机','02');
insert into bo_oper values('1001','张敏','00'),('1101','李娜','01'),('1201','王强','02');
insert into bo_item_cls values('01','','服装'),('0101','01','上衣'),('0102','01','裤装'),('02','','鞋袜');
insert into bo_item_sup values('S01','杭州织造有限公司'),('S02','温州鞋业有限公司');
insert into bo_item values
    ('I0001','T1001','纯棉圆领T恤','6901234500011','3','件','0101','B01','S01','M/L/XL','圆领T恤',35,79,69,''),
    ('I0002','P2001','休闲直筒裤','6901234500028','2','条','0102','B01','S01','30/32','直筒裤',60,159,139,''),
    ('I0003','T1002','蓝白条纹衬衫','6901234500035','1','件','0101','B02','S01','','条纹衬衫',50,129,119,''),
    ('I0004','X3001','经典帆布鞋','6901234500042','0','双','02','B03','S02','','帆布鞋',45,99,89,''),
    ('I0005','X3002','运动中筒袜','6901234500059','4','双','02','B03','S02','','中筒袜',3,9.9,8.9,'按批次');
insert into bo_item_stock values('0001','I0001',120),('0001','I0002',40),('0001','I0003',15),('0001','I0004',0),
    ('0001','I0005',300),('0101','I0001',12),('0101','I0002',3.5),('0101','I0004',6);
insert into bo_item_color values('I0001','01','白色'),('I0001','02','黑色'),('I0003','03','蓝白条');
insert into bo_item_size values('I0001','M','M码'),('I0001','L','L码'),('I0001','XL','XL码'),
    ('I0002','30','30码'),('I0002','32','32码');
insert into bo_viptype values('01','普通会员',''),('02','银卡会员',''),('03','金卡会员','LV3');
insert into bo_vip values
    ('V0001','陈晓','01','女','1990-03-08 00:00:00',null,'13800000001','杭州市上城区解放路1号',120,560,0,1860.5,''),
    ('V0002','周杰','02','男','1985-11-20 00:00:00','1985-11-20 00:00:00','13800000002','杭州市西湖区文三路8号',
     2300,5100,200,8800,'oPenId002'),
    ('V0003','林芳','03','女',null,null,'13800000003','',0,0,1000,15000,''),
    ('V0004','O''Neil 王','01','男','2000-01-01 00:00:00',null,'13800000004','宁波市海曙区',5,5,0,99,'');
)";

// The table functions: ?1 is the account number, which a single-account back office ignores.
const struct
{
    const char *Name;
    // Counts the arguments of the call, also those Select leaves unused: fn_ecp_get_item_cls takes
    // two and reads neither.
    int Args;
    // SQLite text. For the stock of I0001, warehouse 0001 gives 120 and ALL gives 120 + 12 = 132;
    // an item without a row in the warehouse gives 0.0 through ifnull, where sum alone would give
    // null. Class 01 also takes in 0101 and 0102, one level down and no further, and so finds
    // I0001, I0002 and I0003.
    const char *Select;
} kTableFunctions[] = {
    {"fn_ecp_get_branch_list", 1, "select branch_no, branch_name from bo_branch"},
    {"fn_ecp_get_store_list", 2, "select store_no, store_name, branch_no from bo_store where ?2='' or branch_no=?2"},
    {"fn_ecp_get_pos_list", 2, "select pos_no, pos_name, branch_no from bo_pos where ?2='' or branch_no=?2"},
    {"fn_ecp_get_oper_list", 2, "select oper_id, oper_name, branch_no from bo_oper where ?2='' or branch_no=?2"},
    {"fn_ecp_get_item_cls", 2, "select cls_no, cls_pno, cls_name from bo_item_cls"},
    {"fn_ecp_get_item_sup", 2, "select sup_no, sup_name from bo_item_sup"},
    // warehouse ("ALL" or empty: all of them), item sub-number or bar code, class and its sub-classes, item
    {"fn_ecp_get_item_stock", 5,
     "select i.item_no, i.item_subno, i.item_name, i.item_barcode, i.prop_type, i.unit_no, i.cls_no, i.brand_no,"
     " i.item_size, i.item_subname, i.in_price, i.sale_price, i.vip_price,"
     " ifnull((select sum(s.stock_qty) from bo_item_stock s where s.item_no=i.item_no"
     " and (?2='ALL' or ?2='' or s.store_no=?2)),0.0) as item_stock_qty, i.remark"
     " from bo_item i where (?3='' or i.item_subno=?3 or i.item_barcode=?3)"
     " and (?4='' or i.cls_no=?4 or i.cls_no in (select cls_no from bo_item_cls where cls_pno=?4))"
     " and (?5='' or i.item_no=?5 or i.item_subno=?5)"},
    {"fn_ecp_get_item_color", 2, "select item_no, color_no, color_name from bo_item_color where item_no=?2"},
    {"fn_ecp_get_item_size", 2, "select item_no, cm_no, cm_name from bo_item_size where item_no=?2"},
    {"fn_ecp_get_viptype_list", 1, "select type_no, type_name, lv_code from bo_viptype"},
    // member type, and a text found in the card number, name or mobile number
    {"fn_ecp_get_vip_list", 3,
     "select v.vip_no, v.vip_name, v.type_no, t.type_name, t.lv_code, v.sex, v.birthday1, v.birthday2, v.mobile,"
     " v.addr, v.points, v.total_points, v.balance, v.total_amount, v.openid"
     " from bo_vip v left join bo_viptype t on t.type_no=v.type_no where (?2='' or v.type_no=?2)"
     " and (?3='' or instr(v.vip_no,?3)>0 or instr(v.vip_name,?3)>0 or instr(v.mobile,?3)>0)"},
};

// Fixes the argument order of the order procedures; their error message also relies on the order
// number being the fourth.
const char *const kOrderKey = "plat_id=?1 and mrch_id=?2 and shop_id=?3 and order_no=?4";

} // namespace

// Returns the source of aTable, its file name without .sql, or an empty text if the file cannot be
// opened. Lines that begin with -- are dropped because the substitute refuses comments; a comment
// after code on the same line stays in.
QString ClientTableSql(const QString &aTable)
{
    QFile f(kSqlDir + QLatin1Char('/') + aTable + QStringLiteral(".sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1String("--")))
            lines << line;
    return lines.join(QLatin1Char('\n')).trimmed();
}

void CreateClientTables(FakeBackOffice &aBackOffice)
{
    const QStringList files = QDir(kSqlDir).entryList({QStringLiteral("ecp_t_*.sql")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        ADD_FAILURE() << "no create table sources in " << kSqlDir.toStdString();
    // Cuts off the four characters of .sql, which ClientTableSql adds again: ecp_t_order.sql
    // becomes ecp_t_order.
    for (const QString &file : files)
        execOrFail(aBackOffice, ClientTableSql(file.chopped(4)));
    // The shipped scripts of the common file that are no table (the indexes), in their order.
    QFile list(kSqlDir + QStringLiteral("/UpList.txt"));
    // After this failure the list reads as empty, so the loop below runs no script.
    if (!list.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "no UpList.txt in " << kSqlDir.toStdString();
    for (const QString &line : QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'))) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        // simplified() turns tabs and runs of blanks into one blank, so the split gives exactly
        // the fields. TB lines are skipped because the loop above has already made the tables; the
        // sixth field is the script's file name.
        if (f.size() != 6 || f[0] != QLatin1String("99999") ||
            f[3].compare(QLatin1String("TB"), Qt::CaseInsensitive) == 0)
            continue;
        // Each batch gets a connection of its own, so nothing held by a session carries over to
        // the next.
        for (const QString &batch : vantora::TDBUpgrader::SplitBatches(ClientTableSql(f[5].chopped(4))))
            execOrFail(aBackOffice, batch);
    }
}

// The tables come first because the rows go into them. The functions and procedures name their
// tables only in texts that are used when a batch calls them.
void LoadBackOfficeData(FakeBackOffice &aBackOffice)
{
    execOrFail(aBackOffice, QString::fromUtf8(kBackOfficeTables));
    aBackOffice.Seed(QString::fromUtf8(kBackOfficeRows));
    for (const auto &f : kTableFunctions)
        aBackOffice.AddTableFunction(QString::fromLatin1(f.Name), f.Args, QString::fromLatin1(f.Select));
    aBackOffice.AddFunction(QStringLiteral("fn_ecp_soft_get_distributed"), 1,
                            [](const QVariantList &) { return QVariant(0); });

    const QString key = QString::fromLatin1(kOrderKey);
    // Four statements make order 1001 into sale XS1001. The row in bo_sale_take has no guard, so
    // it is added on every call, while the not exists conditions keep a repeated call from adding
    // the sale or its details again: two calls leave two take rows and one sale. A detail's
    // item_no is null where no ecp_t_item_info row with sku_flag=1 matches its SKU. The last
    // statement writes the sale number back to the order.
    const QString orderAdapter =
        QStringLiteral("insert into bo_sale_take(order_no,sale_no) values(?4,'XS'||?4);"
                       "insert into bo_sale(sale_no,plat_id,mrch_id,shop_id,order_no,branch_no,store_no,jh_no,"
                       "oper_id,sale_amt) select 'XS'||order_no,plat_id,mrch_id,shop_id,order_no,branch_no,store_no,"
                       "jh_no,oper_id,payment_amt from ecp_t_order o where ") +
        key +
        QStringLiteral(" and not exists(select 1 from bo_sale s where s.sale_no='XS'||o.order_no);"
                       "insert into bo_sale_detail(sale_no,item_no,sku_id,sale_qty,sale_amt) select 'XS'||d.order_no,"
                       "(select i.item_no from ecp_t_item_info i where i.spu_id=d.spu_id and i.sku_id=d.sku_id and "
                       "i.sku_flag=1),d.sku_id,d.sub_qty,d.sub_amt from ecp_t_order_detail d where d.plat_id=?1 and "
                       "d.mrch_id=?2 and d.order_no=?4 and not exists(select 1 from bo_sale_detail s where "
                       "s.sale_no='XS'||d.order_no and s.sku_id=d.sku_id);"
                       "update ecp_t_order set soft_order_no='XS'||order_no where ") +
        key;
    // An order procedure refuses an order that is not stored, as the back office's does.
    const auto storedOrderFirst = [key](const QString &aBody) {
        // Captures by value, since the back office keeps the procedure after LoadBackOfficeData
        // has returned.
        return [key, aBody](const QVariantList &aArgs, const FakeBackOffice::TSqliteRun &aRun, QString &aErro) {
            vantora::TKvMemTable t;
            if (!aRun(FakeBackOffice::FillArgs(QStringLiteral("select 1 from ecp_t_order where ") + key, aArgs), &t,
                      aErro))
                return false;
            // The query itself succeeded, so the message must be set here; for order 1001 it says
            // that the order does not exist, followed by 1001.
            if (t.RecordCount() == 0) {
                aErro = QStringLiteral("订单不存在：") + aArgs[3].toString();
                return false;
            }
            return aRun(FakeBackOffice::FillArgs(aBody, aArgs), nullptr, aErro);
        };
    };
    // This procedure and the next share one body, so calling both for an order still leaves a
    // single sale.
    aBackOffice.AddProcedure(QStringLiteral("pr_ecp_soft_order_adapter"), 4, storedOrderFirst(orderAdapter));
    aBackOffice.AddProcedure(QStringLiteral("pr_ecp_soft_order_new"), 4, storedOrderFirst(orderAdapter));
    // Closing order 1001 only sets its soft_refund_no to TH1001; the rows in bo_sale and
    // bo_sale_detail stay.
    aBackOffice.AddProcedure(
        QStringLiteral("pr_ecp_soft_order_close"), 4,
        storedOrderFirst(QStringLiteral("update ecp_t_order set soft_refund_no='TH'||order_no where ") + key));
    // An unknown type_no updates no row and is no error. A bound lv_code shows in
    // fn_ecp_get_viptype_list and, through the join, in fn_ecp_get_vip_list.
    aBackOffice.AddProcedure(QStringLiteral("pr_ecp_soft_bind_viptype"), 2,
                             QStringLiteral("update bo_viptype set lv_code=?2 where type_no=?1"));
    // An online SKU becomes a back-office item numbered by its SKU code, and the SKU is bound to it.
    aBackOffice.AddProcedure(
        QStringLiteral("pr_ecp_soft_item_import"), 9,
        QStringLiteral(
            "insert into bo_item(item_no,item_subno,item_name,item_barcode,prop_type,unit_no,cls_no,brand_no,sup_no,"
            "in_price,sale_price,vip_price) select 'N'||sku_code,sku_code,spu_name,sku_code,'0','',?7,?8,?9,0,"
            "sale_price,sale_price from ecp_t_item_info where plat_id=?1 and mrch_id=?2 and shop_id=?3 and "
            "soft_id=?4 and spu_id=?5 and sku_id=?6 and sku_flag=1;"
            "update ecp_t_item_info set item_no='N'||sku_code,item_subno=sku_code,item_name=spu_name,"
            "item_barcode=sku_code,prop_type='0' where plat_id=?1 and mrch_id=?2 and shop_id=?3 and soft_id=?4 and "
            "spu_id=?5 and sku_id=?6"));
    // The arguments are merchant, shop, soft_id and warehouse, with no platform, so matching rows
    // of every plat_id are updated. An SKU bound to I0001 gets 132 for ALL and 12 for 0101; one
    // without stock rows or without an item gets 0. Unlike in fn_ecp_get_item_stock, an empty
    // warehouse does not mean all of them here: it matches no seeded store and gives 0.
    aBackOffice.AddProcedure(
        QStringLiteral("pr_ecp_syn_item_stock"), 4,
        QStringLiteral("update ecp_t_item_info set item_stock_qty=ifnull((select sum(s.stock_qty) from bo_item_stock "
                       "s where s.item_no=ecp_t_item_info.item_no and (?4='ALL' or s.store_no=?4)),0) where "
                       "mrch_id=?1 and shop_id=?2 and soft_id=?3 and sku_flag=1"));
}

} // namespace testsupport
