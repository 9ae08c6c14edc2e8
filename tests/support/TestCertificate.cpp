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

template <typename T, void (*Free)(T*)> struct Deleter
{
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;

bool WritePem(const QString& strPath, const std::function<int(FILE*)>& write)
{
    FILE* pFile = std::fopen(QFile::encodeName(strPath).constData(), "w");
    if (!pFile)
        return false;
    const bool bOk = write(pFile) == 1;
    return std::fclose(pFile) == 0 && bOk;
}

bool AddExtension(X509* pCertificate, int nNid, const char* pValue)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, pCertificate, pCertificate, nullptr, nullptr, 0);
    X509_EXTENSION* pExtension = X509V3_EXT_conf_nid(nullptr, &context, nNid, pValue);
    if (!pExtension)
        return false;
    const bool bOk = X509_add_ext(pCertificate, pExtension, -1) == 1;
    X509_EXTENSION_free(pExtension);
    return bOk;
}

} // namespace

CTestCertificate CTestCertificate::Create(const QString& strFolder, const QString& strCommonName)
{
    KeyPtr pKey(EVP_EC_gen("P-256"));
    CertPtr pCertificate(X509_new());
    if (!pKey || !pCertificate)
        return {};
    X509* pCert = pCertificate.get();
    X509_set_version(pCert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(pCert), 1);
    X509_gmtime_adj(X509_getm_notBefore(pCert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(pCert), 24 * 3600);
    X509_set_pubkey(pCert, pKey.get());
    X509_NAME* pName = X509_get_subject_name(pCert);
    const QByteArray strCommon = strCommonName.toUtf8();
    X509_NAME_add_entry_by_txt(pName, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(strCommon.constData()), -1, -1, 0);
    X509_set_issuer_name(pCert, pName);
    const QByteArray strAltNames = "DNS:" + strCommon + ",IP:127.0.0.1";
    if (!AddExtension(pCert, NID_subject_alt_name, strAltNames.constData()) ||
        !AddExtension(pCert, NID_basic_constraints, "critical,CA:TRUE") ||
        X509_sign(pCert, pKey.get(), EVP_sha256()) == 0)
        return {};

    CTestCertificate result;
    result.strCertificateFile = QDir(strFolder).filePath(QStringLiteral("test-cert.pem"));
    result.strKeyFile = QDir(strFolder).filePath(QStringLiteral("test-key.pem"));
    if (!WritePem(result.strCertificateFile, [&](FILE* p) { return PEM_write_X509(p, pCert); }) ||
        !WritePem(result.strKeyFile, [&](FILE* p) {
            return PEM_write_PrivateKey(p, pKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
        }))
        return {};
    return result;
}
