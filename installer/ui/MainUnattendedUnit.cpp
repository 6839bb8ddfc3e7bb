// The wizard window's unattended run: it clicks the window's own buttons as a user would.
#include "installer/ui/MainUnit.h"

#include "installer/kvLangUtil.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <cstdio>

namespace mirnel {

using namespace mainunit;

// --- unattended runs ---------------------------------------------------------------------------

bool TUnattended::Parse(const QStringList &aArgs, TUnattended &aResult, QString &aErro)
{
    // The position in this list becomes Mode, which RunUnattended compares with TkvApp's mode
    // constants, so the order must follow their values. The arguments come without the program
    // name: the first must be --unattended.
    static const QStringList modes = {QStringLiteral("install"), QStringLiteral("change"), QStringLiteral("repair"),
                                      QStringLiteral("uninstall")};
    aResult = TUnattended();
    if (aArgs.size() < 2 || aArgs.at(0) != QLatin1String("--unattended") || !modes.contains(aArgs.at(1))) {
        aErro = QStringLiteral(
            "usage: --unattended install|change|repair|uninstall [--select <module>=0|1]... [--complete]");
        return false;
    }
    aResult.Mode = int(modes.indexOf(aArgs.at(1)));
    for (int i = 2; i < aArgs.size(); ++i) {
        const QString &a = aArgs.at(i);
        if (a == QLatin1String("--complete")) {
            // A switch without a value; RunUnattended looks at it in the uninstaller only.
            aResult.Complete = true;
        } else if (a == QLatin1String("--select") && i + 1 < aArgs.size() &&
                   QRegularExpression(QStringLiteral("^[^=]+=[01]$")).match(aArgs.at(i + 1)).hasMatch()) {
            // The pattern allows exactly one equals sign with 0 or 1 behind it, so "Editor=1"
            // becomes ("Editor", true). The ++i consumes the value; a --select without a
            // well-formed value falls to the error below.
            const QString v = aArgs.at(++i);
            aResult.Modules << qMakePair(v.section(QLatin1Char('='), 0, 0), v.endsWith(QLatin1Char('1')));
        } else {
            aErro = QStringLiteral("unknown argument: ") + a;
            return false;
        }
    }
    return true;
}

void TMain::SetUnattended(const TUnattended &aRun)
{
    FUnattended = aRun;
    FUnattendedAnswers = true;
    // Nobody is there to answer: a box is written to standard error, a question answered No.
    TkvLib::SetMsgBoxHandler([this](const QString &aText, const QString &aCaption, int aFlags) {
        // Kept as well as printed, because EndUnattended falls back on it when a run stops without
        // a reason of its own.
        FUnattendedBox = aCaption + QStringLiteral("：") + aText;
        std::fprintf(stderr, "Mirnel: %s\n", FUnattendedBox.toUtf8().constData());
        // The low four bits hold the box's button set: 0 is a lone OK button and is answered 1
        // (OK), anything else gets No.
        return (aFlags & 0x0F) == 0 ? 1 : TkvLib::IDNO;
    });
}

void TMain::EndUnattended(int aCode, const QString &aWhy)
{
    if (aCode != 0)
        std::fprintf(stderr, "Mirnel: %s\n", (aWhy.isEmpty() ? FUnattendedBox : aWhy).toUtf8().constData());
    // The handler set by SetUnattended stays in place, so a box raised while closing still cannot
    // wait for a user. The window's destructor removes it.
    FUnattended.reset();
    close();
    QCoreApplication::exit(aCode);
}

void TMain::RunUnattended()
{
    if (!FUnattended)
        return;
    // A copy, since EndUnattended resets the member.
    const TUnattended run = *FUnattended;
    TkvLabel *button = nullptr;
    switch (run.Mode) {
    case TkvApp::mInstall:
        // In the uninstaller this same button starts the uninstall, so an install request must not
        // reach it.
        button = FStartedAsUninstaller ? nullptr : StartPage->btnStart;
        break;
    case TkvApp::mChange:
        button = StartPage->btnEdit;
        break;
    case TkvApp::mRepair:
        button = StartPage->btnRepair;
        break;
    default:
        button = FStartedAsUninstaller ? StartPage->btnStart : StartPage->btnUnInstall;
        break;
    }
    // isHidden tells whether the button itself was hidden, whatever its parents do, and so whether
    // the page offers this run.
    if (!button || button->isHidden() || !button->isEnabled()) {
        EndUnattended(1, QStringLiteral("this run is not offered here: ") + QString::number(run.Mode));
        return;
    }
    if (FStartedAsUninstaller && !StartPage->chkUninstDeepness.Chk->isHidden())
        StartPage->chkUninstDeepness.SetTicked(run.Complete);
    // An older box must not be reported as the reason for this run's failure.
    FUnattendedBox.clear();
    if (button == StartPage->btnStart)
        StartPage->btnStartClick();
    else if (button == StartPage->btnEdit)
        StartPage->btnEditClick();
    else if (button == StartPage->btnRepair)
        StartPage->btnRepairClick();
    else
        StartPage->btnUnInstallClick();
    // The click handlers are called directly, so FPage already shows where the click led.
    if (FPage == pgItems) {
        for (const auto &m : run.Modules) {
            // Module names are matched against the tooltips of the ten rows, ignoring case and
            // skipping hidden rows. Reaching 10 means no row matched; the bound is tested first so
            // that lblItem[10] is never read.
            int i = 0;
            while (i < 10 && (ItemsPage->lblItem[i]->isHidden() ||
                              ItemsPage->lblItem[i]->toolTip().compare(m.first, Qt::CaseInsensitive) != 0))
                ++i;
            if (i == 10) {
                EndUnattended(1, QStringLiteral("no such module on the module page: ") + m.first);
                return;
            }
            ItemsPage->chkItem[i].SetTicked(m.second);
        }
        ItemsPage->btnItemsNextClick();
    }
    // The configuration pages keep what they show.
    while (FPage == pgConfig) {
        // One configuration page can follow another while FPage stays pgConfig, so the texts show
        // whether Next led anywhere. Unchanged texts mean the page refused, and without this test
        // the loop would never end.
        const QString before = ConfigPage->lblICfgTitle->text() + ConfigPage->lblICfgItem[0]->text();
        ConfigPage->btnICFGNextClick();
        if (FPage == pgConfig && ConfigPage->lblICfgTitle->text() + ConfigPage->lblICfgItem[0]->text() == before) {
            EndUnattended(1, QString());
            return;
        }
    }
    if (FPage != pgFinish) {
        EndUnattended(1, QString());
        return;
    }
    FinishPage->btnFinishClick();
    EndUnattended(0, QString());
}

} // namespace mirnel
