// One named job of the system's scheduler (platform/scheduler): create, delete, edit and run
// now, with the message boxes of each operation; and the web-report job that starts the console
// with "-web_reports" once a day, with its state for the Schedule page.
#pragma once

#include "platform/scheduler/TaskScheduler.h"
#include "platform/win32/Win32Types.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

class CScheduledTask
{
public:
    virtual ~CScheduledTask() = default;

    // The job runs as the user who creates it; there is no account to name and no password to
    // keep, so those two are not asked for. The job's program gets its arguments as a list.
    // Asks before replacing a job of the same name. With bEdit the job is shown afterwards.
    static BOOL Create(QObject* pOwner, const QString& strName, const QString& strApplication,
                       const QStringList& astrArguments, const QString& strComment,
                       const QString& strWorkingFolder, const QDateTime& start, BOOL bEdit);
    static BOOL Delete(QObject* pOwner, const QString& strName);
    // Shows the job's properties in the installed dialog and, after OK, writes what the user
    // changed. TRUE when the properties were shown. A failed write is always reported: the user
    // has just made the change.
    static BOOL Edit(QObject* pOwner, const QString& strName, BOOL bShowErrors);
    static BOOL Run(QObject* pOwner, const QString& strName, BOOL bShowErrors);

    // The properties dialog: shows the job modally over pOwner and, after OK, leaves the user's
    // settings in job; false when the user cancelled. The scheduler has no property pages of its
    // own, so the console installs a dialog of ours; without one Edit fails.
    using PROPERTIES_DIALOG = std::function<bool(QObject* pOwner, SCHEDULED_JOB& job)>;
    static void SetPropertiesDialog(PROPERTIES_DIALOG dialog);

    // "Mon" ... "Sun" for Qt::Monday ... Qt::Sunday.
    static QString DayName(int nDayOfWeek);
    // "At 01:00 every day", "At 01:00 every Mon, Wed, Fri".
    static QString TriggerText(const SCHEDULED_JOB& job);
};

// The state of a job as the Schedule page shows it.
struct SCHEDULED_JOB_INFO
{
    // "Ready" or "Disabled"; empty when there is no such job or the table could not be read.
    QString strStatus;
    QString strLastRun;
    QStringList astrTriggers;
    QString strError;
};

class CWebReportSchedule
{
public:
    static constexpr const char16_t* JOB_NAME = u"Tarvex Corvane Web Reports";
    static constexpr const char16_t* JOB_ARGUMENT = u"-web_reports";
    // What the job is for, and where to read more.
    static constexpr const char16_t* JOB_COMMENT =
        u"Generate Tarvex's corvane web reports.\nMore info: https://www.tarvex.example/corvane/";

    // The job's state as the table holds it now; false when there is no such job, with the error
    // text ("Could not read the schedule: ...") when the table could not be read.
    static bool GetJobInfo(const QString& strName, SCHEDULED_JOB_INFO& info);
    // The first start: today at 01:00 when that is still to come, else 01:00 on the next
    // calendar day (a day with a clock change is not 24 hours long).
    static QDateTime FirstStart(const QDateTime& now);

    // The buttons of the Schedule page.
    static void OnSet(QObject* pOwner);
    static void OnEdit(QObject* pOwner);
    static void OnDelete(QObject* pOwner);
    static void OnRun(QObject* pOwner);

    // Written by the batch run when it starts: the job's last run.
    static void StampRun();
};
