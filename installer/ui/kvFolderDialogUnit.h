#pragma once
// The folder chooser behind the start page's "...": Qt's own folder dialog with the installer's
// texts and colours. The platform's chooser would speak the desktop's language, and Qt's English
// where there is no desktop; Linux has no chooser in the installer's language.
#include <QFileDialog>
#include <QTranslator>

#include <memory>

namespace mirnel {

// Qt's texts of the folder dialog (its labels, buttons, hints, menus, list headers and questions)
// in the installer's language, while it is installed.
class TkvFolderDialogTexts : public QTranslator
{
public:
    TkvFolderDialogTexts();
    ~TkvFolderDialogTexts() override;
    TkvFolderDialogTexts(const TkvFolderDialogTexts &) = delete;
    TkvFolderDialogTexts &operator=(const TkvFolderDialogTexts &) = delete;

    QString translate(const char *aContext, const char *aSourceText, const char *aDisambiguation,
                      int aN) const override;
    bool isEmpty() const override { return false; }
};

// The texts are a base made before the dialog: Qt reads them while it builds the dialog's widgets.
struct TkvFolderDialogTextsHolder
{
    std::unique_ptr<TkvFolderDialogTexts> Texts = std::make_unique<TkvFolderDialogTexts>();
};

// A folder dialog titled aTitle that opens at aStart, in the installer's scheme. Its texts are
// taken in the installer's language as long as it lives, also when Qt makes them anew.
class TkvFolderDialog : private TkvFolderDialogTextsHolder, public QFileDialog
{
public:
    TkvFolderDialog(QWidget *aParent, const QString &aTitle, const QString &aStart);

    // The chosen folder, empty when the dialog was cancelled.
    static QString Choose(QWidget *aParent, const QString &aTitle, const QString &aStart);

private:
    void ApplySkin();
};

} // namespace mirnel
