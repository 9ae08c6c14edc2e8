// The FTP upload of a generated web site and the connection test of the FTP settings. Every step
// and every line of the server's dialogue goes into the upload log, one entry "%s\t%s" per
// event: the time of day with seconds, a TAB, the text. The log-in's user name and password
// appear there only as "***".
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class CFtpSession;

// What a run of the site generation wrote: the folder chain of the run below the base
// directory ("WebReports", the year, the run's folder), every file of the run's folder, and the
// root page that goes into the first folder of the chain.
struct WEB_SITE_FILES
{
    QStringList astrFolderChain;
    QStringList astrWrittenFiles;
    QString strRootPage;
};

struct FTP_ACCOUNT
{
    // "host" or "host:port".
    QString strHost;
    QString strDirectory;
    QString strUser;
    QString strPassword;
    // Why the stored password could not be read (CWebReportDefns::GetFTPPasswordError): then
    // nothing connects, and the log says why, rather than log in with an empty password.
    QString strPasswordError;
    // Plain FTP when the server offers no TLS; otherwise such a server is refused.
    bool bAllowPlain = false;
    // The certificates that the server's must chain to; empty: the system's.
    QString strCaFile;
};

class CWebReportFtp
{
public:
    // Uploads the site; the log is emptied first. strRemoteRoot receives the web address of the
    // root page, which is also stored for "Browse Web Storage", only when that page arrived; else
    // it keeps what it held. True when the session held and every file arrived.
    static bool UploadFTP(const FTP_ACCOUNT& account, const WEB_SITE_FILES& site, QStringList& astrLog,
                          QString& strRemoteRoot);
    // Connects, shows where the base directory is, and closes: the "Test Access" of the
    // settings. True when the log-in succeeded.
    static bool TestAccess(const FTP_ACCOUNT& account, QStringList& astrLog);

    static void LogFtp(QStringList& astrLog, const QString& strMessage);
    // The dialogue of the session's last call, line by line.
    static void LogFtpResponse(QStringList& astrLog, const CFtpSession& session);

    // The profile value "CWebReportCreate::RemoteRoot".
    static void SaveRemoteRoot(const QString& strAddress);
    static QString GetRemoteRoot();

    // Binary transfer for pictures, ASCII for the pages.
    static bool IsBinaryFile(const QString& strPath);

    // The wait between two attempts at one file (500 ms); tests replace it.
    using PAUSE = std::function<void(int nMilliseconds)>;
    static void SetRetryPause(PAUSE pause);
};
