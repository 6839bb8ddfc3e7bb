/*
 * Turns text into hex cipher text and back, with both directions going through one AES helper that
 * works on whole blocks. Encryption notes the byte length before it fills up the last block, and
 * decryption uses that number to cut the filling off again. OpenSSL failures and malformed input
 * leave as std::runtime_error.
 */
#include "installer/Alglibrary.h"

#include "os/AnsiCodePage.h"
#include "os/HexDigit.h"

#include <QByteArray>
#include <memory>
#include <openssl/evp.h>

namespace mirnel {
namespace {

QByteArray keyBytes(const QString &aKey)
{
    QByteArray k = os::AnsiEncode(aKey).left(16);
    k.append(QByteArray(16 - k.size(), '\0'));
    return k;
}

QByteArray crypt(const QByteArray &aData, const QString &aKey, bool aEncrypt)
{
    if (aData.isEmpty())
        return QByteArray();
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const QByteArray key = keyBytes(aKey);
    if (!ctx ||
        EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr,
                          reinterpret_cast<const unsigned char *>(key.constData()), nullptr, aEncrypt ? 1 : 0) != 1)
        throw std::runtime_error("cipher unavailable");
    // Without OpenSSL's own padding the final call adds nothing and fails on a partial block, so
    // callers pass multiples of 16 bytes.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // EVP_CipherUpdate may need up to a block more than its input, hence 16 spare bytes; the
    // resize to n + m drops what was not used.
    QByteArray out(aData.size() + 16, '\0');
    int n = 0, m = 0;
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &n,
                         reinterpret_cast<const unsigned char *>(aData.constData()), int(aData.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + n, &m) != 1)
        throw std::runtime_error("cipher failed");
    out.resize(n + m);
    return out;
}

} // namespace

QString TKvAlgLib::EncryptString(const QString &aText, const QString &aKey)
{
    QByteArray plain = os::AnsiEncode(aText);
    const quint32 len = quint32(plain.size());
    if (plain.size() % 16)
        plain.append(QByteArray(16 - plain.size() % 16, '\0'));
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out.append(char((len >> (8 * i)) & 0xFF));
    out.append(crypt(plain, aKey, true));
    return QString::fromLatin1(out.toHex().toUpper());
}

QString TKvAlgLib::DecryptString(const QString &aHex, const QString &aKey)
{
    // Pairs of digits; a last digit alone is a byte of its own.
    QByteArray bytes;
    // "ABC" gives the bytes 0xAB and 0x0C.
    for (int i = 0; i < aHex.size(); i += 2) {
        const QString pair = aHex.mid(i, 2);
        int v = 0;
        for (const QChar c : pair) {
            const int d = os::HexDigitValue(c);
            if (d < 0)
                throw std::runtime_error(("'" + pair.toStdString() + "' is not a valid hexadecimal value"));
            v = v * 16 + d;
        }
        bytes.append(char(v));
    }
    if (bytes.size() < 4)
        throw std::runtime_error("Stream read error");
    quint32 len = 0;
    // The quint8 cast keeps a byte such as 0xFF from being sign-extended over the higher bytes.
    for (int i = 0; i < 4; ++i)
        len |= quint32(quint8(bytes.at(i))) << (8 * i);
    const QByteArray body = bytes.mid(4);
    if (body.size() % 16)
        throw std::runtime_error("Invalid buffer size for decryption");
    const QByteArray plain = crypt(body, aKey, false);
    // The length comes from the input, so it is capped at the decrypted size.
    return os::AnsiDecode(plain.left(qsizetype(std::min<quint32>(len, quint32(plain.size())))));
}

} // namespace mirnel
