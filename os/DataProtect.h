#pragma once
#include <QByteArray>
#include <QString>

namespace os {

// Protects byte blocks for the current user, standing in for the system's per-user data
// protection: AES-256-GCM with a random key kept in a key file of mode 0600 in the user's
// configuration folder, made on the first protection. A damaged key file (wrong length, not a
// file) is moved aside under a name with the time and replaced by a new key, with one error line;
// what the old key protected then no longer reads.
//
// Blob: version byte 1 | 12-byte nonce | ciphertext | 16-byte tag; the version byte is
// authenticated too. Stored text form: "{dp1}" + Base64 of the blob, so a value stored earlier in
// a plain form (which never starts with "{") can be told apart.
class DataProtector
{
public:
    DataProtector(); // the key file of the current user
    explicit DataProtector(QString aKeyFile);
    virtual ~DataProtector() = default;

    static QString DefaultKeyFile(); // UserConfigDir() + "dataprotect.key"
    const QString &KeyFile() const { return FKeyFile; }

    virtual bool Protect(const QByteArray &aPlain, QByteArray &aBlob, QString &aErro) const;
    // False for a blob of another key, a damaged or tampered blob, or a missing key file.
    virtual bool Unprotect(const QByteArray &aBlob, QByteArray &aPlain, QString &aErro) const;

    static bool IsProtectedText(const QString &aStored);
    bool ProtectText(const QByteArray &aPlain, QString &aStored, QString &aErro) const;
    // False for a text that is not of the protected form, or as Unprotect.
    bool UnprotectText(const QString &aStored, QByteArray &aPlain, QString &aErro) const;

private:
    QString FKeyFile;
};

} // namespace os
