#pragma once
// What the two platform-kind helpers share: the call-and-judge course of an operation, the reading
// of payloads, the goods-picture rules, and the smart-retail calls that both kinds carry.
//
// The common course of an operation: a call that fails gives "请求失败，" + the local error text; a
// non-zero errcode gives errmsg + "[" + errcode + "]"; a missing or null data gives "请求返回数据为空";
// a reply that is not JSON, or an error while it is read, gives the operation's exception prefix +
// the cause. No text carries a secret.
//
// Setting (section "WMPlatform"): ImageHost, the host of the platform's goods pictures, used for the
// fallback picture of a new item; without it no fallback is sent.
#include "foundation/JSONHelperUtil.h"
#include "foundation/KvMaskUtil.h"
#include "platform/WMHelperUtil.h"

#include <QString>
#include <functional>

namespace vantora {

class TWMKindHelper : public TWMHelper
{
    KV_OBJECT(TWMKindHelper, TWMHelper)
public:
    static inline const QString DefGoodsImageFile = QStringLiteral("KvDefGoods.png");

    // Sets the plat id, then reads the kind's settings.
    explicit TWMKindHelper(int aPlatId);
    ~TWMKindHelper() override;

    // ---- smart-retail calls ----

    // The merchant's user information; on success also the shop id, name and logo in FShop.
    bool ECGetShopInfo(QString &pResult);
    // 1 payload, 0 no payload ("请求无数据"), -1 failure.
    int ECGetShopStore(int aPageIndex, int aPageSize, QString &pResult);
    // The whole reply on success.
    bool ECGetExpressInfo(QString &pResult);
    // 1 payload, 0 no payload, -1 failure.
    int ECGetSpuList(int aPageIndex, int aPageSize, QString &pResult);
    int ECGetSpuDetail(const QString &aGoodsId, QString &pResult);

protected:
    using TSend = std::function<bool(QString &aReply)>;
    // One call and its judgement: 1 with the payload in aData; 0 no payload; -1 failure (a reply that
    // is not JSON, or an exception: aPrefix + cause). pResult holds the failure text. aReply is the
    // whole reply, aCode its code.
    int Course(const TSend &aSend, const QString &aPrefix, QString &aReply, QString &aData, TWMCode &aCode,
               QString &pResult) const;
    int Course(const TSend &aSend, const QString &aPrefix, QString &aData, QString &pResult) const;
    // The same with the parsed payload node, so that the reply is parsed only once.
    int Course(const TSend &aSend, const QString &aPrefix, QString &aReply, TJSONValue &aData, TWMCode &aCode,
               QString &pResult) const;
    int Course(const TSend &aSend, const QString &aPrefix, TJSONValue &aData, QString &pResult) const;
    // The course of the operations with texts of their own: aSendFail + text on a failed call or a
    // reply that is not JSON, aCodeFail + "[errorcode:" + code + ",errmsg:" + msg + "]" on an
    // error code, "请求无数据" (0) without payload.
    int OwnCourse(const TSend &aSend, const QString &aSendFail, const QString &aCodeFail, QString &aData,
                  QString &pResult) const;
    // OwnCourse whose result is the payload: 1 with it in pResult, 0 and -1 as OwnCourse gives them.
    int OwnPayload(const TSend &aSend, const QString &aSendFail, const QString &aCodeFail, QString &pResult) const;
    // OwnCourse whose payload is read as an object of class T (a failure to read: aSendFail + cause).
    template<class T>
    bool OwnObject(const TSend &aSend, const QString &aSendFail, const QString &aCodeFail, T &aObj, QString &aData,
                   QString &pResult) const
    {
        return OwnCourse(aSend, aSendFail, aCodeFail, aData, pResult) == 1 &&
               ReadOrFail(aData, aObj, aSendFail, pResult);
    }

    // An operation whose outcome the reply itself tells: after a course with a payload, aJudge
    // gives the result from the whole reply, the payload and the reply's code.
    using TJudge =
        std::function<bool(const QString &aReply, const QString &aData, const TWMCode &aCode, QString &pResult)>;
    bool Judged(const TSend &aSend, const QString &aPrefix, const TJudge &aJudge, QString &pResult) const;
    // A Boolean operation whose success text is the whole reply.
    bool Reply(const TSend &aSend, const QString &aPrefix, QString &pResult) const;
    // The smart-retail goods groups: the whole reply, or else the payload.
    bool ECClassifyResult(bool aWholeReply, QString &pResult) const;

    // A Boolean operation whose success text is the payload.
    static bool PayloadResult(int aCourse, const QString &aData, QString &pResult);
    // An Integer operation: the course's value, the payload on success; aEmpty in place of 0.
    static int PayloadResult(int aCourse, const QString &aData, QString &pResult, int aEmpty);
    // An Integer operation's text form: the payload node as JSON text on success.
    static int PayloadText(int aCourse, const TJSONValue &aData, QString &pResult);
    // One call through Course whose result is the payload, as PayloadResult gives it.
    bool Payload(const TSend &aSend, const QString &aPrefix, QString &pResult) const;
    int Payload(const TSend &aSend, const QString &aPrefix, QString &pResult, int aEmpty) const;

    // ReadPayload for an operation: on failure pResult is aFailPrefix + the cause, masked and logged.
    template<class T, class D>
    bool ReadOrFail(const D &aData, T &aObj, const QString &aFailPrefix, QString &pResult) const
    {
        QString cause;
        if (ReadPayload(aData, aObj, cause))
            return true;
        LogFailure(pResult, aFailPrefix + cause);
        return false;
    }

    // A platform number in a text: 0 when it does not parse.
    static qint64 ToInt64(const QString &aText);
    // Name and value of a "name=value" line (a line without "=" is all name).
    static void SplitLine(const QString &aLine, QString &aName, QString &aValue);
    // The stock of such a line's value: 0 when it is not a number.
    static int StockOf(const QString &aValue);

    // ---- goods pictures ----

    // A picture file on this machine rather than an address: a Windows path or an absolute path.
    static bool IsLocalFile(const QString &aImage);
    static QString FileNameOf(const QString &aPath);
    // The picture of a new item before any upload: no picture becomes the default picture file of
    // the current directory when there is one; the default picture file becomes the address it was
    // uploaded to before, when one is kept. True when aImageUrl is then a local file to upload.
    bool PictureToUpload(QString &aImageUrl) const;
    // Keeps the address the default picture (or any uploaded picture) now has on the platform.
    void KeepUploadedPicture(const QString &aUrl) const;

    QString FImageHost;
};

} // namespace vantora
