/*
 * Asks for one online type and reports the answer through FiResult. The caller fills cbbNetType
 * before showing the dialog and reads the choice from it afterwards. OK without a selection shows
 * the hint and keeps the dialog open.
 */
#include "windows/members/OXAVipTypeBindExtUnit.h"
#include "foundation/KvSkinUtil.h"
#include "foundation/ui/KvUiUtil.h"
#include "windows/listview/KvColorUtil.h"

#include <QComboBox>

namespace vantora {

TOXAVipTypeBindExt::TOXAVipTypeBindExt(QWidget *aParent)
    : TOXADailog(aParent)
{
    setWindowTitle(QStringLiteral("线下会员类型绑定线上类别/等级"));
    SetTitle(QStringLiteral("请选择"));
    SetClientSize(379, 213);
    auto *caption = new QLabel(QStringLiteral("线上会员类型/等级："), pnlView);
    caption->setGeometry(20, 16, 200, 24);
    cbbNetType = NewControl<QComboBox>(pnlView, "cbbNetType", {20, 44, 335, 28});
    lblHint = NewControl<QLabel>(pnlView, "lblHint", {20, 80, 335, 22}, QStringLiteral("提示信息..."));
    lblHint->hide();
}

void TOXAVipTypeBindExt::LoadSkin()
{
    TOXADailog::LoadSkin();
    SetTextColor(lblHint, Skin().form_hint_font);
}

void TOXAVipTypeBindExt::ShowBindHint(const QString &aText)
{
    lblHint->setText(aText);
    lblHint->show();
}

void TOXAVipTypeBindExt::lblOKClick()
{
    // A combo box has index -1 while nothing is selected, so a caller can force a deliberate
    // choice by clearing the index first.
    if (cbbNetType->currentIndex() < 0) {
        ShowBindHint(QStringLiteral("请选择线上会员类型/等级！"));
        return;
    }
    FiResult = 1;
    close();
}

} // namespace vantora
