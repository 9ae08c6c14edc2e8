// A message file as an event source registers it, read as the event-log readers read it; each
// of its texts then made into a description with insertion strings and the file's own texts as
// parameters. What is read must write and read back to the same table; the expansion must end
// and stay within what its inserts and parameters can add.
#include "console/eventlogs/EventMessageFormatter.h"
#include "platform/messages/MessageFile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::UseTemporaryRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CMessageTable table;
    if (MessageFiles::Parse(Fuzz::Bytes(pData, nSize), table) != ERROR_SUCCESS)
        return 0;
    CMessageTable again;
    Fuzz::Check(MessageFiles::Parse(MessageFiles::Write(table), again) == ERROR_SUCCESS,
                "a written table reads back");
    const QList<DWORD> anCodes = table.Codes();
    Fuzz::Check(again.Codes().size() == anCodes.size(), "the same codes read back");

    qsizetype nLongest = 0;
    for (const DWORD nCode : anCodes) {
        Fuzz::Check(again.Find(nCode) == table.Find(nCode), "the same texts read back");
        nLongest = std::max(nLongest, table.Find(nCode)->size());
    }
    // Inserts that look like templates and parameters themselves: they must stay as they are.
    const QStringList astrArguments = {QStringLiteral("%1%2"), QStringLiteral("%%1"),
                                       QStringLiteral("%{S-1-5-21-1}")};
    for (const DWORD nCode : anCodes) {
        const QString strTemplate = *table.Find(nCode);
        const QString strText = CEventMessageFormatter::FormatDescriptionText(strTemplate, astrArguments);
        Fuzz::Check(strText.size() <= strTemplate.size() * 14 + 2, "inserts add at most their own length");
        int nReplaced = 0;
        const QString strExpanded = CEventMessageFormatter::ExpandParameters(strText, table, nReplaced);
        Fuzz::Check(nReplaced <= strText.count(QStringLiteral("%%")), "each parameter is put in once");
        Fuzz::Check(strExpanded.size() <= strText.size() + nReplaced * nLongest,
                    "parameters add their texts only");
        (void)CEventMessageFormatter::SidFromText(strTemplate);
    }
    return 0;
}
