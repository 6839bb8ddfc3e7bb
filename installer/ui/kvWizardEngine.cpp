#include "installer/ui/kvWizardEngine.h"

namespace mirnel {

namespace {
// The runs of the engine are not part of this build yet; the wizard reports it like a failed run.
QString notAvailable()
{
    return QStringLiteral("安装引擎未提供此操作");
}
} // namespace

TkvAppWizardEngine::TkvAppWizardEngine()
    : FApp(std::make_unique<TkvApp>())
{
}

TkvAppWizardEngine::~TkvAppWizardEngine() = default;

bool TkvAppWizardEngine::ReadInstallLocation() { return false; }
bool TkvAppWizardEngine::IsModuleInstalled(const QString &) { return true; }
bool TkvAppWizardEngine::Run(int, QString &aErro)
{
    aErro = notAvailable();
    return false;
}
bool TkvAppWizardEngine::IsUpdateMode() const { return false; }
void TkvAppWizardEngine::SetProgressSink(std::function<void(int, int)>) {}
void TkvAppWizardEngine::SetShortcutOptions(bool, bool) {}
int TkvAppWizardEngine::LoadConfigItems() { return 0; }
bool TkvAppWizardEngine::NextConfigPage(QString &, QString &) { return false; }
void TkvAppWizardEngine::MarkConfigItemPlaced(const QString &) {}
void TkvAppWizardEngine::ReadConfigItem(const QString &, const QString &aDefault, QString &aResult)
{
    aResult = aDefault;
}
void TkvAppWizardEngine::WriteConfigItem(const QString &, const QString &) {}
void TkvAppWizardEngine::WriteHiddenConfigItems() {}
QStringList TkvAppWizardEngine::LoadFinishTasks(int) { return {}; }
void TkvAppWizardEngine::SelectFinishTask(const QString &, bool) {}
bool TkvAppWizardEngine::RunFinishTasks(int) { return false; }
bool TkvAppWizardEngine::RestartUpgradeService() { return true; }
void TkvAppWizardEngine::SelfDelete(bool) {}

} // namespace mirnel
