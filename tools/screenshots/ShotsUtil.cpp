/*
 * Brings pages to a loaded state without waiting for their start timer, and saves windows as
 * pictures.
 */
#include "tools/screenshots/ShotsUtil.h"

#include "windows/main/OXAFormUnit.h"

#include <QApplication>
#include <cstdio>

void OpenForShot(vantora::TOXAForm &aForm)
{
    aForm.show();
    // Stopped before events are processed, or it could fire there and refresh the page twice.
    aForm.tmrStart->stop();
    QApplication::processEvents();
    aForm.RefreshData();
}

void OpenForShot(vantora::TOXAForm &aForm, int aWidth, int aHeight)
{
    aForm.resize(aWidth, aHeight);
    OpenForShot(aForm);
}

bool SaveShot(QWidget *aWindow, const QString &aFile)
{
    // Handling one batch of events can post further layout and paint events, hence several passes.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    if (!aWindow->grab().save(aFile)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(aFile));
        return false;
    }
    std::printf("%s\n", qPrintable(aFile));
    return true;
}
