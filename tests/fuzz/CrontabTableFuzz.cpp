// The user's crontab round trip: a table of any bytes with lines of our jobs among them, then our
// jobs added, changed and removed as the crontab backend does. Every byte of the other lines stays,
// in order (only a last line without a line feed gets one when a line is added after it), and
// our lines read back as they were written.
#include "platform/scheduler/CrontabTable.h"
#include "tests/fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QString>

#include <iterator>
#include <optional>
#include <string>

namespace {

enum class Change
{
    Add,
    Replace,
    Remove,
};

QString Text(FuzzedDataProvider& data, std::size_t nMaxLength)
{
    const std::string text = data.ConsumeRandomLengthString(nMaxLength);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Names that meet each other ignoring case, or any name.
QString JobName(FuzzedDataProvider& data)
{
    static const char* const NAMES[] = {"Nightly", "NIGHTLY", "Tarvex Web Reports"};
    const std::size_t nName = data.ConsumeIntegralInRange<std::size_t>(0, std::size(NAMES));
    return nName < std::size(NAMES) ? QString::fromLatin1(NAMES[nName]) : Text(data, 24);
}

SCHEDULED_JOB Job(FuzzedDataProvider& data)
{
    SCHEDULED_JOB job;
    job.strName = JobName(data);
    job.strProgram = QStringLiteral("/opt/tarvex/bin/") + Text(data, 24);
    const int nArguments = data.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < nArguments; ++i)
        job.astrArguments.append(Text(data, 24));
    if (data.ConsumeBool())
        job.strWorkingFolder = Text(data, 24);
    job.dailyAt = QTime(data.ConsumeIntegralInRange(0, 23), data.ConsumeIntegralInRange(0, 59));
    job.nDays = data.ConsumeIntegralInRange(1u, SCHEDULED_JOB::ALL_DAYS);
    job.bEnabled = data.ConsumeBool();
    return job;
}

// The bytes of the lines that are not ours, each with its line end, in table order.
QByteArray OtherLines(const QByteArray& table)
{
    QByteArray others;
    qsizetype nStart = 0;
    while (nStart < table.size()) {
        qsizetype nEnd = table.indexOf('\n', nStart);
        nEnd = nEnd < 0 ? table.size() : nEnd + 1;
        QByteArrayView text(table.constData() + nStart, nEnd - nStart);
        if (text.endsWith('\n'))
            text.chop(text.endsWith("\r\n") ? 2 : 1);
        if (!CCrontabTable::JobOnLine(text))
            others += table.mid(nStart, nEnd - nStart);
        nStart = nEnd;
    }
    return others;
}

// Whether the table's last line is someone else's and has no line feed.
bool EndsInOtherLineWithoutFeed(const QByteArray& table)
{
    if (table.isEmpty() || table.endsWith('\n'))
        return false;
    const qsizetype nStart = table.lastIndexOf('\n') + 1;
    return !CCrontabTable::JobOnLine(QByteArrayView(table).sliced(nStart));
}

std::optional<SCHEDULED_JOB> FirstJob(const CCrontabTable& table, const QString& strName)
{
    for (const SCHEDULED_JOB& job : table.Jobs()) {
        if (job.strName.compare(strName, Qt::CaseInsensitive) == 0)
            return job;
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::UseTemporaryRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    FuzzedDataProvider data(pData, nSize);

    // Pieces of any bytes, and lines of ours with either line end.
    QByteArray bytes;
    const int nPieces = data.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < nPieces; ++i) {
        if (data.ConsumeBool()) {
            bytes += CCrontabScheduler::ToLine(Job(data)).toUtf8();
            bytes += data.ConsumeBool() ? "\r\n" : "\n";
        } else {
            const std::string piece = data.ConsumeRandomLengthString(160);
            bytes += QByteArray(piece.data(), static_cast<qsizetype>(piece.size()));
        }
    }
    Fuzz::Check(CCrontabTable(bytes).ToBytes() == bytes, "a table reads back as the same bytes");

    for (int nStep = 0; nStep < 6 && data.remaining_bytes() > 0; ++nStep) {
        const Change change = data.PickValueInArray({Change::Add, Change::Replace, Change::Remove});
        const SCHEDULED_JOB job = Job(data);
        // The backend refuses such a job before it reads the table.
        if (!CTaskScheduler::CheckJob(job).isEmpty())
            continue;

        CCrontabTable table(bytes);
        const qsizetype nJobs = table.Jobs().size();
        const bool bInTable = table.Contains(job.strName);
        QByteArray expectedOthers = OtherLines(bytes);
        switch (change) {
        case Change::Add:
            if (bInTable)
                continue;
            if (EndsInOtherLineWithoutFeed(bytes))
                expectedOthers += '\n';
            table.Add(job);
            Fuzz::Check(table.Jobs().size() == nJobs + 1 && table.Jobs().last() == job,
                        "an added job is the last one and reads back as it was given");
            break;
        case Change::Replace:
            Fuzz::Check(table.Replace(job) == bInTable, "a job in the table is replaced");
            Fuzz::Check(table.Jobs().size() == nJobs, "a replaced job stays one job");
            if (bInTable)
                Fuzz::Check(FirstJob(table, job.strName) == job, "a replaced job reads back as it was given");
            break;
        case Change::Remove:
            Fuzz::Check(table.Remove(job.strName) == bInTable, "a job in the table is removed");
            Fuzz::Check(!table.Contains(job.strName), "a removed job is gone");
            break;
        }

        const QByteArray written = table.ToBytes();
        Fuzz::Check(OtherLines(written) == expectedOthers, "every byte of the other lines stays, in order");
        Fuzz::Check(CCrontabTable(written).ToBytes() == written, "a written table reads back the same");
        Fuzz::Check(CCrontabTable(written).Jobs() == table.Jobs(), "a written table holds the same jobs");
        bytes = written;
    }
    return 0;
}
