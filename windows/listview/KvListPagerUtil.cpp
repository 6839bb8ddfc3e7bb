/*
 * Works out which record index each row position shows and which texts go with it, without
 * touching a widget. BeginLoad sets the result code to success before the data callback, which may
 * overwrite it. EndPageLoad or EndWholeLoad then turns the counts into a TKvPageShow, and Fail
 * alters that result when binding throws. Only code 1 counts as success; after another code every
 * row is hidden.
 */
#include "windows/listview/KvListPagerUtil.h"

namespace vantora {

int TKvListPager::FitPageSize(int aPanelHeight, int &aRowHeight)
{
    const int size = aRowHeight > 0 ? aPanelHeight / aRowHeight : 0;
    // A panel of 100 with rows of 30 gives 3. A panel of 20 holds no whole row, so the height
    // becomes 20 and the page size stays at least 1.
    if (size >= 1)
        return size;
    aRowHeight = aPanelHeight;
    return 1;
}

QString TKvListPager::PageText() const
{
    return QString::number(PageIndex) + QStringLiteral(" / ") + QString::number(PageCount);
}

void TKvListPager::BeginLoad()
{
    if (PageIndex < 1)
        PageIndex = 1;
    AdapterCode = 1;
    AdapterInfo.clear();
}

bool TKvListPager::EndPageLoad(int aPageCount, int aCount, TKvPageShow &aShow)
{
    aShow = TKvPageShow();
    if (AdapterCode == 1) {
        PageCount = aPageCount;
        if (PageCount > 0 && PageCount < PageIndex) {
            PageIndex = 1;
            return false;
        }
        aShow.TotalText = Summary;
        aShow.SetTotal = true;
        for (int i = 0; i < PageSize; ++i)
            aShow.Rows.append(i < aCount ? i : -1);
    } else {
        aShow.Rows = QList<int>(PageSize, -1);
    }
    aShow.PageText = PageText();
    Finish(aCount, aShow);
    return true;
}

void TKvListPager::EndWholeLoad(int aCount, TKvPageShow &aShow)
{
    aShow = TKvPageShow();
    if (AdapterCode == 1) {
        // Rounds up: 13 records at 6 a page give 18 / 6 = 3 pages, and page 3 shows record index
        // 12 and five hidden rows.
        PageCount = PageSize > 0 ? (aCount + PageSize - 1) / PageSize : 0;
        if (PageIndex > PageCount)
            PageIndex = PageCount > 0 ? PageCount : 1;
        aShow.SetTotal = true;
        aShow.TotalText = Summary.isEmpty() ? QStringLiteral("合计：") + QString::number(aCount) : Summary;
        for (int i = 0; i < PageSize; ++i) {
            const int n = i + (PageIndex - 1) * PageSize;
            aShow.Rows.append(n < aCount ? n : -1);
        }
    } else {
        aShow.Rows = QList<int>(PageSize, -1);
    }
    aShow.PageText = PageText();
    Finish(aCount, aShow);
}

void TKvListPager::Fail(const QString &aMessage, int aCount, TKvPageShow &aShow)
{
    AdapterCode = -1;
    AdapterInfo = QStringLiteral("解析数据出错:") + aMessage;
    aShow.Rows = QList<int>(PageSize, -1);
    Finish(aCount, aShow);
}

void TKvListPager::Finish(int aCount, TKvPageShow &aShow) const
{
    if (aCount > 0)
        aShow.Caption.clear();
    else if (AdapterCode != 1)
        aShow.Caption = QLatin1Char('<') + AdapterInfo + QLatin1Char('>');
    else
        aShow.Caption = QStringLiteral("<无数据>");
}

} // namespace vantora
