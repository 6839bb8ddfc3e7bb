#include "platform/OxaAdapterIntf.h"

#include "foundation/JSONHelperUtil.h"
#include "foundation/KvHelperUtil.h"
#include "foundation/KvLibUtil.h"
#include "foundation/KvMaskUtil.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

namespace vantora {

TOxaPull::TOxaPull(const QString &aMrchId, const QString &aShopId, TDateTime aUpStart, TDateTime aUpEnd)
    : FMrchId(aMrchId)
    , FShopId(aShopId)
    , FUpStart(aUpStart)
    , FUpEnd(aUpEnd)
    , FGuard(TOxaAdapterBase::PageSize)
{}

TOxaAdapterBase::TOxaAdapterBase() = default;
TOxaAdapterBase::~TOxaAdapterBase() = default;

void TOxaAdapterBase::SetClock(const os::Clock *aClock)
{
    FClock = aClock ? aClock : &os::Clock::System();
    if (FClient)
        FClient->SetClock(FClock);
}

void TOxaAdapterBase::SetTickSource(const os::TickSource *aTicks)
{
    FTicks = aTicks ? aTicks : &os::TickSource::System();
    if (FClient)
        FClient->SetTickSource(FTicks);
}

void TOxaAdapterBase::SetPagePause(TPagePause aPause)
{
    FPagePause = std::move(aPause);
}

void TOxaAdapterBase::PagePause() const
{
    if (FPagePause)
        FPagePause(PagePauseMs);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(PagePauseMs));
}

TDateTime TOxaAdapterBase::Now() const
{
    return TDateTime::FromQDateTime(FClock->Now());
}

int TOxaAdapterBase::PlatInit(qint64 aBusinessId, const QString &aAccessToken, const QString &aRefreshToken,
                              QString &aErro)
{
    try {
        if (!FClient) {
            std::unique_ptr<TWMHelper> client = NewClient();
            if (!client) {
                aErro = NoClientText;
                return 0;
            }
            client->SetClock(FClock);
            client->SetTickSource(FTicks);
            FClient = std::move(client);
        }
        FClient->ReadConfig(aBusinessId, aAccessToken.trimmed(), aRefreshToken.trimmed());
        return 1;
    } catch (const std::exception &e) {
        aErro = MaskSecrets(QString::fromUtf8(e.what()));
        return 0;
    }
}

int TOxaAdapterBase::PlatSave(QString &aErro)
{
    if (!FClient) {
        aErro = NoClientText;
        return 0;
    }
    // A token state that did not reach the file would be lost at the next start.
    if (!FClient->SaveConfig()) {
        aErro = QStringLiteral("保存授权信息失败");
        return 0;
    }
    return 1;
}

int TOxaAdapterBase::Platfree(QString &aErro)
{
    try {
        FClient.reset();
        return 1;
    } catch (const std::exception &e) {
        aErro = MaskSecrets(QString::fromUtf8(e.what()));
        TBaseHelper::Log(QStringLiteral("接口释放出错：") + aErro);
        return -1;
    }
}

QString TOxaAdapterBase::GetAuthorUrl()
{
    return FClient ? FClient->GetAuthorUrl() : QString();
}

QString TOxaAdapterBase::GetAuthorCallbackUrl()
{
    return FClient ? FClient->GetAuthorCallbackUrl() : QString();
}

QString TOxaAdapterBase::GetAuthorTag()
{
    return FClient ? FClient->GetAuthorTag() : QString();
}

int TOxaAdapterBase::GetAuthor(const QString &aCode, QString &aErro)
{
    if (!FClient) {
        aErro = NoClientText;
        return 0;
    }
    return FClient->GetAuthor(aCode, aErro) ? 1 : 0;
}

int TOxaAdapterBase::PlatAuthorRefresh(const QString &aAccessToken, const QString &aRefreshToken, QString &aErro)
{
    if (!FClient) {
        aErro = NoClientText;
        return 0;
    }
    const QString access = aAccessToken.trimmed();
    const QString refresh = aRefreshToken.trimmed();
    if (access.isEmpty()) {
        aErro = QStringLiteral("参数AccessToken不能为空");
        return 0;
    }
    if (refresh.isEmpty()) {
        aErro = QStringLiteral("参数RefreshToken不能为空");
        return 0;
    }
    // A refresh within the last day with the same refresh token needs no new one; the day counts in
    // either direction, so a clock set back a little does not force a refresh either.
    const TDateTime last = FClient->FLastRefreshTokenTime;
    if (last.Value() > 0) {
        const qint64 apartMs = std::llabs(TDateTime::FromQDateTime(FClock->Now()).ToMSecs() - last.ToMSecs());
        if (apartMs < qint64(24) * 3600 * 1000 &&
            refresh.compare(FClient->FToken->refresh_token, Qt::CaseInsensitive) == 0)
            return 1;
    }
    FClient->FToken->access_token = access;
    FClient->FToken->refresh_token = refresh;
    FClient->FApi->FAccessToken = access;
    FClient->FApi->FRefreshToken = refresh;
    // On success the refresh answers with the token summary; it is not this operation's text.
    QString erro;
    if (!FClient->TokenRefresh(erro)) {
        aErro = erro;
        return 0;
    }
    return 1;
}

int TOxaAdapterBase::CheckRefresh(QString &aErro)
{
    if (!FClient) {
        aErro = NoClientText;
        return -1;
    }
    return FClient->CheckTokenRefresh(aErro) ? 1 : -1;
}

TOXAToken *TOxaAdapterBase::PlatToken()
{
    if (FClient) {
        const TWMToken &t = *FClient->FToken;
        FToken.Faccess_token = t.access_token;
        FToken.Ftoken_type = t.token_type;
        FToken.Frefresh_token = t.refresh_token;
        FToken.Frefresh_token_expires_in = t.refresh_token_expires_in;
        FToken.Fexpires_in = t.expires_in;
        FToken.Fscope = t.scope;
        FToken.Fpublic_account_id = t.public_account_id;
        FToken.Fbusiness_id = t.business_id;
    }
    return &FToken;
}

namespace {

// The first aMax UTF-16 units of aText without splitting a surrogate pair.
QString LeftWhole(const QString &aText, int aMax)
{
    if (aText.size() <= aMax)
        return aText;
    int n = aMax;
    if (n > 0 && aText.at(n - 1).isHighSurrogate())
        --n;
    return aText.left(n);
}

} // namespace

TOXAShop *TOxaAdapterBase::PlatShop()
{
    if (!FClient)
        return &FShop;
    FShop.Fsoft_id = 0;
    FShop.Fplat_id = FClient->FPlatId;
    FShop.Fmrch_id = QString::number(FClient->FToken->business_id);
    FShop.Facct_id = QString::number(FClient->FToken->public_account_id);
    FShop.Facct_key.clear();
    if (const TShop *shop = FClient->FShop.get()) {
        FShop.Fshop_id = shop->shop_id;
        FShop.Fshop_name = shop->shop_name;
        FShop.Fshop_logo = shop->shop_logo;
        FShop.Fshop_intro = LeftWhole(shop->shop_intro, ShopIntroMax);
        FShop.Flink_tel = shop->shop_phpne;
        FShop.Flink_addr = shop->shop_address;
    } else {
        FShop.Fshop_id.clear();
        FShop.Fshop_name.clear();
        FShop.Fshop_logo.clear();
        FShop.Fshop_intro.clear();
        FShop.Flink_tel.clear();
        FShop.Flink_addr.clear();
    }
    return &FShop;
}

bool TOxaAdapterBase::CheckRespondAuthor(const QString &aData, QString &aErro)
{
    if (TBaseHelper::CheckRespondAuthor(aData, aErro)) {
        aErro = MaskSecrets(aErro);
        return true;
    }
    if (FClient)
        FClient->FLastRefreshTokenTime = TDateTime();
    return false;
}

// ---- tools of the adapters ------------------------------------------------------------------------

namespace oxa {

#define S(x) QStringLiteral(x)

QString TextOf(const std::exception &e)
{
    return MaskSecrets(QString::fromUtf8(e.what()));
}

namespace {

void ReadParsed(const TJSONValue &aData, TKvObject &aObj, QString &aCause)
{
    if (!aData.IsObject())
        throw TFail(aCause.isEmpty() ? S("返回数据不是JSON对象") : aCause);
    if (!TJSONHelper::JSON2Obj(aData, aObj, aCause))
        throw TFail(aCause);
}

} // namespace

void Read(const QString &aText, TKvObject &aObj)
{
    QString cause;
    ReadParsed(TJSONValue::Parse(aText, &cause), aObj, cause);
}

void Read(const TJSONValue &aData, TKvObject &aObj)
{
    QString cause;
    ReadParsed(aData, aObj, cause);
}

QString RowNumber(const TJSONValue &aRow, const QString &aKey, bool aNumeric)
{
    const TJSONValue v = aRow.IsObject() ? aRow.MemberI(aKey) : TJSONValue();
    const QString no = v.IsString() || v.IsNumber() ? v.Value().trimmed() : QString();
    if (!aNumeric)
        return no;
    bool isNumber = false;
    const qint64 n = no.toLongLong(&isNumber);
    return isNumber && n > 0 ? QString::number(n) : QString();
}

bool Markable(const TJSONValue &aRow)
{
    return aRow.IsObject() && aRow.Count() >= 2;
}

quint64 RowMark(const TJSONValue &aRow)
{
    if (!Markable(aRow))
        return 0;
    // The row's own bytes in the reply; written back only where the reply's text cannot tell them.
    QByteArrayView bytes = aRow.Source();
    QString text;
    if (bytes.isEmpty()) {
        text = aRow.ToJSON();
        bytes = QByteArrayView(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    }
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256);
    return std::max<quint64>(qFromLittleEndian<quint64>(digest.constData()), 1);
}

bool StoredAsListed(const TOxaOrderPull &aPull, const QString &aNo, quint64 aMark)
{
    return aMark != 0 && aPull.FStored.value(aNo) == aMark;
}

TJSONValue PageRows(const TJSONValue &aData, const QString &aName)
{
    const TJSONValue rows = aData.MemberI(aName);
    if (rows.IsAssigned() && !rows.IsNull() && !rows.IsArray())
        throw TFail(S("返回数据的") + aName + S("不是数组"));
    return rows;
}

namespace {

// The change time a list row shows in its member aKey: a millisecond timestamp or a date-time text;
// null when it shows none.
TDateTime ChangeOf(const TJSONValue &aRow, const QString &aKey)
{
    if (aKey.isEmpty() || !aRow.IsObject())
        return TDateTime();
    const TJSONValue v = aRow.MemberI(aKey);
    if (v.IsNumber())
        return LocalTime(v.Value().toLongLong());
    return v.IsString() ? DateArg(v.Value(), TDateTime()) : TDateTime();
}

} // namespace

std::optional<int>
EachOrderRow(TOxaOrderPull &aPull, int aPageNo, const TJSONValue &aRows, const QString &aNoKey, bool aNumeric,
             const std::function<std::optional<int>(const TJSONValue &aRow, const QString &aNo)> &aTake)
{
    const int n = aRows.IsArray() ? aRows.Count() : 0;
    // Each number is read once: that text is the order's everywhere after. The page's stored marks
    // are asked for at once, for the rows that can bear one.
    QStringList nos, marked;
    for (int i = 0; i < n; ++i) {
        const TJSONValue row = aRows.Item(i);
        nos.append(RowNumber(row, aNoKey, aNumeric));
        if (!nos.back().isEmpty() && Markable(row) && !aPull.FSkip.contains(nos.back()))
            marked.append(nos.back());
    }
    aPull.FStored = aPull.FStoredOf && !marked.isEmpty() ? aPull.FStoredOf(marked) : QHash<QString, quint64>();
    for (int i = 0; i < n; ++i) {
        const TJSONValue row = aRows.Item(i);
        const QString &no = nos[i];
        const TDateTime changed = ChangeOf(row, aPull.FChangeKey);
        if (changed.ToMSecs() > aPull.FNewest.ToMSecs())
            aPull.FNewest = changed;
        if (no.isEmpty()) {
            // Nothing could fetch it again, nor set it apart: its page fails while the platform may
            // still mend it, then it is passed over so that the shop's other orders go on.
            const QString place =
                S("第") + QString::number(aPageNo) + S("页第") + QString::number(i + 1) + S("个订单没有订单号");
            const QString text = row.ToJSON();
            using TSaid = TOxaOrderPull::TNumberless;
            const TSaid said =
                aPull.FNumberless
                    ? aPull.FNumberless(changed.IsNull() ? QString()
                                                         : TkvLib::GetFormat(changed, S("yyyy-MM-dd HH:mm:ss")))
                    : TSaid::FirstMet;
            if (said == TSaid::FirstMet || said == TSaid::Passed)
                TBaseHelper::Log(S("订单列表") + place + (said == TSaid::Passed ? S("，已跳过该行") : QString()) +
                                     S("：") + MaskSecrets(text),
                                 true);
            if (said == TSaid::FirstMet || said == TSaid::Held)
                throw TFail(place);
            if (said == TSaid::Passed)
                aPull.FPassedOver.append(place + S("，已跳过（原文见日志）"));
            // Counted once toward the page's rows, as the platform counts it.
            aPull.FGuard.First(QChar(0) + text);
            continue;
        }
        aPull.FListed.insert(no);
        if (!aPull.FGuard.First(no)) {
            aPull.FRepeated = true;
            TBaseHelper::Log(S(" 重复的订单：") + no);
            continue;
        }
        if (aPull.FSkip.contains(no))
            continue;
        try {
            if (const std::optional<int> end = aTake(row, no))
                return end;
        } catch (const std::exception &e) {
            const QString why = TextOf(e);
            TBaseHelper::Log(S("订单[") + no + S("]无法读取：") + why);
            aPull.FUnread.append({no, why});
        }
    }
    return std::nullopt;
}

void EachRefundRow(TOxaRefundPull &aPull, int aPageNo, const TJSONValue &aRows, const QString &aNoKey,
                   const QString &aOrderKey, bool aNumericOrder,
                   const std::function<void(const TJSONValue &aRow, const QString &aNo)> &aTake)
{
    const int n = aRows.IsArray() ? aRows.Count() : 0;
    for (int i = 0; i < n; ++i) {
        const TJSONValue row = aRows.Item(i);
        const QString no = RowNumber(row, aNoKey, true);
        if (no.isEmpty()) {
            // Met once by its text, so that the guard still finds the window whole.
            const QString text = MaskSecrets(row.ToJSON());
            if (aPull.FGuard.First(S("无维权单号：") + text))
                TBaseHelper::Log(S("第") + QString::number(aPageNo) + S("页第") + QString::number(i + 1) +
                                     S("个维权单没有维权单号，已略过：") + text,
                                 true);
            continue;
        }
        if (!aPull.FGuard.First(no)) {
            TBaseHelper::Log(S(" 重复的维权单：") + no);
            continue;
        }
        const quint64 mark = RowMark(row);
        if (mark != 0 && aPull.FStored.value(no) == mark) {
            ++aPull.FUnchanged;
            continue;
        }
        try {
            aTake(row, no);
            aPull.FMarks.insert(no, mark);
        } catch (const std::exception &e) {
            const QString why = TextOf(e);
            const QString order = RowNumber(row, aOrderKey, aNumericOrder);
            TBaseHelper::Log(S("维权单[") + no + S("]（订单") + order + S("）无法读取：") + why);
            aPull.FUnread.append({no, order, why});
        }
    }
}

int PageCount(int aTotal, int aSize)
{
    if (aTotal <= 0 || aSize <= 0)
        return 0;
    return int((qint64(aTotal) + aSize - 1) / aSize);
}

TDateTime LocalTime(qint64 aTimestamp)
{
    return aTimestamp > 0 ? TkvLib::GetMillDatetime(aTimestamp) : TDateTime();
}

QString LocalText(qint64 aTimestamp)
{
    return aTimestamp > 0 ? TkvLib::GetFormat(LocalTime(aTimestamp), S("yyyy-MM-dd HH:mm:ss")) : QString();
}

int SexNumber(const QString &aSex)
{
    if (aSex == S("男"))
        return 1;
    if (aSex == S("女"))
        return 2;
    return 0;
}

TDateTime DateArg(const QString &aText, TDateTime aDefault)
{
    TDateTime v;
    return TDateTime::TryParse(aText.trimmed(), v) ? v : aDefault;
}

int Narrow32(qint64 aValue, const QString &aWhat)
{
    if (aValue < std::numeric_limits<int>::min() || aValue > std::numeric_limits<int>::max())
        throw TFail(aWhat + S("超出范围：") + QString::number(aValue));
    return int(aValue);
}

void AddExpress(TOXAExpressList &aList, int aPlatId, const QString &aCode, const QString &aName)
{
    auto e = std::make_unique<TOXAExpressInfo>();
    e->Fplat_id = aPlatId;
    e->Fexp_no = aCode;
    e->Fexp_name = aName;
    aList.Flist.push_back(std::move(e));
}

void AddVipType(TOXAVipTypeList &aList, const QString &aNo, const QString &aName, int aDiscount)
{
    auto t = std::make_unique<TOXAVipType>();
    t->Ftype_no = aNo;
    t->Ftype_name = aName;
    t->Fdiscount = aDiscount;
    aList.Flist.push_back(std::move(t));
}

void AddCategory(TOXAItemCategoryList &aList, int aPlatId, const QString &aMrchId, const QString &aId,
                 const QString &aPid, const QString &aName, TDateTime aNow)
{
    auto cat = std::make_unique<TOXAItemCategory>();
    cat->Fplat_id = aPlatId;
    cat->Fmrch_id = aMrchId;
    cat->Fcategory_id = aId;
    cat->Fcategory_pid = aPid;
    cat->Fcategory_name = aName;
    cat->Fsort = int(aList.Flist.size());
    cat->Flast_down_date = aNow;
    aList.Flist.push_back(std::move(cat));
}

void AddClassify(TOXAItemClassifyList &aList, int aPlatId, const QString &aMrchId, const QString &aShopId,
                 const QString &aId, const QString &aPid, const QString &aName, int aSort, TDateTime aNow)
{
    auto g = std::make_unique<TOXAItemClassify>();
    g->Fplat_id = aPlatId;
    g->Fmrch_id = aMrchId;
    g->Fshop_id = aShopId;
    g->Fclassify_id = aId;
    g->Fclassify_pid = aPid;
    g->Fclassify_name = aName;
    g->Fsort = aSort;
    g->Flast_down_date = aNow;
    aList.Flist.push_back(std::move(g));
}

void AsSpuRow(TOXAItem &aRow, double aStock, double aPrice)
{
    aRow.Fsku_flag = 0;
    aRow.Fsku_id = aRow.Fspu_id;
    aRow.Fsku_code = aRow.Fspu_code;
    aRow.Fsku_name = aRow.Fspu_name;
    aRow.Fsku_stock_qty = aStock;
    aRow.Fsale_price = aPrice;
}

int TPageGuard::Check(int aPage, int aPageNum, int aTotal, int aPageSize, qsizetype aRows)
{
    if (aPageNum > 0 && aPageNum != aPage)
        throw TFail(S("请求第") + QString::number(aPage) + S("页，返回第") + QString::number(aPageNum) + S("页"));
    const auto broken = [this](const QString &aWhy) {
        if (!FNoteOnly)
            throw TFail(aWhy);
        if (FBroken.isEmpty())
            FBroken = aWhy;
    };
    if (aPage == 1)
        FTotal = aTotal;
    else if (aTotal != FTotal)
        broken(S("分页期间记录总数由") + QString::number(FTotal) + S("变为") + QString::number(aTotal) +
               S("，请重新拉取"));
    // A reply without its page size is taken to hold the size asked.
    const int size = aPageSize > 0 ? aPageSize : FAskedSize;
    const qint64 expected = std::min<qint64>(size, qint64(FTotal) - qint64(aPage - 1) * size);
    if (aRows < expected)
        broken(S("第") + QString::number(aPage) + S("页只返回") + QString::number(aRows) + S("条，应为") +
               QString::number(expected) + S("条"));
    return PageCount(FTotal, size);
}

namespace {

constexpr qsizetype KIdBlock = 1024;   // numbers a block is closed at
constexpr qsizetype KIdMarkEvery = 32; // numbers a whole one is written for

// Numbers in ascending order into a block.
class TBlockWriter
{
public:
    explicit TBlockWriter(TSeenIds::TBlock &aTo)
        : FTo(aTo)
    {}
    void Add(qint64 aId)
    {
        if (FTo.Count % KIdMarkEvery == 0) {
            FTo.Marks.push_back({aId, quint32(FTo.Gaps.size())});
        } else {
            for (quint64 gap = quint64(aId) - quint64(FLast);; gap >>= 7) {
                if (gap < 0x80) {
                    FTo.Gaps.push_back(quint8(gap));
                    break;
                }
                FTo.Gaps.push_back(quint8(gap | 0x80));
            }
        }
        FLast = aId;
        ++FTo.Count;
    }

private:
    TSeenIds::TBlock &FTo;
    qint64 FLast = 0;
};

// A block's numbers in ascending order.
class TBlockReader
{
public:
    explicit TBlockReader(const TSeenIds::TBlock &aFrom)
        : FFrom(aFrom)
    {}
    // Whether Value() holds a number: false once Next() went past the last.
    bool Valid() const { return FValid; }
    qint64 Value() const { return FValue; }
    void Next()
    {
        FValid = FNext < FFrom.Count;
        if (!FValid)
            return;
        if (FNext % KIdMarkEvery == 0) {
            const auto &mark = FFrom.Marks[size_t(FNext / KIdMarkEvery)];
            FValue = mark.Value;
            FAt = mark.At;
        } else {
            FValue = qint64(quint64(FValue) + ReadGap(FFrom.Gaps, FAt));
        }
        ++FNext;
    }
    static quint64 ReadGap(const std::vector<quint8> &aGaps, size_t &aAt)
    {
        quint64 gap = 0;
        for (int shift = 0;; shift += 7) {
            const quint8 b = aGaps[aAt++];
            gap |= quint64(b & 0x7f) << shift;
            if (b < 0x80)
                return gap;
        }
    }

private:
    const TSeenIds::TBlock &FFrom;
    qsizetype FNext = 0;
    qint64 FValue = 0;
    size_t FAt = 0;
    bool FValid = false;
};

} // namespace

bool TSeenIds::TBlock::Contains(qint64 aId) const
{
    const auto after = std::upper_bound(Marks.begin(), Marks.end(), aId,
                                        [](qint64 aValue, const TMark &aMark) { return aValue < aMark.Value; });
    if (after == Marks.begin())
        return false;
    const auto mark = after - 1;
    qint64 value = mark->Value;
    const qsizetype group = mark - Marks.begin();
    const qsizetype gaps = std::min(KIdMarkEvery, Count - group * KIdMarkEvery) - 1;
    size_t at = mark->At;
    for (qsizetype i = 0; i < gaps && value < aId; ++i)
        value = qint64(quint64(value) + TBlockReader::ReadGap(Gaps, at));
    return value == aId;
}

qsizetype TSeenIds::Size() const
{
    qsizetype n = FFilling.size();
    for (const TBlock &b : FBlocks)
        n += b.Count;
    return n;
}

bool TSeenIds::Insert(qint64 aId)
{
    if (FFilling.contains(aId))
        return false;
    for (const TBlock &block : FBlocks)
        if (block.Contains(aId))
            return false;
    FFilling.insert(aId);
    if (FFilling.size() == KIdBlock)
        Close();
    return true;
}

void TSeenIds::Close()
{
    std::vector<qint64> ids(FFilling.cbegin(), FFilling.cend());
    FFilling = QSet<qint64>(); // its buckets freed, not only emptied
    std::sort(ids.begin(), ids.end());
    TBlock &filled = FBlocks.emplace_back();
    TBlockWriter w(filled);
    for (qint64 id : ids)
        w.Add(id);
    // Only blocks of like size are merged, as a binary counter carries: each number is rewritten
    // about log2(N / KIdBlock) times, and the blocks a search meets stay as few.
    while (FBlocks.size() >= 2 && FBlocks[FBlocks.size() - 2].Count <= FBlocks.back().Count) {
        // Merged number by number: no block is ever held whole in eight bytes a number.
        TBlock merged;
        TBlockWriter out(merged);
        TBlockReader a(FBlocks[FBlocks.size() - 2]), b(FBlocks.back());
        a.Next();
        b.Next();
        while (a.Valid() || b.Valid()) {
            TBlockReader &least = !b.Valid() || (a.Valid() && a.Value() < b.Value()) ? a : b;
            out.Add(least.Value());
            least.Next();
        }
        merged.Gaps.shrink_to_fit();
        merged.Marks.shrink_to_fit();
        FBlocks.pop_back();
        FBlocks.back() = std::move(merged);
    }
}

bool TPageGuard::First(const QString &aPrefix, qint64 aNumber)
{
    return FSeenIds[aPrefix].Insert(aNumber);
}

bool TPageGuard::First(const QString &aKey)
{
    // The number is the key's last run of digits, taken only when spelt as the number itself
    // ("007" stays a text): text and number then give back the key, so no two keys meet.
    qsizetype digits = aKey.size();
    while (digits > 0 && aKey.at(digits - 1).isDigit() && aKey.at(digits - 1).unicode() < 128)
        --digits;
    const qsizetype len = aKey.size() - digits;
    if (len > 0 && len <= 18 && (len == 1 || aKey.at(digits) != QLatin1Char('0')))
        return First(aKey.left(digits), QStringView(aKey).mid(digits).toLongLong());
    return !FSeen.contains(aKey) && (FSeen.insert(aKey), true);
}

void TPageGuard::CheckComplete() const
{
    qsizetype seen = FSeen.size();
    for (const TSeenIds &ids : FSeenIds)
        seen += ids.Size();
    if (seen >= FTotal)
        return;
    const QString why =
        S("共") + QString::number(FTotal) + S("条，只收到") + QString::number(seen) + S("条不同记录，请重新拉取");
    if (!FNoteOnly)
        throw TFail(why);
    if (FBroken.isEmpty())
        FBroken = why;
}

#undef S

} // namespace oxa

} // namespace vantora
