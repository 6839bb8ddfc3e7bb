#pragma once
// The statements of the client's pages (orders, shop overview, pick-up sites, items and their
// binding), each a named reader or writer of the data module keyed by the whole key of its table:
// two shops or two platform kinds that share merchant, shop, order, SPU and SKU ids never see each
// other's rows. TAppDM inherits them, so a page calls them by name through AppDM:
//
//     const TShopKey key{softId, platId, mrchId, shopId};
//     if (!AppDM->GetOrderList(erro, key, filter, qry)) ...           // readers: false with the cause
//     if (AppDM->BindSpu(erro, key, spuId, item) != TWrite::Written) ... // writers: what became of it
//
// Each has a builder of its exact text (the method's name + "Sql"); every text written into, or
// keying a row of, a client table is cut to its column as the statement builder cuts it. A failure
// is logged with the statement.
#include "foundation/KvDateTime.h"
#include "sync/DMUnit.h"

#include <QDateTime>
#include <QStringList>

namespace vantora {

// The columns every row of a shop starts its key with: account number, platform kind, merchant, shop.
struct TShopKey
{
    qint64 SoftId = 0;
    int PlatId = 0;
    QString MrchId;
    QString ShopId;
};

// What the head panel of the orders page asks for.
struct TOrderFilter
{
    TDateTime Start;         // placed from, inclusive
    TDateTime End;           // up to, inclusive
    qint64 StoreId = -1;     // -1: every store
    QString Text;            // order number, pick-up code, member, nick, receiver or telephone
    int Status = 0;          // 0: any; else the order status code
    int DeliveryStatus = -1; // -1: any; else the delivery status code
};

// What the list of online goods asks for.
struct TSpuFilter
{
    QString ClassifyId;       // empty: any group
    bool UnboundOnly = false; // only goods bound to no back-office item
    QString Text;             // found in the SPU name, SKU code or SKU name
};

// The shop overview's counters.
struct TShopOrderCounts
{
    qint64 ToDeliver = 0;
    qint64 PlacedToday = 0;
    qint64 FinishedToday = 0;
    qint64 RefundedToday = 0;
};

// The offline branch, warehouse, POS and cashier of an online store (or of an order sent from it).
struct TStoreOffLine
{
    QString BranchNo;
    QString BranchName;
    QString StoreNo;
    QString JhNo;
    QString OperId;
    QString OperName;
};

// The back-office item an online SPU is bound to.
struct TItemBinding
{
    QString ItemNo;
    QString ItemSubno;
    QString ItemName;
    QString ItemBarcode;
    QString PropType;
};

enum class TSkuProp { Color, Size };

// What a binding by the online merchant code did: the rows bound, and each row the back office
// refused ("spu_id/sku_id：reason"), which held back no other.
struct TAutoBindResult
{
    int Bound = 0;
    QStringList Refused;
};

class TAppDMPages : public TDM
{
public:
    using TDM::TDM;

    // ---- orders page ---------------------------------------------------------------------------

    // The online stores of the shop, by store id.
    static QString GetShopStoresSql(const TShopKey &aKey);
    bool GetShopStores(QString &aErro, const TShopKey &aKey, TKvMemTable &aData);
    // The orders with the names of the store each was placed in; newest first.
    static QString GetOrderListSql(const TShopKey &aKey, const TOrderFilter &aFilter);
    bool GetOrderList(QString &aErro, const TShopKey &aKey, const TOrderFilter &aFilter, TKvMemTable &aData);
    // The lines of one order (they carry no shop) with the shop's own item rows beside them.
    static QString GetOrderDetailsSql(const TShopKey &aKey, const QString &aOrderNo);
    bool GetOrderDetails(QString &aErro, const TShopKey &aKey, const QString &aOrderNo, TKvMemTable &aData);
    // The payments of one order (they carry no shop).
    static QString GetOrderPaysSql(const TShopKey &aKey, const QString &aOrderNo);
    bool GetOrderPays(QString &aErro, const TShopKey &aKey, const QString &aOrderNo, TKvMemTable &aData);
    // Writes the offline branch, warehouse, POS number and cashier onto a stored order: the till's
    // store of the hand-over, and of a delivery (aDelivered, which also marks it delivered).
    static QString SetOrderOffLineSql(const TShopKey &aKey, const QString &aOrderNo, const TStoreOffLine &aStore,
                                      bool aDelivered);
    TWrite SetOrderOffLine(QString &aErro, const TShopKey &aKey, const QString &aOrderNo, const TStoreOffLine &aStore,
                           bool aDelivered = false);

    // ---- shop overview and pick-up sites -------------------------------------------------------

    // To deliver; placed today; finished today; refunded today (today: from midnight up to aNow).
    static QStringList GetShopOrderCountsSql(const TShopKey &aKey, const QDateTime &aNow);
    bool GetShopOrderCounts(QString &aErro, const TShopKey &aKey, const QDateTime &aNow, TShopOrderCounts &aCounts);
    // The offline binding of one online store.
    static QString SetStoreOffLineSql(const TShopKey &aKey, qint64 aStoreId, const TStoreOffLine &aStore);
    TWrite SetStoreOffLine(QString &aErro, const TShopKey &aKey, qint64 aStoreId, const TStoreOffLine &aStore);
    static QString GetPickupSitesSql(const TShopKey &aKey);
    bool GetPickupSites(QString &aErro, const TShopKey &aKey, TKvMemTable &aData);

    // ---- items page ----------------------------------------------------------------------------

    static QString GetShopClassifiesSql(const TShopKey &aKey);
    bool GetShopClassifies(QString &aErro, const TShopKey &aKey, TKvMemTable &aData);
    // The SPU rows of the shop, last downloaded first.
    static QString GetShopSpusSql(const TShopKey &aKey, const TSpuFilter &aFilter);
    bool GetShopSpus(QString &aErro, const TShopKey &aKey, const TSpuFilter &aFilter, TKvMemTable &aData);
    // The unbound SPU rows offered for import into the back office, each ticked when aDefSelect.
    static QString GetImportSpusSql(const TShopKey &aKey, bool aDefSelect, const QString &aClassifyId);
    bool GetImportSpus(QString &aErro, const TShopKey &aKey, bool aDefSelect, const QString &aClassifyId,
                       TKvMemTable &aData);
    static QString GetSpuSkusSql(const TShopKey &aKey, const QString &aSpuId);
    bool GetSpuSkus(QString &aErro, const TShopKey &aKey, const QString &aSpuId, TKvMemTable &aData);
    // The SPU row and all its SKU rows bound to one item; "0" codes stand for no colour, size and batch.
    static QString BindSpuSql(const TShopKey &aKey, const QString &aSpuId, const TItemBinding &aItem);
    TWrite BindSpu(QString &aErro, const TShopKey &aKey, const QString &aSpuId, const TItemBinding &aItem);
    static QString UnbindSpuSql(const TShopKey &aKey, const QString &aSpuId);
    TWrite UnbindSpu(QString &aErro, const TShopKey &aKey, const QString &aSpuId);
    // One SKU's colour or size.
    static QString BindSkuPropSql(const TShopKey &aKey, const QString &aSpuId, const QString &aSkuId, TSkuProp aProp,
                                  const QString &aNo, const QString &aName);
    TWrite BindSkuProp(QString &aErro, const TShopKey &aKey, const QString &aSpuId, const QString &aSkuId,
                       TSkuProp aProp, const QString &aNo, const QString &aName);
    // Binds each unbound row to the back-office item whose sub-number is its merchant code. Read
    // first and written row by row through the cut: the back office's texts may be wider than the
    // rows' columns, and a copy on the server would be refused whole for one of them. NoSession ends
    // it; Refused when a row was refused (the others are bound).
    static QString GetAutoBindItemsSql(const TShopKey &aKey);
    static QString AutoBindItemSql(const TShopKey &aKey, const QString &aSpuId, const QString &aSkuId,
                                   const TItemBinding &aItem, double aStockQty);
    TWrite AutoBindItems(QString &aErro, const TShopKey &aKey, TAutoBindResult &aResult);
    // The downloaded goods of the shop.
    static QString ClearShopItemsSql(const TShopKey &aKey);
    TWrite ClearShopItems(QString &aErro, const TShopKey &aKey);

private:
    // A read or write whose failure is logged under aFailHead with the statement.
    bool Read(QString &aErro, TKvMemTable &aData, const QString &aSql, const char *aFailHead);
    TWrite Write(QString &aErro, const QString &aSql, const char *aFailHead);
};

// A LIKE pattern of aText between aBefore and aAfter (wildcards of their own), quoted, with its
// escape clause: the operator's %, _, [ and \ match themselves.
QString SqlLike(const QString &aBefore, const QString &aText, const QString &aAfter);
// aText as the pattern of "like" that matches it anywhere: '%50\%%' escape '\'.
QString SqlLikeContains(const QString &aText);
// "charindex(',12,',','+aColumn+',')>0": the comma list in aColumn holds aItem as a whole entry.
// A literal search, so the item's characters are never taken as a pattern.
QString SqlListHasItem(const QString &aColumn, const QString &aItem);

} // namespace vantora
