/*
 * Checks that text sealed with a key kept in a file can be opened again with that key and with no
 * other, and that altered blobs, damaged keys and unusable key paths end in an error. Each test
 * works in a temporary program folder, from which a default-built protector takes its key path.
 * Protecting makes the key when there is none, while unprotecting only reports failure, so the
 * tests protect first whenever they need a key on disk. Results come back through output
 * arguments, with the returned bool telling whether they count.
 */
#include "os/DataProtect.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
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

    // The explicit length 3 keeps the bytes after the leading NUL, which would otherwise end the
    // literal at once. The empty text must also survive the round trip.
    for (const QByteArray &plain :
         {QByteArray("refresh-token-1234"), QByteArray(), QByteArray("\0\xff\x01", 3), QByteArray(5000, 'p')}) {
        QByteArray blob, back;
        QString erro;
        ASSERT_TRUE(dp.Protect(plain, blob, erro)) << erro.toStdString();
        // An empty text has nothing to look for; two fixed bytes turn up in random ones now and then.
        if (!plain.isEmpty())
            EXPECT_FALSE(blob.contains(plain));
        ASSERT_TRUE(dp.Unprotect(blob, back, erro)) << erro.toStdString();
        EXPECT_EQ(back, plain);
    }
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(dp.KeyFile()).constData(), &st), 0);
    // The mask drops the file type bits, leaving read and write for the owner and nothing for
    // group or others.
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
        // A fresh copy each round, so exactly one bit differs from the sound blob and a refusal
        // can only come from that bit.
        QByteArray bad = blob;
        bad[at] = static_cast<char>(bad[at] ^ 0x01);
        // Filled beforehand so that the emptiness check proves a failed call clears the output,
        // not merely that it wrote nothing.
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
        // The scope ends the first folder before the second is set up; the blob is declared
        // outside so that it outlives its key.
        TempProgramDir first;
        ASSERT_TRUE(DataProtector().Protect("token", blob, erro));
    }
    TempProgramDir second;
    QByteArray mine, plain;
    // Without this call the second folder would have no key at all, and the refusal below would
    // not show that a wrong key is rejected.
    ASSERT_TRUE(DataProtector().Protect("mine", mine, erro)); // this user's own key
    EXPECT_FALSE(DataProtector().Unprotect(blob, plain, erro));
    EXPECT_TRUE(plain.isEmpty());
    ASSERT_TRUE(DataProtector().Unprotect(mine, plain, erro));
    EXPECT_EQ(plain, QByteArray("mine"));
}

TEST(DataProtect, UnprotectNeverCreatesAKey)
{
    TempProgramDir dir;
    const DataProtector dp(dir.File(QStringLiteral("k/key")));
    QByteArray plain;
    QString erro;
    EXPECT_FALSE(dp.Unprotect(QByteArray(40, '\1'), plain, erro));
    EXPECT_FALSE(QFileInfo::exists(dp.KeyFile()));
}

// A damaged key would block every later protection for good: it is moved aside under a name with
// the time and a new key is made, with one error line. What the old key protected reads as
// nothing, so the user is asked again.
TEST(DataProtect, DamagedKeyIsMovedAsideAndReplaced)
{
    // Damage gets the key file's path; Folder says whether the entry moved aside must be a
    // directory. A sound key has 32 bytes, so 33 leaves the original bytes intact and fails on
    // length alone.
    const struct
    {
        const char *Name;
        std::function<void(const QString &)> Damage;
        bool Folder;
    } cases[] = {
        {"too short", [](const QString &f) { QFile::resize(f, 5); }, false},
        {"too long", [](const QString &f) { QFile::resize(f, 33); }, false},
        {"a folder in its place",
         [](const QString &f) {
             // The file has to go first, since a folder cannot be made where a file stands. The
             // inner folder keeps the new one from being empty, so removing it as an empty
             // directory would not work.
             QFile::remove(f);
             QDir().mkpath(f + QStringLiteral("/inside"));
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TempProgramDir dir;
        testsupport::CapturedOsLog log;
        const DataProtector dp;
        QByteArray old, plain("left over");
        QString erro;
        ASSERT_TRUE(dp.Protect("old token", old, erro));
        c.Damage(dp.KeyFile());

        // This failed read is what moves the key aside: the listing below runs before anything is
        // protected again.
        EXPECT_FALSE(dp.Unprotect(old, plain, erro));
        EXPECT_TRUE(plain.isEmpty());
        const QStringList aside =
            QDir(dir.File(QStringLiteral("config")))
                .entryList({QStringLiteral("dataprotect.key.damaged-*")}, QDir::AllEntries | QDir::NoDotAndDotDot);
        ASSERT_EQ(aside.size(), 1);
        // The pattern has no end anchor, so a suffix after the time is accepted.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^dataprotect\\.key\\.damaged-\\d{8}-\\d{6}")).match(aside[0]).hasMatch())
            << aside[0].toStdString();
        EXPECT_EQ(QFileInfo(dir.File(QStringLiteral("config/")) + aside[0]).isDir(), c.Folder);
        ASSERT_EQ(log.Lines().size(), 1);
        EXPECT_TRUE(log.Lines()[0].contains(aside[0])) << log.Lines()[0].toStdString();

        QByteArray fresh;
        ASSERT_TRUE(dp.Protect("new token", fresh, erro)) << erro.toStdString();
        ASSERT_TRUE(dp.Unprotect(fresh, plain, erro)) << erro.toStdString();
        EXPECT_EQ(plain, QByteArray("new token"));
        // Still refused now that a sound key is in place, because the new key is not the one that
        // sealed the old blob.
        EXPECT_FALSE(dp.Unprotect(old, plain, erro));
        EXPECT_EQ(QFileInfo(dp.KeyFile()).size(), 32);
        EXPECT_EQ(log.Lines().size(), 1); // the new key is sound: no further line
    }
    // Damaged before the first protection of the run: the protection still succeeds.
    TempProgramDir dir;
    testsupport::CapturedOsLog log;
    // Five bytes instead of 32, with no earlier unprotect, so here Protect itself must notice the
    // damage. The second protector then finds a sound key, which keeps the log at one line.
    dir.WriteFile(QStringLiteral("config/dataprotect.key"), "short");
    QByteArray blob, plain;
    QString erro;
    ASSERT_TRUE(DataProtector().Protect("x", blob, erro)) << erro.toStdString();
    ASSERT_TRUE(DataProtector().Unprotect(blob, plain, erro));
    EXPECT_EQ(plain, QByteArray("x"));
    EXPECT_EQ(log.Lines().size(), 1);
}

TEST(DataProtect, KeyFolderThatCannotBeMadeFails)
{
    TempProgramDir dir;
    // A plain file where the key's folder should be stops its creation even for root, which
    // permission bits would not.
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
    // The prefix alone is not enough: what follows it must also yield a blob that opens.
    EXPECT_FALSE(dp.UnprotectText(QStringLiteral("{dp1}***"), plain, erro));
}
