#pragma once
// The INI classes of the engine's configuration and uninstall mirror: profile files in the "ANSI"
// code page, one file per object, every write reaching the file at once. Reading the key names of
// a section always returns the whole section, however many keys it holds.
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace mirnel {

// Day count since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// The date and time texts of the process; ReadDate and WriteDate go by them.
struct TFormatSettings
{
    QString ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");
};
TFormatSettings &FormatSettings();

class EIniFileException : public std::runtime_error
{
public:
    explicit EIniFileException(const QString &aMessage)
        : std::runtime_error(aMessage.toStdString())
        , FMessage(aMessage)
    {}
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};

class TCustomIniFile
{
public:
    explicit TCustomIniFile(const QString &aFileName)
        : FFileName(aFileName)
    {}
    virtual ~TCustomIniFile() = default;
    TCustomIniFile(const TCustomIniFile &) = delete;
    TCustomIniFile &operator=(const TCustomIniFile &) = delete;

    const QString &FileName() const { return FFileName; }

    virtual QString ReadString(const QString &aSection, const QString &aIdent, const QString &aDefault) const = 0;
    virtual void WriteString(const QString &aSection, const QString &aIdent, const QString &aValue) = 0;
    // A value "0x.." (longer than two characters) is hexadecimal; a value that is not a whole
    // number gives aDefault.
    virtual int ReadInteger(const QString &aSection, const QString &aIdent, int aDefault) const;
    virtual void WriteInteger(const QString &aSection, const QString &aIdent, int aValue);
    virtual bool ReadBool(const QString &aSection, const QString &aIdent, bool aDefault) const;
    virtual void WriteBool(const QString &aSection, const QString &aIdent, bool aValue);
    // Hexadecimal digit pairs of the value written to aStream at its position, up to the first pair
    // that is not one; the number of bytes written (0 for an empty value).
    virtual int ReadBinaryStream(const QString &aSection, const QString &aIdent, QIODevice &aStream) const;
    virtual TDateTime ReadDate(const QString &aSection, const QString &aIdent, TDateTime aDefault) const;
    virtual TDateTime ReadDateTime(const QString &aSection, const QString &aIdent, TDateTime aDefault) const;
    virtual double ReadFloat(const QString &aSection, const QString &aIdent, double aDefault) const;
    virtual TDateTime ReadTime(const QString &aSection, const QString &aIdent, TDateTime aDefault) const;
    // The bytes from the stream's position to its end as upper-case hexadecimal digit pairs.
    virtual void WriteBinaryStream(const QString &aSection, const QString &aIdent, QIODevice &aStream);
    virtual void WriteDate(const QString &aSection, const QString &aIdent, TDateTime aValue);
    virtual void WriteDateTime(const QString &aSection, const QString &aIdent, TDateTime aValue);
    virtual void WriteFloat(const QString &aSection, const QString &aIdent, double aValue);
    virtual void WriteTime(const QString &aSection, const QString &aIdent, TDateTime aValue);
    virtual void ReadSection(const QString &aSection, QStringList &aStrings) const = 0;
    virtual void ReadSections(QStringList &aStrings) const = 0;
    virtual void ReadSectionValues(const QString &aSection, QStringList &aStrings) const = 0;
    virtual void EraseSection(const QString &aSection) = 0;
    virtual void DeleteKey(const QString &aSection, const QString &aIdent) = 0;
    virtual void UpdateFile() = 0;

protected:
    QString FFileName;
};

// Writes that fail raise EIniFileException ("Unable to write to <file>"), except DeleteKey and
// UpdateFile. A missing file reads as empty.
class TIniFile : public TCustomIniFile
{
public:
    static constexpr int MaxValueLength = 2047;

    explicit TIniFile(const QString &aFileName)
        : TCustomIniFile(aFileName)
    {}
    ~TIniFile() override;

    // At most MaxValueLength characters of the value.
    QString ReadString(const QString &aSection, const QString &aIdent, const QString &aDefault) const override;
    // A section, name or value holding a line break is refused: it would write lines of its own.
    void WriteString(const QString &aSection, const QString &aIdent, const QString &aValue) override;
    void ReadSection(const QString &aSection, QStringList &aStrings) const override;
    void ReadSections(QStringList &aStrings) const override;
    // "key=value" for every key of the section, in file order.
    void ReadSectionValues(const QString &aSection, QStringList &aStrings) const override;
    void EraseSection(const QString &aSection) override;
    void DeleteKey(const QString &aSection, const QString &aIdent) override;
    // Every write is on disk already; nothing is cached.
    void UpdateFile() override {}
};

// A whole number as the configuration writes it: optional sign, decimal digits or hexadecimal
// after "$", "x" or "0x", within 32 bits; leading blanks are skipped, nothing may follow.
bool StrToIntValue(const QString &aText, int &aValue);

} // namespace mirnel
