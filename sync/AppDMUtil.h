#pragma once
#include "sync/AppDMPagesUtil.h"

#include <QHash>

namespace vantora {

// The back-office connection values that CheckAndConn opens a closed connection with: the
// DBHost, DBUser, DBPwd and DBName of the settings object AppVar.
struct TDBConnSettings
{
    QString DBHost; // a host, or a host, a comma and a port
    QString DBUser;
    QString DBPwd;
    QString DBName;
};

// The client's data module: every SQL text of the client lives here, over the primitives of TDM.
//
// Each statement has a builder (the method's name + "Sql") that returns its exact text, and the
// method that runs it and reports as its callers expect. Texts enter only through SqlQuoted,
// SqlQuotedList and SqlQuotedFit (every text written into, or keying a row of, a client table),
// numbers as decimal text; n in the texts is the account number SoftId of AppVar.
// A null connection argument means the main connection. Lists open into the caller's table.
// The pages' statements are those of TAppDMPages.
class TAppDM : public TAppDMPages
{
public:
    using TAppDMPages::TAppDMPages;

    // ---- the client's own tables --------------------------------------------------------------

    QString GetSysParamSql(const QString &aSysId) const;
    // aDefValue when there is no row, the value is null or the query fails.
    QVariant GetSysParam(const QString &aSysId, const QVariant &aDefValue);
    QString SetSysParamSql(const QString &aSysId, const QVariant &aValue, const QString &aSysName) const;
    bool SetSysParam(QString &aErro, const QString &aSysId, const QVariant &aValue, const QString &aSysName);

    // The merchant id is trimmed on both sides, so a time written is the time read back.
    QString GetTransDateSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                            const QString &aTransFlag) const;
    // The zero date when nothing was transferred yet, the value is null or the query fails.
    TDateTime GetTransDate(QString &aResult, int aPlatId, const QString &aMrchId, const QString &aShopId,
                           const QString &aTransFlag);
    QString SetTransDateSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aTransFlag,
                            TDateTime aLastDate) const;
    bool SetTransDate(QString &aResult, int aPlatId, const QString &aMrchId, const QString &aShopId,
                      const QString &aTransFlag, TDateTime aLastDate);

    // The stores of the shop under the account number, for the stock push.
    QString GetSoftStoreListSql(int aPlatId, const QString &aMrchId, const QString &aShopId) const;
    QString GetStoreListSql(int aPlatId, const QString &aMrchId, const QString &aShopId) const;
    int GetStoreList(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                     TKvMemTable &aData); // row count, -1 on failure
    // Store id 0 is the head branch: the store bound to branch "0", "00", "000" or "0000".
    QString GetStoreOffLineSql(int aPlatId, const QString &aMrchId, const QString &aShopId, qint64 aStoreId) const;
    // The binding of the first row (empty texts when there is none); false when the query fails.
    bool GetStoreOffLine(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId, qint64 aStoreId,
                         QString &aBranchNo, QString &aStoreNo, QString &aJhNo, QString &aOperId);
    QString GetStoreIdSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aBranchNo) const;
    bool GetStoreId(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                    const QString &aBranchNo, qint64 &aStoreId);

    QString SPUDeleteSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aSpuId) const;
    bool SPUDelete(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aSpuId);

    // The formula of the stock push settings: " + 1.5000" and the like, or empty.
    static QString StockFormula(int aExpStyle, double aExpValue);
    QString GetSkuStockListSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                               const QString &aBranchStoreNo, const QString &aItemClsNo, bool aDefSelect) const;
    int GetSkuStockList(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                        const QString &aBranchStoreNo, const QString &aItemClsNo, bool aDefSelect, TKvMemTable &aData,
                        IConnection *aSqlConn = nullptr);

    // aParentId "*" means any parent, an empty one the top level; an empty id does not filter.
    QString GetCategoryListSql(int aPlatId, const QString &aMrchId, const QString &aParentId,
                               const QString &aCategoryId) const;
    bool GetCategoryList(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aParentId,
                         const QString &aCategoryId, TKvMemTable &aData, IConnection *aSqlConn = nullptr);
    QString GetClassifyListSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aParentId,
                               const QString &aClassfyId) const;
    bool GetClassifyList(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                         const QString &aParentId, const QString &aClassfyId, TKvMemTable &aData,
                         IConnection *aSqlConn = nullptr);

    QString GetUploadItemClsListSql(int aPlatId, const QString &aMrchId, const QString &aShopId) const;
    bool GetUploadItemClsList(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                              TKvMemTable &aData, IConnection *aSqlConn = nullptr);
    QString GetUploadItemListSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aClsNo,
                                 const QString &aStoreNo, bool aDefSelect) const;
    bool GetUploadItemList(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                           const QString &aClsNo, const QString &aStoreNo, bool aDefSelect, TKvMemTable &aData,
                           IConnection *aSqlConn = nullptr);

    QString SetItemClsMapSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aClsNo,
                             const QString &aCategoryId, const QString &aCategoryName, const QString &aClassifyId,
                             const QString &aClassifyName) const;
    bool SetItemClsMap(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                       const QString &aClsNo, const QString &aCategoryId, const QString &aCategoryName,
                       const QString &aClassifyId, const QString &aClassifyName, IConnection *aSqlConn = nullptr);
    QString SetItemClsCategorySql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aClsNo,
                                  const QString &aCategoryId, const QString &aCategoryName) const;
    bool SetItemClsCategory(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                            const QString &aClsNo, const QString &aCategoryId, const QString &aCategoryName,
                            IConnection *aSqlConn = nullptr);
    QString SetItemClsClassifySql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aClsNo,
                                  const QString &aClassifyId, const QString &aClassifyName) const;
    bool SetItemClsClassify(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                            const QString &aClsNo, const QString &aClassifyId, const QString &aClassifyName,
                            IConnection *aSqlConn = nullptr);

    QString GetOrderInfoSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aOrderNo) const;
    bool GetOrderInfo(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                      const QString &aOrderNo, TKvMemTable &aData);
    // An order's head rows of several stores (an earlier version's) joined into one: the row
    // GetOrderInfo gives first stays, at the store of the row written last. Written when joined;
    // Refused when there was no second row (or it could not be told).
    QString JoinOrderHeadsSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aOrderNo,
                              qint64 aKeptStoreId, qint64 aStoreId) const;
    TWrite JoinOrderHeads(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                          const QString &aOrderNo);
    // The lines carry no shop: their items are the order's shop's.
    QString CheckOrderSkusApplyedSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                     const QString &aOrderNo) const;
    // True when a line of the order lacks its back-office item, and when that cannot be told
    // (the query failed; aErro has the cause): an order is handed over only when all are bound.
    bool CheckOrderSkusApplyed(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                               const QString &aOrderNo);

    // The orders to fetch again by their number (ecp_t_order_refetch), of one shop.
    QString GetRefetchOrdersSql(int aPlatId, const QString &aMrchId, const QString &aShopId) const;
    bool GetRefetchOrders(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                          QStringList &aOrderNos);
    // The same with why each was kept (fail_erro), oldest first.
    bool GetRefetchFailures(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                            QList<QPair<QString, QString>> &aOrders);
    // Kept once; a second call for the same order changes nothing.
    QString AddRefetchOrderSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aOrderNo,
                               const QString &aFailErro) const;
    bool AddRefetchOrder(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                         const QString &aOrderNo, const QString &aFailErro);
    QString DeleteRefetchOrderSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                  const QString &aOrderNo) const;
    bool DeleteRefetchOrder(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                            const QString &aOrderNo);
    // The refunds to fetch again with the window they came from (ecp_t_refund_refetch), of one
    // shop, oldest first.
    struct TKeptRefund
    {
        QString RefundNo;
        QString OrderNo;
        QString FailErro;
        TDateTime PullStart;
        TDateTime PullEnd;
    };
    QString GetRefetchRefundsSql(int aPlatId, const QString &aMrchId, const QString &aShopId) const;
    bool GetRefetchRefunds(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                           QList<TKeptRefund> &aRefunds);
    // Kept, or its order, reason and window brought up to date; the time it was first kept stays.
    QString AddRefetchRefundSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                const TKeptRefund &aRefund) const;
    bool AddRefetchRefund(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                          const TKeptRefund &aRefund);
    QString DeleteRefetchRefundSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                   const QString &aRefundNo) const;
    bool DeleteRefetchRefund(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                             const QString &aRefundNo);
    // The marks of the list rows the shop's refunds were last stored from (ecp_t_refund_mark), by
    // refund number: only those whose order is stored and holds a refund, so that an order stored
    // again without its refund columns has its refunds written again.
    QString GetRefundMarksSql(int aPlatId, const QString &aMrchId, const QString &aShopId) const;
    QString GetRefundedOrdersSql(int aPlatId, const QString &aMrchId, const QString &aShopId) const;
    bool GetRefundMarks(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                        QHash<QString, quint64> &aMarks);
    QString SetRefundMarkSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aRefundNo,
                             const QString &aOrderNo, quint64 aMark) const;
    bool SetRefundMark(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                       const QString &aRefundNo, const QString &aOrderNo, quint64 aMark);

    // The list-row marks (ecp_t_order_mark) of those of the orders aOrderNos that are stored in
    // the shop, by number: a mark whose order head is gone (deleted by hand) counts as none.
    QString GetOrderMarksSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                             const QStringList &aOrderNos) const;
    bool GetOrderMarks(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                       const QStringList &aOrderNos, QHash<QString, quint64> &aMarks);
    // The mark of the list row an order was stored from; 0 (not stored from a list row that its
    // details agreed with) forgets the one it had. Written inside the order's transaction.
    QString SetOrderMarkSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aOrderNo,
                            quint64 aMark) const;
    TWrite SetOrderMark(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                        const QString &aOrderNo, quint64 aMark);
    // The order list windows to read again (ecp_t_window_refetch) of one shop, oldest first.
    struct TKeptWindow
    {
        QString RowKey;
        TDateTime PullStart;
        TDateTime PullEnd;
        QString FailErro;
        TDateTime ParkDate; // the client's time it was first kept
        TDateTime PassDate; // null: a number-less row that still holds its page
    };
    QString GetKeptWindowsSql(int aPlatId, const QString &aMrchId, const QString &aShopId) const;
    bool GetKeptWindows(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                        QList<TKeptWindow> &aWindows);
    // Kept with aWindow.ParkDate, or its window, reason and pass date brought up to date.
    QString KeepWindowSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                          const TKeptWindow &aWindow) const;
    bool KeepWindow(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                    const TKeptWindow &aWindow);
    QString DeleteKeptWindowSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                const QString &aRowKey) const;
    bool DeleteKeptWindow(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                          const QString &aRowKey);

    // Finished orders of one shop that the till has not taken (no back-office sale number), last
    // changed at or after aSince, oldest change first: the hand-overs still owed.
    QString GetOrdersToHandOverSql(int aPlatId, const QString &aMrchId, const QString &aShopId, TDateTime aSince) const;
    bool GetOrdersToHandOver(QString &aErro, int aPlatId, const QString &aMrchId, const QString &aShopId,
                             TDateTime aSince, QStringList &aOrderNos);

    void DataClear() {}

    // ---- the back office's functions and procedures --------------------------------------------
    // Lists: row count, or -1 with the failure in aResult.

    QString SoftGetBranchListSql() const;
    int SoftGetBranchList(QString &aResult, TKvMemTable &aData);
    QString SoftGetStoreListSql(const QString &aBranchNo, bool aIsFirstAll) const;
    int SoftGetStoreList(QString &aResult, const QString &aBranchNo, TKvMemTable &aData, bool aIsFirstAll);
    QString SoftGetPosListSql(const QString &aBranchNo) const;
    int SoftGetPosList(QString &aResult, const QString &aBranchNo, TKvMemTable &aData);
    QString SoftGetOperListSql(const QString &aBranchNo) const;
    int SoftGetOperList(QString &aResult, const QString &aBranchNo, TKvMemTable &aData);
    QString SoftGetItemClsListSql() const;
    int SoftGetItemClsList(QString &aResult, TKvMemTable &aItemCls);
    QString SoftGetItemSupListSql() const;
    int SoftGetItemSupList(QString &aResult, TKvMemTable &aItemSup);
    QString SoftGetItemStockListSql(const QString &aStoreNo, const QString &aItemClsNo, const QString &aItemCode) const;
    int SoftGetItemStockList(QString &aResult, const QString &aStoreNo, const QString &aItemClsNo,
                             const QString &aItemCode, TKvMemTable &aItems);
    QString SoftGetItemColorListSql(const QString &aItemNo) const;
    int SoftGetItemColorList(QString &aResult, const QString &aItemNo, TKvMemTable &aItemColor);
    QString SoftGetItemSizeListSql(const QString &aItemNo) const;
    int SoftGetItemSizeList(QString &aResult, const QString &aItemNo, TKvMemTable &aItemSize);
    QString SoftGetVIPTypeListSql() const;
    int SoftGetVIPTypeList(QString &aResult, TKvMemTable &aData);
    QString SoftGetVIPListSql(const QString &aTypeNo, const QString &aLikeCode) const;
    int SoftGetVIPList(QString &aResult, const QString &aTypeNo, const QString &aLikeCode, TKvMemTable &aData);

    // Procedures: 1 done, -1 not done (aResult says why).
    QString SoftOrderAdapterSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                const QString &aOrderNo) const;
    int SoftOrderAdapter(QString &aResult, int aPlatId, const QString &aMrchId, const QString &aShopId,
                         const QString &aOrderNo);
    QString SoftImportItemSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aSpuId,
                              const QString &aSkuId, const QString &aClsNo, const QString &aBrandNo,
                              const QString &aSupNo) const;
    int SoftImportItem(QString &aResult, int aPlatId, const QString &aMrchId, const QString &aShopId,
                       const QString &aSpuId, const QString &aSkuId, const QString &aClsNo, const QString &aBrandNo,
                       const QString &aSupNo);
    QString SoftSetVIPTypeNetTypeSql(const QString &aTypeNo, const QString &aNetTypeNo) const;
    int SoftSetVIPTypeNetType(QString &aResult, const QString &aTypeNo, const QString &aNetTypeNo);
    QString SoftSynItemStockSql(const QString &aMrchId, const QString &aShopId, qint64 aSoftId,
                                const QString &aStoreNo) const;
    int SoftSynItemStock(QString &aResult, const QString &aMrchId, const QString &aShopId, qint64 aSoftId,
                         const QString &aStoreNo);
    QString SoftOrderNewSql(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aOrderNo) const;
    int SoftOrderNew(QString &aResult, int aPlatId, const QString &aMrchId, const QString &aShopId,
                     const QString &aOrderNo);
    QString SoftOrderCloseSql(int aPlatId, const QString &aMrchId, const QString &aShopId,
                              const QString &aOrderNo) const;
    int SoftOrderClose(QString &aResult, int aPlatId, const QString &aMrchId, const QString &aShopId,
                       const QString &aOrderNo);

    QString SoftGetDistributedSql() const;
    int SoftGetDistributed(QString &aResult); // the value of is_distributed; -1 on failure
    QString SoftGetItemStockSql(const QString &aSkuCode, const QString &aStoreNo) const;
    // 1 with the first row's values; 0 when there is none, -1 on failure ("未取到对应的商品信息").
    int SoftGetItemStock(QString &aResult, const QString &aSkuCode, const QString &aStoreNo, QString &aItemNo,
                         QString &aItemSubNo, QString &aItemName, QString &aItemBarcode, double &aItemStock);

    // Makes sure the connection (the main one or a pooled one) is open, opening it with aSettings
    // when it is not.
    bool CheckAndConn(QString &aResult, const TDBConnSettings &aSettings, IConnection *aConn = nullptr);
    // The same with the connection values of AppVar.
    bool CheckAndConn(QString &aResult, IConnection *aConn = nullptr);

    // ---- account service and schema upgrade (SoftDBConnectUtil, DBUpgraderUtil) ---------------

    // The account service's answer for aDataBase; 1, or 0 with the text in aMsg.
    int SoftGetDBParam(const QString &aSvrHost, int aSvrPort, QString &aServerName, int &aPort, QString &aDataBase,
                       QString &aConName, QString &aUser, QString &aPswd, QString &aMsg);
    // The id of the hosted database reached; empty when it has none. Always 1.
    int SoftGetDBId(QString &aResult, QString &aDBId);
    // Runs the newer scripts of the common file and of AppVar's product on the main connection.
    bool DBUpgrader(QString &aErro);

private:
    QString SoftIdText() const;
    // The list methods of the back office's functions: row count or -1, logging aMessage.
    int SoftList(QString &aResult, const QString &aSql, TKvMemTable &aData, const QString &aMessage);
    // The procedure methods: 1 or -1 with the driver's text, logging aMessage when it is set.
    int SoftExec(QString &aResult, const QString &aSql, const QString &aMessage);
};

// The one data module, created and freed by the application service; nullptr outside its life.
extern TAppDM *AppDM;

// The connection values of AppVar, read under its lock; empty while there is no AppVar.
TDBConnSettings AppVarConnSettings();

// aText as a literal for aColumn of the client's table aTable, cut to the column's width as the
// statement builder cuts it, so that every hand-written statement writes (and finds) a text as the
// builder's do; aRow names the row in the log line of a cut. The widths are those of the main
// connection of AppDM, which the hand-written statements go through (the scripted ones without it).
QString SqlQuotedFit(const QString &aTable, const QString &aColumn, const QString &aText,
                     const QString &aRow = QString());

// "[DM] " + the text as a detail line; an empty text is passed on unchanged.
void DMLog(const QString &aText, bool aIsLog = false);

} // namespace vantora
