#pragma once
// The installer's window bases: TkvForm with its empty event hooks, TkvDlgForm with a dialog
// border. Hooks run from the widget events, so descendants override the hook, not the event.
#include "installer/kvSkinUnit.h"
#include "widgets/LabelButton.h"

#include <QColor>
#include <QDialog>

class QKeyEvent;

namespace mirnel {

// A label that serves as a button or a link: click, mouse enter and leave.
// Not the client's TKvLabel: the installer links no foundation/, and this one takes system colours.
class TkvLabel : public widgets::TLabelButton
{
    Q_OBJECT
public:
    explicit TkvLabel(const QString &aText = QString(), QWidget *aParent = nullptr);
    void SetColor(TColor aColor);
    void SetFontColor(TColor aColor);
    void SetTransparent(bool aTransparent);
    void SetColors(const TkvLabelColors &aColors);
    TColor Color() const { return FColor; }
    TColor FontColor() const { return FFontColor; }
    bool Transparent() const { return FTransparent; }

signals:
    void Clicked(TkvLabel *aSender);
    void MouseEnter(TkvLabel *aSender);
    void MouseLeave(TkvLabel *aSender);
    void MouseDown(TkvLabel *aSender);

protected:
    void LabelPressed() override { emit MouseDown(this); }
    void LabelClicked() override { emit Clicked(this); }
    void LabelEntered() override { emit MouseEnter(this); }
    void LabelLeft() override { emit MouseLeave(this); }

private:
    TColor FColor = 0;
    TColor FFontColor = 0;
    bool FTransparent = true;
};

class TkvForm : public QDialog
{
    Q_OBJECT
public:
    explicit TkvForm(QWidget *aParent = nullptr);
    ~TkvForm() override;

    void SetClientSize(int aWidth, int aHeight);
    // Key events of the children reach FormKeyDown / FormKeyUp first.
    bool KeyPreview = true;

protected:
    virtual void FormCreate() {}
    virtual void FormDestroy() {}
    virtual void FormShow() {}
    virtual void FormClose() {}
    virtual void FormCloseQuery(bool & /*aCanClose*/) {}
    virtual void FormKeyDown(QKeyEvent * /*aKey*/, bool & /*aHandled*/) {}
    virtual void FormKeyUp(QKeyEvent * /*aKey*/, bool & /*aHandled*/) {}
    virtual void FormResize() {}

    // Centres the window on the screen it is on.
    void CenterOnScreen();
    // Every child created so far forwards its key events to the form.
    void PreviewKeysOf(QWidget *aChild);

    void showEvent(QShowEvent *aEvent) override;
    void closeEvent(QCloseEvent *aEvent) override;
    void keyPressEvent(QKeyEvent *aEvent) override;
    void keyReleaseEvent(QKeyEvent *aEvent) override;
    void resizeEvent(QResizeEvent *aEvent) override;
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    // A key through FormKeyDown (aDown) or FormKeyUp; true when the hook took it.
    bool KeyHandled(QKeyEvent *aKey, bool aDown);

    bool FShownOnce = false;
};

class TkvDlgForm : public TkvForm
{
    Q_OBJECT
public:
    explicit TkvDlgForm(QWidget *aParent = nullptr);
};

} // namespace mirnel
