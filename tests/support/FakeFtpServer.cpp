/*
 * Runs the Python FTP script as a child process, passing it the user, the password and the home
 * folder, plus the certificate and key when they were set. It then reads the port the script
 * announces on its first line of output. Port and HostAndPort only mean something after Start
 * succeeds. The destructor closes the child's input so that it ends, and kills it if it is still
 * running after five seconds.
 */
#include "tests/support/FakeFtpServer.h"

#include <QFileInfo>

namespace {

// Debian's interpreter: the package python3-pyftpdlib installs into it, whatever python3 comes
// first on PATH.
const char* const PYTHON = "/usr/bin/python3";
constexpr int START_LIMIT_MS = 30000;

} // namespace

CFakeFtpServer::CFakeFtpServer() = default;

CFakeFtpServer::~CFakeFtpServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        // The server ends when its input closes.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

void CFakeFtpServer::SetTls(const QString& strCertificateFile, const QString& strKeyFile)
{
    m_strCertificateFile = strCertificateFile;
    m_strKeyFile = strKeyFile;
}

QString CFakeFtpServer::HostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_nPort);
}

QString CFakeFtpServer::ServerOutput()
{
    // Each read drains what the process has buffered, so the text is kept across calls.
    m_errors += m_process.readAllStandardError();
    return QString::fromUtf8(m_errors);
}

bool CFakeFtpServer::Start()
{
    if (!m_home.isValid()) {
        m_strError = QStringLiteral("no home folder");
        return false;
    }
    QStringList astrArguments{QStringLiteral(TARVEX_TEST_SUPPORT_DIR "/fake_ftp_server.py"),
                              QStringLiteral("--user"),
                              m_strUser,
                              QStringLiteral("--password"),
                              m_strPassword,
                              QStringLiteral("--home"),
                              m_home.path()};
    // TLS arguments are passed only when a certificate was set.
    if (!m_strCertificateFile.isEmpty())
        astrArguments << QStringLiteral("--cert") << m_strCertificateFile << QStringLiteral("--key")
                      << m_strKeyFile;
    m_process.start(QString::fromLatin1(PYTHON), astrArguments);
    if (!m_process.waitForStarted(START_LIMIT_MS)) {
        m_strError = QStringLiteral("%1 did not start: %2").arg(PYTHON, m_process.errorString());
        return false;
    }
    QByteArray output;
    // Output may arrive in pieces, so this keeps reading until a whole line is there, and each
    // wait may last up to 30 seconds.
    while (!output.contains('\n')) {
        if (!m_process.waitForReadyRead(START_LIMIT_MS)) {
            m_strError = QStringLiteral("the FTP server did not tell its port: %1").arg(ServerOutput());
            return false;
        }
        output += m_process.readAllStandardOutput();
    }
    const QByteArray line = output.left(output.indexOf('\n')).trimmed();
    if (!line.startsWith("PORT ")) {
        m_strError = QStringLiteral("unexpected output of the FTP server: %1").arg(QString::fromUtf8(line));
        return false;
    }
    // For the line "PORT 2121", mid(5) gives "2121". Text that is not a number gives 0, and Start
    // then returns false.
    m_nPort = std::uint16_t(line.mid(5).toUInt());
    return m_nPort != 0;
}
