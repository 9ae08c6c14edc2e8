// Throwaway certificates for TLS tests: P-256 keys and certificates for "localhost" and
// 127.0.0.1, written as PEM files into a folder that the caller keeps.
#pragma once

#include <QString>

struct CTestCertificate
{
    QString strCertificateFile;
    QString strKeyFile;

    // A self-signed certificate, which may also sign others (a test CA); files "test-cert.pem"
    // and "test-key.pem". Empty paths when it could not be made.
    static CTestCertificate Create(const QString& strFolder,
                                   const QString& strCommonName = QStringLiteral("localhost"));
    // A server certificate signed by the issuer (one made by Create), which cannot sign others;
    // files "signed-cert.pem" and "signed-key.pem", so it may share the issuer's folder.
    static CTestCertificate CreateSigned(const QString& strFolder, const CTestCertificate& issuer,
                                         const QString& strCommonName = QStringLiteral("localhost"));
    bool IsValid() const { return !strCertificateFile.isEmpty(); }
};
