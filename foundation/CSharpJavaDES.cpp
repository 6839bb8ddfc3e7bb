/*
 * Encrypts and decrypts bytes or streams with DES or triple DES in several modes and paddings.
 * OpenSSL supplies only the raw block cipher; chaining, the stream modes and the padding are done
 * here. A call checks its padding code, then builds an Engine, which holds the key schedule and
 * the chaining register. Padding is added before the first byte is encrypted and removed after the
 * last one is decrypted. An Engine's register moves on with each piece, so pieces must be fed in
 * order and an Engine serves one message.
 */
#include "foundation/CSharpJavaDES.h"

#include "foundation/CnXXXCommon.h"
#include "foundation/ElAES.h"

#include "foundation/EvpCtxPair.h"
#include <algorithm>
#include <cstring>
#include <mutex>
#include <openssl/crypto.h>

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

namespace vantora {

// Holds a prepared context for each direction, Enc and Dec, because the stream modes need the
// encrypting one even when they decrypt.
struct TDesKeySchedule::Ctx : TEvpCtxPair<EDesError>
{
};

namespace {

// A null pointer means that the cipher could not be fetched. Both stay in place for the life of
// the process.
struct Ciphers
{
    EVP_CIPHER *Single = nullptr;
    EVP_CIPHER *Triple = nullptr;
};

// Single DES lives in OpenSSL's legacy provider. Loading a provider explicitly turns off the
// implicit default one, so both are loaded, once for the process.
const Ciphers &desCiphers()
{
    static Ciphers c;
    static std::once_flag once;
    std::call_once(once, [] {
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        c.Single = EVP_CIPHER_fetch(nullptr, "DES-ECB", nullptr);
        c.Triple = EVP_CIPHER_fetch(nullptr, "DES-EDE3-ECB", nullptr);
    });
    // The set-up above runs once and is not tried again, so after a failed load each later call
    // ends here too.
    if (!c.Single || !c.Triple)
        throw EDesError("DES is not available: OpenSSL's legacy provider did not load");
    return c;
}

// These modes work on whole blocks of 8 bytes. The others XOR the data with a key stream and take
// any length.
bool isBlockMode(int aMode)
{
    return aMode == DesECB || aMode == DesCBC || aMode == DesPCBC;
}

void xor8(quint8 *aDst, const quint8 *aSrc)
{
    for (int i = 0; i < 8; ++i)
        aDst[i] ^= aSrc[i];
}

// The mode layer. It keeps its register between calls, so a long input can be fed in pieces;
// each piece but the last is a whole number of blocks and segments.
class Engine
{
public:
    Engine(bool aEncrypt, int aMode, const QByteArray &aIV, const QByteArray &aKey, int aSegment)
        : FEncrypt(aEncrypt)
        , FMode(aMode)
        , FKey(DesKeySchedule(aKey))
    {
        if (aMode < DesECB || aMode > DesPCBC)
            throw EDesError("Invalid cipher mode");
        // FReg starts as zeros, so a short IV is zero-filled on the right and a longer one is cut
        // to 8 bytes.
        const QByteArray iv = aIV.left(8);
        std::copy(iv.cbegin(), iv.cend(), FReg);
        // Brings the segment into 1 to 8: 3 stays 3, 8 leaves 0 and becomes 8, 12 becomes 4, and
        // zero or a negative value ends as 8 or as its positive remainder's absence, also 8.
        FSegment = aSegment % 8;
        if (FSegment <= 0)
            FSegment = 8;
    }

    int Segment() const { return FSegment; }

    // Works in place. The length is checked before a byte is changed.
    void Process(quint8 *aData, qint64 aLen)
    {
        if (isBlockMode(FMode) && aLen % 8 != 0)
            throw EDesError("Invalid data length for the cipher mode");
        switch (FMode) {
        case DesECB:
            FEncrypt ? FKey.EncryptBlocks(aData, aData, aLen) : FKey.DecryptBlocks(aData, aData, aLen);
            break;
        case DesCBC:
            FEncrypt ? cbcEncrypt(aData, aLen) : cbcDecrypt(aData, aLen);
            break;
        case DesPCBC:
            pcbc(aData, aLen);
            break;
        default:
            stream(aData, aLen);
            break;
        }
    }

private:
    void cbcEncrypt(quint8 *aData, qint64 aLen)
    {
        // One block at a time, since each block is XORed with the ciphertext of the one before it.
        for (qint64 i = 0; i < aLen; i += 8) {
            xor8(aData + i, FReg);
            FKey.EncryptBlocks(aData + i, aData + i, 8);
            std::memcpy(FReg, aData + i, 8);
        }
    }

    void cbcDecrypt(quint8 *aData, qint64 aLen)
    {
        // With no data the last copy below would read 8 bytes before the buffer.
        if (aLen == 0)
            return;
        // A deep copy: decrypting in place overwrites the ciphertext that the following blocks
        // still have to be XORed with.
        const QByteArray cipher(reinterpret_cast<const char *>(aData), aLen);
        const auto *c = reinterpret_cast<const quint8 *>(cipher.constData());
        FKey.DecryptBlocks(aData, aData, aLen);
        // The first block takes the register, the block at 8 takes ciphertext bytes 0 to 7, and so
        // on. The last ciphertext block then becomes the register for the next piece.
        xor8(aData, FReg);
        for (qint64 i = 8; i < aLen; i += 8)
            xor8(aData + i, c + i - 8);
        std::memcpy(FReg, c + aLen - 8, 8);
    }

    // Plaintext and ciphertext of a block together chain into the next one.
    void pcbc(quint8 *aData, qint64 aLen)
    {
        for (qint64 i = 0; i < aLen; i += 8) {
            quint8 in[8];
            std::memcpy(in, aData + i, 8);
            if (FEncrypt) {
                xor8(aData + i, FReg);
                FKey.EncryptBlocks(aData + i, aData + i, 8);
            } else {
                FKey.DecryptBlocks(aData + i, aData + i, 8);
                xor8(aData + i, FReg);
            }
            // in is the plaintext when encrypting and the ciphertext when decrypting, and aData
            // holds the other one. Their XOR is the same either way, so both directions keep the
            // same register.
            std::memcpy(FReg, in, 8);
            xor8(FReg, aData + i);
        }
    }

    // Both directions encrypt the register and XOR the result onto the data, so the decrypting
    // context is not used here. The register moves on once per segment.
    void stream(quint8 *aData, qint64 aLen)
    {
        for (qint64 i = 0; i < aLen; i += FSegment) {
            // The last segment may be short: 13 bytes with a segment of 8 are handled as 8 and
            // then 5.
            const int n = static_cast<int>(std::min<qint64>(FSegment, aLen - i));
            quint8 out[8];
            FKey.EncryptBlocks(FReg, out, 8);
            quint8 cipher[8];
            for (int j = 0; j < n; ++j) {
                const quint8 in = aData[i + j];
                aData[i + j] = in ^ out[j];
                // CFB feeds back ciphertext, which is the output when encrypting and the input
                // when decrypting. The input is saved first because the XOR overwrites it.
                cipher[j] = FEncrypt ? aData[i + j] : in;
            }
            if (FMode == DesCFB) {
                shiftIn(cipher, n);
            } else if (FMode == DesOFB) {
                shiftIn(out, n);
            } else {
                // Counts the register up by one, with byte 0 lowest: FF 00 becomes 00 01. The loop
                // stops at the first byte that does not wrap to zero.
                for (int j = 0; j < 8 && ++FReg[j] == 0; ++j) {
                }
            }
        }
    }

    void shiftIn(const quint8 *aIn, int aCount) { ShiftRegisterIn(FReg, aIn, aCount); }

    bool FEncrypt;
    int FMode;
    int FSegment = 8;
    quint8 FReg[8] = {};
    TDesKeySchedule FKey;
};

void checkPadding(int aPadding)
{
    if (aPadding < DesPadZero || aPadding > DesPadNone)
        throw EDesError("Invalid padding");
}

// n is 1 to 8, and 8 when the data already ends on a block. For 13 bytes n is 3: PKCS adds 03 03
// 03, the zero count form 00 00 03, and the random one two random bytes and 03.
void addPadding(QByteArray &aData, int aMode, int aPadding)
{
    const int rest = static_cast<int>(aData.size() % 8);
    const int n = 8 - rest;
    switch (aPadding) {
    case DesPadZero:
        if (rest != 0)
            aData.append(n, '\0');
        break;
    case DesPadPKCS5:
    case DesPadPKCS7:
        aData.append(n, static_cast<char>(n));
        break;
    case DesPadRandomCount: {
        quint8 fill[8];
        if (RAND_bytes(fill, 8) != 1)
            throw EDesError("No random bytes for the padding");
        aData.append(reinterpret_cast<const char *>(fill), n - 1);
        aData.append(static_cast<char>(n));
        break;
    }
    case DesPadZeroCount:
        aData.append(n - 1, '\0');
        aData.append(static_cast<char>(n));
        break;
    default: // DesPadNone
        // The block modes need whole blocks even here, so they get n zero bytes, which
        // removePadding leaves in place. The stream modes keep their length.
        if (isBlockMode(aMode))
            aData.append(n, '\0');
        break;
    }
}

void removePadding(QByteArray &aData, int aPadding)
{
    if (aPadding == DesPadNone || aData.isEmpty())
        return;
    if (aPadding == DesPadZero) {
        qsizetype e = aData.size();
        // Takes off every zero at the end, including those that belong to the data itself.
        while (e > 0 && aData[e - 1] == '\0')
            --e;
        aData.truncate(e);
        return;
    }
    const int n = static_cast<quint8>(aData.back());
    // The count comes from decrypted data and may be anything. Testing it against the size keeps
    // the loop and the chop inside the array.
    if (n < 1 || n > 8 || n > aData.size())
        throw EDesError("Invalid padding: wrong key or damaged data");
    // Starts at 2 because the last byte is the count itself. Random fill has nothing to compare,
    // so there only the count is tested.
    for (int i = 2; i <= n; ++i) {
        const quint8 b = static_cast<quint8>(aData[aData.size() - i]);
        const bool ok = aPadding == DesPadZeroCount ? b == 0 : aPadding == DesPadRandomCount || b == n;
        if (!ok)
            throw EDesError("Invalid padding: wrong key or damaged data");
    }
    aData.chop(n);
}

void writeAll(QIODevice &aDest, const char *aBuf, qint64 aLen)
{
    if (aDest.write(aBuf, aLen) != aLen)
        throw EStreamError("Stream write error");
}

} // namespace

// Defined below Ctx, because destroying or moving the owned context needs the complete type.
TDesKeySchedule::~TDesKeySchedule() = default;
TDesKeySchedule::TDesKeySchedule(TDesKeySchedule &&) noexcept = default;
TDesKeySchedule &TDesKeySchedule::operator=(TDesKeySchedule &&) noexcept = default;

TDesKeySchedule DesKeySchedule(const QByteArray &aKey)
{
    const Ciphers &c = desCiphers();
    TDesKeySchedule s;
    // 24 bytes or more select triple DES with the first 24. Anything shorter, a key of 16 bytes
    // included, is single DES with the first 8, zero-filled if there are fewer.
    s.FTriple = aKey.size() >= 24;
    QByteArray raw = aKey.left(s.FTriple ? 24 : 8);
    raw.resize(24, '\0');
    const EVP_CIPHER *cipher = s.FTriple ? c.Triple : c.Single;
    s.FCtx = std::make_unique<TDesKeySchedule::Ctx>();
    const auto *k = reinterpret_cast<const quint8 *>(raw.constData());
    s.FCtx->Prepare(cipher, k, "DES");
    // Done after Prepare has read the key. Only this local copy is wiped; the caller's aKey keeps
    // its bytes.
    OPENSSL_cleanse(raw.data(), static_cast<size_t>(raw.size()));
    return s;
}

// aCount is in bytes, a multiple of 8, not a number of blocks. The same buffer may serve as input
// and output, as Engine uses it.
void TDesKeySchedule::EncryptBlocks(const quint8 *aIn, quint8 *aOut, qint64 aCount) const
{
    Ctx::Run(FCtx->Enc, aIn, aOut, aCount, "DES");
}

void TDesKeySchedule::DecryptBlocks(const quint8 *aIn, quint8 *aOut, qint64 aCount) const
{
    Ctx::Run(FCtx->Dec, aIn, aOut, aCount, "DES");
}

QByteArray DesCrypt(bool aEncrypt, const QByteArray &aData, int aMode, int aPadding, const QByteArray &aIV,
                    const QByteArray &aKey, int aSegment)
{
    checkPadding(aPadding);
    Engine engine(aEncrypt, aMode, aIV, aKey, aSegment);
    // The copy shares its bytes with aData until data() is called, which detaches it, so the
    // caller's array stays unchanged.
    QByteArray data = aData;
    if (aEncrypt)
        addPadding(data, aMode, aPadding);
    engine.Process(reinterpret_cast<quint8 *>(data.data()), data.size());
    if (!aEncrypt)
        removePadding(data, aPadding);
    return data;
}

bool DesCryptStream(bool aEncrypt, QIODevice *aSource, QIODevice *aDest, const TDesProgress &aOnRead,
                    const TDesProgress &aOnWrite, int aMode, int aPadding, const QByteArray &aIV,
                    const QByteArray &aKey, qint64 aCount, int aSegment)
{
    if (!aSource)
        throw EDesError("Error: InStream is nil.");
    if (!aDest)
        throw EDesError("Error: OutStream is nil.");
    checkPadding(aPadding);
    Engine engine(aEncrypt, aMode, aIV, aKey, aSegment);
    // A count of 0 means the whole source from its start, wherever it stands. Any other count
    // reads from the current position and is cut to what is left.
    if (aCount == 0) {
        if (!aSource->seek(0))
            throw EStreamError("Stream read error");
        aCount = aSource->size();
    } else {
        aCount = std::min(aCount, aSource->size() - aSource->pos());
    }
    QByteArray data = aSource->read(std::max<qint64>(aCount, 0));
    if (data.size() != std::max<qint64>(aCount, 0))
        throw EStreamError("Stream read error");
    if (aEncrypt)
        addPadding(data, aMode, aPadding);

    // Pieces of whole blocks and whole segments, so the register carries over unchanged.
    const qint64 piece = 8 * engine.Segment() * 4096;
    // With a segment of 3 a piece is 98,304 bytes, which is 12,288 blocks and also 32,768
    // segments.
    auto *p = reinterpret_cast<quint8 *>(data.data());
    for (qint64 done = 0; done < data.size();) {
        const qint64 n = std::min(piece, data.size() - done);
        engine.Process(p + done, n);
        done += n;
        // Stopping here leaves aDest untouched, since writing begins only after all data has been
        // processed.
        if (aOnRead && !aOnRead(done, data.size()))
            return false;
    }
    // Has to wait for the last piece, as the count stands in the final byte of the whole message.
    if (!aEncrypt)
        removePadding(data, aPadding);
    for (qint64 done = 0; done < data.size();) {
        const qint64 n = std::min(piece, data.size() - done);
        writeAll(*aDest, data.constData() + done, n);
        done += n;
        // A stop here leaves the pieces written so far in aDest. The size reported is the one
        // after padding was added or removed.
        if (aOnWrite && !aOnWrite(done, data.size()))
            return false;
    }
    return true;
}

} // namespace vantora
