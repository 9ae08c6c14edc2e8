// The Database menu of the main frame: the ODBC configuration, the ODBC administrator program,
// purging old records and deleting the locally loaded entries.
#include "Common/ActivityLog.h"
#include "console/admin/databases/OdbcAdministrator.h"
#include "console/admin/databases/ui/DeleteLocalRecordsDlg.h"
#include "console/admin/databases/ui/ODBCConfigurationDlg.h"
#include "console/admin/databases/ui/PurgeRecordsDlg.h"
#include "console/database/DatabaseSettings.h"
#include "console/shell/MainFrame.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/WaitCursor.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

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
};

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
    m_commands.SetHandler(ID_ODBC_ADMINISTRATOR, [this] { OnODBCAdministrator(); });
    m_commands.SetUpdateHandler(ID_ODBC_ADMINISTRATOR,
                                [](CCmdUI& cmdUI) { cmdUI.Enable(!OdbcAdministrator::Command().isEmpty()); });
    m_commands.SetHandler(ID_PURGE_OLD_RECORDS, [this] { OnPurgeOldRecords(); });
    m_commands.SetHandler(ID_DELETE_LOCAL_ENTRIES, [this] { OnDeleteLocalEntries(); });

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

void CMainFrame::OnODBCAdministrator()
{
    const CWaitCursor wait;
    QString strError;
    if (!OdbcAdministrator::Start(strError))
        CActivityLog::LogError("The ODBC administrator could not be started - %s", strError);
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
