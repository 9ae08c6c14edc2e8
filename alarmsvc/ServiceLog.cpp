/*
 * Writes the service log's lines to the terminal and to one file, under the log lock, after Open
 * has chosen the file and checked its folder. Log and Trace from the header end in WriteLine here.
 * When the file cannot be opened, Open switches file output off and console output on, so later
 * lines still appear somewhere.
 */
#include "alarmsvc/ServiceLog.h"

#include "Common/AnsiCodePage.h"
#include "Common/Clock.h"
#include "Common/SocketError.h"
#include "alarmsvc/ServiceFolders.h"
#include "platform/files/SharedFiles.h"
#include "platform/net/Socket.h"

#include <cstdio>

namespace {

QString Today()
{
    // Zero-padded numbers, so the dated file names sort by day.
    const QDate today = CClock::Get().Now().date();
    return Format("%04d-%02d-%02d", today.year(), today.month(), today.day());
}

} // namespace

CServiceLog& CServiceLog::GetInstance()
{
    static CServiceLog s_log;
    return s_log;
}

void CServiceLog::Open(bool bConsole, bool bFile, bool bPlainName, const QString& strPlainName,
                       const QString& strBaseName, const QString& strExtension)
{
    // Open calls WriteLine while it holds this lock, so it relies on the log lock letting the same
    // thread take it again.
    std::lock_guard lock(GetGlobalLocks().LogLock());
    m_bConsole = bConsole;
    m_bFile = bFile;
    m_bPlainName = bPlainName;
    if (!bFile)
        return;
    // Filled only on the first Open that writes a file, so a folder given to SetFolder beforehand
    // is kept.
    if (m_strFolder.isEmpty())
        m_strFolder = ServiceFolders::DataFolder();
    m_strFilePath = bPlainName ? Format("%s/%s", m_strFolder, strPlainName)
                               : Format("%s/%s-%s%s", m_strFolder, strBaseName, Today(), strExtension);
    // A second Open closes the previous file first, so output moves to the new path.
    if (m_file.isOpen())
        m_file.close();
    // The log holds recipients and record fields: the admin group reads it, nobody else. It is
    // never written through a link, nor in a folder where others could plant one (a refused
    // folder has been reported to the event log by the check).
    QString strProblem;
    const std::optional<QString> folderProblem = ServiceFolders::CheckFolder(m_strFolder);
    if (!folderProblem &&
        SharedFiles::OpenForAppend(m_strFilePath, FileScope::AdminRead, m_file, strProblem) == ERROR_SUCCESS)
        return;
    m_bConsole = true;
    m_bFile = false;
    // The folder's problem comes first in the text.
    const QString strText =
        Format("The service log %s is not opened: %s", m_strFilePath, folderProblem.value_or(strProblem));
    // Reported here only when the folder passed, since CheckFolder has already reported a refused
    // folder.
    if (!folderProblem)
        ServiceFolders::ReportFileEvent(true, ServiceFolders::LOG_NOT_OPENED_EVENT_ID, strText);
    WriteLine(strText);
}

void CServiceLog::Close()
{
    std::lock_guard lock(GetGlobalLocks().LogLock());
    if (m_file.isOpen())
        m_file.close();
}

void CServiceLog::WriteLine(const QString& strText)
{
    std::lock_guard lock(GetGlobalLocks().LogLock());
    // Formatted from the numbers: Qt's locale data may be gone when the exit handler logs.
    const QTime now = CClock::Get().Now().time();
    const QString strTime =
        strText.isEmpty() ? QString() : Format("%02d:%02d:%02d>", now.hour(), now.minute(), now.second());
    // Text beyond MAX_LOG_TEXT characters is cut off.
    const QString strLine = Format("%s %s", strTime, strText.left(MAX_LOG_TEXT));
    if (m_bConsole) {
        const QByteArray line = strLine.toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
        std::fflush(stdout);
    }
    if (m_bFile && m_file.isOpen()) {
        m_file.write(ToAnsi(strLine) + "\r\n");
        m_file.flush();
    }
}

void CServiceLog::OnTraceException()
{
    if (m_bConsole) {
        // Goes straight to stdout, without the log lock or formatting, since the exception may
        // have come from formatting or logging.
        std::fputs("Caught logfile exception\n", stdout);
        std::fflush(stdout);
    }
}

void CServiceLog::WriteWsaError(const QString& strText)
{
    // Read before any Log call, since logging could change the thread's last socket error.
    const int nError = WSAGetLastError();
    Log("WSAError : %s", strText);
    Log("WSAError : Error code = %d", nError);
    Log("WSAError : Error text = %s", CSocketError(nError).GetText());
}
