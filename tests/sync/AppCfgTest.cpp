/*
 * Tests how the client's settings travel between the configuration file and the application
 * variables. Most cases write INI text, call a load or save of Cfg, and then compare the
 * variables, or the stored text through Stored and Config. The product code selects the DBConfig_
 * and CUSTConfig_ sections and the database mode (0 direct, 1 account server, 2 hosted), which in
 * turn decides the connection keys used. Cfg reaches the variables through the global AppVar, so a
 * test that replaces them must repoint it before the next call.
 */
#include "CfgFixture.h"
#include "foundation/Base64Util.h"
#include "os/DataProtect.h"
#include "tests/support/LogCapture.h"

#include <QDir>
#include <QSet>

using namespace vantora;
using namespace synctest;

TEST(SoftVerTable, KindsCodesAndDefaults)
{
    int kinds[3] = {0, 0, 0};
    QSet<QString> codes;
    for (const RSoftVerInfo &s : SoftVerInfos()) {
        // An assertion that stops the test, because dbMode indexes kinds on the next line and a
        // value outside 0 to 2 would write past the array.
        ASSERT_TRUE(s.dbMode >= 0 && s.dbMode <= 2);
        ++kinds[s.dbMode];
        EXPECT_EQ(s.code.size(), 5);
        EXPECT_NE(s.code, QStringLiteral("99999")); // the name of the common upgrade scripts
        EXPECT_FALSE(s.name.isEmpty());
        // Exactly the account-server products name a file of their own;
        // AccountServerDefaultsFromTheProductsOwnFile shows what is taken from it.
        EXPECT_EQ(s.dbMode == 1, !s.cfgFile.isEmpty());
        codes.insert(s.code);
    }
    // These counts pin the table: a product added to it needs its kind's number raised here.
    EXPECT_EQ(kinds[0], 3);
    EXPECT_EQ(kinds[1], 2);
    EXPECT_EQ(kinds[2], 1);
    // The set drops duplicates, so equal sizes mean that no two products share a code.
    EXPECT_EQ(codes.size(), SoftVerInfos().size());
    EXPECT_EQ(FindSoftVer(HostedCode())->defDBName, FindSoftVer(AccountCode(0))->defDBName);
}

// An unknown or empty code reports mode 0 just as a direct product does, but leaves SoftModel
// alone, so the mode by itself does not prove that the product is known.
TEST_F(CfgTest, ModeAndModelFollowTheProductKind)
{
    struct Case
    {
        QString code;
        int mode;
        int model; // -1: unchanged
    } cases[] = {
        {DirectCode(), 0, 1},  {DirectCode(false), 0, 1},        {AccountCode(0), 1, 2}, {AccountCode(1), 1, 2},
        {HostedCode(), 2, -1}, {QStringLiteral("12345"), 0, -1}, {QString(), 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(TAppHelperCfg::GetSoftDBMode(c.code), c.mode);
        // No product kind sets 3, so finding it afterwards shows that the model was not touched,
        // while 1 or 2 must come from the product check.
        Var->SoftModel = 3;
        Var->SoftVer = c.code;
        Cfg.OnSoftVerChanged();
        EXPECT_EQ(Var->SoftModel, c.model < 0 ? 3 : c.model);
    }
}

TEST_F(CfgTest, NoMainSectionGivesTheDefaults)
{
    // Each switch starts opposite to its expected default, and SoftId at 42, so the checks below
    // pass only if Init really sets them.
    DetailLogSwitch = false;
    NetLogSwitch = false;
    SampleLogSwitch = true;
    Cfg.SetSqlLog(true);
    Var->SoftId.SetValue(42);
    Cfg.Init();
    EXPECT_EQ(Var->SoftId.v(), 0);
    EXPECT_EQ(Var->Plat.id, 17);
    EXPECT_EQ(Var->Plat.title, QStringLiteral("微盟智慧零售"));
    // The platform is set up once, with the default id, even though no configuration names one.
    EXPECT_EQ(Cfg.PlatInits, 1);
    EXPECT_EQ(Cfg.PlatInitId, 17);
    EXPECT_TRUE(Cfg.PlatInitArgsBlank);
    EXPECT_TRUE(Var->SoftVer.isEmpty());
    EXPECT_TRUE(Var->AutoStart);
    EXPECT_TRUE(Var->IsDetailLog.v());
    EXPECT_TRUE(DetailLogSwitch);
    EXPECT_TRUE(NetLogSwitch);
    EXPECT_FALSE(SampleLogSwitch);
    EXPECT_FALSE(Cfg.SqlLog());
    EXPECT_EQ(Var->IsNewOrderTips.v(), 1);
    EXPECT_EQ(Var->PullItemWaitTime.v(), 3600);
    EXPECT_EQ(Var->PullOrderWaitTime.v(), 10);
    EXPECT_EQ(Var->PushItemStockWaitTime.v(), 20);
    EXPECT_TRUE(Var->IsAutoSendOrderToSoft.v());
    EXPECT_TRUE(Config().isEmpty()); // loading never writes
}

TEST_F(CfgTest, MainSectionLoadsAndSavesItsKeys)
{
    const QString code = AccountCode(0);
    // SoftModel=7 is a decoy that no product kind yields. The flags mix the spellings False,
    // false, 0, True and 1, which all have to be understood.
    WriteConfig(("[ECPClient]\nplat_id=16\nSoftVer=" + code.toUtf8() +
                 "\nSoftVerName=连锁\nSoftModel=7\nAutoStart=False\nIsNewOrderTips=0\n"
                 "IsDetailLog=false\nIsNetLog=0\nIsSampleLog=True\nIsSqlLog=1\n"));
    Cfg.CfgLoad();
    EXPECT_EQ(Var->Plat.id, 16);
    EXPECT_EQ(Var->Plat.title, QStringLiteral("微盟旺铺"));
    EXPECT_EQ(Cfg.PlatInitId, 16);
    EXPECT_EQ(Var->SoftVer, code);
    EXPECT_EQ(Var->SoftVerName, QStringLiteral("连锁"));
    EXPECT_EQ(Var->SoftModel, 2); // set from the product after the key was read
    EXPECT_EQ(Var->DBMode, 1);
    EXPECT_FALSE(Var->AutoStart);
    EXPECT_EQ(Var->IsNewOrderTips.v(), 0);
    EXPECT_FALSE(Var->IsDetailLog.v());
    EXPECT_FALSE(DetailLogSwitch);
    EXPECT_FALSE(NetLogSwitch);
    EXPECT_TRUE(SampleLogSwitch);
    EXPECT_TRUE(Cfg.SqlLog());

    // The model written is the one before this save's product check.
    Var->SoftVer = DirectCode();
    Var->IsDetailLog.SetValue(true);
    NetLogSwitch = true;
    // Saving carries IsDetailLog over into DetailLogSwitch. NetLogSwitch was changed in memory
    // only, and the file keeps the 0 it had.
    Cfg.CfgSave();
    EXPECT_TRUE(DetailLogSwitch);
    EXPECT_EQ(Stored(QStringLiteral("ECPClient"), QStringLiteral("SoftModel")), QStringLiteral("2"));
    // The file holds 2, from the account-server product that was loaded, while memory has already
    // moved on to 1 for the direct one.
    EXPECT_EQ(Var->SoftModel, 1);
    EXPECT_EQ(Stored(QStringLiteral("ECPClient"), QStringLiteral("plat_id")), QStringLiteral("16"));
    EXPECT_EQ(Stored(QStringLiteral("ECPClient"), QStringLiteral("AutoStart")), QStringLiteral("False"));
    EXPECT_EQ(Stored(QStringLiteral("ECPClient"), QStringLiteral("IsDetailLog")), QStringLiteral("True"));
    // Flags are written as True or False whatever spelling was read: this one came in as 1.
    EXPECT_EQ(Stored(QStringLiteral("ECPClient"), QStringLiteral("IsSqlLog")), QStringLiteral("True"));
    EXPECT_EQ(Stored(QStringLiteral("ECPClient"), QStringLiteral("IsNetLog")), QStringLiteral("0")); // never written
}

// Empty text counts as unconvertible, and blanks around a number are ignored. AutoStart defaults
// to true, so the rows with TRUE and -1 only rule out that these are read as false; the row with 0
// is the one that shows the key being read.
TEST_F(CfgTest, UnconvertibleValuesTakeTheDefault)
{
    struct Case
    {
        QByteArray text;
        int platId;
        bool autoStart;
    } cases[] = {
        {"plat_id=abc\nAutoStart=maybe\n", 17, true}, {"plat_id=\nAutoStart=\n", 17, true},
        {"plat_id= 16 \nAutoStart=TRUE\n", 16, true}, {"plat_id=16\nAutoStart=0\n", 16, false},
        {"plat_id=16\nAutoStart=-1\n", 16, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        WriteConfig("[ECPClient]\n" + c.text);
        Cfg.CfgLoad();
        EXPECT_EQ(Var->Plat.id, c.platId);
        EXPECT_EQ(Var->AutoStart, c.autoStart);
    }
}

TEST_F(CfgTest, WithoutAProductTheConnectionIsUntouchedAndTheBareCustSectionIsUsed)
{
    // Both sections carry the empty product code as their suffix. The first is a trap: had it been
    // read, DBHost would become "never". The second must be read, which the values 1 and 30 prove.
    WriteConfig("[DBConfig_]\nDBHost=never\n[CUSTConfig_]\nPullOrderFlag=1\nPullOrderWaitTime=30\n");
    Var->DBHost = QStringLiteral("kept");
    Var->DBMode = 2;
    Cfg.CfgLoad();
    EXPECT_EQ(Var->DBHost, QStringLiteral("kept"));
    EXPECT_EQ(Var->DBMode, 2);
    EXPECT_TRUE(Var->SvrHost.isEmpty());
    EXPECT_EQ(Var->PullOrderFlag.v(), 1);
    EXPECT_EQ(Var->PullOrderWaitTime.v(), 30);
}

TEST_F(CfgTest, DirectProductReadsItsKeysAndFillsTheDefaultDatabase)
{
    const QString withDef = DirectCode(true);
    const QString without = DirectCode(false);
    // The first section has an empty DBName, which must be filled from the product table; the
    // second names its own database, which must be kept.
    WriteConfig(("[DBConfig_" + withDef + "]\nDBHost=10.1.1.1,1444\nDBName=\n[DBConfig_" + without.toUtf8() +
                 "]\nDBUser=kv\nDBName=mine\n")
                    .toUtf8());
    Cfg.CfgDBLoad(withDef);
    EXPECT_EQ(Var->DBMode, 0);
    EXPECT_EQ(Var->DBHost, QStringLiteral("10.1.1.1,1444"));
    EXPECT_EQ(Var->DBUser, QStringLiteral("sa"));
    EXPECT_TRUE(Var->DBPwd.isEmpty());
    EXPECT_EQ(Var->DBName, FindSoftVer(withDef)->defDBName);
    EXPECT_EQ(Var->SvrHost, QStringLiteral("127.0.0.1"));

    Cfg.CfgDBLoad(without);
    EXPECT_EQ(Var->DBHost, QString());
    EXPECT_EQ(Var->DBUser, QStringLiteral("kv"));
    EXPECT_EQ(Var->DBName, QStringLiteral("mine"));
}

// The defaults that an account-server product takes from the back-office product's own file.
TEST_F(CfgTest, AccountServerDefaultsFromTheProductsOwnFile)
{
    const QString code = AccountCode(1);
    const QString own = FindSoftVer(code)->cfgFile;
    struct Case
    {
        const char *name;
        QByteArray config;  // lines of the DBConfig_ section
        QByteArray ownFile; // empty: no such file
        QString svrHost, dbHost, dbName;
    } cases[] = {
        {"address without port", "", "[app_env]\nServer_ip=192.168.1.20\ndatebase=shopdb\n", "127.0.0.1",
         "192.168.1.20,1433", "shopdb"},
        {"empty file section", "", "[other]\nx=1\n", "127.0.0.1", "127.0.0.1,1433", FindSoftVer(code)->defDBName},
        {"empty values count as missing", "", "[app_env]\nServer_ip=\nServer_port=\n", "127.0.0.1", "127.0.0.1,1433",
         FindSoftVer(code)->defDBName},
        {"address and port", "", "[APP_ENV]\nserver_ip=db.local\nServer_port=2433\n", "127.0.0.1", "db.local,2433",
         FindSoftVer(code)->defDBName},
        {"no own file", "", "", "127.0.0.1", "", FindSoftVer(code)->defDBName},
        {"server configured", "SvrHost=10.9.9.9\nSvrPort=9011\n", "[app_env]\nServer_ip=192.168.1.20\n", "10.9.9.9", "",
         FindSoftVer(code)->defDBName},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh variables for each case, so no value loaded by the one before can pass for a
        // default. The assignment destroys the old object, which is why AppVar is repointed at
        // once.
        Var = std::make_unique<TAppVar>();
        AppVar = Var.get();
        // Without this the case "no own file" would still find the file of an earlier case.
        QFile::remove(Dir.File(own));
        if (!c.ownFile.isEmpty())
            Dir.WriteFile(own, c.ownFile);
        WriteConfig("[DBConfig_" + code.toUtf8() + "]\n" + c.config);
        Cfg.CfgDBLoad(code);
        EXPECT_EQ(Var->DBMode, 1);
        EXPECT_EQ(Var->SvrHost, c.svrHost);
        EXPECT_EQ(Var->DBHost, c.dbHost);
        EXPECT_EQ(Var->DBName, c.dbName);
    }
}

TEST_F(CfgTest, HostedProductReadsItsKeys)
{
    const QString code = HostedCode();
    WriteConfig("[DBConfig_" + code.toUtf8() +
                "]\nSvrPort=9100\nCloudDBSoftId=88\nCloudDBRegName=某公司\nCloudDBName=c1\nCloudDBId=x9\n");
    Cfg.CfgDBLoad(code);
    EXPECT_EQ(Var->DBMode, 2);
    EXPECT_EQ(Var->SvrHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Var->SvrPort, 9100);
    EXPECT_EQ(Var->CloudDBSoftId, QStringLiteral("88"));
    EXPECT_EQ(Var->CloudDBRegName, QStringLiteral("某公司"));
    EXPECT_EQ(Var->CloudDBName, QStringLiteral("c1"));
    EXPECT_EQ(Var->CloudDBId, QStringLiteral("x9"));
    // The section has no such key, so 1 is what stands when it is missing.
    EXPECT_EQ(Var->CloudDBCloudRun, 1);
    EXPECT_EQ(Var->DBName, FindSoftVer(code)->defDBName);
}

TEST_F(CfgTest, SavingOneModeLeavesTheKeysOfTheOthers)
{
    const QString code = AccountCode(0);
    // These lines belong to the direct mode and must come through a save in account-server mode
    // unchanged.
    const QByteArray direct = "DBHost=h,1\nDBUser=u\nDBPwd=cHc=\nDBName=n\n";
    WriteConfig("[DBConfig_" + code.toUtf8() + "]\n" + direct);
    Var->SoftVer = code;
    Var->DBMode = 1;
    Var->SvrHost = QStringLiteral("10.0.0.1");
    Var->SvrPort = 9011;
    Var->SvrDBName = QStringLiteral("db1");
    Var->SvrDBTitle = QStringLiteral("总部");
    // Changed in memory only: mode 1 does not write DBHost and DBPwd, so neither value may reach
    // the file.
    Var->DBHost = QStringLiteral("changed");
    Var->DBPwd = QStringLiteral("changed");
    Cfg.CfgDBSave();
    // Comparing the whole file also catches extra, missing or reordered keys. The four server keys
    // are appended after the lines already there.
    EXPECT_EQ(Config(), QString::fromUtf8("[DBConfig_" + code.toUtf8() + "]\n" + direct +
                                          "SvrHost=10.0.0.1\nSvrPort=9011\nSvrDBName=db1\nSvrDBTitle=总部\n"));
}

TEST_F(CfgTest, CustSettingsRoundTripAndDefaultToTheCurrentValues)
{
    Var->SoftVer = DirectCode();
    Var->PullItemFlag.SetValue(1);
    Var->PushItemStockStore.SetValue(QStringLiteral("s1"));
    Var->IsAutoSendOrderToSoft.SetValue(false);
    // The current value serves as the default of each key, so loading from an empty section, even
    // twice, changes nothing.
    Cfg.CfgCustLoad(); // nothing stored: the values set stay
    Cfg.CfgCustLoad();
    EXPECT_EQ(Var->PullItemFlag.v(), 1);
    EXPECT_EQ(Var->PushItemStockStore.v(), QStringLiteral("s1"));
    EXPECT_FALSE(Var->IsAutoSendOrderToSoft.v());

    Var->PushItemStockExpStyle.SetValue(3);
    Var->PushItemStockExpValue.SetValue(0.85);
    Var->PushItemStockBranchStore.SetValue(QStringLiteral("仓库A"));
    Var->PushItemStockZeroFlag.SetValue(1);
    Cfg.CfgCustSave();
    const QString s = TAppHelperCfg::CustSection(Var->SoftVer);
    // The number is stored with a decimal point and without rounding noise, and loads back as the
    // same value below.
    EXPECT_EQ(Stored(s, QStringLiteral("PushItemStockExpValue")), QStringLiteral("0.85"));
    EXPECT_EQ(Stored(s, QStringLiteral("IsAutoSendOrderToSoft")), QStringLiteral("False"));

    // A second set of variables shows what really went through the file, as Var still holds the
    // values in memory.
    TAppVar fresh;
    AppVar = &fresh;
    Cfg.CfgCustLoad(); // SoftVer of the fresh object is empty: another section
    EXPECT_EQ(fresh.PullItemFlag.v(), 0);
    // With the product code set, the same load now finds the saved section, and PullItemFlag goes
    // from 0 to 1.
    fresh.SoftVer = Var->SoftVer;
    Cfg.CfgCustLoad();
    EXPECT_EQ(fresh.PullItemFlag.v(), 1);
    // The test never changed this one: its default was saved and loaded like the rest.
    EXPECT_EQ(fresh.PullItemWaitTime.v(), 3600);
    EXPECT_FALSE(fresh.IsAutoSendOrderToSoft.v());
    EXPECT_EQ(fresh.PushItemStockStore.v(), QStringLiteral("s1"));
    EXPECT_EQ(fresh.PushItemStockBranchStore.v(), QStringLiteral("仓库A"));
    EXPECT_EQ(fresh.PushItemStockExpStyle.v(), 3);
    EXPECT_DOUBLE_EQ(fresh.PushItemStockExpValue.v(), 0.85);
    EXPECT_EQ(fresh.PushItemStockZeroFlag.v(), 1);
}

TEST_F(CfgTest, CustKeyThatDoesNotConvertKeepsTheCurrentValue)
{
    Var->SoftVer = DirectCode();
    // A comma is not taken as a decimal point, and "1,5" is not cut to 1 either: the whole value
    // is refused.
    WriteConfig("[CUSTConfig_" + Var->SoftVer.toUtf8() +
                "]\nPullItemWaitTime=soon\nPushItemStockExpValue=1,5\nIsAutoSendOrderToSoft=perhaps\n");
    // 99 differs from the usual 3600, which tells keeping the current value apart from falling
    // back to the default. In the main section a bad value does take the default.
    Var->PullItemWaitTime.SetValue(99);
    Var->PushItemStockExpValue.SetValue(2.5);
    Cfg.CfgCustLoad();
    EXPECT_EQ(Var->PullItemWaitTime.v(), 99);
    EXPECT_DOUBLE_EQ(Var->PushItemStockExpValue.v(), 2.5);
    EXPECT_TRUE(Var->IsAutoSendOrderToSoft.v());
}

// Root writes through any mode in CI: the file that cannot be written is one whose folder is a
// regular file, and the value it cannot take is one with a line break.
TEST_F(CfgTest, SavesSayWhenTheFileDidNotTakeEveryValue)
{
    // The three saves report separately. A path that cannot be created fails them all, but the
    // line break sits in SoftVerName, which only CfgSave writes, so the other two still succeed.
    const struct
    {
        const char *Name;
        QString FileName;
        QString SoftVerName;
        bool Main, DB, Cust; // what CfgSave, CfgDBSave and CfgCustSave report
    } cases[] = {
        {"writable", QStringLiteral("VantoraConfig.ini"), QStringLiteral("连锁"), true, true, true},
        {"folder is a file", QStringLiteral("blocker/VantoraConfig.ini"), QStringLiteral("连锁"), false, false, false},
        {"value with a line break", QStringLiteral("VantoraConfig.ini"), QStringLiteral("连锁\n[x]"), false, true,
         true},
    };
    Dir.WriteFile(QStringLiteral("blocker"), "not a folder");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Emptied for each case, so a DBHost found afterwards was written by this case and not by
        // the one before.
        Dir.WriteFile(QStringLiteral("VantoraConfig.ini"), QByteArray());
        testsupport::LogCapture log;
        ConfigFileName = c.FileName;
        Var->SoftVer = DirectCode();
        Var->SoftVerName = c.SoftVerName;
        // Set back each time so that the 1 expected below shows the product check ran in this
        // case, also when the writes failed.
        Var->SoftModel = 3;
        Var->DBHost = QStringLiteral("10.8.0.12,1433");
        Var->DBPwd = QStringLiteral("Pw-9d2f!");
        EXPECT_EQ(Cfg.CfgSave(), c.Main);
        EXPECT_EQ(Cfg.CfgDBSave(), c.DB);
        EXPECT_EQ(Cfg.CfgCustSave(), c.Cust);
        EXPECT_EQ(Var->SoftModel, 1); // the product check still follows the writes
        // A key that fails stops none of the others.
        if (c.DB) {
            EXPECT_EQ(Stored(TAppHelperCfg::DBSection(DirectCode()), QStringLiteral("DBHost")),
                      QStringLiteral("10.8.0.12,1433"));
        }
        // The password must stay out of the log in every case, including those where saving it
        // fails.
        EXPECT_FALSE(log.Text().contains(QStringLiteral("Pw-9d2f!")));
    }
}
