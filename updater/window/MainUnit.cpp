/*
 * Shows the update window: a start, a progress and a finish page in the same place, driven by the
 * events of an engine held by reference. CheckUpdate leads to OnAfterCheck, and from there a click
 * or an automatic mode goes through DoShowUpdate and the download and replace events to
 * OnAfterUpdate, which ends on the finish page or closes. Events raised during the download and
 * replacement are queued to the window's thread by OnUi, while a thread of its own feeds the slide
 * show. The exit flag in the shared state ends that thread's loop, so it is set before the thread
 * is joined.
 */
#include "updater/window/MainUnit.h"

#include "updater/KvLibUtil.h"
#include "updater/KvSkinUtil.h"
#include "widgets/WinColor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace relupa {
namespace {

constexpr int KWidth = 522;
constexpr int KHeight = 412;

using widgets::Contrast;
using widgets::QtColor;

// A null colour leaves its property out, and aTransparent wins over aBack. The sheet is replaced
// as a whole, so nothing from an earlier call lingers on the widget.
void SetColors(QWidget *w, const QColor *aBack, const QColor *aFont, bool aTransparent = false)
{
    QString css;
    if (aTransparent)
        css += QStringLiteral("background: transparent;");
    else if (aBack)
        css += QStringLiteral("background-color: %1;").arg(aBack->name());
    if (aFont)
        css += QStringLiteral("color: %1;").arg(aFont->name());
    w->setStyleSheet(css);
}

// Below this a colour melts into the page behind it.
constexpr double KDistinct = 1.5;

// The colour of what must stand out from the page (the bars, a button's edge): the scheme's button
// colour, or where that is the page's own colour (the dark scheme), its hover colour, else its text.
QColor Accent(const TKvSkin &s)
{
    const QColor page = QtColor(s.form_back);
    for (const TColor c : {s.button_defback, s.button_moveback, s.form_font})
        if (Contrast(QtColor(c), page) >= KDistinct)
            return QtColor(c);
    // Reached when none of the three candidates has enough contrast; the text colour is then used
    // all the same.
    return QtColor(s.form_font);
}

// A button of the pages: its colours, and an edge where its colour would melt into the page.
void SetButtonColors(QWidget *w, const QColor &aBack, const QColor &aFont)
{
    const TKvSkin &s = Skin();
    QString css = QStringLiteral("background-color: %1; color: %2;").arg(aBack.name(), aFont.name());
    if (Contrast(aBack, QtColor(s.form_back)) < KDistinct)
        css += QStringLiteral("border: 1px solid %1;").arg(Accent(s).name());
    w->setStyleSheet(css);
}

// Pads to two digits without cutting longer numbers: 7 gives "07", 125 gives "125".
QString Two(qint64 v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// The picture of the start page and the slide show's first picture: drawn, so the program needs
// no files of its own beside it.
QPixmap DrawnLogo(int aSize, const QColor &aBack)
{
    QPixmap p(aSize, aSize);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(Qt::white);
    g.setPen(Qt::NoPen);
    g.drawEllipse(8, 8, aSize - 16, aSize - 16);
    g.setPen(QPen(aBack, aSize / 14.0, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock: the
    // ring starts at 30 degrees and runs for 300, which leaves a gap on the right for the arrow
    // head.
    g.drawArc(QRectF(aSize * 0.28, aSize * 0.28, aSize * 0.44, aSize * 0.44), 30 * 16, 300 * 16);
    g.setBrush(aBack);
    g.setPen(Qt::NoPen);
    // The arrow head sits at the start of the ring, 30 degrees up at a radius of 0.22 of the size,
    // half the 0.44 of the arc's rectangle. The sine is subtracted because y grows downwards: a
    // size of 100 gives about (69, 39).
    const double cx = aSize * 0.5 + aSize * 0.22 * std::cos(M_PI / 6),
                 cy = aSize * 0.5 - aSize * 0.22 * std::sin(M_PI / 6);
    g.drawPolygon(
        QPolygonF({QPointF(cx - aSize * 0.08, cy), QPointF(cx + aSize * 0.08, cy), QPointF(cx, cy + aSize * 0.1)}));
    return p;
}

QPixmap DrawnSlide(const QColor &aBack)
{
    QPixmap p(520, 330);
    QPainter g(&p);
    QLinearGradient grad(0, 0, 520, 330);
    grad.setColorAt(0, aBack.lighter(130));
    grad.setColorAt(1, aBack.darker(110));
    g.fillRect(p.rect(), grad);
    // A logo 140 wide in a picture 520 wide is centred at (520 - 140) / 2 = 190.
    g.drawPixmap(190, 70, DrawnLogo(140, aBack));
    g.setPen(Qt::white);
    QFont f = g.font();
    f.setPixelSize(20);
    g.setFont(f);
    g.drawText(QRect(0, 230, 520, 40), Qt::AlignCenter, QStringLiteral("正在为您升级到新版本"));
    return p;
}

} // namespace

TKvLabel::TKvLabel(const QString &aText, QWidget *aParent)
    : TLabelButton(aText, aParent)
{
    SetClickOnPress(true);
}

void TKvLabel::LabelClicked()
{
    // Handlers are optional: the note label, for one, has a click handler but none for entering or
    // leaving.
    if (OnClick)
        OnClick();
}

void TKvLabel::LabelEntered()
{
    if (OnEnter)
        OnEnter();
}

void TKvLabel::LabelLeft()
{
    if (OnLeave)
        OnLeave();
}

// The engine and the shared state are held by reference and must outlive the window. FPause sleeps
// in whichever thread calls it; FAlive is shared with the slide show's queued calls, which keep
// their own copy of the pointer.
TMain::TMain(TKvUpdate &aUpdate, TSyncObj &aState, QWidget *aParent)
    : QWidget(aParent, Qt::FramelessWindowHint)
    , FUpdate(aUpdate)
    , FState(aState)
    , FPause([](int aMs) { QThread::msleep(aMs); })
    , FAlive(std::make_shared<std::atomic<bool>>(true))
{
    setObjectName(QStringLiteral("Main"));
    resize(KWidth, KHeight);
    if (const QScreen *scr = screen())
        move(scr->availableGeometry().center() - rect().center());
    pnlBack = new QWidget(this);
    // The margin of one pixel on each side lets the window's own background show as a frame line;
    // LoadSkin gives it its grey.
    pnlBack->setGeometry(1, 1, KWidth - 2, KHeight - 2);
    pnlBack->setAutoFillBackground(true);
    const auto page = [this] {
        auto *p = new QWidget(pnlBack);
        p->setGeometry(0, 0, KWidth - 2, KHeight - 2);
        return p;
    };
    const auto label = [](QWidget *aParent, const QRect &aRect, const QString &aText = QString()) {
        auto *l = new QLabel(aText, aParent);
        l->setGeometry(aRect);
        return l;
    };
    const auto button = [](QWidget *aParent, const QRect &aRect, const QString &aText) {
        auto *l = new TKvLabel(aText, aParent);
        l->setGeometry(aRect);
        l->setAlignment(Qt::AlignCenter);
        l->setCursor(Qt::PointingHandCursor);
        return l;
    };

    pnlStart = page();
    lblLogoBack = label(pnlStart, QRect(0, 0, 520, 256));
    imgLogo = label(pnlStart, QRect(182, 20, 156, 156));
    lblTitle = label(pnlStart, QRect(12, 10, 200, 22), QStringLiteral("智能升级"));
    lblAppTitle = label(pnlStart, QRect(0, 180, 520, 36));
    lblAppTitle->setAlignment(Qt::AlignCenter);
    lblAppVer = label(pnlStart, QRect(0, 218, 520, 22));
    lblAppVer->setAlignment(Qt::AlignCenter);
    lblStart = button(pnlStart, QRect(185, 282, 150, 40), QStringLiteral("开始升级"));
    lblNote = button(pnlStart, QRect(210, 340, 100, 22), QStringLiteral("∨ 升级说明"));
    lblLogoHint = label(pnlStart, QRect(0, 378, 520, 22));
    lblLogoHint->setAlignment(Qt::AlignCenter);
    redtNote = new QTextEdit(pnlStart);
    redtNote->setReadOnly(true);
    redtNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    redtNote->hide();

    pnlUpdate = page();
    pnlUpdate->hide();
    imgSlier = label(pnlUpdate, QRect(0, 0, 520, 330));
    imgSlier->setScaledContents(true);
    lblHint = label(pnlUpdate, QRect(10, 334, 500, 20), QStringLiteral("总进度提示..."));
    // Each bar is three nested labels: the frame is one pixel larger than the background on every
    // side, and the bar starts one pixel inside the background. Moving one of them means moving
    // all three.
    lblBarBack = label(pnlUpdate, QRect(10, 356, 460, 10));
    lblBarFrame = label(pnlUpdate, QRect(9, 355, 462, 12));
    lblBar = label(pnlUpdate, QRect(11, 357, 0, 8));
    lblBarText = label(pnlUpdate, QRect(474, 352, 40, 18), QStringLiteral("0 %"));
    lblSubHint = label(pnlUpdate, QRect(10, 368, 500, 20), QStringLiteral("子进度提示..."));
    lblSubBarBack = label(pnlUpdate, QRect(10, 390, 460, 10));
    lblSubBarFrame = label(pnlUpdate, QRect(9, 389, 462, 12));
    lblSubBar = label(pnlUpdate, QRect(11, 391, 0, 8));
    lblSubBarText = label(pnlUpdate, QRect(474, 386, 40, 18), QStringLiteral("0 %"));
    lblSliderHint = label(pnlUpdate, QRect(440, 306, 70, 20), QStringLiteral("0 / 0"));
    lblSliderHint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    pnlFinish = page();
    pnlFinish->hide();
    lblFinishHint = label(pnlFinish, QRect(0, 150, 520, 30));
    lblFinishHint->setAlignment(Qt::AlignCenter);
    lblFinish = button(pnlFinish, QRect(185, 250, 150, 40), QStringLiteral("完成"));

    // Created after the page's other children, so the close button lies above the logo band, and
    // above its own backing label. MovePage keeps that order when it carries them to another page.
    lblCloseBack = label(pnlStart, QRect(468, 0, 52, 42));
    lblClose = button(pnlStart, QRect(468, 0, 52, 42), QStringLiteral("X"));

    tmrSlider = new QTimer(this);
    tmrSlider->setInterval(300);
    tmrSlider->setSingleShot(true);

    // The bars' frames sit under their backgrounds; Init stacks back, bar and text.
    lblBarFrame->lower();
    lblSubBarFrame->lower();
    pBar.SetTextFormat(QStringLiteral("#0 %"));
    pBar.Init(lblBar, lblBarBack, lblBarText);
    pSubBar.SetTextFormat(QStringLiteral("#0 %"));
    pSubBar.Init(lblSubBar, lblSubBarBack, lblSubBarText);

    // The tool tip doubles as the button's state: OnAfterCheck sets "0" when nothing was found,
    // and a click then checks again; any other text starts the update.
    lblStart->OnClick = [this] {
        if (lblStart->toolTip() == QLatin1String("0"))
            CheckUpdate();
        else
            DoShowUpdate();
    };
    lblFinish->OnClick = [this] {
        DoFinish();
        close();
    };
    // The argument means collapse, so passing the present visibility toggles the note.
    lblNote->OnClick = [this] {
        ShowNote(redtNote->isVisible());
    };
    lblClose->OnClick = [this] {
        CloseClick();
    };
    for (TKvLabel *b : {lblStart, lblFinish}) {
        // The label pointer is captured by value, because the loop variable is gone by the time
        // the mouse enters the label.
        b->OnEnter = [this, b] {
            Hover(b, true);
        };
        b->OnLeave = [this, b] {
            Hover(b, false);
        };
    }
    lblClose->OnEnter = [this] {
        const QColor back = QtColor(Skin().button_exit_moveback), white(Qt::white);
        SetColors(lblClose, &back, &white);
    };
    lblClose->OnLeave = [this] {
        const QColor red(Qt::red);
        SetColors(lblClose, nullptr, &red, true);
    };
    connect(tmrSlider, &QTimer::timeout, this, [this] {
        tmrSlider->stop();
        // Assigning to a std::thread that is still joinable would terminate the program, so a
        // second timeout leaves the running slide show alone.
        if (!FImgAdpterThread.joinable())
            FImgAdpterThread = std::thread(&TMain::AdpterImg, this);
    });

    // The engine's events; those of the workers are handed to this thread in their order.
    FUpdate.SetOnBeforeCheck([this] { OnBeforeCheck(); });
    // The check events and OnBeforeUpdate touch the widgets directly and therefore rely on being
    // raised in the window's thread. The events of the download and replacement, OnAfterUpdate
    // among them, go through OnUi.
    FUpdate.SetOnChecking([this](qint64 aStart, qint64 aEnd, qint64, qint64 aRead, qint64, qint64 aTime, bool &) {
        OnChecking(aStart, aEnd, aRead, aTime);
    });
    FUpdate.SetOnAfterCheck([this](bool ok) { OnAfterCheck(ok); });
    FUpdate.SetOnBeforeUpdate([this](qint64 aSize) { OnBeforeUpdate(aSize); });
    FUpdate.SetOnFileUpdate(
        [this](const QString &, const QString &, qint64 aStart, qint64 aEnd, qint64, qint64 aRead, qint64 aTimeStart,
               qint64 aTime, bool &) { OnUi([=, this] { OnFileUpdate(aStart, aEnd, aRead, aTimeStart, aTime); }); });
    // The inner lambda captures by value, so the strings passed by reference are copied and still
    // exist when the queued call runs.
    FUpdate.SetOnUpdate([this](const QString &aUrl, const QString &, int aCount, int aIndex, qint64 aSize, qint64,
                               qint64, bool &) { OnUi([=, this] { OnUpdate(aUrl, aCount, aIndex, aSize); }); });
    FUpdate.SetOnBeforeTmpFileUpdate([this](int n) { OnUi([=, this] { OnBeforeTmpFileUpdate(n); }); });
    FUpdate.SetOnTmpFileUpdate(
        [this](const QString &, const QString &aFile, int aIndex, bool aOk, const QString &aInfo) {
            OnUi([=, this] { OnTmpFileUpdate(aFile, aIndex, aOk, aInfo); });
            // Each replaced file stays on screen a moment.
            FPause(30);
        });
    FUpdate.SetOnAfterTmpFileUpdate([this] { OnUi([this] { OnAfterTmpFileUpdate(); }); });
    FUpdate.SetOnAfterUpdate([this](bool ok) { OnUi([=, this] { OnAfterUpdate(ok); }); });
}

TMain::~TMain()
{
    // The flag comes first, since the slide show's loop runs until it is set. The thread must then
    // be joined here: destroying a joinable std::thread terminates the program.
    FState.SetIsAppExit(true);
    FSliderWake.notify_all();
    if (FImgAdpterThread.joinable())
        FImgAdpterThread.join();
    // Workers may still raise events, so they are waited for before the handlers are taken away.
    FUpdate.WaitWorkers();
    *FAlive = false;
    // Each handler holds a pointer to this window while the engine lives on after it, so all of
    // them are replaced by empty ones.
    FUpdate.SetOnBeforeCheck({});
    FUpdate.SetOnChecking({});
    FUpdate.SetOnAfterCheck({});
    FUpdate.SetOnBeforeUpdate({});
    FUpdate.SetOnFileUpdate({});
    FUpdate.SetOnUpdate({});
    FUpdate.SetOnBeforeTmpFileUpdate({});
    FUpdate.SetOnTmpFileUpdate({});
    FUpdate.SetOnAfterTmpFileUpdate({});
    FUpdate.SetOnAfterUpdate({});
}

void TMain::OnUi(std::function<void()> aWork)
{
    // Queued even when called from the window's own thread: the work starts after the current
    // handler has returned to the event loop. Calls from one thread keep their order, and Qt drops
    // those still pending when the window is destroyed.
    QMetaObject::invokeMethod(this, std::move(aWork), Qt::QueuedConnection);
}

void TMain::showEvent(QShowEvent *aEvent)
{
    // Colours and titles are read at each show, so a window created hidden picks up the skin and
    // settings in force when it first appears.
    LoadSkin();
    lblSliderHint->setVisible(TkvLib::IsDebug());
    lblAppTitle->setText(FUpdate.Settings().AppTitle);
    lblAppVer->setText(FUpdate.Settings().AppVer);
    QWidget::showEvent(aEvent);
}

void TMain::LoadSkin()
{
    const TKvSkin &s = Skin();
    QFont f = font();
    if (!s.form_font_name.isEmpty())
        f.setFamily(s.form_font_name);
    if (s.form_font_size > 0)
        f.setPointSize(s.form_font_size);
    setFont(f);
    const QColor frame(0xc8, 0xc8, 0xc8), white(Qt::white), font = QtColor(s.form_font),
                                                            hint = QtColor(s.form_hint_font);
    const QColor back = QtColor(s.button_defback), bfont = QtColor(s.button_deffont), pageBack = QtColor(s.form_back);
    setStyleSheet(QString());
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, frame);
    p.setColor(QPalette::WindowText, font);
    setPalette(p);
    // The pages take the scheme's form colour: white, or black in the dark scheme.
    QPalette pw = pnlBack->palette();
    pw.setColor(QPalette::Window, pageBack);
    pnlBack->setPalette(pw);
    SetColors(lblLogoBack, &back, nullptr);
    const QColor accent = Accent(s);
    for (QLabel *l : {lblBar, lblBarFrame, lblSubBar, lblSubBarFrame})
        SetColors(l, &accent, nullptr);
    SetButtonColors(lblStart, back, bfont);
    SetButtonColors(lblFinish, back, bfont);
    const QColor red(Qt::red);
    SetColors(lblClose, nullptr, &red, true);
    // The casts give the list a single element type; a mix of QLabel and TKvLabel pointers would
    // not deduce one.
    for (QWidget *w : {static_cast<QWidget *>(lblLogoHint), static_cast<QWidget *>(lblNote)})
        SetColors(w, nullptr, &hint, true);
    // The percentages are read beside the bars: the page's text colour, not the light hint colour.
    for (QLabel *l : {lblBarText, lblSubBarText})
        SetColors(l, nullptr, &font, true);
    // A background in the page's colour covers all but the outermost pixel of the accent-coloured
    // frame, which leaves a thin outline round an empty bar.
    SetColors(lblBarBack, &pageBack, nullptr);
    SetColors(lblSubBarBack, &pageBack, nullptr);
    redtNote->setStyleSheet(QStringLiteral("QTextEdit { background-color: %1; color: %2; border: none; }")
                                .arg(pageBack.name(), hint.name()));
    for (QLabel *l : {lblTitle, lblAppTitle, lblAppVer, lblCloseBack, lblSliderHint})
        SetColors(l, nullptr, &white, true);
    for (QLabel *l : {lblHint, lblSubHint, lblFinishHint})
        SetColors(l, nullptr, &font, true);
    QFont big = lblAppTitle->font();
    big.setPixelSize(24);
    big.setBold(true);
    lblAppTitle->setFont(big);
    imgLogo->setPixmap(DrawnLogo(156, back));
    // A drawn picture depends on the button colour and is drawn anew. One loaded by the slide show
    // has "drawn" set to false and stays.
    if (!imgSlier->pixmap().isNull() && imgSlier->property("drawn").toBool())
        imgSlier->setPixmap(DrawnSlide(back));
    if (imgSlier->pixmap().isNull()) {
        imgSlier->setPixmap(DrawnSlide(back));
        imgSlier->setProperty("drawn", true);
    }
    imgSlier->setGeometry(0, 0, pnlUpdate->width(), 330);
}

void TMain::Hover(TKvLabel *aLabel, bool aIn)
{
    // A disabled button, as the start button is during a check, ignores the mouse and keeps its
    // colours.
    if (!aLabel->isEnabled())
        return;
    const TKvSkin &s = Skin();
    // A label without the "Tag" property reads as 0 and takes the ordinary button colours.
    const bool exit = aLabel->property("Tag").toInt() == 1;
    const QColor back = QtColor(aIn ? (exit ? s.button_exit_moveback : s.button_moveback)
                                    : (exit ? s.button_exit_defback : s.button_defback));
    const QColor font = QtColor(aIn ? (exit ? s.button_exit_movefont : s.button_movefont)
                                    : (exit ? s.button_exit_deffont : s.button_deffont));
    SetButtonColors(aLabel, back, font);
}

void TMain::mousePressEvent(QMouseEvent *aEvent)
{
    FDrag.Press(this, aEvent);
    QWidget::mousePressEvent(aEvent);
}

void TMain::mouseMoveEvent(QMouseEvent *aEvent)
{
    FDrag.Move(this, aEvent);
    QWidget::mouseMoveEvent(aEvent);
}

void TMain::ShowHint(const QString &aHint)
{
    // The hint goes to the page in front; on the finish page, index 2, there is no label for it
    // and the text is dropped.
    if (FTabIndex == 0)
        lblLogoHint->setText(aHint);
    else if (FTabIndex == 1)
        lblHint->setText(aHint);
}

void TMain::ShowSubHint(const QString &aHint)
{
    lblSubHint->setText(aHint);
}

void TMain::CheckUpdate()
{
    QString erro;
    // The outcome reaches the window through OnAfterCheck; the return value serves just to log a
    // failure that came with a text.
    if (!FUpdate.Check(erro) && !erro.isEmpty())
        TkvLib::Log(erro);
}

void TMain::DoShowUpdate()
{
    // Queued, so that the click or OnAfterCheck finishes first; OnAfterCheck, for instance, still
    // has to enable the close button.
    OnUi([this] {
        if (redtNote->isVisible())
            ShowNote(true);
        MovePage(pnlUpdate, 1);
        // Lets the progress page paint before Update is called.
        QCoreApplication::processEvents();
        DoUpdate();
    });
}

void TMain::DoUpdate()
{
    // The timer gives the update a start of 300 ms before the slide show's thread begins.
    tmrSlider->start();
    QString erro;
    FUpdate.Update(erro);
}

void TMain::DoShowFinish()
{
    OnUi([this] {
        if (redtNote->isVisible())
            ShowNote(true);
        MovePage(pnlFinish, 2);
        QCoreApplication::processEvents();
    });
}

void TMain::DoFinish()
{
    QString erro;
    if (!FUpdate.Finish(erro))
        TkvLib::Log(erro);
}

void TMain::MovePage(QWidget *aPage, int aTab)
{
    for (QWidget *p : {pnlStart, pnlUpdate, pnlFinish})
        p->setVisible(p == aPage);
    for (QWidget *w :
         {static_cast<QWidget *>(lblCloseBack), static_cast<QWidget *>(lblClose), static_cast<QWidget *>(lblTitle)}) {
        // QWidget::setParent hides the widget, hence the show. Raising in list order leaves the
        // button above its backing label and the title on top.
        w->setParent(aPage);
        w->show();
        w->raise();
    }
    // The finish page has no band or picture under the title.
    const QColor title = aTab == 2 ? QtColor(Skin().form_font) : QColor(Qt::white);
    SetColors(lblTitle, nullptr, &title, true);
    // ShowHint picks its label by this index, so it has to change together with the visible page.
    FTabIndex = aTab;
}

void TMain::ShowPage(int aTab)
{
    MovePage(aTab == 2 ? pnlFinish : aTab == 1 ? pnlUpdate : pnlStart, aTab);
}

void TMain::NotifyHost(int aWParam)
{
    const TKvUpdateSettings &s = FUpdate.Settings();
    // The host hears nothing unless both its window handle and message number are positive and a
    // sender is set. main sets the sender before CheckUpdate, because the check itself already
    // reports: 1 for an update, 0 for none.
    if (s.AppWinHandle > 0 && s.AppRecMsgId > 0 && FHostNotify)
        FHostNotify(s.AppRecMsgId, aWParam);
}

void TMain::ShowNote(bool aCollapse)
{
    if (aCollapse) {
        lblNote->setText(QStringLiteral("∧ 升级说明"));
        redtNote->hide();
        resize(KWidth, KHeight);
    } else {
        lblNote->setText(QStringLiteral("∨ 升级说明"));
        // QRect::bottom() is the last row inside, so + 1 gives the row below and + 2 the gap: the
        // hint at 378 with height 22 puts the note at 402. With its 200 rows it ends at 602, and
        // the window becomes 604 high.
        redtNote->setGeometry(0, lblLogoHint->geometry().bottom() + 1 + 2, pnlStart->width(), 200);
        // The text is filled in on the first opening and kept for later ones. The separator is the
        // literal character sequence "#$D#$A", not real line breaks.
        if (redtNote->document()->isEmpty()) {
            const QStringList lines = FState.NoteInfo().split(QStringLiteral("#$D#$A"));
            for (const QString &line : lines) {
                // Unmarked lines take the scheme's text colour, so they show on a dark page too.
                QColor color = QtColor(Skin().form_font);
                QString text = line;
                if (line.contains(QLatin1String("[color]"))) {
                    // The colour name stands between the tags and loses its spaces. A name that
                    // StringToColor rejects is logged, and the line keeps the scheme's text
                    // colour.
                    const QString name = TkvLib::GetTagStr(line, QStringLiteral("[color]"), QStringLiteral("[/color]"))
                                             .remove(QLatin1Char(' '));
                    text = TkvLib::GetTagStr(line, QStringLiteral("[/color]"), QString());
                    TColor c = 0;
                    if (!name.isEmpty()) {
                        if (StringToColor(name, c))
                            color = QtColor(c);
                        else
                            TkvLib::Log(QStringLiteral("升级说明颜色[") + name + QStringLiteral("]转换失败：") +
                                        QStringLiteral("'%1' is not a valid color").arg(name));
                    }
                }
                redtNote->setTextColor(color);
                redtNote->append(text);
            }
        }
        redtNote->show();
        const int bottom = redtNote->geometry().bottom() + 1;
        // Pages and back panel grow along with the window, or they would clip the note; the window
        // adds 2 for the frame line above and below.
        for (QWidget *p : {pnlStart, pnlUpdate, pnlFinish})
            p->resize(p->width(), bottom);
        pnlBack->resize(pnlBack->width(), bottom);
        resize(KWidth, bottom + 2);
    }
}

void TMain::OnBeforeCheck()
{
    // Both buttons stay disabled during the check; each branch of OnAfterCheck that leaves the
    // window open enables them again.
    lblClose->setEnabled(false);
    ShowHint(QStringLiteral("正在检测版本是否有升级，请稍候..."));
    ShowSubHint(QStringLiteral("准备下载版本文件..."));
    lblStart->setText(QStringLiteral("正在检测"));
    lblStart->setEnabled(false);
}

void TMain::OnChecking(qint64 aStart, qint64 aEnd, qint64 aReadCount, qint64 aCurrTime)
{
    // The bytes present before this run count as well: a start of 100, 200 read and an end of 600
    // show 50 percent. A zero end is kept out of the division.
    if (aReadCount > 0 && aCurrTime > 0 && aEnd > 0)
        ShowHint(QStringLiteral("正在检测版本是否有升级，请稍候") +
                 QString::number(qRound64(100.0 * double(aStart + aReadCount) / double(aEnd))) +
                 QStringLiteral("%..."));
}

// With an update the window comes to the front, the host is told and the update starts by itself
// or waits for the click. Without one, AllAuto closes at once, a run that shall not show its
// window tells the host 0 and closes, and otherwise the button offers another check.
void TMain::OnAfterCheck(bool aCanUpdate)
{
    const TKvUpdateSettings &s = FUpdate.Settings();
    if (aCanUpdate) {
        ShowSubHint(QString());
        TkvLib::Log(QStringLiteral("检测到版本有升级."), true);
        lblStart->setToolTip(QStringLiteral("1"));
        lblStart->setText(QStringLiteral("升级"));
        lblStart->setEnabled(true);
        ShowHint(QStringLiteral("发现新版本,点击按钮“") + QStringLiteral("升级") + QStringLiteral("”开始更新版本..."));
        TkvLib::Log(QStringLiteral("全自动下载更新[AllAuto]：") +
                        (s.AllAuto ? QStringLiteral("是") : QStringLiteral("否")),
                    true);
        show();
        // show() alone would leave a minimized window minimized; showNormal() restores it before
        // it is raised and activated.
        showNormal();
        raise();
        activateWindow();
        const bool debug = TkvLib::IsDebug();
        if (debug)
            TkvLib::Log(QStringLiteral("通知主窗口可以进行更新(sendmessage applib.RecUserMSG)"));
        NotifyHost(1);
        if (debug && s.AppWinHandle > 0 && s.AppRecMsgId > 0)
            TkvLib::Log(QStringLiteral("已通知寄主程序可以进行更新..."));
        if (s.AutoUpGrade || s.AllAuto) {
            TkvLib::Log(QStringLiteral("自动更新开始..."));
            // This merely queues the page change, so the close button below is enabled before the
            // update begins.
            DoShowUpdate();
        } else {
            lblNote->hide();
            if (!FState.NoteInfo().isEmpty()) {
                lblNote->show();
                ShowNote(false);
            }
        }
        lblClose->setEnabled(true);
        return;
    }
    TkvLib::Log(QStringLiteral("未检测到新版本."), true);
    ShowHint(QStringLiteral("未发现新版本."));
    if (s.AllAuto) {
        TkvLib::Log(QStringLiteral("没有发现新版本文件，[全自动模式]退出程序"));
        close();
        return;
    }
    if (!s.IsShowWindow) {
        TkvLib::Log(QStringLiteral("没有发现有需要更新的文件，退出程序"));
        NotifyHost(0);
        FState.SetIsAppExit(true);
        close();
        return;
    }
    TkvLib::Log(QStringLiteral("显示界面，用户可以选择是否重新检查更新"));
    show();
    lblStart->setText(QStringLiteral("检查更新"));
    lblStart->setToolTip(QStringLiteral("0"));
    lblStart->setEnabled(true);
    lblClose->setEnabled(true);
}

void TMain::OnBeforeUpdate(qint64 aFilesSize)
{
    TkvLib::Log(QStringLiteral("准备开始升级..."));
    ShowHint(QStringLiteral("准备开始升级..."));
    // The upper bar counts the bytes of the whole update. The lower one counts the bytes of the
    // current file and later, during replacement, the files.
    pBar.SetMax(int(aFilesSize));
}

QString TMain::DownloadHint(qint64 aDone, qint64 aTotal, qint64 aReadCount, qint64 aElapsedMs)
{
    // The speed is this run's own; the counts are the file's, resumed bytes included.
    const qint64 elapsed = aElapsedMs / 1000;
    // Whole seconds keep the division defined: below one second there is no speed and no time
    // shown. With 6,000,000 of 10,000,000 bytes done, 2,000,000 of them read in 20,500 ms, the
    // speed is 100,000 a second, with 00:20 elapsed and 00:40 remaining.
    const qint64 speed = elapsed > 0 ? aReadCount / elapsed : 0;
    const qint64 remaining = speed > 0 && aTotal > aDone ? (aTotal - aDone) / speed : 0;
    QString hint;
    // Counts appear above 1024 bytes; the larger of the two values serves as the total, so it is
    // never shown smaller than the part done.
    if (aDone > 1024)
        hint += TkvLib::ConvertBytes(aDone) + QLatin1Char('/') + TkvLib::ConvertBytes(qMax(aTotal, aDone)) +
                QLatin1Char(' ');
    if (speed > 0)
        hint += QStringLiteral("(%1/s) ").arg(TkvLib::ConvertBytes(speed));
    // Minutes are not carried into hours: 3725 seconds read "62:05".
    if (elapsed > 0)
        hint += QStringLiteral("已用时 ") + Two(elapsed / 60) + QLatin1Char(':') + Two(elapsed % 60) + QLatin1Char(' ');
    if (remaining > 0)
        hint += QStringLiteral("剩余 ") + Two(remaining / 60) + QLatin1Char(':') + Two(remaining % 60);
    return hint.trimmed();
}

void TMain::OnFileUpdate(qint64 aStart, qint64 aEnd, qint64 aReadCount, qint64 aTimeStart, qint64 aCurrTime)
{
    try {
        if (aReadCount <= 0 || aCurrTime <= 0)
            return;
        const qint64 done = FileBytesDone(aStart, aEnd, aReadCount);
        ShowSubHint(DownloadHint(done, aEnd, aReadCount, aCurrTime - aTimeStart));
        // Each file has its own size, and the position is scaled by the maximum, so the maximum is
        // set first every time.
        pSubBar.SetMax(int(aEnd));
        pSubBar.SetPosition(int(done));
    } catch (const std::exception &e) {
        TkvLib::Log(QStringLiteral("[TMain.OnFileUpdate]执行出错：") + QString::fromLocal8Bit(e.what()));
    }
}

void TMain::OnUpdate(const QString &aUrl, int aFileCount, int aCurrIndex, qint64 aCurrSize)
{
    try {
        // The total stands before the one-based number of the current file: index 0 of 5 reads
        // "[5/1]". The host is cut from the address and percent escapes are decoded for display.
        ShowHint(QStringLiteral("正在下载文件[") + QString::number(aFileCount) + QLatin1Char('/') +
                 QString::number(aCurrIndex + 1) + QStringLiteral("]：") +
                 QUrl::fromPercentEncoding(TkvLib::ShownUrl(QString(aUrl).remove(FUpdate.Settings().Host)).toUtf8()) +
                 QStringLiteral("..."));
        // SetPosition processes pending events, so further queued engine events, or a click on the
        // close button, can be handled before this call returns.
        pBar.SetPosition(int(aCurrSize));
    } catch (const std::exception &e) {
        TkvLib::Log(QStringLiteral("[TMain.OnUpdate]执行出错：") + QString::fromLocal8Bit(e.what()));
    }
}

void TMain::OnBeforeTmpFileUpdate(int aFileCount)
{
    ShowSubHint(QStringLiteral("开始更新文件..."));
    pSubBar.SetMax(aFileCount);
}

void TMain::OnTmpFileUpdate(const QString &aFile, int aCurrIndex, bool aIsUpdateOK, const QString &aUpdateInfo)
{
    // The program folder at the front of the path is shortened to ".\" to fit the line.
    ShowSubHint(QStringLiteral("更新文件") + (aIsUpdateOK ? QStringLiteral("成功") : QStringLiteral("失败")) +
                QStringLiteral("：") + QString(aFile).replace(TkvLib::GetCurrPath(), QStringLiteral(".\\")) +
                aUpdateInfo + QStringLiteral("..."));
    pSubBar.SetPosition(aCurrIndex);
}

void TMain::OnAfterTmpFileUpdate()
{
    ShowSubHint(QStringLiteral("更新文件完成."));
}

void TMain::OnAfterUpdate(bool aUpdateOK)
{
    if (!aUpdateOK)
        TkvLib::Log(QStringLiteral("本次升级失败"), true);
    lblFinishHint->setText(aUpdateOK ? QStringLiteral("恭喜，版本升级成功！")
                                     : QStringLiteral("抱歉，本次升级失败，具体原因请查看升级日志！"));
    // Once the exit has begun, no time is written, DoFinish is not run and the finish page is not
    // shown.
    if (FState.IsAppExit())
        return;
    const TKvUpdateSettings &s = FUpdate.Settings();
    if (s.AutoUpGrade || s.AllAuto)
        TkvLib::IniOptWrite(QStringLiteral("LastUpgrade"),
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (s.AllAuto) {
        TkvLib::Log(QStringLiteral("下载完成，正在执行OnAfterUpdataRun事件"));
        DoFinish();
        TkvLib::Log(QStringLiteral("[全自动模式]下载完成后准备退出..."));
        close();
        return;
    }
    DoShowFinish();
}

void TMain::CloseClick()
{
    // The question is asked just while the download is unfinished; declining it leaves everything
    // running.
    if (!FState.DownFinished() &&
        !TkvLib::MsgQuery(QStringLiteral("版本正在升级中，是否取消并退出？"), QStringLiteral("询问")))
        return;
    FState.SetIsAppExit(true);
    // The loop below processes events, so an enabled button could start a second CloseClick inside
    // this one.
    lblClose->setEnabled(false);
    // Gives the workers up to 21 times 100 ms, about 2.1 seconds, to notice the exit flag.
    // Processing events in between keeps the window painted and lets their queued calls through.
    for (int i = 0; i < 21 && !FState.DownFinished(); ++i) {
        FPause(100);
        QCoreApplication::processEvents();
    }
    lblClose->setEnabled(true);
    close();
}

void TMain::closeEvent(QCloseEvent *aEvent)
{
    FState.SetIsAppExit(true);
    FSliderWake.notify_all();
    // quit() has no effect before the event loop runs, so a close during the first check must be
    // remembered: main asks Closed() before it calls exec().
    FClosed = true;
    QWidget::closeEvent(aEvent);
    // main turns off quitting on the last closed window, so the loop has to be ended here.
    QCoreApplication::quit();
}

// Runs in the slide show's thread and returns the index for the next step. That may equal the
// count, or exceed a list that has shrunk, and the next call then starts again at 0.
int TMain::SliderStep(int aIndex)
{
    QString file;
    int count = 0;
    try {
        TListGuard<TImgList> imgs(FState, &TSyncObj::ImgListLock, &TSyncObj::ImgListUnLock);
        count = int(imgs.List().size());
        if (count == 0)
            return 0;
        if (aIndex >= count)
            aIndex = 0;
        // The path is copied out under the list's lock, which ends with the try block; the slow
        // loading of the picture happens without it.
        file = imgs.List()[size_t(aIndex)]->TargetFile;
        // A leading ".\" is two characters long and gives way to the slide folder: ".\a.png"
        // becomes that folder followed by "a.png".
        if (file.startsWith(QLatin1String(".\\")))
            file = TkvLib::GetSliderPath() + file.mid(2);
    } catch (const std::exception &e) {
        TkvLib::Log(QStringLiteral("获取图片文件出错：") + QString::fromLocal8Bit(e.what()));
        return aIndex + 1;
    }
    if (QFileInfo(file).isFile()) {
        QImage img;
        if (img.load(file)) {
            const QString counter = QString::number(aIndex + 1) + QStringLiteral(" / ") + QString::number(count);
            auto alive = FAlive;
            // QImage may be loaded in any thread, but QPixmap and the labels belong to the
            // window's thread, so the conversion is queued there.
            QMetaObject::invokeMethod(
                this,
                [this, alive, img, counter] {
                    if (!*alive)
                        return;
                    lblSliderHint->setText(counter);
                    imgSlier->setPixmap(QPixmap::fromImage(img));
                    imgSlier->setProperty("drawn", false);
                },
                Qt::QueuedConnection);
        } else {
            TkvLib::Log(QStringLiteral("加载图片出错：") + file);
        }
    }
    // A missing or unreadable picture also moves on, so one bad entry does not stop the show.
    return aIndex + 1;
}

void TMain::AdpterImg()
{
    bool ok = false;
    int pause = TkvLib::IniOptRead(QStringLiteral("SliderTime"), 5000, QString(), true).toString().toInt(&ok);
    // Text that is not a number, zero and negative values fall back to 5 seconds; a zero pause
    // would keep the loop spinning.
    if (!ok || pause <= 0)
        pause = 5000;
    int i = 0;
    while (!FState.IsAppExit()) {
        i = SliderStep(i);
        std::unique_lock<std::mutex> g(FSliderLock);
        // Closing the window notifies this wait, and the condition is tested again on each
        // wake-up, so the thread need not sit out the whole pause. With an empty list the loop
        // simply looks again after each pause.
        FSliderWake.wait_for(g, std::chrono::milliseconds(pause), [this] { return FState.IsAppExit(); });
    }
}

} // namespace relupa
