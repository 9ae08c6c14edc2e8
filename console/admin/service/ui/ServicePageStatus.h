// "Service Status", the first page of the collector-service sheet: what the service table and the
// service's volatile values say about the collector (refreshed every 250 ms), Start and Stop, its
// log and the program folder, and the poller's switches and numbers. Each switch and number is
// written the moment the user changes it; opening the page writes nothing. A write the registry
// store refuses is reported by the store, and the control shows the stored value again.
#pragma once

#include "console/admin/service/CollectorService.h"
#include "platform/win32/Win32Types.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class CRegistry;
class CServiceLogDlg;
class QCheckBox;
class QFont;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

class CServicePageStatus : public QWidget
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 356
    };
    enum : qint32
    {
        IDC_STATUS = 1004,
        IDC_STARTED = 1005,
        IDC_LOGFILE = 1006,
        IDC_LAST_UPDATE = 1007,
        IDC_UPDATE_COUNT = 1008,
        IDC_SERVICE_NAME = 1045,
        IDC_START = 1046,
        IDC_STOP = 1047,
        IDC_VIEW_LOG = 1048,
        IDC_DISPLAY_NAME = 1049,
        IDC_CLOCK = 1080,
        IDC_ENABLE_POLLING = 1116,
        IDC_FULL_INFO_NEXT_PASS = 1117,
        IDC_PASS_SECONDS = 1118,
        IDC_DEFER_STARTUP = 1119,
        IDC_RESTART_HOURS = 1121,
        IDC_FULL_INFO_FIRST_PASS = 1123,
        IDC_LOW_PRIORITY = 1157,
        IDC_LISTEN_SNMP = 1158,
        IDC_LISTEN_SYSLOG = 1159,
        IDC_BROWSE = 1216,
        IDC_RESTART_TEXT = 1245,
    };
    static constexpr int REFRESH_MS = 250;

    // Opens a file or folder with the desktop, reporting failures itself (the application's
    // ShellOpen).
    using ShellOpener = std::function<int(const QString& strTarget)>;

    // The values are read from and written to the registry store; the service table is this
    // computer's unless SetServiceTable hands in another.
    CServicePageStatus(QWidget* pParent, CRegistry& registry, ShellOpener shellOpen);
    ~CServicePageStatus() override;

    // Re-reads everything shown from the service table and the volatile values.
    void RefreshStatus();
    // Starts or stops the service under a wait cursor, says what failed in an "Error" box, then
    // refreshes. Starting passes "-nowait" and sets RestartNowait = 1 first.
    void StartStopService(const QString& strServiceName, BOOL bStart);
    // "Disabled" for 99 hours, else "%d days %d hours", from the stored PollerRestart.
    void UpdateRestartText();

    // Tests: another service table, and what waits between two state queries.
    void SetServiceTable(ServiceTableOpener open, CServiceStartStop::Sleeper sleep = {});

    QLabel* GetField(qint32 nID) const;
    QPushButton* GetButton(qint32 nID) const;
    QCheckBox* GetSwitch(qint32 nID) const;
    QSpinBox* GetNumber(qint32 nID) const;
    // The log viewer of the last View Log; null before.
    CServiceLogDlg* GetLogViewer() const;

    // Rows of the page's tables of switches and numbers.
    struct SWITCH;
    struct NUMBER;

private slots:
    void OnStart();
    void OnStop();
    void OnViewLog();
    void OnBrowse();

private:
    QWidget* CreateStatusGroup();
    QWidget* CreateOptionsGroup();
    void ShowStoredSwitch(const SWITCH& sw);
    void ShowStoredNumber(const NUMBER& number);
    void OnSwitchClicked(const SWITCH& sw);
    void OnNumberChanged(const NUMBER& number, int nPosition);

    CRegistry& m_registry;
    ShellOpener m_shellOpen;
    ServiceTableOpener m_openTable;
    CServiceStartStop::Sleeper m_sleep;

    std::unique_ptr<QFont> m_pClockFont;
    QTimer* m_pTimer = nullptr;
    QPointer<CServiceLogDlg> m_pLogViewer;
};
