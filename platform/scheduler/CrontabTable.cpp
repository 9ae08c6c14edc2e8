#include "platform/scheduler/CrontabTable.h"

#include <QString>

#include <algorithm>

namespace {

const QByteArray LINE_FEED("\n");

} // namespace

CCrontabTable::CCrontabTable(const QByteArray& table)
{
    qsizetype nStart = 0;
    while (nStart < table.size()) {
        const qsizetype nFeed = table.indexOf('\n', nStart);
        LINE line;
        if (nFeed < 0) {
            line.text = table.mid(nStart);
            nStart = table.size();
        } else {
            const bool bCrlf = nFeed > nStart && table[nFeed - 1] == '\r';
            line.text = table.mid(nStart, nFeed - nStart - (bCrlf ? 1 : 0));
            line.end = bCrlf ? QByteArray("\r\n") : LINE_FEED;
            nStart = nFeed + 1;
        }
        m_aLines.append(line);
    }
}

QByteArray CCrontabTable::ToBytes() const
{
    QByteArray table;
    for (const LINE& line : m_aLines)
        table += line.text + line.end;
    return table;
}

std::optional<SCHEDULED_JOB> CCrontabTable::JobOnLine(QByteArrayView text)
{
    const QString strLine = QString::fromUtf8(text);
    if (strLine.toUtf8() != text)
        return std::nullopt;
    return CCrontabScheduler::FromLine(strLine);
}

bool CCrontabTable::IsJob(const LINE& line, const QString& strName)
{
    const std::optional<SCHEDULED_JOB> job = JobOnLine(line.text);
    return job && job->strName.compare(strName, Qt::CaseInsensitive) == 0;
}

QList<SCHEDULED_JOB> CCrontabTable::Jobs() const
{
    QList<SCHEDULED_JOB> aJobs;
    for (const LINE& line : m_aLines) {
        if (std::optional<SCHEDULED_JOB> job = JobOnLine(line.text))
            aJobs.append(*job);
    }
    return aJobs;
}

bool CCrontabTable::Contains(const QString& strName) const
{
    return std::any_of(m_aLines.begin(), m_aLines.end(),
                       [&strName](const LINE& line) { return IsJob(line, strName); });
}

void CCrontabTable::Add(const SCHEDULED_JOB& job)
{
    // Without a line feed the last line would run on into ours.
    if (!m_aLines.isEmpty() && m_aLines.last().end.isEmpty())
        m_aLines.last().end = LINE_FEED;
    m_aLines.append({CCrontabScheduler::ToLine(job).toUtf8(), LINE_FEED});
}

bool CCrontabTable::Replace(const SCHEDULED_JOB& job)
{
    for (LINE& line : m_aLines) {
        if (IsJob(line, job.strName)) {
            line.text = CCrontabScheduler::ToLine(job).toUtf8();
            // Cron refuses a table whose last line has no line feed.
            if (line.end.isEmpty())
                line.end = LINE_FEED;
            return true;
        }
    }
    return false;
}

bool CCrontabTable::Remove(const QString& strName)
{
    return m_aLines.removeIf([&strName](const LINE& line) { return IsJob(line, strName); }) > 0;
}
