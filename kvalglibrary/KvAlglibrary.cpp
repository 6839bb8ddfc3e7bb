/*
 * Enciphers and deciphers C strings with AES-256-GCM behind two C entry points. Both run through
 * guarded, which checks the pointers, calls encrypt or decrypt to fill a local string, and lets
 * finish copy that string to the caller's buffer or empty the buffer. No state is kept between
 * calls, and keys and plaintext copies held here are wiped after use.
 */
#include "kvalglibrary/KvAlglibrary.h"

#include <cstring>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <string>
#include <vector>

namespace {

// Twelve bytes is GCM's default nonce length in OpenSSL, so no call sets it; another size would
// need one.
constexpr size_t kNonce = 12;
constexpr size_t kTag = 16;
constexpr size_t kLimit = KVALG_OUTPUT_SIZE - 1; // bytes before the terminator

using Bytes = std::vector<unsigned char>;

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and emits them as four 6-bit digits. A single byte 0x41 gives
// 0x410000, digits 16 and 16, hence "QQ==".
std::string base64Encode(const Bytes &aIn)
{
    std::string r;
    r.reserve((aIn.size() + 2) / 3 * 4);
    for (size_t i = 0; i < aIn.size(); i += 3) {
        const unsigned v =
            aIn[i] << 16 | (i + 1 < aIn.size() ? aIn[i + 1] << 8 : 0) | (i + 2 < aIn.size() ? aIn[i + 2] : 0);
        r += kAlphabet[v >> 18 & 63];
        r += kAlphabet[v >> 12 & 63];
        r += i + 1 < aIn.size() ? kAlphabet[v >> 6 & 63] : '=';
        r += i + 2 < aIn.size() ? kAlphabet[v & 63] : '=';
    }
    return r;
}

int base64Value(char c)
{
    // strchr also finds the terminator, so a zero character would otherwise pass as digit 64.
    const char *p = c ? std::strchr(kAlphabet, c) : nullptr;
    return p ? static_cast<int>(p - kAlphabet) : -1;
}

// Strict: whole groups of four, "=" only at the end.
bool base64Decode(const char *aIn, size_t aLen, Bytes &aOut)
{
    if (aLen % 4 != 0)
        return false;
    aOut.clear();
    aOut.reserve(aLen / 4 * 3);
    for (size_t i = 0; i < aLen; i += 4) {
        const bool last = i + 4 == aLen;
        int pad = 0;
        // Padding is counted in the last group only. Anywhere else "=" is looked up as a digit, is
        // not in the alphabet and refuses the text.
        if (last && aIn[i + 3] == '=')
            pad = aIn[i + 2] == '=' ? 2 : 1;
        unsigned v = 0;
        for (size_t j = 0; j < 4; ++j) {
            // A padded place counts as zero, which keeps the real digits at their usual bit
            // positions.
            int d = 0;
            if (j < 4 - static_cast<size_t>(pad)) {
                d = base64Value(aIn[i + j]);
                if (d < 0)
                    return false;
            }
            v = v << 6 | static_cast<unsigned>(d);
        }
        aOut.push_back(static_cast<unsigned char>(v >> 16));
        if (pad < 2)
            aOut.push_back(static_cast<unsigned char>(v >> 8));
        if (pad < 1)
            aOut.push_back(static_cast<unsigned char>(v));
    }
    return true;
}

// Hashing turns a key text of any length into exactly the 32 bytes AES-256 takes.
struct Key
{
    unsigned char Bytes[SHA256_DIGEST_LENGTH];
    explicit Key(const char *aText)
    {
        SHA256(reinterpret_cast<const unsigned char *>(aText), std::strlen(aText), Bytes);
    }
    ~Key() { OPENSSL_cleanse(Bytes, sizeof(Bytes)); }
};

struct Ctx
{
    EVP_CIPHER_CTX *C = EVP_CIPHER_CTX_new();
    ~Ctx() { EVP_CIPHER_CTX_free(C); }
};

bool encrypt(const char *aInput, const char *aKey, std::string &aOut)
{
    const size_t len = std::strlen(aInput);
    // Checks the Base64 length before any work: 15329 bytes give 20476 characters and fit, 15330
    // give 20480 and exceed the limit of 20479.
    if ((len + kNonce + kTag + 2) / 3 * 4 > kLimit)
        return false;
    const Key key(aKey);
    Bytes blob(kNonce + len + kTag);
    if (RAND_bytes(blob.data(), kNonce) != 1)
        return false;
    Ctx ctx;
    int n = 0;
    int fin = 0;
    // GCM ciphertext is as long as the plaintext, so it fills the middle of the blob exactly. The
    // tag exists only after the final call.
    if (!ctx.C || EVP_EncryptInit_ex(ctx.C, EVP_aes_256_gcm(), nullptr, key.Bytes, blob.data()) != 1 ||
        EVP_EncryptUpdate(ctx.C, blob.data() + kNonce, &n, reinterpret_cast<const unsigned char *>(aInput),
                          static_cast<int>(len)) != 1 ||
        EVP_EncryptFinal_ex(ctx.C, blob.data() + kNonce + n, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.C, EVP_CTRL_GCM_GET_TAG, kTag, blob.data() + kNonce + len) != 1)
        return false;
    aOut = base64Encode(blob);
    return true;
}

bool decrypt(const char *aInput, const char *aKey, std::string &aOut)
{
    const size_t len = std::strlen(aInput);
    Bytes blob;
    // The coarse length bound avoids decoding huge input; the minimum size keeps the subtraction
    // below from wrapping around.
    if (len > 4 * kLimit || !base64Decode(aInput, len, blob) || blob.size() < kNonce + kTag)
        return false;
    const size_t plainLen = blob.size() - kNonce - kTag;
    if (plainLen > kLimit)
        return false;
    const Key key(aKey);
    // The spare byte gives an empty plaintext a real buffer too.
    Bytes plain(plainLen + 1);
    Ctx ctx;
    int n = 0;
    int fin = 0;
    // The tag has to be set before the final call, which does the verification. Until that
    // succeeds the bytes in plain are unverified and must not leave this function.
    const bool ok = ctx.C && EVP_DecryptInit_ex(ctx.C, EVP_aes_256_gcm(), nullptr, key.Bytes, blob.data()) == 1 &&
                    EVP_DecryptUpdate(ctx.C, plain.data(), &n, blob.data() + kNonce, static_cast<int>(plainLen)) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.C, EVP_CTRL_GCM_SET_TAG, kTag, blob.data() + kNonce + plainLen) == 1 &&
                    EVP_DecryptFinal_ex(ctx.C, plain.data() + n, &fin) == 1;
    // A zero byte would cut the result short for a caller reading it as a C string.
    if (ok && std::memchr(plain.data(), 0, plainLen) == nullptr)
        aOut.assign(reinterpret_cast<const char *>(plain.data()), plainLen);
    OPENSSL_cleanse(plain.data(), plain.size());
    // aOut arrives empty, so a refused zero byte shows up here as a length mismatch.
    return ok && aOut.size() == plainLen;
}

int finish(bool aOk, std::string &aResult, char *aOutput)
{
    if (!aOk || aResult.size() > kLimit) {
        aOutput[0] = '\0';
        OPENSSL_cleanse(aResult.data(), aResult.size());
        return 0;
    }
    // The extra byte is the terminator. The caller's buffer must hold KVALG_OUTPUT_SIZE bytes, as
    // its real size is not known here.
    std::memcpy(aOutput, aResult.c_str(), aResult.size() + 1);
    OPENSSL_cleanse(aResult.data(), aResult.size());
    return 1;
}

// The frame of both entry points: no exception crosses the C boundary, and a failure leaves an
// empty text.
int guarded(bool (*aOp)(const char *, const char *, std::string &), const char *aInput, const char *aKey, char *aOutput)
{
    if (!aOutput)
        return 0;
    std::string r;
    try {
        // finish takes r by reference and so sees what aOp stored. The output is written only
        // after aOp is done, so aInput and aOutput may be the same buffer.
        return finish(aInput && aKey && aOp(aInput, aKey, r), r, aOutput);
    } catch (...) {
        return finish(false, r, aOutput);
    }
}

} // namespace

extern "C" int KvAESEncrypt2(const char *aInput, const char *aKey, char *aOutput)
{
    return guarded(encrypt, aInput, aKey, aOutput);
}

extern "C" int KvAESDecrypt2(const char *aInput, const char *aKey, char *aOutput)
{
    return guarded(decrypt, aInput, aKey, aOutput);
}
