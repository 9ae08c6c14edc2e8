// One FTP session on libcurl: the stand-in for an Internet session with its FTP connection. The
// session logs in once and keeps the connection for every later command; each call gives the
// lines of the dialogue it caused (commands sent, replies received), with the user name and the
// password of the log-in shown as "***".
//
// The server's current directory is kept on this side as an absolute path and every command
// names its folder in full, so that no step depends on where libcurl last left the connection.
// Names that would end a command line (CR, LF, NUL) are refused before anything is sent.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct FTP_SESSION_SETTINGS
{
    // "host" or "host:port"; a name, an IPv4 address, or an IPv6 address in brackets.
    QString strHost;
    QString strUser;
    QString strPassword;
    // TLS (AUTH TLS) is used whenever the server offers it; without this flag a server that
    // does not is refused, with it the session goes on in plain FTP.
    bool bAllowPlain = false;
    // The certificates that a server's certificate must chain to; empty: the system's.
    QString strCaFile;
    // Time limits in seconds for the connection and for each reply.
    long nConnectTimeout = 30;
    long nReplyTimeout = 60;
};

class CFtpSession
{
public:
    explicit CFtpSession(const FTP_SESSION_SETTINGS& settings);
    ~CFtpSession();
    CFtpSession(const CFtpSession&) = delete;
    CFtpSession& operator=(const CFtpSession&) = delete;

    // Connects and logs in. False with the error text when no session results.
    bool Connect();
    // False once the session is lost (connection, log-in, TLS or time limit): every later call
    // fails at once.
    bool IsConnected() const { return m_bConnected; }

    // The server's current directory (PWD), also kept as this side's current directory.
    std::optional<QString> GetCurrentDirectory();
    // Changes to a folder (absolute, or relative to the current directory).
    bool SetCurrentDirectory(const QString& strFolder);
    // Creates a folder (absolute, or relative to the current directory).
    bool CreateDirectory(const QString& strFolder);
    // "ftp://host/dir" of the current directory.
    QString GetCurrentDirectoryAsURL() const;
    // Stores a local file in the current directory under a name of its own; binary or ASCII.
    bool PutFile(const QString& strLocalPath, const QString& strRemoteName, bool bBinary);
    // Ends the session (QUIT).
    void Close();

    // The dialogue lines of the last call, emptied by the next one.
    const QStringList& GetLastDialogue() const { return m_astrDialogue; }
    // The error text of the last call that failed; empty after one that succeeded.
    const QString& GetLastError() const { return m_strError; }
    // The current directory as this side knows it.
    const QString& GetCurrentPath() const { return m_strCurrent; }

    // An absolute folder path of a folder taken from strBase ("/" when empty or blank).
    static QString ResolvePath(const QString& strBase, const QString& strFolder);

private:
    struct CURL_STATE;
    bool Command(const QString& strCommand);
    bool Perform(const QString& strUrlPath);
    QString BaseUrl() const;
    static bool IsSafeName(const QString& strText);

    FTP_SESSION_SETTINGS m_settings;
    std::unique_ptr<CURL_STATE> m_pCurl;
    bool m_bConnected = false;
    QString m_strCurrent = QStringLiteral("/");
    QStringList m_astrDialogue;
    QString m_strError;
    long m_nLastCode = 0;
};
