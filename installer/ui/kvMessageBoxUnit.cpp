/*
 * Shows the installer's own modal message box and returns the number of the button that ended it.
 * ShowKvMessageBox creates the box, Prepare splits the flags and fills in text, icon and buttons,
 * and FormShow lays out what is left unhidden and colours it just before it appears. Clicks and
 * keys both end in Press, which stores the result and closes. FDefault is the button that Enter
 * presses; highlighting follows it, so code that recolours buttons finishes with HighlightDefault.
 */
#include "installer/ui/kvMessageBoxUnit.h"

#include "installer/kvCommondUtils.h"
#include "installer/kvLangUtil.h"
#include "os/SysColors.h"
#include "widgets/WinColor.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QStyle>
#include <QWindow>

namespace mirnel {

namespace {

// The head and foot bands are KBandH high each; the message area gets the rest, 280 - 2 * 45 = 190
// pixels.
constexpr int KBandH = 45;
constexpr int KIconW = 70;
constexpr int KImg = 57;
constexpr int KBtnW = 100;
constexpr int KBtnH = 41;

// The fixed text stands in both when there is no language table and when its entry is empty, so a
// button that gets its text here always has one. SetButtons relies on that, as it hides buttons
// with empty texts.
QString LangText(const char *aKey, const QString &aFixed)
{
    if (!KvLang)
        return aFixed;
    const QString t = KvLang->GetText(QLatin1String(aKey));
    return t.isEmpty() ? aFixed : t;
}

// A child widget paints its palette's Window colour only with autoFillBackground on, so both are
// set together.
void Fill(QWidget *aWidget, TColor aColor)
{
    QPalette p = aWidget->palette();
    p.setColor(QPalette::Window, widgets::QtColor(os::Color::FromSysTColor(aColor)));
    aWidget->setPalette(p);
    aWidget->setAutoFillBackground(true);
}

// Labels draw with WindowText and text edits with Text; setting both lets one helper serve either
// kind.
void TextColor(QWidget *aWidget, TColor aColor)
{
    QPalette p = aWidget->palette();
    p.setColor(QPalette::WindowText, widgets::QtColor(os::Color::FromSysTColor(aColor)));
    p.setColor(QPalette::Text, widgets::QtColor(os::Color::FromSysTColor(aColor)));
    aWidget->setPalette(p);
}

// The pixmap is at most 48 pixels wide and sits centred in a 57-pixel square. It starts hidden;
// SetIcon decides which one shows.
QLabel *Image(QWidget *aParent, const char *aName, QStyle::StandardPixmap aIcon)
{
    auto *img = new QLabel(aParent);
    img->setObjectName(QLatin1String(aName));
    img->resize(KImg, KImg);
    img->setAlignment(Qt::AlignCenter);
    img->setPixmap(aParent->style()->standardIcon(aIcon).pixmap(48, 48));
    img->hide();
    return img;
}

// The top of 2 and the height of 41 leave 2 pixels free below in the 45-pixel foot band.
TkvLabel *Button(QWidget *aParent, const char *aName, const QString &aText, int aLeft)
{
    auto *b = new TkvLabel(aText, aParent);
    b->setObjectName(QLatin1String(aName));
    b->setGeometry(aLeft, 2, KBtnW, KBtnH);
    b->setAlignment(Qt::AlignCenter);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

TkvMessageBox::TkvMessageBox(QWidget *aParent)
    : TkvDlgForm(aParent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("消息"));
    // The size has to be fixed first, because the geometry below is computed from width(),
    // height() and rect().
    setFixedSize(404, 282);
    QFont f(QStringLiteral("Microsoft Yahei"));
    f.setPixelSize(12);
    setFont(f);

    lblFormBack = new QLabel(this);
    lblFormBack->setObjectName(QStringLiteral("lblFormBack"));
    lblFormBack->setGeometry(rect());
    Fill(lblFormBack, 0x00FFFFFF);
    pnlBack = new QWidget(this);
    pnlBack->setObjectName(QStringLiteral("pnlBack"));
    // One pixel less on each side lets the white lblFormBack show as a thin frame round the
    // borderless window.
    pnlBack->setGeometry(1, 1, width() - 2, height() - 2);
    const int w = pnlBack->width(), h = pnlBack->height();

    pnlHead = new QWidget(pnlBack);
    pnlHead->setObjectName(QStringLiteral("pnlHead"));
    pnlHead->setGeometry(0, 0, w, KBandH);
    lblHead_back = new TkvLabel(QString(), pnlHead);
    lblHead_back->setObjectName(QStringLiteral("lblHead_back"));
    lblHead_back->setGeometry(0, 0, w, KBandH);
    lblTitle = new QLabel(pnlHead);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    // Leaves out the 45 pixels of the close control: 402 - 8 - 45 - 8 = 341.
    lblTitle->setGeometry(8, 11, w - 8 - 45 - 8, 24);
    // The title lies over lblHead_back; letting the mouse through means that a press on the text
    // drags the window too.
    lblTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont tf = font();
    tf.setPixelSize(15);
    lblTitle->setFont(tf);
    TextColor(lblTitle, 0x00FFFFFF);
    lblCloseBack = new TkvLabel(QString(), pnlHead);
    lblCloseBack->setObjectName(QStringLiteral("lblCloseBack"));
    lblCloseBack->setGeometry(w - 45, 0, 45, 36);
    lblCloseBack->SetColor(0x000000FF);
    lblCloseBack->SetTransparent(false);
    lblCloseBack->hide();
    lblClose = new TkvLabel(QStringLiteral("×"), pnlHead);
    lblClose->setObjectName(QStringLiteral("lblClose"));
    lblClose->setGeometry(w - 45, 0, 45, 36);
    lblClose->setAlignment(Qt::AlignCenter);
    lblClose->setCursor(Qt::PointingHandCursor);
    QFont cf = font();
    cf.setPixelSize(29);
    lblClose->setFont(cf);
    lblClose->SetFontColor(0x00FFFFFF);

    pnlContext = new QWidget(pnlBack);
    pnlContext->setObjectName(QStringLiteral("pnlContext"));
    pnlContext->setGeometry(0, KBandH, w, h - 2 * KBandH);
    lblBack = new QLabel(pnlContext);
    lblBack->setObjectName(QStringLiteral("lblBack"));
    lblBack->setGeometry(0, 0, pnlContext->width(), pnlContext->height());
    lblLeft = new QLabel(pnlContext);
    lblLeft->setObjectName(QStringLiteral("lblLeft"));
    lblRight = new QLabel(pnlContext);
    lblRight->setObjectName(QStringLiteral("lblRight"));
    lblIcon = new QLabel(pnlContext);
    lblIcon->setObjectName(QStringLiteral("lblIcon"));
    imgInfo = Image(pnlContext, "imgInfo", QStyle::SP_MessageBoxInformation);
    imgWaring = Image(pnlContext, "imgWaring", QStyle::SP_MessageBoxWarning);
    imgError = Image(pnlContext, "imgError", QStyle::SP_MessageBoxCritical);
    imgQuery = Image(pnlContext, "imgQuery", QStyle::SP_MessageBoxQuestion);
    lblMsg = new QLabel(pnlContext);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setWordWrap(true);
    lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Plain text, so that "<" or "&" in a message is shown as it is and not read as markup.
    lblMsg->setTextFormat(Qt::PlainText);
    mmMsgEx = new QPlainTextEdit(pnlContext);
    mmMsgEx->setObjectName(QStringLiteral("mmMsgEx"));
    mmMsgEx->setReadOnly(true);
    // Long lines wrap: a horizontal bar would cover the last line and hide the ends of the others.
    mmMsgEx->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mmMsgEx->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mmMsgEx->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmMsgEx->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mmMsgEx->hide();
    // Without the filter a focused memo would take the arrow keys and Ctrl+C itself before
    // FormKeyDown saw them.
    PreviewKeysOf(mmMsgEx);

    pnlFoot = new QWidget(pnlBack);
    pnlFoot->setObjectName(QStringLiteral("pnlFoot"));
    pnlFoot->setGeometry(0, h - KBandH, w, KBandH);
    lblFoot_back = new QLabel(pnlFoot);
    lblFoot_back->setObjectName(QStringLiteral("lblFoot_back"));
    lblFoot_back->setGeometry(0, 0, w, KBandH);
    lblCopy = new TkvLabel(QStringLiteral("复制"), pnlFoot);
    lblCopy->setObjectName(QStringLiteral("lblCopy"));
    lblCopy->move(8, 8);
    lblCopy->adjustSize();
    lblCopy->setCursor(Qt::PointingHandCursor);
    // The three buttons stand 101 pixels apart, 100 wide with a gap of 1. The last ends at 400 of
    // the panel's 402.
    lblBtn1 = Button(pnlFoot, "lblBtn1", QStringLiteral("重试"), 98);
    lblBtn2 = Button(pnlFoot, "lblBtn2", QStringLiteral("确定"), 199);
    lblBtn3 = Button(pnlFoot, "lblBtn3", QStringLiteral("取消"), 300);

    connect(lblBtn1, &TkvLabel::Clicked, this, &TkvMessageBox::lblBtn1Click);
    connect(lblBtn2, &TkvLabel::Clicked, this, &TkvMessageBox::lblBtn2Click);
    connect(lblBtn3, &TkvLabel::Clicked, this, &TkvMessageBox::lblBtn3Click);
    // The close control acts as the third button even when that button is hidden, so its result
    // must be set for every button set.
    connect(lblClose, &TkvLabel::Clicked, this, &TkvMessageBox::lblBtn3Click);
    connect(lblCloseBack, &TkvLabel::Clicked, this, &TkvMessageBox::lblBtn3Click);
    // The hover handlers serve all three buttons and tell them apart by the sender.
    for (TkvLabel *b : {lblBtn1, lblBtn2, lblBtn3}) {
        connect(b, &TkvLabel::MouseEnter, this, &TkvMessageBox::lblBtn2MouseEnter);
        connect(b, &TkvLabel::MouseLeave, this, &TkvMessageBox::lblBtn2MouseLeave);
    }
    connect(lblClose, &TkvLabel::MouseEnter, this, &TkvMessageBox::lblCloseMouseEnter);
    connect(lblClose, &TkvLabel::MouseLeave, this, &TkvMessageBox::lblCloseMouseLeave);
    connect(lblHead_back, &TkvLabel::MouseDown, this, &TkvMessageBox::lblHead_backMouseDown);
    connect(lblCopy, &TkvLabel::Clicked, this, &TkvMessageBox::lblCopyClick);

    FDefault = lblBtn2;
    // Called from a constructor, this runs the hook as this class has it, not an override in a
    // class derived from it.
    FormCreate();
}

TkvMessageBox::~TkvMessageBox()
{
    FormDestroy();
}

// Has to run before the box is shown, since FormShow places the controls by what is hidden here.
// SetMsgData goes before SetIcon, which looks at whether the icon column is still there.
void TkvMessageBox::Prepare(const QString &aText, const QString &aCaption, int aFlags)
{
    const int buttons = aFlags % 16; // keeps the sign, so -1 stays -1
    // The rest after the button set is a multiple of 16. For 36 the set is 4 and the icon 32; for
    // -1 the set is -1 and the icon 0, so none shows.
    const int icon = aFlags - buttons;
    QString caption = aCaption;
    if (caption.isEmpty() && KvLang)
        caption = KvLang->GetText(QStringLiteral("IDS_DAILOG_MESSAGE"));
    lblTitle->setText(caption);
    // With no caption from the caller or the language table the title label stays blank, while the
    // window title still gets a text.
    setWindowTitle(caption.isEmpty() ? QStringLiteral("消息") : caption);
    SetMsgData(aText);
    SetIcon(icon);
    SetButtons(buttons);
}

// Any control other than the first two buttons gets the third result.
int TkvMessageBox::ButtonResult(const TkvLabel *aButton) const
{
    if (aButton == lblBtn1)
        return FResults[0];
    if (aButton == lblBtn2)
        return FResults[1];
    return FResults[2];
}

void TkvMessageBox::SetMsgData(const QString &aText)
{
    FMsgData = aText;
    const QString trimmed = aText.trimmed();
    // A trimmed text of 255 characters still goes to the label; from 256 on the scrolling memo
    // takes the untrimmed text. Once the memo has been shown it is kept for later texts, short
    // ones as well. isHidden is asked because isVisible would be false for every child while the
    // box itself is not on screen.
    if (trimmed.size() >= 256 || !mmMsgEx->isHidden()) {
        mmMsgEx->setPlainText(aText);
        mmMsgEx->show();
        lblIcon->hide();
        lblMsg->hide();
    } else {
        lblMsg->setText(trimmed);
        lblMsg->show();
        mmMsgEx->hide();
    }
}

void TkvMessageBox::SetIcon(int aIcon)
{
    // The icon column belongs to the label layout; a long text in the memo shows none.
    const bool column = !lblIcon->isHidden();
    // An icon value other than these four shows no picture, but the column keeps its width.
    imgInfo->setVisible(column && aIcon == 64);
    imgWaring->setVisible(column && aIcon == 48);
    imgError->setVisible(column && aIcon == 16);
    imgQuery->setVisible(column && aIcon == 32);
}

void TkvMessageBox::SetButtons(int aButtons)
{
    const QString copy = LangText("IDS_BUTTON_COPY", QStringLiteral("复制"));
    const QString yes = LangText("IDS_BUTTON_YES", QStringLiteral("是"));
    const QString no = LangText("IDS_BUTTON_NO", QStringLiteral("否"));
    const QString ok = LangText("IDS_BUTTON_OK", QStringLiteral("确定"));
    const QString cancel = LangText("IDS_BUTTON_CANCEL", QStringLiteral("取消"));
    const QString retry = LangText("IDS_BUTTON_RETRY", QStringLiteral("重试"));
    lblCopy->setText(copy);
    lblCopy->adjustSize();

    struct Row
    {
        QString T1, T2, T3; // empty: hidden
        int R1, R2, R3;
        int Default;
    };
    // R1 to R3 belong to the buttons from left to right. R3 also answers for the close control,
    // and a result beside an empty text cannot come from its hidden button.
    Row r;
    switch (aButtons) {
    case -1:
        // Copy, OK and the close control all return 1 here, so the caller cannot tell them apart.
        r = {QString(), copy, ok, 7, 1, 1, 2};
        break;
    case 1:
        r = {QString(), ok, cancel, 2, 1, 2, 2};
        break;
    case 2:
        r = {retry, ok, cancel, 4, 5, 3, 1};
        break;
    case 3:
        r = {yes, no, cancel, 6, 7, 2, 1};
        break;
    case 4:
        // There is no Cancel in this set: closing the box returns 7, the same as No.
        r = {QString(), yes, no, 7, 6, 7, 2};
        break;
    case 5:
        r = {QString(), retry, cancel, 2, 4, 2, 2};
        break;
    default: // 0 and any other set: OK alone
        // Closing returns 2, so the caller can tell it from OK, which returns 1.
        r = {QString(), ok, QString(), 2, 1, 2, 2};
        break;
    }
    const QString texts[3] = {r.T1, r.T2, r.T3};
    TkvLabel *const buttons[3] = {lblBtn1, lblBtn2, lblBtn3};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setText(texts[i]);
        buttons[i]->setVisible(!texts[i].isEmpty());
    }
    FResults[0] = r.R1;
    FResults[1] = r.R2;
    FResults[2] = r.R3;
    // The answer if the box ends without Press, the same as for the close control.
    FResult = r.R3;
    FCopyButton = aButtons == -1;
    // The copy button takes the link's place: one control that copies.
    lblCopy->setVisible(!FCopyButton);
    // The default is the first or second button, and in each row above the chosen one has a text
    // and is shown.
    FDefault = r.Default == 1 ? lblBtn1 : lblBtn2;
}

void TkvMessageBox::FormShow()
{
    for (QWidget *wdg :
         {static_cast<QWidget *>(lblHead_back), static_cast<QWidget *>(lblFoot_back), static_cast<QWidget *>(lblBack)})
        wdg->setAutoFillBackground(true);
    const int cw = pnlContext->width(), ch = pnlContext->height();
    lblBack->setGeometry(0, 0, cw, ch);
    lblLeft->setGeometry(0, 0, 2, ch);
    lblRight->setGeometry(cw - 2, 0, 2, ch);
    lblIcon->setGeometry(lblLeft->x() + lblLeft->width(), 0, KIconW, ch);
    // The text starts at 2 + 70 + 18 = 90 beside the icon column and at 2 + 18 = 20 without it.
    const int msgLeft = (lblIcon->isHidden() ? lblLeft->x() + lblLeft->width() : lblIcon->x() + lblIcon->width()) + 18;
    lblMsg->setGeometry(msgLeft, 2, cw - msgLeft - lblRight->width() - 2, lblBack->height() - 4);
    // The memo covers the left strip and the icon column and leaves only the right strip free.
    mmMsgEx->setGeometry(0, 0, lblRight->x(), ch);
    for (QLabel *img : {imgInfo, imgWaring, imgError, imgQuery})
        img->move(lblIcon->x() + (KIconW - KImg) / 2, lblBack->y() + (lblBack->height() - KImg) / 2);
    // Only a lone middle button is moved, to (402 - 100) / 2 = 151.
    if (lblBtn1->isHidden() && lblBtn3->isHidden())
        lblBtn2->move((pnlFoot->width() - lblBtn2->width()) / 2, lblBtn2->y());
    ApplySkin();
    // The focus goes to the form and not to a child, so keys reach FormKeyDown from the start.
    setFocus();
}

// Runs at each show and puts every button back to its normal colours, whatever a hover or a moved
// default left on them.
void TkvMessageBox::ApplySkin()
{
    const TkvSkin &s = SkinOrDefault();
    for (QWidget *wdg :
         {static_cast<QWidget *>(this), pnlBack, static_cast<QWidget *>(lblHead_back),
          static_cast<QWidget *>(lblFoot_back), static_cast<QWidget *>(lblLeft), static_cast<QWidget *>(lblRight)})
        Fill(wdg, s.Form_back);
    int windowColor = 0, windowText = 0;
    os::IdentToColor(QStringLiteral("clWindow"), windowColor);
    os::IdentToColor(QStringLiteral("clWindowText"), windowText);
    Fill(lblBack, windowColor);
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    TextColor(this, s.Form_font);
    // A widget with a font size of its own, such as the title with its 15 pixels, does not follow
    // the form's font, so the size is set on each. The close sign is left out and stays at 29
    // pixels.
    for (QWidget *wdg :
         {static_cast<QWidget *>(lblTitle), static_cast<QWidget *>(lblMsg), static_cast<QWidget *>(mmMsgEx)}) {
        QFont wf = wdg->font();
        wf.setPointSize(9);
        wdg->setFont(wf);
    }
    TextColor(lblTitle, s.Form_font);
    lblClose->SetFontColor(s.Form_font);
    // The link sits on the band's text colour; its text takes the band colour to stay readable.
    lblCopy->SetColor(s.Form_font);
    lblCopy->SetFontColor(s.Form_back);
    lblCopy->SetTransparent(false);
    TextColor(lblMsg, windowText);
    QPalette mp = mmMsgEx->palette();
    // The memo takes the form's colours the other way round: the font colour as ground, the ground
    // colour for the text.
    mp.setColor(QPalette::Base, widgets::QtColor(os::Color::FromSysTColor(s.Form_font)));
    mp.setColor(QPalette::Text, widgets::QtColor(os::Color::FromSysTColor(s.Form_back)));
    mmMsgEx->setPalette(mp);
    for (TkvLabel *b : {lblBtn1, lblBtn2, lblBtn3}) {
        TkvLabelColors c;
        s.SetButtonColors(c);
        b->SetColors(c);
    }
    // Last, because the loop above has just given the default button the normal colours.
    HighlightDefault();
}

void TkvMessageBox::HighlightDefault()
{
    if (!FDefault || FDefault->isHidden())
        return;
    const TkvSkin &s = SkinOrDefault();
    FDefault->SetColor(s.Button_selectedBack);
    FDefault->SetFontColor(s.Button_selectedFont);
}

void TkvMessageBox::UnhighlightButton(TkvLabel *aButton)
{
    const TkvSkin &s = SkinOrDefault();
    aButton->SetColor(s.Button_defBack);
    aButton->SetFontColor(s.Button_defFont);
}

void TkvMessageBox::Press(TkvLabel *aButton)
{
    // The result is stored before close(), because closing ends exec as rejected whichever button
    // was pressed; callers read the answer from the box, not from exec.
    FResult = ButtonResult(aButton);
    close();
}

void TkvMessageBox::lblBtn1Click()
{
    Press(lblBtn1);
}

void TkvMessageBox::lblBtn2Click()
{
    // In the copy set this button copies first and then closes like any other. A selection in the
    // memo is preferred; with none, as when the text is in the label, the whole message is copied.
    if (FCopyButton) {
        const QString selected = mmMsgEx->textCursor().selectedText();
        QApplication::clipboard()->setText(selected.isEmpty() ? FMsgData : selected);
    }
    Press(lblBtn2);
}

void TkvMessageBox::lblBtn3Click()
{
    Press(lblBtn3);
}

void TkvMessageBox::lblBtn2MouseEnter(TkvLabel *aSender)
{
    if (!aSender->isEnabled())
        return;
    const TkvSkin &s = SkinOrDefault();
    aSender->SetColor(s.Button_moveBack);
    // The third button has a hover font colour of its own in the skin, whatever its caption is.
    aSender->SetFontColor(aSender == lblBtn3 ? s.Button_exit_moveFont : s.Button_moveFont);
}

void TkvMessageBox::lblBtn2MouseLeave(TkvLabel *aSender)
{
    UnhighlightButton(aSender);
    // The button just left may be the default one, which must get its highlight back.
    HighlightDefault();
}

void TkvMessageBox::lblCloseMouseEnter()
{
    lblCloseBack->show();
    // Kept below the "×", which would otherwise be covered and lose the mouse to it.
    lblCloseBack->stackUnder(lblClose);
}

void TkvMessageBox::lblCloseMouseLeave()
{
    lblCloseBack->hide();
}

void TkvMessageBox::lblHead_backMouseDown()
{
    // The frameless window has no title bar to drag, so the window system is asked to move it.
    // There is no handle before the native window exists.
    if (QWindow *w = windowHandle())
        w->startSystemMove();
}

void TkvMessageBox::lblCopyClick()
{
    // Copies the whole message as passed in, untrimmed, and leaves the box open.
    QApplication::clipboard()->setText(FMsgData);
}

void TkvMessageBox::FormKeyDown(QKeyEvent *aKey, bool &aHandled)
{
    const int key = aKey->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // When the default button is not shown the key stays unhandled and goes on to the usual
        // handling.
        if (FDefault && Shown(FDefault)) {
            aHandled = true;
            if (FDefault == lblBtn1)
                lblBtn1Click();
            else if (FDefault == lblBtn2)
                lblBtn2Click();
            else
                lblBtn3Click();
        }
        return;
    }
    if (key == Qt::Key_Right || key == Qt::Key_Left) {
        // The default moves one place and stops at the end or before a hidden button. In a Yes/No
        // box it starts on Yes: Left changes nothing, Right goes to No, and Enter then returns 7.
        TkvLabel *next = FDefault;
        if (key == Qt::Key_Right) {
            if (FDefault == lblBtn1 && Shown(lblBtn2))
                next = lblBtn2;
            else if (FDefault == lblBtn2 && Shown(lblBtn3))
                next = lblBtn3;
        } else {
            if (FDefault == lblBtn3 && Shown(lblBtn2))
                next = lblBtn2;
            else if (FDefault == lblBtn2 && Shown(lblBtn1))
                next = lblBtn1;
        }
        if (next != FDefault) {
            // The old default is recoloured before FDefault changes; afterwards nothing would
            // point to it.
            UnhighlightButton(FDefault);
            FDefault = next;
            HighlightDefault();
        }
        // Taken even when the default did not move, so that the arrow does not go on to the memo.
        aHandled = true;
        return;
    }
    // Only Ctrl by itself counts: with Shift or Alt held as well the key is left alone. Other
    // modifiers, such as the keypad's, are masked out.
    if (key == Qt::Key_C &&
        (aKey->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) == Qt::ControlModifier) {
        lblCopyClick();
        aHandled = true;
    }
}

int ShowKvMessageBox(const QString &aText, const QString &aCaption, int aFlags)
{
    // The active window becomes the parent; it may be null, and the box then stands by itself. The
    // box is freed on return, after its result has been read.
    auto box = std::make_unique<TkvMessageBox>(QApplication::activeWindow());
    box->Prepare(aText, aCaption, aFlags);
    box->exec();
    return box->Result();
}

void InstallKvMessageBox()
{
    // Only the function is registered; a box is made anew for each message and none is kept
    // between calls.
    TkvLib::SetMsgBoxHandler(&ShowKvMessageBox);
}

} // namespace mirnel
