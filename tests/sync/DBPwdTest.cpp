#include "CfgFixture.h"
#include "foundation/Base64Util.h"
#include "os/DataProtect.h"

#include <QDir>

using namespace vantora;
using namespace synctest;

namespace {

class DBPwdTest : public CfgTest
{
protected:
    DBPwdTest()
    {
        Var->SoftVer = Code;
        Var->DBMode = 0;
    }
    QString StoredPwd() const { return Stored(TAppHelperCfg::DBSection(Code), QStringLiteral("DBPwd")); }
    void StorePwd(const QString &aStored)
    {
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
    EXPECT_FALSE(Config().contains(Base64EncodeText(QStringLiteral("P@ss=密码;"))));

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
        Var->DBPwd = QStringLiteral("before");
        StorePwd(c);
        Cfg.CfgDBLoad();
        EXPECT_TRUE(Var->DBPwd.isEmpty());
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
    Dir.WriteFile(QStringLiteral("config"), "x");
    Var->DBPwd = QStringLiteral("new-secret");
    Var->DBHost = QStringLiteral("h2");
    Cfg.CfgDBSave();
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
