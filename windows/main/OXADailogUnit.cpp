/*
 * Builds the common frame of a dialog, with a work area, a foot with two buttons and a loading
 * panel that stays hidden until needed. Mouse clicks and the Enter and Escape keys end in the same
 * two click methods, so a derived dialog overrides lblOKClick once for both. A long task calls
 * ShowLoad first, then ShowLoadLog for each step, and HideLoad at the end.
 */
#include "windows/main/OXADailogUnit.h"
#include "foundation/ui/KvUiUtil.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <cmath>

namespace vantora {

namespace {
// Halves go to the even neighbour under the default rounding mode, so 2.5 gives 2 and 3.5 gives 4.
int RoundEven(double aValue)
{
    return static_cast<int>(std::nearbyint(aValue));
}
// Hiding or disabling a button also switches off its key. isHidden looks at the button's own flag,
// not at whether its parents are on screen.
bool Usable(const TKvLabel *aButton)
{
    return aButton->isEnabled() && !aButton->isHidden();
}
} // namespace

TOXADailog::TOXADailog(QWidget *aParent)
    : TOXAForm(aParent)
{
    SetTitle(QStringLiteral("对话框"));
    SetClientSize(520, 320);
    pnlView = new QWidget(pnlBack);
    pnlView->setObjectName(QStringLiteral("pnlView"));
    pnlView->setAutoFillBackground(true);
    QPalette white = pnlView->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlView->setPalette(white);
    pnlView->setGeometry(2, 48, 516, 211);
    Anchor(pnlView, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);

    lblFoot = NewControl<TKvLabel>(pnlBack, "lblFoot", {0, 260, 520, 60}, QString());
    Anchor(lblFoot, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);

    // Right and bottom anchors keep the buttons in the corner when the dialog grows. At width 520
    // they start at 268 and 393, which leaves a gap of 10 and a right margin of 12.
    const auto button = [this](const QString &aText, const char *aName, int aLeft) {
        TKvLabel *b = NewLabelButton(pnlBack, aName, aText, {aLeft, 271, 115, 38});
        Anchor(b, Qt::RightEdge | Qt::BottomEdge);
        return b;
    };
    lblOK = button(QStringLiteral("确定(Enter)"), "lblOK", 520 - 12 - 115 - 10 - 115);
    lblNO = button(QStringLiteral("取消(Esc)"), "lblNO", 520 - 12 - 115);
    lblNO->Tag = 1;
    connect(lblOK, &TKvLabel::Clicked, this, [this] { lblOKClick(); });
    connect(lblNO, &TKvLabel::Clicked, this, &TOXADailog::lblNOClick);

    pnlLoading = new QWidget(pnlBack);
    pnlLoading->setObjectName(QStringLiteral("pnlLoading"));
    pnlLoading->setAutoFillBackground(true);
    pnlLoading->setPalette(white);
    pnlLoading->hide();
    lblLoadText = new QLabel(QStringLiteral("加载主进度..."), pnlLoading);
    lblLoadText->setObjectName(QStringLiteral("lblLoadText"));
    lblLoadText->setWordWrap(true);
    mmoLoadLog = new QPlainTextEdit(QStringLiteral("进度明细..."), pnlLoading);
    mmoLoadLog->setObjectName(QStringLiteral("mmoLoadLog"));
    mmoLoadLog->setReadOnly(true);
    mmoLoadLog->setFrameShape(QFrame::NoFrame);
    QFont small = mmoLoadLog->font();
    small.setPointSize(9);
    mmoLoadLog->setFont(small);
}

void TOXADailog::LoadSkin()
{
    TOXAForm::LoadSkin();
    lblFoot->SetTransparent(true);
    PaintButtons({lblOK, lblNO});
}

void TOXADailog::ShowLoad(const QString &aText)
{
    lblLoadText->setText(aText);
    // Only the first call lays out the panel and empties the log; later calls while it is up
    // change the text alone and keep the lines. A 520 by 320 dialog gets a 312 by 192 panel at
    // 104, 51.
    if (pnlLoading->isHidden()) {
        mmoLoadLog->clear();
        const int w = RoundEven(width() * 3 / 5.0);
        const int h = RoundEven(height() * 3 / 5.0);
        pnlLoading->setGeometry(RoundEven((width() - w) / 2.0), RoundEven((height() - h) * 2 / 5.0), w, h);
        lblLoadText->setGeometry(12, 10, w - 24, 40);
        mmoLoadLog->setGeometry(12, 54, w - 24, h - 64);
        pnlLoading->show();
        pnlLoading->raise();
    }
    // Painted at once, since a caller busy loading may not return to the event loop soon.
    lblLoadText->repaint();
}

void TOXADailog::ShowLoadLog(const QString &aLogText)
{
    QString line = aLogText;
    // An empty text stays unstamped and adds a blank line as a separator.
    if (!line.isEmpty())
        line = QLatin1Char('[') + FClock->Now().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("] ") + line;
    mmoLoadLog->appendPlainText(line);
    mmoLoadLog->repaint();
}

void TOXADailog::HideLoad()
{
    pnlLoading->hide();
}

// Does nothing by default, so OK leaves the dialog open; an override has to close it itself.
void TOXADailog::lblOKClick() {}

void TOXADailog::lblNOClick()
{
    FiResult = 0;
    close();
}

void TOXADailog::FormKeyDown(QKeyEvent *aKey, bool &aHandled)
{
    // The base sees the key first, and an Escape it has handled does not cancel the dialog as
    // well.
    TOXAForm::FormKeyDown(aKey, aHandled);
    const int key = aKey->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Usable(lblOK)) {
        aHandled = true;
        lblOKClick();
    } else if (key == Qt::Key_Escape && !aHandled && Usable(lblNO)) {
        aHandled = true;
        lblNOClick();
    }
}

} // namespace vantora
