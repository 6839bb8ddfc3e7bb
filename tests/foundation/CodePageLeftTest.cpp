// Texts cut to a char/varchar column's bytes as SQL Server keeps them in the column's code page.
#include "foundation/KvLibDateUtil.h"

#include <gtest/gtest.h>

using namespace vantora;

namespace {

const QString kRoad = QStringLiteral("路");             // GBK and Big5: two bytes; UTF-8: three
const QString kFace = QString::fromUcs4(U"\U0001F600"); // a surrogate pair
// A flag of a subdivision: a black flag and six tag characters, every one a surrogate pair.
const QString kFlag = QString::fromUcs4(U"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F");
const QString kThai = QString(QChar(0x0E01));   // none of GBK, Big5, 1252
const QString kEAcute = QString(QChar(0x00E9)); // 1252: one byte; UTF-8: two
const QString kSimple = QString(QChar(0x7B80)); // a simplified character Big5 lacks
const QString kHalf = QString(QChar(0xD800));   // a high surrogate alone

} // namespace

TEST(CodePageLeft, TextsAreCountedAsTheServerKeepsThemInTheColumnsCodePage)
{
    struct TCase
    {
        const char *Name;
        int CodePage;
        QString Text;
        int Bytes;
        QString Fitted;
    };
    const TCase cases[] = {
        // GBK, as a column of a Chinese collation: what GBK lacks is a '?' per UTF-16 unit.
        {"936 two bytes a character", 936, kRoad.repeated(150), 200, kRoad.repeated(100)},
        {"936 a face is two '?'", 936, kFace.repeated(2) + kRoad.repeated(150), 200,
         kFace.repeated(2) + kRoad.repeated(98)},
        {"936 tag characters count", 936, kFlag + QStringLiteral("ab"), 15, kFlag + QStringLiteral("a")},
        {"936 never half a pair", 936, QStringLiteral("a") + kFace, 2, QStringLiteral("a")},
        {"936 a character GBK lacks is one '?'", 936, kThai.repeated(5), 3, kThai.repeated(3)},
        {"936 a lone half is one '?'", 936, kHalf + QStringLiteral("ab"), 2, kHalf + QStringLiteral("a")},
        {"936 fits", 936, kFace + kRoad, 4, kFace + kRoad},
        // UTF-8 collations.
        {"65001 three bytes a Chinese character", 65001, kRoad.repeated(150), 200, kRoad.repeated(66)},
        {"65001 two bytes an accented letter", 65001, kEAcute.repeated(150), 200, kEAcute.repeated(100)},
        {"65001 a pair is four bytes", 65001, kFace.repeated(60), 200, kFace.repeated(50)},
        {"65001 never half a pair", 65001, QStringLiteral("a") + kFace, 4, QStringLiteral("a")},
        // Big5.
        {"950 two bytes a character", 950, kRoad.repeated(150), 200, kRoad.repeated(100)},
        {"950 a character Big5 lacks is one '?'", 950, kSimple.repeated(150), 100, kSimple.repeated(100)},
        {"950 a face is two '?'", 950, kFace.repeated(3), 4, kFace.repeated(2)},
        // Western European.
        {"1252 one byte an accented letter", 1252, kEAcute.repeated(150), 100, kEAcute.repeated(100)},
        {"1252 a Chinese character is one '?'", 1252, kRoad.repeated(150), 100, kRoad.repeated(100)},
        {"1252 a face is two '?'", 1252, kFace.repeated(3), 5, kFace.repeated(2)},
        // A page not known: the most any page could take.
        {"unknown three bytes a character", 0, kRoad.repeated(150), 200, kRoad.repeated(66)},
        {"unknown an accented letter as three", 0, kEAcute.repeated(10), 9, kEAcute.repeated(3)},
        {"unknown a pair as four", 0, kFace.repeated(3), 11, kFace.repeated(2)},
        {"unknown ascii is one byte", 0, QStringLiteral("abc"), 2, QStringLiteral("ab")},
        {"unknown never half a pair", 0, QStringLiteral("ab") + kFace, 5, QStringLiteral("ab")},
    };
    for (const TCase &c : cases) {
        bool cut = false;
        const QString fitted = TkvLibDate::CodePageLeft(c.Text, c.Bytes, c.CodePage, &cut);
        EXPECT_EQ(fitted, c.Fitted) << c.Name << ": kept " << fitted.size() << " of " << c.Fitted.size() << " units";
        EXPECT_EQ(cut, c.Fitted != c.Text) << c.Name;
    }
    EXPECT_EQ(TkvLibDate::AnsiLeft(kFace.repeated(2) + kRoad.repeated(150), 200),
              kFace.repeated(2) + kRoad.repeated(98))
        << "the ANSI page is GBK";
}
