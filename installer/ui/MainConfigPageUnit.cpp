// The wizard's configuration pages.
#include "installer/ui/MainConfigPageUnit.h"

#include "installer/kvFieldHelpers.h"
#include "installer/ui/MainUnit.h"

#include <QRegularExpressionValidator>

namespace mirnel {

using namespace mainunit;

// Shows a module's settings in up to six rows and writes them back when the user goes on. Show
// takes the first setting from the engine's next page and asks for further ones of the same module
// until none comes or the rows are full. A row is in use exactly when its edit field is not
// hidden, and FConfigValues keeps the engine's text for it, which btnICFGNextClick needs for
// writing. Show must therefore reset all rows before it fills any.
TkvConfigPage::TkvConfigPage(TMain &aWizard)
    : TkvWizardPage(aWizard)
{
    pnlStepConfig = panel(&aWizard, QRect(1, 1, 518, 391));
    lblICfgTitle = label(pnlStepConfig, QString(), QRect(0, 24, 518, 34), Qt::AlignCenter);
    setFontSize(lblICfgTitle, 14);
    pnlICfg = panel(pnlStepConfig, QRect(20, 64, 478, 262));
    lblICfgLabel = label(pnlICfg, QString(), QRect(10, 4, 458, 24));
    for (int i = 0; i < 6; ++i) {
        // Rows are 37 pixels apart: the sixth starts at 36 + 5 * 37 = 221 and ends at 249, inside
        // the panel's 262.
        lblICfgItem[i] = label(pnlICfg, QString(), QRect(10, 36 + i * 37, 150, 28), Qt::AlignRight | Qt::AlignVCenter);
        edtICfgItem[i] = new QLineEdit(pnlICfg);
        edtICfgItem[i]->setGeometry(166, 36 + i * 37, 290, 28);
        if (i > 0)
            edtICfgItem[i]->setMaxLength(8);
    }
    btnICFGNext = button(pnlStepConfig, QString(), QRect(194, 338, 130, 40));
    btnICFGBack = button(pnlStepConfig, QString(), QRect(40, 338, 130, 40));
    btnICFGBack->hide();
    connect(btnICFGNext, &TkvLabel::Clicked, this, &TkvConfigPage::btnICFGNextClick);
}

void TkvConfigPage::ApplySkinColors(const TkvSkin &aSkin)
{
    // The page uses the scheme the other way round: the font colour as its background and the
    // background colour for its text.
    for (QWidget *p : {pnlStepConfig, pnlICfg})
        setBackground(p, aSkin.Form_font);
    for (TkvLabel *l : {lblICfgTitle, lblICfgLabel})
        l->SetFontColor(aSkin.Form_back);
    for (TkvLabel *l : lblICfgItem)
        l->SetFontColor(aSkin.Form_back);
    for (TkvLabel *b : {btnICFGNext, btnICFGBack})
        skinButton(b, aSkin);
}

void TkvConfigPage::ApplyCaptions()
{
    btnICFGNext->setText(T(QStringLiteral("IDS_BUTTON_NEXTSTEP")));
    btnICFGBack->setText(T(QStringLiteral("IDS_BUTTON_BACKSTEP")));
    lblICfgTitle->setText(T(QStringLiteral("IDS_CONFIGTITLE")));
    lblICfgLabel->setText(T(QStringLiteral("IDS_PLEASECONFIG")));
}

bool TkvConfigPage::Show()
{
    TkvApp &app = App();
    for (int i = 0; i < 6; ++i) {
        lblICfgItem[i]->hide();
        edtICfgItem[i]->hide();
        edtICfgItem[i]->clear();
        FConfigNames[i].clear();
        FConfigValues[i].clear();
    }
    QString name, value;
    // This call already delivers the first setting in name and value, which is why the loop below
    // asks for another only from its second round on. When it returns false, the rows are left
    // hidden and the page is not brought up.
    if (!Engine().NextConfigPage(name, value))
        return false;
    const QString module = detail::Tag(name, "item:");
    const QString title = detail::Tag(name, "itemtitle:");
    lblICfgTitle->setText(T(QStringLiteral("IDS_CONFIGTITLE")) + title);
    lblICfgLabel->setText(T(QStringLiteral("IDS_PLEASE,IDS_CONFIG")) + title + T(QStringLiteral("IDS_PARAMS")) +
                          QStringLiteral(":"));
    for (int i = 0; i < 6; ++i) {
        if (i > 0 && !Engine().NextConfigItemOf(module, name, value))
            break;
        lblICfgItem[i]->setText(app.ExpandAppMacros(detail::Tag(value, "cfg_title:")) + QStringLiteral("："));
        QString def = detail::Tag(value, "cfg_value:");
        // Path macros are expanded only in defaults that contain a name ending in "_path>"; other
        // defaults go on unchanged.
        if (def.contains(QLatin1String("_path>")))
            def = app.ExpandPathMacros(def);
        QString shown;
        Engine().ReadConfigItem(value, def, shown);
        edtICfgItem[i]->setText(shown);
        edtICfgItem[i]->setProperty("tag", detail::Tag(value, "value_type:").toInt());
        // Type 1 admits digits only, so neither a sign nor a decimal point can be typed. The
        // pattern also accepts an empty field, which the Next button catches. Other types get
        // nullptr, which removes the validator of an earlier page.
        edtICfgItem[i]->setValidator(
            detail::Tag(value, "value_type:") == QLatin1String("1")
                ? new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edtICfgItem[i])
                : nullptr);
        lblICfgItem[i]->show();
        edtICfgItem[i]->show();
        FConfigNames[i] = name;
        FConfigValues[i] = value;
    }
    Wizard().ShowPage(pnlStepConfig, TMain::pgConfig);
    return true;
}

void TkvConfigPage::btnICFGNextClick()
{
    for (int i = 0; i < 6; ++i) {
        // isHidden reports the field's own state, whatever its parents show, so it matches the
        // hide and show calls made in Show.
        if (edtICfgItem[i]->isHidden())
            continue;
        // Rows are checked and written in one pass: if the third is empty, the first two have
        // already been written, and they are written again at the next click.
        if (edtICfgItem[i]->text().isEmpty()) {
            // The label's text is cut at the first "：", which removes the colon that Show
            // appended.
            TkvLib::MsgBox(T(QStringLiteral("IDS_PLEASE,IDS_INPUT")) +
                               lblICfgItem[i]->text().section(QStringLiteral("："), 0, 0) +
                               T(QStringLiteral("IDS_PARAMS")) + QStringLiteral("！"),
                           T(QStringLiteral("IDS_DAILOG_MESSAGE")));
            edtICfgItem[i]->setFocus();
            return;
        }
        Engine().WriteConfigItem(FConfigValues[i], edtICfgItem[i]->text());
    }
    Wizard().ShowConfigOrFinish();
}

} // namespace mirnel
