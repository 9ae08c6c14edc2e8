// "Interactive: Poll Windows Event Logfiles": the operator picks the domain, loads and checks its
// computers, reports the state of their event logs, starts or stops the collector service and runs
// "Load All Records" (CLoadAllRecords), which fills the databases with the records they lack. The
// log pane shows everything that happens; the choices are kept per user ("CPollEvents::...").
#pragma once

#include "console/admin/service/CollectorService.h"
#include "console/eventlogs/LoadAllRecords.h"
#include "console/eventlogs/PollEventsHelper.h"
#include "console/ui/BaseDialog.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CLogRichEditCtrl;
class COwnListCtrl;
class COwnThemedButton;
class CProgressBarLink;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// One stored entry of the members list: "name<TAB>type<TAB>comment<TAB>checked".
struct POLL_MEMBER_ENTRY
{
    QString strName;
    QString strType;
    QString strComment;
    bool bChecked = false;

    QString ToText() const;
    // Exactly four parts and a decimal check flag; anything else is no entry.
    static std::optional<POLL_MEMBER_ENTRY> FromText(const QString& strText);
};

class CPollEvents : public CBaseDialog
{
    Q_OBJECT

public:
    enum : qint32
    {
        IDD = 186,
        IDC_COMPUTERS_PROGRESS = 1003,
        IDC_RECORDS_PROGRESS = 1004,
        IDC_SERVICE_LINE = 1029,
        IDC_LOG = 1043,
        IDC_SAVE_LOGFILE = 1044,
        IDC_START = 1046,
        IDC_STOP = 1047,
        IDC_DOMAIN = 1063,
        IDC_MEMBERS = 1075,
        IDC_REFRESH = 1081,
        IDC_ALL = 1109,
        IDC_NONE = 1110,
        IDC_STATUS = 1138,
        IDC_DEBUG = 1159,
        IDC_CHECK_ALARMS = 1179,
        IDC_EVENT_LOG_STATUS = 1857,
        IDC_LOAD_ALL_RECORDS = 1,
    };
    static constexpr unsigned IDB_START = 193;
    static constexpr unsigned IDB_STOP = 647;
    static constexpr int TIMER_MS = 250;

    // The collector service's state text and whether start and stop make sense (the main frame's
    // GetServiceStatus).
    using ServiceStatusSource = std::function<void(QString& strText, BOOL& bCanStart, BOOL& bCanStop)>;

    explicit CPollEvents(QWidget* pParent = nullptr);
    ~CPollEvents() override;

    // The main frame hands in its own view of the service; without one the window asks the table.
    void SetServiceStatusSource(ServiceStatusSource source) { m_statusSource = std::move(source); }
    // Tests hand in the service table and a wait that moves a fake clock.
    void SetServiceTable(ServiceTableOpener open, CServiceStartStop::Sleeper sleep);

    // Set once a run stored a row; the main frame reads it after the window closes.
    BOOL m_bRecordsAdded = FALSE;

    // ---- Handlers ------------------------------------------------------------------------------
    void OnAll();
    void OnNone();
    void OnRefresh();
    void LoadDomains();
    void LoadMembers();
    void OnMemberChanged(int nItem);
    void ShowEventLogStatus();
    void OnLoadAllRecords();
    void LoadRecords(BOOL bUpdate);
    void OnTimer();
    void ControlService(const QString& strServiceName, BOOL bStart);
    void SaveSettings();
    void UpdateControls();

    // ---- Controls, for the tests ------------------------------------------------------------------
    QComboBox* GetDomainCombo() const { return m_pDomain; }
    COwnListCtrl* GetMembers() const { return m_pMembers; }
    CLogRichEditCtrl* GetLog() const { return m_pLog; }
    QPushButton* GetButton(qint32 nID) const;
    QCheckBox* GetCheckBox(qint32 nID) const;
    QLabel* GetStatusLabel() const { return m_pStatus; }
    QProgressBar* GetProgress(qint32 nID) const;
    CPollEventsHelper& GetHelper() { return m_helper; }
    BOOL CanStart() const { return m_bCanStart; }
    BOOL CanStop() const { return m_bCanStop; }

protected:
    BOOL OnInitDialog() override;

private:
    void CreateControls();
    void LogLine(LogType nType, const QString& strText, bool bBold = false);
    void ShowTrace();
    // The check boxes into the settings members.
    void ReadControls();
    QList<POLL_MEMBER> Members() const;
    void AddMemberItem(const POLL_MEMBER_ENTRY& entry);

    BOOL m_bDebug = FALSE;
    BOOL m_bCheckAlarms = FALSE;
    BOOL m_bPrimary = FALSE;
    BOOL m_bSecondary = FALSE;
    BOOL m_bComplete = FALSE;
    BOOL m_bTestOnly = FALSE;
    BOOL m_bInitialised = FALSE;
    BOOL m_bCanStart = FALSE;
    BOOL m_bCanStop = FALSE;
    // False while the list is filled: the checks set then are no user's choice.
    bool m_bListReady = true;
    QString m_strDomain;
    QString m_strComputer;
    QString m_strUser;

    CPollEventsHelper m_helper;
    ServiceStatusSource m_statusSource;
    ServiceTableOpener m_openServiceTable;
    CServiceStartStop::Sleeper m_sleep;

    QComboBox* m_pDomain = nullptr;
    COwnListCtrl* m_pMembers = nullptr;
    QPushButton* m_pAll = nullptr;
    QPushButton* m_pNone = nullptr;
    QPushButton* m_pRefresh = nullptr;
    CLogRichEditCtrl* m_pLog = nullptr;
    QPushButton* m_pEventLogStatus = nullptr;
    QPushButton* m_pSaveLogfile = nullptr;
    QPushButton* m_pLoadAllRecords = nullptr;
    QPushButton* m_pCancel = nullptr;
    QProgressBar* m_pComputersBar = nullptr;
    QProgressBar* m_pRecordsBar = nullptr;
    QWidget* m_pServiceLine = nullptr;
    COwnThemedButton* m_pStart = nullptr;
    COwnThemedButton* m_pStop = nullptr;
    QLabel* m_pStatus = nullptr;
    QCheckBox* m_pDebug = nullptr;
    QCheckBox* m_pCheckAlarms = nullptr;
    QTimer* m_pTimer = nullptr;
    std::unique_ptr<CProgressBarLink> m_pComputersProgress;
    std::unique_ptr<CProgressBarLink> m_pRecordsProgress;
    std::unique_ptr<CLoadAllRecords> m_pRun;
};
