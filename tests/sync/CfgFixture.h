/*
 * Gives configuration tests a temporary program folder, a TAppVar of their own and a TAppHelperCfg
 * whose platform set-up is only recorded. CfgTest points the module's globals at these for the
 * length of one test. WriteConfig and Config work on the file's text, while Stored reads one key
 * through IniRead, so a test can check both views.
 */
#pragma once
#include "foundation/KvLibUtil.h"
#include "foundation/KvNetUtil.h"
#include "sync/AppHelperCfgUtil.h"
#include "sync/DMUnit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace synctest {

// The configuration operations with the platform set-up recorded instead of run.
class TRecordingCfg : public vantora::TAppHelperCfg
{
public:
    int ECPPlatInit(int aPlatId, qint64 aBusinessId, const QString &aAccessToken, const QString &aRefreshToken,
                    QString &aErro) override
    {
        ++PlatInits;
        PlatInitId = aPlatId;
        // Only whether all three were blank is kept, not their values, so one flag answers for the
        // whole argument list.
        PlatInitArgsBlank = aBusinessId == 0 && aAccessToken.isEmpty() && aRefreshToken.isEmpty();
        aErro = QStringLiteral("未知网店平台");
        return 0;
    }
    bool SqlLog() const { return GetSqlLogSwitch(); }
    void SetSqlLog(bool aOn) { SetSqlLogSwitch(aOn); }

    int PlatInits = 0;
    int PlatInitId = 0;
    bool PlatInitArgsBlank = false;
};

// A program folder with the client's configuration file name and main section, a fresh AppVar,
// and the module switches put back afterwards.
class CfgTest : public ::testing::Test
{
protected:
    CfgTest()
    {
        vantora::ConfigFileName = QStringLiteral("VantoraConfig.ini");
        vantora::ConfigSection = QStringLiteral("ECPClient");
        vantora::AppVar = Var.get();
    }
    ~CfgTest() override
    {
        // Var is destroyed after this body, so the global pointer is cleared while its target
        // still exists.
        vantora::AppVar = nullptr;
        vantora::ConfigFileName = FSavedName;
        vantora::ConfigSection = FSavedSection;
        vantora::DetailLogSwitch = FDetail;
        vantora::NetLogSwitch = FNet;
        vantora::SampleLogSwitch = FSample;
        vantora::SqlLogSwitch = FSql;
    }
    void WriteConfig(const QByteArray &aText) { Dir.WriteFile(QStringLiteral("VantoraConfig.ini"), aText); }
    QString Config() const { return Dir.ReadFile(QStringLiteral("VantoraConfig.ini")); }
    QString Stored(const QString &aSect, const QString &aKey) const
    {
        return vantora::TkvLib::IniRead(aSect, aKey, QStringLiteral("<none>")).toString();
    }

    testsupport::TempProgramDir Dir;
    std::unique_ptr<vantora::TAppVar> Var = std::make_unique<vantora::TAppVar>();
    TRecordingCfg Cfg;

private:
    // These initialisers run before the constructor's body, so they hold the values from before it
    // overwrites the names; moving the assignments into an initialiser above them would save the
    // test's own names.
    QString FSavedName = vantora::ConfigFileName;
    QString FSavedSection = vantora::ConfigSection;
    bool FDetail = vantora::DetailLogSwitch;
    bool FNet = vantora::NetLogSwitch;
    bool FSample = vantora::SampleLogSwitch;
    bool FSql = vantora::SqlLogSwitch;
};

// Codes of the product table by kind.
QString DirectCode(bool aWithDefDB = true);
QString AccountCode(int aIndex = 0);
QString HostedCode();

} // namespace synctest
