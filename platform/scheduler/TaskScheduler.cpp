/*
 * Keeps scheduled jobs in the user's crontab. Each operation of CCrontabScheduler reads the whole
 * table through "crontab -l" and hands the bytes to CCrontabTable; Create, Modify and Delete then
 * write the changed table back through "crontab -". ToLine and FromLine turn a job into one tagged
 * line and back, and SplitWords reads back the words that Quote wrote. CheckJob runs before any
 * job is written. Run starts the program directly, and run stamps are files in the user's data
 * folder, one per job name.
 */
#include "platform/scheduler/TaskScheduler.h"

#include "platform/Locations.h"
#include "platform/files/SharedFiles.h"
#include "platform/scheduler/CrontabTable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>

namespace {

// The tag that marks our lines; what follows it is the job's name.
const QString JOB_TAG = QStringLiteral("#tarvex-job:");
// Marks a line of the comment of the job whose line follows.
const QString COMMENT_TAG = QStringLiteral("#tarvex-comment: ");
// Milliseconds allowed for each crontab run, both to start and to finish.
constexpr int CRONTAB_LIMIT_MS = 30000;

// Set by Install. While it is null, Get returns the built-in crontab backend.
CTaskScheduler* g_pInstalled = nullptr;

// The shell takes everything inside single quotes literally, so each quote in the word closes the
// quote and is escaped: it's becomes 'it'\''s'.
QString Quote(const QString& strWord)
{
    QString strQuoted = strWord;
    strQuoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + strQuoted + u'\'';
}

// The words of our command part: bare words and single-quoted ones ('\'' for a quote), up to
// the tag. nullopt for anything else.
std::optional<QStringList> SplitWords(const QString& strText, qsizetype& nPos)
{
    QStringList astrWords;
    const qsizetype n = strText.size();
    while (true) {
        while (nPos < n && strText[nPos] == u' ')
            ++nPos;
        // The tag counts only at the start of a word, so a "#" inside a word stays part of that
        // word.
        if (nPos >= n || strText.mid(nPos).startsWith(JOB_TAG))
            return astrWords;
        QString strWord;
        while (nPos < n && strText[nPos] != u' ') {
            if (strText[nPos] == u'\'') {
                // Quoted pieces and bare characters join into one word: 'it'\''s' reads as "it",
                // then "'", then "s", giving it's.
                const qsizetype nEnd = strText.indexOf(u'\'', nPos + 1);
                if (nEnd < 0)
                    return std::nullopt;
                strWord += strText.mid(nPos + 1, nEnd - nPos - 1);
                nPos = nEnd + 1;
            } else if (strText[nPos] == u'\\' && nPos + 1 < n) {
                strWord += strText[nPos + 1];
                nPos += 2;
            } else {
                strWord += strText[nPos++];
            }
        }
        astrWords.append(strWord);
    }
}

// Cron's day of the week: 0 to 7 (0 and 7 are Sunday) or an English three-letter name.
std::optional<int> CronDay(const QString& strDay)
{
    static const char* const s_apszNames[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    for (int n = 0; n < 7; ++n) {
        if (strDay.compare(QLatin1String(s_apszNames[n]), Qt::CaseInsensitive) == 0)
            return n;
    }
    // Only one digit is read, so "07" or "8" is not a day.
    if (strDay.size() != 1 || strDay[0] < u'0' || strDay[0] > u'7')
        return std::nullopt;
    return strDay[0].unicode() - u'0';
}

unsigned DayBitOfCronDay(int nCronDay)
{
    // Cron days 1 to 7 are Qt's Monday to Sunday. Cron's 0 is also Sunday, bit 6.
    return SCHEDULED_JOB::DayBit(nCronDay == 0 ? Qt::Sunday : nCronDay);
}

// The day-of-week field: "*", or days and ranges of days joined by ","; nullopt for what else cron
// reads there (steps), which is not a line of ours.
std::optional<unsigned> ReadDaysField(const QString& strField)
{
    if (strField == u"*")
        return SCHEDULED_JOB::ALL_DAYS;
    unsigned nDays = 0;
    for (const QString& strItem : strField.split(u',')) {
        // A single day gives one item, so its first and last are the same. "mon-fri" covers cron
        // days 1 to 5, which is bits 0x1F. A backward range such as "sat-sun" (6 to 0) is refused.
        const QStringList astrEnds = strItem.split(u'-');
        if (astrEnds.size() > 2)
            return std::nullopt;
        const std::optional<int> nFirst = CronDay(astrEnds.front());
        const std::optional<int> nLast = CronDay(astrEnds.back());
        if (!nFirst || !nLast || *nFirst > *nLast)
            return std::nullopt;
        for (int nDay = *nFirst; nDay <= *nLast; ++nDay)
            nDays |= DayBitOfCronDay(nDay);
    }
    return nDays;
}

QString DaysField(unsigned nDays)
{
    // Example: Monday to Friday (0x1F) is not all days, so the loop gives "1,2,3,4,5". Sunday is
    // written as 0, never as 7.
    if ((nDays & SCHEDULED_JOB::ALL_DAYS) == SCHEDULED_JOB::ALL_DAYS)
        return QStringLiteral("*");
    QStringList astrDays;
    for (int nCronDay = 0; nCronDay < 7; ++nCronDay) {
        if (nDays & DayBitOfCronDay(nCronDay))
            astrDays.append(QString::number(nCronDay));
    }
    return astrDays.join(u',');
}

// A word that the shell takes as it stands.
bool IsPlainWord(const QString& strWord)
{
    static const QString s_strPlain = QStringLiteral("_@%+=:,./-");
    if (strWord.isEmpty())
        return false;
    for (const QChar ch : strWord) {
        // Letters and digits outside ASCII make the word quoted.
        if (!(ch.isLetterOrNumber() && ch.unicode() < 0x80) && !s_strPlain.contains(ch))
            return false;
    }
    return true;
}

QString StampPath(const QString& strName)
{
    // A name may hold anything a file name may not.
    const QByteArray hash =
        QCryptographicHash::hash(strName.toLower().toUtf8(), QCryptographicHash::Sha1).toHex();
    return Locations::UserDataRoot() + QStringLiteral("/scheduler/") + QString::fromLatin1(hash) +
           QStringLiteral(".lastrun");
}

} // namespace

bool CTaskScheduler::Find(const QString& strName, SCHEDULED_JOB& job, QString& strError)
{
    QList<SCHEDULED_JOB> aJobs;
    // When no job matches, false comes back with strError untouched, which Run tells apart from a
    // read failure.
    if (!List(aJobs, strError))
        return false;
    for (const SCHEDULED_JOB& candidate : std::as_const(aJobs)) {
        if (candidate.strName.compare(strName, Qt::CaseInsensitive) == 0) {
            job = candidate;
            return true;
        }
    }
    return false;
}

void CTaskScheduler::StampRun(const QString& strName, const QDateTime& when)
{
    const QString strPath = StampPath(strName);
    QDir().mkpath(QFileInfo(strPath).path());
    // QSaveFile replaces the stamp only on commit, so a reader never sees half a stamp. A failure
    // to write is ignored.
    QSaveFile file(strPath);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(when.toUTC().toString(Qt::ISODate).toLatin1());
        file.commit();
    }
}

std::optional<QDateTime> CTaskScheduler::LastRun(const QString& strName)
{
    QFile file;
    if (SharedFiles::OpenForReading(StampPath(strName), file) != ERROR_SUCCESS)
        return std::nullopt;
    // The stamp is one time; a larger file is no stamp.
    const std::optional<QByteArray> stamp = SharedFiles::ReadAtMost(file, 64);
    if (!stamp)
        return std::nullopt;
    QDateTime when = QDateTime::fromString(QString::fromLatin1(*stamp).trimmed(), Qt::ISODate);
    if (!when.isValid())
        return std::nullopt;
    // The stamp is written in UTC and returned in local time.
    return when.toLocalTime();
}

QString CTaskScheduler::CheckJob(const SCHEDULED_JOB& job)
{
    const auto bad = [](const QString& strText) {
        // Cron turns "%" in a command into a line break, and CR, LF or NUL would break the table's
        // line.
        return strText.contains(u'\n') || strText.contains(u'\r') || strText.contains(u'%') ||
               strText.contains(QChar(0));
    };
    // A name of only spaces is refused, but spaces around a real name are kept.
    if (job.strName.trimmed().isEmpty() || bad(job.strName))
        return QStringLiteral("The job name is empty or holds a line break or \"%\".");
    if (job.strProgram.isEmpty() || bad(job.strProgram))
        return QStringLiteral("The program path is empty or holds a line break or \"%\".");
    for (const QString& strArgument : job.astrArguments) {
        if (bad(strArgument))
            return QStringLiteral("An argument holds a line break or \"%\".");
    }
    if (bad(job.strWorkingFolder))
        return QStringLiteral("The working folder holds a line break or \"%\".");
    // Its lines are comments of the table, where "%" means nothing.
    if (job.strComment.contains(QChar(0)))
        return QStringLiteral("The comment holds a NUL character.");
    if (!job.dailyAt.isValid())
        return QStringLiteral("The start time is not valid.");
    if ((job.nDays & SCHEDULED_JOB::ALL_DAYS) == 0)
        return QStringLiteral("The job runs on no day of the week.");
    return {};
}

QString CTaskScheduler::CommandLine(const SCHEDULED_JOB& job)
{
    QStringList astrWords;
    for (const QString& strWord : QStringList{job.strProgram} + job.astrArguments)
        astrWords.append(IsPlainWord(strWord) ? strWord : Quote(strWord));
    return astrWords.join(u' ');
}

CTaskScheduler& CTaskScheduler::Get()
{
    // The crontab backend is built on the first call even when another scheduler is installed.
    static CCrontabScheduler crontab;
    return g_pInstalled ? *g_pInstalled : crontab;
}

void CTaskScheduler::Install(CTaskScheduler* pScheduler)
{
    g_pInstalled = pScheduler;
}

QString CCrontabScheduler::ToLine(const SCHEDULED_JOB& job)
{
    QStringList astrCommand;
    if (!job.strWorkingFolder.isEmpty())
        astrCommand << QStringLiteral("cd") << Quote(job.strWorkingFolder) << QStringLiteral("&&");
    astrCommand << QStringLiteral("exec") << Quote(job.strProgram);
    for (const QString& strArgument : job.astrArguments)
        astrCommand << Quote(strArgument);
    // The tag is a comment of the shell that cron hands the command to.
    const QString strLine = QStringLiteral("%1 %2 * * %3 %4 %5%6")
                                .arg(job.dailyAt.minute())
                                .arg(job.dailyAt.hour())
                                .arg(DaysField(job.nDays), astrCommand.join(u' '), JOB_TAG, job.strName);
    return job.bEnabled ? strLine : QStringLiteral("# ") + strLine;
}

QStringList CCrontabScheduler::CommentLines(const SCHEDULED_JOB& job)
{
    QStringList astrLines;
    if (job.strComment.isEmpty())
        return astrLines;
    QString strComment = job.strComment;
    // Dropping CR gives one comment line per line of a CRLF comment. Each line is tagged, even an
    // empty one.
    strComment.remove(u'\r');
    for (const QString& strLine : strComment.split(u'\n'))
        astrLines.append(COMMENT_TAG + strLine);
    return astrLines;
}

std::optional<QString> CCrontabScheduler::FromCommentLine(const QString& strLine)
{
    if (!strLine.startsWith(COMMENT_TAG))
        return std::nullopt;
    return strLine.mid(COMMENT_TAG.size());
}

std::optional<SCHEDULED_JOB> CCrontabScheduler::FromLine(const QString& strTableLine)
{
    // A line of ours commented out is the job disabled.
    qsizetype nStart = 0;
    // Leading spaces are skipped, so an indented "# " line still reads as disabled. Only the "#"
    // is removed, and the split skips the space after it.
    while (nStart < strTableLine.size() && strTableLine[nStart] == u' ')
        ++nStart;
    const bool bEnabled = !strTableLine.mid(nStart).startsWith(u'#');
    const QString strLine = bEnabled ? strTableLine : strTableLine.mid(nStart + 1);
    const QStringList astrFields = strLine.split(u' ', Qt::SkipEmptyParts);
    // Day of month and month must be "*", as ToLine writes them. The split is on spaces only, so a
    // line separated by tabs is not ours.
    if (astrFields.size() < 7 || !strLine.contains(JOB_TAG) || astrFields[2] != u"*" || astrFields[3] != u"*")
        return std::nullopt;
    const std::optional<unsigned> nDays = ReadDaysField(astrFields[4]);
    if (!nDays)
        return std::nullopt;
    bool bMinute = false;
    bool bHour = false;
    const int nMinute = astrFields[0].toInt(&bMinute);
    const int nHour = astrFields[1].toInt(&bHour);
    if (!bMinute || !bHour)
        return std::nullopt;
    // The command begins after the five time fields.
    qsizetype nPos = 0;
    // Finds where the command starts in the unsplit line, because spaces inside quoted words must
    // be kept.
    for (int nField = 0; nField < 5; ++nField) {
        while (nPos < strLine.size() && strLine[nPos] == u' ')
            ++nPos;
        while (nPos < strLine.size() && strLine[nPos] != u' ')
            ++nPos;
    }
    const std::optional<QStringList> astrWords = SplitWords(strLine, nPos);
    // The tag must come right after the last word.
    if (!astrWords || !strLine.mid(nPos).startsWith(JOB_TAG))
        return std::nullopt;
    SCHEDULED_JOB job;
    job.strName = strLine.mid(nPos + JOB_TAG.size());
    job.dailyAt = QTime(nHour, nMinute);
    job.nDays = *nDays;
    job.bEnabled = bEnabled;
    QStringList astrRest = *astrWords;
    // The cd prefix is optional; after it, or without it, the words must begin with exec.
    if (astrRest.size() >= 3 && astrRest[0] == u"cd" && astrRest[2] == u"&&") {
        job.strWorkingFolder = astrRest[1];
        astrRest = astrRest.mid(3);
    }
    // QTime is invalid for an hour over 23 or a minute over 59, so "75 7 * * *" is refused here.
    if (astrRest.size() < 2 || astrRest[0] != u"exec" || !job.dailyAt.isValid())
        return std::nullopt;
    job.strProgram = astrRest[1];
    job.astrArguments = astrRest.mid(2);
    return job;
}

bool CCrontabScheduler::ReadTable(QByteArray& table, QString& strError) const
{
    table.clear();
    QProcess process;
    process.start(m_strCrontab, {QStringLiteral("-l")});
    if (!process.waitForStarted(CRONTAB_LIMIT_MS)) {
        strError = QStringLiteral("Cannot run %1 - %2").arg(m_strCrontab, process.errorString());
        return false;
    }
    // Closing input keeps crontab from waiting for any.
    process.closeWriteChannel();
    if (!process.waitForFinished(CRONTAB_LIMIT_MS)) {
        process.kill();
        process.waitForFinished();
        strError = QStringLiteral("%1 -l did not end").arg(m_strCrontab);
        return false;
    }
    const QString strErrors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // A failed run whose message starts with "no crontab for" means the user has no table yet. It
    // returns true with an empty table, so Create writes a new one.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // A user without a table: an empty one.
        if (strErrors.startsWith(QStringLiteral("no crontab for")))
            return true;
        strError = QStringLiteral("%1 -l failed - %2").arg(m_strCrontab, strErrors);
        return false;
    }
    table = process.readAllStandardOutput();
    return true;
}

bool CCrontabScheduler::WriteTable(const QByteArray& table, QString& strError) const
{
    QProcess process;
    process.start(m_strCrontab, {QStringLiteral("-")});
    if (!process.waitForStarted(CRONTAB_LIMIT_MS)) {
        strError = QStringLiteral("Cannot run %1 - %2").arg(m_strCrontab, process.errorString());
        return false;
    }
    // The whole table goes to crontab's input, and closing the channel ends that input so that
    // crontab can finish.
    process.write(table);
    process.closeWriteChannel();
    if (!process.waitForFinished(CRONTAB_LIMIT_MS)) {
        process.kill();
        process.waitForFinished();
        strError = QStringLiteral("%1 - did not end").arg(m_strCrontab);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        strError = QStringLiteral("%1 - failed - %2")
                       .arg(m_strCrontab, QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

bool CCrontabScheduler::List(QList<SCHEDULED_JOB>& aJobs, QString& strError)
{
    aJobs.clear();
    QByteArray table;
    if (!ReadTable(table, strError))
        return false;
    aJobs = CCrontabTable(table).Jobs();
    return true;
}

bool CCrontabScheduler::Create(const SCHEDULED_JOB& job, QString& strError)
{
    // The job is checked before the table is read, so a job that fails the check never starts a
    // crontab run.
    strError = CheckJob(job);
    if (!strError.isEmpty())
        return false;
    QByteArray bytes;
    if (!ReadTable(bytes, strError))
        return false;
    CCrontabTable table(bytes);
    // Contains compares names ignoring case, so "Backup" and "backup" cannot both exist.
    if (table.Contains(job.strName)) {
        strError = QStringLiteral("A job named \"%1\" exists.").arg(job.strName);
        return false;
    }
    table.Add(job);
    return WriteTable(table.ToBytes(), strError);
}

bool CCrontabScheduler::Delete(const QString& strName, QString& strError)
{
    QByteArray bytes;
    if (!ReadTable(bytes, strError))
        return false;
    CCrontabTable table(bytes);
    // The table is written back only when at least one line was removed.
    if (!table.Remove(strName)) {
        strError = QStringLiteral("There is no job named \"%1\".").arg(strName);
        return false;
    }
    return WriteTable(table.ToBytes(), strError);
}

bool CCrontabScheduler::Modify(const SCHEDULED_JOB& job, QString& strError)
{
    strError = CheckJob(job);
    if (!strError.isEmpty())
        return false;
    QByteArray bytes;
    if (!ReadTable(bytes, strError))
        return false;
    CCrontabTable table(bytes);
    // Replace matches the name ignoring case, so a Modify can change the case of a job's name.
    if (!table.Replace(job)) {
        strError = QStringLiteral("There is no job named \"%1\".").arg(job.strName);
        return false;
    }
    return WriteTable(table.ToBytes(), strError);
}

bool CCrontabScheduler::Run(const QString& strName, QString& strError)
{
    SCHEDULED_JOB job;
    if (!Find(strName, job, strError)) {
        // Find leaves strError empty when the table was read but held no such job.
        if (strError.isEmpty())
            strError = QStringLiteral("There is no job named \"%1\".").arg(strName);
        return false;
    }
    QProcess process;
    process.setProgram(job.strProgram);
    process.setArguments(job.astrArguments);
    // The program is started with its arguments directly, without cron or a shell, and in the home
    // folder when the job has none.
    process.setWorkingDirectory(job.strWorkingFolder.isEmpty() ? QDir::homePath() : job.strWorkingFolder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        strError = QStringLiteral("Cannot start %1 - %2").arg(job.strProgram, process.errorString());
        return false;
    }
    return true;
}
