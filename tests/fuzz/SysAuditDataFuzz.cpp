// The stored form of system-audit results as a database row holds it: the first byte says
// whether the data is deflated (its lowest bit) and gives a limit for a second unpacking; the
// rest is the binary column. What unpacks must decode into lines that pack and unpack again to
// the same lines, and a limit must hold without refusing what fits in it.
#include "Common/SysAuditData.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::UseTemporaryRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize == 0)
        return 0;
    const bool bZipped = (pData[0] & 1) != 0;
    // 0 to 127 times 64 bytes: around the sizes the data can inflate to.
    const qsizetype nLimit = qsizetype(pData[0] >> 1) * 64;
    const QByteArray data = Fuzz::Bytes(pData + 1, nSize - 1).toByteArray();

    const std::optional<QByteArray> text = CSysAuditData::Unpack(data, bZipped);
    const std::optional<QByteArray> limited = CSysAuditData::Unpack(data, bZipped, nLimit);
    if (limited)
        Fuzz::Check(limited->size() <= nLimit && text && *limited == *text,
                    "a limited unpacking is the whole text");
    if (text && text->size() <= nLimit)
        Fuzz::Check(limited.has_value(), "a text within the limit is unpacked");
    if (!text)
        return 0;

    const QStringList astrLines = CSysAuditData::DecodeText(*text);
    const std::optional<CSysAuditData::PACKED> packed = CSysAuditData::Pack(astrLines);
    Fuzz::Check(packed.has_value(), "lines that were stored can be stored again");
    const std::optional<QByteArray> again = CSysAuditData::Unpack(packed->data, packed->bZipped);
    Fuzz::Check(again && CSysAuditData::DecodeText(*again) == astrLines,
                "packed lines unpack to the same lines");
    return 0;
}
