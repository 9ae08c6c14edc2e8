/*
 * Splits a crontab's raw bytes into lines, each keeping its own line end, so that ToBytes gives
 * back every byte that was not changed. JobOnLine and CommentOnLine decide which lines are ours.
 * CommentStart widens a job's line upward over the comment lines above it, so that Jobs, Replace
 * and Remove read, replace or drop the comment together with its job.
 */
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
        // Each pass takes one line. "a\r\nb" gives "a" with end "\r\n", then "b" with an empty
        // end, and a table ending in "\n" leaves no empty line after it.
        const qsizetype nFeed = table.indexOf('\n', nStart);
        LINE line;
        if (nFeed < 0) {
            line.text = table.mid(nStart);
            nStart = table.size();
        } else {
            // The nFeed > nStart test keeps an empty line from reading the byte before it, or
            // reading before the table.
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
    // Invalid UTF-8 decodes to replacement characters, so re-encoding gives other bytes and the
    // line is treated as not ours.
    const QString strLine = QString::fromUtf8(text);
    if (strLine.toUtf8() != text)
        return std::nullopt;
    return CCrontabScheduler::FromLine(strLine);
}

std::optional<QString> CCrontabTable::CommentOnLine(QByteArrayView text)
{
    const QString strLine = QString::fromUtf8(text);
    if (strLine.toUtf8() != text)
        return std::nullopt;
    return CCrontabScheduler::FromCommentLine(strLine);
}

qsizetype CCrontabTable::CommentStart(qsizetype nJobLine) const
{
    qsizetype nStart = nJobLine;
    // The walk stops at the first line that is not our comment, so a blank line cuts a comment off
    // from the job below it.
    while (nStart > 0 && CommentOnLine(m_aLines[nStart - 1].text))
        --nStart;
    return nStart;
}

QList<CCrontabTable::LINE> CCrontabTable::JobLines(const SCHEDULED_JOB& job)
{
    QList<LINE> aLines;
    for (const QString& strComment : CCrontabScheduler::CommentLines(job))
        aLines.append({strComment.toUtf8(), LINE_FEED});
    aLines.append({CCrontabScheduler::ToLine(job).toUtf8(), LINE_FEED});
    return aLines;
}

bool CCrontabTable::IsJob(const LINE& line, const QString& strName)
{
    const std::optional<SCHEDULED_JOB> job = JobOnLine(line.text);
    return job && job->strName.compare(strName, Qt::CaseInsensitive) == 0;
}

QList<SCHEDULED_JOB> CCrontabTable::Jobs() const
{
    QList<SCHEDULED_JOB> aJobs;
    for (qsizetype nLine = 0; nLine < m_aLines.size(); ++nLine) {
        std::optional<SCHEDULED_JOB> job = JobOnLine(m_aLines[nLine].text);
        if (!job)
            continue;
        QStringList astrComment;
        for (qsizetype nComment = CommentStart(nLine); nComment < nLine; ++nComment)
            astrComment.append(*CommentOnLine(m_aLines[nComment].text));
        job->strComment = astrComment.join(u'\n');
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
    m_aLines += JobLines(job);
}

bool CCrontabTable::Replace(const SCHEDULED_JOB& job)
{
    for (qsizetype nLine = 0; nLine < m_aLines.size(); ++nLine) {
        if (IsJob(m_aLines[nLine], job.strName)) {
            // The line's own end stays, but cron refuses a table whose last line has no line feed.
            const qsizetype nStart = CommentStart(nLine);
            QList<LINE> aLines = JobLines(job);
            // Example: a job line ending in "\r\n" keeps "\r\n" on its new last line, while its
            // new comment lines end in "\n".
            if (!m_aLines[nLine].end.isEmpty())
                aLines.last().end = m_aLines[nLine].end;
            // The new lines go in where the old comment began, so the job keeps its place in the
            // table.
            m_aLines.remove(nStart, nLine + 1 - nStart);
            for (qsizetype n = 0; n < aLines.size(); ++n)
                m_aLines.insert(nStart + n, aLines[n]);
            return true;
        }
    }
    return false;
}

bool CCrontabTable::Remove(const QString& strName)
{
    bool bRemoved = false;
    // Walking from the end leaves the indices below nLine valid after a removal. Setting nLine to
    // nStart lets the decrement go on with the line just above the removed block.
    for (qsizetype nLine = m_aLines.size() - 1; nLine >= 0; --nLine) {
        if (IsJob(m_aLines[nLine], strName)) {
            // The job's comment goes with it.
            const qsizetype nStart = CommentStart(nLine);
            m_aLines.remove(nStart, nLine + 1 - nStart);
            nLine = nStart;
            bRemoved = true;
        }
    }
    return bRemoved;
}
