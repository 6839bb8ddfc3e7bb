/*
 * Cuts a batch into a key and the literals that fill its slots, and keeps translated steps under
 * that key. ShapeOf works from tokens and QuickShape from the raw text; both must build the same
 * key and number the slots alike, or kept steps would be filled with the wrong literals. FillSlots
 * puts the literals back into a text by slot number. TTranslationCache holds the steps of one
 * epoch at a time.
 */
#include "tests/support/FakeBackOfficeCache.h"

#include <algorithm>

namespace testsupport::fakebo {

namespace {

constexpr char16_t KSlot = 0xE000;       // opens a slot
constexpr char16_t KNumberSlot = 0xE002; // opens the slot of a text literal that is a whole number
constexpr char16_t KSlotEnd = 0xE001;

// An optional minus and at least one digit: '-12' and '007' count, while an empty text, '-', '+5'
// and '1.5' do not.
bool wholeNumber(QStringView aText)
{
    const QStringView digits = aText.startsWith(QLatin1Char('-')) ? aText.mid(1) : aText;
    return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
}

QString slot(char16_t aOpen, qsizetype aIndex)
{
    return QChar(aOpen) + QString::number(aIndex) + QChar(KSlotEnd);
}

} // namespace

// Literals leave only a mark in the key, since slot numbers follow from their order: a=5 and a=7
// share a key, with the fills 5 and 7. A quote before the mark keeps the text '5' apart from the
// number 5.
TShapeOf ShapeOf(const Toks &aToks)
{
    TShapeOf s;
    s.Keepable = true;
    s.Slotted.reserve(aToks.size());
    for (const Tok &t : aToks) {
        if (t.K == Tok::Word && (t.Is("exec") || t.Is("execute") || t.Is("create")))
            s.Keepable = false;
        if (t.K == Tok::Str) {
            const QStringView inside = QStringView(t.T).mid(1, t.T.size() - 2);
            // A text like '12' has its own mark in the key, so steps translated for it are not
            // reused for 'ab'.
            const char16_t open = wholeNumber(inside) ? KNumberSlot : KSlot;
            const QString marker = slot(open, s.Fills.size());
            s.Fills << inside.toString();
            s.Texts.push_back(true);
            s.Slotted.push_back({Tok::Str, QLatin1Char('\'') + marker + QLatin1Char('\'')});
            s.Key += QLatin1Char('\'');
            s.Key += QChar(open);
        } else if (t.K == Tok::Num) {
            s.Slotted.push_back({Tok::Num, slot(KSlot, s.Fills.size())});
            s.Fills << t.T;
            s.Texts.push_back(false);
            s.Key += QChar(KSlot);
        } else {
            s.Slotted.push_back(t);
            s.Key += t.T;
        }
        // Ends each token; without it the words a b and the single word ab would give one key.
        s.Key += QChar(1);
    }
    return s;
}

bool QuickShape(const QString &aSql, TShapeOf &aShape)
{
    aShape = {};
    aShape.Keepable = true;
    aShape.Key.reserve(aSql.size());
    const qsizetype n = aSql.size();
    const QChar *s = aSql.constData();
    const auto wordChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') ||
               c == QLatin1Char('$');
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            for (;; ++j) {
                if (j >= n)
                    return false;
                if (s[j] == QLatin1Char('\'')) {
                    // A doubled quote stays inside the literal: this step and the loop's own pass
                    // both, so 'O''Neil' is one fill, O''Neil.
                    if (j + 1 < n && s[j + 1] == QLatin1Char('\'')) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            const QStringView inside(s + i + 1, j - i - 1);
            aShape.Key += QLatin1Char('\'');
            aShape.Key += QChar(wholeNumber(inside) ? KNumberSlot : KSlot);
            aShape.Fills << inside.toString();
            aShape.Texts.push_back(true);
            i = j + 1;
        } else if (c.isDigit()) {
            // The sign is no part of the number: -5 gives the token - and a slot filled with 5,
            // while 12.50 is one fill.
            qsizetype j = i;
            while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.')))
                ++j;
            aShape.Key += QChar(KSlot);
            aShape.Fills << QString(s + i, j - i);
            aShape.Texts.push_back(false);
            i = j;
        } else if (wordChar(c)) {
            qsizetype j = i;
            while (j < n && wordChar(s[j]))
                ++j;
            if (j < n && s[j] == QLatin1Char('\'') && j - i == 1 && (c == QLatin1Char('N') || c == QLatin1Char('n')))
                return false;
            const QStringView w(s + i, j - i);
            if (w.compare(QLatin1String("exec"), Qt::CaseInsensitive) == 0 ||
                w.compare(QLatin1String("execute"), Qt::CaseInsensitive) == 0 ||
                w.compare(QLatin1String("create"), Qt::CaseInsensitive) == 0)
                aShape.Keepable = false;
            aShape.Key += w;
            i = j;
        } else if ((c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) ||
                   (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) || c == QLatin1Char('[') ||
                   c == QLatin1Char('"')) {
            return false;
        } else {
            qsizetype len = 1;
            if (i + 1 < n) {
                const QStringView two(s + i, 2);
                if (two == QLatin1String("<>") || two == QLatin1String("<=") || two == QLatin1String(">=") ||
                    two == QLatin1String("!="))
                    len = 2;
            }
            aShape.Key += QStringView(s + i, len);
            i += len;
        }
        // Spaces add nothing to the key, so batches that differ only in the spaces between tokens
        // share one.
        if (c.isSpace())
            continue;
        aShape.Key += QChar(1);
    }
    return true;
}

bool IsNumberSlot(QStringView aLiteralInside)
{
    return aLiteralInside.startsWith(QChar(KNumberSlot));
}

// Copies the runs between slots and puts aFills[n] for slot n. An inserted literal is not scanned
// again, so a mark within it stays plain text.
QString FillSlots(const QString &aText, const QStringList &aFills)
{
    QString out;
    qsizetype from = 0;
    for (qsizetype i = 0; i < aText.size(); ++i) {
        const char16_t c = aText[i].unicode();
        if (c != KSlot && c != KNumberSlot)
            continue;
        const qsizetype end = aText.indexOf(QChar(KSlotEnd), i + 1);
        bool ok = false;
        const qsizetype n = end > i ? QStringView(aText).mid(i + 1, end - i - 1).toLongLong(&ok) : -1;
        if (!ok || n < 0 || n >= aFills.size())
            unknown(QStringLiteral("a slot without its literal"));
        if (out.isEmpty())
            out.reserve(aText.size() + 64);
        out += QStringView(aText).mid(from, i - from);
        out += aFills[n];
        from = end + 1;
        i = end;
    }
    if (from == 0)
        return aText;
    out += QStringView(aText).mid(from);
    return out;
}

// Entries of another epoch stay in the map until the next Store, but are not given out.
const TTranslationCache::TEntry *TTranslationCache::Find(const QString &aKey, int aEpoch) const
{
    if (aEpoch != FEpoch)
        return nullptr;
    const auto it = FShapes.constFind(aKey);
    return it == FShapes.cend() ? nullptr : it->get();
}

// The map owns the entry, so the returned pointer lasts until a later Store clears the map or
// replaces this key. A full map is emptied whole.
const TTranslationCache::TEntry *TTranslationCache::Store(const QString &aKey, int aEpoch, std::vector<TStepPtr> aSteps)
{
    if (aEpoch != FEpoch || FShapes.size() >= MaxShapes) {
        FShapes.clear();
        FEpoch = aEpoch;
    }
    auto e = std::make_shared<TEntry>();
    e->Steps = std::move(aSteps);
    FShapes.insert(aKey, e);
    return e.get();
}

} // namespace testsupport::fakebo
