// The properties of a scheduled job: its start time, the days of the week it runs on and whether it
// is enabled, with the command it starts and its comment shown read-only. The dialog changes no table: after
// OK the caller takes the settings (StoreJob) and writes them. Install makes it the dialog that the Modify of
// a scheduled job shows.
#pragma once

#include "console/ui/BaseDialog.h"
#include "platform/scheduler/TaskScheduler.h"

#include <array>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

class CScheduledJobDlg : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 374
    };
    enum : qint32
    {
        IDC_START_TIME = 1001,
        IDC_ENABLED = 1002,
        IDC_COMMAND_LINE = 1003,
        IDC_WORKING_FOLDER = 1004,
        IDC_COMMENT = 1005,
        // Monday to Sunday: IDC_DAY_FIRST + Qt::DayOfWeek - 1.
        IDC_DAY_FIRST = 1010,
    };

    CScheduledJobDlg(QWidget* pParent, const SCHEDULED_JOB& job);

    // Makes this dialog the one that CScheduledTask::Edit shows.
    static void Install();

    void LoadJob(const SCHEDULED_JOB& job);
    // The job as loaded, with the time, days and switch the controls show.
    void StoreJob(SCHEDULED_JOB& job) const;

    QTimeEdit* GetTimeEdit() const { return m_pTime; }
    // Qt::Monday ... Qt::Sunday.
    QCheckBox* GetDayBox(int nDayOfWeek) const { return m_apDays.at(size_t(nDayOfWeek - 1)); }
    QCheckBox* GetEnabledBox() const { return m_pEnabled; }
    QLineEdit* GetCommandLineEdit() const { return m_pCommandLine; }
    QLineEdit* GetWorkingFolderEdit() const { return m_pWorkingFolder; }
    QPlainTextEdit* GetCommentEdit() const { return m_pComment; }
    QPushButton* GetOkButton() const { return m_pOk; }

public slots:
    // Stays open, saying why, while no day is ticked.
    void accept() override;

private:
    SCHEDULED_JOB m_job;

    QTimeEdit* m_pTime = nullptr;
    std::array<QCheckBox*, 7> m_apDays{};
    QCheckBox* m_pEnabled = nullptr;
    QLineEdit* m_pCommandLine = nullptr;
    QLineEdit* m_pWorkingFolder = nullptr;
    QPlainTextEdit* m_pComment = nullptr;
    QPushButton* m_pOk = nullptr;
};
