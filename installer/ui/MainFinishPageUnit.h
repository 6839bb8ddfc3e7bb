#pragma once
// The wizard's finish page: the run's result, the finish tasks to tick, and the finish actions.
#include "installer/ui/MainUnitParts.h"

namespace mirnel {

class TkvFinishPage : public TkvWizardPage
{
public:
    explicit TkvFinishPage(TMain &aWizard);
    void ApplySkinColors(const TkvSkin &aSkin) override;
    void ApplyCaptions() override;
    // Lays the page out for the run just ended and shows it.
    void Show();
    // The ticked tasks, the engine's finish tasks and the uninstaller's removal, once.
    void RunFinishActions();
    void btnFinishClick();
    void lblExecClick(int aIndex);

    QWidget *pnlStepFinsh = nullptr, *pnlExecs = nullptr;
    TkvLabel *lblFinishBack = nullptr, *lblFinishTitle = nullptr, *lblFinishAppVersion = nullptr,
             *lblFinishWord = nullptr, *lblIOSQRCode = nullptr, *btnFinish = nullptr;
    TkvImageLabel *ImgStepFinshBackImg = nullptr, *ImgIOSQRCode = nullptr;
    TkvLabel *lblExec[10] = {};
    TkvCheck chkExec[10];

private:
    int CountFinishTasks();
    void ShowFinishTasks();
    void ApplyFinishTaskSelection();

    bool FFinishing = false;
};

} // namespace mirnel
