#pragma once
// Picks the online member type or level for a back-office member type.
#include "windows/main/OXADailogUnit.h"

class QComboBox;

namespace vantora {

class TOXAVipTypeBindExt : public TOXADailog
{
    Q_OBJECT
public:
    explicit TOXAVipTypeBindExt(QWidget *aParent = nullptr);

    QComboBox *cbbNetType = nullptr;
    QLabel *lblHint = nullptr;

    void LoadSkin() override;
    void lblOKClick() override;

private:
    void ShowBindHint(const QString &aText);
};

} // namespace vantora
