/*
 * Checks how the database password travels between AppVar and the DBConfig section of the product
 * in use: CfgDBSave protects it with a key file, CfgDBLoad turns it back into clear text. Most
 * tests write a stored form, load or save through Cfg, then look at both Var and the file. The
 * last test calls the protect and unprotect functions directly, because it is about which key file
 * gets chosen. That choice depends on process-wide state, namely environment variables and the
 * account home override.
 */
#include "CfgFixture.h"
#include "foundation/Base64Util.h"
#include "os/DataProtect.h"
#include "os/Paths.h"
#include "tests/support/SavedEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <unistd.h>

using namespace vantora;
using namespace synctest;

namespace {

class DBPwdTest : public CfgTest
{
protected:
    DBPwdTest()
    {
        // SoftVer picks the section, so it has to be the same Code that StoredPwd and StorePwd
        // use. Code is a member initialiser and is therefore set before this body runs.
        Var->SoftVer = Code;
        Var->DBMode = 0;
    }
    QString StoredPwd() const { return Stored(TAppHelperCfg::DBSection(Code), QStringLiteral("DBPwd")); }
    void StorePwd(const QString &aStored)
    {
        // Replaces the whole file. DBHost is there so that a test can see the rest of the section
        // load even when the password does not.
        WriteConfig("[DBConfig_" + Code.toUtf8() + "]\nDBHost=h\nDBPwd=" + aStored.toUtf8() + "\n");
    }
    const QString Code = DirectCode();
};

} // namespace

TEST_F(DBPwdTest, StoredProtectedAndReadBack)
{
    Var->DBPwd = QStringLiteral("P@ss=密码;");
    Cfg.CfgDBSave();
    const QString stored = StoredPwd();
    EXPECT_TRUE(os::DataProtector::IsProtectedText(stored));
    EXPECT_FALSE(Config().contains(QStringLiteral("P@ss")));
    // Looking for the clear text alone would miss a password that was merely encoded.
    EXPECT_FALSE(Config().contains(Base64EncodeText(QStringLiteral("P@ss=密码;"))));

    // Cleared so that the value checked below can only come from the file.
    Var->DBPwd.clear();
    Cfg.CfgDBLoad();
    EXPECT_EQ(Var->DBPwd, QStringLiteral("P@ss=密码;"));
}

TEST_F(DBPwdTest, EarlierPlainBase64IsReadAndProtectedAtTheNextSave)
{
    StorePwd(Base64EncodeText(QStringLiteral("old密码")));
    Cfg.CfgDBLoad();
    EXPECT_EQ(Var->DBPwd, QStringLiteral("old密码"));
    EXPECT_EQ(StoredPwd(), Base64EncodeText(QStringLiteral("old密码"))); // loading writes nothing

    Cfg.CfgDBSave();
    EXPECT_TRUE(os::DataProtector::IsProtectedText(StoredPwd()));
    Var->DBPwd.clear();
    Cfg.CfgDBLoad();
    EXPECT_EQ(Var->DBPwd, QStringLiteral("old密码"));
}

TEST_F(DBPwdTest, UnreadableValuesGiveTheEmptyPassword)
{
    // Protected with a second key file, this value is well formed and fails only because the key
    // is a different one.
    QString otherKey, erro;
    ASSERT_TRUE(
        os::DataProtector(Dir.File(QStringLiteral("other.key"))).ProtectText(QByteArray("secret"), otherKey, erro));
    const QString cases[] = {
        QStringLiteral("not base64!"),
        QStringLiteral("abc"),       // wrong length
        QStringLiteral("/w=="),      // not UTF-8
        QStringLiteral("{dp1}AAAA"), // damaged protected form
        otherKey,                    // protected for another key
    };
    for (const QString &c : cases) {
        SCOPED_TRACE(c.toStdString());
        // A non-empty start shows that an unreadable value empties the password instead of leaving
        // the previous one in place.
        Var->DBPwd = QStringLiteral("before");
        StorePwd(c);
        Cfg.CfgDBLoad();
        EXPECT_TRUE(Var->DBPwd.isEmpty());
        // The host still loads, so a bad password does not stop the rest of the section.
        EXPECT_EQ(Var->DBHost, QStringLiteral("h"));
    }
}

TEST_F(DBPwdTest, EmptyPasswordIsStoredEmpty)
{
    StorePwd(Base64EncodeText(QStringLiteral("x")));
    Var->DBPwd.clear();
    Cfg.CfgDBSave();
    EXPECT_EQ(StoredPwd(), QString());
}

// When the password cannot be protected nothing is written in its place, least of all the clear text.
TEST_F(DBPwdTest, FailedProtectionLeavesTheStoredValue)
{
    StorePwd(QStringLiteral("b2xk"));
    // A file where the key's folder belongs: no key can be made.
    ASSERT_TRUE(QDir(Dir.File(QStringLiteral("config"))).removeRecursively());
    // The folder has to be removed first, as a file cannot be created at a path that a directory
    // holds.
    Dir.WriteFile(QStringLiteral("config"), "x");
    Var->DBPwd = QStringLiteral("new-secret");
    Var->DBHost = QStringLiteral("h2");
    Cfg.CfgDBSave();
    // Only the password is left out of the save: the old value stays while the new host below is
    // written.
    EXPECT_EQ(StoredPwd(), QStringLiteral("b2xk"));
    EXPECT_EQ(Stored(TAppHelperCfg::DBSection(Code), QStringLiteral("DBHost")), QStringLiteral("h2"));
    EXPECT_FALSE(Config().contains(QStringLiteral("new-secret")));
}

// A damaged key file no longer blocks the password for good: the old value reads as empty (so the
// user is asked again), and the password given then is stored under a new key.
TEST_F(DBPwdTest, DamagedKeyAsksAgainAndTheNextPasswordIsStored)
{
    Var->DBPwd = QStringLiteral("first");
    Cfg.CfgDBSave();
    // Overwritten after the first save, so the stored password is intact but its key is gone.
    Dir.WriteFile(QStringLiteral("config/dataprotect.key"), "damaged");
    Var->DBPwd = QStringLiteral("before");
    Cfg.CfgDBLoad();
    EXPECT_TRUE(Var->DBPwd.isEmpty());

    Var->DBPwd = QStringLiteral("second");
    Cfg.CfgDBSave();
    EXPECT_TRUE(os::DataProtector::IsProtectedText(StoredPwd()));
    Var->DBPwd.clear();
    Cfg.CfgDBLoad();
    EXPECT_EQ(Var->DBPwd, QStringLiteral("second"));
}

// Root keeps the caller's HOME under sudo -E or su -m, and XDG_CONFIG_HOME under a plain su: the
// password is protected with root's own key all the same, which the account's key does not read,
// and the account's configuration folder stays as it was.
TEST_F(DBPwdTest, RootProtectsWithItsOwnKeyWhateverHomeOrXdgConfigHomeItWasStartedWith)
{
    // Giving files to another user with lchown takes root's rights.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the key must really be another account's";
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    const QString theirs = d + QStringLiteral("theirs/"), mine = d + QStringLiteral("mine/"),
                  entry = d + QStringLiteral("entry/");
    const QString theirKey = theirs + QStringLiteral(".config/vantora/dataprotect.key");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(theirKey).path()));
    ASSERT_TRUE(QDir().mkpath(mine));
    QByteArray blob;
    QString erro;
    // Called for its side effect: it creates the key file that is opened and compared below. The
    // blob itself is not used.
    ASSERT_TRUE(os::DataProtector(theirKey).Protect("their own", blob, erro)) << erro.toStdString();
    // The key, both folders above it and the home itself all go to uid 54321, so nothing on that
    // path belongs to root.
    for (const QString &p : {theirKey, QFileInfo(theirKey).path(), theirs + QStringLiteral(".config"), theirs})
        ASSERT_EQ(::lchown(QFile::encodeName(p).constData(), 54321, 54321), 0);
    QFile key(theirKey);
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    const QByteArray keyBefore = key.readAll();
    key.close();

    testsupport::SavedEnv home{"HOME"}, config{"XDG_CONFIG_HOME"}, ours{"VANTORA_CONFIG_DIR"};
    // A failed ASSERT returns from the test at once; the destructor clears the process-wide
    // override on that path too.
    struct TEntryBack
    {
        ~TEntryBack() { os::SetAccountHomeOverride(QString()); }
    } entryBack;
    ::unsetenv("VANTORA_CONFIG_DIR");
    // Stands for the home that the account database gives for root. The folder is not created
    // here, so protecting the password has to make it.
    os::SetAccountHomeOverride(entry);
    // In the first case HOME belongs to the other account, so the key goes under entry/. In the
    // second HOME is root's own folder and only XDG_CONFIG_HOME belongs to the other account, so
    // the key goes under mine/.config.
    const struct
    {
        const char *Name;
        QString Home, ConfigHome, RootsKey;
    } cases[] = {
        {"their HOME", theirs, QString(), entry + QStringLiteral(".config/vantora/dataprotect.key")},
        {"their XDG_CONFIG_HOME beside root's HOME", mine, theirs + QStringLiteral(".config"),
         mine + QStringLiteral(".config/vantora/dataprotect.key")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ::setenv("HOME", QFile::encodeName(c.Home).constData(), 1);
        // Unset rather than set to an empty text, so the first case runs with no XDG_CONFIG_HOME
        // at all.
        c.ConfigHome.isEmpty() ? ::unsetenv("XDG_CONFIG_HOME")
                               : ::setenv("XDG_CONFIG_HOME", QFile::encodeName(c.ConfigHome).constData(), 1);
        QString stored;
        ASSERT_TRUE(TAppHelperCfg::DBPwdProtect(QStringLiteral("root's password"), stored));
        QByteArray plain;
        // Failing with their key and succeeding with RootsKey together pin down which key file was
        // used; the round trip below would pass with either one.
        EXPECT_FALSE(os::DataProtector(theirKey).UnprotectText(stored, plain, erro));
        EXPECT_TRUE(os::DataProtector(c.RootsKey).UnprotectText(stored, plain, erro)) << erro.toStdString();
        EXPECT_EQ(TAppHelperCfg::DBPwdUnprotect(stored), QStringLiteral("root's password"));
    }
    // Bytes, owner and folder listing are compared separately: a rewritten key, a changed owner or
    // an extra file left beside it would each show up in a different check.
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    EXPECT_EQ(key.readAll(), keyBefore);
    EXPECT_EQ(QFileInfo(theirKey).ownerId(), 54321u);
    EXPECT_EQ(QDir(QFileInfo(theirKey).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("dataprotect.key")});
}
