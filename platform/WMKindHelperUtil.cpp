/*
 * Runs the requests of one platform kind and brings their outcomes into a common form. A caller
 * hands over a function that sends the request; Course runs it, judges the reply and catches
 * exceptions, and Payload, Judged and Reply reshape the outcome, with either the payload or the
 * failure text in pResult. OwnCourse does the same with separate texts for a failed request and an
 * error code. The smart-retail calls fill a parameter object and pick one of these, while the
 * picture helpers decide whether a goods image needs uploading.
 */
#include "platform/WMKindHelperUtil.h"

#include "foundation/KvLibUtil.h"
#include "foundation/KvMaskUtil.h"
#include "platform/WMRespondUtil.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

namespace vantora {

namespace {

const QString KOpErr = QStringLiteral("操作异常：");
const QString KNoData = QStringLiteral("请求无数据");

} // namespace

TWMKindHelper::TWMKindHelper(int aPlatId)
{
    // Must precede LoadPlatSettings, which builds keys from FPlatId; otherwise every kind would
    // read the keys of the default 17.
    FPlatId = aPlatId;
    LoadPlatSettings();
    FImageHost = TkvLib::IniRead(SettingsSect, QStringLiteral("ImageHost"), QString()).toString().trimmed();
}

TWMKindHelper::~TWMKindHelper() = default;

// ---- small pieces -------------------------------------------------------------------------------

qint64 TWMKindHelper::ToInt64(const QString &aText)
{
    bool ok = false;
    const qint64 v = aText.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// Cuts at the first '=' only, so "a=b=c" gives name "a" and value "b=c"; a line without one is all
// name.
void TWMKindHelper::SplitLine(const QString &aLine, QString &aName, QString &aValue)
{
    const qsizetype eq = aLine.indexOf(QLatin1Char('='));
    aName = eq < 0 ? aLine : aLine.left(eq);
    aValue = eq < 0 ? QString() : aLine.mid(eq + 1);
}

int TWMKindHelper::StockOf(const QString &aValue)
{
    bool ok = false;
    const int stock = aValue.trimmed().toInt(&ok);
    return ok ? stock : 0;
}

bool TWMKindHelper::PayloadResult(int aCourse, const QString &aData, QString &pResult)
{
    if (aCourse != 1)
        return false;
    pResult = aData;
    return true;
}

// Swaps only the no-data result 0 for aEmpty; failures keep their code, and pResult keeps the text
// already in it.
int TWMKindHelper::PayloadResult(int aCourse, const QString &aData, QString &pResult, int aEmpty)
{
    if (aCourse == 1)
        pResult = aData;
    return aCourse == 0 ? aEmpty : aCourse;
}

bool TWMKindHelper::Payload(const TSend &aSend, const QString &aPrefix, QString &pResult) const
{
    QString data;
    const int course = Course(aSend, aPrefix, data, pResult);
    return PayloadResult(course, data, pResult);
}

int TWMKindHelper::Payload(const TSend &aSend, const QString &aPrefix, QString &pResult, int aEmpty) const
{
    QString data;
    const int course = Course(aSend, aPrefix, data, pResult);
    return PayloadResult(course, data, pResult, aEmpty);
}

int TWMKindHelper::PayloadText(int aCourse, const TJSONValue &aData, QString &pResult)
{
    if (aCourse == 1)
        pResult = aData.ToJSON();
    return aCourse;
}

// aJudge runs only for a reply with data, and then decides the outcome and pResult. It runs
// outside the try block of Course, so its exceptions reach the caller.
bool TWMKindHelper::Judged(const TSend &aSend, const QString &aPrefix, const TJudge &aJudge, QString &pResult) const
{
    QString reply, data;
    TWMCode code;
    if (Course(aSend, aPrefix, reply, data, code, pResult) != 1)
        return false;
    return aJudge(reply, data, code, pResult);
}

// Hands over the whole reply with its code part, yet a reply whose data is missing or null still
// fails, since Judged stops there.
bool TWMKindHelper::Reply(const TSend &aSend, const QString &aPrefix, QString &pResult) const
{
    return Judged(
        aSend, aPrefix,
        [](const QString &aReply, const QString &, const TWMCode &, QString &aResult) {
            aResult = aReply;
            return true;
        },
        pResult);
}

bool TWMKindHelper::IsLocalFile(const QString &aImage)
{
    if (aImage.contains(QStringLiteral(":\\")))
        return true;
    // Catches "/img/a.png" on Unix and "C:/img/a.png" on Windows, where a single slash after the
    // colon sets it apart from a URL. A relative path counts as not local.
    return !aImage.contains(QStringLiteral("://")) && QDir::isAbsolutePath(aImage);
}

QString TWMKindHelper::FileNameOf(const QString &aPath)
{
    const qsizetype cut = std::max(aPath.lastIndexOf(QLatin1Char('/')), aPath.lastIndexOf(QLatin1Char('\\')));
    return aPath.mid(cut + 1);
}

// True means that aImageUrl names a local file to upload; false means it is to be used as it
// stands, which may be empty when no default picture exists.
bool TWMKindHelper::PictureToUpload(QString &aImageUrl) const
{
    if (aImageUrl.isEmpty()) {
        const QString def = QDir::current().absoluteFilePath(DefGoodsImageFile);
        if (QFileInfo::exists(def))
            aImageUrl = def;
    }
    if (!IsLocalFile(aImageUrl))
        return false;
    // The default picture is recognised by file name in any folder; once its uploaded address is
    // stored, that replaces the path and no second upload is needed.
    if (FileNameOf(aImageUrl).compare(DefGoodsImageFile, Qt::CaseInsensitive) == 0) {
        const QString stored = TkvLib::IniRead(ConfigSect, Key("goods_defimage_url"), QString()).toString().trimmed();
        if (!stored.isEmpty()) {
            aImageUrl = stored;
            return false;
        }
    }
    return true;
}

// PictureToUpload later returns this address in place of the default picture, so only the address
// of that picture belongs here.
void TWMKindHelper::KeepUploadedPicture(const QString &aUrl) const
{
    TkvLib::IniWrite(ConfigSect, Key("goods_defimage_url"), aUrl);
}

// ---- the common course ------------------------------------------------------------------------

int TWMKindHelper::Course(const TSend &aSend, const QString &aPrefix, QString &aReply, TJSONValue &aData,
                          TWMCode &aCode, QString &pResult) const
{
    aReply.clear();
    aData = TJSONValue();
    aCode = TWMCode();
    try {
        const bool called = aSend(aReply);
        QString erro;
        const int r = JudgeRespond(called, aReply, aData, erro, aCode);
        if (r == 1)
            return 1;
        // Folds -2 into -1, so callers see only 1, 0 or -1. Of the judged results only this one
        // gets the prefix and a log line; the other texts come already masked from JudgeRespond.
        if (r == -2) {
            LogFailure(pResult, aPrefix + erro);
            return -1;
        }
        pResult = erro;
        return r;
    } catch (const std::exception &e) {
        LogFailure(pResult, aPrefix + QString::fromUtf8(e.what()));
        return -1;
    }
}

int TWMKindHelper::Course(const TSend &aSend, const QString &aPrefix, TJSONValue &aData, QString &pResult) const
{
    QString reply;
    TWMCode code;
    return Course(aSend, aPrefix, reply, aData, code, pResult);
}

int TWMKindHelper::Course(const TSend &aSend, const QString &aPrefix, QString &aReply, QString &aData, TWMCode &aCode,
                          QString &pResult) const
{
    aData.clear();
    TJSONValue data;
    const int r = Course(aSend, aPrefix, aReply, data, aCode, pResult);
    if (r == 1)
        aData = data.ToJSON();
    return r;
}

int TWMKindHelper::Course(const TSend &aSend, const QString &aPrefix, QString &aData, QString &pResult) const
{
    QString reply;
    TWMCode code;
    return Course(aSend, aPrefix, reply, aData, code, pResult);
}

int TWMKindHelper::OwnCourse(const TSend &aSend, const QString &aSendFail, const QString &aCodeFail, QString &aData,
                             QString &pResult) const
{
    QString reply, erro;
    TWMCode code;
    // Starts as an unreadable reply, so an exception reaches the same branch below with its text
    // in erro.
    int r = -2;
    try {
        const bool called = aSend(reply);
        if (!called) {
            pResult = MaskSecrets(aSendFail + reply);
            return -1;
        }
        r = JudgeRespond(true, reply, aData, erro, code);
    } catch (const std::exception &e) {
        erro = QString::fromUtf8(e.what());
    }
    if (r == -2) {
        // Not a reply of the platform: a failure of the request, with its cause.
        LogFailure(pResult, aSendFail + erro);
        return -1;
    }
    // Once the call was made, a -1 from JudgeRespond always has a non-zero errcode and ends here,
    // so only 0 and 1 remain. Code 5 with message "x" adds "[errorcode:5,errmsg:x]" to aCodeFail.
    if (code.errcode != 0) {
        pResult = MaskSecrets(aCodeFail + QStringLiteral("[errorcode:") + QString::number(code.errcode) +
                              QStringLiteral(",errmsg:") + code.errmsg + QLatin1Char(']'));
        return -1;
    }
    if (r == 0) {
        pResult = KNoData;
        return 0;
    }
    return 1;
}

int TWMKindHelper::OwnPayload(const TSend &aSend, const QString &aSendFail, const QString &aCodeFail,
                              QString &pResult) const
{
    QString data;
    const int r = OwnCourse(aSend, aSendFail, aCodeFail, data, pResult);
    if (r == 1)
        pResult = data;
    return r;
}

// ---- smart-retail calls ---------------------------------------------------------------------------

bool TWMKindHelper::ECGetShopInfo(QString &pResult)
{
    QString data;
    TUserInfo user;
    if (!OwnObject([this](QString &aReply) { return FApi->GetWeimobUserInfo(aReply); },
                   QStringLiteral("请求商户信息失败，"), QStringLiteral("获取商户信息失败！"), user, data, pResult))
        return false;
    // A readable reply without pid is a failure and leaves an FShop from an earlier call
    // unchanged.
    if (user.pid.isEmpty()) {
        pResult = QStringLiteral("商户Id为空：") + user.pid;
        return false;
    }
    if (!FShop)
        FShop = std::make_unique<TShop>();
    FShop->shop_id = user.pid;
    FShop->shop_name = user.name;
    FShop->shop_logo = user.avatarUrl;
    pResult = data;
    return true;
}

int TWMKindHelper::ECGetShopStore(int aPageIndex, int aPageSize, QString &pResult)
{
    TWMParam_EC_Merchant_QueryStoreList p;
    p.pageNum = aPageIndex;
    p.pageSize = aPageSize;
    return OwnPayload([&](QString &aReply) { return FApi->EC_Merchant_QueryStoreList(aReply, p); },
                      QStringLiteral("请求商家门店失败，"), QStringLiteral("获取商家门店失败！"), pResult);
}

bool TWMKindHelper::ECGetExpressInfo(QString &pResult)
{
    const TWMParam_EC_Logistics_QueryLogisticsCompany p;
    return Reply([&](QString &aReply) { return FApi->EC_Logistics_QueryLogisticsCompany(aReply, p); },
                 QStringLiteral("获取快递公司操作异常："), pResult);
}

bool TWMKindHelper::ECClassifyResult(bool aWholeReply, QString &pResult) const
{
    const TWMParam_EC_GoodsClassify_QueryClassifyInfoList p;
    // Captures p by reference, which holds because both branches below run the function before
    // this method returns.
    const TSend send = [&](QString &aReply) {
        return FApi->EC_GoodsClassify_QueryClassifyInfoList(aReply, p);
    };
    const QString prefix = QStringLiteral("获取商品分组操作异常：");
    return aWholeReply ? Reply(send, prefix, pResult) : Payload(send, prefix, pResult);
}

// An empty result gives 0 with a text in pResult and a failure gives -1, so a paging caller can
// tell the two apart.
int TWMKindHelper::ECGetSpuList(int aPageIndex, int aPageSize, QString &pResult)
{
    TWMParam_EC_Goods_QueryGoodsList p;
    p.pageNum = aPageIndex;
    p.pageSize = aPageSize;
    return Payload([&](QString &aReply) { return FApi->EC_Goods_QueryGoodsList(aReply, p); }, KOpErr, pResult, 0);
}

int TWMKindHelper::ECGetSpuDetail(const QString &aGoodsId, QString &pResult)
{
    TWMParam_EC_Goods_QueryGoodsDetail p;
    p.goodsId = aGoodsId;
    return Payload([&](QString &aReply) { return FApi->EC_Goods_QueryGoodsDetail(aReply, p); }, KOpErr, pResult, 0);
}

} // namespace vantora
