// The Web menu: the web-report definitions and saving the report window in front as one. Browsing
// the last site and the web interface's commands are with the other links (MainFrameHelpCommands.cpp).
#include "console/reports/ReportView.h"
#include "console/shell/MainFrame.h"
#include "console/shell/VantrelConsoleApp.h"
#include "console/webreports/ui/WebReportsSheet.h"

#include <QMenu>
#include <QMenuBar>

void CMainFrame::CreateWebCommands()
{
    auto* pWeb = new QMenu(QStringLiteral("&Web"), menuBar());
    pWeb->addAction(AddCommandKeepingCaption(ID_WEB_REPORTS, QStringLiteral("Web &Reports..."),
                                             QStringLiteral("Manage the web reports\nWeb Reports")));
    m_commands.SetHandler(ID_WEB_REPORTS, [this] { OnWebReports(); });
    m_commands.SetUpdateHandler(ID_WEB_REPORTS, [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pApp != nullptr); });
    // On the report window in front.
    const quint32 nSave = CReportView::ID_SAVE_AS_WEB_REPORT;
    pWeb->addAction(AddCommandKeepingCaption(nSave, QStringLiteral("&Save As Web Report..."),
                                             QStringLiteral("Save as web report\nSave As Web Report")));
    m_commands.SetHandler(nSave, [this] {
        if (CReportView* pView = GetActiveReportView())
            pView->OnSaveAsWebReport();
    });
    m_commands.SetUpdateHandler(nSave,
                                [this](CCmdUI& cmdUI) { cmdUI.Enable(GetActiveReportView() != nullptr); });
    for (QAction* pMenu : menuBar()->actions()) {
        if (pMenu->text() == QStringLiteral("&Window")) {
            menuBar()->insertMenu(pMenu, pWeb);
            break;
        }
    }
    m_commands.AttachMenu(pWeb);
}

void CMainFrame::OnWebReports()
{
    if (!m_pApp)
        return;
    CWebReportsSheet sheet(this, *m_pApp->GetWebReportDefns());
    sheet.exec();
}
