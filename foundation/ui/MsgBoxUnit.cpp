/*
 * Implements the client's message and query box: an optional warning icon, a text, a hint and up
 * to three buttons. Mouse clicks and hot keys both end in ButtonClick, which may ask a callback
 * first, then stores the answer in FiResult and closes. The button colours are kept in fields,
 * filled by InitButtons or by LoadSkin at showing, so that hovering can be undone. The Create
 * functions build a box, the Show functions run it modally and delete it.
 */
#include "foundation/ui/MsgBoxUnit.h"

#include "foundation/KvLibUtil.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>

namespace vantora {

namespace {

constexpr int KButtonW = 120;
constexpr int KButtonH = 38;

TKvLabel *MakeButton(const QString &aText, QWidget *aParent, int aLeft)
{
    auto *b = new TKvLabel(aText, aParent);
    b->setGeometry(aLeft, 222, KButtonW, KButtonH);
    b->setAlignment(Qt::AlignCenter);
    b->SetTransparent(false);
    QFont f;
    f.setPixelSize(15);
    b->setFont(f);
    b->SetFontColor(KWhite);
    return b;
}

// Draws its colour along its edges and lets the mouse through to the box.
class TFrameLine : public QWidget
{
public:
    explicit TFrameLine(QWidget *aParent)
        : QWidget(aParent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    QColor Color;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(Color);
        // drawRect paints one pixel beyond the given width and height, so a box 520 pixels wide
        // needs 519 to keep its right line in view at x = 519.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

TMsgBox::TMsgBox(QWidget *aParent)
    : TBaseForm(aParent)
{
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Done before the box's own controls are placed and anchored, so the coordinates below are
    // those of a 520 x 280 window.
    SetClientSize(520, 280);
    SetTitle(QStringLiteral("消息"));

    imgWarning = new QLabel(pnlBack);
    imgWarning->setObjectName(QStringLiteral("imgWarning"));
    imgWarning->setGeometry(24, 45, 66, 156);
    imgWarning->setAlignment(Qt::AlignCenter);
    imgWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    imgWarning->hide();

    pnlView = new QWidget(pnlBack);
    pnlView->setObjectName(QStringLiteral("pnlView"));
    pnlView->setAutoFillBackground(true);
    pnlView->setGeometry(96, 45, 404, 156);
    Anchor(pnlView, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    auto *layout = new QVBoxLayout(pnlView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    lblMsg = new QLabel(pnlView);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setWordWrap(true);
    layout->addWidget(lblMsg, 1);
    lblHint = new QLabel(pnlView);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setWordWrap(true);
    lblHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont hint;
    hint.setPixelSize(13);
    lblHint->setFont(hint);
    lblHint->setFixedHeight(99);
    lblHint->hide();
    layout->addWidget(lblHint);

    lblReTry = MakeButton(QStringLiteral("重试(F2)"), pnlBack, 112);
    lblReTry->setObjectName(QStringLiteral("lblReTry"));
    lblReTry->hide();
    lblOK = MakeButton(QStringLiteral("确定(Enter)"), pnlBack, 244);
    lblOK->setObjectName(QStringLiteral("lblOK"));
    lblNO = MakeButton(QStringLiteral("取消(Esc)"), pnlBack, 376);
    lblNO->setObjectName(QStringLiteral("lblNO"));
    lblNO->Tag = 1;
    // Not wired by WireLabelButton: its leave handler paints the skin's colours, which would wipe
    // out those InitButtons chose.
    for (TKvLabel *b : {lblReTry, lblOK, lblNO}) {
        b->setCursor(Qt::PointingHandCursor);
        Anchor(b, Qt::RightEdge | Qt::BottomEdge);
        connect(b, &TKvLabel::MouseEnter, this, &TMsgBox::lblOKMouseEnter);
        connect(b, &TKvLabel::MouseLeave, this, &TMsgBox::lblOKMouseLeave);
    }
    connect(lblOK, &TKvLabel::Clicked, this, &TMsgBox::lblOKClick);
    connect(lblNO, &TKvLabel::Clicked, this, &TMsgBox::lblNOClick);
    connect(lblReTry, &TKvLabel::Clicked, this, &TMsgBox::lblReTryClick);

    tmrBringFront = new QTimer(this);
    tmrBringFront->setInterval(1000);
    connect(tmrBringFront, &QTimer::timeout, this, &TMsgBox::tmrBringFrontTimer);

    shpFrame = new TFrameLine(this);
    shpFrame->setObjectName(QStringLiteral("shpFrame"));
    shpFrame->setGeometry(rect());
    Anchor(shpFrame, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    // pnlBack fills the whole window, so the frame has to lie above it to be seen.
    shpFrame->raise();

    FMsgType = 0;
    FiResult = -1;
}

// Type 1 is the warning layout: icon, red 18 point text, width 520. Any other type gives the
// narrower information layout without the icon.
void TMsgBox::SetMsgType(int aMsgType)
{
    FMsgType = aMsgType;
    QFont f = lblMsg->font();
    QPalette p = lblMsg->palette();
    if (aMsgType == 1) {
        SetClientSize(520, height());
        imgWarning->show();
        pnlView->setGeometry(96, pnlView->y(), 404, pnlView->height());
        p.setColor(QPalette::WindowText, widgets::QtColor(KRed));
        f.setPointSize(18);
        lblHint->setFixedHeight(80);
    } else {
        SetClientSize(480, height());
        imgWarning->hide();
        // The text panel takes over the icon's room. From 520 to 480 the anchors cut its width
        // from 404 to 364; the shift of 96 - 24 = 72 then makes it 436, reaching from 24 to 460. A
        // repeated call finds a shift of 0.
        const int shift = pnlView->x() - imgWarning->x();
        pnlView->setGeometry(imgWarning->x(), pnlView->y(), pnlView->width() + shift, pnlView->height());
        p.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
        f.setPointSize(11);
        lblHint->setFixedHeight(105);
    }
    lblMsg->setPalette(p);
    lblMsg->setFont(f);
}

void TMsgBox::LoadSkin()
{
    TBaseForm::LoadSkin();
    const TKvSkin &s = Skin();
    static_cast<TFrameLine *>(shpFrame)->Color = widgets::QtColor(s.button_defback);
    shpFrame->raise();
    shpFrame->update();
    pnlView->setPalette(palette());
    if (FMsgType != 1) {
        // The information layout shows the text in the form's colour, which the skin has just set.
        QPalette mp = lblMsg->palette();
        mp.setColor(QPalette::WindowText, widgets::QtColor(s.form_font));
        lblMsg->setPalette(mp);
    }
    QPalette hp = lblHint->palette();
    hp.setColor(QPalette::WindowText, widgets::QtColor(s.form_hint_font));
    lblHint->setPalette(hp);
    // A colour above 0 stays, so the choices of InitButtons outlast the LoadSkin that runs at
    // showing; 0, which is also black, counts as not chosen.
    const auto orSkin = [](TColor &aColor, TColor aSkin) {
        if (aColor <= 0)
            aColor = aSkin;
    };
    orSkin(FRTColor, s.button_defback);
    orSkin(FRTFontColor, s.button_deffont);
    orSkin(FOKColor, s.button_defback);
    orSkin(FOKFontColor, s.button_deffont);
    orSkin(FNOColor, s.button_exit_defback);
    orSkin(FNOFontColor, s.button_exit_deffont);
    ApplyButtonColors();
}

void TMsgBox::ApplyButtonColors()
{
    lblReTry->SetColor(FRTColor);
    lblReTry->SetFontColor(FRTFontColor);
    lblOK->SetColor(FOKColor);
    lblOK->SetFontColor(FOKFontColor);
    lblNO->SetColor(FNOColor);
    lblNO->SetFontColor(FNOFontColor);
}

// Both flag texts are read by position: 1 is lblOK, 2 lblNO, 3 lblReTry. With aBtnEnables "101"
// only lblNO is disabled; an empty text leaves the states alone, while a short one disables the
// buttons it does not reach. aBtnClickTags selects in the same way the buttons that call
// FOnButtonClick.
void TMsgBox::InitButtons(const QString &aOkText, const QString &aNoText, const QString &aReText,
                          const QString &aBtnEnables, const QString &aBtnClickTags, int aHotBtnIndex)
{
    lblOK->setText(aOkText);
    lblNO->setText(aNoText);
    lblReTry->setText(aReText);
    lblReTry->setVisible(!aReText.isEmpty());
    if (!aBtnEnables.isEmpty()) {
        lblOK->setEnabled(IsBtnEnabled(aBtnEnables, 1));
        lblNO->setEnabled(IsBtnEnabled(aBtnEnables, 2));
        lblReTry->setEnabled(IsBtnEnabled(aBtnEnables, 3));
    }
    const TKvSkin &s = Skin();
    // lblNO gets the ordinary colours first, because LoadSkin would otherwise give it the exit
    // colours beside another highlighted button. The exit colours then go to button 1 or 3, or
    // back to lblNO for any other index.
    FNOColor = s.button_defback;
    FNOFontColor = s.button_deffont;
    if (aHotBtnIndex == 1) {
        FOKColor = s.button_exit_defback;
        FOKFontColor = s.button_exit_deffont;
        lblOK->SetColor(FOKColor);
        lblOK->SetFontColor(FOKFontColor);
    } else if (aHotBtnIndex == 3) {
        FRTColor = s.button_exit_defback;
        FRTFontColor = s.button_exit_deffont;
        lblReTry->SetColor(FRTColor);
        lblReTry->SetFontColor(FRTFontColor);
    } else {
        FNOColor = s.button_exit_defback;
        FNOFontColor = s.button_exit_deffont;
    }
    lblNO->SetColor(FNOColor);
    lblNO->SetFontColor(FNOFontColor);
    FButtonEnventTags = aBtnClickTags;
}

bool TMsgBox::IsBtnEnabled(const QString &aFlags, int aIndex)
{
    return aFlags.size() >= aIndex && aFlags.at(aIndex - 1) == QLatin1Char('1');
}

bool TMsgBox::IsBtnEventTag(int aIndex) const
{
    return FButtonEnventTags.size() >= aIndex && FButtonEnventTags.at(aIndex - 1) == QLatin1Char('1');
}

void TMsgBox::FormShow()
{
    TBaseForm::FormShow();
    tmrBringFront->start();
}

QRect TMsgBox::CenterArea() const
{
    // Over the window the operator works in, else the screen.
    QWidget *main = QApplication::activeWindow();
    if (main && main != this && main->isVisible())
        return main->frameGeometry();
    return TBaseForm::CenterArea();
}

void TMsgBox::tmrBringFrontTimer()
{
    // Closing by the X does not stop the timer, so a tick can find the box hidden.
    if (!isVisible())
        return;
    raise();
    activateWindow();
}

// The timer stops first, so that no tick raises the box over a window the callback opens. A
// callback that clears canDo keeps the box open, with FiResult unchanged and the timer still
// stopped.
void TMsgBox::ButtonClick(int aIndex, int aResult)
{
    tmrBringFront->stop();
    if (FOnButtonClick && IsBtnEventTag(aIndex)) {
        bool canDo = true;
        FOnButtonClick(canDo, aIndex);
        if (!canDo)
            return;
    }
    FiResult = aResult;
    close();
}

void TMsgBox::lblOKClick()
{
    ButtonClick(1, 1);
}

void TMsgBox::lblNOClick()
{
    ButtonClick(2, 0);
}

void TMsgBox::lblReTryClick()
{
    ButtonClick(3, 2);
}

void TMsgBox::lblOKMouseEnter(TKvLabel *aSender)
{
    lblButtonMouseEnter(aSender);
}

// Gives back the stored colours rather than the skin's, so a button highlighted by InitButtons
// keeps its highlight.
void TMsgBox::lblOKMouseLeave(TKvLabel *aSender)
{
    if (aSender == lblOK) {
        aSender->SetColor(FOKColor);
        aSender->SetFontColor(FOKFontColor);
    } else if (aSender == lblNO) {
        aSender->SetColor(FNOColor);
        aSender->SetFontColor(FNOFontColor);
    } else {
        aSender->SetColor(FRTColor);
        aSender->SetFontColor(FRTFontColor);
    }
}

// isHidden() asks for an explicit hide, unlike isVisible(), which is also false while the window
// itself is not shown.
bool TMsgBox::Usable(const TKvLabel *aButton)
{
    return !aButton->isHidden() && aButton->isEnabled();
}

// Takes the text between the first "(" and the first ")": "重试(F2)" gives "F2". Without such a
// pair, or with the ")" in front, the name is empty.
QString TMsgBox::GetHotKeyName(const QString &aCaption)
{
    const int open = aCaption.indexOf(QLatin1Char('('));
    const int close = aCaption.indexOf(QLatin1Char(')'));
    if (open < 0 || close <= open)
        return QString();
    return aCaption.mid(open + 1, close - open - 1).trimmed();
}

// Clicks by emitting Clicked, so a key takes the same path as the mouse. Names are compared in
// lower case: "enter" accepts both Return and keypad Enter, "f2" gives n = 2 and so Key_F1 + 1,
// while "f13" and unknown names match nothing.
bool TMsgBox::HandleHotKey(TKvLabel *aButton, int aKey)
{
    if (!Usable(aButton))
        return false;
    const QString name = GetHotKeyName(aButton->text()).toLower();
    if (name.isEmpty())
        return false;
    bool match = false;
    if (name == QLatin1String("enter"))
        match = aKey == Qt::Key_Return || aKey == Qt::Key_Enter;
    else if (name == QLatin1String("esc"))
        match = aKey == Qt::Key_Escape;
    else if (name.size() >= 2 && name.at(0) == QLatin1Char('f')) {
        bool ok = false;
        const int n = name.mid(1).toInt(&ok);
        match = ok && n >= 1 && n <= 12 && aKey == Qt::Key_F1 + (n - 1);
    }
    if (match)
        emit aButton->Clicked(aButton);
    return match;
}

// Buttons without a name in brackets answer to fixed keys: F2, Enter and Esc. A caption such as
// "确定(5)" does carry a name, so it loses the fixed key and matches no other. The inherited handler
// is not called, so Esc does not close a box whose lblNO is hidden.
void TMsgBox::FormKeyDown(QKeyEvent *aKey, bool &aHandled)
{
    const int key = aKey->key();
    const auto plain = [](const TKvLabel *b) {
        return Usable(b) && GetHotKeyName(b->text()).isEmpty();
    };
    if (key == Qt::Key_F2 && plain(lblReTry)) {
        aHandled = true;
        lblReTryClick();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain(lblOK)) {
        aHandled = true;
        lblOKClick();
        return;
    }
    if (key == Qt::Key_Escape && plain(lblNO)) {
        aHandled = true;
        lblNOClick();
        return;
    }
    // One key press is one answer: the first button that names the key is clicked, no other.
    if (!HandleHotKey(lblReTry, key) && !HandleHotKey(lblOK, key))
        HandleHotKey(lblNO, key);
}

// The caller owns the box. The button is centred only after SetMsgType has set the width to 480,
// which gives x = 180; done earlier, its anchor would shift it again.
TMsgBox *CreateMessageBox(const QString &aMsg, const QString &aTitle)
{
    auto *box = new TMsgBox();
    box->SetTitle(aTitle);
    box->SetMsgType(0);
    box->lblMsg->setText(aMsg);
    box->lblNO->hide();
    box->lblOK->move((box->width() - box->lblOK->width()) / 2, box->lblOK->y());
    return box;
}

TMsgBox *CreateQueryBox(const QString &aMsg, const QString &aTitle, const QString &aRemark)
{
    auto *box = new TMsgBox();
    box->SetTitle(aTitle);
    box->SetMsgType(0);
    box->lblMsg->setText(aMsg);
    box->lblHint->setText(aRemark);
    box->lblHint->setVisible(!aRemark.isEmpty());
    return box;
}

void ShowMessageBox(const QString &aMsg, const QString &aTitle)
{
    std::unique_ptr<TMsgBox> box(CreateMessageBox(aMsg, aTitle));
    box->ShowModal();
}

bool ShowQueryBox(const QString &aMsg, const QString &aTitle, const QString &aRemark)
{
    std::unique_ptr<TMsgBox> box(CreateQueryBox(aMsg, aTitle, aRemark));
    box->ShowModal();
    // Only lblOK gives 1; lblNO gives 0 and closing by the X leaves -1, so both count as no.
    return box->FiResult == 1;
}

void InstallMsgBoxHandler()
{
    TkvLib::SetMsgBoxHandlers(&ShowMessageBox, &ShowQueryBox);
}

} // namespace vantora
