#pragma once
// What every shooting function does with a window: open it as a user would, and save its picture.
#include <QString>

class QWidget;
namespace vantora {
class TOXAForm;
}

// Shows aForm, stops its start timer and refreshes it at once, so that the shot does not wait for it.
void OpenForShot(vantora::TOXAForm &aForm);
// The same at the given size.
void OpenForShot(vantora::TOXAForm &aForm, int aWidth, int aHeight);
// Lets aWindow paint, then writes it to aFile and names the file on stdout; false, with a line on
// stderr, when the file cannot be written.
bool SaveShot(QWidget *aWindow, const QString &aFile);
