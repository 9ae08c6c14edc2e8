/*
 * Finds and deletes the Windows rows that carry the local-load flag, using one CLogDatabase from
 * the count in the constructor to the deletion in Run. The constructor's count decides the texts
 * shown before the run and scales the progress bar. Run reads every row, collects the keys of the
 * flagged rows and hands them to DeleteWindowsKeys. FinishedText turns the result into the closing
 * status line.
 */
#include "console/admin/databases/DeleteLocalRecords.h"

#include "Common/Format.h"
#include "Common/StringEx.h"
#include "console/database/Progress.h"

#include <vector>

namespace {

QString Grouped(int nNumber)
{
    CStringEx strNumber = Format("%u", static_cast<unsigned>(nNumber));
    strNumber.FormatNumber();
    return strNumber;
}

// A null status window is skipped, and ShowPos does the same for a null bar, so Run works without
// either.
void ShowStatus(CStatusWindow* pStatus, const QString& strText)
{
    if (!pStatus)
        return;
    pStatus->SetWindowText(strText);
    pStatus->UpdateWindow();
}

void ShowPos(CProgress* pProgress, int nPos)
{
    if (!pProgress)
        return;
    pProgress->SetPos(nPos);
    pProgress->UpdateWindow();
}

} // namespace

CDeleteLocalRecords::CDeleteLocalRecords(const QString& strDsn) : m_strDsn(strDsn)
{
    QString strError;
    const int nCount = m_db.GetRecordCountWindowsEx(m_strDsn, {}, strError);
    // A failed count is 0 too: the connection tells whether there was one, the error text
    // whether the count itself failed.
    if (!strError.isEmpty())
        m_strCountError = strError;
    else if (m_db.GetDataSource() != m_strDsn)
        m_strCountError = m_db.GetErrorText().isEmpty() ? QStringLiteral("The database could not be opened")
                                                        : m_db.GetErrorText();
    else
        m_nCount = nCount;
}

QString CDeleteLocalRecords::TotalText() const
{
    // m_nCount stays empty when the count failed, which gives "Total records: ?".
    return QStringLiteral("Total records: ") + (m_nCount ? Grouped(*m_nCount) : QStringLiteral("?"));
}

QString CDeleteLocalRecords::ReadyText() const
{
    // A failed count is checked first. A count of zero gives the no-records text, and any positive
    // count gives an empty line.
    if (!m_nCount)
        return QStringLiteral("The records could not be counted - ") + m_strCountError;
    if (*m_nCount == 0)
        return QStringLiteral("There are no records in the database");
    return {};
}

int CDeleteLocalRecords::CountErrorLines() const
{
    int nErrors = 0;
    // Counts the message-log lines beginning with "Error ". Run compares the number before and
    // after reading to tell a failed read from an empty one.
    for (const QString& strLine : m_db.GetMessageLog()) {
        if (strLine.startsWith(u"Error "))
            ++nErrors;
    }
    return nErrors;
}

LOCAL_DELETE_RESULT CDeleteLocalRecords::Run(CProgress* pProgress, CStatusWindow* pStatus)
{
    LOCAL_DELETE_RESULT result;
    ShowStatus(pStatus, QStringLiteral("Reading records..."));
    ShowPos(pProgress, 0);

    // The local rows cannot be told by a condition that every system understands (a bit of the
    // flags), so every row is read.
    const int nErrorsBefore = CountErrorLines();
    // A failed count gives 0, which only turns off the bar's movement during reading.
    const int nCount = m_nCount.value_or(0);
    std::vector<DWORD> anKeys;
    if (m_db.QueryWindows(m_strDsn, {}, {}, 0)) {
        CLogRecordWindows record;
        while (m_db.ReadWindows(record)) {
            ++result.nRead;
            if (record.GetFlags() & LOCAL_FLAG)
                anKeys.push_back(static_cast<DWORD>(record.GetPrimeKey()));
            // The bar follows rows read against the constructor's count, capped at the count in
            // case rows were added since. The product is taken in 64 bits: with nCount 4000 and
            // 1000 rows read, the position is 1000*1000/4000 = 250.
            if (nCount > 0 && pProgress)
                pProgress->SetPos(
                    static_cast<int>(qint64(PROGRESS_END) * std::min(result.nRead, nCount) / nCount));
        }
        m_db.CloseWindows();
    }
    // A query without rows and the end of the rows look the same as a failure, but only a failure
    // adds an error line.
    result.bRead = CountErrorLines() == nErrorsBefore;
    result.nLocal = static_cast<int>(anKeys.size());
    ShowPos(pProgress, PROGRESS_END);

    // When no row is flagged, the deletion counts as done, so FinishedText reports on the reading
    // only.
    result.bDeleted = true;
    if (!anKeys.empty()) {
        ShowStatus(pStatus, Format("Deleting %s records...", Grouped(result.nLocal)));
        ShowPos(pProgress, 0);
        result.bDeleted = m_db.DeleteWindowsKeys(m_strDsn, anKeys, pProgress, PROGRESS_END, &result.nDeleted);
        ShowPos(pProgress, PROGRESS_END);
    }
    return result;
}

QString CDeleteLocalRecords::FinishedText(const LOCAL_DELETE_RESULT& result)
{
    // A failed deletion is reported first, with how many of the flagged rows were deleted before
    // it failed; a read failure comes next.
    if (!result.bDeleted)
        return Format("Finished - the deletion failed, %s of %s records deleted", Grouped(result.nDeleted),
                      Grouped(result.nLocal));
    if (!result.bRead) {
        if (result.nLocal == 0)
            return QStringLiteral("Finished - the records could not be read, none was deleted");
        return Format("Finished - not every record could be read, %s records deleted",
                      Grouped(result.nDeleted));
    }
    return QStringLiteral("Finished");
}
