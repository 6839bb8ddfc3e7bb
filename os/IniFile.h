#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace os {

// An INI file with the rules of the Windows profile functions: section and key names are
// case-insensitive, names and values are trimmed (one pair of enclosing quotes is dropped), every
// other line is kept byte for byte, and each write reaches the file at once. Writes of the whole
// process share one lock and go through a temporary file and a rename, so concurrent writers
// never lose a key and a reader never sees half a file. Text is UTF-8, or the "ANSI" code page
// (GBK) for files that other programs of that code page write.
class IniFile
{
public:
    enum class Encoding { Utf8, Ansi };

    explicit IniFile(QString aFileName, Encoding aEncoding = Encoding::Utf8);

    const QString &FileName() const { return FFileName; }

    QString ReadString(const QString &aSection, const QString &aKey, const QString &aDefault) const;
    bool ValueExists(const QString &aSection, const QString &aKey) const;
    bool SectionExists(const QString &aSection) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &aSection) const; // key names in file order
    // Every key line of the section as name and value, in file order, from one read of the file.
    QList<QPair<QString, QString>> ReadSectionPairs(const QString &aSection) const;

    // False when the file cannot be written, or when the names or the value would change the
    // file's structure (a line break anywhere, "]" in the section, "=" in the key, a key that
    // starts like a header or a comment), which is logged; the file is then unchanged.
    bool WriteString(const QString &aSection, const QString &aKey, const QString &aValue);
    bool DeleteKey(const QString &aSection, const QString &aKey);
    bool EraseSection(const QString &aSection);

private:
    QString FFileName;
    Encoding FEncoding;
};

} // namespace os
