#pragma once
// What the wizard asks of the engine beyond what TkvApp's start-up offers: the recorded
// installation, the four runs, the configuration items, the finish tasks and the self-removal.
// The wizard holds the engine through this so that it only shows what the engine reports;
// TkvAppWizardEngine forwards to TkvApp.
#include "installer/AppUtil.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace mirnel {

class TkvWizardEngine
{
public:
    virtual ~TkvWizardEngine() = default;
    virtual TkvApp &App() = 0;

    virtual bool ReadInstallLocation() = 0;
    virtual bool IsModuleInstalled(const QString &aName) = 0;
    // aMode TkvApp::TMode: DoInstall (mode 0), DoChange, DoRepair or DoUninstall.
    virtual bool Run(int aMode, QString &aErro) = 0;
    // Chosen by the install run when the main program runs (the upgrade-in-place offer).
    virtual bool IsUpdateMode() const = 0;
    // The progress bar's position and maximum as the run reports them.
    virtual void SetProgressSink(std::function<void(int aPosition, int aMax)> aSink) = 0;
    virtual void SetShortcutOptions(bool aDesktop, bool aStartMenu) = 0;

    virtual int LoadConfigItems() = 0;
    // The first shown item not yet placed on a page, marked as placed now; false when none is left.
    virtual bool NextConfigPage(QString &aName, QString &aValue) = 0;
    // The next shown item of that module not yet placed on a page, marked as placed now; false when
    // the module has none left.
    virtual bool NextConfigItemOf(const QString &aModule, QString &aName, QString &aValue) = 0;
    virtual void ReadConfigItem(const QString &aValue, const QString &aDefault, QString &aResult) = 0;
    virtual void WriteConfigItem(const QString &aValue, const QString &aEntered) = 0;
    virtual void WriteHiddenConfigItems() = 0;

    // The finish tasks of the mode fitting the bitness, "id=value", each with is_select set
    // from is_def_select.
    virtual QStringList LoadFinishTasks(int aMode) = 0;
    virtual void SelectFinishTask(const QString &aId, bool aSelected) = 0;
    virtual bool RunFinishTasks(int aMode) = 0;
    virtual bool RestartUpgradeService() = 0;
    virtual void SelfDelete(bool aComplete) = 0;
};

// The engine of the running installer: a TkvApp made at creation and freed with it.
class TkvAppWizardEngine : public TkvWizardEngine
{
public:
    TkvAppWizardEngine();
    ~TkvAppWizardEngine() override;
    TkvApp &App() override { return *FApp; }

    bool ReadInstallLocation() override;
    bool IsModuleInstalled(const QString &aName) override;
    bool Run(int aMode, QString &aErro) override;
    bool IsUpdateMode() const override;
    void SetProgressSink(std::function<void(int aPosition, int aMax)> aSink) override;
    void SetShortcutOptions(bool aDesktop, bool aStartMenu) override;
    int LoadConfigItems() override;
    bool NextConfigPage(QString &aName, QString &aValue) override;
    bool NextConfigItemOf(const QString &aModule, QString &aName, QString &aValue) override;
    void ReadConfigItem(const QString &aValue, const QString &aDefault, QString &aResult) override;
    void WriteConfigItem(const QString &aValue, const QString &aEntered) override;
    void WriteHiddenConfigItems() override;
    QStringList LoadFinishTasks(int aMode) override;
    void SelectFinishTask(const QString &aId, bool aSelected) override;
    bool RunFinishTasks(int aMode) override;
    bool RestartUpgradeService() override;
    void SelfDelete(bool aComplete) override;

private:
    std::unique_ptr<TkvApp> FApp;
};

} // namespace mirnel
