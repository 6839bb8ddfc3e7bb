/*
 * Makes keys and certificates with OpenSSL and leaves them as PEM files in a temporary folder. The
 * constructor creates the authority first, because its key signs the server and client
 * certificates, and then a server certificate that signs itself. The keys live in memory only
 * while it runs; afterwards the files are all that is used. The large bundle is put off until
 * someone asks for it. Failed checks throw, so a test stops there and not later in a handshake.
 */
#include "tests/support/TestCA.h"

#include <QFile>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace testsupport {

namespace {

struct TKeyFree
{
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct TCertFree
{
    void operator()(X509 *x) const { X509_free(x); }
};
using TKey = std::unique_ptr<EVP_PKEY, TKeyFree>;
using TCert = std::unique_ptr<X509, TCertFree>;

void Check(bool aOk, const char *aWhat)
{
    if (!aOk)
        throw std::runtime_error(std::string("test CA: ") + aWhat);
}

TKey MakeKey()
{
    // P-256 keys are made in microseconds, so every run gets fresh ones.
    TKey key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key");
    return key;
}

// aIssuer is needed for values taken from the issuer, such as the authority key identifier; for a
// self-signed certificate it is aCert itself.
void AddExt(X509 *aCert, X509 *aIssuer, int aNid, const char *aValue)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, aIssuer, aCert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, aNid, aValue);
    Check(ext != nullptr, "extension");
    // The certificate takes a copy, so the extension is still ours to free.
    X509_add_ext(aCert, ext, -1);
    X509_EXTENSION_free(ext);
}

enum class TUse { CA, Server, Client };

// aIssuer/aIssuerKey null: self-signed.
TCert MakeCert(EVP_PKEY *aKey, const char *aCommonName, TUse aUse, X509 *aIssuer, EVP_PKEY *aIssuerKey, long aSerial)
{
    TCert cert(X509_new());
    X509 *x = cert.get();
    // The field counts from zero: 2 means X.509 version 3, the one that has extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), aSerial);
    // Valid from one hour ago to seven days ahead, so a clock slightly behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 7L * 24 * 3600);
    X509_set_pubkey(x, aKey);
    X509_NAME *name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Vantora tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(aCommonName), -1, -1,
                               0);
    // A self-signed certificate is its own issuer, so its subject name has to be filled in before
    // it is copied as the issuer name.
    X509 *issuer = aIssuer ? aIssuer : x;
    X509_set_issuer_name(x, X509_get_subject_name(issuer));
    // The order matters for a self-signed certificate. The subject identifier is a hash of the
    // public key set above, and the authority identifier is then copied from the issuer, which is
    // this same certificate.
    AddExt(x, issuer, NID_subject_key_identifier, "hash");
    AddExt(x, issuer, NID_authority_key_identifier, "keyid:always");
    switch (aUse) {
    case TUse::CA:
        AddExt(x, issuer, NID_basic_constraints, "critical,CA:TRUE");
        AddExt(x, issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
        break;
    case TUse::Server:
        AddExt(x, issuer, NID_basic_constraints, "critical,CA:FALSE");
        AddExt(x, issuer, NID_key_usage, "critical,digitalSignature");
        AddExt(x, issuer, NID_ext_key_usage, "serverAuth");
        // Clients match the address or host name they connect to against these entries, so both
        // ways of naming the local machine work.
        AddExt(x, issuer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        break;
    case TUse::Client:
        AddExt(x, issuer, NID_basic_constraints, "critical,CA:FALSE");
        AddExt(x, issuer, NID_key_usage, "critical,digitalSignature");
        AddExt(x, issuer, NID_ext_key_usage, "clientAuth");
        break;
    }
    // Signing comes last because the signature covers everything set before it.
    Check(X509_sign(x, aIssuerKey ? aIssuerKey : aKey, EVP_sha256()) > 0, "sign");
    return cert;
}

// Writes the certificate if there is one, otherwise the key, which is stored without a password.
// An existing file is replaced.
void WritePem(const QString &aPath, X509 *aCert, EVP_PKEY *aKey)
{
    BIO *bio = BIO_new_file(QFile::encodeName(aPath).constData(), "w");
    Check(bio != nullptr, "file");
    const bool ok = aCert ? PEM_write_bio_X509(bio, aCert) == 1
                          : PEM_write_bio_PrivateKey(bio, aKey, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // Freed before the check, since a throw would otherwise leave the file open.
    BIO_free(bio);
    Check(ok, "write");
}

void AppendPem(const QString &aPath, X509 *aCert)
{
    BIO *bio = BIO_new_file(QFile::encodeName(aPath).constData(), "a");
    Check(bio != nullptr, "file");
    const bool ok = PEM_write_bio_X509(bio, aCert) == 1;
    BIO_free(bio);
    Check(ok, "write");
}

} // namespace

QString TestCA::CABundleFile() const
{
    const QString bundle = File("bundle.pem");
    std::call_once(FBundleOnce, [&] {
        // If an earlier attempt threw, call_once runs this again. AppendPem would then add to the
        // half-written file, so it is removed first.
        QFile::remove(bundle);
        // One key serves all the other authorities: only the size and parsing of the store matter.
        const TKey key(EVP_RSA_gen(2048));
        Check(key != nullptr, "key");
        // The loop makes 149 authorities, and the test CA brings the bundle to 150.
        for (int i = 1; i < BundleSize; ++i) {
            const std::string name = "Vantora Bundle Root " + std::to_string(i);
            const TCert cert = MakeCert(key.get(), name.c_str(), TUse::CA, nullptr, nullptr, 100 + i);
            AppendPem(bundle, cert.get());
            // Puts the test CA in the middle, after 75 others. It is read back from its file
            // because the constructor did not keep it.
            if (i == BundleSize / 2) {
                BIO *bio = BIO_new_file(QFile::encodeName(CAFile()).constData(), "r");
                Check(bio != nullptr, "file");
                const TCert ca(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
                BIO_free(bio);
                Check(ca != nullptr, "read");
                AppendPem(bundle, ca.get());
            }
        }
    });
    return bundle;
}

TestCA::TestCA()
{
    // Every path below lies in this folder, so nothing can be written without it.
    Check(FDir.isValid(), "folder");
    const TKey caKey = MakeKey();
    const TCert ca = MakeCert(caKey.get(), "Vantora Test CA", TUse::CA, nullptr, nullptr, 1);
    WritePem(CAFile(), ca.get(), nullptr);

    const TKey serverKey = MakeKey();
    const TCert server = MakeCert(serverKey.get(), "127.0.0.1", TUse::Server, ca.get(), caKey.get(), 2);
    WritePem(ServerCertFile(), server.get(), nullptr);
    WritePem(ServerKeyFile(), nullptr, serverKey.get());

    const TKey clientKey = MakeKey();
    const TCert client = MakeCert(clientKey.get(), "Vantora Test Client", TUse::Client, ca.get(), caKey.get(), 3);
    WritePem(ClientCertFile(), client.get(), nullptr);
    WritePem(ClientKeyFile(), nullptr, clientKey.get());

    // It has the server's names and usage but no link to the CA, so trusting the CA does not make
    // it acceptable.
    const TKey selfKey = MakeKey();
    const TCert self = MakeCert(selfKey.get(), "127.0.0.1", TUse::Server, nullptr, nullptr, 4);
    WritePem(SelfSignedCertFile(), self.get(), nullptr);
    WritePem(SelfSignedKeyFile(), nullptr, selfKey.get());
}

TestCA::~TestCA() = default;

const TestCA &TestCA::Shared()
{
    // Created once even if several threads ask at the same time, and destroyed at the end of the
    // program, when the folder is removed too.
    static const TestCA ca;
    return ca;
}

} // namespace testsupport
