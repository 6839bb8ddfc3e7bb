#pragma once
// Base of the main window's tab pages: a centred hint panel with a busy indicator.
#include "windows/main/OXAFormUnit.h"

#include <QTimer>

class QProgressBar;
class QFrame;

namespace vantora {

class TOXAModForm : public TOXAForm
{
    Q_OBJECT
public:
    explicit TOXAModForm(QWidget *aParent = nullptr);

    QFrame *pnlHint = nullptr;
    QLabel *lblHint = nullptr;
    QLabel *lblHintDetail = nullptr;
    QProgressBar *ActivityIndicator = nullptr;
    QTimer *tmrHint = nullptr;

    void InitUI() override;
    void RefreshData() override;

    // aAutoHideMs > 0 fades the panel out after that time.
    void ShowHintPanel(const QString &aText, int aAutoHideMs);
    void ShowHintDetail(const QString &aText);
    void HideHintPanel(bool aAnimate);
    void tmrHintTimer();
};

} // namespace vantora
