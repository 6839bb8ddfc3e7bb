#pragma once
// The row frame of a list view; every list supplies a descendant that shows one record.
#include "foundation/KvObjectUtil.h"
#include "foundation/ui/KvLabelUtil.h"

#include <QFrame>
#include <QTimer>
#include <functional>
#include <initializer_list>
#include <typeinfo>

namespace vantora {

// The records of a list are the window's TKvObject descendants, all of one class per list.
using TOnKvListViewItemClick = std::function<void(QObject *KvListViewItem, TKvObject *pData)>;
using TOnKvListViewItemButtonClick = std::function<void(QObject *KvListViewItem, TKvObject *pData, int aButtonIdx)>;
using TOnKvListViewItemSelected = std::function<void(QObject *KvListViewItem, TKvObject *pData, bool aSelected)>;

// Logs a record of another class than the one its reader wants.
void LogOtherRecord(const std::type_info &aWanted, const TKvObject &aRecord);

// A list's record as the class its reader wants: null for none, and null (with a log line) for a
// record of another class, so that nothing of it is read as what it is not.
template<class TRecord>
TRecord *RecordOf(TKvObject *aData)
{
    if (!aData)
        return nullptr;
    auto *r = dynamic_cast<TRecord *>(aData);
    if (!r)
        LogOtherRecord(typeid(TRecord), *aData);
    return r;
}

class TKvListViewItem : public QFrame
{
    Q_OBJECT
public:
    explicit TKvListViewItem(QWidget *aParent = nullptr);

    QWidget *pnlListViewItem = nullptr;
    QLabel *lblSelectTag = nullptr;
    TKvObject *Data = nullptr; // the record shown; it belongs to the window

    // Row classes give their own sizes as static GetWidth / GetHeight; the view reads GetHeight.
    static int GetWidth() { return 25; }
    static int GetHeight() { return 25; }

    virtual void CheckedChanged(bool aChecked);
    virtual void Init(int aIndex);
    virtual void SetSkin();
    virtual void ShowData(TKvObject *pData);

    int idx() const { return FIndex; }
    int LayoutStyle() const { return FLayoutStyle; }
    void SetLayoutStyle(int aStyle);
    bool ShowSelectTag() const { return FShowSelectTag; }
    void SetShowSelectTag(bool aShow) { FShowSelectTag = aShow; }
    bool Selected() const { return FSelected; }
    void SetSelected(bool aSelected);
    bool Checked() const { return FChecked; }
    void SetChecked(bool aChecked);

    TOnKvListViewItemClick OnClick;
    TOnKvListViewItemButtonClick OnButtonClick;
    TOnKvListViewItemSelected OnSelected;

    // The row's body colour (Windows colour value).
    void SetRowColor(TColor aColor);
    TColor RowColor() const { return FRowColor; }
    QTimer *TmrUnActive() const { return FTmrUnActive; }

    void FrameClick();
    void FrameMouseEnter();
    void FrameMouseLeave();
    void OnTmrUnActiveTimer();

protected:
    // For buttons inside row classes.
    void DoButtonClick(int aIndex);
    // The row's texts and icons on its panel (NewRowLabel, NewRowTitle, NewRowIcon): their click
    // and hover are the row's. A link of the row (NewLinkLabel) has clicks of its own and stays out.
    QLabel *RowLabel(const char *aName, const QRect &aRect, int aPointSize = 10, qint64 aColor = -1);
    QLabel *RowTitle(const char *aName, const QRect &aRect);
    QLabel *RowIcon(const char *aName, const QString &aGlyph, const QRect &aRect, TColor aBack);
    // The start of a row's ShowData: keeps the record (nil for an empty row), empties aClear and
    // their hints, and gives the record back as what the row shows. A record of another class is
    // logged and the row stays empty.
    template<class TRecord>
    TRecord *TakeRecord(TKvObject *pData, std::initializer_list<QLabel *> aClear)
    {
        TRecord *r = RecordOf<TRecord>(pData);
        TakeData(r ? pData : nullptr, aClear);
        return r;
    }
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    // Routes click and hover of a child control to the row.
    void WireRowEvents(QWidget *aControl);
    QLabel *Wired(QLabel *aLabel)
    {
        WireRowEvents(aLabel);
        return aLabel;
    }
    void TakeData(TKvObject *pData, std::initializer_list<QLabel *> aClear);

    int FIndex = 0;
    int FLayoutStyle = 0;
    QTimer *FTmrUnActive = nullptr;
    bool FShowSelectTag = false;
    bool FSelected = false;
    bool FChecked = false;
    TColor FRowColor = KWhite;
};

// The row class of one record class: it names its record as TRecord, so that the row and the view
// give the record back as what it is (see TKvListView::CurrRecord). TBase is the row base it
// builds on.
template<class TRecordClass, class TBase = TKvListViewItem>
class TKvListViewItemOf : public TBase
{
public:
    using TRecord = TRecordClass;
    using TBase::TBase;

    // The record shown, or null for an empty row.
    TRecord *Record() const { return RecordOf<TRecord>(this->Data); }

protected:
    TRecord *TakeRecord(TKvObject *pData, std::initializer_list<QLabel *> aClear)
    {
        return TBase::template TakeRecord<TRecord>(pData, aClear);
    }
};

// The record of aRow as the record class of the row class TRow; null for none or another class.
template<class TRow>
typename TRow::TRecord *RecordOfRow(const TKvListViewItem *aRow)
{
    return aRow ? RecordOf<typename TRow::TRecord>(aRow->Data) : nullptr;
}

// A view's click handlers for the records of its row class TRow: they get the record as what it
// is, or null for none and for a record of another class.
template<class TRow>
TOnKvListViewItemClick OnRecordClick(std::function<void(QObject *aItem, typename TRow::TRecord *aRecord)> aOnClick)
{
    return [f = std::move(aOnClick)](QObject *aItem, TKvObject *pData) {
        f(aItem, RecordOf<typename TRow::TRecord>(pData));
    };
}
template<class TRow>
TOnKvListViewItemButtonClick
OnRecordButtonClick(std::function<void(QObject *aItem, typename TRow::TRecord *aRecord, int aButtonIdx)> aOnClick)
{
    return [f = std::move(aOnClick)](QObject *aItem, TKvObject *pData, int aButtonIdx) {
        f(aItem, RecordOf<typename TRow::TRecord>(pData), aButtonIdx);
    };
}

} // namespace vantora
