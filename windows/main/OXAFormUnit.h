#pragma once
// Base of the client's module windows: a one-time layout on the first show and a data refresh
// 300 ms after every show.
#include "foundation/ui/BaseFormUnit.h"

#include <QTimer>
#include <functional>

namespace vantora {

class TOXAForm : public TBaseForm
{
    Q_OBJECT
public:
    explicit TOXAForm(QWidget *aParent = nullptr);

    QTimer *tmrStart = nullptr;

    virtual void InitUI();
    virtual void RefreshData();
    bool UIInited() const { return FUIInited; }

    void tmrStartTimer();

    // Opens a modal dialog of the window; tests drive it instead.
    std::function<int(TOXAForm *aDialog)> ShowDialog = [](TOXAForm *aDialog) {
        return aDialog->ShowModal();
    };

protected:
    void FormShow() override;
    // A page docked into the main window stays where it is docked.
    QRect CenterArea() const override;

private:
    bool FUIInited = false;
};

} // namespace vantora
