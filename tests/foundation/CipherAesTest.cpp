/*
 * Checks the AES code from the inside out: single blocks against published vectors, then the ECB
 * stream functions, then the text functions that add the ANSI code page, key preparation, line
 * breaks and hex. The upper layers are compared with the lower ones, so an error in the block
 * cipher shows up first in the vector test. Input is filled with zeros to whole blocks and its
 * length is not stored, which is why decrypted results here carry trailing zeros.
 */
#include "foundation/AESAnsiKey.h"
#include "foundation/AnsiCodePage.h"
#include "foundation/ElAES.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace vantora;

namespace {

QByteArray hex(const char *aHex)
{
    return QByteArray::fromHex(aHex);
}

// Moves the source to aStart before the call, so the tests can tell whether a count is taken from
// there or from the beginning. The data comes by value because QBuffer works on a QByteArray it
// can modify.
QByteArray encryptStream(QByteArray aData, qint64 aCount, const TAESExpandedKey &aKey, qint64 aStart = 0)
{
    QBuffer src(&aData);
    src.open(QIODevice::ReadOnly);
    src.seek(aStart);
    QByteArray out;
    QBuffer dst(&out);
    dst.open(QIODevice::WriteOnly);
    AesEcbEncryptStream(src, aCount, aKey, dst);
    return out;
}

QByteArray decryptStream(QByteArray aData, const TAESExpandedKey &aKey)
{
    QBuffer src(&aData);
    src.open(QIODevice::ReadOnly);
    QByteArray out;
    QBuffer dst(&out);
    dst.open(QIODevice::WriteOnly);
    AesEcbDecryptStream(src, 0, aKey, dst);
    return out;
}

// The number of bytes selects the kind of AES: 16, 24 or 32 for 128, 192 or 256 bits. Other sizes
// throw from the constructor.
TAESExpandedKey keyOf(const QByteArray &aKey)
{
    return TAESExpandedKey(reinterpret_cast<const quint8 *>(aKey.constData()), static_cast<int>(aKey.size()));
}

} // namespace

TEST(AesBlock, Fips197Vectors)
{
    const struct
    {
        const char *key, *plain, *cipher;
    } cases[] = {
        // Appendix B
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
        // Appendix C.1 to C.3
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
         "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    // Every vector is encrypted, compared, and decrypted back to the input. The plain text is
    // exactly one block, so the stream adds no filling and must give the same 16 bytes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const TAESExpandedKey key = keyOf(hex(c.key));
        TAESBuffer in, out, back;
        const QByteArray p = hex(c.plain);
        std::copy(p.begin(), p.end(), in.begin());
        EncryptAES(in, key, out);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(out.data()), 16).toHex(), QByteArray(c.cipher));
        DecryptAES(out, key, back);
        EXPECT_EQ(back, in);
        // The ECB stream layer gives the same block.
        EXPECT_EQ(encryptStream(p, 0, key).toHex(), QByteArray(c.cipher));
    }
}

// 20 bytes are 160 bits, which is no AES key size.
TEST(AesBlock, KeyOfAnotherSizeIsRefused)
{
    EXPECT_THROW(keyOf(QByteArray(20, 'k')), EAESError);
}

// "abc" becomes one block of 3 bytes and 13 zeros. 32 bytes stay 32, with no extra block as PKCS#7
// padding would add, and 33 grow to 48.
TEST(AesStream, PartialBlockIsZeroFilledAndEmptyWritesNothing)
{
    const TAESExpandedKey key = keyOf(hex("000102030405060708090a0b0c0d0e0f"));
    const QByteArray out = encryptStream("abc", 0, key);
    ASSERT_EQ(out.size(), 16);
    EXPECT_EQ(decryptStream(out, key), QByteArray("abc").append(13, '\0'));
    EXPECT_EQ(encryptStream(QByteArray(32, 'x'), 0, key).size(), 32);
    EXPECT_EQ(encryptStream(QByteArray(33, 'x'), 0, key).size(), 48);
    EXPECT_TRUE(encryptStream(QByteArray(), 0, key).isEmpty());
}

TEST(AesStream, CountZeroMeansAllFromTheStartOtherwiseFromThePosition)
{
    const TAESExpandedKey key = keyOf(hex("000102030405060708090a0b0c0d0e0f"));
    // The first 16 characters fill positions 0 to 15, so position 16 is the X and three bytes are
    // left from there.
    const QByteArray data = QByteArray("0123456789abcdefXYZ");
    // Count 0 rewinds.
    EXPECT_EQ(encryptStream(data, 0, key, 5), encryptStream(data, 0, key));
    // A count reads from the position and never beyond the end.
    EXPECT_EQ(encryptStream(data, 3, key, 16), encryptStream("XYZ", 0, key));
    // Asking for 100 bytes where 3 remain encrypts those 3 and is no error.
    EXPECT_EQ(encryptStream(data, 100, key, 16), encryptStream("XYZ", 0, key));
}

// 17 bytes are one more than a block. The message text is compared as well, so changing its
// wording breaks this test.
TEST(AesStream, DecryptionNeedsWholeBlocks)
{
    const TAESExpandedKey key = keyOf(hex("000102030405060708090a0b0c0d0e0f"));
    try {
        decryptStream(QByteArray(17, 'x'), key);
        // Reached only when nothing was thrown.
        FAIL();
    } catch (const EAESError &e) {
        EXPECT_STREQ(e.what(), "Invalid buffer size for decryption");
    }
}

// The source is readable, so the failure can only come from writing, and it has its own exception
// type, apart from EAESError.
TEST(AesStream, ShortWriteIsAStreamError)
{
    const TAESExpandedKey key = keyOf(hex("000102030405060708090a0b0c0d0e0f"));
    QByteArray data("abc");
    QBuffer src(&data);
    src.open(QIODevice::ReadOnly);
    QBuffer dst; // never opened: every write fails
    EXPECT_THROW(AesEcbEncryptStream(src, 0, key, dst), EStreamError);
}

// The 17 bytes are 4 for the two Chinese characters and 13 for the rest. Two blocks are 32 bytes,
// or 64 hex digits, and the 15 zeros that filled the second block come back with the text for the
// caller to remove.
TEST(AesText, HexFormRoundTripsAnsiText)
{
    const QString text = QStringLiteral("会员 Mitglied 123");
    for (int size = 0; size <= 2; ++size) {
        SCOPED_TRACE(size);
        const QString h = AesEncryptToHex(text, QStringLiteral("secret"), size);
        EXPECT_EQ(h, h.toUpper());
        // GBK: two bytes per Chinese character, so 17 bytes fill two blocks.
        EXPECT_EQ(h.size(), 64);
        EXPECT_EQ(AesDecryptFromHex(h, QStringLiteral("secret"), size), text + QString(15, QChar(0)));
    }
    EXPECT_TRUE(AesEncryptToHex(QString(), QStringLiteral("k")).isEmpty());
}

// Comparing with the stream function under a key built by hand pins the default key size at 16
// bytes: a short key is filled with zeros, and characters after the sixteenth have no effect.
TEST(AesText, KeyIsAsciiZeroFilledOrCut)
{
    // The key bytes "k" + 15 zeros, and a key cut to 16 bytes.
    QByteArray raw("k");
    raw.append(15, '\0');
    const QByteArray plain = AnsiEncode(QStringLiteral("x"));
    EXPECT_EQ(AesEncryptToHex(QStringLiteral("x"), QStringLiteral("k")),
              QString::fromLatin1(encryptStream(plain, 0, keyOf(raw)).toHex().toUpper()));
    EXPECT_EQ(AesEncryptToHex(QStringLiteral("x"), QStringLiteral("0123456789abcdefIGNORED")),
              AesEncryptToHex(QStringLiteral("x"), QStringLiteral("0123456789abcdef")));
}

TEST(AesText, LineBreakOptions)
{
    // The text holds three breaks: CR LF, a lone CR, and LF CR. Each pair counts as one break, so
    // code 0 gives three CR LF and code 1 three LF.
    const QString text = QStringLiteral("a\r\nb\rc\n\rd");
    const QString key = QStringLiteral("k");
    const struct
    {
        int code;
        QString result;
    } cases[] = {{0, QStringLiteral("a\r\nb\r\nc\r\nd")}, {1, QStringLiteral("a\nb\nc\nd")},
                 {2, QStringLiteral("a\rb\rc\rd")},       {3, QStringLiteral("abcd")},
                 {4, QStringLiteral("a\nb\nc\nd")},       {NoLineBreakChange, text}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(AesAdjustLineBreaks(text, c.code), c.result);
        // The code is applied before encryption: the case NoLineBreakChange comes back unaltered,
        // so decrypting with its defaults changes no breaks itself.
        const QString h = AesEncryptToHex(text, key, 0, NoLineBreakChange, c.code);
        // The zeros that fill the last block are removed before the comparison.
        EXPECT_EQ(AesDecryptFromHex(h, key).remove(QChar(0)), c.result);
    }
}

TEST(AesText, BadHexRaises)
{
    // Three strings, as the first two literals join into one. They fail for different reasons: G
    // is no hex digit, "ABC" has an odd number of digits, and the last is valid hex but only 15
    // bytes, one short of a block.
    for (const char *bad : {"0G"
                            "000000000000000000000000000000",
                            "ABC", "00112233445566778899AABBCCDDEE"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(AesDecryptFromHex(QString::fromLatin1(bad), QStringLiteral("k")), EAESError);
    }
}

// Each Chinese character takes two bytes (d6d0, cec4) and ASCII one. The emoji is two UTF-16 units
// in the QString but gives a single "?".
TEST(AnsiCodePage, IsGbk)
{
    EXPECT_EQ(AnsiEncode(QStringLiteral("中文a")), hex("d6d0cec461"));
    EXPECT_EQ(AnsiDecode(hex("d6d0cec461")), QStringLiteral("中文a"));
    // Characters outside the code page become "?", as the system's conversion does.
    EXPECT_EQ(AnsiEncode(QStringLiteral("a\U0001F600b")), QByteArray("a?b"));
    QString s;
    // d6 is a lead byte with nothing after it. The strict form fails and leaves the text empty,
    // while the lenient one puts U+FFFD in its place.
    EXPECT_FALSE(AnsiDecodeStrict(hex("61d6"), s));
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(AnsiDecode(hex("61d6")), QStringLiteral("a\uFFFD"));
}
