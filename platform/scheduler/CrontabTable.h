// A user's crontab as the bytes that "crontab -l" gave. Only the lines of our jobs (tagged lines
// that CCrontabScheduler::FromLine reads) are added, changed or removed; every other byte is
// written back as it was read: the user's own jobs in whatever encoding they were written,
// comments, blank lines, CRLF line ends and a last line without a line feed.
#pragma once

#include "platform/scheduler/TaskScheduler.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

class CCrontabTable
{
public:
    explicit CCrontabTable(const QByteArray& table = {});

    // The table to hand to "crontab -".
    QByteArray ToBytes() const;

    // Our jobs, in the order of the table.
    QList<SCHEDULED_JOB> Jobs() const;
    // Whether a job of the name (compared ignoring case) is in the table.
    bool Contains(const QString& strName) const;
    // Appends the job's comment lines and its line at the end of the table.
    void Add(const SCHEDULED_JOB& job);
    // Writes the job's settings (its line and its comment lines) in place of the first line of its
    // name and the comment above it; false when there is none.
    bool Replace(const SCHEDULED_JOB& job);
    // Removes every line of the job's name with the comment above it; false when there is none.
    bool Remove(const QString& strName);

    // Our job on a line of the table (without its line end), if the line is one of ours. Ours are
    // written in UTF-8: a line that is not valid UTF-8 is someone else's.
    static std::optional<SCHEDULED_JOB> JobOnLine(QByteArrayView text);

private:
    struct LINE
    {
        QByteArray text;
        // "\n", "\r\n", or empty for a last line without a line feed.
        QByteArray end;
    };

    static bool IsJob(const LINE& line, const QString& strName);
    static std::optional<QString> CommentOnLine(QByteArrayView text);
    // The first of the comment lines just above the job's line (the job's line when it has none).
    qsizetype CommentStart(qsizetype nJobLine) const;
    // The job's comment lines and its line.
    static QList<LINE> JobLines(const SCHEDULED_JOB& job);

    QList<LINE> m_aLines;
};
