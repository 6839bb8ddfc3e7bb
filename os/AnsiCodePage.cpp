#include "os/AnsiCodePage.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace os {
namespace {

constexpr const char *kAnsiName = "GBK";

class Converter
{
public:
    Converter(const char *aTo, const char *aFrom)
        : FCd(iconv_open(aTo, aFrom))
    {
        if (FCd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv cannot convert to or from GBK");
    }
    ~Converter() { iconv_close(FCd); }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // Converts as much as it can; on an invalid sequence it stops and returns false with aIn
    // pointing at the offending byte.
    bool Run(const char *&aIn, size_t &aLeft, QByteArray &aOut)
    {
        char buf[4096];
        while (aLeft > 0) {
            char *out = buf;
            size_t room = sizeof(buf);
            const size_t rc = iconv(FCd, const_cast<char **>(&aIn), &aLeft, &out, &room);
            aOut.append(buf, static_cast<qsizetype>(out - buf));
            if (rc == static_cast<size_t>(-1) && errno != E2BIG)
                return false;
        }
        return true;
    }

private:
    iconv_t FCd;
};

// Length of the UTF-8 sequence that starts with aLead (1 for a stray byte).
int utf8Length(unsigned char aLead)
{
    if (aLead >= 0xF0)
        return 4;
    if (aLead >= 0xE0)
        return 3;
    if (aLead >= 0xC0)
        return 2;
    return 1;
}

QString decode(const QByteArray &aBytes, bool aStrict, bool &aOk)
{
    aOk = true;
    Converter c("UTF-8", kAnsiName);
    const char *in = aBytes.constData();
    size_t left = static_cast<size_t>(aBytes.size());
    QByteArray utf8;
    while (!c.Run(in, left, utf8)) {
        aOk = false;
        if (aStrict)
            return QString();
        utf8.append("\xEF\xBF\xBD"); // U+FFFD
        ++in;
        --left;
    }
    return QString::fromUtf8(utf8);
}

constexpr int kUtf8 = 65001;

// The iconv name of a Windows code page this count knows; null for any other.
const char *iconvName(int aCodePage)
{
    switch (aCodePage) {
    case 874:
        return "CP874";
    case 932:
        return "CP932";
    case 936:
        return "CP936";
    case 949:
        return "CP949";
    case 950:
        return "CP950";
    case 1250:
        return "CP1250";
    case 1251:
        return "CP1251";
    case 1252:
        return "CP1252";
    case 1253:
        return "CP1253";
    case 1254:
        return "CP1254";
    case 1255:
        return "CP1255";
    case 1256:
        return "CP1256";
    case 1257:
        return "CP1257";
    case 1258:
        return "CP1258";
    default:
        return nullptr;
    }
}

} // namespace

int CodePageMaxUnitBytes(int aCodePage)
{
    // A double-byte page's character is two bytes at most; UTF-8 and the unknown take three.
    return aCodePage != kUtf8 && iconvName(aCodePage) ? 2 : 3;
}

std::vector<quint8> CodePageUnitBytes(QStringView aText, int aCodePage)
{
    std::vector<quint8> out(size_t(aText.size()), 1);
    const char *name = aCodePage == kUtf8 ? nullptr : iconvName(aCodePage);
    iconv_t cd = name ? iconv_open(name, "UTF-8") : reinterpret_cast<iconv_t>(-1);
    const bool known = aCodePage == kUtf8 || cd != reinterpret_cast<iconv_t>(-1);
    for (qsizetype i = 0; i < aText.size(); ++i) {
        const char16_t u = aText[i].unicode();
        if (u < 0x80)
            continue;
        const bool pair = QChar::isHighSurrogate(u) && i + 1 < aText.size() && aText[i + 1].isLowSurrogate();
        if (pair) {
            // Four bytes of UTF-8, or a '?' for each half where the page has no such character.
            const quint8 half = !known || aCodePage == kUtf8 ? 2 : 1;
            out[size_t(i)] = out[size_t(i) + 1] = half;
            ++i;
            continue;
        }
        if (!known || aCodePage == kUtf8) {
            out[size_t(i)] = u < 0x800 && known ? 2 : 3; // a lone half becomes U+FFFD in UTF-8
            continue;
        }
        if (QChar::isSurrogate(u))
            continue; // a lone half: one '?'
        char in8[3];
        size_t left = 0;
        if (u < 0x800) {
            in8[left++] = char(0xC0 | (u >> 6));
        } else {
            in8[left++] = char(0xE0 | (u >> 12));
            in8[left++] = char(0x80 | ((u >> 6) & 0x3F));
        }
        in8[left++] = char(0x80 | (u & 0x3F));
        char buf[8];
        char *src = in8;
        char *dst = buf;
        size_t room = sizeof buf;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &src, &left, &dst, &room) != size_t(-1))
            out[size_t(i)] = quint8(qMax<qsizetype>(1, dst - buf));
        // else the page lacks it: one '?'
    }
    if (cd != reinterpret_cast<iconv_t>(-1))
        iconv_close(cd);
    return out;
}

QByteArray AnsiEncode(const QString &aText)
{
    const QByteArray utf8 = aText.toUtf8();
    Converter c(kAnsiName, "UTF-8");
    const char *in = utf8.constData();
    size_t left = static_cast<size_t>(utf8.size());
    QByteArray out;
    while (!c.Run(in, left, out)) {
        out.append('?');
        const size_t n = std::min<size_t>(left, utf8Length(static_cast<unsigned char>(*in)));
        in += n;
        left -= n;
    }
    return out;
}

QString AnsiDecode(const QByteArray &aBytes)
{
    bool ok;
    return decode(aBytes, false, ok);
}

bool AnsiDecodeStrict(const QByteArray &aBytes, QString &aText)
{
    bool ok;
    aText = decode(aBytes, true, ok);
    return ok;
}

} // namespace os
