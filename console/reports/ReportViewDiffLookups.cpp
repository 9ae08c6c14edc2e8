// Show Differences and the two event lookups: the commands that hand a selected record to a
// program outside the console, the user's diff tool or the desktop's web browser.
#include "console/reports/ReportView.h"

#include "Common/ActivityLog.h"
#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "Common/Win32Error.h"
#include "console/reports/RecordCopy.h"
#include "console/ui/CommandTable.h"
#include "console/ui/OutsideProgram.h"
#include "console/ui/ReportListCtrl.h"
#include "platform/files/SharedFiles.h"

#include <QFile>

namespace {

// Function-local static that holds the opener installed by SetShellOpen; while it is empty,
// LookupEvent opens addresses through the desktop.
CReportView::ShellOpener& ShellOpenSlot()
{
    static CReportView::ShellOpener s_shellOpen;
    return s_shellOpen;
}

// The program from the user's setting comes first; without one, the first of meld and kdiff3 found
// on the path, which may still be empty.
COutsideProgram FindDiffTool()
{
    const COutsideProgram tool = COutsideProgram::FromSetting(CReportView::DIFF_TOOL_SETTING.toString());
    return tool.IsEmpty() ? COutsideProgram::FirstOnPath({QStringLiteral("meld"), QStringLiteral("kdiff3")})
                          : tool;
}

} // namespace

void CReportView::SetShellOpen(ShellOpener shellOpen)
{
    ShellOpenSlot() = std::move(shellOpen);
}

// Writes one row as the diff lines RecordCopy builds from the row's full cell texts, in UTF-8 with
// CRLF endings; returns false with strError filled when the file can't be opened or fully written.
bool CReportView::WriteDiffFile(int nRow, const QString& strPath, QString& strError) const
{
    const QStringList astrLines = RecordCopy::DiffLines(m_nPlatform, [this, nRow](ColumnCode nCode) {
        // The full text, so records that differ only beyond the shortened text still show the
        // difference.
        QString strText, strFullText;
        GetCellText(nRow, nCode, strText, strFullText);
        return strFullText;
    });
    // UTF-8, which the diff tools read by default: a single-byte file would turn every character
    // beyond Latin-1 into "?", and two records that differ only there would compare equal.
    QByteArray bytes;
    for (const QString& strLine : astrLines)
        bytes += strLine.toUtf8() + "\r\n";
    // Whole records, security texts included: the user's alone.
    QFile file;
    QString strProblem;
    if (const DWORD nError = SharedFiles::OpenForRewrite(strPath, FileScope::User, file, strProblem);
        nError != ERROR_SUCCESS) {
        strError = Format("Error writing file %s - %s", strPath, CWin32Error(nError).GetText());
        return false;
    }
    // A short write or a failed flush counts as a failure.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        strError = Format("Error writing file %s - %s", strPath, file.errorString());
        return false;
    }
    return true;
}

void CReportView::OnShowDifferences()
{
    // The second selected row is searched from after the first; with fewer than two selected rows
    // nothing happens.
    const int nFirst = m_lstRecords->FindFirstItemInState(ITEM_STATE_SELECTED);
    const int nSecond = nFirst < 0 ? -1 : m_lstRecords->FindFirstItemInState(ITEM_STATE_SELECTED, nFirst);
    if (nSecond < 0)
        return;
    // Files left by an earlier comparison must not pass for these records.
    QString strError;
    // If the first file fails, the second is not written, and strError holds the failure that
    // stopped it.
    if (!WriteDiffFile(nFirst, m_strDiffFile1, strError) ||
        !WriteDiffFile(nSecond, m_strDiffFile2, strError)) {
        CPrompter::Get().MessageBox(this, strError + QStringLiteral("\n\nThe diff tool was not started."),
                                    QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }

    // Both files are written before the tool is looked for.
    const COutsideProgram tool = FindDiffTool();
    if (tool.IsEmpty()) {
        CPrompter::Get().MessageBox(this,
                                    Format("Can't find a diff tool (meld or kdiff3) - set one with\n"
                                           "tarvex-reg user set '%s' %s sz '<program> <arguments>'",
                                           CClientSettings::SectionPath(), DIFF_TOOL_SETTING.toString()),
                                    QStringLiteral("Not Found"), MB_OK | MB_ICONERROR);
        return;
    }
    const QStringList astrFiles{m_strDiffFile1, m_strDiffFile2};
    const QString strCommand = tool.CommandLine(astrFiles);
    CActivityLog::Log(LOG_INFO, "Starting diff tool: %s", strCommand);
    // Runs the tool on both files with the company temp folder as its working folder and waits for
    // it to finish; a failure is logged and shown with the full command line.
    if (!tool.RunAndWait(astrFiles, CAppPaths::GetInstance().GetTempCompanyFolder(), strError)) {
        CActivityLog::LogError("COutsideProgram::RunAndWait()");
        CActivityLog::LogError("  Command .....: %s", strCommand);
        CActivityLog::LogError("  Error .......: %s", strError);
        CPrompter::Get().MessageBox(
            this, Format("The diff tool could not be started.\n%s\n%s", strCommand, strError),
            QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    }
}

void CReportView::OnLookupEventId()
{
    LookupEvent(EventLookup::Site::EventId);
}

void CReportView::OnLookupTechNet()
{
    LookupEvent(EventLookup::Site::TechNet);
}

// Looks up the first selected row only for the Windows kind, builds the address from its event ID
// and source name, and opens it through the test opener or the desktop.
void CReportView::LookupEvent(EventLookup::Site site)
{
    const int nRow = m_lstRecords->FindFirstItemInState(ITEM_STATE_SELECTED);
    if (nRow < 0 || m_nPlatform != PLATFORM_WINDOWS)
        return;
    // A key that is not cached gives an empty record.
    const CLogRecordWindows record = m_mapRecordsWindows.value(m_lstRecords->GetItemData(nRow));
    QString strError;
    const std::optional<QString> address = EventLookup::Address(
        site, EventLookup::BaseAddress(site), record.GetEventID(), record.GetSourceName(), strError);
    if (!address) {
        CPrompter::Get().MessageBox(this, strError, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    if (ShellOpenSlot())
        ShellOpenSlot()(*address);
    else
        CPrompter::Get().OpenWithDesktop(*address);
}

void CReportView::OnUpdateShowDifferences(CCmdUI& cmdUI) const
{
    // Exactly two rows, the pair OnShowDifferences compares.
    cmdUI.Enable(m_lstRecords->GetSelectedCount() == 2);
}

void CReportView::OnUpdateLookup(CCmdUI& cmdUI) const
{
    // Exactly one selected row of the Windows kind, the case LookupEvent handles.
    cmdUI.Enable(m_nPlatform == PLATFORM_WINDOWS && m_lstRecords->GetSelectedCount() == 1);
}
