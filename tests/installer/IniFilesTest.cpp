/*
 * Exercises TIniFile on real files in a temporary folder. A test puts raw bytes in place with
 * Write, or lets the class create the file, then checks what the readers return or, through Bytes,
 * the exact file content. Readers fall back to the caller's default, while writes that fail or are
 * refused raise EIniFileException. Several setters are checked through ReadString too, which pins
 * the stored text and not just the round trip.
 */
#include "installer/kvInifiles.h"
#include "os/AnsiCodePage.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mirnel;

// GoogleTest builds a new fixture object for each test, so FDir and its files are never shared and
// are deleted with the object.
class TIniFileTest : public ::testing::Test
{
protected:
    QString Path(const char *aName = "kvinst.ini") const { return FDir.filePath(QLatin1String(aName)); }
    // A failed ASSERT_TRUE leaves only this helper, not the calling test. The file is closed on
    // return, so the bytes are on hand before a TIniFile reads them.
    void Write(const QByteArray &aBytes, const char *aName = "kvinst.ini") const
    {
        QFile f(Path(aName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(aBytes);
    }
    // A missing file and an empty one both give an empty array.
    QByteArray Bytes(const char *aName = "kvinst.ini") const
    {
        QFile f(Path(aName));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir FDir;
};

TEST_F(TIniFileTest, ReadsAndWritesTheGbkCodePage)
{
    Write(os::AnsiEncode(QStringLiteral("[Main]\r\nAppTitle=卡沃软件\r\n")));
    TIniFile ini(Path());
    // Section and key are asked for in lower case and still find [Main] and AppTitle.
    EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("apptitle"), QString()),
              QStringLiteral("卡沃软件"));
    // The new key goes to the end of its section; the existing line and the CRLF endings stay byte
    // for byte.
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("AppName"), QStringLiteral("零售"));
    EXPECT_EQ(Bytes(), os::AnsiEncode(QStringLiteral("[Main]\r\nAppTitle=卡沃软件\r\nAppName=零售\r\n")));
}

TEST_F(TIniFileTest, MissingFileReadsAsEmpty)
{
    TIniFile ini(Path("none.ini"));
    // Filled beforehand to show that the section readers clear the list instead of adding to it,
    // even when there is no file.
    QStringList list{QStringLiteral("stale")};
    EXPECT_EQ(ini.ReadString(QStringLiteral("Main"), QStringLiteral("AppId"), QStringLiteral("1001")),
              QStringLiteral("1001"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main"), QStringLiteral("AppId"), 7), 7);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Main"), QStringLiteral("X"), true));
    ini.ReadSection(QStringLiteral("Main"), list);
    EXPECT_TRUE(list.isEmpty());
    list << QStringLiteral("stale");
    ini.ReadSections(list);
    EXPECT_TRUE(list.isEmpty());
    list << QStringLiteral("stale");
    ini.ReadSectionValues(QStringLiteral("Main"), list);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(TIniFileTest, ReadIntegerRules)
{
    // Result -1 is the default passed below. Text is taken whole or not at all: 12ab and 1.5 are
    // not cut to 12 and 1. The range is that of a 32-bit int, so 2147483648 is one too many while
    // -2147483648 still fits.
    struct Case
    {
        const char *Value;
        int Result;
    } cases[] = {
        {"0x1F", 31},
        {"0X1f", 31},
        {"$1F", 31},
        {"42", 42},
        {"-42", -42},
        {"12ab", -1},
        {"", -1},
        {"0x", -1},
        {"abc", -1},
        {"2147483648", -1},
        {"-2147483648", INT32_MIN},
        {"0xFFFFFFFF", -1},
        {"1.5", -1},
    };
    TIniFile ini(Path());
    for (const Case &c : cases) {
        ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QLatin1String(c.Value));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), -1), c.Result) << c.Value;
    }
    ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("0x10"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), 0), 16);
    ini.WriteBool(QStringLiteral("S"), QStringLiteral("b"), true);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("b"), QString()), QStringLiteral("1"));
    // "yes" is no boolean for ReadBool, so each call must return its own default; trying both
    // values rules out a fixed answer.
    ini.WriteString(QStringLiteral("S"), QStringLiteral("b"), QStringLiteral("yes"));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("b"), false));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("b"), true));
}

TEST_F(TIniFileTest, ReadStringCutsLongValues)
{
    TIniFile ini(Path());
    const QString longValue(3000, QLatin1Char('a'));
    ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), longValue);
    // Of the 3000 characters written, 2047 come back.
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), longValue.left(2047));
    QStringList values;
    ini.ReadSectionValues(QStringLiteral("S"), values);
    // The limit counts the value alone: with "k=" in front the entry has 2049 characters.
    EXPECT_EQ(values, QStringList{QStringLiteral("k=") + longValue.left(2047)});
}

TEST_F(TIniFileTest, LargeSectionsAreReadWhole)
{
    // 3000 names of 40 characters: far beyond any fixed buffer of the profile functions.
    QByteArray text = "[Files]\r\n";
    QStringList names;
    for (int i = 0; i < 3000; ++i) {
        // The number is padded with zeros to 36 digits, which with "file" makes 40 characters; i =
        // 7 gives 35 zeros and a 7.
        const QString name = QStringLiteral("file%1").arg(i, 36, 10, QLatin1Char('0'));
        names << name;
        text += name.toLatin1() + "=v" + QByteArray::number(i) + "\r\n";
    }
    // A following section shows that reading stops at the next header: x must not turn up among
    // the keys.
    text += "[Next]\r\nx=1\r\n";
    Write(text);
    TIniFile ini(Path());
    QStringList keys, values;
    ini.ReadSection(QStringLiteral("Files"), keys);
    EXPECT_EQ(keys, names);
    ini.ReadSectionValues(QStringLiteral("Files"), values);
    // Stops the test on a wrong count, since first() and last() need a list that is not empty.
    ASSERT_EQ(values.size(), 3000);
    EXPECT_EQ(values.first(), names.first() + QStringLiteral("=v0"));
    EXPECT_EQ(values.last(), names.last() + QStringLiteral("=v2999"));
}

TEST_F(TIniFileTest, SectionValuesShowTheValueALookupFinds)
{
    Write("[S]\nA=1\n; note\nb = two \nA=3\n[T]\nc=4\n");
    TIniFile ini(Path());
    QStringList values, sections;
    ini.ReadSectionValues(QStringLiteral("s"), values);
    // Each key line gives one entry, but its value is looked up by name and the first match wins:
    // the line A=3 is listed as A=1. The note is left out and the blanks around "b = two " are
    // trimmed.
    EXPECT_EQ(values, (QStringList{QStringLiteral("A=1"), QStringLiteral("b=two"), QStringLiteral("A=1")}));
    ini.ReadSections(sections);
    EXPECT_EQ(sections, (QStringList{QStringLiteral("S"), QStringLiteral("T")}));
}

TEST_F(TIniFileTest, EraseAndDelete)
{
    Write("[S]\nA=1\nB=2\n[T]\nc=4\n");
    TIniFile ini(Path());
    ini.DeleteKey(QStringLiteral("S"), QStringLiteral("a"));
    // Deleting a key or section that is not there raises nothing and leaves the rest of the file
    // as it was.
    ini.DeleteKey(QStringLiteral("S"), QStringLiteral("missing"));
    ini.EraseSection(QStringLiteral("T"));
    ini.EraseSection(QStringLiteral("missing"));
    EXPECT_EQ(Bytes(), QByteArray("[S]\nB=2\n"));
}

TEST_F(TIniFileTest, FailedWritesRaise)
{
    // A file where the folder should be: nothing below it can be written.
    Write("x", "blocker");
    TIniFile ini(Path("blocker/kvinst.ini"));
    try {
        ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
        FAIL() << "no exception";
    } catch (const EIniFileException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to write to ") + Path("blocker/kvinst.ini"));
    }
    EXPECT_THROW(ini.WriteInteger(QStringLiteral("S"), QStringLiteral("k"), 1), EIniFileException);
    // Unlike the writers, DeleteKey and UpdateFile stay silent on this path.
    EXPECT_NO_THROW(ini.DeleteKey(QStringLiteral("S"), QStringLiteral("k")));
    EXPECT_NO_THROW(ini.UpdateFile());
}

TEST_F(TIniFileTest, LineBreaksCannotAddLines)
{
    Write("[S]\nA=1\n");
    TIniFile ini(Path());
    // Written as it stands, this value would end its line and open a section [Evil] holding k=v.
    // Section and key names could do the same, so a break in either is refused too.
    EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("x\r\n[Evil]\r\nk=v")),
                 EIniFileException);
    EXPECT_THROW(ini.WriteString(QStringLiteral("S\n[T]"), QStringLiteral("B"), QStringLiteral("x")),
                 EIniFileException);
    EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QStringLiteral("B\nC"), QStringLiteral("x")), EIniFileException);
    // The refusals come before the file is touched.
    EXPECT_EQ(Bytes(), QByteArray("[S]\nA=1\n"));
}

TEST_F(TIniFileTest, BinaryStreamsTravelAsHexPairs)
{
    TIniFile ini(Path());
    QBuffer out;
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    out.setData(QByteArray("\x00\x01\xAB\xFFtail", 8));
    out.open(QIODevice::ReadOnly);
    // Writing starts at the stream's current position: byte 00 is skipped and the other 7 become
    // 14 hex digits.
    out.seek(1);
    ini.WriteBinaryStream(QStringLiteral("S"), QStringLiteral("b"), out);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("b"), QString()), QStringLiteral("01ABFF7461696C"));

    QBuffer in;
    in.setData(QByteArray("xy"));
    in.open(QIODevice::ReadWrite);
    // Decoded bytes go in at the current position, here behind "xy"; the result counts the 7
    // decoded bytes, not the buffer's 9.
    in.seek(2);
    EXPECT_EQ(ini.ReadBinaryStream(QStringLiteral("S"), QStringLiteral("b"), in), 7);
    EXPECT_EQ(in.data(), QByteArray("xy\x01\xAB\xFFtail"));

    // Decoding stops at the first pair that is not hexadecimal.
    ini.WriteString(QStringLiteral("S"), QStringLiteral("b"), QStringLiteral("41G2"));
    QBuffer part;
    part.open(QIODevice::ReadWrite);
    // 41 decodes to "A", then G2 ends the decoding, so one byte is reported.
    EXPECT_EQ(ini.ReadBinaryStream(QStringLiteral("S"), QStringLiteral("b"), part), 1);
    EXPECT_EQ(part.data(), QByteArray("A"));
    EXPECT_EQ(ini.ReadBinaryStream(QStringLiteral("S"), QStringLiteral("none"), part), 0);
}

TEST_F(TIniFileTest, DatesTimesAndFloats)
{
    TIniFile ini(Path());
    // Whole days with the time of day as a fraction: .5 is noon.
    const TDateTime when = 45322.5; // 2024-01-31 12:00
    ini.WriteDateTime(QStringLiteral("S"), QStringLiteral("dt"), when);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("dt"), QString()),
              QStringLiteral("2024-01-31 12:00:00"));
    EXPECT_DOUBLE_EQ(ini.ReadDateTime(QStringLiteral("S"), QStringLiteral("dt"), 0), when);
    ini.WriteDate(QStringLiteral("S"), QStringLiteral("d"), when);
    // WriteDate drops the fraction, so 45322.5 comes back as 45322.0; read as a date and time, the
    // same text means midnight.
    EXPECT_DOUBLE_EQ(ini.ReadDate(QStringLiteral("S"), QStringLiteral("d"), 0), 45322.0);
    EXPECT_DOUBLE_EQ(ini.ReadDateTime(QStringLiteral("S"), QStringLiteral("d"), 0), 45322.0);
    ini.WriteTime(QStringLiteral("S"), QStringLiteral("t"), when);
    // A time alone is just the fraction of the day.
    EXPECT_DOUBLE_EQ(ini.ReadTime(QStringLiteral("S"), QStringLiteral("t"), 0), 0.5);
    ini.WriteFloat(QStringLiteral("S"), QStringLiteral("f"), 1.25);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("f"), QString()), QStringLiteral("1.25"));
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("S"), QStringLiteral("f"), 0), 1.25);
    // Neither a date nor a number, so both readers must return the default -7 rather than a partly
    // parsed value.
    ini.WriteString(QStringLiteral("S"), QStringLiteral("bad"), QStringLiteral("31.02.2024x"));
    EXPECT_DOUBLE_EQ(ini.ReadDate(QStringLiteral("S"), QStringLiteral("bad"), -7), -7);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("S"), QStringLiteral("bad"), -7), -7);
    EXPECT_DOUBLE_EQ(ini.ReadTime(QStringLiteral("S"), QStringLiteral("none"), -7), -7);
}
