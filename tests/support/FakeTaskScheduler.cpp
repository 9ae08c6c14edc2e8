/*
 * Keeps jobs in a list and answers the scheduler calls against it. A failure text set by the test
 * makes every call fail with that text before any other check. Delete and Modify match names
 * without regard to case, while Create relies on Find to refuse a duplicate.
 */
#include "tests/support/FakeTaskScheduler.h"

bool CFakeTaskScheduler::List(QList<SCHEDULED_JOB>& aJobs, QString& strError)
{
    strError = m_strFailure;
    // On failure the caller's list is emptied, not left as it was.
    aJobs = m_strFailure.isEmpty() ? m_aJobs : QList<SCHEDULED_JOB>();
    return m_strFailure.isEmpty();
}

bool CFakeTaskScheduler::Create(const SCHEDULED_JOB& job, QString& strError)
{
    // A non-empty text from CheckJob refuses the job before the duplicate check runs.
    strError = m_strFailure.isEmpty() ? CheckJob(job) : m_strFailure;
    SCHEDULED_JOB existing;
    QString strFindError;
    if (strError.isEmpty() && Find(job.strName, existing, strFindError))
        strError = QStringLiteral("A job named \"%1\" exists.").arg(job.strName);
    if (!strError.isEmpty())
        return false;
    m_aJobs.append(job);
    return true;
}

bool CFakeTaskScheduler::Delete(const QString& strName, QString& strError)
{
    strError = m_strFailure;
    if (!strError.isEmpty())
        return false;
    const qsizetype nBefore = m_aJobs.size();
    // Removes every job whose name matches, so the result is false only when nothing matched.
    m_aJobs.removeIf(
        [&](const SCHEDULED_JOB& job) { return job.strName.compare(strName, Qt::CaseInsensitive) == 0; });
    if (m_aJobs.size() == nBefore)
        strError = QStringLiteral("There is no job named \"%1\".").arg(strName);
    return m_aJobs.size() != nBefore;
}

bool CFakeTaskScheduler::Modify(const SCHEDULED_JOB& job, QString& strError)
{
    strError = m_strFailure.isEmpty() ? CheckJob(job) : m_strFailure;
    if (!strError.isEmpty())
        return false;
    for (SCHEDULED_JOB& existing : m_aJobs) {
        if (existing.strName.compare(job.strName, Qt::CaseInsensitive) == 0) {
            existing = job;
            return true;
        }
    }
    strError = QStringLiteral("There is no job named \"%1\".").arg(job.strName);
    return false;
}

bool CFakeTaskScheduler::Run(const QString& strName, QString& strError)
{
    // The general failure takes precedence over the run failure; only a successful run is recorded
    // in Runs.
    strError = m_strFailure.isEmpty() ? m_strRunFailure : m_strFailure;
    if (!strError.isEmpty())
        return false;
    m_astrRuns.append(strName);
    return true;
}
