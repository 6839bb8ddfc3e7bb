// The wizard window's skin colours and captions, its own and its pages'.
#include "installer/ui/MainUnit.h"

#include <QApplication>

namespace mirnel {

using namespace mainunit;

// --- skin and captions -------------------------------------------------------------------------

void TMain::ApplySkinColors()
{
    if (!KvSkin)
        return;
    const TkvSkin &s = *KvSkin;
    setBackground(this, s.Form_back);
    for (TkvLabel *l : {lblMin, lblClose})
        l->SetFontColor(s.Form_font);
    // The minimise back is a shade of the band; the close back turns red like a window's.
    lblMinBack->SetColor(TkvSkin::AdjustColor(s.Form_back, 20));
    lblCloseBack->SetColor(0x002311E8);
    lblMinBack->SetTransparent(true);
    lblCloseBack->SetTransparent(true);
    for (TkvWizardPage *p : Pages())
        p->ApplySkinColors(s);
}

void TMain::ApplyCaptions()
{
    for (TkvWizardPage *p : Pages())
        p->ApplyCaptions();
}

} // namespace mirnel
