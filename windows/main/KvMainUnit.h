#pragma once
// The main window: shop, version, five tabs whose pages are docked into the work area, the
// footer with the database line and the hint line, a tray icon, and the exit question.
#include "foundation/ui/KvLabelUtil.h"
#include "windows/main/OXAModFormUnit.h"
#include "windows/signin/AppServiceUtil.h"

#include <QMap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <functional>

class QMenu;

namespace vantora {

class TKvMain : public QWidget
{
    Q_OBJECT
public:
    explicit TKvMain(IAppWindowsService &aService, QWidget *aParent = nullptr);
    ~TKvMain() override;

    // Makes the page of a tab (Tag 1 to 5), owned by aOwner. The page units register theirs;
    // a tab without one shows an empty page with the page's caption.
    using TPageFactory = std::function<TOXAModForm *(int aTag, QWidget *aOwner)>;
    static void SetPageFactory(int aTag, TPageFactory aFactory);
    static QString PageCaption(int aTag);

    QWidget *pnlHead = nullptr;
    QLabel *imgHead = nullptr;
    QLabel *imgLogo = nullptr;
    TKvLabel *lblTitle = nullptr;
    TKvLabel *lblVer = nullptr;
    TKvLabel *lblShopInfo = nullptr;
    TKvLabel *tab1 = nullptr, *tab2 = nullptr, *tab3 = nullptr, *tab4 = nullptr, *tab5 = nullptr;
    TKvLabel *lblLine = nullptr;
    TKvLabel *lblHelp = nullptr;
    TKvLabel *lblMin = nullptr, *lblMinBack = nullptr;
    TKvLabel *lblClose = nullptr, *lblCloseBack = nullptr;
    QWidget *pnlWork = nullptr;
    QWidget *pnlFoot = nullptr;
    QLabel *imgFoot = nullptr;
    TKvLabel *lblDBInfo = nullptr;
    TKvLabel *lblHint = nullptr;
    QSystemTrayIcon *TrayIcon = nullptr;
    QMenu *pm = nullptr;
    QTimer *tmrStart = nullptr;

    int TabIndex() const { return FTabIndex; }
    TKvLabel *CurrTab() const { return FCurrTab; }
    TOXAModForm *CurrTabForm() const { return FCurrTabForm; }
    TOXAModForm *Page(int aTag) const { return FPages.value(aTag); }
    bool IsMaxForm() const { return FIsMaxForm; }

    void tab1Click(TKvLabel *aTab);
    void lblHelpClick();
    void imgHeadDblClick(bool aCtrl);
    void GoItemsTab();
    void GoOrdersTab();
    void GoStoreTab();
    // A passing hint (type 0) replaces the last one; the notes on orders kept apart
    // (KeptOrdersHintType), on the PC's clock (ClockNoteHintType) and on a refund list that cannot
    // be read (RefundNoteHintType) stand above it, the clock's first, each until an empty one
    // clears it.
    void OnMainAppHint(int aType, const QString &aHint);
    QString KeptNote() const { return FKeptNote; }
    QString ClockNote() const { return FClockNote; }
    QString RefundNote() const { return FRefundNote; }

    // Opens the usage-flow window; tests replace it.
    std::function<void()> OpenFlow;

protected:
    void showEvent(QShowEvent *aEvent) override;
    void closeEvent(QCloseEvent *aEvent) override;
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    IAppWindowsService &FService;
    bool FIsMaxForm = false;
    int FTabIndex = 0;
    TKvLabel *FCurrTab = nullptr;
    TOXAModForm *FCurrTabForm = nullptr;
    QMap<int, TOXAModForm *> FPages;
    QPoint FDragOffset;
    bool FDragging = false;
    bool FShown = false;
    QString FHint = QStringLiteral("欢迎使用...");
    QString FKeptNote;
    QString FClockNote;
    QString FRefundNote;

    void FormShow();
    void ApplySkin();
    void ShowDBInfo();
    void ShowHint();
    void PlaceFoot();
    void OpenTabPage(int aIndex);
    void DockTabPage(TOXAModForm *aPage);
    QString VersionText(bool aDebug) const;
    void PlaceVersion();
};

} // namespace vantora
