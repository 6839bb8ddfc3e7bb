/*
 * Swaps the client's process-wide state for values of the test and puts it back afterwards. The
 * constructor points AppVar and the configuration names at the test's own and turns message boxes
 * into entries of Boxes, with QueryAnswer as the reply to questions. A derived fixture is built
 * after this and destroyed before it is undone, so its code can rely on AppVar throughout.
 */
#pragma once
// A program folder with the client's configuration file, a fresh settings object, the desktop's
// autostart folder inside it, and scripted message boxes.
#include "foundation/KvLibUtil.h"
#include "foundation/KvSkinUtil.h"
#include "sync/AppVariableUtil.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace windowstest {

class WindowsTest : public ::testing::Test
{
protected:
    WindowsTest()
    {
        vantora::ConfigFileName = QStringLiteral("VantoraConfig.ini");
        vantora::ConfigSection = QStringLiteral("ECPClient");
        vantora::AppVar = Var.get();
        ::setenv("XDG_CONFIG_HOME", QFile::encodeName(Dir.Path() + QStringLiteral("xdg")).constData(), 1);
        vantora::TkvLib::SetMsgBoxHandlers(
            [this](const QString &aMsg, const QString &aTitle) { Boxes << aTitle + QLatin1Char(':') + aMsg; },
            [this](const QString &aMsg, const QString &aTitle, const QString &) {
                // The question mark tells a question from a plain message, which is stored with a
                // colon.
                Boxes << aTitle + QLatin1Char('?') + aMsg;
                return QueryAnswer;
            });
        vantora::Skin().LoadSkin(QStringLiteral("skyblue"));
    }
    ~WindowsTest() override
    {
        vantora::TkvLib::SetMsgBoxHandlers(nullptr, nullptr);
        ::unsetenv("XDG_CONFIG_HOME");
        vantora::AppVar = nullptr;
        vantora::ConfigFileName = FSavedName;
        vantora::ConfigSection = FSavedSection;
        vantora::DetailLogSwitch = FDetail;
    }
    QString Stored(const QString &aSect, const QString &aKey) const
    {
        // The default tells a key that is absent from one stored empty.
        return vantora::TkvLib::IniRead(aSect, aKey, QStringLiteral("<none>")).toString();
    }
    QString Config() const { return Dir.ReadFile(QStringLiteral("VantoraConfig.ini")); }

    testsupport::TempProgramDir Dir;
    std::unique_ptr<vantora::TAppVar> Var = std::make_unique<vantora::TAppVar>();
    QStringList Boxes;
    bool QueryAnswer = true;

private:
    // Member initialisers run before the constructor's body, so these hold the values from before
    // the test.
    QString FSavedName = vantora::ConfigFileName;
    QString FSavedSection = vantora::ConfigSection;
    bool FDetail = vantora::DetailLogSwitch;
};

} // namespace windowstest
