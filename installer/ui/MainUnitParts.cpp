// The controls and builders the wizard's pages share, and the page base.
#include "installer/ui/MainUnitParts.h"

#include "installer/kvLangUtil.h"
#include "installer/ui/MainUnit.h"
#include "os/Drives.h"
#include "widgets/WinColor.h"

#include <QStorageInfo>

namespace mirnel {

// --- pictures and check items ------------------------------------------------------------------

TkvImageLabel::TkvImageLabel(QWidget *aParent)
    : QLabel(aParent)
{
    // The picture is stretched to the label's rectangle, without regard to its proportions.
    setScaledContents(true);
}

bool TkvImageLabel::LoadFile(const QString &aFile, bool /*aTransparent*/)
{
    // Loaded into a local pixmap first, so a failed load leaves the picture shown before.
    QPixmap p;
    if (!p.load(aFile))
        return false;
    setPixmap(p);
    return true;
}

bool TkvImageLabel::LoadData(const QByteArray &aData, const char *aFormat)
{
    QPixmap p;
    // If the data does not load under the given format, the second try lets Qt detect the format
    // from the data itself.
    if (!p.loadFromData(aData, aFormat) && !p.loadFromData(aData))
        return false;
    setPixmap(p);
    return true;
}

bool TkvCheck::Ticked() const
{
    // The state lives in a dynamic property of the label; one that was never set reads as 0,
    // unticked.
    return Chk->property("tag").toInt() == 1;
}

void TkvCheck::SetTicked(bool aTicked)
{
    // Chk carries its mark all the time, and In is an opaque cover over it: ticking hides the
    // cover, unticking shows it. isVisible also asks the parents, so on a hidden page the cover is
    // not shown here.
    Chk->setProperty("tag", aTicked ? 1 : 0);
    In->setVisible(!aTicked && Chk->isVisible());
}

void TkvCheck::SetVisible(bool aVisible)
{
    // The tick survives hiding: showing a ticked item again brings back Chk alone, an unticked one
    // both labels.
    Chk->setVisible(aVisible);
    In->setVisible(aVisible && !Ticked());
}

void TkvCheck::MoveTo(int aLeft, int aTop)
{
    // The inset of 2 must match check(): a cover of 12 inside a box of 16 leaves 2 on each side.
    Chk->move(aLeft, aTop);
    In->move(aLeft + 2, aTop + 2);
}

// --- the page base -----------------------------------------------------------------------------

TkvWizardPage::TkvWizardPage(TMain &aWizard)
    : QObject(&aWizard)
    , FWizard(aWizard)
{}

TkvApp &TkvWizardPage::App() const
{
    // Looked up on each call instead of being stored, so it needs the wizard's engine to exist
    // already.
    return FWizard.Engine().App();
}

TkvWizardEngine &TkvWizardPage::Engine() const
{
    return FWizard.Engine();
}

TkvWizardChoices &TkvWizardPage::Choices() const
{
    return FWizard.Choices();
}

namespace mainunit {

QString T(const QString &aKeys)
{
    // Without a language table the keys themselves are shown, so text can be asked for before one
    // is loaded.
    return KvLang ? KvLang->GetText(aKeys) : aKeys;
}

QString F(const QString &aKeys, const QStringList &aArgs)
{
    // Without a language table the arguments are dropped and the bare keys returned.
    return KvLang ? KvLang->GetFmtText(aKeys, aArgs) : aKeys;
}

QString ModeKey(int aMode)
{
    switch (aMode) {
    case TkvApp::mChange:
        return QStringLiteral("IDS_CHANGE");
    case TkvApp::mRepair:
        return QStringLiteral("IDS_REPAIR");
    case TkvApp::mUninstall:
        return QStringLiteral("IDS_UNINSTALL");
    // Covers the install mode and any value not listed, so an unset mode of -1 also reads as
    // install.
    default:
        return QStringLiteral("IDS_INSTALL");
    }
}

QString setTag(const QString &aValue, const char *aName, const QString &aNew)
{
    // The colon belongs to the tag: the name "setup" is passed on as "setup:".
    return TkvLib::SetTagStr(aValue, QString::fromLatin1(aName) + QLatin1Char(':'), aNew);
}

QStringList sectionKeys(const TkvApp &aApp, const QString &aSection)
{
    QStringList keys;
    aApp.Ini()->ReadSection(aSection, keys);
    return keys;
}

QString driveOf(const QString &aPath)
{
    // "C:\Apps" has the separator at 1 and gives "C". Without a ":\" the first character is taken,
    // so "D:/x" gives "D", and an empty path stays empty.
    const int at = aPath.indexOf(QLatin1String(":\\"));
    return at > 0 ? aPath.left(at) : aPath.left(1);
}

QString diskInfoText(const QString &aPath)
{
    const QString drive = driveOf(aPath);
    const QString root = drive + QStringLiteral(":\\");
    const qint64 free = TkvLib::GetDiskFree(root);
    // QStorageInfo needs a path of this machine, so the drive root is translated first. A root it
    // cannot resolve counts as 0 bytes in total.
    const QStorageInfo info(os::LocalPath(root));
    const qint64 total = info.isValid() ? info.bytesTotal() : 0;
    return F(QStringLiteral("IDS_DISKINFO"), {drive, TkvLib::ConvertBytes(QStringLiteral("#0"), total),
                                              TkvLib::ConvertBytes(QStringLiteral("#0"), free)});
}

// --- builders ----------------------------------------------------------------------------------

void setFontSize(QWidget *aWidget, int aPointSize, bool aBold)
{
    QFont f = aWidget->font();
    f.setPointSize(aPointSize);
    f.setBold(aBold);
    aWidget->setFont(f);
}

void setBackground(QWidget *aWidget, TColor aColor)
{
    QPalette p = aWidget->palette();
    // The Window colour is painted only with autoFillBackground on, which is why both are set.
    p.setColor(QPalette::Window, widgets::QtColor(os::Color::FromSysTColor(aColor)));
    aWidget->setPalette(p);
    aWidget->setAutoFillBackground(true);
}

QWidget *panel(QWidget *aParent, const QRect &aRect)
{
    auto *w = new QWidget(aParent);
    w->setGeometry(aRect);
    return w;
}

TkvLabel *label(QWidget *aParent, const QString &aText, const QRect &aRect, Qt::Alignment aAlign)
{
    auto *l = new TkvLabel(aText, aParent);
    l->setGeometry(aRect);
    l->setAlignment(aAlign);
    return l;
}

TkvLabel *band(QWidget *aPage, int aHeight, TkvImageLabel *&aPicture)
{
    // 518 is the page's width inside the window's border. The picture is created after the
    // coloured label and so lies above it; until a picture is loaded, the band's colour shows
    // through.
    TkvLabel *back = label(aPage, QString(), QRect(0, 0, 518, aHeight));
    back->SetTransparent(false);
    aPicture = new TkvImageLabel(aPage);
    aPicture->setGeometry(back->geometry());
    return back;
}

TkvLabel *button(QWidget *aParent, const QString &aText, const QRect &aRect)
{
    TkvLabel *b = label(aParent, aText, aRect, Qt::AlignCenter);
    b->setCursor(Qt::PointingHandCursor);
    b->SetTransparent(false);
    setFontSize(b, 11);
    // KvSkin is read when the mouse enters or leaves, so a skin set later takes effect without
    // reconnecting. A disabled button ignores the hover and keeps its colours.
    QObject::connect(b, &TkvLabel::MouseEnter, b, [b] {
        if (b->isEnabled() && KvSkin) {
            b->SetColor(KvSkin->Button_moveBack);
            b->SetFontColor(KvSkin->Button_moveFont);
        }
    });
    QObject::connect(b, &TkvLabel::MouseLeave, b, [b] {
        if (b->isEnabled() && KvSkin) {
            b->SetColor(KvSkin->Button_defBack);
            b->SetFontColor(KvSkin->Button_defFont);
        }
    });
    return b;
}

TkvCheck check(QWidget *aParent, int aLeft, int aTop)
{
    TkvCheck c;
    c.Chk = label(aParent, QStringLiteral("√"), QRect(aLeft, aTop, 16, 16), Qt::AlignCenter);
    c.Chk->setCursor(Qt::PointingHandCursor);
    c.Chk->setFrameShape(QFrame::Box);
    // Created after Chk so that it lies on top and can cover the mark.
    c.In = label(aParent, QString(), QRect(aLeft + 2, aTop + 2, 12, 12));
    c.In->setCursor(Qt::PointingHandCursor);
    c.In->SetTransparent(false);
    // Chk has not been shown yet, so this also hides In explicitly. It then stays hidden when the
    // page appears, until SetVisible or SetTicked shows it.
    c.SetTicked(false);
    // The lambda copies the label pointer, because c is a local that is gone once this function
    // returns.
    QObject::connect(c.In, &TkvLabel::MouseEnter, c.In, [in = c.In] {
        if (KvSkin)
            in->SetColor(KvSkin->Button_exit_moveFont);
    });
    QObject::connect(c.In, &TkvLabel::MouseLeave, c.In, [in = c.In] {
        if (KvSkin)
            in->SetColor(KvSkin->Form_font);
    });
    return c;
}

void checkItem(QWidget *aParent, TkvLabel *&aLabel, TkvCheck &aCheck, QObject *aContext,
               const std::function<void()> &aClick)
{
    // The position is provisional, to be set by the page. The box starts at 4 so that 4 + 16 + 4
    // fills the label's height of 24.
    aLabel = label(aParent, QString(), QRect(0, 0, 190, 24));
    aLabel->setCursor(Qt::PointingHandCursor);
    aCheck = check(aParent, 0, 4);
    // A click lands on whichever of the three labels is topmost there, so each needs the same
    // handler. The connections end with aContext.
    for (TkvLabel *l : {aLabel, aCheck.Chk, aCheck.In})
        QObject::connect(l, &TkvLabel::Clicked, aContext, aClick);
    aLabel->hide();
    aCheck.SetVisible(false);
}

void skinButton(TkvLabel *aButton, const TkvSkin &aSkin)
{
    // The same colours the MouseLeave handler in button() restores, so a button looks alike after
    // skinning and after a hover.
    aButton->SetColor(aSkin.Button_defBack);
    aButton->SetFontColor(aSkin.Button_defFont);
}

void skinCheck(TkvCheck &aCheck, const TkvSkin &aSkin)
{
    // Mark and border share one colour and the cover takes the other, the one the MouseLeave
    // handler in check() puts back. The border goes through a style sheet, which needs the colour
    // as a name such as "#ffffff".
    aCheck.Chk->SetFontColor(aSkin.Form_back);
    aCheck.Chk->setStyleSheet(QStringLiteral("border: 1px solid %1;")
                                  .arg(widgets::QtColor(os::Color::FromSysTColor(aSkin.Form_back)).name()));
    aCheck.In->SetColor(aSkin.Form_font);
}

} // namespace mainunit

} // namespace mirnel
