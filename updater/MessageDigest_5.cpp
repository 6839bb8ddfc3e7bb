#include "updater/MessageDigest_5.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace relupa {

struct TMD5::TCtx
{
    EVP_MD_CTX *Ctx = EVP_MD_CTX_new();
    ~TCtx() { EVP_MD_CTX_free(Ctx); }
};

TMD5::TMD5()
    : FCtx(std::make_unique<TCtx>())
{
    Init();
}

TMD5::~TMD5() = default;

void TMD5::Init()
{
    if (!FCtx->Ctx || EVP_DigestInit_ex(FCtx->Ctx, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 unavailable");
    FDigest.clear();
    FFinal = false;
}

void TMD5::Update(const char *Input, quint32 Len)
{
    if (FFinal)
        Init();
    if (Len > 0 && EVP_DigestUpdate(FCtx->Ctx, Input, Len) != 1)
        throw std::runtime_error("MD5 update failed");
}

void TMD5::Update(const QString &Input)
{
    const QByteArray bytes = Input.toUtf8();
    Update(bytes.constData(), quint32(bytes.size()));
}

QByteArray TMD5::Final()
{
    if (!FFinal) {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        if (EVP_DigestFinal_ex(FCtx->Ctx, out, &len) != 1)
            throw std::runtime_error("MD5 final failed");
        FDigest = QByteArray(reinterpret_cast<const char *>(out), int(len));
        FFinal = true;
    }
    return FDigest;
}

QString TMD5::AsString()
{
    return QString::fromLatin1(Final().toHex().toUpper());
}

QString TMD5::AsGUID()
{
    const QString h = AsString();
    return QLatin1Char('{') + h.mid(0, 8) + QLatin1Char('-') + h.mid(8, 4) + QLatin1Char('-') + h.mid(12, 4) +
           QLatin1Char('-') + h.mid(16, 4) + QLatin1Char('-') + h.mid(20, 12) + QLatin1Char('}');
}

} // namespace relupa
