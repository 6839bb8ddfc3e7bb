#pragma once
#include <QtGlobal>

#include <algorithm>
#include <string>

#include <openssl/evp.h>

namespace vantora {

// An encrypting and a decrypting OpenSSL context prepared once for one key, without padding. E is
// the cipher's error type; aName ("AES", "DES") begins the texts of its errors.
template<class E>
struct TEvpCtxPair
{
    EVP_CIPHER_CTX *Enc = nullptr;
    EVP_CIPHER_CTX *Dec = nullptr;
    TEvpCtxPair() = default;
    TEvpCtxPair(const TEvpCtxPair &) = delete;
    TEvpCtxPair &operator=(const TEvpCtxPair &) = delete;
    ~TEvpCtxPair()
    {
        EVP_CIPHER_CTX_free(Enc);
        EVP_CIPHER_CTX_free(Dec);
    }

    void Prepare(const EVP_CIPHER *aCipher, const quint8 *aKey, const char *aName)
    {
        Enc = NewCtx(aCipher, aKey, true, aName);
        Dec = NewCtx(aCipher, aKey, false, aName);
    }

    // aCount bytes, whole blocks, from aIn to aOut (which may be the same), in steps OpenSSL takes.
    static void Run(EVP_CIPHER_CTX *aCtx, const quint8 *aIn, quint8 *aOut, qint64 aCount, const char *aName)
    {
        constexpr qint64 kStep = 1 << 30;
        while (aCount > 0) {
            const int n = static_cast<int>(std::min(aCount, kStep));
            int out = 0;
            if (EVP_CipherUpdate(aCtx, aOut, &out, aIn, n) != 1 || out != n)
                throw E(std::string(aName) + " block operation failed");
            aIn += n;
            aOut += n;
            aCount -= n;
        }
    }

private:
    static EVP_CIPHER_CTX *NewCtx(const EVP_CIPHER *aCipher, const quint8 *aKey, bool aEncrypt, const char *aName)
    {
        EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
        if (!c)
            throw E("Out of memory");
        if (EVP_CipherInit_ex(c, aCipher, nullptr, aKey, nullptr, aEncrypt ? 1 : 0) != 1 ||
            EVP_CIPHER_CTX_set_padding(c, 0) != 1) {
            EVP_CIPHER_CTX_free(c);
            throw E(std::string(aName) + " key setup failed");
        }
        return c;
    }
};

} // namespace vantora
