// An FTP server on a loopback port for tests: Debian's pyftpdlib run by the system's Python
// (tests/support/fake_ftp_server.py), one user with a password and a home folder of its own.
// Tests look at what arrived in the home folder. With a certificate it offers explicit TLS.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>

class CFakeFtpServer
{
public:
    CFakeFtpServer();
    ~CFakeFtpServer();
    CFakeFtpServer(const CFakeFtpServer&) = delete;
    CFakeFtpServer& operator=(const CFakeFtpServer&) = delete;

    // Set before Start: the server offers AUTH TLS with this certificate and key (PEM files).
    void SetTls(const QString& strCertificateFile, const QString& strKeyFile);

    // Starts the server on 127.0.0.1 and a free port; false with the reason in Error().
    bool Start();
    std::uint16_t Port() const { return m_nPort; }
    // "127.0.0.1:<port>".
    QString HostAndPort() const;
    const QString& User() const { return m_strUser; }
    const QString& Password() const { return m_strPassword; }
    // The user's home folder: what the server stored, as the server's side sees it.
    QString Home() const { return m_home.path(); }
    const QString& Error() const { return m_strError; }
    // What the server printed, for a test's failure message.
    QString ServerOutput();

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QString m_strCertificateFile;
    QString m_strKeyFile;
    QString m_strUser = QStringLiteral("webuser");
    QString m_strPassword = QStringLiteral("Upl0ad-pass");
    QString m_strError;
    QByteArray m_errors;
    std::uint16_t m_nPort = 0;
};
