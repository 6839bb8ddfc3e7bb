#pragma once
// The borderless, skinned window that the client's windows and dialogs derive from.
#include "foundation/ui/KvLabelUtil.h"
#include "widgets/WindowDrag.h"

#include <QDialog>
#include <initializer_list>
#include <vector>

class QKeyEvent;
class QMouseEvent;

namespace vantora {

class TBaseForm : public QDialog
{
    Q_OBJECT
public:
    explicit TBaseForm(QWidget *aParent = nullptr);
    ~TBaseForm() override;

    QWidget *pnlBack = nullptr;
    TKvLabel *lblMin = nullptr;
    TKvLabel *lblClose = nullptr;
    TKvLabel *lblTitle = nullptr;

    bool IsDesktop = false; // set before showing: stays on top on the desktop monitor
    int FiResult = -1;      // descendants set 1 when their action succeeded

    // Applies the global skin; descendants call the inherited step first.
    virtual void LoadSkin();
    void Log(const QString &aLog, bool aIsLog = false);

    // Window caption and title line.
    void SetTitle(const QString &aTitle);
    // Shows the window modally; the result code is FiResult.
    int ShowModal();

    // Wiring of controls to the shared handlers.
    void WireDrag(QWidget *aControl);
    void WireLabelButton(TKvLabel *aLabel);
    // A centred label wired as a button, filled (not transparent); LoadSkin paints it.
    TKvLabel *NewLabelButton(QWidget *aParent, const char *aName, const QString &aText, const QRect &aRect);
    // The resting colours of label buttons; an exit button (Tag 1) takes the exit colours.
    static void PaintButtons(std::initializer_list<TKvLabel *> aButtons);
    // A label button at work: its caption moves to its hint, aBusyText shows and it is disabled;
    // SetButtonIdle gives the caption back from the hint and enables it.
    static void SetButtonBusy(TKvLabel *aButton, const QString &aBusyText);
    static void SetButtonIdle(TKvLabel *aButton);
    void WireLink(TKvLabel *aLabel);
    void WireTitleLabel(TKvLabel *aLabel);
    // Keeps a control's distance to the given edges of the window when the window is resized.
    void Anchor(QWidget *aControl, Qt::Edges aEdges);
    // Resizes the window and moves the anchored controls at once, visible or not.
    void SetClientSize(int aWidth, int aHeight);

    void setVisible(bool aVisible) override;

public slots:
    void lblButtonMouseEnter(TKvLabel *aSender);
    void lblButtonMouseLeave(TKvLabel *aSender);
    void lblLinkMouseEnter(TKvLabel *aSender);
    void lblLinkMouseLeave(TKvLabel *aSender);
    void lblMinMouseEnter(TKvLabel *aSender);
    void lblMinMouseLeave(TKvLabel *aSender);
    void lblCloseClick();
    void lblMinClick();

protected:
    // Called before the window becomes visible.
    virtual void FormShow();
    // The area the window is centred in when it is shown.
    virtual QRect CenterArea() const;
    // Sees every key pressed in the window before its controls do; set aHandled to consume it.
    virtual void FormKeyDown(QKeyEvent *aKey, bool &aHandled);

    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;
    void keyPressEvent(QKeyEvent *aEvent) override;
    void resizeEvent(QResizeEvent *aEvent) override;
    void mousePressEvent(QMouseEvent *aEvent) override;
    void mouseMoveEvent(QMouseEvent *aEvent) override;

private:
    struct TAnchor
    {
        QWidget *Control;
        Qt::Edges Edges;
    };
    std::vector<TAnchor> FAnchors;
    QSize FAnchorSize;
    widgets::TWindowDrag FDrag;

    void ApplyAnchors(const QSize &aNewSize);
    void DragPress(QMouseEvent *aEvent);
    void FormMouseMove(QMouseEvent *aEvent);
};

} // namespace vantora
