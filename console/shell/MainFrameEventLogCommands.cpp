// The main frame's commands of the event-log windows that work on the databases: the interactive
// poll of the domain's event logs and the local event-log load.
#include "console/eventlogs/ui/LocalEventLogsDlg.h"
#include "console/eventlogs/ui/PollEvents.h"
#include "console/shell/MainFrame.h"
#include "console/ui/RegisteredMessages.h"

#include <QApplication>
#include <QMenu>

void CMainFrame::OnInteractivePoll()
{
    SendMessageToDescendants(this, RegisteredMessage::nMsgAllowUpdates, ALLOW_UPDATES{false});
    // However the window ends, the report windows fetch live rows again.
    struct CResumeUpdates
    {
        CMainFrame* pFrame;
        ~CResumeUpdates()
        {
            SendMessageToDescendants(pFrame, RegisteredMessage::nMsgAllowUpdates, ALLOW_UPDATES{true});
        }
    } resume{this};
    CPollEvents dialog(this);
    dialog.SetServiceStatusSource([this](QString& strText, BOOL& bCanStart, BOOL& bCanStop) {
        GetServiceStatus(strText, bCanStart, bCanStop);
    });
    dialog.exec();
    if (dialog.m_bRecordsAdded) {
        BroadcastRefreshDb();
        RefreshDatabasesBar();
    }
}

void CMainFrame::OnLoadLocalEventLogs()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CLocalEventLogsDlg dialog(this);
    QApplication::restoreOverrideCursor();
    dialog.exec();
    if (dialog.m_bLoaded) {
        BroadcastRefreshDb();
        RefreshDatabasesBar();
    }
}
