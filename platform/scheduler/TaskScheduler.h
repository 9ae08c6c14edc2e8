// Jobs that the system starts on a schedule: the stand-in for the Task Scheduler. A job has a
// name, a program with its arguments (never a command line for a shell), a working folder, a start
// time and the days of the week it runs on; it runs as the user who created it, and a disabled
// job stays in the table without being started.
//
// The crontab backend keeps each job as one line of the user's crontab, tagged with the job's
// name, and reads and writes the table only through the crontab program ("crontab -l",
// "crontab -"), never in cron's spool files. A disabled job is its line commented out, as a user
// would disable it by hand. The job's comment is kept in comment lines of the table just above
// its line ("#tarvex-comment: ..."), which cron ignores. Cron keeps no record of past runs, so the job itself
// stamps its run (StampRun), and LastRun reads the stamp.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

struct SCHEDULED_JOB
{
    QString strName;
    // The program's full path and its arguments.
    QString strProgram;
    QStringList astrArguments;
    // Empty: the user's home folder.
    QString strWorkingFolder;
    // What the job is for, shown in its properties; lines separated by LF.
    QString strComment;
    // At this time (hours and minutes) of each day in nDays.
    QTime dailyAt;
    // One bit per day of the week, Monday first: bit (Qt::DayOfWeek - 1).
    unsigned nDays = ALL_DAYS;
    bool bEnabled = true;

    static constexpr unsigned ALL_DAYS = 0x7F;
    static constexpr unsigned DayBit(int nDayOfWeek) { return 1u << (nDayOfWeek - 1); }

    bool operator==(const SCHEDULED_JOB&) const = default;
};

class CTaskScheduler
{
public:
    virtual ~CTaskScheduler() = default;

    // The jobs of this user; false with the reason when the table cannot be read.
    virtual bool List(QList<SCHEDULED_JOB>& aJobs, QString& strError) = 0;
    // Adds a job; a job of the same name must not exist. False with the reason.
    virtual bool Create(const SCHEDULED_JOB& job, QString& strError) = 0;
    // Removes the job of that name; false when there is none or the table cannot be written.
    virtual bool Delete(const QString& strName, QString& strError) = 0;
    // Gives the job of the same name (compared ignoring case) these settings, in its place in the
    // table; false with the reason when there is none or the table cannot be written.
    virtual bool Modify(const SCHEDULED_JOB& job, QString& strError) = 0;
    // Starts the job's program now, detached from the caller.
    virtual bool Run(const QString& strName, QString& strError) = 0;

    // The job of that name (compared ignoring case), if any.
    bool Find(const QString& strName, SCHEDULED_JOB& job, QString& strError);

    // The stamp of the job's last run, written by the job's program when it runs.
    static void StampRun(const QString& strName, const QDateTime& when);
    static std::optional<QDateTime> LastRun(const QString& strName);

    // Why a job cannot be kept by a scheduler that hands its command to a shell: a line break
    // or "%" (cron's line break) in the name, program, arguments or folder, no valid time or no
    // day; empty when none.
    static QString CheckJob(const SCHEDULED_JOB& job);

    // The program and its arguments as one line for people to read, each word quoted the way a
    // shell would need it.
    static QString CommandLine(const SCHEDULED_JOB& job);

    // The installed scheduler, or the crontab backend.
    static CTaskScheduler& Get();
    // Installs a scheduler that the caller keeps alive; null restores the crontab backend.
    static void Install(CTaskScheduler* pScheduler);
};

class CCrontabScheduler : public CTaskScheduler
{
public:
    // The crontab program: a name looked up in PATH, or a path.
    explicit CCrontabScheduler(const QString& strCrontab = QStringLiteral("crontab"))
        : m_strCrontab(strCrontab)
    {
    }

    bool List(QList<SCHEDULED_JOB>& aJobs, QString& strError) override;
    bool Create(const SCHEDULED_JOB& job, QString& strError) override;
    bool Delete(const QString& strName, QString& strError) override;
    bool Modify(const SCHEDULED_JOB& job, QString& strError) override;
    bool Run(const QString& strName, QString& strError) override;

    // The crontab line of a job, and a job read back from one of our lines (commented out: a
    // disabled job).
    static QString ToLine(const SCHEDULED_JOB& job);
    // The comment lines that go above the job's line: one per line of its comment.
    static QStringList CommentLines(const SCHEDULED_JOB& job);
    // The text of one of our comment lines; nullopt for any other line.
    static std::optional<QString> FromCommentLine(const QString& strLine);
    static std::optional<SCHEDULED_JOB> FromLine(const QString& strLine);

private:
    // The table as bytes (CrontabTable.h): other lines need not be text in any encoding.
    bool ReadTable(QByteArray& table, QString& strError) const;
    bool WriteTable(const QByteArray& table, QString& strError) const;

    QString m_strCrontab;
};
