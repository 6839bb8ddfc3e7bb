#pragma once
// What the wizard's pages share besides the wizard: the picture and check controls, the builders
// of the controls every page places, and the page base.
#include "installer/ui/kvFormUnit.h"
#include "installer/ui/kvWizardEngine.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

namespace mirnel {

class TMain;

// A picture control: a label that scales its pixmap to its size.
class TkvImageLabel : public QLabel, public TkvImage
{
public:
    explicit TkvImageLabel(QWidget *aParent);
    bool LoadFile(const QString &aFile, bool aTransparent) override;
    bool LoadData(const QByteArray &aData, const char *aFormat) override;
    bool Loaded() const { return !pixmap().isNull(); }
};

// A check item: the "√" box (tag 1 ticked) and the inner label that covers it while unticked.
struct TkvCheck
{
    TkvLabel *Chk = nullptr;
    TkvLabel *In = nullptr;
    bool Ticked() const;
    void SetTicked(bool aTicked);
    void Toggle() { SetTicked(!Ticked()); }
    void SetVisible(bool aVisible);
    void MoveTo(int aLeft, int aTop);
};

// What the user chose on the wizard's pages. A page hands its choices over here when it is left
// and a later page or the run reads them from here, so that no page reads another one's controls.
struct TkvWizardChoices
{
    QString InstallFolder; // the start page's folder, as typed
    bool DesktopShortcut = true, StartMenuShortcut = true;
    bool CompleteUninstall = false; // "完全卸载" on the uninstaller's start page
    // The module page's ticks by [module] line, from when it is left towards the run until the
    // start page shows again; while they are there the run takes its modules from them.
    std::optional<QList<QPair<int, bool>>> Modules;
};

// A page of the wizard: it builds its controls on its own panel, skins and captions them, shows
// what the engine reports and acts on its buttons. Which page shows, and the runs, are the wizard's.
class TkvWizardPage : public QObject
{
public:
    explicit TkvWizardPage(TMain &aWizard);
    virtual void ApplySkinColors(const TkvSkin &aSkin) = 0;
    virtual void ApplyCaptions() {}

protected:
    TMain &Wizard() const { return FWizard; }
    TkvApp &App() const;
    TkvWizardEngine &Engine() const;
    TkvWizardChoices &Choices() const;

private:
    TMain &FWizard;
};

namespace mainunit {

inline const QString KMsgTitle = QStringLiteral("消息");

QString T(const QString &aKeys);
QString F(const QString &aKeys, const QStringList &aArgs);
// The caption key of a run's mode.
QString ModeKey(int aMode);
QString setTag(const QString &aValue, const char *aName, const QString &aNew);
QStringList sectionKeys(const TkvApp &aApp, const QString &aSection);
// The drive letter of a Windows path, and the line of its disk's size and free space.
QString driveOf(const QString &aPath);
QString diskInfoText(const QString &aPath);

void setFontSize(QWidget *aWidget, int aPointSize, bool aBold = false);
void setBackground(QWidget *aWidget, TColor aColor);
QWidget *panel(QWidget *aParent, const QRect &aRect);
TkvLabel *label(QWidget *aParent, const QString &aText, const QRect &aRect,
                Qt::Alignment aAlign = Qt::AlignLeft | Qt::AlignVCenter);
// A page's coloured band across its top, and the picture of the band's size that may cover it.
TkvLabel *band(QWidget *aPage, int aHeight, TkvImageLabel *&aPicture);
TkvLabel *button(QWidget *aParent, const QString &aText, const QRect &aRect);
TkvCheck check(QWidget *aParent, int aLeft, int aTop);
// A hidden item of the module or finish list: its caption and check toggle it alike.
void checkItem(QWidget *aParent, TkvLabel *&aLabel, TkvCheck &aCheck, QObject *aContext,
               const std::function<void()> &aClick);
void skinButton(TkvLabel *aButton, const TkvSkin &aSkin);
void skinCheck(TkvCheck &aCheck, const TkvSkin &aSkin);

} // namespace mainunit

} // namespace mirnel
