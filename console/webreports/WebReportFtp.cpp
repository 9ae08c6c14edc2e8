/*
 * Uploads a generated report site over FTP and tests the FTP settings, logging every step with the
 * time of day. Both entry points first refuse an account whose stored password could not be read.
 * They then trim the account's fields into session settings, turn an empty base directory into
 * "/", and go through OpenSession, which connects and logs where the session stands. UploadFTP
 * then enters or creates each folder of the run's chain and remembers the first one. It puts every
 * written file with up to three attempts, goes back to the remembered folder for the root page,
 * and records that page's web address only when it arrived. A connection lost at any step ends the
 * upload with the error logged; the pause between attempts is shared by the whole process and can
 * be replaced.
 */
#include "console/webreports/WebReportFtp.h"

#include "Common/ClientSettings.h"
#include "Common/DateTimeFormat.h"
#include "Common/Format.h"
#include "platform/ftp/FtpSession.h"

#include <QFileInfo>
#include <QThread>

#include <optional>

namespace {

// Profile key that holds the web address of the last root page that arrived; SaveRemoteRoot writes
// it and GetRemoteRoot reads it.
const char* const VALUE_REMOTE_ROOT = "CWebReportCreate::RemoteRoot";
const char16_t* const ROOT_PAGE_NAME = u"report.htm";
// Three puts per file with RETRY_PAUSE_MS between them: a file that fails every time costs two
// pauses, about one second of waiting.
constexpr int MAX_ATTEMPTS = 3;
constexpr int RETRY_PAUSE_MS = 500;

// A function-local static, so the replaceable pause exists before its first use; it stays empty
// until SetRetryPause installs one.
CWebReportFtp::PAUSE& RetryPause()
{
    static CWebReportFtp::PAUSE pause;
    return pause;
}

// Uses the installed pause when there is one; otherwise it blocks the calling thread for
// RETRY_PAUSE_MS.
void Pause()
{
    if (RetryPause())
        RetryPause()(RETRY_PAUSE_MS);
    else
        QThread::msleep(RETRY_PAUSE_MS);
}

// Only trailing whitespace is dropped and leading spaces stay: "abc \t" gives "abc", and text made
// only of whitespace gives an empty string.
QString TrimRight(const QString& strText)
{
    qsizetype n = strText.size();
    while (n > 0 && strText[n - 1].isSpace())
        --n;
    return strText.left(n);
}

// Host, user and password are trimmed on the right; the CA file is passed on as it is, and the
// directory is left to the callers.
FTP_SESSION_SETTINGS SessionSettings(const FTP_ACCOUNT& account)
{
    FTP_SESSION_SETTINGS settings;
    settings.strHost = TrimRight(account.strHost);
    settings.strUser = TrimRight(account.strUser);
    settings.strPassword = TrimRight(account.strPassword);
    settings.bAllowPlain = account.bAllowPlain;
    settings.strCaFile = account.strCaFile;
    return settings;
}

// A step whose failure ended the session: the error and what the server said last.
void LogError(QStringList& astrLog, const CFtpSession& session)
{
    // The error text is capped at 1024 characters so that a long driver message cannot flood the
    // log.
    CWebReportFtp::LogFtp(astrLog, Format("Error: %s", session.GetLastError().left(1024)));
    CWebReportFtp::LogFtpResponse(astrLog, session);
}

// Steps 3 to 5 of both the upload and the test: log in, show the start folder, enter the base
// directory and show its address. False when the session could not be opened.
bool OpenSession(CFtpSession& session, const FTP_SESSION_SETTINGS& settings, const QString& strDirectory,
                 QStringList& astrLog)
{
    CWebReportFtp::LogFtp(astrLog, Format("Connecting to %s as %s", settings.strHost, settings.strUser));
    // A failed connect or log-in is the only case in which OpenSession returns false; the error
    // and the last reply are logged first.
    if (!session.Connect()) {
        LogError(astrLog, session);
        return false;
    }
    CWebReportFtp::LogFtpResponse(astrLog, session);
    // The result is discarded: the call only puts the start folder into the dialogue that is
    // logged next.
    session.GetCurrentDirectory();
    CWebReportFtp::LogFtpResponse(astrLog, session);
    // Failing to enter the base directory does not end the session. The session stays where the
    // log-in left it, and the log says that the site goes below that folder.
    const bool bEntered = session.SetCurrentDirectory(strDirectory);
    // A name the FTP layer refuses never reaches the server, so no reply would say why.
    if (!bEntered && session.GetLastDialogue().isEmpty())
        CWebReportFtp::LogFtp(astrLog, Format("Failed: %s", session.GetLastError()));
    CWebReportFtp::LogFtpResponse(astrLog, session);
    session.GetCurrentDirectory();
    CWebReportFtp::LogFtpResponse(astrLog, session);
    // The address logged here is that of whichever folder the session ended in, the base directory
    // or the start folder.
    const QString strUrl = session.GetCurrentDirectoryAsURL();
    CWebReportFtp::LogFtp(astrLog, Format("Current URL is %s", strUrl));
    if (!bEntered)
        CWebReportFtp::LogFtp(astrLog,
                              Format("The base directory \"%s\" was not entered: the site goes below %s",
                                     strDirectory.simplified(), strUrl));
    return true;
}

// A stored password that could not be read: never log in with an empty one in its place.
bool RefusedForPassword(const FTP_ACCOUNT& account, QStringList& astrLog)
{
    // An empty error means the password was read, or a new one was given since, so the log-in may
    // go ahead.
    if (account.strPasswordError.isEmpty())
        return false;
    CWebReportFtp::LogFtp(astrLog,
                          Format("Error: the FTP password cannot be read - %s", account.strPasswordError));
    return true;
}

void CloseSession(CFtpSession& session, QStringList& astrLog)
{
    CWebReportFtp::LogFtp(astrLog, QStringLiteral("Closing"));
    // The server's reply to the close is logged after the close.
    session.Close();
    CWebReportFtp::LogFtpResponse(astrLog, session);
}

// One file, up to three attempts; true when it arrived.
bool PutWithRetries(CFtpSession& session, const QString& strLocal, const QString& strRemote, bool bBinary,
                    QStringList& astrLog)
{
    // Retries happen only while the session is still connected; a dropped connection returns at
    // once so that the caller's check can end the upload. For example, attempt 0 fails while
    // connected, the failure is logged, and attempt 1 follows a pause.
    for (int nAttempt = 0; nAttempt < MAX_ATTEMPTS; ++nAttempt) {
        if (nAttempt > 0)
            Pause();
        const bool bDone = session.PutFile(strLocal, strRemote, bBinary);
        // Logged after the put so that the dialogue of this very put follows its line.
        CWebReportFtp::LogFtp(astrLog, Format("Copying %s", strRemote));
        CWebReportFtp::LogFtpResponse(astrLog, session);
        if (bDone)
            return true;
        if (!session.IsConnected())
            return false;
        CWebReportFtp::LogFtp(astrLog, Format("Failed: %s", session.GetLastError()));
    }
    return false;
}

} // namespace

void CWebReportFtp::LogFtp(QStringList& astrLog, const QString& strMessage)
{
    // Each entry is the time of day, a TAB, then the message, the form the header describes.
    astrLog.append(Format("%s\t%s", CDateTimeFormat::GetNowTime(), strMessage));
}

void CWebReportFtp::LogFtpResponse(QStringList& astrLog, const CFtpSession& session)
{
    for (const QString& strLine : session.GetLastDialogue())
        LogFtp(astrLog, strLine);
}

void CWebReportFtp::SaveRemoteRoot(const QString& strAddress)
{
    CClientSettings::GetInstance()->SetString(VALUE_REMOTE_ROOT, strAddress);
}

QString CWebReportFtp::GetRemoteRoot()
{
    return CClientSettings::GetInstance()->GetString(VALUE_REMOTE_ROOT, QString());
}

// The comparison ignores case: "LOGO.JPG" is binary and "page.htm" goes as ASCII.
bool CWebReportFtp::IsBinaryFile(const QString& strPath)
{
    // PNG and JPEG under their other ending too: an ASCII transfer to a Unix server turns their
    // CR LF bytes into LF.
    const QString strLower = strPath.toLower();
    for (const char* pszEnding : {".bmp", ".gif", ".jpg", ".jpeg", ".png"}) {
        if (strLower.endsWith(QLatin1String(pszEnding)))
            return true;
    }
    return false;
}

void CWebReportFtp::SetRetryPause(PAUSE pause)
{
    // Replaces the shared pause for every later retry in the process; an empty function brings
    // back the sleep.
    RetryPause() = std::move(pause);
}

bool CWebReportFtp::TestAccess(const FTP_ACCOUNT& account, QStringList& astrLog)
{
    // The log holds only this test, whatever it held before.
    astrLog.clear();
    if (RefusedForPassword(account, astrLog))
        return false;
    const FTP_SESSION_SETTINGS settings = SessionSettings(account);
    QString strDirectory = TrimRight(account.strDirectory);
    if (strDirectory.isEmpty())
        strDirectory = QStringLiteral("/");
    CFtpSession session(settings);
    // No files are transferred: a successful open is followed by the close, and true is returned.
    if (!OpenSession(session, settings, strDirectory, astrLog))
        return false;
    CloseSession(session, astrLog);
    return true;
}

bool CWebReportFtp::UploadFTP(const FTP_ACCOUNT& account, const WEB_SITE_FILES& site, QStringList& astrLog,
                              QString& strRemoteRoot)
{
    astrLog.clear();
    if (RefusedForPassword(account, astrLog))
        return false;
    const FTP_SESSION_SETTINGS settings = SessionSettings(account);
    QString strDirectory = TrimRight(account.strDirectory);
    if (strDirectory.isEmpty())
        strDirectory = QStringLiteral("/");

    CFtpSession session(settings);
    if (!OpenSession(session, settings, strDirectory, astrLog))
        return false;

    // A lost session ends the upload with the error and what the server said last.
    const auto lost = [&] {
        if (session.IsConnected())
            return false;
        LogError(astrLog, session);
        return true;
    };
    bool bAll = true;
    // Set while inside the first folder of the chain, the one the root page goes into; it stays
    // empty when the chain is empty.
    std::optional<QString> strWebReports;
    for (const QString& strFolder : site.astrFolderChain) {
        // A folder that cannot be entered is created and then entered. The replies to all three
        // steps are logged before the connection check that follows.
        if (!session.SetCurrentDirectory(strFolder)) {
            LogFtpResponse(astrLog, session);
            if (lost())
                return false;
            session.CreateDirectory(strFolder);
            LogFtpResponse(astrLog, session);
            session.SetCurrentDirectory(strFolder);
        }
        LogFtpResponse(astrLog, session);
        if (lost())
            return false;
        if (!strWebReports) {
            strWebReports = session.GetCurrentDirectory();
            LogFtpResponse(astrLog, session);
            // When the directory call gives no value, the session's own idea of the path is used
            // instead.
            if (!strWebReports)
                strWebReports = session.GetCurrentPath();
        }
    }

    // Each file goes by its file name alone into the current folder, the last one of the chain. A
    // failed file clears bAll, but the loop goes on with the rest.
    for (const QString& strFile : site.astrWrittenFiles) {
        if (!PutWithRetries(session, strFile, QFileInfo(strFile).fileName(), IsBinaryFile(strFile), astrLog))
            bAll = false;
        if (lost())
            return false;
    }

    if (!site.strRootPage.isEmpty()) {
        if (strWebReports) {
            // Returns to the remembered folder; with an empty chain the root page goes into
            // whatever folder the session is in.
            session.SetCurrentDirectory(*strWebReports);
            LogFtpResponse(astrLog, session);
        }
        session.GetCurrentDirectory();
        LogFtpResponse(astrLog, session);
        if (lost())
            return false;
        QString strAddress =
            Format("%s/%s", session.GetCurrentDirectoryAsURL(), QString::fromUtf16(ROOT_PAGE_NAME));
        if (strAddress.startsWith(QStringLiteral("ftp:"), Qt::CaseInsensitive))
            strAddress.replace(0, 4, QStringLiteral("http:"));
        // Only a page that arrived may become the address that "Browse Web Storage" opens.
        if (PutWithRetries(session, site.strRootPage, QString::fromUtf16(ROOT_PAGE_NAME), false, astrLog)) {
            SaveRemoteRoot(strAddress);
            strRemoteRoot = strAddress;
        } else {
            bAll = false;
        }
        if (lost())
            return false;
    }

    // Reached only while the session held; the result is false when any single file failed all its
    // attempts.
    CloseSession(session, astrLog);
    return bAll;
}
