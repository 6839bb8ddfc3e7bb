#pragma once
// AES block cipher (FIPS-197, 128-, 192- and 256-bit keys) with ECB over streams. The block
// operation is OpenSSL's; the stream layer and its zero fill are ours.
#include <QIODevice>
#include <array>
#include <memory>
#include <stdexcept>

namespace vantora {

class EAESError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// "Stream read error" / "Stream write error".
class EStreamError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

using TAESBuffer = std::array<quint8, 16>;
using TAESKey128 = std::array<quint8, 16>;
using TAESKey192 = std::array<quint8, 24>;
using TAESKey256 = std::array<quint8, 32>;

// A key prepared for both directions. Not to be shared between threads.
class TAESExpandedKey
{
public:
    // aLen is 16, 24 or 32; anything else raises EAESError.
    TAESExpandedKey(const quint8 *aKey, int aLen);
    explicit TAESExpandedKey(const TAESKey128 &aKey)
        : TAESExpandedKey(aKey.data(), 16)
    {}
    explicit TAESExpandedKey(const TAESKey192 &aKey)
        : TAESExpandedKey(aKey.data(), 24)
    {}
    explicit TAESExpandedKey(const TAESKey256 &aKey)
        : TAESExpandedKey(aKey.data(), 32)
    {}
    ~TAESExpandedKey();
    TAESExpandedKey(TAESExpandedKey &&) noexcept;
    TAESExpandedKey &operator=(TAESExpandedKey &&) noexcept;

    int KeyBits() const { return FBits; }
    // aCount bytes, a multiple of 16, from aIn to aOut (which may be the same).
    void EncryptBlocks(const quint8 *aIn, quint8 *aOut, int aCount) const;
    void DecryptBlocks(const quint8 *aIn, quint8 *aOut, int aCount) const;

private:
    struct Ctx;
    std::unique_ptr<Ctx> FCtx;
    int FBits = 0;
};

void EncryptAES(const TAESBuffer &aIn, const TAESExpandedKey &aKey, TAESBuffer &aOut);
void DecryptAES(const TAESBuffer &aIn, const TAESExpandedKey &aKey, TAESBuffer &aOut);

// aCount 0: the whole source from its start; otherwise at most aCount bytes from its position.
// Whole blocks in ECB; a last partial block is zero-filled to 16 bytes; nothing for no input.
void AesEcbEncryptStream(QIODevice &aSource, qint64 aCount, const TAESExpandedKey &aKey, QIODevice &aDest);
void AesEcbEncryptStream(QIODevice &aSource, qint64 aCount, const TAESKey128 &aKey, QIODevice &aDest);
void AesEcbEncryptStream(QIODevice &aSource, qint64 aCount, const TAESKey192 &aKey, QIODevice &aDest);
void AesEcbEncryptStream(QIODevice &aSource, qint64 aCount, const TAESKey256 &aKey, QIODevice &aDest);

// Same reading rules; a length that is not a multiple of 16 raises EAESError
// "Invalid buffer size for decryption". No fill is removed.
void AesEcbDecryptStream(QIODevice &aSource, qint64 aCount, const TAESExpandedKey &aKey, QIODevice &aDest);
void AesEcbDecryptStream(QIODevice &aSource, qint64 aCount, const TAESKey128 &aKey, QIODevice &aDest);
void AesEcbDecryptStream(QIODevice &aSource, qint64 aCount, const TAESKey192 &aKey, QIODevice &aDest);
void AesEcbDecryptStream(QIODevice &aSource, qint64 aCount, const TAESKey256 &aKey, QIODevice &aDest);

} // namespace vantora
