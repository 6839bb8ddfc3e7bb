#pragma once
// What the item upload and import dialogs share: the back-office classes on the left with the
// online category and group bound to each (bound through TOXAItemClsBindExt, unbound at once), the
// "默认全选" box and hint line, and the run over the ticked records of the right-hand list with its
// time-stamped progress log, its stop-or-go question after a failure and its summary.
#include "foundation/JSONHelperUtil.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/KvListViewUnit.h"
#include "windows/main/OXADailogUnit.h"

#include <functional>
#include <type_traits>

class QCheckBox;

namespace vantora {

class TOXAItemClsDailog : public TOXADailog
{
    Q_OBJECT
public:
    // aDefSelectedKey: the configuration key of the box's state in the client's section.
    TOXAItemClsDailog(const QString &aDefSelectedKey, QWidget *aParent);
    ~TOXAItemClsDailog() override;

    QWidget *pnlHead = nullptr;
    QWidget *pnlClsView = nullptr; // left, 220 px
    QWidget *pnlRecView = nullptr; // the list of the records to run
    QCheckBox *chkDefChecked = nullptr;
    QLabel *lblHint = nullptr;
    TKvMemTable qryUnLineCls;
    TKvListView *FUnLineClsView = nullptr;
    bool FInited = false; // set at the end of FormShow

    // The record of the chosen class row; null without one.
    TOxaUnLineItemClsMap *CurrCls() const;
    void LoadSkin() override;
    // Writes the box's state to the configuration, as the dialog closes in any way.
    void done(int aResult) override;
    // "默认全选" ticks or clears every record of the list once the dialog is shown.
    void chkDefCheckedClick();

protected:
    void ClsViewAdapterData(TKvDataList &aDataList, QString &aSummary, int &aRetCode, QString &aRetInfo);
    void ClsViewItemButtonClick(QObject *aItem, TOxaUnLineItemClsMap *aCls, int aButtonIdx);
    // A chosen class reloads the record list and chooses its first row.
    void ClsViewItemClick(QObject *aItem, TKvObject *pData);
    // Loads the class view and chooses its first row without firing its click.
    void LoadClsView();
    void ShowHint(const QString &aText);

    struct TTickedRun
    {
        QString LoadText;    // the load panel's head line
        QString BusyCaption; // the OK label's text meanwhile
        QString Doing;       // "正在上传商品："
        QString Done;        // "上传商品："
        QString SummaryHead; // "上传商品到网店完成，选择上传："
    };
    // The records of aView whose select_tag is 1, in list order; TRow is the view's row class.
    template<class TRow>
    static QList<typename TRow::TRecord *> Ticked(const TKvListView *aView)
    {
        QList<typename TRow::TRecord *> ticked;
        for (auto *r : aView->Records<TRow>())
            if (r->select_tag == 1)
                ticked << r;
        return ticked;
    }
    // Runs aOne over the ticked records (aLabel names one as "name[code]"); the list of aView is
    // reloaded afterwards, also when a record raised.
    template<class TRecord>
    void RunTicked(const TTickedRun &aTexts, const QList<TRecord *> &aTicked,
                   const std::type_identity_t<std::function<QString(const TRecord *aRecord)>> &aLabel,
                   const std::type_identity_t<std::function<int(const TRecord *aRecord, QString &aErro)>> &aOne,
                   TKvListView *aView)
    {
        RunTicked(
            aTexts, aTicked.size(), [&](qsizetype i) { return aLabel(aTicked[i]); },
            [&](qsizetype i, QString &aErro) { return aOne(aTicked[i], aErro); }, aView);
    }
    // The run itself, over aCount records that aLabel and aOne reach by their place.
    void RunTicked(const TTickedRun &aTexts, qsizetype aCount, const std::function<QString(qsizetype aIndex)> &aLabel,
                   const std::function<int(qsizetype aIndex, QString &aErro)> &aOne, TKvListView *aView);
    // The data callback of aView, then its first page.
    static void ReloadView(TKvListView *aView);

    // The list of the records to run, on pnlRecView; the dialog sets it as it makes the list.
    TKvListView *FRecView = nullptr;

private:
    QString FDefSelectedKey;
    TKvObjectList<TOxaUnLineItemClsMap> FClsList;

    void SetClsMap(QObject *aItem, TOxaUnLineItemClsMap *aCls, const QString &aCategoryId, const QString &aCategoryName,
                   const QString &aClassifyId, const QString &aClassifyName, const QString &aFailText);
};

} // namespace vantora
