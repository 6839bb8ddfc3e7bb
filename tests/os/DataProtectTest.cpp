#include "os/DataProtect.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using os::DataProtector;
using testsupport::TempProgramDir;

TEST(DataProtect, RoundTripMakesAPrivateKeyFileOnFirstUse)
{
    TempProgramDir dir;
    const DataProtector dp;
    EXPECT_EQ(dp.KeyFile(), dir.File(QStringLiteral("config/dataprotect.key")));
    EXPECT_FALSE(QFileInfo::exists(dp.KeyFile()));

    for (const QByteArray &plain :
         {QByteArray("refresh-token-1234"), QByteArray(), QByteArray("\0\xff\x01", 3), QByteArray(5000, 'p')}) {
        QByteArray blob, back;
        QString erro;
        ASSERT_TRUE(dp.Protect(plain, blob, erro)) << erro.toStdString();
        EXPECT_FALSE(blob.contains(plain.isEmpty() ? QByteArray("\x7f\x7f") : plain));
        ASSERT_TRUE(dp.Unprotect(blob, back, erro)) << erro.toStdString();
        EXPECT_EQ(back, plain);
    }
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(dp.KeyFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);

    // Each protection draws its own nonce.
    QByteArray a, b;
    QString erro;
    dp.Protect("same", a, erro);
    dp.Protect("same", b, erro);
    EXPECT_NE(a, b);
}

TEST(DataProtect, TamperedBlobIsRefused)
{
    TempProgramDir dir;
    const DataProtector dp;
    QByteArray blob;
    QString erro;
    ASSERT_TRUE(dp.Protect("password", blob, erro));
    // Version byte, nonce, ciphertext, tag, and a cut tail.
    for (const qsizetype at : {qsizetype(0), qsizetype(5), qsizetype(14), blob.size() - 1}) {
        QByteArray bad = blob;
        bad[at] = static_cast<char>(bad[at] ^ 0x01);
        QByteArray plain("left over");
        EXPECT_FALSE(dp.Unprotect(bad, plain, erro)) << at;
        EXPECT_TRUE(plain.isEmpty());
        EXPECT_FALSE(erro.isEmpty());
    }
    QByteArray plain;
    EXPECT_FALSE(dp.Unprotect(blob.left(blob.size() - 1), plain, erro));
    EXPECT_FALSE(dp.Unprotect(blob.left(10), plain, erro));
}

TEST(DataProtect, BlobOfOneKeyFileIsUnreadableWithAnother)
{
    QByteArray blob;
    QString erro;
    {
        TempProgramDir first;
        ASSERT_TRUE(DataProtector().Protect("token", blob, erro));
    }
    TempProgramDir second;
    QByteArray mine, plain;
    ASSERT_TRUE(DataProtector().Protect("mine", mine, erro)); // this user's own key
    EXPECT_FALSE(DataProtector().Unprotect(blob, plain, erro));
    EXPECT_TRUE(plain.isEmpty());
    ASSERT_TRUE(DataProtector().Unprotect(mine, plain, erro));
    EXPECT_EQ(plain, QByteArray("mine"));
}

TEST(DataProtect, UnprotectNeverCreatesAKeyAndADamagedKeyIsKept)
{
    TempProgramDir dir;
    const DataProtector dp(dir.File(QStringLiteral("k/key")));
    QByteArray blob, plain;
    QString erro;
    EXPECT_FALSE(dp.Unprotect(QByteArray(40, '\1'), plain, erro));
    EXPECT_FALSE(QFileInfo::exists(dp.KeyFile()));

    dir.WriteFile(QStringLiteral("k/key"), "short");
    EXPECT_FALSE(dp.Protect("x", blob, erro));
    EXPECT_TRUE(erro.contains(QStringLiteral("damaged")));
    EXPECT_EQ(dir.ReadFile(QStringLiteral("k/key")), QStringLiteral("short"));
}

TEST(DataProtect, KeyFolderThatCannotBeMadeFails)
{
    TempProgramDir dir;
    dir.WriteFile(QStringLiteral("blocker"), "file");
    const DataProtector dp(dir.File(QStringLiteral("blocker/dataprotect.key")));
    QByteArray blob;
    QString erro;
    EXPECT_FALSE(dp.Protect("x", blob, erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_TRUE(blob.isEmpty());
}

TEST(DataProtect, StoredTextFormTellsProtectedFromPlain)
{
    TempProgramDir dir;
    const DataProtector dp;
    QString stored, erro;
    ASSERT_TRUE(dp.ProtectText("密码", stored, erro));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("{dp1}")));
    EXPECT_TRUE(DataProtector::IsProtectedText(stored));
    QByteArray plain;
    ASSERT_TRUE(dp.UnprotectText(stored, plain, erro));
    EXPECT_EQ(QString::fromUtf8(plain), QStringLiteral("密码"));

    // Older values: plain Base64 passwords and plain tokens.
    for (const QString &old : {QStringLiteral("MTIzNDU2"), QStringLiteral("a1b2c3-token_x.y"), QString()}) {
        EXPECT_FALSE(DataProtector::IsProtectedText(old));
        EXPECT_FALSE(dp.UnprotectText(old, plain, erro));
    }
    EXPECT_FALSE(dp.UnprotectText(QStringLiteral("{dp1}***"), plain, erro));
}
