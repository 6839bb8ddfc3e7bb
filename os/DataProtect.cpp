/*
 * Protects small pieces of data with AES-256-GCM under a random key kept in a file of the user's.
 * Protect creates the key file on first use, and both directions replace a damaged one, after
 * which older blobs stay unreadable. The text methods wrap the binary ones in a prefix and Base64.
 * The key is read from the file on each call and wiped afterwards, so the file is the only state
 * that calls, threads and processes share.
 */
#include "os/DataProtect.h"

#include "os/Log.h"
#include "os/Paths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {

constexpr int kKeyLen = 32;
constexpr int kNonceLen = 12;
constexpr int kTagLen = 16;
// First byte of each blob. It is authenticated with the data, so changing it makes the tag fail.
constexpr char kVersion = 1;
// Marks a stored string as protected, which lets callers tell it from one that is not.
const QString kTextPrefix = QStringLiteral("{dp1}");

// The key in memory, wiped when it goes.
struct Key
{
    unsigned char B[kKeyLen] = {};
    ~Key() { OPENSSL_cleanse(B, sizeof(B)); }
};

QString sysError(const QString &aWhat)
{
    return aWhat + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// The states lead to different actions: a missing key may be created and a damaged one replaced,
// but an unreadable one is left alone, since it may be intact.
enum class KeyState { Ok, Missing, Damaged, Unreadable };

KeyState readKey(const QString &aFile, Key &aKey, QString &aErro)
{
    const QByteArray name = QFile::encodeName(aFile);
    // With O_NOFOLLOW a symbolic link under this name fails to open and counts as unreadable, not
    // as missing.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // Taken first, because building the message may change errno.
        const bool missing = errno == ENOENT;
        aErro = sysError(QStringLiteral("cannot open the data protection key ") + aFile);
        return missing ? KeyState::Missing : KeyState::Unreadable;
    }
    struct stat st
    {
    };
    ssize_t n = -1;
    // Checking the open descriptor ensures that the file examined is the file read. On a wrong
    // type or size n stays -1, which is reported as damage below; a key of 31 or 33 bytes ends
    // that way.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == kKeyLen) {
        // Mode 0644, for example, leaves 044 under this mask and is narrowed to 0600.
        if ((st.st_mode & 077) != 0)
            ::fchmod(fd, 0600); // it holds the user's key: nobody else may read it
        n = ::read(fd, aKey.B, kKeyLen);
    }
    ::close(fd);
    if (n != kKeyLen) {
        aErro = QStringLiteral("the data protection key ") + aFile + QStringLiteral(" is damaged");
        return KeyState::Damaged;
    }
    return KeyState::Ok;
}

// Made under a temporary name and linked into place, so two first users never end up with
// different keys and nobody reads half a key.
bool createKey(const QString &aFile, QString &aErro)
{
    Key key;
    if (RAND_bytes(key.B, kKeyLen) != 1) {
        aErro = QStringLiteral("no random bytes for the data protection key");
        return false;
    }
    unsigned char suffix[8];
    RAND_bytes(suffix, sizeof(suffix));
    // The temporary file lies beside the key because a hard link cannot cross file systems.
    const QString tmp =
        aFile + QStringLiteral(".tmp") + QString::fromLatin1(QByteArray(reinterpret_cast<char *>(suffix), 8).toHex());
    const QByteArray tmpName = QFile::encodeName(tmp);
    // O_EXCL refuses a name already in use, and the mode keeps others out from the moment the file
    // exists.
    const int fd = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        aErro = sysError(QStringLiteral("cannot create the data protection key ") + aFile);
        return false;
    }
    // The bytes are flushed before the key gets its final name, so that name should not lead to an
    // incomplete key after a crash.
    const bool written = ::write(fd, key.B, kKeyLen) == kKeyLen && ::fsync(fd) == 0;
    ::close(fd);
    // link fails if the name is taken, where rename would overwrite the other process's key.
    // Success therefore does not mean that this function's key is the one in use; callers must
    // read the file again.
    const bool linked = written && (::link(tmpName.constData(), QFile::encodeName(aFile).constData()) == 0 ||
                                    errno == EEXIST); // another process was first: its key holds
    // unlink may overwrite errno, which the message below needs.
    const int linkErrno = errno;
    ::unlink(tmpName.constData());
    if (!linked) {
        errno = linkErrno;
        aErro = sysError(QStringLiteral("cannot write the data protection key ") + aFile);
        return false;
    }
    return true;
}

// A damaged key would refuse every later protection for good. It is moved aside under a name with
// the time (so support can still look at it) and a new key takes its place; what the old key
// protected can no longer be read, so the user is asked for it again.
bool replaceDamagedKey(const QString &aFile, QString &aErro)
{
    // One lock for all DataProtector objects of the process. Without it a second thread could move
    // the first one's new key aside.
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    Key probe;
    QString why;
    // Looks again under the lock. True here means only that no damaged key was found, so the
    // caller still has to read the key.
    if (readKey(aFile, probe, why) != KeyState::Damaged)
        return true; // another thread was first
    const QString stem =
        aFile + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    // exists() follows links and is false for a dangling one, hence the second test; rename would
    // replace whatever has that name. A second damaged key within the same second gets the ending
    // "-2".
    for (int i = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++i)
        aside = stem + QLatin1Char('-') + QString::number(i);
    if (::rename(QFile::encodeName(aFile).constData(), QFile::encodeName(aside).constData()) != 0) {
        aErro =
            sysError(QStringLiteral("cannot move the damaged data protection key ") + aFile + QStringLiteral(" aside"));
        LogError(aErro);
        return false;
    }
    const bool made = createKey(aFile, aErro);
    // Logged even when a new key was made, as this entry tells why older values stopped opening.
    LogError(QStringLiteral("the data protection key ") + aFile + QStringLiteral(" was damaged; moved it to ") + aside +
             (made ? QStringLiteral(" and made a new key: values protected with the old key can no longer be read")
                   : QStringLiteral(", but no new key could be made: ") + aErro));
    return made;
}

struct Ctx
{
    EVP_CIPHER_CTX *C = EVP_CIPHER_CTX_new();
    ~Ctx() { EVP_CIPHER_CTX_free(C); }
};

} // namespace

DataProtector::DataProtector()
    : FKeyFile(DefaultKeyFile())
{}

// Only the name is stored. The file is opened on each call, so a replaced key takes effect without
// a new object.
DataProtector::DataProtector(QString aKeyFile)
    : FKeyFile(std::move(aKeyFile))
{}

QString DataProtector::DefaultKeyFile()
{
    return UserConfigDir() + QStringLiteral("dataprotect.key");
}

// On failure aBlob is empty and aErro holds the reason. On success aErro may still hold text,
// since a first read that finds no key fills it before the key is created.
bool DataProtector::Protect(const QByteArray &aPlain, QByteArray &aBlob, QString &aErro) const
{
    aBlob.clear();
    Key key;
    KeyState state = readKey(FKeyFile, key, aErro);
    if (state == KeyState::Missing && !createKey(FKeyFile, aErro))
        return false;
    if (state == KeyState::Damaged && !replaceDamagedKey(FKeyFile, aErro))
        return false;
    // After a creation or replacement the key comes from the file, not from memory, because
    // another process may have put its own there first.
    if (state != KeyState::Ok && readKey(FKeyFile, key, aErro) != KeyState::Ok)
        return false;
    // Layout: version (1), nonce (12), ciphertext, tag (16). Ten bytes of plaintext make a blob of
    // 39.
    QByteArray blob(1 + kNonceLen + aPlain.size() + kTagLen, '\0');
    auto *b = reinterpret_cast<unsigned char *>(blob.data());
    b[0] = kVersion;
    // Each blob needs a fresh nonce: repeating one under the same key breaks GCM's protection.
    if (RAND_bytes(b + 1, kNonceLen) != 1) {
        aErro = QStringLiteral("no random bytes for the nonce");
        return false;
    }
    Ctx ctx;
    int n = 0;
    int fin = 0;
    unsigned char *ct = b + 1 + kNonceLen;
    // The update without an output buffer feeds in the version byte as associated data. It has to
    // precede the plaintext, and Unprotect must feed in the same byte or the tag will not match.
    if (!ctx.C || EVP_EncryptInit_ex(ctx.C, EVP_aes_256_gcm(), nullptr, key.B, b + 1) != 1 ||
        EVP_EncryptUpdate(ctx.C, nullptr, &n, b, 1) != 1 ||
        EVP_EncryptUpdate(ctx.C, ct, &n, reinterpret_cast<const unsigned char *>(aPlain.constData()),
                          static_cast<int>(aPlain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.C, ct + n, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.C, EVP_CTRL_GCM_GET_TAG, kTagLen, ct + aPlain.size()) != 1) {
        aErro = QStringLiteral("data protection failed");
        return false;
    }
    aBlob = std::move(blob);
    return true;
}

bool DataProtector::Unprotect(const QByteArray &aBlob, QByteArray &aPlain, QString &aErro) const
{
    aPlain.clear();
    // The smallest blob, for an empty plaintext, is 29 bytes. Testing the size first keeps the
    // version read in bounds and the length below from going negative.
    if (aBlob.size() < 1 + kNonceLen + kTagLen || aBlob[0] != kVersion) {
        aErro = QStringLiteral("not a protected data block");
        return false;
    }
    Key key;
    switch (readKey(FKeyFile, key, aErro)) {
    case KeyState::Ok:
        break;
    case KeyState::Damaged:
        // The call fails even after a successful replacement, as the new key cannot open this
        // blob; the gain is that later Protect calls work. If replacing fails, aErro keeps that
        // reason.
        if (replaceDamagedKey(FKeyFile, aErro))
            aErro = QStringLiteral("the data protection key was damaged and has been replaced");
        return false;
    // A missing key is not created here, since a new one could not open an existing blob.
    default:
        return false;
    }
    const auto *b = reinterpret_cast<const unsigned char *>(aBlob.constData());
    const int len = static_cast<int>(aBlob.size()) - 1 - kNonceLen - kTagLen;
    const unsigned char *ct = b + 1 + kNonceLen;
    QByteArray plain(len, '\0');
    auto *p = reinterpret_cast<unsigned char *>(plain.data());
    Ctx ctx;
    int n = 0;
    int fin = 0;
    // Mirrors the order in Protect: version byte, then ciphertext. The expected tag must be set
    // before the final call, which compares it.
    const bool ok =
        ctx.C && EVP_DecryptInit_ex(ctx.C, EVP_aes_256_gcm(), nullptr, key.B, b + 1) == 1 &&
        EVP_DecryptUpdate(ctx.C, nullptr, &n, b, 1) == 1 && EVP_DecryptUpdate(ctx.C, p, &n, ct, len) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.C, EVP_CTRL_GCM_SET_TAG, kTagLen, const_cast<unsigned char *>(ct + len)) == 1 &&
        EVP_DecryptFinal_ex(ctx.C, p + n, &fin) == 1;
    if (!ok) {
        // These bytes were deciphered but failed verification, so they are wiped and aPlain stays
        // empty.
        OPENSSL_cleanse(plain.data(), static_cast<size_t>(plain.size()));
        aErro = QStringLiteral("the protected data is damaged or belongs to another key");
        return false;
    }
    aPlain = std::move(plain);
    return true;
}

bool DataProtector::IsProtectedText(const QString &aStored)
{
    // Tests the prefix only; whether the rest decodes is found out in UnprotectText.
    return aStored.startsWith(kTextPrefix);
}

bool DataProtector::ProtectText(const QByteArray &aPlain, QString &aStored, QString &aErro) const
{
    QByteArray blob;
    if (!Protect(aPlain, blob, aErro)) {
        aStored.clear();
        return false;
    }
    // Ten bytes of plaintext give a 39-byte blob, 52 Base64 characters and, with the prefix, a
    // text of 57.
    aStored = kTextPrefix + QString::fromLatin1(blob.toBase64());
    return true;
}

bool DataProtector::UnprotectText(const QString &aStored, QByteArray &aPlain, QString &aErro) const
{
    aPlain.clear();
    if (!IsProtectedText(aStored)) {
        aErro = QStringLiteral("not a protected text");
        return false;
    }
    // Without the abort option Qt skips invalid characters; with it a damaged text is refused
    // here. Characters outside Latin-1 turn into "?", which is not Base64 and is refused too.
    auto blob = QByteArray::fromBase64Encoding(aStored.mid(kTextPrefix.size()).toLatin1(),
                                               QByteArray::AbortOnBase64DecodingErrors);
    if (!blob) {
        aErro = QStringLiteral("not a protected text");
        return false;
    }
    return Unprotect(*blob, aPlain, aErro);
}

} // namespace os
