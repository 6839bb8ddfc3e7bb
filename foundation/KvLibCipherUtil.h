#pragma once
#include <QString>

namespace vantora {

// The part of TkvLib that holds ciphers, digests and encodings; use it through TkvLib.
// None of them raises: a failure is a detail log line and an empty result.
class TkvLibCipher
{
public:
    TkvLibCipher() = delete;

    // DesDecryptFromBase64 / DesEncryptToBase64.
    static QString DESDecrypt(const QString &aData, const QString &aKey);
    static QString DESEncrypt(const QString &aData, const QString &aKey);
    // 128-bit AES in ECB with zero fill, hexadecimal ciphertext; line breaks as LF.
    static QString AESEncrypt(const QString &aData, const QString &aKey);
    static QString AESDecrypt(const QString &aData, const QString &aKey);

    // Through the cipher library with the key of the setting KvAlgKey. Texts that do not fit the
    // library's 20480-byte buffers give an empty result.
    static QString GetKvDecrypt(const QString &aData);
    static QString GetKvEncrypt(const QString &aData);

    // Digests of the UTF-8 bytes, lower-case hexadecimal.
    static QString GetMd5(const QString &aSrc);
    static QString GetHMd5(const QString &aSrc, const QString &aKey);
    static QString StrSha1(const QString &aSrc);
    static QString StrSha2(const QString &aSrc);

    // The scrambler, keyed by the setting XorKey (ten letters).
    static QString StrToXOR(const QString &aData);
    static QString StrFoXOR(const QString &aData);

    // A cipher setting: the section CipherSection of the client's configuration file, else of
    // its default file beside it (the configuration file's name with ".default.ini" in place of
    // ".ini", shipped with the program).
    static QString CipherSetting(const QString &aName);
    static QString CipherDefaultsFileName();
    static const QString CipherSection; // "Cipher"
};

} // namespace vantora
