#include "emulator/SelfSignedCert.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace fakecloud {

namespace {

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

void freeBio(BIO* bio)
{
    BIO_free(bio);
}
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, freeBio>>;

std::string bioText(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
}

bool addExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

bool addName(X509_NAME* name, const char* field, const std::string& value)
{
    return X509_NAME_add_entry_by_txt(name, field, MBSTRING_ASC, reinterpret_cast<const unsigned char*>(value.c_str()),
                                      -1, -1, 0) == 1;
}

} // namespace

PemPair makeCertificate(const CertificateSpec& spec)
{
    KeyPtr key(EVP_RSA_gen(2048));
    CertPtr cert(X509_new());
    if (!key || !cert)
        return {};

    CertPtr issuerCert;
    KeyPtr issuerKey;
    if (spec.issuer) {
        BioPtr certBio(BIO_new_mem_buf(spec.issuer->certPem.data(), int(spec.issuer->certPem.size())));
        BioPtr keyBio(BIO_new_mem_buf(spec.issuer->keyPem.data(), int(spec.issuer->keyPem.size())));
        if (certBio && keyBio) {
            issuerCert.reset(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
            issuerKey.reset(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
        }
        if (!issuerCert || !issuerKey)
            return {};
    }
    X509* signer = spec.issuer ? issuerCert.get() : cert.get();
    EVP_PKEY* signerKey = spec.issuer ? issuerKey.get() : key.get();

    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return {};
    serial[0] &= 0x7f;  // a positive serial number
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    const bool serialOk = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get())) != nullptr;
    BN_free(bn);
    if (!serialOk)
        return {};

    X509_set_version(cert.get(), 2);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());

    X509_NAME* name = X509_get_subject_name(cert.get());
    if (!addName(name, "O", "fakecloud") || !addName(name, "CN", spec.commonName) ||
        X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) != 1)
        return {};

    if ((!spec.basicConstraints.empty() &&
         !addExtension(cert.get(), signer, NID_basic_constraints, spec.basicConstraints)) ||
        !addExtension(cert.get(), signer, NID_subject_key_identifier, "hash") ||
        !addExtension(cert.get(), signer, NID_subject_alt_name, spec.altNames))
        return {};

    if (X509_sign(cert.get(), signerKey, EVP_sha256()) <= 0)
        return {};

    BioPtr certBio(BIO_new(BIO_s_mem()));
    BioPtr keyBio(BIO_new(BIO_s_mem()));
    if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), cert.get()) != 1 ||
        PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    return {bioText(certBio.get()), bioText(keyBio.get())};
}

PemPair makeSelfSignedCertificate()
{
    return makeCertificate({});
}

} // namespace fakecloud
