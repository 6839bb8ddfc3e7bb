/*
 * Builds a yes/no question box with Chinese captions on the two standard buttons; Ask runs the box
 * that Make prepares and reduces the answer to a bool.
 */
#include "updater/window/QueryBoxUtil.h"

#include <QPushButton>

namespace relupa {

std::unique_ptr<QMessageBox> TQueryBox::Make(const QString &aTitle, const QString &aMsg, QWidget *aParent)
{
    auto box =
        std::make_unique<QMessageBox>(QMessageBox::Question, aTitle, aMsg, QMessageBox::Yes | QMessageBox::No, aParent);
    box->button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box->button(QMessageBox::No)->setText(QStringLiteral("否"));
    return box;
}

bool TQueryBox::Ask(const QString &aTitle, const QString &aMsg, QWidget *aParent)
{
    const std::unique_ptr<QMessageBox> box = Make(aTitle, aMsg, aParent);
    // Escape or closing the box counts as No, its only button with the No role, so these return
    // false.
    return box->exec() == QMessageBox::Yes;
}

} // namespace relupa
