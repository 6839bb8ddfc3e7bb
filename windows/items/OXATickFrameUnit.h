#pragma once
// Base of the rows whose records are ticked for a run: a tick box that shows and writes the
// record's select_tag. Clicking the box toggles the row; the list view's CheckedAll reaches it the
// same way.
#include "windows/listview/KvListViewItemUnit.h"

namespace vantora {

class TOXATickFrame : public TKvListViewItem
{
    Q_OBJECT
public:
    explicit TOXATickFrame(QWidget *aParent = nullptr);

    TKvLabel *lblSelectFrame = nullptr;
    TKvLabel *lblSelect = nullptr;

    void CheckedChanged(bool aChecked) override;
    void lblSelectClick();

protected:
    // The box at aLeft, centred in a row of aHeight.
    void PlaceTickBox(int aLeft, int aHeight);
    // Shows the box for a record's select_tag, or hides it for an empty row (null).
    void ShowTick(int *aSelectTag);
    // TakeRecord for a ticked record: the box shows and writes its select_tag.
    template<class TRecord>
    TRecord *TakeTickRecord(TKvObject *pData, std::initializer_list<QLabel *> aClear)
    {
        TRecord *r = TakeRecord<TRecord>(pData, aClear);
        ShowTick(r ? &r->select_tag : nullptr);
        return r;
    }

private:
    int *FSelectTag = nullptr;
};

} // namespace vantora
