/*
 * Drives an FTP or FTPS session through one libcurl easy handle held in CURL_STATE. Connect checks
 * the settings, configures the handle and logs in by visiting the server's root; Command, PutFile
 * and the folder methods then each run one request through Perform. Each request clears
 * m_astrDialogue, and libcurl's debug callback refills it with command and reply lines, masking
 * credentials, so a caller reads a command's replies right after the call. The current folder is
 * tracked in m_strCurrent on this side, and every path sent is made absolute from it with
 * ResolvePath. A failure that ends the session clears m_bConnected, and Close sends QUIT before
 * freeing the handle.
 */
#include "platform/ftp/FtpSession.h"

#include "platform/files/SharedFiles.h"

#include <QFile>
#include <QRegularExpression>

#include <curl/curl.h>

#include <mutex>

namespace {

void GlobalInit()
{
    static std::once_flag once;
    // libcurl's global set-up runs once per process, however many sessions are made, and before
    // the first curl_easy_init.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The log-in's credentials never reach the dialogue.
QString MaskCommand(const QString& strCommand)
{
    static const QRegularExpression secret(QStringLiteral("^(USER|PASS|ACCT)\\s.*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = secret.match(strCommand);
    // Only the verb is kept, upper-cased: "pass secret" becomes "PASS ***"; every other command is
    // returned unchanged.
    return match.hasMatch() ? match.captured(1).toUpper() + QStringLiteral(" ***") : strCommand;
}

QByteArray EscapePath(CURL* pCurl, const QString& strAbsolute)
{
    // "%2F" first makes the path absolute on the server instead of relative to the log-in folder.
    QByteArray url = "/%2F";
    // Empty segments are dropped, so doubled or trailing slashes vanish, and each segment is
    // percent-escaped on its own, so spaces or '#' cannot change the URL. Example: "/a b/c"
    // becomes "/%2Fa%20b/c".
    const QStringList astrSegments = strAbsolute.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < astrSegments.size(); ++i) {
        const QByteArray segment = astrSegments[i].toUtf8();
        char* pEscaped = curl_easy_escape(pCurl, segment.constData(), int(segment.size()));
        if (i > 0)
            url += '/';
        url += pEscaped;
        curl_free(pEscaped);
    }
    return url;
}

} // namespace

struct CFtpSession::CURL_STATE
{
    CURL* pCurl = nullptr;
    char szError[CURL_ERROR_SIZE] = {};
    QStringList* pDialogue = nullptr;
    // Bytes of a reply line that has not ended yet, since reply data may arrive split anywhere;
    // Perform clears it before each request.
    QByteArray pendingIn;
    // The file being uploaded, set only for the length of PutFile's transfer; while it is null,
    // Read reports the end of the data.
    QFile* pUpload = nullptr;

    void AddReplyBytes(const char* pData, size_t nSize)
    {
        pendingIn.append(pData, qsizetype(nSize));
        qsizetype nEnd;
        while ((nEnd = pendingIn.indexOf('\n')) >= 0) {
            QByteArray line = pendingIn.left(nEnd);
            // Each complete line is taken off the front, a trailing CR is dropped and any other CR
            // removed, so "230 OK\r\n" adds "230 OK".
            pendingIn.remove(0, nEnd + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            line.replace('\r', "");
            pDialogue->append(QString::fromUtf8(line));
        }
    }

    static int Debug(CURL*, curl_infotype type, char* pData, size_t nSize, void* pUser)
    {
        CURL_STATE& state = *static_cast<CURL_STATE*>(pUser);
        // Once Close has cleared pDialogue nothing is recorded; the callback returns 0 in every
        // case.
        if (!state.pDialogue)
            return 0;
        if (type == CURLINFO_HEADER_IN) {
            state.AddReplyBytes(pData, nSize);
        } else if (type == CURLINFO_HEADER_OUT) {
            // Commands are recorded trimmed, masked and marked with "> "; reply lines are recorded
            // without a mark.
            const QString strCommand = QString::fromUtf8(pData, qsizetype(nSize)).trimmed();
            state.pDialogue->append(QStringLiteral("> ") + MaskCommand(strCommand));
        }
        return 0;
    }

    static size_t Read(char* pBuffer, size_t nSize, size_t nItems, void* pUser)
    {
        CURL_STATE& state = *static_cast<CURL_STATE*>(pUser);
        if (!state.pUpload)
            return 0;
        const qint64 nRead = state.pUpload->read(pBuffer, qint64(nSize * nItems));
        // A read error aborts the transfer rather than sending a short file; a read of 0 at the
        // end of the file ends the upload.
        return nRead < 0 ? CURL_READFUNC_ABORT : size_t(nRead);
    }

    // Replies reach the dialogue through the debug callback; the header data itself is not kept.
    static size_t Discard(char*, size_t nSize, size_t nItems, void*) { return nSize * nItems; }
};

CFtpSession::CFtpSession(const FTP_SESSION_SETTINGS& settings)
    : m_settings(settings), m_pCurl(std::make_unique<CURL_STATE>())
{
    GlobalInit();
}

CFtpSession::~CFtpSession()
{
    Close();
}

bool CFtpSession::IsSafeName(const QString& strText)
{
    // Refuses CR, LF and NUL, any of which would end the command line early and let the rest be
    // sent as a command of its own.
    return !strText.contains(u'\r') && !strText.contains(u'\n') && !strText.contains(QChar(0));
}

QString CFtpSession::ResolvePath(const QString& strBase, const QString& strFolder)
{
    const QString strTrimmed = strFolder.trimmed();
    // A relative folder is joined to the base. "." steps are dropped, and ".." removes the step
    // before it but never climbs above the root. Example: base "/a/b" with "../c/./d" gives
    // "/a/c/d"; ".." from "/" stays "/".
    QString strPath = strTrimmed.startsWith(u'/') ? strTrimmed : strBase + u'/' + strTrimmed;
    QStringList astrParts;
    for (const QString& strPart : strPath.split(u'/', Qt::SkipEmptyParts)) {
        if (strPart == u".")
            continue;
        if (strPart == u"..") {
            if (!astrParts.isEmpty())
                astrParts.removeLast();
            continue;
        }
        astrParts.append(strPart);
    }
    return u'/' + astrParts.join(u'/');
}

QString CFtpSession::BaseUrl() const
{
    return QStringLiteral("ftp://") + m_settings.strHost;
}

QString CFtpSession::GetCurrentDirectoryAsURL() const
{
    // The root is shown as the bare host; any other folder is appended as it stands, unescaped.
    return BaseUrl() + (m_strCurrent == u"/" ? QString() : m_strCurrent);
}

bool CFtpSession::Connect()
{
    m_astrDialogue.clear();
    m_strError.clear();
    // The host goes into an address: nothing in it may name another place, user or path. Anchored
    // as a whole: "^...$" would let a final line feed through.
    static const QRegularExpression host(QRegularExpression::anchoredPattern(
        QStringLiteral("(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9._-]+)(:[0-9]{1,5})?")));
    // Accepted: a bracketed IPv6 address, or a name of letters, digits, dot, underscore and
    // hyphen, either with an optional port of up to five digits.
    if (!host.match(m_settings.strHost).hasMatch()) {
        m_strError = QStringLiteral("The host name \"%1\" is not valid").arg(m_settings.strHost);
        return false;
    }
    // Checked before any handle is made, so a refusal leaves nothing to clean up.
    if (!IsSafeName(m_settings.strUser) || !IsSafeName(m_settings.strPassword)) {
        m_strError = QStringLiteral("The user name or password holds a line break");
        return false;
    }
    CURL* pCurl = curl_easy_init();
    if (!pCurl) {
        m_strError = QStringLiteral("The FTP library could not be initialised");
        return false;
    }
    // The handle is stored first because Perform reads it from m_pCurl; after a failed log-in it
    // is freed and cleared below.
    m_pCurl->pCurl = pCurl;
    m_pCurl->pDialogue = &m_astrDialogue;
    curl_easy_setopt(pCurl, CURLOPT_ERRORBUFFER, m_pCurl->szError);
    curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(pCurl, CURLOPT_PROTOCOLS_STR, "ftp");
    // Verbose output is what makes libcurl pass every command and reply to Debug.
    curl_easy_setopt(pCurl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(pCurl, CURLOPT_DEBUGFUNCTION, &CURL_STATE::Debug);
    curl_easy_setopt(pCurl, CURLOPT_DEBUGDATA, m_pCurl.get());
    curl_easy_setopt(pCurl, CURLOPT_HEADERFUNCTION, &CURL_STATE::Discard);
    curl_easy_setopt(pCurl, CURLOPT_READFUNCTION, &CURL_STATE::Read);
    curl_easy_setopt(pCurl, CURLOPT_READDATA, m_pCurl.get());
    const QByteArray user = m_settings.strUser.toUtf8();
    const QByteArray password = m_settings.strPassword.toUtf8();
    // libcurl copies string options when they are set, so these local arrays may go away when
    // Connect returns.
    curl_easy_setopt(pCurl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(pCurl, CURLOPT_PASSWORD, password.constData());
    // With bAllowPlain, TLS is tried and plain FTP is accepted when the server declines it;
    // otherwise a session without TLS fails with CURLE_USE_SSL_FAILED, which Perform treats as the
    // end of the session.
    curl_easy_setopt(pCurl, CURLOPT_USE_SSL,
                     m_settings.bAllowPlain ? long(CURLUSESSL_TRY) : long(CURLUSESSL_ALL));
    // RFC 4217's command first; "AUTH SSL" only for a server that does not know it.
    curl_easy_setopt(pCurl, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    if (!m_settings.strCaFile.isEmpty()) {
        const QByteArray caFile = QFile::encodeName(m_settings.strCaFile);
        curl_easy_setopt(pCurl, CURLOPT_CAINFO, caFile.constData());
    }
    curl_easy_setopt(pCurl, CURLOPT_CONNECTTIMEOUT, m_settings.nConnectTimeout);
    curl_easy_setopt(pCurl, CURLOPT_SERVER_RESPONSE_TIMEOUT, m_settings.nReplyTimeout);
    // Every path below is absolute; libcurl is never to change folders on its own.
    curl_easy_setopt(pCurl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    // Nothing is ever downloaded.
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, &CURL_STATE::Discard);
    // NOBODY makes each request a log-in and folder visit without any transfer; PutFile clears it
    // for its upload.
    curl_easy_setopt(pCurl, CURLOPT_NOBODY, 1L);
    // Logging in is done by visiting the server's root; on failure the handle is freed, so Close
    // then has nothing to do.
    m_bConnected = Perform(QStringLiteral("/%2F"));
    if (!m_bConnected) {
        curl_easy_cleanup(pCurl);
        m_pCurl->pCurl = nullptr;
    }
    return m_bConnected;
}

bool CFtpSession::Perform(const QString& strUrlPath)
{
    CURL* pCurl = m_pCurl->pCurl;
    // The error buffer and any half line left from the last request are cleared, so the message
    // and the dialogue belong to this request alone.
    m_pCurl->szError[0] = '\0';
    m_pCurl->pendingIn.clear();
    const QByteArray url = (BaseUrl() + strUrlPath).toUtf8();
    curl_easy_setopt(pCurl, CURLOPT_URL, url.constData());
    const CURLcode code = curl_easy_perform(pCurl);
    // The last reply code is read whatever the outcome, because Command judges success by it.
    curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &m_nLastCode);
    if (code == CURLE_OK)
        return true;
    // libcurl's detailed message when it wrote one, else the general text for the code.
    m_strError = QString::fromUtf8(m_pCurl->szError[0] ? m_pCurl->szError : curl_easy_strerror(code));
    switch (code) {
    // The session itself is gone (or never was): nothing later can succeed.
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
        // These codes mean the connection or log-in itself failed; any other error, such as a
        // refused file, leaves the session usable.
        m_bConnected = false;
        break;
    default:
        break;
    }
    return false;
}

bool CFtpSession::Command(const QString& strCommand)
{
    m_astrDialogue.clear();
    m_strError.clear();
    if (!m_bConnected) {
        m_strError = QStringLiteral("Not connected");
        return false;
    }
    if (!IsSafeName(strCommand)) {
        m_strError =
            QStringLiteral("A name holds a line break: \"%1\"").arg(QString(strCommand).simplified());
        return false;
    }
    CURL* pCurl = m_pCurl->pCurl;
    // "*": a refusal is the server's answer, not the end of the session.
    const QByteArray command = "*" + strCommand.toUtf8();
    curl_slist* pQuote = curl_slist_append(nullptr, command.constData());
    curl_easy_setopt(pCurl, CURLOPT_QUOTE, pQuote);
    curl_easy_setopt(pCurl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(pCurl, CURLOPT_UPLOAD, 0L);
    // Reset so that a request that got no reply reads as 0, which is refused below.
    m_nLastCode = 0;
    const bool bPerformed = Perform(QStringLiteral("/%2F"));
    // The list is detached from the handle before it is freed, so later requests neither send the
    // command again nor read freed memory.
    curl_easy_setopt(pCurl, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(pQuote);
    if (!bPerformed)
        return false;
    // With "*", libcurl does not fail on a refused command, so codes of 400 and above are checked
    // here, and 0 means no reply came.
    if (m_nLastCode >= 400 || m_nLastCode == 0) {
        m_strError = QStringLiteral("The server refused \"%1\" (%2)").arg(strCommand).arg(m_nLastCode);
        return false;
    }
    return true;
}

std::optional<QString> CFtpSession::GetCurrentDirectory()
{
    if (!Command(QStringLiteral("PWD")))
        return std::nullopt;
    // 257 "<path>" with every quote in the path doubled.
    for (qsizetype i = m_astrDialogue.size() - 1; i >= 0; --i) {
        const QString& strLine = m_astrDialogue[i];
        if (!strLine.startsWith(QStringLiteral("257")))
            continue;
        // Lines are searched from the last 257 reply back; a doubled quote stands for one quote.
        // Example: 257 "/a ""b""" is current gives /a "b".
        const qsizetype nOpen = strLine.indexOf(u'"');
        if (nOpen < 0)
            break;
        QString strPath;
        for (qsizetype j = nOpen + 1; j < strLine.size(); ++j) {
            if (strLine[j] == u'"') {
                if (j + 1 < strLine.size() && strLine[j + 1] == u'"') {
                    strPath += u'"';
                    ++j;
                    continue;
                }
                m_strCurrent = ResolvePath(QStringLiteral("/"), strPath);
                return m_strCurrent;
            }
            strPath += strLine[j];
        }
        // A line with no opening quote, or none closing the path, ends the search with the error
        // below.
        break;
    }
    m_strError = QStringLiteral("The server's reply names no directory");
    return std::nullopt;
}

bool CFtpSession::SetCurrentDirectory(const QString& strFolder)
{
    // The new folder is resolved on this side and sent absolute; m_strCurrent changes only when
    // the server accepts CWD.
    const QString strPath = ResolvePath(m_strCurrent, strFolder);
    if (!Command(QStringLiteral("CWD ") + strPath))
        return false;
    m_strCurrent = strPath;
    return true;
}

bool CFtpSession::CreateDirectory(const QString& strFolder)
{
    // The folder is resolved against the tracked current folder, which stays as it is.
    return Command(QStringLiteral("MKD ") + ResolvePath(m_strCurrent, strFolder));
}

bool CFtpSession::PutFile(const QString& strLocalPath, const QString& strRemoteName, bool bBinary)
{
    m_astrDialogue.clear();
    m_strError.clear();
    if (!m_bConnected) {
        m_strError = QStringLiteral("Not connected");
        return false;
    }
    // A slash is refused, so the name can only be a file in the current folder.
    if (!IsSafeName(strRemoteName) || strRemoteName.contains(u'/') || strRemoteName.isEmpty()) {
        m_strError =
            QStringLiteral("The remote name \"%1\" is not valid").arg(QString(strRemoteName).simplified());
        return false;
    }
    QFile file;
    QString strProblem;
    // Opened without waiting and only as a plain file, so a pipe or device at the path can neither
    // hang the session nor feed the upload.
    if (SharedFiles::OpenForReading(strLocalPath, file, &strProblem) != ERROR_SUCCESS) {
        m_strError = strProblem; // "<path> cannot be opened: <why>", "<path> is not a plain file"
        return false;
    }
    CURL* pCurl = m_pCurl->pCurl;
    m_pCurl->pUpload = &file;
    curl_easy_setopt(pCurl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(pCurl, CURLOPT_UPLOAD, 1L);
    // The size known when the file was opened is announced to the server.
    curl_easy_setopt(pCurl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    // Text mode makes libcurl transfer in ASCII, so line ends may be converted; binary mode sends
    // the bytes as they are.
    curl_easy_setopt(pCurl, CURLOPT_TRANSFERTEXT, bBinary ? 0L : 1L);
    const QString strRemote = ResolvePath(m_strCurrent, strRemoteName);
    // The upload goes straight through Perform, not Command, so libcurl's result alone decides
    // success.
    const bool bDone = Perform(QString::fromUtf8(EscapePath(pCurl, strRemote)));
    // Upload and text mode are reset, and pUpload is cleared before the QFile goes out of scope,
    // so a later request neither uploads nor reads from a destroyed file.
    curl_easy_setopt(pCurl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(pCurl, CURLOPT_TRANSFERTEXT, 0L);
    m_pCurl->pUpload = nullptr;
    return bDone;
}

void CFtpSession::Close()
{
    // Nothing to do without a handle: never connected, a failed Connect, or already closed.
    if (!m_pCurl || !m_pCurl->pCurl)
        return;
    // QUIT as a command of its own, so that the server's farewell reaches the dialogue; the
    // clean-up then finds the connection closed.
    if (m_bConnected)
        Command(QStringLiteral("QUIT"));
    else
        m_astrDialogue.clear();
    // The dialogue pointer is dropped before clean-up, so any callback during curl_easy_cleanup
    // records nothing.
    m_pCurl->pDialogue = nullptr;
    curl_easy_cleanup(m_pCurl->pCurl);
    m_pCurl->pCurl = nullptr;
    m_bConnected = false;
}
