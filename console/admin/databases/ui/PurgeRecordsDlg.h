// "Purge Database Records": deletes, from the chosen databases and tables, every record older than
// the period chosen for its database. The purge runs inside Start with the dialog open, showing
// each pair's progress in the status line and the bar; then every window that shows records
// reloads, the status line says "Finished" (or how many pairs failed), and the elapsed time is
// shown. Start may be pressed again; Cancel closes.
#pragma once

#include "console/admin/databases/PurgeRecords.h"
#include "console/ui/BaseDialog.h"

#include <array>

class COwnComboBox;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

class CPurgeRecordsDlg : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 182
    };
    enum : qint32
    {
        IDC_ELAPSED = 1264,
        IDC_PROGRESS = 1003,
        IDC_STATUS = 1004,
        IDC_PRIMARY = 1032,
        IDC_SECONDARY = 1033,
        IDC_COMPLETE = 1034,
        IDC_SYSLOG = 1035,
        IDC_WINDOWS = 1036,
        IDC_PRIMARY_PERIOD = 1063,
        IDC_SECONDARY_PERIOD = 1064,
        IDC_COMPLETE_PERIOD = 1065,
        IDC_SNMP = 1108,
        IDC_ALL_DATA = 1156,
    };

    explicit CPurgeRecordsDlg(QWidget* pParent);
    ~CPurgeRecordsDlg() override;

    // 0 Primary, 1 Secondary, 2 Complete.
    QCheckBox* GetDatabaseSwitch(int nIndex) const { return m_apDatabases[nIndex]; }
    COwnComboBox* GetPeriodBox(int nIndex) const { return m_apPeriods[nIndex]; }
    // In the order of CPurgeRecords::TABLES: All Data, SNMP, Syslog, Windows.
    QCheckBox* GetTableSwitch(int nIndex) const { return m_apTables[nIndex]; }
    QPushButton* GetStartButton() const { return m_pStart; }
    QLabel* GetStatusLine() const { return m_pStatus; }
    QLabel* GetElapsedText() const { return m_pElapsed; }
    QProgressBar* GetProgressBar() const { return m_pProgress; }
    PURGE_CHOICES GetChoices() const;

public slots:
    // "Start": the purge; the dialog stays open.
    void accept() override;

private:
    void OnSwitch();

    std::array<QCheckBox*, 3> m_apDatabases{};
    std::array<COwnComboBox*, 3> m_apPeriods{};
    std::array<QCheckBox*, 4> m_apTables{};
    QPushButton* m_pStart = nullptr;
    QLabel* m_pStatus = nullptr;
    QLabel* m_pElapsed = nullptr;
    QProgressBar* m_pProgress = nullptr;
};
