// The Event Log Manager's view: one row per event log of every member computer of the console's
// domain, and the buttons that change the selected logs and their computers. The member list is
// kept hidden; "Load domain members" fills it (from the per-user cache, or by a scan of the
// domain when the user asks for one) and lists the logs.
//
// What a row shows and what each change does is CEventLogMgr (console/eventlogs/EventLogMgr.h);
// the view runs the settings dialogs, asks its questions through the prompter and refreshes the
// rows it changed. Texts read from the computers are shown as plain text.
#pragma once

#include "console/eventlogs/EventLogMgr.h"
#include "console/eventlogs/PollEventsHelper.h"
#include "console/ui/BaseFormView.h"
#include "console/ui/CommandRegistry.h"

#include <QList>
#include <QString>

class COwnListCtrl;
class QLabel;
class QMenu;
class QPushButton;

class CEventLogMgrView : public CBaseFormView
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 364
    };
    enum : qint32
    {
        IDC_LOGS = 1000,
        IDC_MEMBERS = 1001,
        IDC_LOAD_MEMBERS = 1172,
        IDC_REFRESH = 1186,
        IDC_CLEAR_LOGFILE = 1187,
        IDC_AUDIT_POLICY = 1207,
        IDC_MAX_SIZE = 1208,
        IDC_RETENTION = 1209,
        IDC_DOMAIN = 1210,
        IDC_BACKUP = 1212,
        IDC_CRASH_ON_FAIL = 1215,
    };
    // Commands of the log list's context menu.
    enum : quint32
    {
        ID_SELECT_ALL = 32794,
        ID_DESELECT_ALL = 32799,
    };

    explicit CEventLogMgrView(QWidget* pParent = nullptr);
    ~CEventLogMgrView() override;

    // Columns, images and button states; the lists stay empty until the members are loaded.
    void OnInitialUpdate();

    void OnLoadMembers();
    // Lists the logs of every member again (bFull), or reads the selected rows again in place.
    // The selection is kept.
    void RefreshLogs(bool bFull = true);
    void OnClearLogfile();
    void OnAuditPolicy();
    void OnMaxSize();
    void OnRetention();
    void OnBackup();
    void OnCrashOnFail();
    void OnSelectAll();
    void OnDeselectAll();
    void UpdateButtons();

    COwnListCtrl* GetLogList() const { return m_pLogs; }
    COwnListCtrl* GetMemberList() const { return m_pMembers; }
    QPushButton* GetButton(qint32 nID) const;
    QLabel* GetDomainLabel() const { return m_pDomain; }
    CCommandRegistry& Commands() { return m_commands; }
    // The log list's context menu, its commands brought up to date; the caller owns it.
    QMenu* CreateContextMenu();

private:
    void CreateControls();
    // The targets of the selected rows, in list order.
    QList<EVENT_LOG_TARGET> SelectedTargets() const;
    EVENT_LOG_TARGET TargetOf(int nItem) const;
    void ShowRow(int nItem, const EVENT_LOG_ROW& row);
    // Whether a selected row is a Security log whose computer's policy was read.
    bool IsPolicySelected() const;

    CPollEventsHelper m_helper;
    CEventLogMgr m_manager{m_helper};
    QString m_strDomain;
    CCommandRegistry m_commands;
    COwnListCtrl* m_pLogs = nullptr;
    COwnListCtrl* m_pMembers = nullptr;
    QLabel* m_pDomain = nullptr;
    QList<QPushButton*> m_apButtons;
};
