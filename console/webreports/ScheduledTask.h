// One named job of the system's scheduler (platform/scheduler): create, delete, edit and run
// now, with the message boxes of each operation; and the web-report job that starts the console
// with "-web_reports" once a day, with its state for the Schedule page.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class QObject;

class CScheduledTask
{
public:
    virtual ~CScheduledTask() = default;

    // The job runs as the user who creates it; there is no account to name and no password to
    // keep, so those two are not asked for. The job's program gets its arguments as a list.
    // Asks before replacing a job of the same name. With bEdit the job is shown afterwards.
    static BOOL Create(QObject* pOwner, const QString& strName, const QString& strApplication,
                       const QStringList& astrArguments, const QString& strWorkingFolder,
                       const QDateTime& start, BOOL bEdit);
    static BOOL Delete(QObject* pOwner, const QString& strName);
    // The scheduler here has no property pages of its own: the job's settings are those the
    // Schedule page shows, so Edit succeeds exactly when the job exists.
    static BOOL Edit(QObject* pOwner, const QString& strName, BOOL bShowErrors);
    static BOOL Run(QObject* pOwner, const QString& strName, BOOL bShowErrors);
};

// The state of a job as the Schedule page shows it.
struct SCHEDULED_JOB_INFO
{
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

    // The job's state; false (with the error text) when there is no such job.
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
