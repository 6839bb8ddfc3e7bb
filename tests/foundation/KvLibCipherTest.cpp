/*
 * Checks the encoding, digest and cipher functions of TkvLib, and the two C functions beneath its
 * Kv cipher. The cipher tests share a fixture that points the configuration and the logger at a
 * temporary program folder and writes its own keys there. TkvLib looks up those keys in the
 * configuration, then in a defaults file beside it, and reports failure as an empty string with
 * the reason in the day log. The log is therefore read back to see why a call failed. The C
 * functions instead return 1 or 0 and write to a buffer supplied by the caller.
 */
#include "foundation/Base64Util.h"
#include "foundation/KvLibUtil.h"
#include "foundation/LoggerUtil.h"
#include "kvalglibrary/KvAlglibrary.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace vantora;
using testsupport::TempProgramDir;

namespace {

// A program folder with the client's configuration names, the day log in it and cipher keys of
// the test's own.
struct CipherFixture : ::testing::Test
{
    // Member initialisers run before the constructor body, so the saved values are those in force
    // before the fixture changes anything. Being declared first, dir is destroyed last, after the
    // destructor has moved the logger back out of that folder.
    TempProgramDir dir;
    QString savedName = ConfigFileName;
    QString savedLogDir = Logger().LogFileDir();
    QString savedPrefix = Logger().LogFilenamePer();
    bool savedEnabled = Logger().Enabled();

    CipherFixture()
    {
        ConfigFileName = QStringLiteral("VantoraConfig.ini");
        Logger().SetLogFileDir(dir.Path() + QStringLiteral("log/"));
        Logger().SetLogFilenamePer(QStringLiteral("Cipher"));
        Logger().SetEnabled(true);
        DetailLogSwitch = true;
        // The configuration name has to be set by now, because WriteKeys without a file name
        // writes to the file it names.
        WriteKeys(QStringLiteral("TESTKY"), QStringLiteral("abcdefghij"));
    }
    ~CipherFixture() override
    {
        ConfigFileName = savedName;
        Logger().SetLogFileDir(savedLogDir);
        Logger().SetLogFilenamePer(savedPrefix);
        Logger().SetEnabled(savedEnabled);
    }
    void WriteKeys(const QString &aKvKey, const QString &aXorKey, const QString &aFile = QString())
    {
        TkvLib::IniWrite(TkvLib::CipherSection, QStringLiteral("KvAlgKey"), aKvKey, aFile);
        TkvLib::IniWrite(TkvLib::CipherSection, QStringLiteral("XorKey"), aXorKey, aFile);
    }
    // Joins the files in the log folder, so that a test need not know the dated name of the day
    // log.
    QString LogText() const
    {
        QString all;
        for (const QString &f : QDir(dir.Path() + QStringLiteral("log")).entryList(QDir::Files))
            all += dir.ReadFile(QStringLiteral("log/") + f);
        return all;
    }
};

} // namespace

TEST(Base64Text, EncodesUtf8AndRefusesBrokenText)
{
    EXPECT_EQ(Base64EncodeText(QStringLiteral("abc")), QStringLiteral("YWJj"));
    EXPECT_EQ(Base64DecodeText(QStringLiteral("YWJj")), QStringLiteral("abc"));
    const QString zh = QStringLiteral("网店助手：订单");
    EXPECT_EQ(Base64DecodeText(Base64EncodeText(zh)), zh);
    // Line breaks inside the text are skipped, as wrapped base64 needs.
    EXPECT_EQ(Base64DecodeText(QStringLiteral("YW\r\nJj")), QStringLiteral("abc"));
    // In order: an incomplete group of four, a character outside the alphabet, a group with too
    // few bits for one byte, padding after a complete group, and a non-ASCII character. A broken
    // text yields nothing, not its readable part.
    for (const char *bad : {"YWJ", "YW*j", "Y===", "YWJj=", "5Lit文"})
        EXPECT_TRUE(Base64DecodeText(QString::fromUtf8(bad)).isEmpty()) << bad;
    // 100 bytes encode to 136 characters, longer than the 76 of a MIME line, and still no break is
    // inserted.
    EXPECT_FALSE(Base64EncodeText(QString(100, QLatin1Char('x'))).contains(QLatin1Char('\n')));
}

// Digests are lowercase hex, and an empty text has a digest like any other. GetHMd5 takes the text
// first and the key second; swapping them would give a different result without an error.
TEST(KvLibDigest, KnownAnswers)
{
    EXPECT_EQ(TkvLib::GetMd5(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(TkvLib::GetMd5(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    // RFC 2104 test case 2.
    EXPECT_EQ(TkvLib::GetHMd5(QStringLiteral("what do ya want for nothing?"), QStringLiteral("Jefe")),
              QStringLiteral("750c783e6ab0b503eaa86e310a5db738"));
    EXPECT_EQ(TkvLib::StrSha1(QStringLiteral("abc")), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    EXPECT_EQ(TkvLib::StrSha2(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // UTF-8 bytes of the text.
    EXPECT_EQ(TkvLib::GetMd5(QStringLiteral("中")), TkvLib::GetMd5(QString::fromUtf8("\xe4\xb8\xad")));
}

TEST_F(CipherFixture, DesEntryPointsRoundTripAndFailQuietly)
{
    // The spaces at both ends do not survive the round trip, so a text whose outer spaces matter
    // cannot be carried this way.
    const QString c = TkvLib::DESEncrypt(QStringLiteral(" 店铺密码 "), QStringLiteral("12345678"));
    EXPECT_EQ(TkvLib::DESDecrypt(c, QStringLiteral("12345678")), QStringLiteral("店铺密码"));
    EXPECT_TRUE(TkvLib::DESDecrypt(c, QStringLiteral("87654321")).isEmpty());
    EXPECT_TRUE(TkvLib::DESDecrypt(QStringLiteral("%%%"), QStringLiteral("12345678")).isEmpty());
    EXPECT_TRUE(LogText().contains(QStringLiteral("KvEncryptHelper.DESDecry出错：")));
}

TEST_F(CipherFixture, AesEntryPointsRoundTripWithLfAndTrim)
{
    const QString c = TkvLib::AESEncrypt(QStringLiteral("line1\r\nline2"), QStringLiteral("key"));
    // The CR of each line break is lost: CRLF goes in and LF comes back.
    EXPECT_EQ(TkvLib::AESDecrypt(c, QStringLiteral("key")), QStringLiteral("line1\nline2"));
    // Empty text encrypts to empty text, which a caller cannot tell from a failure by the result
    // alone.
    EXPECT_TRUE(TkvLib::AESEncrypt(QString(), QStringLiteral("key")).isEmpty());
}

TEST_F(CipherFixture, AesDecryptOfBadInputIsEmptyWithADetailLine)
{
    // Eight characters decode to fewer bytes than the 16 of one AES block, so the size check
    // refuses them before any key could matter.
    EXPECT_TRUE(TkvLib::AESDecrypt(QStringLiteral("00112233"), QStringLiteral("key")).isEmpty());
    EXPECT_TRUE(LogText().contains(QStringLiteral("AESDecrypt出错：Invalid buffer size for decryption")));
    EXPECT_TRUE(TkvLib::AESDecrypt(QStringLiteral("0"), QStringLiteral("key")).isEmpty());
    EXPECT_TRUE(TkvLib::AESDecrypt(QStringLiteral("zz"), QStringLiteral("key")).isEmpty());

    // Detail lines stay out of the file while detail logging is off.
    QFile::remove(
        dir.File(QStringLiteral("log/") + QDir(dir.Path() + QStringLiteral("log")).entryList(QDir::Files)[0]));
    // The file just removed held the AESDecrypt lines of the calls above; left in place, they
    // would make the last check fail.
    DetailLogSwitch = false;
    EXPECT_TRUE(TkvLib::AESDecrypt(QStringLiteral("00112233"), QStringLiteral("key")).isEmpty());
    DetailLogSwitch = true;
    EXPECT_FALSE(LogText().contains(QStringLiteral("AESDecrypt")));
}

TEST_F(CipherFixture, KvCipherRoundTripsAnsiText)
{
    const QString plain = QStringLiteral("sa 数据库密码");
    const QString c = TkvLib::GetKvEncrypt(plain);
    ASSERT_FALSE(c.isEmpty());
    EXPECT_EQ(TkvLib::GetKvDecrypt(c), plain);
    // Another key cannot read it.
    WriteKeys(QStringLiteral("OTHERK"), QStringLiteral("abcdefghij"));
    // The rewritten key takes effect at once, so the key used for encrypting is not kept between
    // calls.
    EXPECT_TRUE(TkvLib::GetKvDecrypt(c).isEmpty());
    EXPECT_TRUE(LogText().contains(QStringLiteral("GetKvDecrypt出错：")));
    // The log may state the reason for a failure but must not contain the plain text.
    EXPECT_FALSE(LogText().contains(plain));
}

// QUJD is well-formed base64 for the three bytes "ABC", so it has to be refused for its content
// and not for its spelling.
TEST_F(CipherFixture, KvCipherAnswerOtherThanOneGivesEmpty)
{
    for (const QString &bad : {QStringLiteral("not base64!"), QString(), QStringLiteral("QUJD")})
        EXPECT_TRUE(TkvLib::GetKvDecrypt(bad).isEmpty()) << bad.toStdString();
}

TEST_F(CipherFixture, KvCipherInputBeyondTheBuffersGivesEmpty)
{
    // 20479 bytes fit the input buffer; the library then refuses what its output cannot hold.
    EXPECT_TRUE(TkvLib::GetKvDecrypt(QString(20480, QLatin1Char('A'))).isEmpty());
    EXPECT_TRUE(TkvLib::GetKvEncrypt(QString(20480, QLatin1Char('a'))).isEmpty());
    // Two GBK bytes a character: 10240 characters are 20480 bytes.
    EXPECT_TRUE(TkvLib::GetKvEncrypt(QString(10240, QChar(0x4E2D))).isEmpty());
    // 15329 bytes is the longest plain text accepted; one more is refused. The limit lies well
    // below 20479 because the encrypted text is longer than its input and has to fit the output
    // buffer.
    const QString most(15329, QLatin1Char('a'));
    EXPECT_EQ(TkvLib::GetKvDecrypt(TkvLib::GetKvEncrypt(most)), most);
    EXPECT_TRUE(TkvLib::GetKvEncrypt(most + QLatin1Char('a')).isEmpty());
}

// An empty key is refused, and so is one of ten characters; nine is the longest that works. An
// overlong key is not shortened, which would let two different keys act as one.
TEST_F(CipherFixture, KvCipherKeyMustBeSetAndFitItsBuffer)
{
    WriteKeys(QString(), QStringLiteral("abcdefghij"));
    EXPECT_TRUE(TkvLib::GetKvEncrypt(QStringLiteral("x")).isEmpty());
    WriteKeys(QStringLiteral("TENLETTERS"), QStringLiteral("abcdefghij"));
    EXPECT_TRUE(TkvLib::GetKvEncrypt(QStringLiteral("x")).isEmpty());
    WriteKeys(QStringLiteral("NINELETTR"), QStringLiteral("abcdefghij"));
    EXPECT_FALSE(TkvLib::GetKvEncrypt(QStringLiteral("x")).isEmpty());
}

TEST_F(CipherFixture, ShippedDefaultsCarryTheKeysAndTheConfigurationWins)
{
    // Removing the configuration removes the keys, and there is no defaults file yet, so both
    // ciphers have nothing to work with.
    QFile::remove(dir.File(QStringLiteral("VantoraConfig.ini")));
    EXPECT_TRUE(TkvLib::GetKvEncrypt(QStringLiteral("x")).isEmpty());
    EXPECT_TRUE(TkvLib::StrToXOR(QStringLiteral("x")).isEmpty());

    ASSERT_TRUE(QFile::copy(QStringLiteral(VANTORA_SOURCE_DIR "/windows/VantoraConfig.default.ini"),
                            dir.File(QStringLiteral("VantoraConfig.default.ini"))));
    EXPECT_EQ(TkvLib::CipherDefaultsFileName(), dir.File(QStringLiteral("VantoraConfig.default.ini")));
    const QString shipped = TkvLib::CipherSetting(QStringLiteral("KvAlgKey"));
    // Just the lengths of the shipped keys are checked. Ten is also the length the scrambler
    // insists on.
    EXPECT_EQ(shipped.size(), 6);
    EXPECT_EQ(TkvLib::CipherSetting(QStringLiteral("XorKey")).size(), 10);
    const QString c = TkvLib::GetKvEncrypt(QStringLiteral("login"));
    EXPECT_EQ(TkvLib::GetKvDecrypt(c), QStringLiteral("login"));
    EXPECT_EQ(TkvLib::StrFoXOR(TkvLib::StrToXOR(QStringLiteral("A1"))), QStringLiteral("A1"));

    // The same text through the library with the shipped key: what the account service sends.
    std::vector<char> out(KVALG_OUTPUT_SIZE);
    // The temporary byte arrays live until the end of this full expression, so their pointers are
    // valid during the call but must not be kept.
    ASSERT_EQ(KvAESDecrypt2(c.toLatin1().constData(), shipped.toLatin1().constData(), out.data()), 1);
    EXPECT_STREQ(out.data(), "login");

    // This writes to the configuration and leaves the defaults file alone. The configured key now
    // takes precedence, so the text encrypted with the shipped key can no longer be read.
    WriteKeys(QStringLiteral("TESTKY"), QStringLiteral("abcdefghij"));
    EXPECT_EQ(TkvLib::CipherSetting(QStringLiteral("KvAlgKey")), QStringLiteral("TESTKY"));
    EXPECT_TRUE(TkvLib::GetKvDecrypt(c).isEmpty());
}

TEST_F(CipherFixture, ScramblerRules)
{
    // Key "abcdefghij": v = (k(i) - c) mod 256.
    EXPECT_EQ(TkvLib::StrToXOR(QStringLiteral("A")), QString(QChar('a' - 'A')));
    // A character equal to its key letter gives 0, which is dropped.
    EXPECT_EQ(TkvLib::StrToXOR(QStringLiteral("bb")), QString(QChar(0xFF)));
    const QString text = QStringLiteral("Order 2024-01-31 #17, qty=3");
    const QString s = TkvLib::StrToXOR(text);
    // Equal lengths show that no character of this text met its own key letter, which the round
    // trip below depends on.
    EXPECT_EQ(s.size(), text.size());
    EXPECT_EQ(TkvLib::StrFoXOR(s), text);
    // The key repeats every ten characters.
    EXPECT_EQ(TkvLib::StrToXOR(QStringLiteral("0123456789AB")).right(2), TkvLib::StrToXOR(QStringLiteral("AB")));

    // Five characters instead of ten: the key is refused, not repeated to fill the length.
    WriteKeys(QStringLiteral("TESTKY"), QStringLiteral("short"));
    EXPECT_TRUE(TkvLib::StrToXOR(text).isEmpty());
    EXPECT_TRUE(TkvLib::StrFoXOR(text).isEmpty());
    EXPECT_TRUE(LogText().contains(QStringLiteral("StrToXOR出错：")));
}

TEST(KvAlglibrary, ContractOfTheTwoFunctions)
{
    // The buffers start full of x without a terminator, so the length check below passes only if
    // the function wrote the terminating zero itself. The input is raw bytes; D6 D0 is one
    // character in GBK.
    std::vector<char> c(KVALG_OUTPUT_SIZE, 'x'), p(KVALG_OUTPUT_SIZE, 'x');
    ASSERT_EQ(KvAESEncrypt2("\xd6\xd0 text", "KEY", c.data()), 1);
    EXPECT_LT(std::strlen(c.data()), static_cast<size_t>(KVALG_OUTPUT_SIZE));
    ASSERT_EQ(KvAESDecrypt2(c.data(), "KEY", p.data()), 1);
    EXPECT_STREQ(p.data(), "\xd6\xd0 text");

    // A fresh nonce each time; a wrong key, a damaged text or a missing argument give 0 and an
    // empty output.
    std::vector<char> c2(KVALG_OUTPUT_SIZE);
    ASSERT_EQ(KvAESEncrypt2("\xd6\xd0 text", "KEY", c2.data()), 1);
    EXPECT_STRNE(c.data(), c2.data());
    EXPECT_EQ(KvAESDecrypt2(c.data(), "KEZ", p.data()), 0);
    // p still held the text of the successful call, so an empty string here shows that failure
    // clears the output.
    EXPECT_STREQ(p.data(), "");
    // Picks a letter that differs from the present one, so the text is certain to change.
    c[5] = c[5] == 'A' ? 'B' : 'A';
    EXPECT_EQ(KvAESDecrypt2(c.data(), "KEY", p.data()), 0);
    EXPECT_EQ(KvAESDecrypt2(nullptr, "KEY", p.data()), 0);
    EXPECT_EQ(KvAESEncrypt2("x", nullptr, p.data()), 0);
    EXPECT_EQ(KvAESEncrypt2("x", "KEY", nullptr), 0);
    EXPECT_EQ(KvAESDecrypt2("AAAA", "KEY", p.data()), 0);

    // An empty text is valid input and returns 1, while a failure returns 0 with the same empty
    // output. The return value is what tells them apart.
    ASSERT_EQ(KvAESEncrypt2("", "KEY", c.data()), 1);
    ASSERT_EQ(KvAESDecrypt2(c.data(), "KEY", p.data()), 1);
    EXPECT_STREQ(p.data(), "");
}
