#pragma once
// The wizard's module page: the selectable modules by group, and the disk space they need.
#include "installer/ui/MainUnitParts.h"

namespace mirnel {

class TkvItemsPage : public TkvWizardPage
{
public:
    explicit TkvItemsPage(TMain &aWizard);
    void ApplySkinColors(const TkvSkin &aSkin) override;
    void ApplyCaptions() override;
    // Shown for the run chosen on the start page, once the install folder is taken.
    void Show();
    void lblItemClick(int aIndex);
    void btnItemsBackClick();
    void btnItemsNextClick();

    QWidget *pnlStepItems = nullptr, *pnlItems = nullptr;
    TkvLabel *lblItemTitle = nullptr;
    TkvLabel *lblGroup[5] = {};
    TkvLabel *lblItem[10] = {};
    TkvCheck chkItem[10];
    TkvLabel *lblItemsFileInfo1 = nullptr, *lblItemsFileSize = nullptr, *lblItemsFileInfo2 = nullptr,
             *lblItemsSetupPath = nullptr;
    TkvLabel *btnItemsBack = nullptr, *btnItemsNext = nullptr;

private:
    void LayoutModules();
    void UpdateNeededSize();
    // The ticks of the modules shown, by [module] line.
    QList<QPair<int, bool>> Ticks() const;
};

} // namespace mirnel
