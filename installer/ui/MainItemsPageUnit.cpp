// The wizard's module page.
#include "installer/ui/MainItemsPageUnit.h"

#include "installer/kvFieldHelpers.h"
#include "installer/ui/MainUnit.h"

#include <algorithm>

namespace mirnel {

using namespace mainunit;

namespace {

// The same result serves twice in LayoutModules: as the caption of an item and as the text
// measured for the choice between one and two columns.
QString head(const QString &aValue)
{
    return TkvLib::GetTagStr(aValue, QString());
}

// The byte length of a text in the ANSI code page (a Chinese character counts twice).
int ansiLength(const QString &aText)
{
    // Counted per UTF-16 unit: below 0x80 is one, the rest two, so "Tools工具" gives 5 + 4 = 9. The
    // figure only steers the choice of columns; pixel widths come from the font metrics later.
    int n = 0;
    for (const QChar c : aText)
        n += c.unicode() < 0x80 ? 1 : 2;
    return n;
}

} // namespace

// Builds a fixed pool of five captions and ten items that each LayoutModules fills, places and
// shows again; the positions given here are provisional. Modules beyond the pool cannot be shown,
// so the loops over 5 and 10 in this class must change together with the arrays.
TkvItemsPage::TkvItemsPage(TMain &aWizard)
    : TkvWizardPage(aWizard)
{
    pnlStepItems = panel(&aWizard, QRect(1, 1, 518, 391));
    lblItemTitle = label(pnlStepItems, QString(), QRect(0, 30, 518, 34), Qt::AlignCenter);
    setFontSize(lblItemTitle, 14);
    pnlItems = panel(pnlStepItems, QRect(20, 70, 478, 220));
    for (int i = 0; i < 5; ++i) {
        lblGroup[i] = label(pnlItems, QString(), QRect(26, 0, 200, 22));
        setFontSize(lblGroup[i], 9, true);
        lblGroup[i]->hide();
    }
    // The index is captured by value, since the click comes long after the loop has ended.
    for (int i = 0; i < 10; ++i)
        checkItem(pnlItems, lblItem[i], chkItem[i], this, [this, i] { lblItemClick(i); });
    lblItemsFileInfo1 = label(pnlStepItems, QString(), QRect(30, 298, 70, 20));
    lblItemsFileSize = label(pnlStepItems, QStringLiteral("0MB"), QRect(100, 298, 80, 20));
    lblItemsFileInfo2 = label(pnlStepItems, QString(), QRect(188, 298, 300, 20));
    lblItemsSetupPath = label(pnlStepItems, QString(), QRect(30, 318, 468, 20));
    btnItemsBack = button(pnlStepItems, QString(), QRect(100, 342, 130, 40));
    btnItemsNext = button(pnlStepItems, QString(), QRect(288, 342, 130, 40));
    connect(btnItemsBack, &TkvLabel::Clicked, this, &TkvItemsPage::btnItemsBackClick);
    connect(btnItemsNext, &TkvLabel::Clicked, this, &TkvItemsPage::btnItemsNextClick);
}

// The panels take the scheme's Form_font and the texts Form_back, the reverse of the coloured
// title band, so that the texts stand out against the page.
void TkvItemsPage::ApplySkinColors(const TkvSkin &aSkin)
{
    for (QWidget *p : {pnlStepItems, pnlItems})
        setBackground(p, aSkin.Form_font);
    for (TkvLabel *l : {lblItemTitle, lblItemsFileInfo1, lblItemsFileSize, lblItemsFileInfo2, lblItemsSetupPath})
        l->SetFontColor(aSkin.Form_back);
    for (TkvLabel *l : lblGroup)
        l->SetFontColor(aSkin.Form_back);
    for (TkvLabel *l : lblItem)
        l->SetFontColor(aSkin.Form_back);
    for (TkvLabel *b : {btnItemsBack, btnItemsNext})
        skinButton(b, aSkin);
    for (auto &c : chkItem)
        skinCheck(c, aSkin);
}

// The title names the install run here only as a start value; Show writes it again for the mode in
// force.
void TkvItemsPage::ApplyCaptions()
{
    lblItemTitle->setText(F(QStringLiteral("IDS_PLEASESELECTITEM"), {T(QStringLiteral("IDS_INSTALL"))}));
    lblItemsFileInfo1->setText(T(QStringLiteral("IDS_ITEMNEEDDISKLABEL")));
    lblItemsFileInfo2->setText(F(QStringLiteral("IDS_ITEMNEEDDISK"), {driveOf(Choices().InstallFolder)}));
    btnItemsBack->setText(T(QStringLiteral("IDS_BUTTON_BACKSTEP")));
    btnItemsNext->setText(T(QStringLiteral("IDS_BUTTON_NEXTSTEP")));
}

// Makes the page current before laying it out. UpdateNeededSize, which ends the layout, counts an
// item only while isVisible() holds, and in Qt that needs the parent panels on screen as well.
// Laid out first, the ticked modules would be missing from the size.
void TkvItemsPage::Show()
{
    TkvApp &app = App();
    // An uninstall needs no room, so the size, drive and path lines go.
    const bool uninstall = app.Mode == TkvApp::mUninstall;
    for (TkvLabel *l : {lblItemsFileInfo1, lblItemsFileSize, lblItemsFileInfo2, lblItemsSetupPath})
        l->setVisible(!uninstall);
    lblItemTitle->setText(F(QStringLiteral("IDS_PLEASESELECTITEM"), {T(ModeKey(app.Mode))}));
    Wizard().ShowPage(pnlStepItems, TMain::pgItems);
    LayoutModules();
}

// Works in two steps: it first chooses the items, grouped modules before ungrouped ones, and gives
// each caption and item a row number; then it turns those rows into positions. The ticks are set
// anew from what the engine finds installed, so ticks made on an earlier visit are not kept.
void TkvItemsPage::LayoutModules()
{
    TkvApp &app = App();
    // Everything is hidden first because a former layout may have used more entries. Whether a
    // label is hidden also decides later if its module counts in Ticks and UpdateNeededSize.
    for (TkvLabel *g : lblGroup)
        g->hide();
    for (int i = 0; i < 10; ++i) {
        lblItem[i]->hide();
        lblItem[i]->setProperty("group", false);
        chkItem[i].SetVisible(false);
    }
    int items = 0, groups = 0, longest = 0;
    int rowOfCaption[5] = {};
    int rowOfItem[10] = {};
    // One counter runs through captions and items alike, so comparing two row numbers tells
    // whether a caption stands before an item.
    int rows = 0;
    const auto place = [&](int aLine, bool aGrouped) {
        // With the ten labels used up, further modules are passed over and get no row.
        if (items >= 10)
            return;
        const QString value = detail::ValueOf(app.Modules[aLine]);
        lblItem[items]->setText(head(value));
        lblItem[items]->setToolTip(detail::KeyOf(app.Modules[aLine]));
        // The index into app.Modules ties the label to its module; UpdateNeededSize and Ticks read
        // it back. It holds only while the list keeps its order.
        lblItem[items]->setProperty("line", aLine);
        lblItem[items]->setProperty("group", aGrouped);
        chkItem[items].SetTicked(Engine().IsModuleInstalled(detail::KeyOf(app.Modules[aLine])));
        longest = std::max(longest, ansiLength(head(value)));
        rowOfItem[items] = rows++;
        ++items;
    };
    QString previous;
    for (int i = 0; i < app.Modules.size(); ++i) {
        const QString value = detail::ValueOf(app.Modules[i]);
        const QString group = detail::Tag(value, "item_group:");
        if (detail::Tag(value, "can_select:") != QLatin1String("1") || group.isEmpty())
            continue;
        // A caption starts where the group differs from that of the last grouped module, so a
        // group name that returns after another one gets a second caption. After five captions the
        // items still follow, without a heading of their own.
        if (group != previous && groups < 5) {
            lblGroup[groups]->setText(group);
            rowOfCaption[groups] = rows++;
            ++groups;
        }
        previous = group;
        place(i, true);
    }
    for (int i = 0; i < app.Modules.size(); ++i) {
        const QString value = detail::ValueOf(app.Modules[i]);
        if (detail::Tag(value, "can_select:") != QLatin1String("1")) {
            // Modules the user cannot choose get no label but are marked for setup here. Only the
            // value is rewritten, so the line keeps its index.
            app.Modules[i] =
                detail::KeyOf(app.Modules[i]) + QLatin1Char('=') + setTag(value, "setup", QStringLiteral("1"));
            continue;
        }
        if (detail::Tag(value, "item_group:").isEmpty())
            place(i, false);
    }

    // Six or more items take two columns. Up to four take one whatever their length; five take one
    // only if the longest text counts below 19, so five items of 18 stand in one column and five
    // with one of 25 in two.
    const bool oneColumn = items < 6 && (longest < 19 || items <= 4);
    const int itemRows = oneColumn ? items : (items >= 6 ? items / 2 + 1 : items);
    // The extra row leaves a margin, and the cap of 56 keeps a few items from drifting apart.
    // Eight items under two captions in two columns give 8 / 2 + 1 = 5 item rows, so 220 / (5 + 2
    // + 1) = 27 pixels each, the first one 13 from the top.
    const int rowHeight = std::min(56, pnlItems->height() / std::max(1, itemRows + groups + 1));
    const int top0 = rowHeight / 2;
    if (oneColumn) {
        // The column, from the captions of the groups and the boxes to the end of its widest text,
        // stands in the middle under the title: measured, as the font draws it.
        const int lead = groups > 0 ? 26 : 24;
        int widest = 0;
        for (int i = 0; i < items; ++i)
            widest = std::max(widest, lblItem[i]->fontMetrics().horizontalAdvance(lblItem[i]->text()) +
                                          (lblItem[i]->property("group").toBool() ? 10 : 0));
        // A caption begins 26 pixels left of the column, so only what reaches past that lead adds
        // to the width.
        for (int g = 0; g < groups; ++g)
            widest = std::max(widest, lblGroup[g]->fontMetrics().horizontalAdvance(lblGroup[g]->text()) - lead);
        // The lead and the texts are centred as one block. With groups, a widest text of 150 and a
        // panel 478 wide, oneLeft is (478 - 150 - 26) / 2 + 26 = 177: captions stand at 151,
        // grouped items at 187 and their boxes at 163.
        const int oneLeft = (pnlItems->width() - widest - lead) / 2 + lead;
        for (int g = 0; g < groups; ++g) {
            lblGroup[g]->move(std::max(0, oneLeft + 10 - 36), top0 + rowOfCaption[g] * rowHeight);
            lblGroup[g]->show();
        }
        for (int i = 0; i < items; ++i) {
            // At least 24, since the box stands 24 left of its text and would otherwise leave the
            // panel.
            const int left = std::max(24, oneLeft + (lblItem[i]->property("group").toBool() ? 10 : 0));
            const int top = top0 + rowOfItem[i] * rowHeight;
            lblItem[i]->setGeometry(left, top, pnlItems->width() - left, 22);
            chkItem[i].MoveTo(left - 24, top + 3);
        }
    } else {
        // Two columns: captions on rows of their own, items left and right in turn.
        int row = 0, column = 0, g = 0;
        for (int i = 0; i < items; ++i) {
            while (g < groups && rowOfCaption[g] < rowOfItem[i]) {
                // A half-filled row is closed before a caption. With two groups of three items,
                // the third item stands alone on row 2, the second caption goes to row 3 and its
                // items start on row 4.
                if (column == 1) {
                    column = 0;
                    ++row;
                }
                lblGroup[g]->move(26, top0 + row * rowHeight);
                lblGroup[g]->show();
                ++row;
                ++g;
            }
            const int left = column == 0 ? (lblItem[i]->property("group").toBool() ? 70 : 60) : 280;
            const int top = top0 + row * rowHeight;
            lblItem[i]->setGeometry(left, top, 190, 22);
            chkItem[i].MoveTo(left - 24, top + 3);
            if (++column == 2) {
                column = 0;
                ++row;
            }
        }
    }
    for (int i = 0; i < items; ++i) {
        lblItem[i]->show();
        chkItem[i].SetVisible(true);
    }
    UpdateNeededSize();
}

void TkvItemsPage::lblItemClick(int aIndex)
{
    chkItem[aIndex].Toggle();
    UpdateNeededSize();
}

// Sums the file groups of the modules that would be set up: those that cannot be deselected and
// those shown and ticked. Runs after each layout and each click.
void TkvItemsPage::UpdateNeededSize()
{
    TkvApp &app = App();
    QStringList modules;
    for (const QString &line : app.Modules)
        if (detail::Tag(detail::ValueOf(line), "can_select:") != QLatin1String("1"))
            modules << detail::KeyOf(line);
    // The label's stored line leads back to the module; value() yields an empty text for an index
    // outside the list instead of failing.
    for (int i = 0; i < 10; ++i)
        if (lblItem[i]->isVisible() && chkItem[i].Ticked())
            modules << detail::KeyOf(app.Modules.value(lblItem[i]->property("line").toInt()));
    QStringList groups;
    qint64 size = 0;
    for (const QString &module : modules)
        for (const QString &key : sectionKeys(app, module + QStringLiteral("_filegroup"))) {
            const QString id =
                detail::Tag(app.Ini()->ReadString(module + QStringLiteral("_filegroup"), key, QString()), "group_id:");
            // Modules may share a file group, and its files take room once: two modules naming the
            // same group of 1000 bytes add 1000, not 2000. A missing or unreadable filesize counts
            // as 0.
            if (id.isEmpty() || groups.contains(id))
                continue;
            groups << id;
            size += detail::Tag(app.Ini()->ReadString(QStringLiteral("file_group"), id, QString()), "filesize:")
                        .toLongLong();
        }
    lblItemsFileSize->setText(size > 0 ? TkvLib::ConvertBytes(QStringLiteral("#0.00"), size) : QStringLiteral("0MB"));
    // Only as wide as its text; its height stays that of its line, or its text rises above the line.
    lblItemsFileSize->resize(lblItemsFileSize->sizeHint().width(), lblItemsFileInfo1->height());
    const QString folder = Choices().InstallFolder;
    lblItemsFileInfo2->setText(F(QStringLiteral("IDS_ITEMNEEDDISK"), {driveOf(folder)}));
    // Follows the size text, whose width has just changed. QRect::right() is the last pixel
    // inside, hence the + 1 before the gap of 8: a label at 100, 50 wide, puts the text at 158.
    lblItemsFileInfo2->move(lblItemsFileSize->geometry().right() + 1 + 8, lblItemsFileInfo2->y());
    lblItemsSetupPath->setText(diskInfoText(folder) + QStringLiteral("(") + folder + QStringLiteral(")"));
}

// Gives a pair for each module shown, ticked or not, so that StartRun can write 0 as well as 1. It
// asks isHidden(), the label's own state, and so works even when the panel around it is off
// screen.
QList<QPair<int, bool>> TkvItemsPage::Ticks() const
{
    QList<QPair<int, bool>> ticks;
    for (int i = 0; i < 10; ++i)
        if (!lblItem[i]->isHidden())
            ticks << qMakePair(lblItem[i]->property("line").toInt(), chkItem[i].Ticked());
    return ticks;
}

void TkvItemsPage::btnItemsBackClick()
{
    Wizard().ShowStartPage();
}

void TkvItemsPage::btnItemsNextClick()
{
    // A run already going took the ticks it runs with.
    if (Wizard().Running())
        return;
    // The ticks must be stored before StartRun, which writes them into the setup fields at once.
    Choices().Modules = Ticks();
    Wizard().StartRun(App().Mode);
}

} // namespace mirnel
