#pragma once
// A label that serves as a button or a link. A click is a left press and a left release over the
// label; each program's label derives from it and turns the hooks into its own signals or calls.
#include <QLabel>

namespace widgets {

class TLabelButton : public QLabel
{
    Q_OBJECT
public:
    explicit TLabelButton(const QString &aText = QString(), QWidget *aParent = nullptr);

    // Clicks on the left press instead of the release; the press then goes no further (no drag of
    // the window from the button).
    void SetClickOnPress(bool aOn) { FClickOnPress = aOn; }
    bool ClickOnPress() const { return FClickOnPress; }

    // The label's background (seen while it is opaque) and its text colour; with aDisabledToo false
    // a disabled label keeps the style's grey text.
    void SetBackColor(const QColor &aColor);
    void SetTextColor(const QColor &aColor, bool aDisabledToo);
    // An opaque label shows its background colour; a transparent one shows its parent's.
    void SetOpaque(bool aOpaque) { setAutoFillBackground(aOpaque); }
    // A one-line text wider than the label ends in "…" where it is cut (Qt::ElideRight), instead of
    // being clipped mid-character; text() stays whole. Qt::ElideNone (the default) draws as QLabel.
    void SetElideMode(Qt::TextElideMode aMode);
    Qt::TextElideMode ElideMode() const { return FElideMode; }
    // The text as the label draws it at its present width.
    QString ShownText() const;

protected:
    virtual void LabelPressed() {}
    virtual void LabelClicked() {}
    virtual void LabelEntered() {}
    virtual void LabelLeft() {}

    void mousePressEvent(QMouseEvent *aEvent) override;
    void mouseReleaseEvent(QMouseEvent *aEvent) override;
    void enterEvent(QEnterEvent *aEvent) override;
    void leaveEvent(QEvent *aEvent) override;
    void paintEvent(QPaintEvent *aEvent) override;

private:
    QRect TextRect() const;

    Qt::TextElideMode FElideMode = Qt::ElideNone;
    bool FClickOnPress = false;
    bool FPressed = false;
};

} // namespace widgets
