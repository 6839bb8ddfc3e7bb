#pragma once
#include <QString>
#include <QTemporaryDir>
#include <mutex>

namespace testsupport {

// A certificate authority made when the tests run, with its files (PEM) in a temporary folder:
// the CA certificate, a server certificate for 127.0.0.1 and localhost signed by it, a client
// certificate signed by it, and a self-signed server certificate for the same names that no
// client should accept.
class TestCA
{
public:
    TestCA();
    ~TestCA();
    TestCA(const TestCA &) = delete;
    TestCA &operator=(const TestCA &) = delete;

    // One authority for the whole test run, made at its first use.
    static const TestCA &Shared();

    QString CAFile() const { return File("ca.pem"); }
    QString ServerCertFile() const { return File("server.pem"); }
    QString ServerKeyFile() const { return File("server.key"); }
    QString ClientCertFile() const { return File("client.pem"); }
    QString ClientKeyFile() const { return File("client.key"); }
    QString SelfSignedCertFile() const { return File("selfsigned.pem"); }
    QString SelfSignedKeyFile() const { return File("selfsigned.key"); }
    // A bundle of the size of a system's CA store: 150 authorities (RSA 2048, as most roots are),
    // the test CA among them. Made at its first use.
    QString CABundleFile() const;
    static constexpr int BundleSize = 150;

private:
    QString File(const char *aName) const { return FDir.filePath(QString::fromLatin1(aName)); }
    QTemporaryDir FDir;
    mutable std::once_flag FBundleOnce;
};

} // namespace testsupport
