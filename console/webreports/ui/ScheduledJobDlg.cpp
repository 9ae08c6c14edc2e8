/*
 * A modal dialog that edits one scheduled job's start time, weekdays and enabled flag, and shows
 * its command line, working folder and comment read-only. Install hands CScheduledTask a callback
 * that builds the dialog around the job and runs it. Only on OK does the callback write the edited
 * fields back through StoreJob. LoadJob keeps a copy of the whole job, so StoreJob returns every
 * field the dialog does not show unchanged.
 */
#include "console/webreports/ui/ScheduledJobDlg.h"

#include "Common/Prompter.h"
#include "console/ui/ControlIds.h"
#include "console/webreports/ScheduledTask.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

CScheduledJobDlg::CScheduledJobDlg(QWidget* pParent, const SCHEDULED_JOB& job) : CBaseDialog(IDD, pParent)
{
    SetResizable(FALSE);
    SetGeometryKept(FALSE);
    setObjectName(QStringLiteral("CScheduledJobDlg"));

    auto* pLayout = new QVBoxLayout(this);
    auto* pSchedule = new QGroupBox(QStringLiteral("Schedule"), this);
    auto* pScheduleForm = new QFormLayout(pSchedule);
    m_pTime = new QTimeEdit(pSchedule);
    ControlId::Set(m_pTime, IDC_START_TIME);
    // Cron starts jobs on the minute.
    m_pTime->setDisplayFormat(QStringLiteral("HH:mm"));
    auto* pTime = new QHBoxLayout;
    pTime->addWidget(m_pTime);
    pTime->addStretch();
    auto* pTimeLabel = new QLabel(QStringLiteral("Start &time:"), pSchedule);
    pTimeLabel->setBuddy(m_pTime);
    pScheduleForm->addRow(pTimeLabel, pTime);
    auto* pDays = new QHBoxLayout;
    // Qt::Monday is 1 and Qt::Sunday is 7, so the boxes take indexes 0 to 6 and ids from
    // IDC_DAY_FIRST upward; Wednesday (3) gets index 2 and IDC_DAY_FIRST + 2.
    for (int nDay = Qt::Monday; nDay <= Qt::Sunday; ++nDay) {
        QCheckBox* pBox = new QCheckBox(CScheduledTask::DayName(nDay), pSchedule);
        ControlId::Set(pBox, IDC_DAY_FIRST + nDay - 1);
        pDays->addWidget(pBox);
        m_apDays[size_t(nDay - 1)] = pBox;
    }
    pScheduleForm->addRow(QStringLiteral("Run on:"), pDays);
    m_pEnabled = new QCheckBox(QStringLiteral("&Enabled (the task runs at the times above)"), pSchedule);
    ControlId::Set(m_pEnabled, IDC_ENABLED);
    pScheduleForm->addRow(m_pEnabled);
    pLayout->addWidget(pSchedule);

    auto* pCommand = new QGroupBox(QStringLiteral("Command"), this);
    auto* pCommandForm = new QFormLayout(pCommand);
    m_pCommandLine = new QLineEdit(pCommand);
    ControlId::Set(m_pCommandLine, IDC_COMMAND_LINE);
    m_pCommandLine->setReadOnly(true);
    m_pCommandLine->setMinimumWidth(380);
    pCommandForm->addRow(QStringLiteral("Run:"), m_pCommandLine);
    m_pWorkingFolder = new QLineEdit(pCommand);
    ControlId::Set(m_pWorkingFolder, IDC_WORKING_FOLDER);
    m_pWorkingFolder->setReadOnly(true);
    pCommandForm->addRow(QStringLiteral("Start in:"), m_pWorkingFolder);
    m_pComment = new QPlainTextEdit(pCommand);
    ControlId::Set(m_pComment, IDC_COMMENT);
    m_pComment->setReadOnly(true);
    // Sized to show three lines of text plus 12 pixels for the frame and margins.
    m_pComment->setFixedHeight(m_pComment->fontMetrics().lineSpacing() * 3 + 12);
    auto* pCommentLabel = new QLabel(QStringLiteral("&Comments:"), pCommand);
    pCommentLabel->setBuddy(m_pComment);
    pCommandForm->addRow(pCommentLabel, m_pComment);
    pLayout->addWidget(pCommand);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = pButtons->button(QDialogButtonBox::Ok);
    m_pOk->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CScheduledJobDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CScheduledJobDlg::reject);
    pLayout->addWidget(pButtons);

    // This comes last because LoadJob writes into every widget created above.
    LoadJob(job);
}

void CScheduledJobDlg::Install()
{
    // On Cancel the callback returns false and leaves the caller's job as it was; on OK it
    // overwrites the job from the controls.
    CScheduledTask::SetPropertiesDialog([](QObject* pOwner, SCHEDULED_JOB& job) {
        CScheduledJobDlg dlg(qobject_cast<QWidget*>(pOwner), job);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        dlg.StoreJob(job);
        return true;
    });
}

void CScheduledJobDlg::LoadJob(const SCHEDULED_JOB& job)
{
    // The copy is kept so that StoreJob can start from the fields this dialog cannot edit.
    m_job = job;
    setWindowTitle(job.strName);
    m_pTime->setTime(job.dailyAt);
    for (int nDay = Qt::Monday; nDay <= Qt::Sunday; ++nDay)
        GetDayBox(nDay)->setChecked((job.nDays & SCHEDULED_JOB::DayBit(nDay)) != 0);
    m_pEnabled->setChecked(job.bEnabled);
    m_pCommandLine->setText(CTaskScheduler::CommandLine(job));
    m_pCommandLine->setCursorPosition(0);
    m_pWorkingFolder->setText(job.strWorkingFolder);
    m_pWorkingFolder->setCursorPosition(0);
    m_pComment->setPlainText(job.strComment);
}

void CScheduledJobDlg::StoreJob(SCHEDULED_JOB& job) const
{
    // Starting from the stored copy keeps the name, working folder, comment and any other field
    // the dialog does not edit.
    job = m_job;
    // Rebuilding the time from hour and minute drops any seconds, matching the HH:mm display.
    job.dailyAt = QTime(m_pTime->time().hour(), m_pTime->time().minute());
    // The mask is cleared first, so a day that is unticked now is removed even if the loaded job
    // had it.
    job.nDays = 0;
    for (int nDay = Qt::Monday; nDay <= Qt::Sunday; ++nDay) {
        if (GetDayBox(nDay)->isChecked())
            job.nDays |= SCHEDULED_JOB::DayBit(nDay);
    }
    job.bEnabled = m_pEnabled->isChecked();
}

void CScheduledJobDlg::accept()
{
    // The filled job is used only for the check; the caller's job is written later by the Install
    // callback after exec returns.
    SCHEDULED_JOB job;
    StoreJob(job);
    // With no day ticked, the dialog warns, moves focus to Monday and stays open without
    // accepting.
    if (job.nDays == 0) {
        CPrompter::Get().MessageBox(this,
                                    QStringLiteral("Tick at least one day. To stop the task without "
                                                   "deleting it, clear \"Enabled\"."),
                                    windowTitle(), MB_OK | MB_ICONWARNING);
        GetDayBox(Qt::Monday)->setFocus();
        return;
    }
    CBaseDialog::accept();
}
