/*
 * Exercises DES encryption at three levels: byte arrays through DesCrypt, device pairs through
 * DesCryptStream, and strings through the text helpers. The enc and dec helpers wrap DesCrypt with
 * a shared key, IV and segment, so a test names only what it varies. Published vectors pin the
 * engine down first; later tests then use its plain ECB or CBC output as the yardstick for counter
 * mode, fills, streams and Base64 text. Expected failures are checked as EDesError, except for
 * text that cannot be decoded and for an aborted stream, which report through their return values.
 */
#include "foundation/CSharpJavaDES.h"
#include "foundation/CnXXXCommon.h"
#include "foundation/ElAES.h"
#include "foundation/KvDES.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace vantora;

namespace {

QByteArray hex(const char *aHex)
{
    return QByteArray::fromHex(aHex);
}

// Sixteen hex digits give the eight bytes of one DES block. These constants also serve as the
// default arguments of enc and dec below.
const QByteArray kKey = hex("0123456789abcdef");
const QByteArray kIV = hex("1234567890abcdef");
const QByteArray kNowIsTheTime("Now is the time for all ");

// Takes the key before the IV, while DesCrypt wants the IV before the key. Both are byte arrays,
// so a swapped pair would still compile and give other ciphertext.
QByteArray enc(const QByteArray &aData, int aMode, int aPadding, const QByteArray &aKey = kKey,
               const QByteArray &aIV = kIV, int aSegment = 16)
{
    return DesCrypt(true, aData, aMode, aPadding, aIV, aKey, aSegment);
}

QByteArray dec(const QByteArray &aData, int aMode, int aPadding, const QByteArray &aKey = kKey,
               const QByteArray &aIV = kIV, int aSegment = 16)
{
    return DesCrypt(false, aData, aMode, aPadding, aIV, aKey, aSegment);
}

// No fill for data of whole blocks: the zero fill adds nothing to them, while "none" still adds a
// zero block in the block modes.
int raw(int aMode)
{
    return aMode == DesECB || aMode == DesCBC || aMode == DesPCBC ? DesPadZero : DesPadNone;
}

} // namespace

// FIPS 81 examples (key 0123456789abcdef, IV 1234567890abcdef) and the classic single block.
TEST(DesEngine, StandardVectors)
{
    const struct
    {
        // Passed with raw(mode) as padding, so the ciphertext is as long as the plaintext: 24
        // bytes in the full rows, 10 in the last.
        int mode;
        // In CFB a segment of 16 yields the vector that feeds back whole 8-byte blocks, a segment
        // of 1 the one that feeds back single bytes. The two ciphertexts agree only in their first
        // byte, f3.
        int segment;
        QByteArray plain;
        const char *cipher;
    } cases[] = {
        {DesECB, 16, kNowIsTheTime, "3fa40e8a984d48156a271787ab8883f9893d51ec4b563b53"},
        {DesCBC, 16, kNowIsTheTime, "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6"},
        {DesCFB, 16, kNowIsTheTime, "f3096249c7f46e51a69e839b1a92f78403467133898ea622"},
        {DesOFB, 16, kNowIsTheTime, "f3096249c7f46e5135f24a242eeb3d3f3d6d5be3255af8c3"},
        {DesCFB, 1, QByteArray("Now is the"), "f31fda07011462ee187f"},
    };
    for (const auto &c : cases) {
        // Segments stay below 100, so mode and segment can both be read from the traced number.
        SCOPED_TRACE(c.mode * 100 + c.segment);
        const QByteArray out = enc(c.plain, c.mode, raw(c.mode), kKey, kIV, c.segment);
        EXPECT_EQ(out.toHex(), QByteArray(c.cipher));
        EXPECT_EQ(dec(out, c.mode, raw(c.mode), kKey, kIV, c.segment), c.plain);
    }
    EXPECT_EQ(enc(hex("0123456789abcdef"), DesECB, DesPadZero, hex("133457799bbcdff1")).toHex(),
              QByteArray("85e813540f0ab405"));
}

TEST(DesEngine, TripleDesVector)
{
    // SP 800-67 example, with its plaintext as printed there.
    const QByteArray key = hex("0123456789abcdef23456789abcdef01456789abcdef0123");
    // Exactly 24 bytes, three whole blocks, so the zero fill adds nothing and the ciphertext can
    // be compared at full length.
    const QByteArray plain("The qufck brown fox jump");
    const QByteArray out = enc(plain, DesECB, DesPadZero, key);
    EXPECT_EQ(out.toHex(), QByteArray("a826fd8ce53b855fcce21c8112256fe668d5c05dd9b6b900"));
    EXPECT_EQ(dec(out, DesECB, DesPadZero, key), plain);
    EXPECT_TRUE(DesKeySchedule(key).Triple());
}

// Triple DES encrypts, decrypts and encrypts again; with equal keys the middle step cancels the
// first and one encryption remains. That equality ties the triple path to the single one, which
// the standard vectors cover.
TEST(DesEngine, KeyLengthChoosesSingleOrTriple)
{
    // Three equal keys make triple DES act as single DES; 16 bytes are still single DES; bytes
    // beyond 24 are ignored; a short key is zero-filled.
    EXPECT_EQ(enc(kNowIsTheTime, DesCBC, DesPadZero, kKey + kKey + kKey), enc(kNowIsTheTime, DesCBC, DesPadZero));
    // The second half differs from the first, so a two-key triple DES would give other output than
    // the plain 8-byte key in the next check.
    EXPECT_FALSE(DesKeySchedule(kKey + hex("fedcba9876543210")).Triple());
    EXPECT_EQ(enc(kNowIsTheTime, DesECB, DesPadZero, kKey + hex("fedcba9876543210")),
              enc(kNowIsTheTime, DesECB, DesPadZero));
    const QByteArray k3 = hex("0123456789abcdef23456789abcdef01456789abcdef0123");
    EXPECT_EQ(enc(kNowIsTheTime, DesECB, DesPadZero, k3 + "extra"), enc(kNowIsTheTime, DesECB, DesPadZero, k3));
    EXPECT_EQ(enc(kNowIsTheTime, DesECB, DesPadZero, hex("0123")),
              enc(kNowIsTheTime, DesECB, DesPadZero, hex("0123000000000000")));
}

TEST(DesEngine, CounterCountsLittleEndian)
{
    // The key stream is the encryption of the register, which goes ff 00.. -> 00 01 ..
    const QByteArray iv = hex("ff00000000000000");
    // ECB over the two expected register values rebuilds the key stream. Byte 0 is the least
    // significant: adding one to ff carries into byte 1. A big-endian counter would step to ff 00
    // .. 01 instead and fail in the second block.
    const QByteArray stream = enc(iv + hex("0001000000000000"), DesECB, DesPadZero, kKey, iv);
    const QByteArray plain(16, 'p');
    const QByteArray out = enc(plain, DesCTR, DesPadNone, kKey, iv);
    QByteArray expected(16, '\0');
    for (int i = 0; i < 16; ++i)
        expected[i] = static_cast<char>(plain[i] ^ stream[i]);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(dec(out, DesCTR, DesPadNone, kKey, iv), plain);
}

TEST(DesEngine, PcbcPropagatesAnErrorToAllFollowingBlocks)
{
    // Two copies of 24 bytes make six blocks, which leaves four behind the damaged one and its
    // successor.
    const QByteArray plain = kNowIsTheTime + kNowIsTheTime;
    QByteArray out = enc(plain, DesPCBC, DesPadZero);
    EXPECT_EQ(dec(out, DesPCBC, DesPadZero), plain);
    // Its first block is the CBC one; the chaining differs from then on.
    const QByteArray cbc = enc(plain, DesCBC, DesPadZero);
    // Both modes mix the first block with the IV alone. From the second on, PCBC also mixes in the
    // previous plaintext block, so the ciphertexts part there.
    EXPECT_EQ(out.left(8), cbc.left(8));
    EXPECT_NE(out.mid(8, 8), cbc.mid(8, 8));
    // Byte 8 opens the second block. Flipping one bit leaves block 0 readable and must spoil
    // blocks 1 to 5; in CBC only blocks 1 and 2 would suffer.
    out[8] = static_cast<char>(out[8] ^ 1);
    const QByteArray back = dec(out, DesPCBC, DesPadZero);
    EXPECT_EQ(back.left(8), plain.left(8));
    for (int b = 1; b < 6; ++b)
        EXPECT_NE(back.mid(8 * b, 8), plain.mid(8 * b, 8)) << b;
}

TEST(DesEngine, EveryModeRoundTripsOddLengthsAndSegments)
{
    // 31 bytes are three blocks and seven bytes, so a filled last block gets exactly one extra
    // byte. The chop(1) below depends on this length.
    const QByteArray plain("The text of thirty-one bytes..!");
    // Walks modes and paddings by number, so both enumerations must stay contiguous between the
    // named ends for each value to be covered.
    for (int mode = DesECB; mode <= DesPCBC; ++mode)
        for (int padding = DesPadZero; padding <= DesPadNone; ++padding)
            for (int segment : {16, 1, 3, 7}) {
                SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(mode).arg(padding).arg(segment).toStdString());
                QByteArray back = dec(enc(plain, mode, padding, kKey, kIV, segment), mode, padding, kKey, kIV, segment);
                if (padding == DesPadNone && (mode == DesECB || mode == DesCBC || mode == DesPCBC))
                    back.chop(1); // the zero fill stays
                EXPECT_EQ(back, plain);
            }
}

TEST(DesEngine, PaddingOfTheLastBlock)
{
    const struct
    {
        int padding;
        int mode;
        QByteArray plain;
        QByteArray filled; // what the cipher runs over
    } cases[] = {
        {DesPadZero, DesECB, "abc", QByteArray("abc").append(5, '\0')},
        {DesPadZero, DesECB, "abcdefgh", "abcdefgh"},
        {DesPadPKCS5, DesECB, "abc", QByteArray("abc").append(5, '\5')},
        {DesPadPKCS5, DesECB, "abcdefgh", QByteArray("abcdefgh").append(8, '\10')},
        {DesPadPKCS7, DesECB, "abcdefg", QByteArray("abcdefg\1")},
        {DesPadZeroCount, DesECB, "abc", QByteArray("abc").append(4, '\0').append('\5')},
        {DesPadNone, DesECB, "abcdefgh", QByteArray("abcdefgh").append(8, '\0')},
        {DesPadNone, DesCBC, "abc", QByteArray("abc").append(5, '\0')},
        {DesPadNone, DesCFB, "abc", "abc"},
    };
    // Encrypting the hand-filled text with raw() adds nothing more, so equal ciphertext proves the
    // fill byte for byte. For example, "abcdefgh" under PKCS#5 must equal the 16 bytes that end in
    // eight bytes of value 8, written '\10' in octal.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.padding * 10 + c.mode);
        EXPECT_EQ(enc(c.plain, c.mode, c.padding), enc(c.filled, c.mode, raw(c.mode)));
    }
    // Random fill: only the count is known.
    const QByteArray r = dec(enc("abc", DesECB, DesPadRandomCount), DesECB, DesPadZero);
    // Decrypting as DesPadZero keeps the fill visible, since the block ends in 5 and not in a
    // zero. Three data bytes leave five to fill, and the last of them holds that count.
    ASSERT_EQ(r.size(), 8);
    EXPECT_EQ(r.left(3), QByteArray("abc"));
    EXPECT_EQ(r[7], '\5');
}

TEST(DesEngine, FillThatDoesNotCheckOutIsRefused)
{
    // A whole block of valid data whose fill bytes are wrong in one place: the last byte alone
    // says 3, but the two before it do not.
    const struct
    {
        // The refused counts include 9 (octal '\11'), more than a block holds, and 0, which no
        // valid fill has. The zero-count row ends in 3 but has an 'x' where a zero is due.
        int padding;
        QByteArray filled;
    } cases[] = {
        {DesPadPKCS5, QByteArray("abcde\1\3\3")},
        {DesPadPKCS7, QByteArray("abcdefg\11")},
        {DesPadPKCS5, QByteArray("abcdefg\0", 8)},
        {DesPadZeroCount, QByteArray("abcde\0x\3", 8)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filled.toHex().toStdString());
        EXPECT_THROW(dec(enc(c.filled, DesCBC, DesPadZero), DesCBC, c.padding), EDesError);
    }
    // The same block that PKCS#5 refuses passes here: random fill gives nothing to compare, so the
    // count of 3 is simply cut off.
    EXPECT_EQ(dec(enc(QByteArray("abcde\1\3\3"), DesCBC, DesPadZero), DesCBC, DesPadRandomCount), "abcde");
}

TEST(DesEngine, BadParametersAndLengthsRaise)
{
    EXPECT_THROW(enc("abc", 6, DesPadNone), EDesError);
    EXPECT_THROW(enc("abc", DesECB, 6), EDesError);
    // Twelve bytes are not a multiple of the 8-byte block. Empty input, by contrast, is accepted
    // and gives empty output, with no complaint about missing fill.
    EXPECT_THROW(dec(QByteArray(12, 'x'), DesCBC, DesPadPKCS5), EDesError);
    EXPECT_EQ(dec(QByteArray(), DesCBC, DesPadPKCS5), QByteArray());
}

TEST(DesStream, NilStreamsCountAndProgress)
{
    QByteArray data = kNowIsTheTime;
    QBuffer src(&data);
    src.open(QIODevice::ReadOnly);
    QByteArray out;
    QBuffer dst(&out);
    dst.open(QIODevice::WriteOnly);
    try {
        DesCryptStream(true, nullptr, &dst, {}, {}, DesECB, DesPadZero, kIV, kKey);
        // Reached only if nothing was thrown; without it a call that accepts a null device would
        // pass unnoticed.
        FAIL();
    } catch (const EDesError &e) {
        EXPECT_STREQ(e.what(), "Error: InStream is nil.");
    }
    try {
        DesCryptStream(true, &src, nullptr, {}, {}, DesECB, DesPadZero, kIV, kKey);
        FAIL();
    } catch (const EDesError &e) {
        EXPECT_STREQ(e.what(), "Error: OutStream is nil.");
    }

    qint64 lastRead = 0, lastWrite = 0;
    // Moves the source off its start to show that a count of 0 rewinds and takes all 24 bytes, not
    // the remaining 14.
    src.seek(10);
    ASSERT_TRUE(DesCryptStream(
        true, &src, &dst, [&](qint64 d, qint64 t) { return lastRead = d, d <= t; },
        [&](qint64 d, qint64) { return lastWrite = d, true; }, DesCBC, DesPadZero, kIV, kKey));
    EXPECT_EQ(out, enc(kNowIsTheTime, DesCBC, DesPadZero)); // count 0 starts from the beginning
    EXPECT_EQ(lastRead, 24);
    EXPECT_EQ(lastWrite, 24);

    out.clear();
    // Clearing the array does not move the device's position, which is still 24; without the seek
    // the next output would not start at offset 0.
    dst.seek(0);
    src.seek(16);
    // A count other than 0 reads from the current position: bytes 16 to 23. ECB is used because
    // its blocks do not depend on those before them.
    ASSERT_TRUE(DesCryptStream(true, &src, &dst, {}, {}, DesECB, DesPadZero, kIV, kKey, 8));
    EXPECT_EQ(out, enc(kNowIsTheTime.mid(16), DesECB, DesPadZero));

    out.clear();
    dst.seek(0);
    // A progress callback that returns false stops the run before any output is written, and the
    // function returns false instead of throwing.
    EXPECT_FALSE(DesCryptStream(
        true, &src, &dst, [](qint64, qint64) { return false; }, {}, DesECB, DesPadZero, kIV, kKey));
    EXPECT_TRUE(out.isEmpty());
}

TEST(DesText, Base64FormRoundTripsTrimmedTextWithCrLf)
{
    const QString key = QStringLiteral("k8chars!");
    const QString text = QStringLiteral("  第一行\n第二行\rthird  \r\n");
    const QString b64 = DesEncryptToBase64(text, key);
    EXPECT_FALSE(b64.contains(QLatin1Char('\n')));
    // The round trip is not exact: the outer blanks and the final line break are gone, and the
    // lone LF and lone CR have both become CR LF.
    EXPECT_EQ(DesDecryptFromBase64(b64, key), QStringLiteral("第一行\r\n第二行\r\nthird"));
    // The key doubles as IV: the same as the engine in CBC with PKCS#5.
    const QByteArray raw = DesCrypt(true, QByteArrayLiteral("abc"), DesCBC, DesPadPKCS5, key.toLatin1(), key.toUtf8());
    EXPECT_EQ(DesEncryptToBase64(QStringLiteral("abc"), key), BytesToBase64(raw));
}

TEST(DesText, EightBytesEncryptToTwoBlocks)
{
    const QByteArray out = Base64ToBytes(DesEncryptToBase64(QStringLiteral("12345678"), QStringLiteral("key")));
    // PKCS#5 always adds at least one byte, so eight bytes of text take a second block made of
    // fill alone; seven would fit in one.
    EXPECT_EQ(out.size(), 16);
}

TEST(DesText, WrongKeyOrBrokenBase64Raise)
{
    const QString b64 = DesEncryptToBase64(QStringLiteral("database password"), QStringLiteral("rightkey"));
    // The fill check catches the wrong key (a single try could pass by chance, 40 cannot).
    int refused = 0;
    // A wrong key leaves a last byte of 1 by chance about once in 256 tries, which looks like
    // valid fill. The bound of 39 below therefore allows one of the forty keys through, provided
    // its text differs.
    for (int i = 0; i < 40; ++i) {
        try {
            const QString r = DesDecryptFromBase64(b64, QStringLiteral("wrongk%1").arg(i));
            EXPECT_NE(r, QStringLiteral("database password"));
        } catch (const EDesError &) {
            ++refused;
        }
    }
    EXPECT_GE(refused, 39);
    EXPECT_THROW(DesDecryptFromBase64(QStringLiteral("not*base64"), QStringLiteral("k")), EDesError);
}

TEST(DesText, EncodingsAndUtf16OddLength)
{
    const QString text = QStringLiteral("中文 text");
    for (auto e : {TDesTextEncoding::Utf8, TDesTextEncoding::Ansi, TDesTextEncoding::Utf16LE}) {
        const QByteArray c =
            DesEncryptText(text, QStringLiteral("key"), QStringLiteral("iv"), DesCFB, DesPadNone, 0, 0, e);
        EXPECT_EQ(DesDecryptText(c, QStringLiteral("key"), QStringLiteral("iv"), DesCFB, DesPadNone, 0, 0, e), text);
    }
    // Three bytes of UTF-16 read as "a" plus a half character completed by a zero byte; the key
    // is in UTF-16 too.
    const QByteArray c = DesCrypt(true, QByteArray("a\0b", 3), DesOFB, DesPadNone, "iv", QByteArray("k\0e\0y\0", 6));
    // OFB keeps the length, so the odd third byte survives: 61 00 62 gains a 00 and reads as "ab".
    EXPECT_EQ(DesDecryptText(c, QStringLiteral("key"), QStringLiteral("iv"), DesOFB, DesPadNone, 0, 0,
                             TDesTextEncoding::Utf16LE),
              QStringLiteral("ab"));
    // Bytes that are not UTF-8 give an empty text.
    const QByteArray bad = DesCrypt(true, QByteArray("\xff\xfe"), DesOFB, DesPadNone, "iv", "key");
    EXPECT_TRUE(DesDecryptText(bad, QStringLiteral("key"), QStringLiteral("iv"), DesOFB, DesPadNone).isEmpty());
}

TEST(DesText, LineBreakNormaliser)
{
    // Holds each of the four break forms once. LF CR counts as one break, as the single CR LF
    // between b and c in mode 1 shows.
    const QString t = QStringLiteral("a\r\nb\n\rc\rd\ne");
    EXPECT_EQ(DesAdjustLineBreaks(t, 0), t);
    EXPECT_EQ(DesAdjustLineBreaks(t, 1), QStringLiteral("a\r\nb\r\nc\r\nd\r\ne"));
    EXPECT_EQ(DesAdjustLineBreaks(t, 2), QStringLiteral("a\nb\nc\nd\ne"));
    EXPECT_EQ(DesAdjustLineBreaks(t, 3), QStringLiteral("a\rb\rc\rd\re"));
    EXPECT_EQ(DesAdjustLineBreaks(t, 4), QStringLiteral("abcde"));
}
