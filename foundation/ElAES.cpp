/*
 * Encrypts and decrypts AES in ECB mode, for single blocks and for streams. A key object owns one
 * OpenSSL context per direction, and the stream functions pass each chunk from the source through
 * that context, in place in a 64 KiB buffer, to the destination. Memory use therefore does not
 * grow with the input. Chunks already written stay in the destination when a later one throws. The
 * overloads taking raw key arrays expand the key and forward.
 */
#include "foundation/ElAES.h"

#include "foundation/EvpCtxPair.h"
#include <algorithm>

#include <openssl/evp.h>

namespace vantora {

// The pair's destructor frees both contexts, also when Prepare throws after creating the first
// one.
struct TAESExpandedKey::Ctx : TEvpCtxPair<EAESError>
{
};

namespace {

const EVP_CIPHER *ecbCipher(int aLen)
{
    switch (aLen) {
    case 16:
        return EVP_aes_128_ecb();
    case 24:
        return EVP_aes_192_ecb();
    case 32:
        return EVP_aes_256_ecb();
    default:
        throw EAESError("Invalid key size");
    }
}

void run(EVP_CIPHER_CTX *aCtx, const quint8 *aIn, quint8 *aOut, int aCount)
{
    // The contexts run without padding, so OpenSSL would hold a partial block back and let it
    // shift the output of the next call.
    if (aCount % 16 != 0)
        throw EAESError("Invalid buffer size");
    TEvpCtxPair<EAESError>::Run(aCtx, aIn, aOut, aCount, "AES");
}

// The byte count a stream operation covers, positioning the source for aCount 0.
qint64 streamCount(QIODevice &aSource, qint64 aCount)
{
    if (aCount == 0) {
        if (!aSource.seek(0))
            throw EStreamError("Stream read error");
        return aSource.size();
    }
    // A count past the end is cut to what is left: position 10 of a 50-byte source with aCount 100
    // gives 40.
    return std::min(aCount, aSource.size() - aSource.pos());
}

void readExactly(QIODevice &aSource, char *aBuf, qint64 aLen)
{
    if (aSource.read(aBuf, aLen) != aLen)
        throw EStreamError("Stream read error");
}

void writeAll(QIODevice &aDest, const char *aBuf, qint64 aLen)
{
    if (aDest.write(aBuf, aLen) != aLen)
        throw EStreamError("Stream write error");
}

constexpr qint64 kChunk = 64 * 1024; // a multiple of the block size

} // namespace

TAESExpandedKey::TAESExpandedKey(const quint8 *aKey, int aLen)
    : FCtx(std::make_unique<Ctx>())
    , FBits(aLen * 8)
{
    const EVP_CIPHER *cipher = ecbCipher(aLen);
    FCtx->Prepare(cipher, aKey, "AES");
}

// Defaulted here rather than in the header, because unique_ptr needs the complete Ctx to delete
// it.
TAESExpandedKey::~TAESExpandedKey() = default;
TAESExpandedKey::TAESExpandedKey(TAESExpandedKey &&) noexcept = default;
TAESExpandedKey &TAESExpandedKey::operator=(TAESExpandedKey &&) noexcept = default;

void TAESExpandedKey::EncryptBlocks(const quint8 *aIn, quint8 *aOut, int aCount) const
{
    run(FCtx->Enc, aIn, aOut, aCount);
}

void TAESExpandedKey::DecryptBlocks(const quint8 *aIn, quint8 *aOut, int aCount) const
{
    run(FCtx->Dec, aIn, aOut, aCount);
}

void EncryptAES(const TAESBuffer &aIn, const TAESExpandedKey &aKey, TAESBuffer &aOut)
{
    aKey.EncryptBlocks(aIn.data(), aOut.data(), 16);
}

void DecryptAES(const TAESBuffer &aIn, const TAESExpandedKey &aKey, TAESBuffer &aOut)
{
    aKey.DecryptBlocks(aIn.data(), aOut.data(), 16);
}

void AesEcbEncryptStream(QIODevice &aSource, qint64 aCount, const TAESExpandedKey &aKey, QIODevice &aDest)
{
    qint64 left = streamCount(aSource, aCount);
    QByteArray buf(kChunk, '\0');
    while (left > 0) {
        const qint64 n = std::min(left, kChunk);
        readExactly(aSource, buf.data(), n);
        // Rounds up to whole blocks: a last chunk of 20 bytes becomes 32. The 12 bytes behind it
        // must be cleared, as they can still hold ciphertext of the previous chunk. Full chunks
        // are multiples of 16 and get no fill.
        const qint64 padded = (n + 15) / 16 * 16;
        std::fill(buf.data() + n, buf.data() + padded, '\0');
        auto *p = reinterpret_cast<quint8 *>(buf.data());
        aKey.EncryptBlocks(p, p, static_cast<int>(padded));
        writeAll(aDest, buf.constData(), padded);
        left -= n;
    }
}

void AesEcbDecryptStream(QIODevice &aSource, qint64 aCount, const TAESExpandedKey &aKey, QIODevice &aDest)
{
    qint64 left = streamCount(aSource, aCount);
    // Tested before the first read, so a bad length writes nothing. As kChunk is whole blocks too,
    // each chunk then is as well.
    if (left % 16 != 0)
        throw EAESError("Invalid buffer size for decryption");
    QByteArray buf(kChunk, '\0');
    while (left > 0) {
        const qint64 n = std::min(left, kChunk);
        readExactly(aSource, buf.data(), n);
        auto *p = reinterpret_cast<quint8 *>(buf.data());
        aKey.DecryptBlocks(p, p, static_cast<int>(n));
        writeAll(aDest, buf.constData(), n);
        left -= n;
    }
}

void AesEcbEncryptStream(QIODevice &aSource, qint64 aCount, const TAESKey128 &aKey, QIODevice &aDest)
{
    // The temporary key lives until the inner call returns; its contexts are freed right after.
    AesEcbEncryptStream(aSource, aCount, TAESExpandedKey(aKey), aDest);
}
void AesEcbEncryptStream(QIODevice &aSource, qint64 aCount, const TAESKey192 &aKey, QIODevice &aDest)
{
    AesEcbEncryptStream(aSource, aCount, TAESExpandedKey(aKey), aDest);
}
void AesEcbEncryptStream(QIODevice &aSource, qint64 aCount, const TAESKey256 &aKey, QIODevice &aDest)
{
    AesEcbEncryptStream(aSource, aCount, TAESExpandedKey(aKey), aDest);
}
void AesEcbDecryptStream(QIODevice &aSource, qint64 aCount, const TAESKey128 &aKey, QIODevice &aDest)
{
    AesEcbDecryptStream(aSource, aCount, TAESExpandedKey(aKey), aDest);
}
void AesEcbDecryptStream(QIODevice &aSource, qint64 aCount, const TAESKey192 &aKey, QIODevice &aDest)
{
    AesEcbDecryptStream(aSource, aCount, TAESExpandedKey(aKey), aDest);
}
void AesEcbDecryptStream(QIODevice &aSource, qint64 aCount, const TAESKey256 &aKey, QIODevice &aDest)
{
    AesEcbDecryptStream(aSource, aCount, TAESExpandedKey(aKey), aDest);
}

} // namespace vantora
