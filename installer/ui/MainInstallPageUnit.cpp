// The wizard's progress page.
#include "installer/ui/MainInstallPageUnit.h"

#include "installer/ui/MainUnit.h"

#include <algorithm>

namespace mirnel {

using namespace mainunit;

// Shows a running job: slides with the title above, a progress bar and a status line below. Begin
// resets the bar, starts the slide timer and hooks the page into the application's status callback
// and the engine's progress sink. Both callbacks hold a pointer to this page, so End has to remove
// them before the page is destroyed. End leaves the timer running; StopSlides is the call that
// ends the slides.
TkvInstallPage::TkvInstallPage(TMain &aWizard)
    : TkvWizardPage(aWizard)
{
    pnlStepInstall = panel(&aWizard, QRect(1, 1, 518, 391));
    lblInstallBack = band(pnlStepInstall, 300, imgSlider);
    lblInstTitle = label(pnlStepInstall, QString(), QRect(0, 128, 518, 44), Qt::AlignCenter);
    setFontSize(lblInstTitle, 20, true);
    PBarBack = label(pnlStepInstall, QString(), QRect(30, 330, 458, 8));
    PBarBack->SetTransparent(false);
    PBar = label(pnlStepInstall, QString(), QRect(30, 330, 0, 8));
    PBar->SetTransparent(false);
    PBarHint = label(pnlStepInstall, QStringLiteral("0 %"), QRect(440, 308, 48, 20), Qt::AlignRight | Qt::AlignVCenter);
    lblInstallState = label(pnlStepInstall, QString(), QRect(30, 346, 458, 22));
    FProgress.SetTextFormat(QStringLiteral("#0 %"));
    FProgress.Init(PBar, PBarBack, PBarHint);
    connect(&tmrSlider, &QTimer::timeout, this, &TkvInstallPage::tmrSliderTimer);
}

void TkvInstallPage::ApplySkinColors(const TkvSkin &aSkin)
{
    setBackground(pnlStepInstall, aSkin.Form_font);
    lblInstallBack->SetColor(aSkin.Form_back);
    lblInstTitle->SetFontColor(aSkin.Form_font);
    for (TkvLabel *l : {lblInstallState, PBarHint})
        l->SetFontColor(aSkin.Form_back);
    // The track is the band's colour lightened by 150, so that the bar stands out on it.
    PBarBack->SetColor(TkvSkin::AdjustColor(aSkin.Form_back, 150));
    PBar->SetColor(aSkin.Button_defBack);
}

void TkvInstallPage::Show()
{
    TkvApp &app = App();
    lblInstTitle->setText(app.AppTitle);
    lblInstTitle->setVisible(app.AppInstalSliderUnshowAppTitle != QLatin1String("1"));
    Wizard().ShowPage(pnlStepInstall, TMain::pgInstall);
}

void TkvInstallPage::Begin()
{
    TkvApp &app = App();
    FSlideCount = sectionKeys(app, app.SlideSection()).size();
    FSlideIndex = 1;
    // Slides count from 1, so 0 matches none and forces ShowSlide to load the first one even on a
    // repeated run.
    FSlideShown = 0;
    ShowSlide();
    tmrSlider.start();
    lblInstallState->clear();
    FProgress.SetMax(100);
    FProgress.SetPosition(0);
    app.OnStatus = [this](const QString &aText) {
        lblInstallState->setText(aText);
    };
    Engine().SetProgressSink([this](int aPosition, int aMax) {
        // A total of 0 or less is raised to 1, so the bar never gets an empty range; the maximum
        // is set before the position that is measured against it.
        FProgress.SetMax(std::max(1, aMax));
        FProgress.SetPosition(aPosition);
    });
}

void TkvInstallPage::End()
{
    App().OnStatus = nullptr;
    Engine().SetProgressSink(nullptr);
}

void TkvInstallPage::StopSlides()
{
    tmrSlider.stop();
    FSlideIndex = 1;
}

void TkvInstallPage::tmrSliderTimer()
{
    // Three slides run 1, 2, 3, 1. With one slide or none the index stays at 1.
    FSlideIndex = FSlideIndex >= FSlideCount ? 1 : FSlideIndex + 1;
    ShowSlide();
}

void TkvInstallPage::ShowSlide()
{
    // Spares reloading the picture already on show, as happens at each tick with a single slide.
    if (FSlideIndex == FSlideShown)
        return;
    TkvApp &app = App();
    if (app.LoadImage(imgSlider, app.SlideSection(), app.SlideKey(FSlideIndex), true, false) && imgSlider->Loaded()) {
        lblInstallBack->SetTransparent(true);
        imgSlider->show();
        FSlideShown = FSlideIndex;
    } else {
        // A slide that fails to load sends the cycle back to the start. FSlideShown is left as it
        // was, so the failed slide doesn't count as shown.
        FSlideIndex = 1;
    }
    // Keeps the title in front of the slide picture.
    lblInstTitle->raise();
}

} // namespace mirnel
