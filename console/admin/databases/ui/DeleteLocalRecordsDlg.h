// "Delete Local Records": deletes from one database (the main window gives Primary's) every Windows
// record that the console's local event-log load added. The rows are counted when the dialog is
// made; OK asks, then reads every row, deletes the local ones and says how it ended, with the
// dialog open. WasStarted tells the caller to reload the windows that show records.
#pragma once

#include "console/admin/databases/DeleteLocalRecords.h"
#include "console/ui/BaseDialog.h"

class QLabel;
class QProgressBar;
class QPushButton;

class CDeleteLocalRecordsDlg : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 143
    };
    enum : qint32
    {
        IDC_PROGRESS = 1003,
        IDC_STATUS = 1004,
        IDC_TOTAL = 1006,
    };

    // Counts the Windows rows of the data source (under a wait cursor).
    CDeleteLocalRecordsDlg(QWidget* pParent, const QString& strDsn);
    ~CDeleteLocalRecordsDlg() override;

    // A deletion was started (the user said Yes).
    BOOL WasStarted() const { return m_bStarted; }

    QPushButton* GetOkButton() const { return m_pOk; }
    QLabel* GetStatusLine() const { return m_pStatus; }
    QLabel* GetTotalLine() const { return m_pTotal; }
    QProgressBar* GetProgressBar() const { return m_pProgress; }

public slots:
    // "OK": asks, then deletes; the dialog stays open.
    void accept() override;

private:
    CDeleteLocalRecords m_work;
    BOOL m_bStarted = FALSE;
    QPushButton* m_pOk = nullptr;
    QLabel* m_pStatus = nullptr;
    QLabel* m_pTotal = nullptr;
    QProgressBar* m_pProgress = nullptr;
};
