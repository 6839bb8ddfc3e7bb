#pragma once
// The authorisation dialog: the operator chooses the platform kind and signs in on the platform's
// authorise page in an embedded browser; the redirect to the callback address carries the code,
// which the dialog exchanges for tokens through the facade. When the page does not work inside the
// window, the operator opens it in the system browser and types the code.
//
// A code is taken from a navigation only when its address is the callback address (scheme, host,
// port and path, and the callback's own query items) and its state is exactly the state of the
// pending authorisation. Main-frame navigation stays on the platform's site (the authorise host and
// its sibling hosts) and the callback address. The browser runs in a fresh profile per dialog, so
// no page or login of an earlier shop is reused. Codes never reach a log line.
#include "foundation/ui/BaseFormUnit.h"

#include <QString>
#include <QUrl>

class QLabel;
class QLineEdit;
class QTimer;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace vantora {

class TOxaAuthor : public TBaseForm
{
    Q_OBJECT
public:
    // Without a browser the dialog only records where it would send one (FLastNavigate), for
    // driving the navigation logic without pages. Where the embedded browser cannot start (see
    // WhyNoBrowser) the dialog has none either: it says why in a box and offers the code typed in.
    explicit TOxaAuthor(QWidget *aParent = nullptr, bool aWithBrowser = true);
    ~TOxaAuthor() override;

    QString FAuthorUri;
    QString FAuthorCallbackUri;
    QString FAuthorTag;
    int FPlatId = 0;
    bool FSelectPlat = true;
    QString FResult; // the token summary after a successful exchange
    QString FLastNavigate;

    // Platform choice view.
    QWidget *pnlMain = nullptr;
    QWidget *pnlPlat = nullptr;
    QLabel *lblPlatHint = nullptr;
    TKvLabel *lblWMWP = nullptr; // tag 16
    TKvLabel *lblWMEC = nullptr; // tag 17
    // Authorisation view.
    QWidget *pnlAuthor = nullptr;
    QWidget *pnlHead = nullptr;
    QLabel *lblHint = nullptr;
    TKvLabel *lblUnAthor = nullptr;
    QWidget *pnlWeb = nullptr;
    QLabel *lblWebCaption = nullptr;
    QWebEngineView *wb = nullptr;
    QWidget *pnlFoot = nullptr;
    QLabel *lblFootHint = nullptr;
    TKvLabel *lblWebBrowser = nullptr;
    QLabel *lblCodeText = nullptr;
    QLineEdit *edtCode = nullptr;
    TKvLabel *lblAuthor = nullptr;
    QTimer *tmrStart = nullptr;

    void LoadSkin() override;
    void ShowPlatSelect();
    void ShowWBAuthor();
    void ShowAFoot();

    // Before each navigation: false when the browser must not go there (a callback whose code was
    // taken, or a page outside the platform's site).
    bool wbBeforeNavigate2(const QUrl &aUrl, int aNavigationType, bool aIsMainFrame);
    // After each navigation.
    void wbNavigateComplete2(const QUrl &aUrl);
    // True when aUrl is the redirect of the pending authorisation; aCode = its code, trimmed.
    bool CheckCallbackText(const QUrl &aUrl, QString &aCode) const;
    // True when the main frame may show aUrl.
    bool IsAllowedPage(const QUrl &aUrl) const;
    void DoAuthor(const QString &aCode);
    // Empty when the embedded browser can start in this process; else why not, for the user. Run
    // as root with its sandbox on, the browser would end the whole program at its first page.
    static QString WhyNoBrowser();

public slots:
    void lblWMWPClick(TKvLabel *aSender);
    void tmrStartTimer();
    void lblUnAthorClick();
    void lblWebBrowserClick();
    void lblAuthorClick();

protected:
    void FormShow() override;

private:
    void Navigate(const QString &aUrl);
    void ClearBrowserCache();
    bool IsCallback(const QUrl &aUrl) const;

    QWebEngineProfile *FProfile = nullptr;
    QWebEnginePage *FPage = nullptr;
    bool FAuthoring = false; // an exchange has started: one code per dialog
    QString FNoBrowser;      // why the dialog has no browser, told once
};

// Installs the dialog as the facade's authorisation runner. Called once on the UI thread at start.
void InstallPlatformUi();

} // namespace vantora
