/*
 * Forwards the wizard's requests to the one TkvApp it owns, and does work of its own for
 * configuration items and finish tasks. Both are kept in the TkvApp as "key=value" strings whose
 * values carry tags, and a state change is written back into the string itself. LoadFinishTasks
 * therefore has to come before SelectFinishTask, which edits the list it built.
 */
#include "installer/ui/kvWizardEngine.h"

#include "installer/kvFieldHelpers.h"

namespace mirnel {

using detail::KeyOf;
using detail::Tag;
using detail::ValueOf;

TkvAppWizardEngine::TkvAppWizardEngine()
    : FApp(std::make_unique<TkvApp>())
{}

TkvAppWizardEngine::~TkvAppWizardEngine() = default;

bool TkvAppWizardEngine::ReadInstallLocation()
{
    return FApp->ReadInstallLocation();
}

bool TkvAppWizardEngine::IsModuleInstalled(const QString &aName)
{
    return FApp->IsModuleInstalled(aName);
}

bool TkvAppWizardEngine::Run(int aMode, QString &aErro)
{
    switch (aMode) {
    case TkvApp::mChange:
        return FApp->DoChange(aErro);
    case TkvApp::mRepair:
        return FApp->DoRepair(aErro);
    case TkvApp::mUninstall:
        return FApp->DoUninstall(aErro);
    // Any mode other than the three above runs an installation, and mInstall is passed on instead
    // of the received number.
    default:
        return FApp->DoInstall(aErro, TkvApp::mInstall);
    }
}

bool TkvAppWizardEngine::IsUpdateMode() const
{
    return FApp->UpdateMode;
}

void TkvAppWizardEngine::SetProgressSink(std::function<void(int, int)> aSink)
{
    FApp->OnProgress = std::move(aSink);
}

void TkvAppWizardEngine::SetShortcutOptions(bool aDesktop, bool aStartMenu)
{
    FApp->DesktopOption = aDesktop;
    FApp->StartMenuOption = aStartMenu;
}

int TkvAppWizardEngine::LoadConfigItems()
{
    return FApp->LoadConfigItems();
}

bool TkvAppWizardEngine::NextConfigPage(QString &aName, QString &aValue)
{
    return FApp->NextConfigPage(aName, aValue);
}

bool TkvAppWizardEngine::NextConfigItemOf(const QString &aModule, QString &aName, QString &aValue)
{
    // The closing semicolon keeps a name from matching a longer one: "item:core;" does not match
    // an item of module "core2".
    const QString head = QStringLiteral("item:") + aModule + QLatin1Char(';');
    // By reference, because the placed mark is written into the list's own string.
    for (QString &item : FApp->ShownConfigItems) {
        const QString value = ValueOf(item);
        if (!item.startsWith(head) || Tag(value, "cfg_value_tag:") == QLatin1String("1"))
            continue;
        aName = KeyOf(item);
        aValue = value;
        // The mark goes into the list only; aValue keeps the value as it was before. The next call
        // skips this item, so repeated calls walk through the module.
        item =
            aName + QLatin1Char('=') + TkvLib::SetTagStr(value, QStringLiteral("cfg_value_tag:"), QStringLiteral("1"));
        return true;
    }
    // Neither aName nor aValue has been touched here.
    return false;
}

void TkvAppWizardEngine::ReadConfigItem(const QString &aValue, const QString &aDefault, QString &aResult)
{
    FApp->ReadConfigItem(aValue, aDefault, aResult);
}

void TkvAppWizardEngine::WriteConfigItem(const QString &aValue, const QString &aEntered)
{
    FApp->WriteConfigItem(aValue, aEntered);
}

void TkvAppWizardEngine::WriteHiddenConfigItems()
{
    FApp->WriteHiddenConfigItems();
}

QStringList TkvAppWizardEngine::LoadFinishTasks(int)
{
    // The finish sections: those of the selected modules in [module] order, then the common one.
    FApp->FinishTasks.clear();
    // Clearing first keeps a repeated call from listing tasks twice.
    for (const QString &line : FApp->Modules)
        if (Tag(ValueOf(line), "setup:") == QLatin1String("1"))
            FApp->LoadFinishTasks(KeyOf(line));
    FApp->LoadFinishTasks(QString());
    // The caller gets its own copy, so a choice made by the user reaches the engine only through
    // SelectFinishTask.
    return FApp->FinishTasks;
}

void TkvAppWizardEngine::SelectFinishTask(const QString &aId, bool aSelected)
{
    // Every task with this id is changed; an unknown id changes nothing.
    for (QString &task : FApp->FinishTasks)
        if (KeyOf(task) == aId)
            task = aId + QLatin1Char('=') +
                   TkvLib::SetTagStr(ValueOf(task), QStringLiteral("is_select:"),
                                     aSelected ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TkvAppWizardEngine::RunFinishTasks(int aMode)
{
    return FApp->RunFinishTasks(aMode);
}

bool TkvAppWizardEngine::RestartUpgradeService()
{
    return FApp->RestartUpgradeService();
}

void TkvAppWizardEngine::SelfDelete(bool aComplete)
{
    FApp->SelfDelete(aComplete);
}

} // namespace mirnel
