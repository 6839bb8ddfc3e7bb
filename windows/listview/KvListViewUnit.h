#pragma once
// The paged list of the client's windows: one page of records as a column of row frames, with
// page labels and a total in its footer. The records come from the window's callbacks, either all
// at once (paged here) or one page at a time. The paging rules live in TKvListPager.
#include "windows/listview/KvListPagerUtil.h"
#include "windows/listview/KvListViewItemUnit.h"

#include <QFrame>
#include <QList>
#include <functional>
#include <memory>

namespace vantora {

using TKvDataList = QList<TKvObject *>;
using TOnAdapterData = std::function<void(TKvDataList &aDataList, QString &aSummary, int &aRetCode, QString &aRetInfo)>;
using TOnAdapterPageData =
    std::function<void(TKvDataList &aDataList, int &aPageCount, QString &aSummary, int &aRetCode, QString &aRetInfo)>;

class TKvListView : public QFrame
{
    Q_OBJECT
public:
    explicit TKvListView(QWidget *aParent = nullptr);

    static TKvListView *New(const QString &aName, QWidget *aParent, bool aShowTotal, bool aShowSelectTag,
                            bool aAutoAdpterData, int aPageLabelStyle, TOnAdapterData aOnAdapterData,
                            TOnAdapterPageData aOnAdapterPageData, TOnKvListViewItemClick aOnItemClick,
                            TOnKvListViewItemButtonClick aOnItemButtonClick);

    QLabel *pnlView = nullptr;
    QWidget *pnFoot = nullptr;
    TKvLabel *lblFirst = nullptr;
    TKvLabel *lblLast = nullptr;
    TKvLabel *lblPageNext = nullptr;
    TKvLabel *lblPageBack = nullptr;
    QLabel *lblPage = nullptr;
    QLabel *lblTotal = nullptr;

    // Once per view with its row class.
    template<class TItem>
    void Init()
    {
        InitRows([](QWidget *aParent) -> TKvListViewItem * { return new TItem(aParent); }, TItem::GetHeight());
    }
    void AlignLayout();
    void AdapterData();
    void Adapter(bool aAdapterData);
    void PageAdapter(int aPageIndex, bool aAdapterData);
    void SelectFirstListViewItem();
    void CheckedAll(bool aChecked);

    void lblFirstClick();
    void lblPageBackClick();
    void lblPageNextClick();
    void lblLastClick();

    bool Enable() const { return FEnable; }
    void SetEnable(bool aEnable);
    bool ShowTotal() const { return FShowTotal; }
    void SetShowTotal(bool aShow);
    bool ShowSelectTag() const { return FShowSelectTag; }
    void SetShowSelectTag(bool aShow) { FShowSelectTag = aShow; }
    bool AutoAdpterData() const { return FAutoAdpterData; }
    void SetAutoAdpterData(bool aAuto) { FAutoAdpterData = aAuto; }
    int PageLabelStyle() const { return FPageLabelStyle; }
    void SetPageLabelStyle(int aStyle);

    int PageIndex() const { return FPager.PageIndex; }
    void SetPageIndex(int aIndex) { FPager.PageIndex = aIndex; }
    int PageCount() const { return FPager.PageCount; }
    int PageSize() const { return FPager.PageSize; }
    int AdapterCode() const { return FPager.AdapterCode; }
    const QString &AdapterInfo() const { return FPager.AdapterInfo; }
    TKvDataList &DataList() { return FDataList; }
    const QList<TKvListViewItem *> &ItemFrames() const { return FItemFrames; }
    TKvListViewItem *Item() const { return FCurrItem; }
    // The records of the current row and of the list, as the record class of the view's row class
    // TRow; a record of another class is logged and left out.
    template<class TRow>
    typename TRow::TRecord *CurrRecord() const
    {
        return RecordOfRow<TRow>(FCurrItem);
    }
    template<class TRow>
    QList<typename TRow::TRecord *> Records() const
    {
        QList<typename TRow::TRecord *> records;
        for (TKvObject *p : FDataList)
            if (auto *r = RecordOf<typename TRow::TRecord>(p))
                records << r;
        return records;
    }

    TOnAdapterData OnAdapterData;
    TOnAdapterPageData OnAdapterPageData;
    TOnKvListViewItemClick OnItemClick;
    TOnKvListViewItemButtonClick OnItemButtonClick;

protected:
    void resizeEvent(QResizeEvent *aEvent) override;

private:
    bool FIsInited = false;
    bool FEnable = false;
    bool FShowTotal = false;
    bool FShowSelectTag = false;
    bool FAutoAdpterData = true;
    int FPageLabelStyle = 0;
    std::function<TKvListViewItem *(QWidget *)> FItemClass;
    int FItemHeight = 25;
    TKvListPager FPager;
    TKvDataList FDataList;
    QList<TKvListViewItem *> FItemFrames;
    TKvListViewItem *FCurrItem = nullptr;

    void InitRows(std::function<TKvListViewItem *(QWidget *)> aItemClass, int aItemHeight);
    void LayoutItems();
    void LayoutParts();
    void LayoutFoot();
    void ResetLinkColors();
    void SetCurrItem(TKvListViewItem *aItem);
    void DoItemClick(QObject *aItem, TKvObject *pData);
    void DoItemButtonClick(QObject *aItem, TKvObject *pData, int aIndex);
    void ShowPage(const TKvPageShow &aShow);
    void BindRows(TKvPageShow &aShow);
    void ChangePage(int aPageIndex);
    void lblLinkMouseEnter(TKvLabel *aSender);
    void lblLinkMouseLeave(TKvLabel *aSender);
};

} // namespace vantora
