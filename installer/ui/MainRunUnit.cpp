// The wizard window's runs: from the start or module page through the progress page to the
// configuration pages or the finish page.
#include "installer/ui/MainUnit.h"

#include "installer/kvFieldHelpers.h"
#include "installer/kvLangUtil.h"
#include "installer/kvWinVersionUtils.h"
#include "installer/ui/MainUnitParts.h"

#include <algorithm>
#include <exception>

namespace mirnel {

using namespace mainunit;

// --- module page -------------------------------------------------------------------------------

// The [module] line's setup field, in the engine's list and in its configuration.
void TMain::SetModuleSetup(int aLine, bool aSetup)
{
    TkvApp &app = App();
    const QString name = detail::KeyOf(app.Modules[aLine]);
    const QString value =
        setTag(detail::ValueOf(app.Modules[aLine]), "setup", aSetup ? QStringLiteral("1") : QStringLiteral("0"));
    // The line is replaced in place, so the indexes kept by the module page and in the choices
    // stay good. List and configuration are written together so that they do not disagree about
    // the module.
    app.Modules[aLine] = name + QLatin1Char('=') + value;
    app.Ini()->WriteString(QStringLiteral("module"), name, value);
}

// --- runs --------------------------------------------------------------------------------------

void TMain::StartRun(int aMode)
{
    // A second call during a run ends here, before it can change the mode or the setup fields the
    // engine is working with.
    if (FRunning)
        return;
    TkvApp &app = App();
    const QString failText = T(ModeKey(aMode) + QStringLiteral(",IDS_FIALED"));
    if (aMode == TkvApp::mInstall) {
        // An empty requirement fits every system. Otherwise one entry of the comma-separated list
        // must equal the system's name, apart from case and outer blanks. A mismatch only asks,
        // and the install goes on after a yes.
        if (!app.AppSysRequire.isEmpty()) {
            const QString kind = TkvLib::GetWinVerName();
            const QStringList kinds = app.AppSysRequire.split(QLatin1Char(','), Qt::SkipEmptyParts);
            const bool fits = std::any_of(kinds.cbegin(), kinds.cend(), [&](const QString &k) {
                return k.trimmed().compare(kind, Qt::CaseInsensitive) == 0;
            });
            if (!fits && TkvLib::MsgQuery(T(QStringLiteral("IDS_MSG_INSTALLSYSREQUIRE")) + QStringLiteral("\r\n") +
                                              T(QStringLiteral("IDS_CURRSYSTEM")) + QStringLiteral("：") + kind +
                                              QStringLiteral("\r\n") + T(QStringLiteral("IDS_SYSREQUIRE")) +
                                              QStringLiteral("：") + app.AppSysRequire,
                                          T(QStringLiteral("IDS_DAILOG_QUERY"))) != TkvLib::IDYES)
                return;
        }
        // Taken before the setup fields are touched, so a refused folder leaves them as they were.
        if (!TakeInstallPath())
            return;
    }
    // Ticks from the module page win, in each mode. Without them only a repair works out the
    // fields itself; the other modes run with those the lines already have.
    if (FChoices.Modules) {
        for (const auto &[line, ticked] : *FChoices.Modules)
            SetModuleSetup(line, ticked);
        if (FChoices.Modules->isEmpty()) {
            TkvLib::MsgBox(F(QStringLiteral("IDS_PLEASESELECTITEM"), {T(ModeKey(aMode))}),
                           T(QStringLiteral("IDS_DAILOG_MESSAGE")));
            return;
        }
    } else if (aMode == TkvApp::mRepair) {
        // Repair puts back what is recorded; the always-installed modules come along.
        for (int i = 0; i < app.Modules.size(); ++i)
            SetModuleSetup(i, detail::Tag(detail::ValueOf(app.Modules[i]), "can_select:") != QLatin1String("1") ||
                                  FEngine->IsModuleInstalled(detail::KeyOf(app.Modules[i])));
    }
    // The mode is set once all questions that can still stop the run are over, and before the
    // configuration items are loaded.
    app.Mode = aMode;
    // The finish page's removal of the folder is also recorded by the run, for a killed one.
    app.CompleteUninstall = aMode == TkvApp::mUninstall && FStartedAsUninstaller && FChoices.CompleteUninstall;
    if (aMode != TkvApp::mUninstall)
        FEngine->LoadConfigItems();
    StartPage->SetOptionVisible(false);

    // Progress page.
    InstallPage->Show();
    // Closing is barred until the engine returns; the line after the try block allows it again on
    // every outcome.
    lblClose->setEnabled(false);
    InstallPage->Begin();
    FEngine->SetShortcutOptions(FChoices.DesktopShortcut, FChoices.StartMenuShortcut);

    FRunning = true;
    QString erro;
    bool ok = false;
    bool raised = false;
    // Nothing may escape from here: the steps below must run even after an exception, or the
    // window would stay marked as running with its close button off.
    try {
        ok = FEngine->Run(aMode, erro);
    } catch (const std::exception &e) {
        raised = true;
        erro = QString::fromUtf8(e.what());
    } catch (...) {
        raised = true;
        erro = QStringLiteral("未知错误");
    }
    FRunning = false;
    InstallPage->End();
    lblClose->setEnabled(true);

    // An exception is kept apart from a plain failure. An uninstall that throws goes back to the
    // start page, while one that returns false closes the window.
    if (raised) {
        TkvLib::MsgBox(failText + QStringLiteral(":") + erro, KMsgTitle);
        ShowStartPage();
        return;
    }
    // Only a fresh install goes on to the configuration pages. An install in update mode, like a
    // change, repair or uninstall, goes straight to the finish page.
    if (aMode == TkvApp::mInstall) {
        if (!ok) {
            TkvLib::MsgBox(failText + QStringLiteral(":") + erro, T(QStringLiteral("IDS_DAILOG_MESSAGE")));
            ShowStartPage();
        } else if (FEngine->IsUpdateMode()) {
            FinishPage->Show();
        } else {
            ShowConfigOrFinish();
        }
        return;
    }
    if (ok) {
        FinishPage->Show();
        return;
    }
    TkvLib::MsgBox(failText + QStringLiteral(":") + erro, KMsgTitle);
    if (aMode == TkvApp::mUninstall)
        close();
    else
        ShowStartPage();
}

// --- configuration pages -----------------------------------------------------------------------

void TMain::ShowConfigOrFinish()
{
    // False means that no configuration page was put up. The hidden items are then written here,
    // before the finish page; otherwise the configuration page has control from now on.
    if (!ConfigPage->Show()) {
        FEngine->WriteHiddenConfigItems();
        FinishPage->Show();
    }
}

} // namespace mirnel
