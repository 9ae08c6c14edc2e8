// The report view's HTML output: the rows the user chose, written by CReportHtmlWriter with the
// texts and row images that the list shows, then opened with the desktop's program for pages.
#include "console/reports/ReportView.h"

#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "console/reports/ReportFrame.h"
#include "console/ui/ListModel.h"
#include "console/ui/ReportListCtrl.h"
#include "console/ui/WaitCursor.h"

#include <QApplication>
#include <QHeaderView>
#include <QProgressBar>

namespace {

CReportView::HtmlOptionsSource& HtmlOptionsSlot()
{
    static CReportView::HtmlOptionsSource s_source;
    return s_source;
}

// What the options dialog offers before the user changes anything: the selected rows when there
// are any, and the layout and pictures of the last confirmed run.
HTML_OUTPUT_CHOICE StoredChoice(bool bSelection)
{
    const CClientSettings* pSettings = CClientSettings::GetInstance();
    HTML_OUTPUT_CHOICE choice;
    choice.bAll = !bSelection;
    choice.nFormat = pSettings->GetInt(QStringLiteral("CHTMLViewer::m_nFormat"), 1);
    choice.bIcons = pSettings->GetBool(QStringLiteral("CHTMLViewer::m_bIcons"), TRUE) != FALSE;
    return choice;
}

} // namespace

void CReportView::SetHtmlOptionsSource(HtmlOptionsSource source)
{
    HtmlOptionsSlot() = std::move(source);
}

void CReportView::OnDisplayAsHtml()
{
    const int nItems = m_lstRecords->GetItemCount();
    if (nItems == 0)
        return;
    const bool bSelection = m_lstRecords->GetItemCountInState(ITEM_STATE_SELECTED) > 0;
    const HtmlOptionsSource& source = HtmlOptionsSlot();
    const std::optional<HTML_OUTPUT_CHOICE> choice =
        source ? source(this, bSelection) : std::optional<HTML_OUTPUT_CHOICE>(StoredChoice(bSelection));
    if (!choice)
        return;

    const CWaitCursor wait;
    std::vector<int> anRows;
    for (int nItem = 0; nItem < nItems; ++nItem) {
        if (choice->bAll || m_lstRecords->ItemInStates(nItem, ITEM_STATE_SELECTED))
            anRows.push_back(nItem);
    }
    WriteHtmlReport(anRows, choice->nFormat, choice->bIcons ? TRUE : FALSE);
}

bool CReportView::WriteHtmlReport(const std::vector<int>& anRows, int nLayout, BOOL bIcons)
{
    // The texts the list shows: asking for a cell fills the view's cell texts.
    class CViewRows : public CHtmlReportRows
    {
    public:
        CViewRows(CReportView& view, std::vector<int> anLogical)
            : m_view(view), m_anLogical(std::move(anLogical))
        {
        }
        QString GetCellText(int nRow, int nColumn, bool bFull) override
        {
            m_view.CellText(nRow, m_anLogical[size_t(nColumn)]);
            return bFull ? m_view.m_strCellFullText : m_view.m_strCellText;
        }
        int GetRowImage(int nRow) override { return m_view.m_lstRecords->GetItemImage(nRow, 0); }

    private:
        CReportView& m_view;
        std::vector<int> m_anLogical;
    };

    const auto* pFrame = qobject_cast<const CReportFrame*>(parentWidget());
    const QString strTitle = pFrame ? pFrame->GetCaption() : window()->windowTitle();
    m_ctlProgress->setRange(0, 1000);

    // The columns in the order the user sees them.
    const QHeaderView* pHeader = m_lstRecords->horizontalHeader();
    std::vector<HTML_REPORT_COLUMN> aColumns;
    std::vector<int> anLogical;
    for (int nVisual = 0; nVisual < pHeader->count(); ++nVisual) {
        const int nColumn = pHeader->logicalIndex(nVisual);
        aColumns.push_back({m_lstRecords->GetColumnHeading(nColumn), m_lstRecords->Model()->Format(nColumn)});
        anLogical.push_back(nColumn);
    }

    CAppPaths& paths = CAppPaths::GetInstance();
    if (paths.GetUserDataFolder().isEmpty())
        paths.CreateUserDataFolder();
    CViewRows rows(*this, anLogical);
    CReportHtmlWriter writer(rows, paths.GetUserDataFolder());
    // The GUI thread is busy until the page is written: the bar paints at once, as the status does.
    writer.SetStatusSink([this](const QString& strText) { SetStatusText(strText); });
    writer.SetProgressSink([this](int nValue) {
        m_ctlProgress->setValue(nValue);
        m_ctlProgress->repaint();
    });
    const HTML_REPORT_RESULT result = writer.Write(strTitle, aColumns, anRows, nLayout, bIcons != FALSE);
    if (!result.bWritten) {
        SetStatusText(QStringLiteral("Not written"));
        CPrompter::Get().MessageBox(
            this, Format("The HTML page could not be written:\n%s\n%s", result.strPath, result.strError),
            QStringLiteral("Display As HTML"), MB_OK | MB_ICONERROR);
        return false;
    }
    SetStatusText(QStringLiteral("Displaying..."));
    CPrompter::Get().OpenWithDesktop(result.strPath);
    return true;
}
