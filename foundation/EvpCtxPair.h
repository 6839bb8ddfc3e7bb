#pragma once
#include <openssl/evp.h>

namespace vantora {

// An encrypting and a decrypting OpenSSL context prepared once for one key.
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
};

} // namespace vantora
