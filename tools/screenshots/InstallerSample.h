#pragma once
// A packed sample installer of the client (three selectable modules in two groups, a base
// library, slides, start and finish pictures, an agreement) and a scripted engine around the
// real TkvApp it opens, for the wizard's screenshots and tests.
#include "installer/ui/kvWizardEngine.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace mirnel::sample {

// The sample installer in a fresh folder; the resource reader and the installer root point at it
// until it is destroyed.
class TSampleInstaller
{
public:
    // aSkin: AppSkin of the configuration; aUninstaller packs it as an uninstaller.
    explicit TSampleInstaller(const QString &aSkin = QStringLiteral("skyblue"), bool aUninstaller = false,
                              const QString &aExtraConfig = QString());
    ~TSampleInstaller();
    bool Ok() const { return FOk; }
    const QString &Erro() const { return FErro; }
    QString Folder() const { return FDir.path() + QLatin1Char('/'); }
    // The local path of a Windows path under the sample's installer root.
    QString Local(const QString &aWindowsPath) const;

private:
    QTemporaryDir FDir;
    bool FOk = false;
    QString FErro;
};

// The answers of the engine's runs as a script says; everything else is the real TkvApp.
// It lists the interface's overrides as TkvAppWizardEngine does, each answered differently.
class TScriptedEngine : public TkvWizardEngine
{
public:
    TScriptedEngine();
    ~TScriptedEngine() override;
    TkvApp &App() override { return *FApp; }

    bool Installed = false;
    bool RunOk = true;
    QString RunErro;
    bool UpdateMode = false;
    // Status lines and progress steps a run reports, in order.
    QStringList RunStatus;
    // Shown configuration items, "item:<module>;itemtitle:<title>;cfg:<name>" = value.
    QList<QPair<QString, QString>> ConfigItems;
    QStringList FinishTasks; // "id=value"
    // What the wizard asked for, in order ("Run 0", "Write <cfg_name>=<text>", ...).
    QStringList Calls;

    bool ReadInstallLocation() override;
    bool IsModuleInstalled(const QString &aName) override;
    bool Run(int aMode, QString &aErro) override;
    bool IsUpdateMode() const override { return UpdateMode; }
    void SetProgressSink(std::function<void(int, int)> aSink) override { FProgress = std::move(aSink); }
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

    // Called in the middle of a run, with the progress page showing.
    std::function<void()> DuringRun;

private:
    std::unique_ptr<TkvApp> FApp;
    std::function<void(int, int)> FProgress;
    QStringList FPlaced;
};

} // namespace mirnel::sample
