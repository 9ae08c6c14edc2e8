// The alarm listener's input up to the parsed record: the bytes of one connection cut into
// frames as a link reads them (the header, the bounds on the length, the body), the text of each
// alarm record cut into lines as the alarm queue takes it, and every record parsed and tested
// against definitions of every operator, as the worker does. The queue itself is left out: it
// counts in the registry, which would make every run a hundred times slower.
#include "Common/MessageFrame.h"
#include "Common/StringEx.h"
#include "alarmsvc/AlarmDefinitions.h"
#include "alarmsvc/AlarmMonitor.h"
#include "alarmsvc/AlarmQueue.h"
#include "tests/fuzz/FuzzSupport.h"

#include <memory>
#include <string_view>
#include <vector>

namespace {

// One definition per operator, with criteria on a text field and a number field of every class.
std::vector<std::unique_ptr<CAlarmDefinition>> g_definitions;

void MakeDefinitions()
{
    for (const ALARM_OPERATOR_ROW& op : ALARM_OPERATOR_TABLE) {
        auto pDefinition = std::make_unique<CAlarmDefinition>();
        for (const unsigned nField : {106u, 113u, 201u, 210u, 304u, 410u, 510u})
            pDefinition->m_astrCriteria.append(
                QStringLiteral("%1:%2:4625\fLogon\f-1\f").arg(nField).arg(op.nOperator));
        g_definitions.push_back(std::move(pDefinition));
    }
}

// What the worker does with one queued record.
void Analyse(QStringView queued)
{
    const ALARM_RECORD record = ALARM_RECORD::Parse(queued);
    Fuzz::Check(record.IsComplete() == ALARM_RECORD::IsComplete(queued),
                "a record is complete whether it is parsed or only counted");
    if (!record.IsComplete())
        return;
    Fuzz::Check(record.GetTime() >= 0, "a record's time is never negative");
    (void)record.GetClass();
    for (const std::unique_ptr<CAlarmDefinition>& pDefinition : g_definitions) {
        QStringList astrMatched;
        QString strResult;
        pDefinition->TestCriteria(record.astrFields, record.astrValues, astrMatched, strResult);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::UseTemporaryRoot();
    MakeDefinitions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    QByteArrayView stream = Fuzz::Bytes(pData, nSize);
    // A link reads frame after frame until the connection ends or a frame is refused.
    while (const std::optional<MESSAGE_HEADER> header = MESSAGE_HEADER::Read(stream)) {
        const std::uint32_t nMinimum = header->type == MSG_ALARM_RECORD
                                           ? static_cast<std::uint32_t>(MessageFrame::TEXT_OFFSET)
                                           : static_cast<std::uint32_t>(MESSAGE_HEADER::SIZE);
        if (header->length < nMinimum || header->length > MessageFrame::MAX_FRAME_LENGTH)
            break;
        // A frame cut short: the link waits for the rest, which never comes.
        if (header->length > static_cast<std::uint64_t>(stream.size()))
            break;
        const QByteArrayView frame = stream.first(header->length);
        stream = stream.sliced(header->length);

        if (header->type == MSG_ALARM_RECORD) {
            const QByteArrayView payload = frame.sliced(MessageFrame::TEXT_OFFSET);
            const QString strText = MessageFrame::FromUtf16LE(payload);
            Fuzz::Check(MessageFrame::ToUtf16LE(strText) == payload.first(payload.size() & ~qsizetype(1)),
                        "the text of a record gives its bytes back");
            // What CAlarmQueue::QueueMessage keeps: the lines of the text as a list of strings.
            const QStringView text(strText);
            const QStringView queued = text.first(CAlarmQueue::RecordLength(text));
            CStringArrayEx astrLines;
            astrLines.SetMultiSz(0, std::u16string_view(text.utf16(), static_cast<size_t>(text.size())));
            Fuzz::Check(CAlarmQueue::Lines(queued) == astrLines, "a queued record keeps the text's lines");
            Analyse(queued);
        }
        // A frame built anew from the body reads back as the same frame.
        const QByteArray rebuilt = MessageFrame::Build(header->type, frame.sliced(MESSAGE_HEADER::SIZE));
        const std::optional<MESSAGE_HEADER> rebuiltHeader = MESSAGE_HEADER::Read(rebuilt);
        Fuzz::Check(rebuiltHeader && rebuiltHeader->length == header->length &&
                        rebuiltHeader->type == header->type && rebuiltHeader->magic == MESSAGE_HEADER::MAGIC,
                    "a rebuilt frame has the length and type of the frame");
    }
    return 0;
}
