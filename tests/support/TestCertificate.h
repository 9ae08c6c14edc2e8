// A throwaway self-signed certificate for TLS tests: a P-256 key and a certificate for
// "localhost" and 127.0.0.1, written as PEM files into a folder that the caller keeps.
#pragma once

#include <QString>

struct CTestCertificate
{
    QString strCertificateFile;
    QString strKeyFile;

    // Empty paths when it could not be made.
    static CTestCertificate Create(const QString& strFolder,
                                   const QString& strCommonName = QStringLiteral("localhost"));
    bool IsValid() const { return !strCertificateFile.isEmpty(); }
};
