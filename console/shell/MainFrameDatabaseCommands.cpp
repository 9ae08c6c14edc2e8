// The Database menu's handlers: the ODBC configuration, purging old records, deleting the locally
// loaded entries and showing the Databases bar with the active-databases pane; and the
// report-window services that the pane's compaction needs. The ODBC administrator program starts
// with the other outside programs (MainFrameHelpCommands.cpp).
#include "console/admin/databases/ui/ActiveDSNsPane.h"
#include "console/admin/databases/ui/DeleteLocalRecordsDlg.h"
#include "console/admin/databases/ui/ODBCConfigurationDlg.h"
#include "console/admin/databases/ui/PurgeRecordsDlg.h"
#include "console/database/DatabaseSettings.h"
#include "console/reports/ReportFrame.h"
#include "console/shell/MainFrame.h"
#include "console/shell/MyXTPTabClientWnd.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/WaitCursor.h"

#include <QAction>
#include <QDockWidget>
#include <QEventLoop>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <memory>

namespace {

// The report windows of the area: the frames whose view is a report.
QList<QMdiSubWindow*> ReportWindows(const QMdiArea* pArea)
{
    QList<QMdiSubWindow*> apWindows;
    for (QMdiSubWindow* pWindow : pArea ? pArea->subWindowList() : QList<QMdiSubWindow*>()) {
        if (qobject_cast<CReportFrame*>(pWindow->widget()))
            apWindows.append(pWindow);
    }
    return apWindows;
}

} // namespace

void CMainFrame::OnODBCConfiguration()
{
    CODBCConfigurationDlg dlg(this);
    if (dlg.exec() == QDialog::Accepted)
        SendMessageToDescendants(this, RegisteredMessage::nMsgRefreshDb, REFRESH_DB{1});
}

void CMainFrame::OnPurgeOldRecords()
{
    CPurgeRecordsDlg dlg(this);
    dlg.exec();
}

void CMainFrame::OnDeleteLocalEntries()
{
    std::unique_ptr<CDeleteLocalRecordsDlg> pDlg;
    {
        // Making the dialog counts the records.
        const CWaitCursor wait;
        pDlg = std::make_unique<CDeleteLocalRecordsDlg>(this, CDatabaseSettings::Get()->GetPrimaryDsn());
    }
    pDlg->exec();
    if (pDlg->WasStarted())
        BroadcastRefreshDb();
}

void CMainFrame::OnShowDatabaseStatus()
{
    m_pDatabasesBar->setVisible(!m_pDatabasesBar->isVisible());
    RefreshDatabasesBar();
    SaveBarState();
}

BOOL CMainFrame::HasReportWindows() const
{
    return ReportWindows(m_pMdiArea).isEmpty() ? FALSE : TRUE;
}

void CMainFrame::CloseReportWindows()
{
    for (QMdiSubWindow* pWindow : ReportWindows(m_pMdiArea))
        QMetaObject::invokeMethod(pWindow, &QWidget::close, Qt::QueuedConnection);
}

void CMainFrame::ConnectActiveDSNsPane()
{
    CActiveDSNsPane::FRAME_SERVICES services;
    services.openServices = [this](std::unique_ptr<CServiceManager>& pManager) {
        return m_openServiceManager ? m_openServiceManager(pManager)
                                    : CServiceManager::OpenLocal(false, pManager);
    };
    services.hasReportWindows = [this] { return HasReportWindows() != FALSE; };
    services.closeReportWindows = [this] {
        const QList<QMdiSubWindow*> apWindows = ReportWindows(m_pMdiArea);
        if (apWindows.isEmpty())
            return;
        // A closed window goes with a deferred delete, and its view's connection with it: the
        // compaction waits until each is gone.
        QEventLoop loop;
        int nLeft = int(apWindows.size());
        QList<QPointer<QMdiSubWindow>> apClosing;
        for (QMdiSubWindow* pWindow : apWindows) {
            apClosing.append(pWindow);
            connect(pWindow, &QObject::destroyed, &loop, [&] {
                if (--nLeft == 0)
                    loop.quit();
            });
        }
        CloseReportWindows();
        // After the close requests: a window that refused to close is still shown; no waiting for it.
        QMetaObject::invokeMethod(
            &loop,
            [&] {
                for (const QPointer<QMdiSubWindow>& pWindow : apClosing) {
                    if (pWindow && pWindow->isVisible())
                        loop.quit();
                }
            },
            Qt::QueuedConnection);
        loop.exec();
    };
    m_pActiveDSNsPane->SetFrameServices(std::move(services));
}
