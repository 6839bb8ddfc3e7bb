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

} // namespace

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
