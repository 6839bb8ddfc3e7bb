/*
 * Builds the SQL Server statements the client runs on its own tables and on the back office's
 * functions and procedures, and sends them through the data module's connection. Methods come in
 * pairs: a const builder returns the exact text, and a runner sends it, turns the rows into a
 * count, a list or output arguments, and passes the cause of a failure back in its string
 * argument. Builders take the account number from AppVar, and the cut of a text to its column
 * takes the widths from AppDM, so both pointers must be set before real statements are built.
 */
#include "sync/AppDMUtil.h"

#include "foundation/JSONHelperUtil.h"
#include "foundation/KvLibUtil.h"
#include "sync/AppVariableUtil.h"
#include "sync/ColumnWidthsUtil.h"

namespace vantora {

// Null until assigned elsewhere. Besides being the way in for callers, it is where SqlQuotedFit
// finds the column widths, which is why that function tests it before use.
TAppDM *AppDM = nullptr;

namespace {

// Quotes without a cut. It serves plain lookups and the arguments of the back office's functions
// and procedures, and it identifies a row for the cut; texts that the statements here store in a
// column go through qf instead.
QString q(const QString &aText)
{
    return SqlQuoted(aText);
}

// Quotes aText after cutting it to aTable.aColumn. A key has to pass through here in the condition
// as well as in the insert: with a 20-character column, a 25-character number stored cut but
// searched whole would miss its own row, and the insert branch would run again. aRow tells the cut
// which row the text belongs to.
QString qf(const char *aTable, const char *aColumn, const QString &aText, const QString &aRow = QString())
{
    return SqlQuotedFit(QLatin1String(aTable), QLatin1String(aColumn), aText, aRow);
}

// QString::number ignores the locale, so 1234567 stays "1234567"; a group separator would split
// the number into two items in a values list.
QString num(qint64 aValue)
{
    return QString::number(aValue);
}

const QString kCrLf = QStringLiteral("\r\n");

// A failure as the log shows it: the message, the cause, then the statement on its own line.
void logFailure(const QString &aMessage, const QString &aErro, const QString &aSql)
{
    DMLog(aMessage + aErro + kCrLf + aSql, true);
}

// The row must exist. Callers either loop below RecordCount or test it first, and new callers have
// to do the same.
QString text(const TKvMemTable &aData, int aRow, const char *aField)
{
    return aData.Value(aRow, QString::fromLatin1(aField)).toString();
}

} // namespace

// The account number that starts the keys in these statements. With no AppVar it is 0, which keeps
// the text well formed but addresses the rows of account 0.
QString TAppDM::SoftIdText() const
{
    return num(AppVar ? AppVar->SoftId.GetValue() : 0);
}

// ---- settings and transfer times -------------------------------------------------------------

QString TAppDM::GetSysParamSql(const QString &aSysId) const
{
    // The id is cut with the same column as in SetSysParamSql, so a parameter saved under a long
    // id is found again under that same id.
    return QStringLiteral("select sys_value from ecp_t_system  where soft_id=") + SoftIdText() +
           QStringLiteral(" and sys_id=") + qf("ecp_t_system", "sys_id", aSysId);
}

// The default goes down to SqlValue together with the statement. There is no error argument, so a
// caller receives a value and no cause.
QVariant TAppDM::GetSysParam(const QString &aSysId, const QVariant &aDefValue)
{
    return SqlValue(GetSysParamSql(aSysId), aDefValue, QStringLiteral("sys_value"));
}

// One batch that updates the parameter if its row exists and inserts it otherwise. The update
// writes the value and the time but leaves sys_name alone, so aSysName counts just for the first
// save of an id.
QString TAppDM::SetSysParamSql(const QString &aSysId, const QVariant &aValue, const QString &aSysName) const
{
    const QString n = SoftIdText();
    const QString id = qf("ecp_t_system", "sys_id", aSysId);
    const QString row = QStringLiteral("sys_id=") + id;
    // The value is stored as QVariant turns it into text, so a bool becomes "true" or "false" and
    // a reader has to expect those words rather than 1 or 0. The same cut text goes into both
    // branches.
    const QString value = qf("ecp_t_system", "sys_value", aValue.toString(), row);
    // The pieces are joined into a single line, so the blanks at the start and end of each literal
    // separate the keywords. Keep them when editing: without the blank before "else" the word
    // would run into the quoted id.
    return QStringLiteral("if exists(select 1 from ecp_t_system where soft_id=") + n + QStringLiteral(" and sys_id=") +
           id + QStringLiteral(")") + QStringLiteral("    update ecp_t_system set sys_value=") + value +
           QStringLiteral(",last_update=getdate()") + QStringLiteral("    where soft_id=") + n +
           QStringLiteral(" and sys_id=") + id + QStringLiteral(" else ") +
           QStringLiteral(
               "    insert into ecp_t_system(soft_id,sys_id,sys_name,sys_value,sys_memo,sys_flag,last_update)") +
           QStringLiteral("    values(") + n + QStringLiteral(",") + id + QStringLiteral(",") +
           qf("ecp_t_system", "sys_name", aSysName, row) + QStringLiteral(",") + value + QStringLiteral(",'',0") +
           QStringLiteral(",getdate())");
}

// The statement holds an update and an insert, so it goes through SqlExecUpsert and not SqlExec.
// The text is built once and reused for the log, which therefore shows exactly what was sent.
bool TAppDM::SetSysParam(QString &aErro, const QString &aSysId, const QVariant &aValue, const QString &aSysName)
{
    const QString sql = SetSysParamSql(aSysId, aValue, aSysName);
    if (SqlExecUpsert(aErro, sql))
        return true;
    logFailure(QStringLiteral("更新配置参数失败："), aErro, sql);
    return false;
}

// Reads the record of one transfer kind of one shop. The merchant id is trimmed here and in
// SetTransDateSql; trimming on one side alone would make the reader miss the row the writer
// stored.
QString TAppDM::GetTransDateSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                const QString &aTransFlag) const
{
    return QStringLiteral("select * from ecp_t_trans_record where 1=1  and soft_id=") + SoftIdText() +
           QStringLiteral(" and plat_id=") + num(aPlatId) + QStringLiteral(" and mrch_id=") +
           qf("ecp_t_trans_record", "mrch_id", aMrchId.trimmed()) + QStringLiteral(" and shop_id=") +
           qf("ecp_t_trans_record", "shop_id", aShopId) + QStringLiteral(" and trans_flag=") +
           qf("ecp_t_trans_record", "trans_flag", aTransFlag);
}

// Returns the last transfer time, or a default TDateTime for three different cases: the read
// failed, the pair has no record yet, or the stored date is null. The failure is the one that is
// logged, so a caller that must tell them apart has to look at aResult.
TDateTime TAppDM::GetTransDate(QString &aResult, int aPlatId, const QString &aMrchId, const QString &aShopId,
                               const QString &aTransFlag)
{
    const QString sql = GetTransDateSql(aPlatId, aMrchId, aShopId, aTransFlag);
    TKvMemTable qry;
    if (!SqlOpen(aResult, qry, sql)) {
        logFailure(QStringLiteral("查询传输时间失败："), aResult, sql);
        return TDateTime();
    }
    if (qry.RecordCount() == 0)
        return TDateTime();
    // A null column is caught before the conversion, so that it gives the same default date as a
    // missing record.
    const QVariant v = qry.Value(0, QStringLiteral("last_trans_date"));
    return v.isNull() ? TDateTime() : v.value<TDateTime>();
}

// Updates or inserts the transfer record. The first transfer writes aLastDate into both
// first_trans_date and last_trans_date; later ones move last_trans_date alone, so the first date
// stays what it was when the row was made.
QString TAppDM::SetTransDateSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aTransFlag,
                                TDateTime aLastDate) const
{
    const QString n = SoftIdText();
    const QString p = num(aPlatId);
    const QString m = qf("ecp_t_trans_record", "mrch_id", aMrchId.trimmed()); // as GetTransDate reads it
    const QString s = qf("ecp_t_trans_record", "shop_id", aShopId);
    const QString f = qf("ecp_t_trans_record", "trans_flag", aTransFlag);
    // Formatted once because the insert uses it twice; first and last date of a new row are
    // therefore identical.
    const QString d = SqlQuotedDateTime(aLastDate);
    return QStringLiteral("if exists(select 1 from ecp_t_trans_record where soft_id=") + n +
           QStringLiteral(" and plat_id=") + p + QStringLiteral(" and mrch_id=") + m + QStringLiteral(" and shop_id=") +
           s + QStringLiteral(" and trans_flag=") + f + QStringLiteral(") ") + QStringLiteral(" begin") +
           QStringLiteral("   update ecp_t_trans_record set last_trans_date=") + d +
           QStringLiteral("   where soft_id=") + n + QStringLiteral("      and plat_id=") + p +
           QStringLiteral(" and mrch_id=") + m + QStringLiteral("      and shop_id=") + s +
           QStringLiteral(" and trans_flag=") + f + QStringLiteral(" end else begin") +
           QStringLiteral(
               "   insert into ecp_t_trans_record(soft_id,plat_id,mrch_id,shop_id,trans_flag,first_trans_date,"
               "last_trans_date,last_trans_change)") +
           QStringLiteral("   values(") + n + QStringLiteral(",") + p + QStringLiteral(",") + m + QStringLiteral(",") +
           s + QStringLiteral(",") + f + QStringLiteral("     ,") + d + QStringLiteral(",") + d +
           QStringLiteral(",0)") + QStringLiteral(" end");
}

// Stores the date as given, without comparing it with the stored one. An earlier aLastDate moves
// the record back, so the caller decides whether the time may go backwards.
bool TAppDM::SetTransDate(QString &aResult, int aPlatId, const QString &aMrchId, const QString &aShopId,
                          const QString &aTransFlag, TDateTime aLastDate)
{
    const QString sql = SetTransDateSql(aPlatId, aMrchId, aShopId, aTransFlag, aLastDate);
    if (SqlExecUpsert(aResult, sql))
        return true;
    logFailure(QStringLiteral("更新传输时间失败："), aResult, sql);
    return false;
}

// ---- stores --------------------------------------------------------------------------------

QString TAppDM::GetSoftStoreListSql(int aPlatId, const QString &aMrchId, const QString &aShopId) const
{
    // Identical to GetStoreListSql, account number included, so a change to that builder also
    // changes this text.
    return GetStoreListSql(aPlatId, aMrchId, aShopId);
}

QString TAppDM::GetStoreListSql(int aPlatId, const QString &aMrchId, const QString &aShopId) const
{
    // The base of the other store lookups: GetStoreOffLineSql and GetStoreIdSql append further
    // conditions. It must therefore end inside its where clause; an order by added here would
    // break both of them.
    return QStringLiteral("select * from ecp_t_store where soft_id=") + SoftIdText() + QStringLiteral(" and plat_id=") +
           num(aPlatId) + QStringLiteral(" and mrch_id=") + q(aMrchId) + QStringLiteral(" and shop_id=") + q(aShopId);
}

// Returns the number of stores, or -1 when the read failed. 0 is a valid answer for a shop without
// stores, so test for a negative number to detect an error.
int TAppDM::GetStoreList(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                         TKvMemTable &aData)
{
    const QString sql = GetStoreListSql(aPlatId, aMrchId, aShopId);
    if (SqlOpen(aErro, aData, sql))
        return aData.RecordCount();
    logFailure(QStringLiteral("查询网店门店失败："), aErro, sql);
    return -1;
}

QString TAppDM::GetStoreOffLineSql(int aPlatId, const QString &aMrchId, const QString &aShopId, qint64 aStoreId) const
{
    // Four zeros in front, so that "0" and "000" count as the head branch as "00" and "0000" do.
    const QString id = num(aStoreId);
    // For store 12 the second half reads 12=0 and drops out, leaving store_id=12. For store 0 it
    // reads 0=0, so besides a row with store_id 0 the row of the head branch is accepted too. The
    // outer brackets keep the "or" from escaping the account, platform, merchant and shop
    // conditions before it.
    return GetStoreListSql(aPlatId, aMrchId, aShopId) + QStringLiteral(" and (store_id=") + id +
           QStringLiteral(" or (") + id + QStringLiteral("=0 and right('0000'+branch_no,4)='0000'))");
}

// Gives the offline branch, warehouse, POS number and cashier bound to an online store. False
// means the read failed; a store without a row still returns true, with all four outputs empty, so
// the caller has to check the values before using them.
bool TAppDM::GetStoreOffLine(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                             qint64 aStoreId, QString &aBranchNo, QString &aStoreNo, QString &aJhNo, QString &aOperId)
{
    const QString sql = GetStoreOffLineSql(aPlatId, aMrchId, aShopId, aStoreId);
    TKvMemTable qry;
    if (!SqlOpen(aErro, qry, sql)) {
        logFailure(QStringLiteral("查询门店对应表失败："), aErro, sql);
        return false;
    }
    // The outputs are assigned in both cases, so values left in the caller's variables from an
    // earlier store cannot be taken for this one's.
    const bool row = qry.RecordCount() > 0;
    aBranchNo = row ? text(qry, 0, "branch_no") : QString();
    aStoreNo = row ? text(qry, 0, "branch_store_no") : QString();
    aJhNo = row ? text(qry, 0, "branch_jh_no") : QString();
    aOperId = row ? text(qry, 0, "branch_oper_id") : QString();
    return true;
}

QString TAppDM::GetStoreIdSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                              const QString &aBranchNo) const
{
    // Both sides get two zeros in front and keep their last four characters, so "01", "001" and
    // "0001" all turn into "0001" and match each other. The C++ expression and the SQL one have to
    // change together.
    return GetStoreListSql(aPlatId, aMrchId, aShopId) + QStringLiteral(" and right('00'+branch_no,4)=") +
           q((QStringLiteral("00") + aBranchNo).right(4));
}

// The reverse lookup of GetStoreOffLine: from an offline branch to the online store's id. True is
// returned just for an id above zero. False covers a failed read, a branch without a store, and an
// id of zero or less.
bool TAppDM::GetStoreId(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                        const QString &aBranchNo, qint64 &aStoreId)
{
    const QString sql = GetStoreIdSql(aPlatId, aMrchId, aShopId, aBranchNo);
    TKvMemTable qry;
    if (!SqlOpen(aErro, qry, sql)) {
        logFailure(QStringLiteral("查询门店对应表失败："), aErro, sql);
        return false;
    }
    // A missing row becomes a null QVariant, which toLongLong turns into 0, so aStoreId is set on
    // this path as well.
    const QVariant id = qry.RecordCount() > 0 ? qry.Value(0, QStringLiteral("store_id")) : QVariant();
    aStoreId = id.toLongLong();
    // No store is bound to the branch. That is reported as false without a message from here,
    // unlike the bad id below, which explains itself in aErro.
    if (id.isNull())
        return false;
    if (aStoreId > 0)
        return true;
    // The message shows the rejected number in its condition, for example "[-3<=0]".
    aErro = QStringLiteral("门店Id有误[") + num(aStoreId) + QStringLiteral("<=0]");
    return false;
}

// ---- items -----------------------------------------------------------------------------------

QString TAppDM::SPUDeleteSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aSpuId) const
{
    // The condition names the SPU and no SKU, so the SPU's row and its SKU rows, which share the
    // table ecp_t_item_info, are deleted together.
    return QStringLiteral("delete from ecp_t_item_info where 1=1  and soft_id=") + SoftIdText() +
           QStringLiteral(" and plat_id=") + num(aPlatId) + QStringLiteral(" and mrch_id=") + q(aMrchId) +
           QStringLiteral(" and shop_id=") + q(aShopId) + QStringLiteral(" and spu_id=") + q(aSpuId);
}

bool TAppDM::SPUDelete(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                       const QString &aSpuId)
{
    const QString sql = SPUDeleteSql(aPlatId, aMrchId, aShopId, aSpuId);
    // The cause is collected in a local string so that aErro can be written with a heading in
    // front, and stays as the caller left it when the delete succeeds.
    QString erro;
    if (SqlExec(erro, sql)) {
        // A successful delete is logged with its statement too, which leaves a trace of which
        // goods were removed.
        DMLog(QStringLiteral("删除SKU[SQL]") + sql);
        return true;
    }
    aErro = QStringLiteral("删除SKU出错：") + erro;
    return false;
}

// Gives the tail of an SQL expression that adjusts a stock quantity: style 1 adds, 2 subtracts, 3
// multiplies, 4 divides. Style 3 with 0.8 gives " * 0.8000". An empty result means the quantity is
// used unchanged.
QString TAppDM::StockFormula(int aExpStyle, double aExpValue)
{
    static const char *const ops[] = {" + ", " - ", " * ", " / "};
    // Written as a negated comparison so that NaN is turned away together with zero and negative
    // values. The style check also guards the index: ops has four entries, reached with styles 1
    // to 4.
    if (!(aExpValue > 0.000001) || aExpStyle < 1 || aExpStyle > 4)
        return {};
    // The 'f' format with four decimals keeps exponents out of the statement, and QString::number
    // writes a point whatever the locale. 0.00002 passes the test above but becomes "0.0000" here.
    const QString value = QString::number(aExpValue, 'f', 4);
    // A value that rounds to nothing would make the divisor zero; it changes nothing either way.
    if (value == QLatin1String("0.0000"))
        return {};
    return QLatin1String(ops[aExpStyle - 1]) + value;
}

// Lists the shop's SKUs beside the stock of the back-office item they are bound to, in one
// warehouse and item class. The join on item_no leaves out SKUs whose item the stock function does
// not return, so unbound goods do not appear.
QString TAppDM::GetSkuStockListSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                   const QString &aBranchStoreNo, const QString &aItemClsNo, bool aDefSelect) const
{
    // Style 0 is outside the range StockFormula accepts, so without AppVar the quantity to push
    // equals the stock.
    int style = 0;
    double value = 0;
    if (AppVar) {
        style = AppVar->PushItemStockExpStyle.GetValue();
        value = AppVar->PushItemStockExpValue.GetValue();
    }
    const QString n = SoftIdText();
    // The stock is selected twice: once as it is (sku_stock_qty) and once with the formula behind
    // it (push_stock_qty). With style 2 and value 5 the second reads b.item_stock_qty - 5.0000, so
    // a stock of 12 gives 7. The select_tag constant gives the rows their initial tick.
    return QStringLiteral("select ") + (aDefSelect ? QStringLiteral("1") : QStringLiteral("0")) +
           QStringLiteral(" as select_tag,") + q(aBranchStoreNo) + QStringLiteral(" as branch_store_no") +
           QStringLiteral(",b.item_name,b.item_stock_qty as sku_stock_qty,b.item_stock_qty") +
           StockFormula(style, value) + QStringLiteral(" as push_stock_qty,a.* ") +
           QStringLiteral(" from ecp_t_item_info a,dbo.fn_ecp_get_item_stock(") + n + QStringLiteral(",") +
           q(aBranchStoreNo) + QStringLiteral(",'',") + q(aItemClsNo) + QStringLiteral(",'') b ") +
           QStringLiteral(" where a.item_no=b.item_no and a.sku_flag='1' ") + QStringLiteral(" and a.soft_id=") + n +
           QStringLiteral(" and a.plat_id=") + num(aPlatId) + QStringLiteral(" and a.mrch_id=") + q(aMrchId) +
           QStringLiteral(" and a.shop_id=") + q(aShopId);
}

// Returns the row count, or -1 with the cause in aErro. An empty list is 0 and no error. aSqlConn
// is passed through to SqlOpen, so a caller can have the query run on a connection of its choice.
int TAppDM::GetSkuStockList(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                            const QString &aBranchStoreNo, const QString &aItemClsNo, bool aDefSelect,
                            TKvMemTable &aData, IConnection *aSqlConn)
{
    const QString sql = GetSkuStockListSql(aPlatId, aMrchId, aShopId, aBranchStoreNo, aItemClsNo, aDefSelect);
    if (SqlOpen(aErro, aData, sql, aSqlConn))
        return aData.RecordCount();
    logFailure(QStringLiteral("查询商品门店库存失败："), aErro, sql);
    return -1;
}

QString TAppDM::GetCategoryListSql(int aPlatId, const QString &aMrchId, const QString &aParentId,
                                   const QString &aCategoryId) const
{
    // The table is joined to itself to bring the parent's name along. The join is a left one, so a
    // top-level category whose parent has no row is still listed, with a null category_pname.
    // Account, platform and merchant are compared as well, because category ids alone may repeat
    // between merchants.
    QString sql = QStringLiteral("select a.*,b.category_name as category_pname from ecp_t_item_category a  left join "
                                 "ecp_t_item_category b on a.category_pid=b.category_id   and a.soft_id=b.soft_id and "
                                 "a.plat_id=b.plat_id and a.mrch_id=b.mrch_id  where a.soft_id=") +
                  SoftIdText() + QStringLiteral("   and a.plat_id=") + num(aPlatId) +
                  QStringLiteral("   and a.mrch_id=") + q(aMrchId);
    // "*" stands for any parent. An empty aParentId is not a wildcard: it asks for the categories
    // whose category_pid is blank. For aCategoryId below it is the other way round, and empty
    // means no condition.
    if (aParentId != QLatin1String("*"))
        sql += QStringLiteral("and a.category_pid=") + q(aParentId);
    if (!aCategoryId.isEmpty())
        sql += QStringLiteral("and a.category_id=") + q(aCategoryId);
    return sql;
}

bool TAppDM::GetCategoryList(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aParentId,
                             const QString &aCategoryId, TKvMemTable &aData, IConnection *aSqlConn)
{
    // A failure is handed back in aErro and not logged here, unlike in the store and order
    // readers, so the caller has to report it.
    return SqlOpen(aErro, aData, GetCategoryListSql(aPlatId, aMrchId, aParentId, aCategoryId), aSqlConn);
}

QString TAppDM::GetClassifyListSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                   const QString &aParentId, const QString &aClassfyId) const
{
    // Built like GetCategoryListSql, but these groups belong to a shop, so shop_id is part of the
    // join and of the condition. Without it in the join, a group would be repeated for each shop
    // of the merchant that has a parent with the same id.
    QString sql =
        QStringLiteral("select a.*,b.classify_name as classify_pname from ecp_t_item_classify a  left join "
                       "ecp_t_item_classify b on a.classify_pid=b.classify_id   and a.soft_id=b.soft_id and "
                       "a.plat_id=b.plat_id and a.mrch_id=b.mrch_id and a.shop_id=b.shop_id where a.soft_id=") +
        SoftIdText() + QStringLiteral("   and a.plat_id=") + num(aPlatId) + QStringLiteral("   and a.mrch_id=") +
        q(aMrchId) + QStringLiteral("   and a.shop_id=") + q(aShopId);
    // The same convention as for categories: "*" for any parent, an empty text for a blank
    // classify_pid.
    if (aParentId != QLatin1String("*"))
        sql += QStringLiteral("and a.classify_pid=") + q(aParentId);
    if (!aClassfyId.isEmpty())
        sql += QStringLiteral("and a.classify_id=") + q(aClassfyId);
    return sql;
}

bool TAppDM::GetClassifyList(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                             const QString &aParentId, const QString &aClassfyId, TKvMemTable &aData,
                             IConnection *aSqlConn)
{
    return SqlOpen(aErro, aData, GetClassifyListSql(aPlatId, aMrchId, aShopId, aParentId, aClassfyId), aSqlConn);
}

QString TAppDM::GetUploadItemClsListSql(int aPlatId, const QString &aMrchId, const QString &aShopId) const
{
    const QString n = SoftIdText();
    // Lists the back office's item classes with the online category and group each is mapped to.
    // The shop's conditions stand in the join and not in the where clause: there they would
    // discard the classes without a mapping, which are wanted with blank fields. isnull turns the
    // missing side into empty texts.
    return QStringLiteral("select a.*,isnull(b.category_id,'') as category_id, isnull(b.category_name,'') as "
                          "category_name, isnull(b.classify_id,'') as classify_id, isnull(b.classify_name,'') as "
                          "classify_name from dbo.fn_ecp_get_item_cls(") +
           n + QStringLiteral(",") + q(QString()) + QStringLiteral(") a ") +
           QStringLiteral(" left join ecp_t_item_cls_map b on a.cls_no=b.cls_no ") +
           QStringLiteral("   and b.soft_id=") + n + QStringLiteral("   and b.plat_id=") + num(aPlatId) +
           QStringLiteral("   and b.mrch_id=") + q(aMrchId) + QStringLiteral("   and b.shop_id=") + q(aShopId) +
           QStringLiteral(" where a.cls_no<>'' ");
}

bool TAppDM::GetUploadItemClsList(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                                  TKvMemTable &aData, IConnection *aSqlConn)
{
    return SqlOpen(aErro, aData, GetUploadItemClsListSql(aPlatId, aMrchId, aShopId), aSqlConn);
}

QString TAppDM::GetUploadItemListSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aClsNo,
                                     const QString &aStoreNo, bool aDefSelect) const
{
    const QString n = SoftIdText();
    // Finds back-office items that have no row in this shop. The left join looks for the shop's
    // row, and the where clause keeps the items for which none was found. The shop's conditions
    // must stay in the join; in the where clause they would contradict the test for a missing row
    // and the list would be empty.
    return QStringLiteral("select ") + (aDefSelect ? QStringLiteral("1") : QStringLiteral("0")) +
           QStringLiteral(" as select_tag,* from dbo.fn_ecp_get_item_stock(") + n + QStringLiteral(",") + q(aStoreNo) +
           QStringLiteral(",'',") + q(aClsNo) + QStringLiteral(",'') a ") +
           QStringLiteral(" left join ecp_t_item_info b on a.item_no=b.item_no ") +
           QStringLiteral("   and b.soft_id=") + n + QStringLiteral("   and b.plat_id=") + num(aPlatId) +
           QStringLiteral("   and b.mrch_id=") + q(aMrchId) + QStringLiteral("   and b.shop_id=") + q(aShopId) +
           QStringLiteral(" where isnull(b.item_no,'')='' ");
}

bool TAppDM::GetUploadItemList(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                               const QString &aClsNo, const QString &aStoreNo, bool aDefSelect, TKvMemTable &aData,
                               IConnection *aSqlConn)
{
    return SqlOpen(aErro, aData, GetUploadItemListSql(aPlatId, aMrchId, aShopId, aClsNo, aStoreNo, aDefSelect),
                   aSqlConn);
}

namespace {

// The key condition of a class map row.
QString clsMapWhere(const QString &n, int aPlatId, const QString &aMrchId, const QString &aShopId,
                    const QString &aClsNo)
{
    // Starts with " and", so it has to follow a condition; both uses put "where 1=1 " in front of
    // it. The keys are cut exactly as in the insert of clsMapUpsert, so a row written with a long
    // id is recognised the next time.
    return QStringLiteral(" and soft_id=") + n + QStringLiteral("   and plat_id=") + num(aPlatId) +
           QStringLiteral("   and mrch_id=") + qf("ecp_t_item_cls_map", "mrch_id", aMrchId) +
           QStringLiteral("   and shop_id=") + qf("ecp_t_item_cls_map", "shop_id", aShopId) +
           QStringLiteral("   and cls_no=") + qf("ecp_t_item_cls_map", "cls_no", aClsNo);
}

// Update of the given columns when the class map row exists, else insert of the row with them.
QString clsMapUpsert(const QString &n, int aPlatId, const QString &aMrchId, const QString &aShopId,
                     const QString &aClsNo, const QStringList &aColumns, const QStringList &aValues)
{
    // aColumns and aValues run in parallel, and aValues needs an entry for each column. Column
    // names enter the text unquoted, so they must be fixed names like those the callers here pass,
    // not input.
    const QString w = clsMapWhere(n, aPlatId, aMrchId, aShopId, aClsNo);
    // The values are cut once, and the update and the insert share the result. The key condition,
    // with its runs of blanks collapsed by simplified(), goes along to identify the row; the
    // statement itself keeps the original spacing.
    QStringList fitted;
    for (int i = 0; i < aColumns.size(); ++i)
        fitted << qf("ecp_t_item_cls_map", aColumns[i].toLatin1().constData(), aValues[i], w.simplified());
    // Joins the assignments with a comma before each one but the first, for example
    // category_id='7',category_name='Tea'. Third and further odd positions get extra blanks before
    // the comma, which has no effect on the meaning.
    QString set;
    for (int i = 0; i < aColumns.size(); ++i)
        set += (i == 0 ? QString() : (i % 2 == 0 ? QStringLiteral("      ,") : QStringLiteral(","))) + aColumns[i] +
               QLatin1Char('=') + fitted[i];
    // Each value is preceded by a comma here, because the list follows cls_no in the values of the
    // insert.
    QString values;
    for (const QString &v : fitted)
        values += QLatin1Char(',') + v;
    // Columns that are not named keep their stored content in the update and are left to the
    // table's defaults in the insert. That lets the category pair and the group pair of one class
    // be saved separately without wiping each other.
    return QStringLiteral("if exists(select 1 from ecp_t_item_cls_map where 1=1 ") + w + QStringLiteral(" )") +
           QStringLiteral("   update ecp_t_item_cls_map ") + QStringLiteral("   set ") + set +
           QStringLiteral("   where 1=1 ") + w + QStringLiteral(" else ") +
           QStringLiteral("   insert into ecp_t_item_cls_map(soft_id,plat_id,mrch_id,shop_id,cls_no,") +
           aColumns.join(QLatin1Char(',')) + QStringLiteral(")") + QStringLiteral("   values(") + n +
           QStringLiteral(",") + num(aPlatId) + QStringLiteral(",") + qf("ecp_t_item_cls_map", "mrch_id", aMrchId) +
           QStringLiteral("     ,") + qf("ecp_t_item_cls_map", "shop_id", aShopId) + QStringLiteral(",") +
           qf("ecp_t_item_cls_map", "cls_no", aClsNo) + values + QStringLiteral(")");
}

} // namespace

QString TAppDM::SetItemClsMapSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aClsNo,
                                 const QString &aCategoryId, const QString &aCategoryName, const QString &aClassifyId,
                                 const QString &aClassifyName) const
{
    // Sets both pairs in one statement. Empty arguments are written as empty texts, so use
    // SetItemClsCategory or SetItemClsClassify when the other pair has to stay.
    return clsMapUpsert(SoftIdText(), aPlatId, aMrchId, aShopId, aClsNo,
                        {QStringLiteral("category_id"), QStringLiteral("category_name"), QStringLiteral("classify_id"),
                         QStringLiteral("classify_name")},
                        {aCategoryId, aCategoryName, aClassifyId, aClassifyName});
}

bool TAppDM::SetItemClsMap(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                           const QString &aClsNo, const QString &aCategoryId, const QString &aCategoryName,
                           const QString &aClassifyId, const QString &aClassifyName, IConnection *aSqlConn)
{
    return SqlExecUpsert(
        aErro,
        SetItemClsMapSql(aPlatId, aMrchId, aShopId, aClsNo, aCategoryId, aCategoryName, aClassifyId, aClassifyName),
        aSqlConn);
}

QString TAppDM::SetItemClsCategorySql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                      const QString &aClsNo, const QString &aCategoryId,
                                      const QString &aCategoryName) const
{
    // Touches the category pair alone; a group already mapped to the class survives.
    return clsMapUpsert(SoftIdText(), aPlatId, aMrchId, aShopId, aClsNo,
                        {QStringLiteral("category_id"), QStringLiteral("category_name")}, {aCategoryId, aCategoryName});
}

bool TAppDM::SetItemClsCategory(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                                const QString &aClsNo, const QString &aCategoryId, const QString &aCategoryName,
                                IConnection *aSqlConn)
{
    return SqlExecUpsert(aErro, SetItemClsCategorySql(aPlatId, aMrchId, aShopId, aClsNo, aCategoryId, aCategoryName),
                         aSqlConn);
}

QString TAppDM::SetItemClsClassifySql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                      const QString &aClsNo, const QString &aClassifyId,
                                      const QString &aClassifyName) const
{
    // The counterpart of SetItemClsCategorySql for the shop's own groups; a category already
    // mapped to the class survives.
    return clsMapUpsert(SoftIdText(), aPlatId, aMrchId, aShopId, aClsNo,
                        {QStringLiteral("classify_id"), QStringLiteral("classify_name")}, {aClassifyId, aClassifyName});
}

bool TAppDM::SetItemClsClassify(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                                const QString &aClsNo, const QString &aClassifyId, const QString &aClassifyName,
                                IConnection *aSqlConn)
{
    return SqlExecUpsert(aErro, SetItemClsClassifySql(aPlatId, aMrchId, aShopId, aClsNo, aClassifyId, aClassifyName),
                         aSqlConn);
}

// ---- orders ----------------------------------------------------------------------------------

QString TAppDM::GetOrderInfoSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                const QString &aOrderNo) const
{
    // The builder wrote the key cut to its columns. An order has one head row whatever its store,
    // but a database written before may hold a stale row of the store the order left: the row the
    // till took comes first, else the latest.
    return QStringLiteral("select * from ecp_t_order where plat_id=") + num(aPlatId) + QStringLiteral(" and mrch_id=") +
           qf("ecp_t_order", "mrch_id", aMrchId) + QStringLiteral(" and shop_id=") +
           qf("ecp_t_order", "shop_id", aShopId) + QStringLiteral(" and order_no=") +
           qf("ecp_t_order", "order_no", aOrderNo) +
           QStringLiteral(" order by isnull(soft_order_no,'') desc,update_date desc");
}

// Row 0 is the one that counts. The sort puts a row with a soft_order_no before those without and,
// among equals, the later update_date first. JoinOrderHeads relies on this order to decide which
// row it keeps.
bool TAppDM::GetOrderInfo(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                          const QString &aOrderNo, TKvMemTable &aData)
{
    return SqlOpen(aErro, aData, GetOrderInfoSql(aPlatId, aMrchId, aShopId, aOrderNo));
}

// Reduces the head rows of an order to one: the row of aKeptStoreId stays and is then moved to
// aStoreId. With kept store 5 and target store 8, the rows of other stores are deleted and the row
// of store 5 becomes the row of store 8.
QString TAppDM::JoinOrderHeadsSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aOrderNo,
                                  qint64 aKeptStoreId, qint64 aStoreId) const
{
    const QString order = QStringLiteral(" where soft_id=") + SoftIdText() + QStringLiteral(" and plat_id=") +
                          num(aPlatId) + QStringLiteral(" and mrch_id=") + qf("ecp_t_order", "mrch_id", aMrchId) +
                          QStringLiteral(" and shop_id=") + qf("ecp_t_order", "shop_id", aShopId) +
                          QStringLiteral(" and order_no=") + qf("ecp_t_order", "order_no", aOrderNo);
    // The delete must come before the update. After an update to store 8, "store_id<>5" would be
    // true of the moved row as well, and the order would lose its last head row. Deleting first
    // also clears the old row of store 8 out of the way.
    QString sql =
        QStringLiteral("delete from ecp_t_order") + order + QStringLiteral(" and store_id<>") + num(aKeptStoreId);
    // When the kept row already stands at the right store there is nothing to move, and the
    // statement is the delete alone.
    if (aStoreId != aKeptStoreId)
        sql += QStringLiteral(" update ecp_t_order set store_id=") + num(aStoreId) + order +
               QStringLiteral(" and store_id=") + num(aKeptStoreId);
    return sql;
}

// Merges several head rows of one order, taking the row from one place and the store from another:
// the content is that of row 0 of GetOrderInfo, the store that of the row with the latest
// update_date. If row 0 was handed to the till at store 5 and a newer row stands at store 8, the
// till's row survives under store 8.
TWrite TAppDM::JoinOrderHeads(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                              const QString &aOrderNo)
{
    TKvMemTable rows;
    // Refused also covers an order with fewer than two rows, where there is nothing to merge. In
    // that case no statement is sent and nothing is logged, so the result alone does not prove
    // that the database turned something down.
    if (!GetOrderInfo(aErro, aPlatId, aMrchId, aShopId, aOrderNo, rows) || rows.RecordCount() < 2)
        return TWrite::Refused;
    // The store is the one of the row written last; the row the hand-over judges is kept.
    const auto changed = [&rows](int aRow) {
        // A null date counts as 0.0 and so loses to a row with a later date.
        const QVariant v = rows.Value(aRow, QStringLiteral("update_date"));
        return v.isNull() ? 0.0 : v.value<TDateTime>().Value();
    };
    int latest = 0;
    // The comparison is strict, so on equal dates the earlier row in the list stays chosen. If
    // that is row 0, kept store and target store are the same and no update is added.
    for (int r = 1; r < rows.RecordCount(); ++r)
        latest = changed(r) > changed(latest) ? r : latest;
    const auto store = [&rows](int aRow) {
        return rows.Value(aRow, QStringLiteral("store_id")).toLongLong();
    };
    const QString sql = JoinOrderHeadsSql(aPlatId, aMrchId, aShopId, aOrderNo, store(0), store(latest));
    // Success is logged with its statement because rows were deleted. Outcomes other than Written
    // and Refused are returned without a log entry here, for the caller to handle.
    const TWrite w = SqlWrite(aErro, sql);
    if (w == TWrite::Written)
        DMLog(QStringLiteral("订单[") + aOrderNo + QStringLiteral("]的多个门店行已合并为一行：") + sql, true);
    else if (w == TWrite::Refused)
        logFailure(QStringLiteral("合并订单的门店行失败："), aErro, sql);
    return w;
}

QString TAppDM::CheckOrderSkusApplyedSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                         const QString &aOrderNo) const
{
    // Finds order lines whose goods are not fully bound to a back-office item. The binding rules
    // stand in the join: prop_type 1 needs a colour, 2 a size, 3 both, 4 a batch, and blank or 0
    // none. A line that fails them gets no partner, so item_no is blank and the line is selected.
    // With prop_type 3, a colour and no size, the line is reported. The shop id comes from the
    // argument instead of the order line.
    return QStringLiteral("select 1 from ecp_t_order_detail a left join ecp_t_item_info b\t\ton a.spu_id=b.spu_id and "
                          "a.sku_id=b.sku_id and b.soft_id=a.soft_id and b.plat_id=a.plat_id and b.mrch_id=a.mrch_id "
                          "and b.shop_id=") +
           qf("ecp_t_item_info", "shop_id", aShopId) +
           QStringLiteral(" \t\t\tand b.sku_flag=1  \t\t\tand (isnull(b.prop_type,'0')='0' or "
                          "isnull(b.prop_type,'')='' \t\t\t\tor (b.prop_type='1' and isnull(b.color_no,'')<>'') "
                          "\t\t\t\tor (b.prop_type='2' and isnull(b.cm_no,'')<>'') \t\t\t\tor (b.prop_type='3' and "
                          "isnull(b.color_no,'')<>'' and isnull(b.cm_no,'')<>'') \t\t\t\tor (b.prop_type='4' and "
                          "isnull(b.batch_no,'')<>'') \t\t\t\t)    where a.soft_id= ") +
           SoftIdText() + QStringLiteral("      and a.plat_id= ") + num(aPlatId) +
           QStringLiteral("      and a.mrch_id= ") + q(aMrchId) + QStringLiteral("      and a.order_no= ") +
           q(aOrderNo) + QStringLiteral("      and isnull(b.item_no,'')='' ");
}

// Go by the result and not by the name: true means that at least one line still lacks a complete
// binding, false that no such line was found.
bool TAppDM::CheckOrderSkusApplyed(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                                   const QString &aOrderNo)
{
    TKvMemTable qry;
    // A failed read counts as "not bound", so an order whose lines could not be checked is treated
    // like one with open bindings. The cause is in aErro, which lets the caller tell the two
    // apart.
    if (!SqlOpen(aErro, qry, CheckOrderSkusApplyedSql(aPlatId, aMrchId, aShopId, aOrderNo)))
        return true;
    return qry.RecordCount() > 0;
}

QString TAppDM::GetRefetchOrdersSql(int aPlatId, const QString &aMrchId, const QString &aShopId) const
{
    // Orders parked first come first; order_no settles equal dates, which keeps the sequence the
    // same from one read to the next.
    return QStringLiteral("select order_no,fail_erro from ecp_t_order_refetch where soft_id=") + SoftIdText() +
           QStringLiteral(" and plat_id=") + num(aPlatId) + QStringLiteral(" and mrch_id=") +
           qf("ecp_t_order_refetch", "mrch_id", aMrchId) + QStringLiteral(" and shop_id=") +
           qf("ecp_t_order_refetch", "shop_id", aShopId) + QStringLiteral(" order by park_date,order_no");
}

namespace {

// The order_no column of a query; a failure is logged with aFailHead and the statement.
bool orderNos(TDM &aDM, QString &aErro, const QString &aSql, const QString &aFailHead, QStringList &aOrderNos)
{
    // Cleared before the read, so after a failure the caller holds an empty list and not the
    // numbers of an earlier call.
    aOrderNos.clear();
    TKvMemTable qry;
    if (!aDM.SqlOpen(aErro, qry, aSql)) {
        logFailure(aFailHead, aErro, aSql);
        return false;
    }
    for (int r = 0; r < qry.RecordCount(); ++r)
        aOrderNos.append(text(qry, r, "order_no"));
    return true;
}

} // namespace

// Returns the order numbers alone; GetRefetchFailures runs the same statement and adds the
// reasons. A column dropped from the builder would therefore break that method and not this one.
bool TAppDM::GetRefetchOrders(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                              QStringList &aOrderNos)
{
    return orderNos(*this, aErro, GetRefetchOrdersSql(aPlatId, aMrchId, aShopId),
                    QStringLiteral("查询待重取订单失败："), aOrderNos);
}

// Pairs each parked order number with the reason it was parked for, in the order of parking.
bool TAppDM::GetRefetchFailures(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                                QList<QPair<QString, QString>> &aOrders)
{
    aOrders.clear();
    const QString sql = GetRefetchOrdersSql(aPlatId, aMrchId, aShopId);
    TKvMemTable qry;
    if (!SqlOpen(aErro, qry, sql)) {
        logFailure(QStringLiteral("查询待重取订单失败："), aErro, sql);
        return false;
    }
    for (int r = 0; r < qry.RecordCount(); ++r)
        aOrders.append({text(qry, r, "order_no"), text(qry, r, "fail_erro")});
    return true;
}

namespace {

// The whole key of a row of the order road's own tables, aNoColumn naming the order's or the refund's number.
QString refetchKey(const char *aTable, const char *aNoColumn, const QString &aSoftId, int aPlatId,
                   const QString &aMrchId, const QString &aShopId, const QString &aNo)
{
    // Builds the condition without a leading "where" or "and"; callers supply what precedes it.
    // Existence test, update and delete of the parked and marked rows share this text, which makes
    // them hit the same row, with the keys cut as the inserts cut them. aNoColumn is written
    // unquoted and has to be a real column of aTable.
    return QStringLiteral("soft_id=") + aSoftId + QStringLiteral(" and plat_id=") + num(aPlatId) +
           QStringLiteral(" and mrch_id=") + qf(aTable, "mrch_id", aMrchId) + QStringLiteral(" and shop_id=") +
           qf(aTable, "shop_id", aShopId) + QStringLiteral(" and ") + QLatin1String(aNoColumn) + QStringLiteral("=") +
           qf(aTable, aNoColumn, aNo);
}

} // namespace

// Parks an order number for another download. There is no update branch: an order that is already
// parked keeps its first reason and its park_date, and with that its place in the queue of
// GetRefetchOrders.
QString TAppDM::AddRefetchOrderSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aOrderNo,
                                   const QString &aFailErro) const
{
    const QString n = SoftIdText();
    return QStringLiteral("if not exists(select 1 from ecp_t_order_refetch where ") +
           refetchKey("ecp_t_order_refetch", "order_no", n, aPlatId, aMrchId, aShopId, aOrderNo) +
           QStringLiteral(") insert into ecp_t_order_refetch(soft_id,plat_id,mrch_id,shop_id,order_no,fail_erro,"
                          "park_date) values(") +
           n + QStringLiteral(",") + num(aPlatId) + QStringLiteral(",") +
           qf("ecp_t_order_refetch", "mrch_id", aMrchId) + QStringLiteral(",") +
           qf("ecp_t_order_refetch", "shop_id", aShopId) + QStringLiteral(",") +
           qf("ecp_t_order_refetch", "order_no", aOrderNo, q(aOrderNo)) + QStringLiteral(",") +
           qf("ecp_t_order_refetch", "fail_erro", aFailErro, q(aOrderNo)) + QStringLiteral(",getdate())");
}

// True means the order is parked after the call, whether this call inserted the row or found it
// there.
bool TAppDM::AddRefetchOrder(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                             const QString &aOrderNo, const QString &aFailErro)
{
    const QString sql = AddRefetchOrderSql(aPlatId, aMrchId, aShopId, aOrderNo, aFailErro);
    if (SqlExecUpsert(aErro, sql))
        return true;
    logFailure(QStringLiteral("记录待重取订单失败："), aErro, sql);
    return false;
}

QString TAppDM::DeleteRefetchOrderSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                      const QString &aOrderNo) const
{
    // Removes exactly the row that AddRefetchOrderSql would have found, since both use refetchKey
    // with the same column.
    return QStringLiteral("delete from ecp_t_order_refetch where ") +
           refetchKey("ecp_t_order_refetch", "order_no", SoftIdText(), aPlatId, aMrchId, aShopId, aOrderNo);
}

bool TAppDM::DeleteRefetchOrder(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                                const QString &aOrderNo)
{
    const QString sql = DeleteRefetchOrderSql(aPlatId, aMrchId, aShopId, aOrderNo);
    if (SqlExec(aErro, sql))
        return true;
    logFailure(QStringLiteral("删除待重取订单失败："), aErro, sql);
    return false;
}

QString TAppDM::GetKeptWindowsSql(int aPlatId, const QString &aMrchId, const QString &aShopId) const
{
    // The column names are read back by name in GetKeptWindows, so a renamed column has to change
    // in both places. Windows parked first come first, with row_key settling equal dates.
    return QStringLiteral("select row_key,pull_start,pull_end,fail_erro,park_date,pass_date from ecp_t_window_refetch "
                          "where soft_id=") +
           SoftIdText() + QStringLiteral(" and plat_id=") + num(aPlatId) + QStringLiteral(" and mrch_id=") +
           qf("ecp_t_window_refetch", "mrch_id", aMrchId) + QStringLiteral(" and shop_id=") +
           qf("ecp_t_window_refetch", "shop_id", aShopId) + QStringLiteral(" order by park_date,row_key");
}

bool TAppDM::GetKeptWindows(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                            QList<TKeptWindow> &aWindows)
{
    aWindows.clear();
    const QString sql = GetKeptWindowsSql(aPlatId, aMrchId, aShopId);
    TKvMemTable qry;
    if (!SqlOpen(aErro, qry, sql)) {
        logFailure(QStringLiteral("查询待重读订单时段失败："), aErro, sql);
        return false;
    }
    // Turns a null column into a default TDateTime. For pass_date this is the reverse of
    // KeepWindowSql, which writes such a date as null again, so a window survives reading and
    // saving unchanged.
    const auto date = [&qry](int aRow, const char *aField) {
        const QVariant v = qry.Value(aRow, QString::fromLatin1(aField));
        return v.isNull() ? TDateTime() : v.value<TDateTime>();
    };
    // The braces fill TKeptWindow by position: key, start, end, reason, parked, passed. A member
    // inserted or moved in that struct shifts the values, and two swapped dates would still
    // compile.
    for (int r = 0; r < qry.RecordCount(); ++r)
        aWindows.append({text(qry, r, "row_key"), date(r, "pull_start"), date(r, "pull_end"), text(qry, r, "fail_erro"),
                         date(r, "park_date"), date(r, "pass_date")});
    return true;
}

// Saves a time window that has to be read again, updating the row of the same RowKey if there is
// one. The update replaces the bounds, the reason and pass_date but not park_date, so a window
// that fails repeatedly keeps its age and its place in the queue.
QString TAppDM::KeepWindowSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                              const TKeptWindow &aWindow) const
{
    const QString n = SoftIdText();
    const QString key = refetchKey("ecp_t_window_refetch", "row_key", n, aPlatId, aMrchId, aShopId, aWindow.RowKey);
    const QString row = q(aWindow.RowKey);
    const QString erro = qf("ecp_t_window_refetch", "fail_erro", aWindow.FailErro, row);
    const QString start = SqlQuotedDateTime(aWindow.PullStart);
    const QString end = SqlQuotedDateTime(aWindow.PullEnd);
    // An unset date has to become the bare word null, without quotes; KeepWindowSql puts this text
    // into both branches as it stands.
    const QString passed = aWindow.PassDate.IsNull() ? QStringLiteral("null") : SqlQuotedDateTime(aWindow.PassDate);
    return QStringLiteral("if exists(select 1 from ecp_t_window_refetch where ") + key + QStringLiteral(") ") +
           QStringLiteral(" begin") + QStringLiteral("   update ecp_t_window_refetch set pull_start=") + start +
           QStringLiteral(",pull_end=") + end + QStringLiteral(",fail_erro=") + erro + QStringLiteral(",pass_date=") +
           passed + QStringLiteral("   where ") + key + QStringLiteral(" end else begin") +
           QStringLiteral("   insert into ecp_t_window_refetch(soft_id,plat_id,mrch_id,shop_id,row_key,pull_start,"
                          "pull_end,fail_erro,park_date,pass_date)") +
           QStringLiteral("   values(") + n + QStringLiteral(",") + num(aPlatId) + QStringLiteral(",") +
           qf("ecp_t_window_refetch", "mrch_id", aMrchId) + QStringLiteral(",") +
           qf("ecp_t_window_refetch", "shop_id", aShopId) + QStringLiteral(",") +
           qf("ecp_t_window_refetch", "row_key", aWindow.RowKey, row) + QStringLiteral(",") + start +
           QStringLiteral(",") + end + QStringLiteral(",") + erro + QStringLiteral(",") +
           SqlQuotedDateTime(aWindow.ParkDate) + QStringLiteral(",") + passed + QStringLiteral(")") +
           QStringLiteral(" end");
}

// ParkDate comes from the caller and not from the server's clock, and it takes effect on the first
// save alone. Fill it in for a new window, because the insert formats it without the null test
// that PassDate gets.
bool TAppDM::KeepWindow(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                        const TKeptWindow &aWindow)
{
    const QString sql = KeepWindowSql(aPlatId, aMrchId, aShopId, aWindow);
    if (SqlExecUpsert(aErro, sql))
        return true;
    logFailure(QStringLiteral("记录待重读订单时段失败："), aErro, sql);
    return false;
}

QString TAppDM::DeleteKeptWindowSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                    const QString &aRowKey) const
{
    // The row_key must be the one the window was saved with; it passes through the same cut as in
    // KeepWindowSql.
    return QStringLiteral("delete from ecp_t_window_refetch where ") +
           refetchKey("ecp_t_window_refetch", "row_key", SoftIdText(), aPlatId, aMrchId, aShopId, aRowKey);
}

bool TAppDM::DeleteKeptWindow(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                              const QString &aRowKey)
{
    const QString sql = DeleteKeptWindowSql(aPlatId, aMrchId, aShopId, aRowKey);
    if (SqlExec(aErro, sql))
        return true;
    logFailure(QStringLiteral("删除待重读订单时段失败："), aErro, sql);
    return false;
}

QString TAppDM::GetRefetchRefundsSql(int aPlatId, const QString &aMrchId, const QString &aShopId) const
{
    // Each row carries the refund, its order and the time window it was found in. Those parked
    // first come first, with refund_no settling equal dates.
    return QStringLiteral("select refund_no,order_no,fail_erro,pull_start,pull_end from ecp_t_refund_refetch where "
                          "soft_id=") +
           SoftIdText() + QStringLiteral(" and plat_id=") + num(aPlatId) + QStringLiteral(" and mrch_id=") +
           qf("ecp_t_refund_refetch", "mrch_id", aMrchId) + QStringLiteral(" and shop_id=") +
           qf("ecp_t_refund_refetch", "shop_id", aShopId) + QStringLiteral(" order by park_date,refund_no");
}

// Fills the list anew on each call; after a failed read it is empty and the method returns false,
// so an empty list with true really means that nothing is parked.
bool TAppDM::GetRefetchRefunds(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                               QList<TKeptRefund> &aRefunds)
{
    aRefunds.clear();
    const QString sql = GetRefetchRefundsSql(aPlatId, aMrchId, aShopId);
    TKvMemTable qry;
    if (!SqlOpen(aErro, qry, sql)) {
        logFailure(QStringLiteral("查询待重取维权单失败："), aErro, sql);
        return false;
    }
    const auto date = [&qry](int aRow, const char *aField) {
        const QVariant v = qry.Value(aRow, QString::fromLatin1(aField));
        return v.isNull() ? TDateTime() : v.value<TDateTime>();
    };
    // Filled by position like TKeptWindow: refund, order, reason, start, end. The first three are
    // all texts, so swapped members in the struct would compile and mix them up.
    for (int r = 0; r < qry.RecordCount(); ++r)
        aRefunds.append({text(qry, r, "refund_no"), text(qry, r, "order_no"), text(qry, r, "fail_erro"),
                         date(r, "pull_start"), date(r, "pull_end")});
    return true;
}

// Parks a refund for another download. Unlike a parked order, a refund that is already there gets
// the new order number, reason and window; its park_date is left alone, so it does not move back
// in the queue.
QString TAppDM::AddRefetchRefundSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                    const TKeptRefund &aRefund) const
{
    const QString n = SoftIdText();
    const QString key = refetchKey("ecp_t_refund_refetch", "refund_no", n, aPlatId, aMrchId, aShopId, aRefund.RefundNo);
    const QString row = q(aRefund.RefundNo);
    const QString order = qf("ecp_t_refund_refetch", "order_no", aRefund.OrderNo, row);
    const QString erro = qf("ecp_t_refund_refetch", "fail_erro", aRefund.FailErro, row);
    const QString start = SqlQuotedDateTime(aRefund.PullStart);
    const QString end = SqlQuotedDateTime(aRefund.PullEnd);
    // park_date is set by the server's clock in the insert and does not appear in the update,
    // which is what keeps the sequence of the queue.
    return QStringLiteral("if exists(select 1 from ecp_t_refund_refetch where ") + key + QStringLiteral(") ") +
           QStringLiteral(" begin") + QStringLiteral("   update ecp_t_refund_refetch set order_no=") + order +
           QStringLiteral(",fail_erro=") + erro + QStringLiteral(",pull_start=") + start +
           QStringLiteral(",pull_end=") + end + QStringLiteral("   where ") + key + QStringLiteral(" end else begin") +
           QStringLiteral("   insert into ecp_t_refund_refetch(soft_id,plat_id,mrch_id,shop_id,refund_no,order_no,"
                          "fail_erro,pull_start,pull_end,park_date)") +
           QStringLiteral("   values(") + n + QStringLiteral(",") + num(aPlatId) + QStringLiteral(",") +
           qf("ecp_t_refund_refetch", "mrch_id", aMrchId) + QStringLiteral(",") +
           qf("ecp_t_refund_refetch", "shop_id", aShopId) + QStringLiteral(",") +
           qf("ecp_t_refund_refetch", "refund_no", aRefund.RefundNo, row) + QStringLiteral(",") + order +
           QStringLiteral(",") + erro + QStringLiteral(",") + start + QStringLiteral(",") + end +
           QStringLiteral(",getdate())") + QStringLiteral(" end");
}

bool TAppDM::AddRefetchRefund(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                              const TKeptRefund &aRefund)
{
    const QString sql = AddRefetchRefundSql(aPlatId, aMrchId, aShopId, aRefund);
    if (SqlExecUpsert(aErro, sql))
        return true;
    logFailure(QStringLiteral("记录待重取维权单失败："), aErro, sql);
    return false;
}

QString TAppDM::DeleteRefetchRefundSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                       const QString &aRefundNo) const
{
    return QStringLiteral("delete from ecp_t_refund_refetch where ") +
           refetchKey("ecp_t_refund_refetch", "refund_no", SoftIdText(), aPlatId, aMrchId, aShopId, aRefundNo);
}

bool TAppDM::DeleteRefetchRefund(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                                 const QString &aRefundNo)
{
    const QString sql = DeleteRefetchRefundSql(aPlatId, aMrchId, aShopId, aRefundNo);
    if (SqlExec(aErro, sql))
        return true;
    logFailure(QStringLiteral("删除待重取维权单失败："), aErro, sql);
    return false;
}

// Asks for the marks of the given orders, leaving out marks whose order has no head row any more.
// The effect is that an order deleted from the database looks unmarked, even if its mark was left
// behind.
QString TAppDM::GetOrderMarksSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                 const QStringList &aOrderNos) const
{
    QStringList nos;
    // The numbers are cut like the stored ones, so a number wider than its column still finds its
    // mark.
    for (const QString &no : aOrderNos)
        nos.append(qf("ecp_t_order_mark", "order_no", no, q(no)));
    // SQL Server rejects "in ()", so an empty list is replaced with one quoted empty text to keep
    // the builder's statement valid. GetOrderMarks does not get that far, because it returns
    // before building.
    return QStringLiteral("select m.order_no,m.row_mark from ecp_t_order_mark m where m.soft_id=") + SoftIdText() +
           QStringLiteral(" and m.plat_id=") + num(aPlatId) + QStringLiteral(" and m.mrch_id=") +
           qf("ecp_t_order_mark", "mrch_id", aMrchId) + QStringLiteral(" and m.shop_id=") +
           qf("ecp_t_order_mark", "shop_id", aShopId) + QStringLiteral(" and m.order_no in (") +
           (nos.isEmpty() ? QStringLiteral("''") : nos.join(QLatin1Char(','))) +
           QStringLiteral(") and exists(select 1 from ecp_t_order o where o.soft_id=m.soft_id and "
                          "o.plat_id=m.plat_id and o.mrch_id=m.mrch_id and o.shop_id=m.shop_id and "
                          "o.order_no=m.order_no)");
}

// Gives the marks by order number as the table stores it. Orders without a mark are simply absent
// from aMarks, so look them up with contains or a default.
bool TAppDM::GetOrderMarks(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                           const QStringList &aOrderNos, QHash<QString, quint64> &aMarks)
{
    aMarks.clear();
    // Nothing asked for is a success with an empty result, and saves the query.
    if (aOrderNos.isEmpty())
        return true;
    const QString sql = GetOrderMarksSql(aPlatId, aMrchId, aShopId, aOrderNos);
    TKvMemTable qry;
    if (!SqlOpen(aErro, qry, sql)) {
        logFailure(QStringLiteral("查询订单的列表行标记失败："), aErro, sql);
        return false;
    }
    // The reverse of the conversion in SetOrderMarkSql: a stored -1 becomes 18446744073709551615
    // again, so all 64 bits survive.
    for (int r = 0; r < qry.RecordCount(); ++r)
        aMarks.insert(text(qry, r, "order_no"), quint64(qry.Value(r, QStringLiteral("row_mark")).toLongLong()));
    return true;
}

// Zero is reserved for "no mark": it deletes the row instead of storing a number, after which
// GetOrderMarks has no entry for the order. Other values are updated or inserted under the order's
// key.
QString TAppDM::SetOrderMarkSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aOrderNo,
                                quint64 aMark) const
{
    const QString n = SoftIdText();
    const QString key = refetchKey("ecp_t_order_mark", "order_no", n, aPlatId, aMrchId, aShopId, aOrderNo);
    if (aMark == 0)
        return QStringLiteral("delete from ecp_t_order_mark where ") + key;
    // bigint holds the 64 bits of the digest as a signed number.
    const QString mark = num(qint64(aMark));
    return QStringLiteral("if exists(select 1 from ecp_t_order_mark where ") + key +
           QStringLiteral(") update ecp_t_order_mark set row_mark=") + mark + QStringLiteral(" where ") + key +
           QStringLiteral(" else insert into ecp_t_order_mark(soft_id,plat_id,mrch_id,shop_id,order_no,row_mark) "
                          "values(") +
           n + QStringLiteral(",") + num(aPlatId) + QStringLiteral(",") + qf("ecp_t_order_mark", "mrch_id", aMrchId) +
           QStringLiteral(",") + qf("ecp_t_order_mark", "shop_id", aShopId) + QStringLiteral(",") +
           qf("ecp_t_order_mark", "order_no", aOrderNo, q(aOrderNo)) + QStringLiteral(",") + mark + QStringLiteral(")");
}

TWrite TAppDM::SetOrderMark(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                            const QString &aOrderNo, quint64 aMark)
{
    const QString sql = SetOrderMarkSql(aPlatId, aMrchId, aShopId, aOrderNo, aMark);
    // The way of sending follows the two forms of the statement: a mark of 0 gives a plain delete,
    // another mark the update-or-insert batch. Keep this test in step with the one in
    // SetOrderMarkSql.
    const TWrite w = aMark == 0 ? SqlWrite(aErro, sql) : SqlWriteUpsert(aErro, sql);
    // Just a refusal is logged here; the caller sees the other outcomes in the returned TWrite.
    if (w == TWrite::Refused)
        logFailure(QStringLiteral("记录订单的列表行标记失败："), aErro, sql);
    return w;
}

QString TAppDM::GetRefundMarksSql(int aPlatId, const QString &aMrchId, const QString &aShopId) const
{
    // Reads the marks of the whole shop, including those whose order is gone or carries no refund;
    // GetRefundMarks sorts these out afterwards.
    return QStringLiteral("select refund_no,order_no,row_mark from ecp_t_refund_mark where soft_id=") + SoftIdText() +
           QStringLiteral(" and plat_id=") + num(aPlatId) + QStringLiteral(" and mrch_id=") +
           qf("ecp_t_refund_mark", "mrch_id", aMrchId) + QStringLiteral(" and shop_id=") +
           qf("ecp_t_refund_mark", "shop_id", aShopId);
}

QString TAppDM::GetRefundedOrdersSql(int aPlatId, const QString &aMrchId, const QString &aShopId) const
{
    // The orders that carry a refund number. isnull makes null and blank count alike as "no
    // refund".
    return QStringLiteral("select order_no from ecp_t_order where soft_id=") + SoftIdText() +
           QStringLiteral(" and plat_id=") + num(aPlatId) + QStringLiteral(" and mrch_id=") + q(aMrchId) +
           QStringLiteral(" and shop_id=") + q(aShopId) + QStringLiteral(" and isnull(refund_no,'')<>''");
}

// Gives the marks by refund number, but leaves out a mark whose order is not stored with a refund
// number. Such a refund then looks unmarked to the caller, as if it had not been recorded yet. If
// either of the two reads fails, aMarks is empty and the result false.
bool TAppDM::GetRefundMarks(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                            QHash<QString, quint64> &aMarks)
{
    aMarks.clear();
    // Two reads by the shop's key, not one that seeks an order for every mark.
    QStringList refunded;
    if (!orderNos(*this, aErro, GetRefundedOrdersSql(aPlatId, aMrchId, aShopId), QStringLiteral("查询维权单标记失败："),
                  refunded))
        return false;
    // A set, because it is asked once for each mark; searching the list instead would take orders
    // times marks comparisons. The comparison is QString's exact one, so case and trailing blanks
    // count, whatever the database's collation says.
    const QSet<QString> orders(refunded.cbegin(), refunded.cend());
    const QString sql = GetRefundMarksSql(aPlatId, aMrchId, aShopId);
    TKvMemTable qry;
    if (!SqlOpen(aErro, qry, sql)) {
        logFailure(QStringLiteral("查询维权单标记失败："), aErro, sql);
        return false;
    }
    // Marks are converted back from the signed column as in GetOrderMarks.
    for (int r = 0; r < qry.RecordCount(); ++r)
        if (orders.contains(text(qry, r, "order_no")))
            aMarks.insert(text(qry, r, "refund_no"), quint64(qry.Value(r, QStringLiteral("row_mark")).toLongLong()));
    return true;
}

// Records the mark of a refund together with its order. Here 0 is stored like any other number and
// does not delete the row, unlike in SetOrderMarkSql.
QString TAppDM::SetRefundMarkSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aRefundNo,
                                 const QString &aOrderNo, quint64 aMark) const
{
    const QString n = SoftIdText();
    const QString key = refetchKey("ecp_t_refund_mark", "refund_no", n, aPlatId, aMrchId, aShopId, aRefundNo);
    const QString row = q(aRefundNo);
    // The order number is written in both branches, since GetRefundMarks uses it to check that the
    // refund has reached its order; an outdated number would hide the mark.
    const QString order = qf("ecp_t_refund_mark", "order_no", aOrderNo, row);
    const QString mark = num(qint64(aMark)); // the digest's bits in a signed column
    return QStringLiteral("if exists(select 1 from ecp_t_refund_mark where ") + key + QStringLiteral(") ") +
           QStringLiteral(" begin") + QStringLiteral("   update ecp_t_refund_mark set order_no=") + order +
           QStringLiteral(",row_mark=") + mark + QStringLiteral("   where ") + key + QStringLiteral(" end else begin") +
           QStringLiteral("   insert into ecp_t_refund_mark(soft_id,plat_id,mrch_id,shop_id,refund_no,order_no,"
                          "row_mark)") +
           QStringLiteral("   values(") + n + QStringLiteral(",") + num(aPlatId) + QStringLiteral(",") +
           qf("ecp_t_refund_mark", "mrch_id", aMrchId) + QStringLiteral(",") +
           qf("ecp_t_refund_mark", "shop_id", aShopId) + QStringLiteral(",") +
           qf("ecp_t_refund_mark", "refund_no", aRefundNo, row) + QStringLiteral(",") + order + QStringLiteral(",") +
           mark + QStringLiteral(")") + QStringLiteral(" end");
}

bool TAppDM::SetRefundMark(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                           const QString &aRefundNo, const QString &aOrderNo, quint64 aMark)
{
    const QString sql = SetRefundMarkSql(aPlatId, aMrchId, aShopId, aRefundNo, aOrderNo, aMark);
    if (SqlExecUpsert(aErro, sql))
        return true;
    logFailure(QStringLiteral("记录维权单标记失败："), aErro, sql);
    return false;
}

QString TAppDM::GetOrdersToHandOverSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                       TDateTime aSince) const
{
    // Selects orders with status 2 that have no number from the till yet and were changed at
    // aSince or later. The bound is inclusive, so an order changed exactly at that moment is
    // returned. Oldest changes come first, with order_no settling equal times.
    return QStringLiteral("select order_no from ecp_t_order where soft_id=") + SoftIdText() +
           QStringLiteral(" and plat_id=") + num(aPlatId) + QStringLiteral(" and mrch_id=") + q(aMrchId) +
           QStringLiteral(" and shop_id=") + q(aShopId) +
           QStringLiteral(" and order_status=2 and isnull(soft_order_no,'')='' and update_date>=") +
           SqlQuotedDateTime(aSince) + QStringLiteral(" order by update_date,order_no");
}

// Once an order has its soft_order_no, it drops out of the next call by itself; no separate record
// of what was handed over is read here.
bool TAppDM::GetOrdersToHandOver(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                                 TDateTime aSince, QStringList &aOrderNos)
{
    return orderNos(*this, aErro, GetOrdersToHandOverSql(aPlatId, aMrchId, aShopId, aSince),
                    QStringLiteral("查询待转入收银系统的订单失败："), aOrderNos);
}

// ---- the back office's functions and procedures ---------------------------------------------

int TAppDM::SoftList(QString &aResult, const QString &aSql, TKvMemTable &aData, const QString &aMessage)
{
    // The common path of the back office's list readers: the row count, where 0 is a valid empty
    // list, or -1 after logging the failure under the caller's heading.
    if (SqlOpen(aResult, aData, aSql))
        return aData.RecordCount();
    logFailure(aMessage, aResult, aSql);
    return -1;
}

// The common path of the procedures: 1 for success, -1 for failure. Both values are non-zero, so
// compare with 1 and do not use the result as a condition.
int TAppDM::SoftExec(QString &aResult, const QString &aSql, const QString &aMessage)
{
    if (SqlExec(aResult, aSql))
        return 1;
    // An empty heading switches the log off. SoftImportItem and SoftSynItemStock use this because
    // they put the statement into their own result text.
    if (!aMessage.isEmpty())
        logFailure(aMessage, aResult, aSql);
    return -1;
}

QString TAppDM::SoftGetBranchListSql() const
{
    return QStringLiteral("select * from dbo.fn_ecp_get_branch_list(") + SoftIdText() + QStringLiteral(") ");
}

int TAppDM::SoftGetBranchList(QString &aResult, TKvMemTable &aData)
{
    return SoftList(aResult, SoftGetBranchListSql(), aData, QStringLiteral("查询线下门店失败："));
}

QString TAppDM::SoftGetStoreListSql(const QString &aBranchNo, bool aIsFirstAll) const
{
    // With aIsFirstAll a made-up row 'ALL' is joined to the warehouses. A union needs the same
    // number of columns on both sides, which is why store_no and store_name are named here while
    // the sibling queries use *. A column added to one half has to be added to the other.
    return (aIsFirstAll ? QStringLiteral(" select 'ALL' as store_no, '所有仓库' as store_name union all ")
                        : QString()) +
           QStringLiteral("select store_no,store_name from dbo.fn_ecp_get_store_list(") + SoftIdText() +
           QStringLiteral(",") + q(aBranchNo) + QStringLiteral(") ");
}

// The extra row counts: with aIsFirstAll a branch without warehouses gives 1, not 0.
int TAppDM::SoftGetStoreList(QString &aResult, const QString &aBranchNo, TKvMemTable &aData, bool aIsFirstAll)
{
    return SoftList(aResult, SoftGetStoreListSql(aBranchNo, aIsFirstAll), aData,
                    QStringLiteral("查询门店对应表失败："));
}

QString TAppDM::SoftGetPosListSql(const QString &aBranchNo) const
{
    return QStringLiteral("select * from dbo.fn_ecp_get_pos_list(") + SoftIdText() + QStringLiteral(",") +
           q(aBranchNo) + QStringLiteral(") ");
}

int TAppDM::SoftGetPosList(QString &aResult, const QString &aBranchNo, TKvMemTable &aData)
{
    return SoftList(aResult, SoftGetPosListSql(aBranchNo), aData, QStringLiteral("查询线下机号失败："));
}

QString TAppDM::SoftGetOperListSql(const QString &aBranchNo) const
{
    return QStringLiteral("select * from dbo.fn_ecp_get_oper_list(") + SoftIdText() + QStringLiteral(",") +
           q(aBranchNo) + QStringLiteral(") ");
}

int TAppDM::SoftGetOperList(QString &aResult, const QString &aBranchNo, TKvMemTable &aData)
{
    return SoftList(aResult, SoftGetOperListSql(aBranchNo), aData, QStringLiteral("查询线下操作员失败："));
}

QString TAppDM::SoftGetItemClsListSql() const
{
    return QStringLiteral("select * from dbo.fn_ecp_get_item_cls(") + SoftIdText() + QStringLiteral(",") +
           q(QString()) + QStringLiteral(") ");
}

int TAppDM::SoftGetItemClsList(QString &aResult, TKvMemTable &aItemCls)
{
    return SoftList(aResult, SoftGetItemClsListSql(), aItemCls, QStringLiteral("查询线下商品类别失败："));
}

QString TAppDM::SoftGetItemSupListSql() const
{
    return QStringLiteral("select * from dbo.fn_ecp_get_item_sup(") + SoftIdText() + QStringLiteral(",") +
           q(QString()) + QStringLiteral(") ");
}

int TAppDM::SoftGetItemSupList(QString &aResult, TKvMemTable &aItemSup)
{
    return SoftList(aResult, SoftGetItemSupListSql(), aItemSup, QStringLiteral("查询线下供应商失败："));
}

QString TAppDM::SoftGetItemStockListSql(const QString &aStoreNo, const QString &aItemClsNo,
                                        const QString &aItemCode) const
{
    // The stock function takes account, warehouse, SKU code, item class and item code by position.
    // The SKU code stays blank here; SoftGetItemStockSql fills that third place and leaves the
    // last two blank.
    return QStringLiteral("select * from dbo.fn_ecp_get_item_stock(") + SoftIdText() + QStringLiteral(",") +
           q(aStoreNo) + QStringLiteral(",'',") + q(aItemClsNo) + QStringLiteral(",") + q(aItemCode) +
           QStringLiteral(") ");
}

int TAppDM::SoftGetItemStockList(QString &aResult, const QString &aStoreNo, const QString &aItemClsNo,
                                 const QString &aItemCode, TKvMemTable &aItems)
{
    return SoftList(aResult, SoftGetItemStockListSql(aStoreNo, aItemClsNo, aItemCode), aItems,
                    QStringLiteral("查询线下商品失败："));
}

QString TAppDM::SoftGetItemColorListSql(const QString &aItemNo) const
{
    return QStringLiteral("select * from dbo.fn_ecp_get_item_color(") + SoftIdText() + QStringLiteral(",") +
           q(aItemNo) + QStringLiteral(") ");
}

int TAppDM::SoftGetItemColorList(QString &aResult, const QString &aItemNo, TKvMemTable &aItemColor)
{
    return SoftList(aResult, SoftGetItemColorListSql(aItemNo), aItemColor, QStringLiteral("查询线下商品颜色失败："));
}

QString TAppDM::SoftGetItemSizeListSql(const QString &aItemNo) const
{
    return QStringLiteral("select * from dbo.fn_ecp_get_item_size(") + SoftIdText() + QStringLiteral(",") + q(aItemNo) +
           QStringLiteral(") ");
}

int TAppDM::SoftGetItemSizeList(QString &aResult, const QString &aItemNo, TKvMemTable &aItemSize)
{
    return SoftList(aResult, SoftGetItemSizeListSql(aItemNo), aItemSize, QStringLiteral("查询线下商品尺码失败："));
}

QString TAppDM::SoftGetVIPTypeListSql() const
{
    return QStringLiteral("select * from dbo.fn_ecp_get_viptype_list(") + SoftIdText() + QStringLiteral(") ");
}

int TAppDM::SoftGetVIPTypeList(QString &aResult, TKvMemTable &aData)
{
    return SoftList(aResult, SoftGetVIPTypeListSql(), aData, QStringLiteral("查询线下会员类型失败："));
}

QString TAppDM::SoftGetVIPListSql(const QString &aTypeNo, const QString &aLikeCode) const
{
    return QStringLiteral("select * from dbo.fn_ecp_get_vip_list(") + SoftIdText() + QStringLiteral(",") + q(aTypeNo) +
           QStringLiteral(",") + q(aLikeCode) + QStringLiteral(") ");
}

int TAppDM::SoftGetVIPList(QString &aResult, const QString &aTypeNo, const QString &aLikeCode, TKvMemTable &aData)
{
    return SoftList(aResult, SoftGetVIPListSql(aTypeNo, aLikeCode), aData, QStringLiteral("查询线下会员失败："));
}

namespace {

// exec of an order procedure: platform id, merchant, shop, order number.
QString orderProc(const char *aProc, int aPlatId, const QString &aMrchId, const QString &aShopId,
                  const QString &aOrderNo)
{
    // Arguments are passed by position, so platform, merchant, shop and order have to stay in this
    // sequence, which the adapter, new and close procedures share. The account number is not among
    // them.
    return QStringLiteral("exec ") + QLatin1String(aProc) + QLatin1Char(' ') + num(aPlatId) + QStringLiteral(",") +
           q(aMrchId) + QStringLiteral(",") + q(aShopId) + QStringLiteral(",") + q(aOrderNo);
}

} // namespace

QString TAppDM::SoftOrderAdapterSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                    const QString &aOrderNo) const
{
    return orderProc("pr_ecp_soft_order_adapter", aPlatId, aMrchId, aShopId, aOrderNo);
}

// Returns 1 or -1 from SoftExec, with a failure logged together with the exec statement, which can
// then be run by hand.
int TAppDM::SoftOrderAdapter(QString &aResult, int aPlatId, const QString &aMrchId, const QString &aShopId,
                             const QString &aOrderNo)
{
    return SoftExec(aResult, SoftOrderAdapterSql(aPlatId, aMrchId, aShopId, aOrderNo),
                    QStringLiteral("订单同步到收银系统失败："));
}

QString TAppDM::SoftImportItemSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aSpuId,
                                  const QString &aSkuId, const QString &aClsNo, const QString &aBrandNo,
                                  const QString &aSupNo) const
{
    // Here the account number stands in fourth place, after the shop, so orderProc cannot be
    // reused for this procedure.
    return QStringLiteral("exec pr_ecp_soft_item_import ") + num(aPlatId) + QStringLiteral(",") + q(aMrchId) +
           QStringLiteral(",") + q(aShopId) + QStringLiteral(",") + SoftIdText() + QStringLiteral(",") + q(aSpuId) +
           QStringLiteral(",") + q(aSkuId) + QStringLiteral(",") + q(aClsNo) + QStringLiteral(",") + q(aBrandNo) +
           QStringLiteral(",") + q(aSupNo);
}

int TAppDM::SoftImportItem(QString &aResult, int aPlatId, const QString &aMrchId, const QString &aShopId,
                           const QString &aSpuId, const QString &aSkuId, const QString &aClsNo, const QString &aBrandNo,
                           const QString &aSupNo)
{
    const QString sql = SoftImportItemSql(aPlatId, aMrchId, aShopId, aSpuId, aSkuId, aClsNo, aBrandNo, aSupNo);
    // The cause goes into a local string first, so that aResult can hold heading, cause and
    // statement together and is left alone on success.
    QString erro;
    if (SoftExec(erro, sql, QString()) == 1)
        return 1;
    aResult = QStringLiteral("导入商品失败，") + erro + QStringLiteral(" SQL[") + sql + QStringLiteral("]");
    return -1;
}

QString TAppDM::SoftSetVIPTypeNetTypeSql(const QString &aTypeNo, const QString &aNetTypeNo) const
{
    return QStringLiteral("exec pr_ecp_soft_bind_viptype ") + q(aTypeNo) + QStringLiteral(",") + q(aNetTypeNo);
}

int TAppDM::SoftSetVIPTypeNetType(QString &aResult, const QString &aTypeNo, const QString &aNetTypeNo)
{
    return SoftExec(aResult, SoftSetVIPTypeNetTypeSql(aTypeNo, aNetTypeNo), QStringLiteral("绑定会员类型失败："));
}

QString TAppDM::SoftSynItemStockSql(const QString &aMrchId, const QString &aShopId, qint64 aSoftId,
                                    const QString &aStoreNo) const
{
    // The account number is the caller's aSoftId and not the one in AppVar, unlike in the other
    // builders; no platform kind is passed.
    return QStringLiteral("exec pr_ecp_syn_item_stock ") + q(aMrchId) + QStringLiteral(",") + q(aShopId) +
           QStringLiteral(",") + num(aSoftId) + QStringLiteral(",") + q(aStoreNo);
}

// Reports like SoftImportItem: a failure is not logged here but returned with the whole statement
// in aResult, so the caller should log or show it.
int TAppDM::SoftSynItemStock(QString &aResult, const QString &aMrchId, const QString &aShopId, qint64 aSoftId,
                             const QString &aStoreNo)
{
    const QString sql = SoftSynItemStockSql(aMrchId, aShopId, aSoftId, aStoreNo);
    QString erro;
    if (SoftExec(erro, sql, QString()) == 1)
        return 1;
    aResult = QStringLiteral("更新SKU库存失败，") + erro + QStringLiteral(" SQL[") + sql + QStringLiteral("]");
    return -1;
}

QString TAppDM::SoftOrderNewSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                const QString &aOrderNo) const
{
    return orderProc("pr_ecp_soft_order_new", aPlatId, aMrchId, aShopId, aOrderNo);
}

int TAppDM::SoftOrderNew(QString &aResult, int aPlatId, const QString &aMrchId, const QString &aShopId,
                         const QString &aOrderNo)
{
    return SoftExec(aResult, SoftOrderNewSql(aPlatId, aMrchId, aShopId, aOrderNo),
                    QStringLiteral("订单转入收银系统失败："));
}

QString TAppDM::SoftOrderCloseSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                  const QString &aOrderNo) const
{
    return orderProc("pr_ecp_soft_order_close", aPlatId, aMrchId, aShopId, aOrderNo);
}

int TAppDM::SoftOrderClose(QString &aResult, int aPlatId, const QString &aMrchId, const QString &aShopId,
                           const QString &aOrderNo)
{
    return SoftExec(aResult, SoftOrderCloseSql(aPlatId, aMrchId, aShopId, aOrderNo),
                    QStringLiteral("退货订单同步收银系统失败："));
}

QString TAppDM::SoftGetDistributedSql() const
{
    // A scalar function is selected with an alias because the reader fetches the value by the name
    // is_distributed.
    return QStringLiteral("select dbo.fn_ecp_soft_get_distributed(") + SoftIdText() +
           QStringLiteral(") as is_distributed ");
}

int TAppDM::SoftGetDistributed(QString &aResult)
{
    const QString sql = SoftGetDistributedSql();
    TKvMemTable qry;
    if (!SqlOpen(aResult, qry, sql)) {
        logFailure(QStringLiteral("查询线下分布式版本失败："), aResult, sql);
        return -1;
    }
    // Three kinds of answer share the number: -1 above for a failed read, 0 when no row came back,
    // otherwise what the function returned. A plain test for non-zero would take the failure for a
    // yes.
    return qry.RecordCount() > 0 ? qry.Value(0, QStringLiteral("is_distributed")).toInt() : 0;
}

QString TAppDM::SoftGetItemStockSql(const QString &aSkuCode, const QString &aStoreNo) const
{
    // Searches by SKU code in the third argument, with class and item code blank, so the result is
    // not narrowed by them.
    return QStringLiteral("select * from dbo.fn_ecp_get_item_stock(") + SoftIdText() + QStringLiteral(",") +
           q(aStoreNo) + QStringLiteral(",") + q(aSkuCode) + QStringLiteral(",'','') ");
}

// Looks up one SKU in the back office's stock: 1 when found, 0 when there is no such item, -1 when
// the read failed. The output arguments are written for 1 alone and keep the caller's values
// otherwise, so check the result first.
int TAppDM::SoftGetItemStock(QString &aResult, const QString &aSkuCode, const QString &aStoreNo, QString &aItemNo,
                             QString &aItemSubNo, QString &aItemName, QString &aItemBarcode, double &aItemStock)
{
    const QString sql = SoftGetItemStockSql(aSkuCode, aStoreNo);
    TKvMemTable qry;
    QString erro;
    if (!SqlOpen(erro, qry, sql)) {
        // The caller gets the same message as for an item that was not found; the technical cause
        // goes to the log, and the return value tells the two apart.
        aResult = QStringLiteral("未取到对应的商品信息");
        logFailure(QStringLiteral("查询线下商品失败："), aResult + erro, sql);
        return -1;
    }
    if (qry.RecordCount() == 0) {
        aResult = QStringLiteral("未取到对应的商品信息");
        return 0;
    }
    // If several rows match, the first one is taken.
    aItemNo = text(qry, 0, "item_no");
    aItemSubNo = text(qry, 0, "item_subno");
    aItemName = text(qry, 0, "item_name");
    aItemBarcode = text(qry, 0, "item_barcode");
    aItemStock = qry.Value(0, QStringLiteral("item_stock_qty")).toDouble();
    return 1;
}

// Makes sure the connection is up: test it, log in with aSettings if it is down, then test again.
// True means that a test has just found the link up. aConn selects the connection through Conn.
bool TAppDM::CheckAndConn(QString &aResult, const TDBConnSettings &aSettings, IConnection *aConn)
{
    IConnection &c = Conn(aConn);
    // Held from the first test to the last, so another thread that takes this lock cannot use or
    // reopen the link between the test and the login. The mutex is recursive, so the same thread
    // may lock it again further down.
    std::lock_guard<std::recursive_mutex> g(c.Lock());
    bool up = false;
    // Two results are kept apart: a false return ends the method with the cause in aResult, while
    // a true return with up still false means the link is down and leads to the login.
    if (!TestConnected(c, up, aResult))
        return false;
    if (up)
        return true;
    // Not CheckConn's reopen: the link logs in again with aSettings, not with the parameters it had.
    QString erro;
    // The address of c is passed so that the login happens on the connection that was tested and
    // locked above.
    if (!SQLServerConn(erro, aSettings.DBHost, aSettings.DBUser, aSettings.DBPwd, aSettings.DBName, &c)) {
        aResult = QStringLiteral("软件帐套连接失败，") + erro;
        return false;
    }
    // A login that reported success is not taken as proof; the link has to pass the same test as
    // at the start.
    return TestConnected(c, up, aResult) && up;
}

// Reads the settings afresh for each call, so changed server data in AppVar take effect at the
// next login. A link that is still up is kept as it is, even if the settings have changed since.
bool TAppDM::CheckAndConn(QString &aResult, IConnection *aConn)
{
    return CheckAndConn(aResult, AppVarConnSettings(), aConn);
}

QString SqlQuotedFit(const QString &aTable, const QString &aColumn, const QString &aText, const QString &aRow)
{
    // The shared pointer is held in a local for the length of the call, so the widths cannot be
    // freed while Fit reads them, even if the connection takes on new ones meanwhile. Without
    // AppDM, Fit receives a null pointer. The cut comes before the quoting, so the width is
    // counted on the text itself and not on its quotes.
    const std::shared_ptr<const TKvColumnWidths> widths = AppDM ? AppDM->FDConnection().Widths() : nullptr;
    return SqlQuoted(TColumnWidths::Fit(widths.get(), aTable, aColumn, aText, aRow));
}

// Copies the four connection settings out of AppVar; without AppVar it returns empty settings, and
// the login that uses them has nothing to connect with.
TDBConnSettings AppVarConnSettings()
{
    if (!AppVar)
        return {};
    // One lock covers all four reads. Taken separately, a change made between them under the same
    // lock could pair the new server with the old password.
    const auto g = AppVar->Lock();
    // Filled by position: host, user, password, database. All four come from AppVar in that order,
    // which has to match the members of TDBConnSettings.
    return {AppVar->DBHost, AppVar->DBUser, AppVar->DBPwd, AppVar->DBName};
}

void DMLog(const QString &aText, bool aIsLog)
{
    // The "[DM] " mark shows which log lines come from the data module. An empty text is passed on
    // without it, so an empty line stays empty.
    TkvLib::Log(aText.isEmpty() ? aText : QStringLiteral("[DM] ") + aText, aIsLog, 9);
}

} // namespace vantora
