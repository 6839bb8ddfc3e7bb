#pragma once
// The row frame of a list view; every list supplies a descendant that shows one record.
#include "foundation/ui/KvLabelUtil.h"

#include <QFrame>
#include <QTimer>
#include <functional>
#include <initializer_list>

namespace vantora {

using TOnKvListViewItemClick = std::function<void(QObject *KvListViewItem, void *pData)>;
using TOnKvListViewItemButtonClick = std::function<void(QObject *KvListViewItem, void *pData, int aButtonIdx)>;
using TOnKvListViewItemSelected = std::function<void(QObject *KvListViewItem, void *pData, bool aSelected)>;

class TKvListViewItem : public QFrame
{
    Q_OBJECT
public:
    explicit TKvListViewItem(QWidget *aParent = nullptr);

    QWidget *pnlListViewItem = nullptr;
    QLabel *lblSelectTag = nullptr;
    void *Data = nullptr; // the record shown; it belongs to the window

    // Row classes give their own sizes as static GetWidth / GetHeight; the view reads GetHeight.
    static int GetWidth() { return 25; }
    static int GetHeight() { return 25; }

    virtual void CheckedChanged(bool aChecked);
    virtual void Init(int aIndex);
    virtual void SetSkin();
    virtual void ShowData(void *pData);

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
    // their hints, and gives the record back as what the row shows.
    template <class TRecord>
    TRecord *TakeRecord(void *pData, std::initializer_list<QLabel *> aClear)
    {
        TakeData(pData, aClear);
        return static_cast<TRecord *>(pData);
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
    void TakeData(void *pData, std::initializer_list<QLabel *> aClear);

    int FIndex = 0;
    int FLayoutStyle = 0;
    QTimer *FTmrUnActive = nullptr;
    bool FShowSelectTag = false;
    bool FSelected = false;
    bool FChecked = false;
    TColor FRowColor = KWhite;
};

} // namespace vantora
