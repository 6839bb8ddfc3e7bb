// The statements as text: exactly the server's T-SQL, blank for blank.
#include "sync/AppDMUtil.h"
#include "sync/AppVariableUtil.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vantora;

namespace {

// One row per statement: AppDMTextTest hands its own TAppDM to Build and compares the returned
// text with Expected, so a statement is checked without being run. A new statement needs just a
// new row in kCases; the test body stays as it is.
struct TextCase
{
    // Ends up in the test's name after the name generator has replaced its punctuation, so two
    // rows must still differ once blanks, commas and brackets have become underscores.
    const char *Name;
    // Runs inside the test body, when the fixture has already pointed AppVar at its own TAppVar. A
    // builder may therefore set further AppVar fields before it asks for its statement.
    std::function<QString(TAppDM &)> Build;
    // Adjacent literals are joined by the compiler, so a line break in the source adds nothing,
    // while a blank at the end of a piece counts. Runs of blanks and tabs belong to the expected
    // text and must survive any reformatting of the table.
    const char *Expected;
};

// M and S land in mrch_id and shop_id of the expected texts, so changing either one means changing
// the literals of the rows that pass it.
const QString M = QStringLiteral("M001");
const QString S = QStringLiteral("S01");

// The 7 in soft_id=7 and in the function calls is the fixture's SoftId, not an argument of the
// row. Some arguments are picked for their edge: 9007199254740993 is 2^53+1, which a double would
// turn into ...992, 9000000000 does not fit 32 bits, and O'N has to come out as 'O''N' with its
// quote doubled.
const TextCase kCases[] = {
    {"GetSysParam", [](TAppDM &d) { return d.GetSysParamSql(QStringLiteral("DBLastUpdateVer")); },
     "select sys_value from ecp_t_system  where soft_id=7 and sys_id='DBLastUpdateVer'"},
    {"SetSysParam",
     [](TAppDM &d) {
         // The value goes in as a number and comes out quoted, '20240101', in both branches. The
         // name is written by the insert alone, so a parameter that already exists keeps its
         // sys_name.
         return d.SetSysParamSql(QStringLiteral("DBLastUpdateVer"), 20240101, QStringLiteral("数据库升级版本"));
     },
     "if exists(select 1 from ecp_t_system where soft_id=7 and sys_id='DBLastUpdateVer')    update ecp_t_system set "
     "sys_value='20240101',last_update=getdate()    where soft_id=7 and sys_id='DBLastUpdateVer' else     insert into "
     "ecp_t_system(soft_id,sys_id,sys_name,sys_value,sys_memo,sys_flag,last_update)    "
     "values(7,'DBLastUpdateVer','数据库升级版本','20240101','',0,getdate())"},
    {"GetTransDate",
     [](TAppDM &d) { return d.GetTransDateSql(16, QStringLiteral(" M001 "), S, QStringLiteral("ecp_t_order")); },
     "select * from ecp_t_trans_record where 1=1  and soft_id=7 and plat_id=16 and mrch_id='M001' and shop_id='S01' "
     "and trans_flag='ecp_t_order'"},
    {"SetTransDate",
     [](TAppDM &d) {
         // The blanks around M001 must be gone in the text, or the where clause would look for
         // another key. The one date fills last_trans_date in the update but both first_trans_date
         // and last_trans_date in the insert, so the first date of an existing row is left as it
         // was. Time parts are padded: 13:05:09, not 13:5:9.
         return d.SetTransDateSql(16, QStringLiteral(" M001 "), S, QStringLiteral("ecp_t_order"),
                                  TDateTime::FromDate(QDate(2024, 1, 31), QTime(13, 5, 9)));
     },
     "if exists(select 1 from ecp_t_trans_record where soft_id=7 and plat_id=16 and mrch_id='M001' and shop_id='S01' "
     "and trans_flag='ecp_t_order')  begin   update ecp_t_trans_record set last_trans_date='2024-01-31 13:05:09'   "
     "where soft_id=7      and plat_id=16 and mrch_id='M001'      and shop_id='S01' and trans_flag='ecp_t_order' end "
     "else begin   insert into ecp_t_trans_record(soft_id,plat_id,mrch_id,shop_id,trans_flag,first_trans_date,"
     "last_trans_date,last_trans_change)   values(7,16,'M001','S01','ecp_t_order'     ,'2024-01-31 13:05:09',"
     "'2024-01-31 13:05:09',0) end"},
    {"GetStoreList", [](TAppDM &d) { return d.GetStoreListSql(16, M, S); },
     "select * from ecp_t_store where soft_id=7 and plat_id=16 and mrch_id='M001' and shop_id='S01'"},
    {"GetStoreOffLine", [](TAppDM &d) { return d.GetStoreOffLineSql(16, M, S, 9007199254740993LL); },
     "select * from ecp_t_store where soft_id=7 and plat_id=16 and mrch_id='M001' and shop_id='S01' and "
     "(store_id=9007199254740993 "
     "or (9007199254740993=0 and right('0000'+branch_no,4)='0000'))"},
    {"GetStoreId", [](TAppDM &d) { return d.GetStoreIdSql(16, M, S, QStringLiteral("1")); },
     "select * from ecp_t_store where soft_id=7 and plat_id=16 and mrch_id='M001' and shop_id='S01' and "
     "right('00'+branch_no,4)='001'"},
    {"SPUDelete", [](TAppDM &d) { return d.SPUDeleteSql(16, M, S, QStringLiteral("SPU9")); },
     "delete from ecp_t_item_info where 1=1  and soft_id=7 and plat_id=16 and mrch_id='M001' and shop_id='S01' and "
     "spu_id='SPU9'"},
    {"GetSkuStockList",
     [](TAppDM &d) {
         // The push quantity depends on these two settings as well as on the arguments: style 2
         // with value 1.5 turns b.item_stock_qty into "b.item_stock_qty - 1.5000". They are set on
         // the fixture's own TAppVar, which is new for each case, so they do not leak into other
         // rows.
         AppVar->PushItemStockExpStyle.SetValue(2);
         AppVar->PushItemStockExpValue.SetValue(1.5);
         // The final true becomes "select 1 as select_tag". "0101" goes to the stock function's
         // second argument and "01" to its fourth. GetUploadItemList takes the two the other way
         // round: there "0101" lands fourth and the later "0001" second, so arguments can't be
         // copied from one call to the other by position.
         return d.GetSkuStockListSql(16, M, S, QStringLiteral("0101"), QStringLiteral("01"), true);
     },
     "select 1 as select_tag,'0101' as branch_store_no,b.item_name,b.item_stock_qty as sku_stock_qty,"
     "b.item_stock_qty - 1.5000 as push_stock_qty,a.*  from ecp_t_item_info a,dbo.fn_ecp_get_item_stock(7,'0101',"
     "'','01','') b  where a.item_no=b.item_no and a.sku_flag='1'  and a.soft_id=7 and a.plat_id=16 and "
     "a.mrch_id='M001' and a.shop_id='S01'"},
    {"GetCategoryList (any parent)",
     [](TAppDM &d) { return d.GetCategoryListSql(16, M, QStringLiteral("*"), QString()); },
     "select a.*,b.category_name as category_pname from ecp_t_item_category a  left join ecp_t_item_category b on "
     "a.category_pid=b.category_id   and a.soft_id=b.soft_id and a.plat_id=b.plat_id and a.mrch_id=b.mrch_id  where "
     "a.soft_id=7   and a.plat_id=16   and a.mrch_id='M001'"},
    {"GetCategoryList (top level, one id)",
     [](TAppDM &d) { return d.GetCategoryListSql(16, M, QString(), QStringLiteral("C1")); },
     "select a.*,b.category_name as category_pname from ecp_t_item_category a  left join ecp_t_item_category b on "
     "a.category_pid=b.category_id   and a.soft_id=b.soft_id and a.plat_id=b.plat_id and a.mrch_id=b.mrch_id  where "
     "a.soft_id=7   and a.plat_id=16   and a.mrch_id='M001'and a.category_pid=''and a.category_id='C1'"},
    {"GetClassifyList", [](TAppDM &d) { return d.GetClassifyListSql(16, M, S, QStringLiteral("G0"), QString()); },
     "select a.*,b.classify_name as classify_pname from ecp_t_item_classify a  left join ecp_t_item_classify b on "
     "a.classify_pid=b.classify_id   and a.soft_id=b.soft_id and a.plat_id=b.plat_id and a.mrch_id=b.mrch_id and "
     "a.shop_id=b.shop_id where a.soft_id=7   and a.plat_id=16   and a.mrch_id='M001'   and "
     "a.shop_id='S01'and a.classify_pid='G0'"},
    {"GetUploadItemClsList", [](TAppDM &d) { return d.GetUploadItemClsListSql(16, M, S); },
     "select a.*,isnull(b.category_id,'') as category_id, isnull(b.category_name,'') as category_name, "
     "isnull(b.classify_id,'') as classify_id, isnull(b.classify_name,'') as classify_name from "
     "dbo.fn_ecp_get_item_cls(7,'') a  left join ecp_t_item_cls_map b on a.cls_no=b.cls_no    and b.soft_id=7   and "
     "b.plat_id=16   and b.mrch_id='M001'   and b.shop_id='S01' where a.cls_no<>'' "},
    {"GetUploadItemList",
     [](TAppDM &d) { return d.GetUploadItemListSql(16, M, S, QStringLiteral("0101"), QStringLiteral("0001"), false); },
     "select 0 as select_tag,* from dbo.fn_ecp_get_item_stock(7,'0001','','0101','') a  left join ecp_t_item_info b "
     "on a.item_no=b.item_no    and b.soft_id=7   and b.plat_id=16   and b.mrch_id='M001'   and b.shop_id='S01' "
     "where isnull(b.item_no,'')='' "},
    {"SetItemClsMap",
     [](TAppDM &d) {
         // Category and classify are written together here, in the update and in the insert alike.
         // The key in the where clause is soft, plat, mrch, shop and cls_no, and the same five
         // columns are filled by the insert, so a second call finds the row the first one made.
         return d.SetItemClsMapSql(16, M, S, QStringLiteral("0101"), QStringLiteral("C1"), QStringLiteral("服装"),
                                   QStringLiteral("G1"), QStringLiteral("上衣"));
     },
     "if exists(select 1 from ecp_t_item_cls_map where 1=1  and soft_id=7   and plat_id=16   and mrch_id='M001'   "
     "and shop_id='S01'   and cls_no='0101' )   update ecp_t_item_cls_map    set category_id='C1',category_name='服装'"
     "      ,classify_id='G1',classify_name='上衣'   where 1=1  and soft_id=7   and plat_id=16   and mrch_id='M001'   "
     "and shop_id='S01'   and cls_no='0101' else    insert into ecp_t_item_cls_map(soft_id,plat_id,mrch_id,shop_id,"
     "cls_no,category_id,category_name,classify_id,classify_name)   values(7,16,'M001'     ,'S01','0101','C1','服装',"
     "'G1','上衣')"},
    {"SetItemClsCategory",
     [](TAppDM &d) {
         // Same key as SetItemClsMap, but classify_id and classify_name appear in neither branch.
         // Setting the category of a class that is already mapped therefore leaves its classify
         // columns as they are.
         return d.SetItemClsCategorySql(16, M, S, QStringLiteral("0101"), QStringLiteral("C1"), QStringLiteral("服装"));
     },
     "if exists(select 1 from ecp_t_item_cls_map where 1=1  and soft_id=7   and plat_id=16   and mrch_id='M001'   "
     "and shop_id='S01'   and cls_no='0101' )   update ecp_t_item_cls_map    set category_id='C1',category_name='服装'"
     "   where 1=1  and soft_id=7   and plat_id=16   and mrch_id='M001'   and shop_id='S01'   and cls_no='0101' else "
     "   insert into ecp_t_item_cls_map(soft_id,plat_id,mrch_id,shop_id,cls_no,category_id,category_name)   "
     "values(7,16,'M001'     ,'S01','0101','C1','服装')"},
    {"GetOrderInfo", [](TAppDM &d) { return d.GetOrderInfoSql(16, M, S, QStringLiteral("O1")); },
     "select * from ecp_t_order where plat_id=16 and mrch_id='M001' and shop_id='S01' and order_no='O1' order by "
     "isnull(soft_order_no,'') desc,update_date desc"},
    {"JoinOrderHeads", [](TAppDM &d) { return d.JoinOrderHeadsSql(16, M, S, QStringLiteral("O1"), 9, 7); },
     "delete from ecp_t_order where soft_id=7 and plat_id=16 and mrch_id='M001' and shop_id='S01' and order_no='O1' "
     "and store_id<>9 update ecp_t_order set store_id=7 where soft_id=7 and plat_id=16 and mrch_id='M001' and "
     "shop_id='S01' and order_no='O1' and store_id=9"},
    {"JoinOrderHeads, kept at its store",
     [](TAppDM &d) { return d.JoinOrderHeadsSql(16, M, S, QStringLiteral("O1"), 9, 9); },
     "delete from ecp_t_order where soft_id=7 and plat_id=16 and mrch_id='M001' and shop_id='S01' and order_no='O1' "
     "and store_id<>9"},
    {"CheckOrderSkusApplyed", [](TAppDM &d) { return d.CheckOrderSkusApplyedSql(16, M, S, QStringLiteral("O1")); },
     "select 1 from ecp_t_order_detail a left join ecp_t_item_info b\t\ton a.spu_id=b.spu_id and a.sku_id=b.sku_id "
     "and b.soft_id=a.soft_id and b.plat_id=a.plat_id and b.mrch_id=a.mrch_id and b.shop_id='S01' "
     "\t\t\tand b.sku_flag=1  \t\t\tand (isnull(b.prop_type,'0')='0' or isnull(b.prop_type,'')='' \t\t\t\tor "
     "(b.prop_type='1' and isnull(b.color_no,'')<>'') \t\t\t\tor (b.prop_type='2' and isnull(b.cm_no,'')<>'') "
     "\t\t\t\tor (b.prop_type='3' and isnull(b.color_no,'')<>'' and isnull(b.cm_no,'')<>'') \t\t\t\tor "
     "(b.prop_type='4' and isnull(b.batch_no,'')<>'') \t\t\t\t)    where a.soft_id= 7      and a.plat_id= 16      "
     "and a.mrch_id= 'M001'      and a.order_no= 'O1'      and isnull(b.item_no,'')='' "},
    {"SoftGetBranchList", [](TAppDM &d) { return d.SoftGetBranchListSql(); },
     "select * from dbo.fn_ecp_get_branch_list(7) "},
    {"SoftGetStoreList (all first)", [](TAppDM &d) { return d.SoftGetStoreListSql(QStringLiteral("01"), true); },
     " select 'ALL' as store_no, '所有仓库' as store_name union all select store_no,store_name from "
     "dbo.fn_ecp_get_store_list(7,'01') "},
    {"SoftGetStoreList", [](TAppDM &d) { return d.SoftGetStoreListSql(QStringLiteral("01"), false); },
     "select store_no,store_name from dbo.fn_ecp_get_store_list(7,'01') "},
    {"SoftGetPosList", [](TAppDM &d) { return d.SoftGetPosListSql(QStringLiteral("01")); },
     "select * from dbo.fn_ecp_get_pos_list(7,'01') "},
    {"SoftGetOperList", [](TAppDM &d) { return d.SoftGetOperListSql(QStringLiteral("01")); },
     "select * from dbo.fn_ecp_get_oper_list(7,'01') "},
    {"SoftGetItemClsList", [](TAppDM &d) { return d.SoftGetItemClsListSql(); },
     "select * from dbo.fn_ecp_get_item_cls(7,'') "},
    {"SoftGetItemSupList", [](TAppDM &d) { return d.SoftGetItemSupListSql(); },
     "select * from dbo.fn_ecp_get_item_sup(7,'') "},
    {"SoftGetItemStockList",
     [](TAppDM &d) { return d.SoftGetItemStockListSql(QStringLiteral("0001"), QStringLiteral("01"), QString()); },
     "select * from dbo.fn_ecp_get_item_stock(7,'0001','','01','') "},
    {"SoftGetItemColorList", [](TAppDM &d) { return d.SoftGetItemColorListSql(QStringLiteral("I0001")); },
     "select * from dbo.fn_ecp_get_item_color(7,'I0001') "},
    {"SoftGetItemSizeList", [](TAppDM &d) { return d.SoftGetItemSizeListSql(QStringLiteral("I0001")); },
     "select * from dbo.fn_ecp_get_item_size(7,'I0001') "},
    {"SoftGetVIPTypeList", [](TAppDM &d) { return d.SoftGetVIPTypeListSql(); },
     "select * from dbo.fn_ecp_get_viptype_list(7) "},
    {"SoftGetVIPList", [](TAppDM &d) { return d.SoftGetVIPListSql(QStringLiteral("01"), QStringLiteral("O'N")); },
     "select * from dbo.fn_ecp_get_vip_list(7,'01','O''N') "},
    {"SoftOrderAdapter", [](TAppDM &d) { return d.SoftOrderAdapterSql(17, M, S, QStringLiteral("O1")); },
     "exec pr_ecp_soft_order_adapter 17,'M001','S01','O1'"},
    {"SoftImportItem",
     [](TAppDM &d) {
         // The soft id is put in by the builder as the procedure's fourth argument, between the
         // shop and the SPU, though the caller does not pass it. The other exec statements in this
         // table carry no soft id at all.
         return d.SoftImportItemSql(16, M, S, QStringLiteral("SPU1"), QStringLiteral("SKU1"), QStringLiteral("0101"),
                                    QStringLiteral("B01"), QStringLiteral("S01"));
     },
     "exec pr_ecp_soft_item_import 16,'M001','S01',7,'SPU1','SKU1','0101','B01','S01'"},
    {"SoftSetVIPTypeNetType",
     [](TAppDM &d) { return d.SoftSetVIPTypeNetTypeSql(QStringLiteral("02"), QStringLiteral("LV2")); },
     "exec pr_ecp_soft_bind_viptype '02','LV2'"},
    {"SoftSynItemStock", [](TAppDM &d) { return d.SoftSynItemStockSql(M, S, 9000000000LL, QStringLiteral("0001")); },
     "exec pr_ecp_syn_item_stock 'M001','S01',9000000000,'0001'"},
    {"SoftOrderNew", [](TAppDM &d) { return d.SoftOrderNewSql(16, M, S, QStringLiteral("O1")); },
     "exec pr_ecp_soft_order_new 16,'M001','S01','O1'"},
    {"SoftOrderClose", [](TAppDM &d) { return d.SoftOrderCloseSql(16, M, S, QStringLiteral("O1")); },
     "exec pr_ecp_soft_order_close 16,'M001','S01','O1'"},
    {"SoftGetDistributed", [](TAppDM &d) { return d.SoftGetDistributedSql(); },
     "select dbo.fn_ecp_soft_get_distributed(7) as is_distributed "},
    {"SoftGetItemStock",
     [](TAppDM &d) { return d.SoftGetItemStockSql(QStringLiteral("T1001"), QStringLiteral("0001")); },
     "select * from dbo.fn_ecp_get_item_stock(7,'0001','T1001','','') "},
};

// Googletest builds a new fixture for each row, so each statement starts from a fresh TAppVar and
// TAppDM whatever the previous row has set.
class AppDMTextTest : public ::testing::TestWithParam<TextCase>
{
protected:
    // Both members are constructed before this body runs, so TAppDM's constructor does not yet see
    // var through AppVar. What a statement needs from AppVar has to be read when the statement is
    // built.
    AppDMTextTest()
    {
        // Source of the 7 in the expected texts; another value here would break the rows that
        // contain a soft id.
        var.SoftId.SetValue(7);
        AppVar = &var;
    }
    // The body of a destructor runs before the members are destroyed, so the global is cleared
    // while var still exists and never points at a dead object. It also means that dm is destroyed
    // with AppVar already null.
    ~AppDMTextTest() override { AppVar = nullptr; }
    TAppVar var;
    TAppDM dm;
};

} // namespace

// Instantiated once per row of kCases, so a wrong statement fails under its own name and does not
// hide the others.
TEST_P(AppDMTextTest, IsTheServersText)
{
    // toStdString gives UTF-8, so the comparison is byte by byte and the Chinese literals must be
    // compiled as UTF-8 too.
    EXPECT_EQ(GetParam().Build(dm).toStdString(), GetParam().Expected);
}

// The lambda names each case, which gives "Statements/AppDMTextTest.IsTheServersText/GetSysParam"
// where a running number would stand otherwise. Googletest insists that these names are unique.
INSTANTIATE_TEST_SUITE_P(Statements, AppDMTextTest, ::testing::ValuesIn(kCases), [](const auto &aInfo) {
    std::string n;
    // Test names may hold just letters, digits and underscores, so "GetCategoryList (any parent)"
    // becomes "GetCategoryList__any_parent_". The cast is needed because isalnum is undefined for
    // a negative char.
    for (const char *c = aInfo.param.Name; *c; ++c)
        n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return n;
});

// StockFormula is static and gets style and value as arguments, so this test needs neither the
// fixture nor AppVar. Its result is the piece that follows b.item_stock_qty in GetSkuStockList.
TEST(StockFormula, AppliesTheStyleWithFourDecimalsAndNeverDividesByZero)
{
    const struct
    {
        // Styles 1 to 4 stand for plus, minus, times and divided by. The neighbours 0 and 5 must
        // give an empty piece, which leaves the quantity unchanged.
        int Style;
        // Printed with four decimals after rounding: 0.12345 becomes 0.1235 and 0.00005 becomes
        // 0.0001, which is the smallest divisor tested here that still yields a formula.
        double Value;
        // Begins with a blank and has one after the operator, because the piece is appended
        // straight to a column name.
        const char *Formula;
    } cases[] = {
        {1, 2, " + 2.0000"},
        {2, 1.5, " - 1.5000"},
        {3, 0.12345, " * 0.1235"},
        {4, 3, " / 3.0000"},
        {0, 5, ""},
        {5, 5, ""},
        {2, 0, ""},
        {2, 0.000001, ""},
        {4, 0.00004, ""}, // above the threshold, but 0.0000 once rounded
        {4, 0.00005, " / 0.0001"},
    };
    // The rows have no names, so style and value are added to the failure message to tell which
    // one broke.
    for (const auto &c : cases)
        EXPECT_EQ(TAppDM::StockFormula(c.Style, c.Value).toStdString(), c.Formula) << c.Style << " " << c.Value;
}
