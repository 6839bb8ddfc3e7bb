#pragma once
// The wizard's configuration pages: up to six settings of a module a page, written as they pass.
#include "installer/ui/MainUnitParts.h"

#include <QLineEdit>

namespace mirnel {

class TkvConfigPage : public TkvWizardPage
{
public:
    explicit TkvConfigPage(TMain &aWizard);
    void ApplySkinColors(const TkvSkin &aSkin) override;
    void ApplyCaptions() override;
    // The engine's next page of settings, shown; false when none is left.
    bool Show();
    void btnICFGNextClick();

    QWidget *pnlStepConfig = nullptr, *pnlICfg = nullptr;
    TkvLabel *lblICfgTitle = nullptr, *lblICfgLabel = nullptr;
    TkvLabel *lblICfgItem[6] = {};
    QLineEdit *edtICfgItem[6] = {};
    TkvLabel *btnICFGNext = nullptr, *btnICFGBack = nullptr;

private:
    QString FConfigNames[6];
    QString FConfigValues[6];
};

} // namespace mirnel
