/*
 * Wraps the DES, AES, digest and cipher library calls behind text-in, text-out methods. The
 * ciphers and the scrambler run inside one guard that turns exceptions into a log line and an
 * empty result, so callers cannot tell a failure from an empty text by the result alone. Keys for
 * the cipher library and the scrambler are read from the settings at each call, first from the
 * client's configuration file and then from its default file.
 */
#include "foundation/KvLibCipherUtil.h"

#include "foundation/AESAnsiKey.h"
#include "foundation/AnsiCodePage.h"
#include "foundation/CnXXXCommon.h"
#include "foundation/KvDES.h"
#include "foundation/KvLibUtil.h"
#include "kvalglibrary/KvAlglibrary.h"
#include "os/IniFile.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <cstring>
#include <exception>
#include <openssl/crypto.h>
#include <stdexcept>
#include <vector>

namespace vantora {

const QString TkvLibCipher::CipherSection = QStringLiteral("Cipher");

namespace {

constexpr int kBufSize = KVALG_OUTPUT_SIZE; // input copy and output of the cipher library
constexpr int kKeyBufSize = 10;

const QString kKvAlgKey = QStringLiteral("KvAlgKey");
const QString kXorKey = QStringLiteral("XorKey");

void fail(const QString &aWhat, const QString &aMessage)
{
    TkvLib::Log(aWhat + QStringLiteral("出错：") + aMessage, false, 9);
}

// Runs aBody and turns any exception into a detail line and an empty result.
template<typename F>
QString guarded(const QString &aWhat, F aBody)
{
    // An exception becomes an empty text here, so the bodies below can simply throw on a bad
    // setting or unsuitable input.
    try {
        return aBody();
    } catch (const std::exception &e) {
        fail(aWhat, QString::fromUtf8(e.what()));
    } catch (...) {
        fail(aWhat, QStringLiteral("unknown error"));
    }
    return QString();
}

// Zero-filled buffers that are wiped before they are freed: they hold secrets.
struct Buffer
{
    std::vector<char> B;
    explicit Buffer(size_t aSize)
        : B(aSize, '\0')
    {}
    // OPENSSL_cleanse is used because the compiler may drop an ordinary memset on memory that is
    // about to be freed. The destructor also runs when an exception leaves the scope.
    ~Buffer() { OPENSSL_cleanse(B.data(), B.size()); }
};

using KvFunc = int (*)(const char *, const char *, char *);

// Both directions share this path; aFunc alone decides whether the text is encrypted or decrypted.
// The C functions get fixed-size, zero-filled buffers rather than the Qt strings' own memory.
QString callKvAlg(const QString &aWhat, KvFunc aFunc, const QString &aData)
{
    return guarded(aWhat, [&] {
        const QByteArray key = AnsiEncode(TkvLib::CipherSetting(kKvAlgKey));
        // At most 9 bytes are accepted, so the last byte of the 10-byte key buffer stays zero and
        // ends the C string.
        if (key.isEmpty() || key.size() >= kKeyBufSize)
            throw std::runtime_error("the cipher key setting is missing or too long");
        QByteArray data = AnsiEncode(aData);
        // Strictly less, for the same reason: the longest accepted text has kBufSize - 1 bytes,
        // counted after encoding and not in characters.
        const bool fits = data.size() < kBufSize;
        Buffer in(kBufSize), out(kBufSize), keyBuf(kKeyBufSize);
        if (fits)
            std::memcpy(in.B.data(), data.constData(), static_cast<size_t>(data.size()));
        // The encoded copy is wiped before the size check throws, so it is cleared on both paths.
        OPENSSL_cleanse(data.data(), static_cast<size_t>(data.size()));
        if (!fits)
            throw std::runtime_error("the text does not fit the cipher library's buffer");
        std::memcpy(keyBuf.B.data(), key.constData(), static_cast<size_t>(key.size()));
        if (aFunc(in.B.data(), keyBuf.B.data(), out.B.data()) != 1)
            throw std::runtime_error("the cipher library refused the text");
        // strnlen keeps the read inside the buffer even if the output has no terminating zero.
        return AnsiDecode(QByteArray(out.B.data(), static_cast<qsizetype>(strnlen(out.B.data(), kBufSize))));
    });
}

QString hexDigest(const QString &aSrc, QCryptographicHash::Algorithm aAlg)
{
    return QString::fromLatin1(QCryptographicHash::hash(aSrc.toUtf8(), aAlg).toHex());
}

QString xorKey()
{
    const QString key = TkvLib::CipherSetting(kXorKey);
    // The loops index the key with i % 10, so a shorter key would be read past its end.
    if (key.size() != 10)
        throw std::runtime_error("the scrambler key setting is missing or not ten letters");
    return key;
}

} // namespace

QString TkvLibCipher::CipherDefaultsFileName()
{
    QString name = TkvLib::IniFileName();
    // "client.ini" gives "client.default.ini"; a name without that ending just gets the new one
    // appended.
    if (name.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive))
        name.chop(4);
    return name + QStringLiteral(".default.ini");
}

QString TkvLibCipher::CipherSetting(const QString &aName)
{
    const QString v = os::IniFile(TkvLib::IniFileName()).ReadString(CipherSection, aName, QString());
    // An empty entry counts as missing, so clearing a value in the configuration file brings back
    // the default.
    if (!v.isEmpty())
        return v;
    return os::IniFile(CipherDefaultsFileName()).ReadString(CipherSection, aName, QString());
}

QString TkvLibCipher::DESDecrypt(const QString &aData, const QString &aKey)
{
    return guarded(QStringLiteral("KvEncryptHelper.DESDecry"), [&] { return DesDecryptFromBase64(aData, aKey); });
}

QString TkvLibCipher::DESEncrypt(const QString &aData, const QString &aKey)
{
    return guarded(QStringLiteral("KvEncryptHelper.DESEncrypt"), [&] { return DesEncryptToBase64(aData, aKey); });
}

QString TkvLibCipher::AESEncrypt(const QString &aData, const QString &aKey)
{
    return guarded(QStringLiteral("AESEncrypt"), [&] { return AesEncryptToHex(aData, aKey, 0, NoLineBreakChange, 1); });
}

QString TkvLibCipher::AESDecrypt(const QString &aData, const QString &aKey)
{
    return guarded(QStringLiteral("AESDecrypt"),
                   [&] { return TrimText(AesDecryptFromHex(aData, aKey, 0, NoLineBreakChange, 1)); });
}

QString TkvLibCipher::GetKvDecrypt(const QString &aData)
{
    return callKvAlg(QStringLiteral("GetKvDecrypt"), &KvAESDecrypt2, aData);
}

QString TkvLibCipher::GetKvEncrypt(const QString &aData)
{
    return callKvAlg(QStringLiteral("GetKvEncrypt"), &KvAESEncrypt2, aData);
}

QString TkvLibCipher::GetMd5(const QString &aSrc)
{
    return hexDigest(aSrc, QCryptographicHash::Md5);
}

QString TkvLibCipher::GetHMd5(const QString &aSrc, const QString &aKey)
{
    // Qt takes the message first and the key second; swapping them would still compile and give a
    // different digest.
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(aSrc.toUtf8(), aKey.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString TkvLibCipher::StrSha1(const QString &aSrc)
{
    return hexDigest(aSrc, QCryptographicHash::Sha1);
}

QString TkvLibCipher::StrSha2(const QString &aSrc)
{
    return hexDigest(aSrc, QCryptographicHash::Sha256);
}

QString TkvLibCipher::StrToXOR(const QString &aData)
{
    return guarded(QStringLiteral("StrToXOR"), [&] {
        const QString key = xorKey();
        QString r;
        for (qsizetype i = 0; i < aData.size(); ++i) {
            // A subtraction modulo 256, not an exclusive or. Key letter 65 and character 75 give
            // -10, kept as 246. Only the low byte of a character above 255 has an effect.
            const int v = (key[i % 10].unicode() - aData[i].unicode()) & 0xFF;
            if (v == 0)
                continue;
            // A byte that is no character of its own in the code page keeps its value.
            const QByteArray b(1, static_cast<char>(v));
            QString c;
            r += AnsiDecodeStrict(b, c) ? c : QString(QChar(v));
        }
        return r;
    });
}

QString TkvLibCipher::StrFoXOR(const QString &aData)
{
    return guarded(QStringLiteral("StrFoXOR"), [&] {
        const QString key = xorKey();
        QString r;
        for (qsizetype i = 0; i < aData.size(); ++i) {
            // The same subtraction undoes itself: key letter 65 and 246 give -181, which is 75
            // modulo 256.
            const int v = (key[i % 10].unicode() - (aData[i].unicode() & 0xFF)) & 0xFF;
            const QByteArray b(1, static_cast<char>(v));
            QString c;
            r += AnsiDecodeStrict(b, c) ? c : QString(QChar(v));
        }
        return r;
    });
}

} // namespace vantora
