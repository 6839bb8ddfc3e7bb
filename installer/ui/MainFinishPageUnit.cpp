// The wizard's finish page.
#include "installer/ui/MainFinishPageUnit.h"

#include "installer/kvFieldHelpers.h"
#include "installer/ui/MainUnit.h"

#include <algorithm>

namespace mirnel {

using namespace mainunit;

// Presents the result of a run, offers the selectable finish tasks as check boxes and carries them
// out when the button is pressed. Show chooses the layout from the mode and from the pictures that
// load, then ShowFinishTasks arranges the rows inside the panel, so the panel's size must be
// settled first. Each row keeps its task's key in the tooltip, and ApplyFinishTaskSelection passes
// that key back to the engine with the tick. The ticks are read from visible widgets, so the
// actions have to run before the window closes.
TkvFinishPage::TkvFinishPage(TMain &aWizard)
    : TkvWizardPage(aWizard)
{
    pnlStepFinsh = panel(&aWizard, QRect(1, 1, 518, 391));
    lblFinishBack = band(pnlStepFinsh, 218, ImgStepFinshBackImg);
    ImgStepFinshBackImg->hide();
    lblFinishTitle = label(pnlStepFinsh, QString(), QRect(0, 40, 518, 38), Qt::AlignCenter);
    setFontSize(lblFinishTitle, 18, true);
    lblFinishAppVersion = label(pnlStepFinsh, QString(), QRect(0, 82, 518, 24), Qt::AlignCenter);
    lblFinishWord = label(pnlStepFinsh, QString(), QRect(20, 120, 478, 50), Qt::AlignCenter);
    lblFinishWord->setWordWrap(true);
    ImgIOSQRCode = new TkvImageLabel(pnlStepFinsh);
    ImgIOSQRCode->setGeometry(410, 226, 88, 88);
    ImgIOSQRCode->hide();
    lblIOSQRCode = label(pnlStepFinsh, QStringLiteral("扫码下载IOS版"), QRect(396, 314, 116, 20), Qt::AlignCenter);
    lblIOSQRCode->hide();
    pnlExecs = panel(pnlStepFinsh, QRect(0, 218, 518, 100));
    // The row number is captured by value, so each click handler keeps its own i after the loop
    // has ended.
    for (int i = 0; i < 10; ++i)
        checkItem(pnlExecs, lblExec[i], chkExec[i], this, [this, i] { lblExecClick(i); });
    btnFinish = button(pnlStepFinsh, QString(), QRect(159, 318, 200, 44));
    connect(btnFinish, &TkvLabel::Clicked, this, &TkvFinishPage::btnFinishClick);
}

void TkvFinishPage::ApplySkinColors(const TkvSkin &aSkin)
{
    for (QWidget *p : {pnlStepFinsh, pnlExecs})
        setBackground(p, aSkin.Form_font);
    // The band has the scheme's background colour, so the texts on it take the font colour; texts
    // outside the band use the reverse.
    lblFinishBack->SetColor(aSkin.Form_back);
    for (TkvLabel *l : {lblFinishTitle, lblFinishAppVersion, lblFinishWord})
        l->SetFontColor(aSkin.Form_font);
    lblIOSQRCode->SetFontColor(aSkin.Form_back);
    for (TkvLabel *l : lblExec)
        l->SetFontColor(aSkin.Form_back);
    skinButton(btnFinish, aSkin);
    for (auto &c : chkExec)
        skinCheck(c, aSkin);
}

void TkvFinishPage::ApplyCaptions()
{
    btnFinish->setText(T(QStringLiteral("IDS_BUTTON_FINISH")));
}

// Counts the tasks marked "is_can_select:" 1, without the limit of ten rows; Show only needs to
// know whether there are any.
int TkvFinishPage::CountFinishTasks()
{
    const QStringList tasks = Engine().LoadFinishTasks(App().Mode);
    return int(std::count_if(tasks.cbegin(), tasks.cend(), [](const QString &t) {
        return detail::Tag(detail::ValueOf(t), "is_can_select:") == QLatin1String("1");
    }));
}

void TkvFinishPage::Show()
{
    TkvApp &app = App();
    const int mode = app.Mode;
    const bool update = Engine().IsUpdateMode();
    lblFinishTitle->setText(T(ModeKey(mode)) + T(QStringLiteral("IDS_SUCCESS")));
    lblFinishWord->setText(mode == TkvApp::mUninstall ? app.AppUnInstWord : app.AppInstWord);
    lblFinishAppVersion->setText(app.AppTitle + QLatin1Char(' ') + app.AppVersion);
    const bool maintenance = mode == TkvApp::mChange || mode == TkvApp::mRepair;
    // Change, repair and update runs offer no tasks. The count comes last, so for those runs the
    // engine's list is not loaded here.
    const bool tasks = !maintenance && !update && CountFinishTasks() > 0;
    pnlExecs->setVisible(tasks);

    const int w = 518;
    // The colour band and the picture always get the same rectangle, so either can stand in for
    // the other.
    const auto band = [&](int aHeight) {
        lblFinishBack->setGeometry(0, 0, w, aHeight);
        ImgStepFinshBackImg->setGeometry(0, 0, w, aHeight);
    };
    // Takes the centre line and not the top edge: with the label's 50 pixels, a centre of 52 puts
    // it at y 27, within the band of 80, and 155 puts it at 130, within the band of 218.
    const auto wordAt = [&](int aCentre) {
        lblFinishWord->move(lblFinishWord->x(), aCentre - lblFinishWord->height() / 2);
        lblFinishWord->show();
    };
    // Title and version sit on the band above the word; a low band leaves room for the word only.
    const auto compact = [&](bool aCompact) {
        lblFinishTitle->move(0, aCompact ? 2 : 36);
        lblFinishAppVersion->setVisible(!aCompact);
    };
    const auto plainLayout = [&] {
        ImgStepFinshBackImg->hide();
        if (tasks) {
            band(80);
            compact(true);
            wordAt(38 + 14);
            btnFinish->move(btnFinish->x(), maintenance ? 275 : 318);
            // The panel takes all the room between y 100 and the button; with the button at 318
            // that is 218 pixels.
            pnlExecs->setGeometry(0, 100, w, btnFinish->y() - 100);
        } else {
            band(218);
            compact(false);
            wordAt(95 + 60);
            btnFinish->move(btnFinish->x(), 300);
        }
    };
    ImgIOSQRCode->hide();
    lblIOSQRCode->hide();
    if (mode == TkvApp::mUninstall) {
        // When the uninstall picture loads, it takes the place of the closing words, which are
        // hidden; otherwise the plain band carries them.
        if (app.LoadImage(ImgStepFinshBackImg, QStringLiteral("app_res"), QStringLiteral("res_uninsted_back_img"), true,
                          false)) {
            band(218);
            ImgStepFinshBackImg->show();
            btnFinish->move(btnFinish->x(), 318);
            lblFinishWord->hide();
            if (tasks)
                pnlExecs->setGeometry(0, 218, w, 100);
        } else {
            plainLayout();
        }
    } else {
        // This position lasts only when the QR code is shown, because plainLayout places the
        // button itself.
        btnFinish->move(btnFinish->x(), maintenance ? 275 : 318);
        const bool back = app.LoadImage(ImgStepFinshBackImg, QStringLiteral("app_res"),
                                        QStringLiteral("res_insted_back_img"), true, false);
        const bool code =
            app.LoadImage(ImgIOSQRCode, QStringLiteral("app_res"), QStringLiteral("res_down_qrcode_ios"), true, false);
        // The QR code decides the layout: without it, plainLayout hides the background picture
        // even if that one loaded. With it, the task panel is 120 pixels narrower and ends at 398,
        // left of the code at 410.
        if (code) {
            band(218);
            ImgStepFinshBackImg->setVisible(back);
            pnlExecs->setGeometry(0, 218, w - 120, btnFinish->y() - 218);
            ImgIOSQRCode->show();
            lblIOSQRCode->show();
            lblFinishWord->hide();
        } else {
            plainLayout();
        }
    }
    // The order of the two calls matters: the picture goes directly below the title, then the band
    // directly below the picture, so the band can't cover it.
    ImgStepFinshBackImg->stackUnder(lblFinishTitle);
    lblFinishBack->stackUnder(ImgStepFinshBackImg);
    Wizard().ShowPage(pnlStepFinsh, TMain::pgFinish);
    if (!update && (mode == TkvApp::mInstall || mode == TkvApp::mUninstall))
        ShowFinishTasks();
}

void TkvFinishPage::ShowFinishTasks()
{
    const QStringList tasks = Engine().LoadFinishTasks(App().Mode);
    int items = 0, longest = 0;
    for (int i = 0; i < 10; ++i) {
        lblExec[i]->hide();
        chkExec[i].SetVisible(false);
    }
    for (const QString &t : tasks) {
        const QString value = detail::ValueOf(t);
        // Tasks that can't be selected take no row, and selectable ones after the tenth are left
        // out.
        if (detail::Tag(value, "is_can_select:") != QLatin1String("1") || items >= 10)
            continue;
        lblExec[items]->setText(detail::Tag(value, "exec_name:"));
        // The tooltip is also the row's storage for the key, so changing it to a friendlier text
        // would break the selection.
        lblExec[items]->setToolTip(detail::KeyOf(t));
        chkExec[items].SetTicked(detail::Tag(value, "is_def_select:") == QLatin1String("1"));
        longest = std::max(longest, TkvLib::GetCharCount(lblExec[items]->text()));
        ++items;
    }
    const int rows = items;
    // Two columns are used for more than four tasks with a long name, or when one column at 37
    // pixels a row doesn't fit: three tasks need 111 pixels and a panel of 100 is too low.
    const bool two = (longest > 8 && items > 4) || pnlExecs->height() < rows * 37;
    // Rounded up, so five tasks take three rows in two columns.
    const int columnRows = two ? (items + 1) / 2 : items;
    // Centres the rows vertically, at least 4 pixels from the top: two rows in a panel of 100
    // start at (100 - 70) / 2 = 15.
    const int top0 = std::max(4, (pnlExecs->height() - columnRows * 35) / 2);
    // Centres box and text together, allowing 12 pixels a character and 24 for the box. With a
    // width of 518 and 10 characters the text starts at 374 / 2 + 24 = 211 and the box at 187.
    const int oneLeft = (pnlExecs->width() - 12 * std::max(longest, 1) - 24) / 2 + 24;
    for (int i = 0; i < items; ++i) {
        // Two columns fill row by row, even numbers on the left: task 3 goes to x 310 in the
        // second row.
        const int left = two ? (i % 2 == 0 ? 102 : 310) : oneLeft;
        const int top = top0 + (two ? i / 2 : i) * 35;
        lblExec[i]->setGeometry(left, top, 200, 24);
        chkExec[i].MoveTo(left - 24, top + 4);
        lblExec[i]->show();
        chkExec[i].SetVisible(true);
    }
}

void TkvFinishPage::lblExecClick(int aIndex)
{
    chkExec[aIndex].Toggle();
}

void TkvFinishPage::ApplyFinishTaskSelection()
{
    for (int i = 0; i < 10; ++i)
        if (lblExec[i]->isVisible())
            Engine().SelectFinishTask(lblExec[i]->toolTip(), chkExec[i].Ticked());
}

void TkvFinishPage::RunFinishActions()
{
    if (FFinishing)
        return;
    // Set before any work and never cleared, so a second click or a call during the run does
    // nothing.
    FFinishing = true;
    btnFinish->setEnabled(false);
    const int mode = App().Mode;
    // The order is load, select, run: the ticks are applied to the freshly loaded tasks, and they
    // must be in place before RunFinishTasks starts.
    Engine().LoadFinishTasks(mode);
    if (pnlExecs->isVisible())
        ApplyFinishTaskSelection();
    Engine().RunFinishTasks(mode);
    if (Engine().IsUpdateMode() && (mode == TkvApp::mChange || mode == TkvApp::mRepair))
        Engine().RestartUpgradeService();
    // Comes after the finish tasks, and only when the wizard itself was started as the
    // uninstaller.
    if (mode == TkvApp::mUninstall && Wizard().StartedAsUninstaller())
        Engine().SelfDelete(App().CompleteUninstall);
    btnFinish->setEnabled(true);
}

void TkvFinishPage::btnFinishClick()
{
    RunFinishActions();
    Wizard().close();
}

} // namespace mirnel
