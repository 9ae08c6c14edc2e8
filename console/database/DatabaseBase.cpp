/*
 * Keeps the process-wide open settings and opener behind one mutex, holds the message log to a
 * fixed length, writes the error block of a failed operation, and fits texts and dates to columns.
 * Settings and the opener are copied out under the lock, so an open never holds it. Each log line
 * goes both to the capped message log and to the activity log.
 */
#include "console/database/DatabaseBase.h"

#include "Common/AnsiCodePage.h"
#include "console/database/ConnectString.h"
#include "console/database/RecordColumns.h"

#include <algorithm>
#include <mutex>

namespace {

// One lock guards both the settings and the opener pointer.
std::mutex g_settingsLock;
CDatabaseBase::OPEN_SETTINGS g_openSettings;
CDatabaseOpener* g_pOpener = nullptr;

} // namespace

void CDatabaseBase::SetOpenSettings(const OPEN_SETTINGS& settings)
{
    const std::lock_guard lock(g_settingsLock);
    g_openSettings = settings;
}

CDatabaseBase::OPEN_SETTINGS CDatabaseBase::GetOpenSettings()
{
    const std::lock_guard lock(g_settingsLock);
    return g_openSettings;
}

void CDatabaseBase::SetOpener(CDatabaseOpener* pOpener)
{
    const std::lock_guard lock(g_settingsLock);
    g_pOpener = pOpener;
}

BOOL CDatabaseBase::OpenWithOpener(CDatabase& database, const QString& strConnect, DWORD dwOptions)
{
    CDatabaseOpener* pOpener = nullptr;
    {
        const std::lock_guard lock(g_settingsLock);
        // The pointer is copied and the lock released before Open, so a slow connection never
        // blocks SetOpenSettings or SetOpener; the opener must stay alive until it is replaced.
        pOpener = g_pOpener;
    }
    return pOpener ? pOpener->Open(database, strConnect, dwOptions) : database.OpenEx(strConnect, dwOptions);
}

// ---- Message log --------------------------------------------------------------------------------

void CDatabaseBase::AddLogLine(LogType nType, const char16_t* pszPrefix, const QString& strText)
{
    m_astrMessageLog.append(QString::fromUtf16(pszPrefix) + strText);
    // The oldest line goes once the count passes MAX_MESSAGE_LOG_LINES, so at most 10000 remain;
    // the activity log still receives every line.
    if (m_astrMessageLog.size() > MAX_MESSAGE_LOG_LINES)
        m_astrMessageLog.removeFirst();
    CActivityLog::AddLine(nType, strText);
}

void CDatabaseBase::LogException(const QString& strAction, const QString& strDsn, const QString& strTable,
                                 const CDBException* pException)
{
    const OPEN_SETTINGS settings = GetOpenSettings();
    if (!strAction.isEmpty())
        LogError("Action .........: %s", strAction);
    if (!strDsn.isEmpty())
        LogError("DSN ............: %s", ConnectString::MaskPasswords(strDsn));
    if (!strTable.isEmpty())
        LogError("Table ..........: %s", strTable);
    LogError("Login timeout ..: %d seconds", static_cast<int>(settings.nLoginTimeout));
    LogError("Query timeout ..: %d seconds", static_cast<int>(settings.nQueryTimeout));
    if (!pException)
        return;
    QString strMessage = pException->GetErrorMessage(MAX_ERROR_MESSAGE);
    // Control characters, such as a driver's line breaks, become '?' so each error stays on one
    // line.
    for (QChar& ch : strMessage) {
        if (ch.unicode() < 32)
            ch = u'?';
    }
    // Cast through int so a negative return code such as -1 prints as FFFFFFFF.
    LogError("Error ..........: %08X", static_cast<DWORD>(static_cast<int>(pException->m_nRetCode)));
    LogError("Error ..........: %s", strMessage);
    if (pException->m_strError != strMessage)
        LogError("Error ..........: %s", pException->m_strError);
    if (!pException->m_strStateNativeOrigin.isEmpty())
        LogError("Error ..........: %s", pException->m_strStateNativeOrigin);
}

void CDatabaseBase::LogAttributes(const QStringList& astrNames, const QStringList& astrValues)
{
    qsizetype nWidth = 0;
    for (const QString& strName : astrNames)
        nWidth = std::max(nWidth, strName.size());
    // Width is the longest name plus one: with "ODBC Driver" (11) and "Attribute" (9) it is 12, so
    // "Attribute " gets two dots and every value lines up after "..: ".
    ++nWidth;
    for (qsizetype i = 0; i < astrNames.size(); ++i) {
        QString strLine = astrNames[i] + u' ';
        while (strLine.size() < nWidth)
            strLine += u'.';
        LogOK("%s..: %s", strLine, astrValues.value(i));
    }
}

QString CDatabaseBase::FitColumn(const QString& strText, qsizetype nLength)
{
    if (strText.size() <= nLength)
        return strText;
    qsizetype nKeep = nLength;
    // A cut that would end on a high surrogate keeps one character less: nLength 4 with a pair at
    // positions 3 and 4 returns 3 characters.
    if (nKeep > 0 && strText[nKeep - 1].isHighSurrogate())
        --nKeep;
    return strText.left(nKeep);
}

// ---- Field conversions ------------------------------------------------------------------------------

TIMESTAMP_STRUCT& CDatabaseBase::ToTimestamp(TIMESTAMP_STRUCT& timestamp, const COleDateTime& date)
{
    timestamp = TimestampOfDate(date);
    return timestamp;
}

void CDatabaseBase::CopyTextToBytes(QByteArray& bytes, int& nCount, int nMaxBytes, const QString& strText)
{
    const QByteArray ansi = ToAnsi(strText);
    // Clamped to 0..nMaxBytes, so a negative limit copies nothing.
    const qsizetype n = std::max<qsizetype>(0, std::min<qsizetype>(ansi.size(), nMaxBytes));
    nCount = static_cast<int>(n);
    const qsizetype nFormer = bytes.size();
    // The array only grows; a longer one keeps its size, and its bytes past n are zeroed below.
    if (nFormer < n)
        bytes.resize(n);
    std::copy_n(ansi.constData(), n, bytes.data());
    if (nFormer > n)
        std::fill(bytes.begin() + n, bytes.begin() + nFormer, '\0');
}
