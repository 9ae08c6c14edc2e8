/*
 * Builds P-256 keys and X.509 certificates with OpenSSL and writes each as a pair of PEM files.
 * Create makes a self-signed CA certificate. CreateSigned reads an issuer's two PEM files back and
 * signs a new certificate with that key. Both go through Make, which returns an empty
 * CTestCertificate when any OpenSSL or file step fails, so IsValid reports the failure. The
 * unique_ptr deleters free the OpenSSL objects on every return path.
 */
#include "tests/support/TestCertificate.h"

#include <QDir>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Lets unique_ptr call an OpenSSL free function, fixed at compile time, in place of delete.
template <typename T, void (*Free)(T*)> struct Deleter
{
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;

// Opens the file, hands it to the PEM writer and closes it. Returns true only when the writer
// returns 1 and the close, which flushes, also succeeds.
bool WritePem(const QString& strPath, const std::function<int(FILE*)>& write)
{
    FILE* pFile = std::fopen(QFile::encodeName(strPath).constData(), "w");
    if (!pFile)
        return false;
    const bool bOk = write(pFile) == 1;
    return std::fclose(pFile) == 0 && bOk;
}

bool AddExtension(X509* pCertificate, X509* pIssuer, int nNid, const char* pValue)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The issuer is given to the context for extensions that refer to it; in the self-signed case
    // the certificate is passed as its own issuer.
    X509V3_set_ctx(&context, pIssuer, pCertificate, nullptr, nullptr, 0);
    X509_EXTENSION* pExtension = X509V3_EXT_conf_nid(nullptr, &context, nNid, pValue);
    if (!pExtension)
        return false;
    const bool bOk = X509_add_ext(pCertificate, pExtension, -1) == 1;
    X509_EXTENSION_free(pExtension);
    return bOk;
}

// Returns the object the PEM reader parsed, or null when the file does not open or does not parse;
// the caller frees it. No password callback or data is passed.
template <typename T> T* ReadPem(const QString& strPath, T* (*read)(FILE*, T**, pem_password_cb*, void*))
{
    FILE* pFile = std::fopen(QFile::encodeName(strPath).constData(), "r");
    if (!pFile)
        return nullptr;
    T* pObject = read(pFile, nullptr, nullptr, nullptr);
    std::fclose(pFile);
    return pObject;
}

// A certificate for the name and 127.0.0.1 on a new key, signed by the issuer (by itself without
// one), written under the two file names.
CTestCertificate Make(const QString& strFolder, const QString& strCommonName, X509* pIssuer,
                      EVP_PKEY* pIssuerKey, long nSerial, const QString& strPrefix)
{
    KeyPtr pKey(EVP_EC_gen("P-256"));
    CertPtr pCertificate(X509_new());
    if (!pKey || !pCertificate)
        return {};
    X509* pCert = pCertificate.get();
    // The value 2 means X.509 version 3, the version that carries extensions.
    X509_set_version(pCert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(pCert), nSerial);
    // Valid from an hour back until 24 hours on.
    X509_gmtime_adj(X509_getm_notBefore(pCert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(pCert), 24 * 3600);
    X509_set_pubkey(pCert, pKey.get());
    X509_NAME* pName = X509_get_subject_name(pCert);
    const QByteArray strCommon = strCommonName.toUtf8();
    X509_NAME_add_entry_by_txt(pName, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(strCommon.constData()), -1, -1, 0);
    // Without an issuer the certificate names itself as issuer and signs with its own key.
    X509* pSigner = pIssuer ? pIssuer : pCert;
    X509_set_issuer_name(pCert, X509_get_subject_name(pSigner));
    const QByteArray strAltNames = "DNS:" + strCommon + ",IP:127.0.0.1";
    if (!AddExtension(pCert, pSigner, NID_subject_alt_name, strAltNames.constData()) ||
        !AddExtension(pCert, pSigner, NID_basic_constraints,
                      pIssuer ? "critical,CA:FALSE" : "critical,CA:TRUE") ||
        X509_sign(pCert, pIssuerKey ? pIssuerKey : pKey.get(), EVP_sha256()) == 0)
        return {};

    CTestCertificate result;
    result.strCertificateFile = QDir(strFolder).filePath(strPrefix + QStringLiteral("-cert.pem"));
    result.strKeyFile = QDir(strFolder).filePath(strPrefix + QStringLiteral("-key.pem"));
    if (!WritePem(result.strCertificateFile, [&](FILE* p) { return PEM_write_X509(p, pCert); }) ||
        !WritePem(result.strKeyFile, [&](FILE* p) {
            return PEM_write_PrivateKey(p, pKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
        }))
        return {};
    return result;
}

} // namespace

CTestCertificate CTestCertificate::Create(const QString& strFolder, const QString& strCommonName)
{
    return Make(strFolder, strCommonName, nullptr, nullptr, 1, QStringLiteral("test"));
}

CTestCertificate CTestCertificate::CreateSigned(const QString& strFolder, const CTestCertificate& issuer,
                                                const QString& strCommonName)
{
    // The issuer is read back from its files, so any certificate pair written by Create will do,
    // not only one made in this process.
    const CertPtr pIssuer(ReadPem<X509>(issuer.strCertificateFile, PEM_read_X509));
    const KeyPtr pIssuerKey(ReadPem<EVP_PKEY>(issuer.strKeyFile, PEM_read_PrivateKey));
    if (!pIssuer || !pIssuerKey)
        return {};
    // Serial 2 and the prefix "signed" keep this certificate apart from its issuer, even in the
    // same folder.
    return Make(strFolder, strCommonName, pIssuer.get(), pIssuerKey.get(), 2, QStringLiteral("signed"));
}
