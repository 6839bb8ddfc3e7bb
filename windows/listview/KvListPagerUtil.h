#pragma once
// The paging state of a list view, apart from its widgets: which record each row shows, the page
// and total texts and the caption of the view after a load.
#include <QList>
#include <QString>

namespace vantora {

// What the view shows after a load.
struct TKvPageShow
{
    QList<int> Rows;  // per row position: the index into the data list, -1 for a hidden row
    QString PageText; // "2 / 3"
    QString TotalText;
    bool SetTotal = false; // the total label changes only after a successful call
    QString Caption;       // empty while rows are shown, else "<无数据>" or "<" + info + ">"
};

class TKvListPager
{
public:
    int PageIndex = 1; // 1-based
    int PageCount = 0;
    int PageSize = 6;
    int AdapterCode = 0;
    QString AdapterInfo;
    QString Summary;

    // The rows that fit into a panel; a row higher than the panel becomes as high as it.
    static int FitPageSize(int aPanelHeight, int &aRowHeight);

    QString PageText() const;
    // Before the data call: a page below 1 becomes 1.
    void BeginLoad();
    // After a page-data call: aCount records of the current page. False when the current page
    // lay beyond the returned count; it is then page 1 and the page is to be asked again.
    bool EndPageLoad(int aPageCount, int aCount, TKvPageShow &aShow);
    // After a whole-data call (or a list filled before): aCount records of every page. The page
    // count and total are recomputed at every load and the current page kept within them.
    void EndWholeLoad(int aCount, TKvPageShow &aShow);
    // A failure while binding the rows.
    void Fail(const QString &aMessage, int aCount, TKvPageShow &aShow);

    bool CanBack() const { return PageIndex >= 2; }
    bool CanNext() const { return PageIndex < PageCount; }

private:
    void Finish(int aCount, TKvPageShow &aShow) const;
};

} // namespace vantora
