#pragma once
// Base of the rows that bind their record to an online one: "绑定" and "解绑" press the row's
// buttons 0 and 1, in the skin's button colour.
#include "windows/listview/KvListViewItemUnit.h"

namespace vantora {

class TOXABindFrame : public TKvListViewItem
{
    Q_OBJECT
public:
    explicit TOXABindFrame(QWidget *aParent = nullptr);

    TKvLabel *lblBind = nullptr;
    TKvLabel *lblUnBind = nullptr;

    void Init(int aIndex) override;
    void lblBindClick();
    void lblUnBindClick();

protected:
    // Called by the row where the links stand among its controls; captions "绑定" and "解绑" now,
    // or none, when ShowData gives them to the records that have something to bind.
    void NewBindLinks(const QRect &aBind, const QRect &aUnBind, bool aCaptioned);
};

} // namespace vantora
