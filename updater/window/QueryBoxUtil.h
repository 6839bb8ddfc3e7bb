#pragma once
// The updater's question box: the window's own language on its buttons ("是" and "否", as the
// installer's boxes have them), not the toolkit's English.
#include <QMessageBox>
#include <QString>
#include <memory>

namespace relupa {

class TQueryBox
{
public:
    TQueryBox() = delete;

    // The box, not yet shown.
    static std::unique_ptr<QMessageBox> Make(const QString &aTitle, const QString &aMsg, QWidget *aParent = nullptr);
    // Shows the box modally; true for "是".
    static bool Ask(const QString &aTitle, const QString &aMsg, QWidget *aParent = nullptr);
};

} // namespace relupa
