#pragma once
// DES and triple DES (EDE) as FIPS 46-3 with our own layer for the modes and paddings. The block
// operation is OpenSSL's (single DES comes from its legacy provider, which this unit loads).
#include <QByteArray>
#include <QIODevice>
#include <functional>
#include <memory>
#include <stdexcept>

namespace vantora {

class EDesError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum TDesMode { DesECB = 0, DesCBC = 1, DesCFB = 2, DesOFB = 3, DesCTR = 4, DesPCBC = 5 };

// Encryption fill of the last block and its removal on decryption:
// Zero: zero bytes (none when aligned), trailing zeros removed.
// PKCS5 and PKCS7: n bytes of value n, a whole block when aligned.
// RandomCount: n - 1 random bytes, then n. ZeroCount: n - 1 zero bytes, then n.
// None: nothing in the stream modes; ECB, CBC and PCBC fill with zero bytes (a whole zero block
// when aligned) and remove nothing.
// Removal checks every fill byte it can know (all but the random ones), so a wrong key fails
// instead of handing back a garbled text.
enum TDesPadding {
    DesPadZero = 0,
    DesPadPKCS5 = 1,
    DesPadRandomCount = 2,
    DesPadZeroCount = 3,
    DesPadPKCS7 = 4,
    DesPadNone = 5
};

// The prepared key: single DES from the first 8 key bytes (zero-filled) when there are fewer
// than 24, else triple DES with three 8-byte keys (bytes beyond 24 ignored). Not to be shared
// between threads.
class TDesKeySchedule
{
public:
    ~TDesKeySchedule();
    TDesKeySchedule(TDesKeySchedule &&) noexcept;
    TDesKeySchedule &operator=(TDesKeySchedule &&) noexcept;

    bool Triple() const { return FTriple; }
    // aCount bytes, a multiple of 8, from aIn to aOut (which may be the same).
    void EncryptBlocks(const quint8 *aIn, quint8 *aOut, qint64 aCount) const;
    void DecryptBlocks(const quint8 *aIn, quint8 *aOut, qint64 aCount) const;

private:
    friend TDesKeySchedule DesKeySchedule(const QByteArray &aKey);
    TDesKeySchedule() = default;
    struct Ctx;
    std::unique_ptr<Ctx> FCtx;
    bool FTriple = false;
};

TDesKeySchedule DesKeySchedule(const QByteArray &aKey);

// Running and total byte counts; false cancels.
using TDesProgress = std::function<bool(qint64 aDone, qint64 aTotal)>;

// The engine over bytes. aIV: its first 8 bytes, zero-filled. aSegment: the segment length of
// the stream modes (CFB, OFB, counter) is aSegment mod 8, 0 meaning 8. The counter mode adds one
// to the register, read as a 64-bit little-endian number, after each segment.
// Raises EDesError for an unknown mode or padding, a block-mode ciphertext that is not whole
// blocks, or a fill that does not check out.
QByteArray DesCrypt(bool aEncrypt, const QByteArray &aData, int aMode, int aPadding, const QByteArray &aIV,
                    const QByteArray &aKey, int aSegment = 16);

// The engine over streams. aCount 0: the whole source from its start; otherwise at most aCount
// bytes from its position. aOnRead follows the input as it is processed, aOnWrite the output as
// it is written. False when a callback cancelled (a cancel before the first write writes nothing).
// Raises EDesError ("Error: InStream is nil.", "Error: OutStream is nil." and as DesCrypt) or
// EStreamError.
bool DesCryptStream(bool aEncrypt, QIODevice *aSource, QIODevice *aDest, const TDesProgress &aOnRead,
                    const TDesProgress &aOnWrite, int aMode, int aPadding, const QByteArray &aIV,
                    const QByteArray &aKey, qint64 aCount = 0, int aSegment = 16);

} // namespace vantora
