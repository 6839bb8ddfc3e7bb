#pragma once
// A row of one name line, the base of the class, colour, size, store and warehouse rows.
#include "windows/listview/KvListViewItemUnit.h"

namespace vantora {

class TOXANameFrame : public TKvListViewItem
{
    Q_OBJECT
public:
    explicit TOXANameFrame(QWidget *aParent = nullptr, int aHeight = 36);

    QLabel *lblName = nullptr;

protected:
    // The name of a record, or nothing for an empty row; the name is its own hint.
    void ShowName(void *pData, const QString &aName);
    void resizeEvent(QResizeEvent *aEvent) override;
};

} // namespace vantora
