#pragma once
// A throw-away TLS identity for tests: a fresh key and a self-signed certificate for
// the given names, written as PEM files that live as long as the object. Pass
// certFile() to a client as its only trusted CA and to TestHttpServer to serve HTTPS.

#include <string>
#include <vector>

namespace sb::test {

class TestCertificate {
public:
    // subjectAltNames in OpenSSL's form, e.g. "DNS:localhost", "IP:127.0.0.1".
    // Throws std::runtime_error if the files cannot be made.
    explicit TestCertificate(std::vector<std::string> subjectAltNames = {"DNS:localhost", "IP:127.0.0.1"});
    ~TestCertificate();
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    const std::string& certFile() const { return m_certFile; }  // PEM certificate
    const std::string& keyFile() const { return m_keyFile; }    // PEM private key, unencrypted

private:
    std::string m_certFile;
    std::string m_keyFile;
};

}  // namespace sb::test
