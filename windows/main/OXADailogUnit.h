#pragma once
// Base of the dialogs opened from the pages: OK and Cancel buttons and a loading panel with a
// time-stamped progress log.
#include "windows/main/OXAFormUnit.h"

#include "os/Clock.h"

class QPlainTextEdit;

namespace vantora {

class TOXADailog : public TOXAForm
{
    Q_OBJECT
public:
    explicit TOXADailog(QWidget *aParent = nullptr);

    QWidget *pnlView = nullptr;
    TKvLabel *lblFoot = nullptr;
    TKvLabel *lblOK = nullptr;
    TKvLabel *lblNO = nullptr;
    QWidget *pnlLoading = nullptr;
    QLabel *lblLoadText = nullptr;
    QPlainTextEdit *mmoLoadLog = nullptr;

    void LoadSkin() override;

    void ShowLoad(const QString &aText);
    void ShowLoadLog(const QString &aLogText);
    void HideLoad();

    // The OK action; each dialog supplies its own.
    virtual void lblOKClick();
    void lblNOClick();

    // The time source of the progress log's stamps.
    const os::Clock *FClock = &os::Clock::System();

protected:
    void FormKeyDown(QKeyEvent *aKey, bool &aHandled) override;
};

} // namespace vantora
