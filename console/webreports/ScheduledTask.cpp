/*
 * Wraps one named job of the platform scheduler and reports each failure in an error message box:
 * the message, with the scheduler's reason on a second line when there is one. Create, Run and
 * Edit first look the job up, and an empty reason on a failed lookup means the job is absent
 * rather than that the table is unreadable. Edit needs a properties dialog installed through
 * SetPropertiesDialog and kept in a function-local static; without one it fails. The
 * CWebReportSchedule handlers pass the one fixed job name to these operations.
 */
#include "console/webreports/ScheduledTask.h"

#include "Common/AppPaths.h"
#include "Common/Clock.h"
#include "Common/DateTimeFormat.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "platform/scheduler/TaskScheduler.h"

#include <QLocale>
#include <QTimeZone>

namespace {

const char16_t* const CAPTION_SCHEDULE = u"Schedule Task";
const char16_t* const CAPTION_DELETE = u"Delete Task";
const char16_t* const CAPTION_EDIT = u"Edit Task";
const char16_t* const CAPTION_RUN = u"Run Task";
const char16_t* const NO_SCHEDULER = u"Failed to create a task scheduler interface.";

// The message, and on a line of its own what the scheduler said.
void ShowError(QObject* pOwner, const char16_t* pszMessage, const QString& strReason,
               const char16_t* pszCaption)
{
    QString strText = QString::fromUtf16(pszMessage);
    if (!strReason.isEmpty())
        strText += u'\n' + strReason;
    CPrompter::Get().MessageBox(pOwner, strText, QString::fromUtf16(pszCaption), MB_OK | MB_ICONERROR);
}

// Whether the job exists: true or false, or nullopt (with the reason) when the table cannot be
// read.
std::optional<bool> JobExists(const QString& strName, QString& strError)
{
    SCHEDULED_JOB job;
    strError.clear();
    // A failed Find tells "absent" from "unreadable" only by whether it filled strError, so the
    // error must be cleared first.
    if (CTaskScheduler::Get().Find(strName, job, strError))
        return true;
    if (!strError.isEmpty())
        return std::nullopt;
    return false;
}

QString JobName()
{
    return QString::fromUtf16(CWebReportSchedule::JOB_NAME);
}

// A function-local static exists from its first use, whatever the order of static initialisation;
// it stays empty until SetPropertiesDialog is called.
CScheduledTask::PROPERTIES_DIALOG& PropertiesDialogSlot()
{
    static CScheduledTask::PROPERTIES_DIALOG s_dialog;
    return s_dialog;
}

} // namespace

BOOL CScheduledTask::Create(QObject* pOwner, const QString& strName, const QString& strApplication,
                            const QStringList& astrArguments, const QString& strComment,
                            const QString& strWorkingFolder, const QDateTime& start, BOOL bEdit)
{
    QString strError;
    const std::optional<bool> bExists = JobExists(strName, strError);
    if (!bExists) {
        ShowError(pOwner, NO_SCHEDULER, strError, CAPTION_SCHEDULE);
        return FALSE;
    }
    // The user is asked before anything is deleted; refusing leaves the old job in place and
    // returns FALSE.
    if (*bExists) {
        if (CPrompter::Get().MessageBox(pOwner,
                                        QStringLiteral("A task with this name already exists - replace it?"),
                                        strName, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return FALSE;
        // Delete has already shown its own error, so this only stops.
        if (!Delete(pOwner, strName))
            return FALSE;
    }
    SCHEDULED_JOB job;
    job.strName = strName;
    job.strProgram = strApplication;
    job.astrArguments = astrArguments;
    job.strWorkingFolder = strWorkingFolder;
    job.strComment = strComment;
    // Only the hour and minute of start are kept, so 01:00:45 on any date gives a daily time of
    // 01:00. nDays is not set here and keeps the value SCHEDULED_JOB is constructed with.
    job.dailyAt = QTime(start.time().hour(), start.time().minute());
    if (!CTaskScheduler::Get().Create(job, strError)) {
        ShowError(pOwner, u"Failed to create a new work item.", strError, CAPTION_SCHEDULE);
        return FALSE;
    }
    // Errors are not shown here, so a missing dialog goes unreported and Create still returns
    // TRUE.
    if (bEdit)
        Edit(pOwner, strName, FALSE);
    return TRUE;
}

BOOL CScheduledTask::Delete(QObject* pOwner, const QString& strName)
{
    QString strError;
    if (!CTaskScheduler::Get().Delete(strName, strError)) {
        ShowError(pOwner, u"Failed to delete the scheduled task. - does it exist ?", strError,
                  CAPTION_DELETE);
        return FALSE;
    }
    return TRUE;
}

BOOL CScheduledTask::Edit(QObject* pOwner, const QString& strName, BOOL bShowErrors)
{
    SCHEDULED_JOB job;
    QString strError;
    if (!CTaskScheduler::Get().Find(strName, job, strError)) {
        if (bShowErrors)
            ShowError(pOwner, strError.isEmpty() ? u"Failed to activate the task." : NO_SCHEDULER, strError,
                      CAPTION_EDIT);
        return FALSE;
    }
    const PROPERTIES_DIALOG& dialog = PropertiesDialogSlot();
    if (!dialog) {
        if (bShowErrors)
            ShowError(pOwner, u"Failed to edit the task.",
                      QStringLiteral("This program has no window for the properties of a task."),
                      CAPTION_EDIT);
        return FALSE;
    }
    // The dialog edits a copy, so comparing it with the original shows whether anything changed. A
    // cancel or an unchanged job returns TRUE without writing anything.
    SCHEDULED_JOB edited = job;
    if (!dialog(pOwner, edited) || edited == job)
        return TRUE;
    // This error is shown even when bShowErrors is FALSE.
    if (!CTaskScheduler::Get().Modify(edited, strError)) {
        ShowError(pOwner, u"Failed to edit the task.", strError, CAPTION_EDIT);
        return FALSE;
    }
    return TRUE;
}

void CScheduledTask::SetPropertiesDialog(PROPERTIES_DIALOG dialog)
{
    PropertiesDialogSlot() = std::move(dialog);
}

QString CScheduledTask::DayName(int nDayOfWeek)
{
    static const char16_t* const s_apszNames[] = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};
    // Qt::Monday is 1 and Qt::Sunday is 7, so 3 gives index 2, "Wed"; any value outside that range
    // gives an empty string.
    if (nDayOfWeek < Qt::Monday || nDayOfWeek > Qt::Sunday)
        return {};
    return QString::fromUtf16(s_apszNames[nDayOfWeek - 1]);
}

QString CScheduledTask::TriggerText(const SCHEDULED_JOB& job)
{
    const QString strTime = QLocale::system().toString(job.dailyAt, QLocale::ShortFormat);
    // Every day bit must be set for "every day"; otherwise the set days are listed from Monday to
    // Sunday. With no day bits set the list is empty and the text ends in "every ".
    if ((job.nDays & SCHEDULED_JOB::ALL_DAYS) == SCHEDULED_JOB::ALL_DAYS)
        return Format("At %s every day", strTime);
    QStringList astrDays;
    for (int nDay = Qt::Monday; nDay <= Qt::Sunday; ++nDay) {
        if (job.nDays & SCHEDULED_JOB::DayBit(nDay))
            astrDays.append(DayName(nDay));
    }
    return Format("At %s every %s", strTime, astrDays.join(QStringLiteral(", ")));
}

BOOL CScheduledTask::Run(QObject* pOwner, const QString& strName, BOOL bShowErrors)
{
    QString strError;
    const std::optional<bool> bExists = JobExists(strName, strError);
    // A job that exists is required: an engaged false means absent ("Failed to activate"), and
    // nullopt means the table could not be read.
    if (!bExists || !*bExists) {
        if (bShowErrors)
            ShowError(pOwner, bExists ? u"Failed to activate the task." : NO_SCHEDULER, strError,
                      CAPTION_RUN);
        return FALSE;
    }
    if (!CTaskScheduler::Get().Run(strName, strError)) {
        if (bShowErrors)
            ShowError(pOwner, u"Failed to run the task.", strError, CAPTION_RUN);
        return FALSE;
    }
    return TRUE;
}

bool CWebReportSchedule::GetJobInfo(const QString& strName, SCHEDULED_JOB_INFO& info)
{
    // The reset leaves strStatus empty on every false return. An absent job also leaves strError
    // empty, so the error text appears only when the table could not be read.
    info = SCHEDULED_JOB_INFO();
    SCHEDULED_JOB job;
    QString strError;
    if (!CTaskScheduler::Get().Find(strName, job, strError)) {
        if (!strError.isEmpty())
            info.strError = Format("Could not read the schedule: %s", strError);
        return false;
    }
    info.strStatus = job.bEnabled ? QStringLiteral("Ready") : QStringLiteral("Disabled");
    const std::optional<QDateTime> lastRun = CTaskScheduler::LastRun(job.strName);
    // A job with no recorded last run shows "Never".
    info.strLastRun = lastRun ? CDateTimeFormat::FormatTime(*lastRun) : QStringLiteral("Never");
    info.astrTriggers.append(CScheduledTask::TriggerText(job));
    return true;
}

QDateTime CWebReportSchedule::FirstStart(const QDateTime& now)
{
    const QTime oneAm(1, 0, 0);
    QDateTime start(now.date(), oneAm, now.timeZone());
    // At 00:30 the start is today at 01:00. At exactly 01:00, or at 14:00, it is 01:00 on the next
    // date, built from the date so that a clock change cannot shift the hour.
    if (start <= now)
        start = QDateTime(now.date().addDays(1), oneAm, now.timeZone());
    return start;
}

void CWebReportSchedule::OnSet(QObject* pOwner)
{
    // An existing job is shown, not created again.
    if (CScheduledTask::Edit(pOwner, JobName(), FALSE))
        return;
    // Edit also returns FALSE when no dialog is installed. Create then finds the existing job and
    // asks whether to replace it.
    CAppPaths& paths = CAppPaths::GetInstance();
    QString strFolder = paths.GetProgramFolder();
    // A trailing slash is dropped unless the folder is only "/".
    if (strFolder.endsWith(u'/') && strFolder.size() > 1)
        strFolder.chop(1);
    CScheduledTask::Create(pOwner, JobName(), paths.GetProgramPath(), {QString::fromUtf16(JOB_ARGUMENT)},
                           QString::fromUtf16(JOB_COMMENT), strFolder, FirstStart(CClock::Get().Now()), TRUE);
}

void CWebReportSchedule::OnEdit(QObject* pOwner)
{
    CScheduledTask::Edit(pOwner, JobName(), TRUE);
}

void CWebReportSchedule::OnDelete(QObject* pOwner)
{
    CScheduledTask::Delete(pOwner, JobName());
}

void CWebReportSchedule::OnRun(QObject* pOwner)
{
    CScheduledTask::Run(pOwner, JobName(), TRUE);
}

void CWebReportSchedule::StampRun()
{
    // Records the clock's current time as this job's last run, which GetJobInfo can show as its
    // last-run time.
    CTaskScheduler::StampRun(JobName(), CClock::Get().Now());
}
