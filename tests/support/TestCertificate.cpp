/*
 * Builds a P-256 key and a certificate signed with that same key, then writes both as PEM files to
 * the temporary folder, where they stay until the destructor removes them. The order of the steps
 * matters: the subject is filled before it is copied as issuer, and signing comes after every
 * field and extension because the signature covers them. A step checked by require throws when it
 * fails.
 */
#include "tests/support/TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace sb::test {

namespace {

// One deleter for every handle used here, so a throw midway releases them. unique_ptr skips it for
// null, so fclose never gets a null file.
struct Free {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
    void operator()(std::FILE* p) const { std::fclose(p); }
};

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("TestCertificate: ") + what);
}

// The process id separates test programs running side by side, and the counter separates files
// within one.
std::string uniquePath(const char* suffix) {
    static std::atomic<int> counter{0};
    const auto dir = std::filesystem::temp_directory_path();
    return (dir / ("sb-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + suffix)).string();
}

}  // namespace

TestCertificate::TestCertificate(std::vector<std::string> subjectAltNames) {
    std::unique_ptr<EVP_PKEY, Free> key(EVP_EC_gen("P-256"));
    require(key != nullptr, "could not make a key");

    std::unique_ptr<X509, Free> cert(X509_new());
    require(cert != nullptr, "could not make a certificate");
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Starts a minute in the past, so the certificate is already valid when first used.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 60 * 60);
    X509_set_pubkey(cert.get(), key.get());
    // Points into the certificate, which keeps ownership, so it is not freed here.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("sunbun test"),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);

    std::string altNames;
    for (const auto& n : subjectAltNames) altNames += (altNames.empty() ? "" : ",") + n;
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, altNames},
                                     std::pair{NID_basic_constraints, std::string("critical,CA:TRUE")}}) {
        // With no names given, the alternative-name extension is left out.
        if (value.empty()) continue;
        std::unique_ptr<X509_EXTENSION, Free> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
        require(ext != nullptr, "bad certificate extension");
        // The certificate takes a copy, so ext still frees its own.
        X509_add_ext(cert.get(), ext.get(), -1);
    }
    require(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "could not sign the certificate");

    m_certFile = uniquePath("-cert.pem");
    m_keyFile = uniquePath("-key.pem");
    // Both files are flushed and closed as these pointers go out of scope, before the caller can
    // use the paths.
    std::unique_ptr<std::FILE, Free> certOut(std::fopen(m_certFile.c_str(), "w"));
    std::unique_ptr<std::FILE, Free> keyOut(std::fopen(m_keyFile.c_str(), "w"));
    require(certOut && keyOut, "could not write the PEM files");
    require(PEM_write_X509(certOut.get(), cert.get()) == 1, "could not write the certificate");
    require(PEM_write_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
            "could not write the key");
}

TestCertificate::~TestCertificate() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(m_certFile, ignored);
    std::filesystem::remove(m_keyFile, ignored);
}

}  // namespace sb::test
