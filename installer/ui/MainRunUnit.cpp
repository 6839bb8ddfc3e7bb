// The wizard window's module page, its runs, the configuration pages and the finish page.
#include "installer/ui/MainUnit.h"

#include "installer/kvFieldHelpers.h"
#include "installer/kvLangUtil.h"
#include "installer/kvWinVersionUtils.h"
#include "installer/ui/MainUnitParts.h"

#include <QRegularExpressionValidator>
#include <algorithm>
#include <exception>

namespace mirnel {

using namespace mainunit;

namespace {

QString setTag(const QString &aValue, const char *aName, const QString &aNew)
{
    return TkvLib::SetTagStr(aValue, QString::fromLatin1(aName) + QLatin1Char(':'), aNew);
}

QString head(const QString &aValue)
{
    return TkvLib::GetTagStr(aValue, QString());
}

// The byte length of a text in the ANSI code page (a Chinese character counts twice).
int ansiLength(const QString &aText)
{
    int n = 0;
    for (const QChar c : aText)
        n += c.unicode() < 0x80 ? 1 : 2;
    return n;
}

} // namespace

// --- module page -------------------------------------------------------------------------------

bool TMain::TakeInstallPath()
{
    const QString folder = edtPath->text().trimmed();
    if (!App().PreparePath(folder)) {
        SetOptionVisible(true);
        TkvLib::MsgBox(T(QStringLiteral("IDS_MSG_INSTALLPATHCANNOTACCESS")), T(QStringLiteral("IDS_DAILOG_MESSAGE")));
        return false;
    }
    App().SetInstallPath(folder);
    return true;
}

void TMain::ShowItemsPage()
{
    TkvApp &app = App();
    const bool uninstall = app.Mode == TkvApp::mUninstall;
    for (TkvLabel *l : {lblItemsFileInfo1, lblItemsFileSize, lblItemsFileInfo2, lblItemsSetupPath})
        l->setVisible(!uninstall);
    lblItemTitle->setText(F(QStringLiteral("IDS_PLEASESELECTITEM"), {T(ModeKey(app.Mode))}));
    if (!TakeInstallPath())
        return;
    SetOptionVisible(false);
    ShowPage(pnlStepItems, pgItems);
    LayoutModules();
    FItemsShown = true;
}

void TMain::LayoutModules()
{
    TkvApp &app = App();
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
    int rows = 0;
    const auto place = [&](int aLine, bool aGrouped) {
        if (items >= 10)
            return;
        const QString value = detail::ValueOf(app.Modules[aLine]);
        lblItem[items]->setText(head(value));
        lblItem[items]->setToolTip(detail::KeyOf(app.Modules[aLine]));
        lblItem[items]->setProperty("line", aLine);
        lblItem[items]->setProperty("group", aGrouped);
        chkItem[items].SetTicked(FEngine->IsModuleInstalled(detail::KeyOf(app.Modules[aLine])));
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
            app.Modules[i] = detail::KeyOf(app.Modules[i]) + QLatin1Char('=') + setTag(value, "setup", QStringLiteral("1"));
            continue;
        }
        if (detail::Tag(value, "item_group:").isEmpty())
            place(i, false);
    }

    const bool oneColumn = items < 6 && (longest < 19 || items <= 4);
    const int itemRows = oneColumn ? items : (items >= 6 ? items / 2 + 1 : items);
    const int rowHeight = std::min(56, pnlItems->height() / std::max(1, itemRows + groups + 1));
    const int top0 = rowHeight / 2;
    const int oneLeft = (pnlItems->width() - 12 * longest) / 2;
    if (oneColumn) {
        for (int g = 0; g < groups; ++g) {
            lblGroup[g]->move(std::max(0, oneLeft + 10 - 36), top0 + rowOfCaption[g] * rowHeight);
            lblGroup[g]->show();
        }
        for (int i = 0; i < items; ++i) {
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

void TMain::lblItemClick(int aIndex)
{
    chkItem[aIndex].Toggle();
    UpdateNeededSize();
}

void TMain::UpdateNeededSize()
{
    TkvApp &app = App();
    QStringList modules;
    for (const QString &line : app.Modules)
        if (detail::Tag(detail::ValueOf(line), "can_select:") != QLatin1String("1"))
            modules << detail::KeyOf(line);
    for (int i = 0; i < 10; ++i)
        if (lblItem[i]->isVisible() && chkItem[i].Ticked())
            modules << detail::KeyOf(app.Modules.value(lblItem[i]->property("line").toInt()));
    QStringList groups;
    qint64 size = 0;
    for (const QString &module : modules)
        for (const QString &key : sectionKeys(app, module + QStringLiteral("_filegroup"))) {
            const QString id = detail::Tag(app.Ini()->ReadString(module + QStringLiteral("_filegroup"), key, QString()), "group_id:");
            if (id.isEmpty() || groups.contains(id))
                continue;
            groups << id;
            size += detail::Tag(app.Ini()->ReadString(QStringLiteral("file_group"), id, QString()), "filesize:").toLongLong();
        }
    lblItemsFileSize->setText(size > 0 ? TkvLib::ConvertBytes(QStringLiteral("#0.00"), size) : QStringLiteral("0MB"));
    lblItemsFileSize->adjustSize();
    lblItemsFileInfo2->setText(F(QStringLiteral("IDS_ITEMNEEDDISK"), {Drive()}));
    lblItemsFileInfo2->move(lblItemsFileSize->geometry().right() + 1 + 8, lblItemsFileInfo2->y());
    lblItemsSetupPath->setText(DiskInfoText() + QStringLiteral("(") + edtPath->text() + QStringLiteral(")"));
}

// The [module] line's setup field, in the engine's list and in its configuration.
void TMain::SetModuleSetup(int aLine, bool aSetup)
{
    TkvApp &app = App();
    const QString name = detail::KeyOf(app.Modules[aLine]);
    const QString value = setTag(detail::ValueOf(app.Modules[aLine]), "setup", aSetup ? QStringLiteral("1") : QStringLiteral("0"));
    app.Modules[aLine] = name + QLatin1Char('=') + value;
    app.Ini()->WriteString(QStringLiteral("module"), name, value);
}

int TMain::ApplyModuleSelection()
{
    int shown = 0;
    for (int i = 0; i < 10; ++i) {
        if (lblItem[i]->isHidden())
            continue;
        SetModuleSetup(lblItem[i]->property("line").toInt(), chkItem[i].Ticked());
        ++shown;
    }
    return shown;
}

void TMain::btnItemsBackClick()
{
    FItemsShown = false;
    ShowStartPage();
}

void TMain::btnItemsNextClick()
{
    StartRun(App().Mode);
}

// --- runs --------------------------------------------------------------------------------------

void TMain::StartRun(int aMode)
{
    if (FRunning)
        return;
    TkvApp &app = App();
    const QString failText = T(ModeKey(aMode) + QStringLiteral(",IDS_FIALED"));
    if (aMode == TkvApp::mInstall) {
        if (!app.AppSysRequire.isEmpty()) {
            const QString kind = TkvLib::GetWinVerName();
            const QStringList kinds = app.AppSysRequire.split(QLatin1Char(','), Qt::SkipEmptyParts);
            const bool fits = std::any_of(kinds.cbegin(), kinds.cend(), [&](const QString &k) {
                return k.trimmed().compare(kind, Qt::CaseInsensitive) == 0;
            });
            if (!fits && TkvLib::MsgQuery(T(QStringLiteral("IDS_MSG_INSTALLSYSREQUIRE")) + QStringLiteral("\r\n") +
                                              T(QStringLiteral("IDS_CURRSYSTEM")) + QStringLiteral("：") + kind +
                                              QStringLiteral("\r\n") + T(QStringLiteral("IDS_SYSREQUIRE")) +
                                              QStringLiteral("：") + app.AppSysRequire,
                                          T(QStringLiteral("IDS_DAILOG_QUERY"))) != TkvLib::IDYES)
                return;
        }
        if (!TakeInstallPath())
            return;
    }
    if (FItemsShown) {
        if (ApplyModuleSelection() == 0) {
            TkvLib::MsgBox(F(QStringLiteral("IDS_PLEASESELECTITEM"), {T(ModeKey(aMode))}),
                           T(QStringLiteral("IDS_DAILOG_MESSAGE")));
            return;
        }
    } else if (aMode == TkvApp::mRepair) {
        // Repair puts back what is recorded; the always-installed modules come along.
        for (int i = 0; i < app.Modules.size(); ++i)
            SetModuleSetup(i, detail::Tag(detail::ValueOf(app.Modules[i]), "can_select:") != QLatin1String("1") ||
                                  FEngine->IsModuleInstalled(detail::KeyOf(app.Modules[i])));
    }
    app.Mode = aMode;
    // The finish page's removal of the folder is also recorded by the run, for a killed one.
    app.CompleteUninstall = aMode == TkvApp::mUninstall && FStartedAsUninstaller && chkUninstDeepness.Ticked();
    if (aMode != TkvApp::mUninstall)
        FEngine->LoadConfigItems();
    SetOptionVisible(false);

    // Progress page.
    InstallPage->Show();
    lblClose->setEnabled(false);
    InstallPage->Begin();
    FEngine->SetShortcutOptions(chkCreateDeskIcon.Ticked(), chkCreateStartmenu.Ticked());

    FRunning = true;
    QString erro;
    bool ok = false;
    bool raised = false;
    try {
        ok = FEngine->Run(aMode, erro);
    } catch (const std::exception &e) {
        raised = true;
        erro = QString::fromUtf8(e.what());
    } catch (...) {
        raised = true;
        erro = QStringLiteral("未知错误");
    }
    FRunning = false;
    InstallPage->End();
    lblClose->setEnabled(true);

    if (raised) {
        TkvLib::MsgBox(failText + QStringLiteral(":") + erro, KMsgTitle);
        ShowStartPage();
        return;
    }
    if (aMode == TkvApp::mInstall) {
        if (!ok) {
            TkvLib::MsgBox(failText + QStringLiteral(":") + erro, T(QStringLiteral("IDS_DAILOG_MESSAGE")));
            ShowStartPage();
        } else if (FEngine->IsUpdateMode()) {
            FinishPage->Show();
        } else {
            ShowConfigOrFinish();
        }
        return;
    }
    if (ok) {
        FinishPage->Show();
        return;
    }
    TkvLib::MsgBox(failText + QStringLiteral(":") + erro, KMsgTitle);
    if (aMode == TkvApp::mUninstall)
        close();
    else
        ShowStartPage();
}

// --- configuration pages -----------------------------------------------------------------------

void TMain::ShowConfigOrFinish()
{
    if (!ConfigPage->Show()) {
        FEngine->WriteHiddenConfigItems();
        FinishPage->Show();
    }
}

} // namespace mirnel
