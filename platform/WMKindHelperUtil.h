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
    // The smart-retail goods groups: 1 with the payload in aData and the whole reply in aReply.
    int ECClassifyCourse(QString &aReply, QString &aData, QString &pResult) const;

    // A Boolean operation whose success text is the payload.
    static bool PayloadResult(int aCourse, const QString &aData, QString &pResult);
    // An Integer operation: the course's value, the payload on success; aEmpty in place of 0.
    static int PayloadResult(int aCourse, const QString &aData, QString &pResult, int aEmpty);
    // One call through Course whose result is the payload, as PayloadResult gives it.
    bool Payload(const TSend &aSend, const QString &aPrefix, QString &pResult) const;
    int Payload(const TSend &aSend, const QString &aPrefix, QString &pResult, int aEmpty) const;

    // The payload as an object of class T: false with the cause (also when it is no JSON object).
    template<class T>
    static bool ReadPayload(const TJSONValue &aData, T &aObj, QString &aCause, bool *aIsObject = nullptr)
    {
        if (aIsObject)
            *aIsObject = aData.IsObject();
        if (!aData.IsObject()) {
            if (aCause.isEmpty())
                aCause = QStringLiteral("返回数据不是JSON对象");
            return false;
        }
        return TJSONHelper::JSON2Obj(aData, aObj, aCause);
    }
    template<class T>
    static bool ReadPayload(const QString &aData, T &aObj, QString &aCause, bool *aIsObject = nullptr)
    {
        return ReadPayload(TJSONValue::Parse(aData, &aCause), aObj, aCause, aIsObject);
    }

    // ReadPayload for an operation: on failure pResult is aFailPrefix + the cause, masked and logged.
    template<class T, class D>
    bool ReadOrFail(const D &aData, T &aObj, const QString &aFailPrefix, QString &pResult) const
    {
        QString cause;
        if (ReadPayload(aData, aObj, cause))
            return true;
        pResult = MaskSecrets(aFailPrefix + cause);
        Log(pResult, true);
        return false;
    }

    // A platform number in a text: 0 when it does not parse.
    static qint64 ToInt64(const QString &aText);
    // Name and value of a "name=value" line (a line without "=" is all name).
    static void SplitLine(const QString &aLine, QString &aName, QString &aValue);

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
