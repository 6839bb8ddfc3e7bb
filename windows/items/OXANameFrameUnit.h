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
    void ShowName(TKvObject *pData, const QString &aName);
    void resizeEvent(QResizeEvent *aEvent) override;
};

// The name row of one kind of record, THeight high; the row class gives only the name it shows.
template<class TRecord, int THeight>
class TOXANameRow : public TKvListViewItemOf<TRecord, TOXANameFrame>
{
public:
    explicit TOXANameRow(QWidget *aParent = nullptr)
        : TKvListViewItemOf<TRecord, TOXANameFrame>(aParent, THeight)
    {}

    static int GetHeight() { return THeight; }
    void ShowData(TKvObject *pData) override // a TRecord or nil
    {
        const TRecord *r = this->TakeRecord(pData, {});
        this->ShowName(this->Data, r ? NameOf(*r) : QString());
    }

protected:
    virtual QString NameOf(const TRecord &aRecord) const = 0;
};

} // namespace vantora
