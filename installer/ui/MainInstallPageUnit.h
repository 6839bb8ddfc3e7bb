#pragma once
// The wizard's progress page: the slides, the progress bar and the engine's status line of a run.
#include "installer/ui/MainUnitParts.h"
#include "updater/ui/kvProgressBarUtil.h"

#include <QTimer>

namespace mirnel {

class TkvInstallPage : public TkvWizardPage
{
public:
    explicit TkvInstallPage(TMain &aWizard);
    void ApplySkinColors(const TkvSkin &aSkin) override;
    void Show();
    // From the first slide on, with the engine's status and progress shown here until End.
    void Begin();
    void End();
    // The next run starts from the first slide.
    void StopSlides();
    void tmrSliderTimer();

    QWidget *pnlStepInstall = nullptr;
    TkvImageLabel *imgSlider = nullptr;
    TkvLabel *lblInstallBack = nullptr, *lblInstTitle = nullptr, *lblInstallState = nullptr;
    TkvLabel *PBarBack = nullptr, *PBar = nullptr, *PBarHint = nullptr;
    relupa::TkvProgressBar FProgress{relupa::TkvProgressBarKind::pkInstaller};
    QTimer tmrSlider;

private:
    void ShowSlide();

    int FSlideIndex = 1, FSlideShown = 0, FSlideCount = 0;
};

} // namespace mirnel
