// The Database menu of the main frame: the ODBC configuration, the ODBC administrator program
// (its handler is with the other outside programs, MainFrameHelpCommands.cpp), purging old records, deleting
// the locally loaded entries and showing the Databases bar with the active-databases pane; and the
// report-window services that the pane's compaction needs.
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

struct DATABASE_COMMAND
{
    quint32 nID;
    const char16_t* pszText;
    const char16_t* pszPromptTip;
};

// In menu order; 0 is a separator.
constexpr DATABASE_COMMAND DATABASE_COMMANDS[] = {
    {ID_ODBC_CONFIGURATION, u"&ODBC Configuration...", u"ODBC configuration\nODBC Configuration"},
    {ID_ODBC_ADMINISTRATOR, u"ODBC Data Source &Administrator",
     u"Start the ODBC data source administrator\nODBC Data Source Administrator"},
    {0, nullptr, nullptr},
    {ID_PURGE_OLD_RECORDS, u"&Purge Old Records...", u"Purge old records\nPurge Old Records"},
    {ID_DELETE_LOCAL_ENTRIES, u"&Delete Local Entries...",
     u"Delete locally loaded entries\nDelete Local Entries"},
    {0, nullptr, nullptr},
    {ID_VIEW_DATABASES, u"Show &Status", u"Show database status\nShow Database Status"},
};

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

void CMainFrame::CreateDatabaseCommands()
{
    auto* pDatabase = new QMenu(QStringLiteral("&Database"), menuBar());
    for (const DATABASE_COMMAND& command : DATABASE_COMMANDS) {
        if (command.nID == 0) {
            pDatabase->addSeparator();
            continue;
        }
        pDatabase->addAction(AddCommandKeepingCaption(command.nID, QString::fromUtf16(command.pszText),
                                                      QString::fromUtf16(command.pszPromptTip)));
    }
    m_commands.SetHandler(ID_ODBC_CONFIGURATION, [this] { OnODBCConfiguration(); });
    m_commands.SetHandler(ID_PURGE_OLD_RECORDS, [this] { OnPurgeOldRecords(); });
    m_commands.SetHandler(ID_DELETE_LOCAL_ENTRIES, [this] { OnDeleteLocalEntries(); });
    m_commands.SetHandler(ID_VIEW_DATABASES, [this] { OnShowDatabaseStatus(); });
    m_commands.SetUpdateHandler(ID_VIEW_DATABASES, [this](CCmdUI& cmdUI) {
        cmdUI.Enable(true);
        cmdUI.SetCheck(m_pDatabasesBar && m_pDatabasesBar->isVisible());
    });

    // Left of Tools.
    menuBar()->insertMenu(GetToolsMenu()->menuAction(), pDatabase);
    m_commands.AttachMenu(pDatabase);
}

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
