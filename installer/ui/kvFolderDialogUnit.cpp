/*
 * Runs Qt's folder dialog in the installer's language and colours. Choose builds the dialog on the
 * stack; its first base installs a translator, so the texts Qt asks for while it builds the
 * widgets already pass through translate, and the constructor then sets the options and the style
 * sheet. translate matches context and source text against a fixed table and prefers the language
 * table's wording where an entry has keys. Bases are destroyed in reverse order, so the translator
 * goes only after the dialog.
 */
#include "installer/ui/kvFolderDialogUnit.h"

#include "installer/kvLangUtil.h"
#include "installer/kvSkinUnit.h"
#include "widgets/WinColor.h"

#include <QCoreApplication>
#include <cstring>

namespace mirnel {
namespace {

// One text of Qt's and its replacement. Context and Source must equal Qt's strings byte for byte,
// with "&" and trailing blanks, or the entry never matches; a "%1" has to stay in Fixed because Qt
// fills it in afterwards.
struct TDialogText
{
    const char *Context;
    const char *Source;
    const char *Keys; // the language table's keys, where it has the text; else the fixed text
    const char *Fixed;
};

// Qt's texts of its folder dialog and of what it shows in it, by the context and source text Qt
// asks for; the key sequences ("Alt+Left") stay as they are.
const TDialogText KTexts[] = {
    {"QFileDialog", "Look in:", nullptr, "查找范围："},
    {"QFileDialog", "Directory:", nullptr, "文件夹："},
    {"QFileDialog", "File &name:", nullptr, "文件名(&N)："},
    {"QFileDialog", "Files of type:", nullptr, "文件类型："},
    {"QFileDialog", "&Choose", "IDS_BUTTON_OK", "确定"},
    {"QFileDialog", "&Open", nullptr, "打开(&O)"},
    {"QFileDialog", "&Delete", nullptr, "删除(&D)"},
    {"QFileDialog", "&Rename", nullptr, "重命名(&R)"},
    {"QFileDialog", "&New Folder", nullptr, "新建文件夹(&N)"},
    {"QFileDialog", "New Folder", nullptr, "新建文件夹"},
    {"QFileDialog", "Show &hidden files", nullptr, "显示隐藏的文件(&H)"},
    {"QFileDialog", "All Files (*)", nullptr, "所有文件 (*)"},
    {"QFileDialog", "Directories", "IDS_FOLDER", "文件夹"},
    {"QFileDialog", "Files", "IDS_FILE", "文件"},
    {"QFileDialog", "Back", nullptr, "后退"},
    {"QFileDialog", "Go back", nullptr, "后退"},
    {"QFileDialog", "Forward", nullptr, "前进"},
    {"QFileDialog", "Go forward", nullptr, "前进"},
    {"QFileDialog", "Parent Directory", nullptr, "上一级"},
    {"QFileDialog", "Go to the parent directory", nullptr, "转到上一级文件夹"},
    {"QFileDialog", "Create New Folder", "IDS_CREATE,IDS_FOLDER", "创建文件夹"},
    {"QFileDialog", "Create a New Folder", "IDS_CREATE,IDS_FOLDER", "创建文件夹"},
    {"QFileDialog", "List View", nullptr, "列表"},
    {"QFileDialog", "Change to list view mode", nullptr, "以列表显示"},
    {"QFileDialog", "Detail View", nullptr, "详细信息"},
    {"QFileDialog", "Change to detail view mode", nullptr, "以详细信息显示"},
    {"QFileDialog", "Sidebar", nullptr, "位置"},
    {"QFileDialog", "List of places and bookmarks", nullptr, "位置和书签"},
    {"QFileDialog", "Recent Places", nullptr, "最近的位置"},
    {"QFileDialog", "Show ", nullptr, "显示 "},
    {"QFileDialog", "Delete", nullptr, "删除"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", nullptr, "确定要删除“%1”吗？"},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?", nullptr,
     "“%1”有写保护。\n仍要删除吗？"},
    {"QFileDialog", "Could not delete directory.", nullptr, "不能删除文件夹。"},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.", nullptr,
     "%1\n找不到文件夹。\n请确认文件夹名称是否正确。"},
    {"QFileSystemModel", "Name", nullptr, "名称"},
    {"QFileSystemModel", "Size", nullptr, "大小"},
    {"QFileSystemModel", "Type", nullptr, "类型"},
    {"QFileSystemModel", "Kind", nullptr, "类型"},
    {"QFileSystemModel", "Date Modified", nullptr, "修改日期"},
    {"QFileSystemModel", "Computer", nullptr, "计算机"},
    {"QFileSystemModel", "My Computer", nullptr, "计算机"},
    {"QAbstractFileIconProvider", "Folder", "IDS_FOLDER", "文件夹"},
    {"QAbstractFileIconProvider", "Drive", nullptr, "驱动器"},
    {"QAbstractFileIconProvider", "File", "IDS_FILE", "文件"},
    {"QPlatformTheme", "OK", "IDS_BUTTON_OK", "确定"},
    {"QPlatformTheme", "Cancel", "IDS_BUTTON_CANCEL", "取消"},
    {"QPlatformTheme", "Open", nullptr, "打开"},
    {"QPlatformTheme", "&Yes", "IDS_BUTTON_YES", "是"},
    {"QPlatformTheme", "&No", "IDS_BUTTON_NO", "否"},
};

// name() gives the "#rrggbb" form, which a style sheet takes as a colour.
QString CssColor(TColor aColor)
{
    return widgets::QtColor(os::Color::FromSysTColor(aColor)).name();
}

} // namespace

TkvFolderDialogTexts::TkvFolderDialogTexts()
{
    // Qt asks the translator installed last first, so this table goes before those installed
    // earlier. It is installed for the whole application, not for one dialog: other widgets asking
    // for a listed text meanwhile get it too.
    QCoreApplication::installTranslator(this);
}

TkvFolderDialogTexts::~TkvFolderDialogTexts()
{
    // Removed here and not left to QTranslator's destructor, so that Qt stops asking while this
    // class's translate still exists.
    QCoreApplication::removeTranslator(this);
}

QString TkvFolderDialogTexts::translate(const char *aContext, const char *aSourceText, const char *, int) const
{
    if (!aContext || !aSourceText)
        return QString();
    // The first match decides. For "QFileDialog" and "&Choose" the text of IDS_BUTTON_OK is
    // returned, or "确定" when KvLang is null or has no text for it.
    for (const TDialogText &t : KTexts) {
        if (std::strcmp(t.Context, aContext) != 0 || std::strcmp(t.Source, aSourceText) != 0)
            continue;
        if (t.Keys && KvLang) {
            const QString text = KvLang->GetText(QLatin1String(t.Keys));
            if (!text.isEmpty())
                return text;
        }
        return QString::fromUtf8(t.Fixed);
    }
    // A null string tells Qt that this translator has no text; it asks the next one and in the end
    // shows the source text.
    return QString();
}

TkvFolderDialog::TkvFolderDialog(QWidget *aParent, const QString &aTitle, const QString &aStart)
    : QFileDialog(aParent, aTitle, aStart)
{
    // Qt's own dialog: a desktop's would not take the installer's texts and colours.
    setOption(QFileDialog::DontUseNativeDialog);
    // Qt wants DontUseNativeDialog set before other properties, so the options stay in this order.
    setOption(QFileDialog::ShowDirsOnly);
    // ShowDirsOnly takes effect only in this file mode, which also makes the dialog return a
    // folder.
    setFileMode(QFileDialog::Directory);
    ApplySkin();
}

// The skin is read once, when the dialog is built. The QFileDialog selector also matches this
// subclass, and the disabled rule stands after the hover rule so that it wins for a disabled
// button under the mouse.
void TkvFolderDialog::ApplySkin()
{
    const TkvSkin &s = SkinOrDefault();
    // The ground and labels in the window's colours, the lists and fields as the message box's text
    // area, the buttons as the wizard's.
    setStyleSheet(QStringLiteral("QFileDialog { background-color: %1; }"
                                 "QFileDialog > QLabel { color: %2; }"
                                 "QFileDialog QAbstractItemView { selection-background-color: %1;"
                                 " selection-color: %2; }"
                                 "QFileDialog QPushButton { background-color: %3; color: %4; border: none;"
                                 " min-width: 76px; min-height: 26px; padding: 0 8px; }"
                                 "QFileDialog QPushButton:hover { background-color: %5; color: %6; }"
                                 "QFileDialog QPushButton:disabled { background-color: #c0c0c0; color: #ffffff; }")
                      .arg(CssColor(s.Form_back), CssColor(s.Form_font), CssColor(s.Button_defBack),
                           CssColor(s.Button_defFont), CssColor(s.Button_moveBack), CssColor(s.Button_moveFont)));
}

QString TkvFolderDialog::Choose(QWidget *aParent, const QString &aTitle, const QString &aStart)
{
    TkvFolderDialog dialog(aParent, aTitle, aStart);
    // exec blocks until the dialog ends, and the translator is installed only for the length of
    // this call.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

} // namespace mirnel
