// A scheduler that keeps its jobs in memory, installed for its lifetime: for tests of what the
// console does with jobs, without a crontab. Run records the name, or fails when told to.
#pragma once

#include "platform/scheduler/TaskScheduler.h"

class CFakeTaskScheduler : public CTaskScheduler
{
public:
    CFakeTaskScheduler() { Install(this); }
    ~CFakeTaskScheduler() override { Install(nullptr); }
    CFakeTaskScheduler(const CFakeTaskScheduler&) = delete;
    CFakeTaskScheduler& operator=(const CFakeTaskScheduler&) = delete;

    bool List(QList<SCHEDULED_JOB>& aJobs, QString& strError) override;
    bool Create(const SCHEDULED_JOB& job, QString& strError) override;
    bool Delete(const QString& strName, QString& strError) override;
    bool Modify(const SCHEDULED_JOB& job, QString& strError) override;
    bool Run(const QString& strName, QString& strError) override;

    // Every call fails with this text while it is not empty.
    void SetFailure(const QString& strError) { m_strFailure = strError; }
    // Run fails with this text while it is not empty.
    void SetRunFailure(const QString& strError) { m_strRunFailure = strError; }

    const QList<SCHEDULED_JOB>& Jobs() const { return m_aJobs; }
    const QStringList& Runs() const { return m_astrRuns; }

private:
    QList<SCHEDULED_JOB> m_aJobs;
    QStringList m_astrRuns;
    QString m_strFailure;
    QString m_strRunFailure;
};
