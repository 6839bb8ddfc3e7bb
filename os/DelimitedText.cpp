/*
 * Splits a text in one pass from left to right, with p at the start of an item whenever the outer
 * loop begins.
 */
#include "os/DelimitedText.h"

namespace os {

QStringList SplitDelimitedText(const QString &aText, QChar aDelimiter)
{
    QStringList items;
    const qsizetype n = aText.size();
    auto blank = [&](qsizetype i) {
        return i < n && aText[i].unicode() <= ' ';
    };
    qsizetype p = 0;
    while (blank(p))
        ++p;
    while (p < n) {
        QString item;
        if (aText[p] == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (aText[p] == QLatin1Char('"')) {
                    // With a comma, "a""b", c gives a"b and c; a quote left open runs to the end
                    // of the text.
                    if (p + 1 < n && aText[p + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += aText[p++];
            }
        } else {
            const qsizetype s = p;
            while (p < n && aText[p].unicode() > ' ' && aText[p] != aDelimiter)
                ++p;
            item = aText.mid(s, p - s);
        }
        items << item;
        while (blank(p))
            ++p;
        if (p < n && aText[p] == aDelimiter) {
            // Just a delimiter as the last character counts: "a," gives "a" and an empty item, "a,
            // " gives "a" alone.
            if (p + 1 == n)
                items << QString();
            do
                ++p;
            while (blank(p));
        }
    }
    return items;
}

} // namespace os
