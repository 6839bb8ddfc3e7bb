#pragma once
#include <QString>
#include <QStringList>

namespace os {

// An INI file with the rules of the Windows profile functions: section and key names are
// case-insensitive, names and values are trimmed (one pair of enclosing quotes is dropped), every
// other line is kept as it stands, and each write reaches the file at once. Writes of the whole
// process share one lock and go through a temporary file and a rename, so concurrent writers
// never lose a key and a reader never sees half a file. Text is UTF-8.
class IniFile
{
public:
    explicit IniFile(QString aFileName);

    const QString &FileName() const { return FFileName; }

    QString ReadString(const QString &aSection, const QString &aKey, const QString &aDefault) const;
    bool ValueExists(const QString &aSection, const QString &aKey) const;
    bool SectionExists(const QString &aSection) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &aSection) const; // key names in file order

    // False when the file cannot be written; the file is then unchanged.
    bool WriteString(const QString &aSection, const QString &aKey, const QString &aValue);
    bool DeleteKey(const QString &aSection, const QString &aKey);
    bool EraseSection(const QString &aSection);

private:
    QString FFileName;
};

} // namespace os
