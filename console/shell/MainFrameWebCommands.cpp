// Web > Web Reports: the web-report definitions sheet. Browse Local and Browse Web are rows of
// the command table (MainFrameCommands.cpp).
#include "console/shell/MainFrame.h"
#include "console/shell/VantrelConsoleApp.h"
#include "console/webreports/ui/WebReportsSheet.h"

void CMainFrame::OnWebReports()
{
    if (!m_pApp)
        return;
    CWebReportsSheet sheet(this, *m_pApp->GetWebReportDefns());
    sheet.exec();
}
