#include "Common/SysAuditData.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// What the measuring pass inflates into, piece by piece.
constexpr qsizetype SCRATCH_BYTES = 64 * 1024;

// Inflates the whole zlib stream into pText, which has room for nMaxBytes, or (pText null) into
// a scratch buffer, only counting. The number of bytes; nullopt when the stream is broken, does
// not end where the data ends, or gives more than nMaxBytes.
std::optional<qsizetype> Inflate(const QByteArray& data, char* pText, qsizetype nMaxBytes)
{
    if (data.size() > qsizetype(std::numeric_limits<uInt>::max()))
        return std::nullopt;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    std::vector<char> scratch(pText ? 1 : SCRATCH_BYTES);
    qsizetype nDone = 0;
    int nResult = Z_OK;
    while (nResult == Z_OK && nDone <= nMaxBytes) {
        // A full text gets one scratch byte more, which tells a stream that is too large from
        // one that fills it exactly.
        const bool bIntoText = pText && nDone < nMaxBytes;
        stream.next_out = reinterpret_cast<Bytef*>(bIntoText ? pText + nDone : scratch.data());
        stream.avail_out = static_cast<uInt>(bIntoText ? nMaxBytes - nDone : qsizetype(scratch.size()));
        const uInt nRoom = stream.avail_out;
        nResult = inflate(&stream, Z_NO_FLUSH);
        nDone += nRoom - stream.avail_out;
    }
    const bool bWhole = nResult == Z_STREAM_END && stream.avail_in == 0 && nDone <= nMaxBytes;
    inflateEnd(&stream);
    if (!bWhole)
        return std::nullopt;
    return nDone;
}

} // namespace

QByteArray CSysAuditData::EncodeText(const QStringList& astrLines)
{
    qsizetype nUnits = astrLines.isEmpty() ? 0 : astrLines.size() - 1;
    for (const QString& strLine : astrLines)
        nUnits += strLine.size();
    QByteArray text(2 * (nUnits + 1), '\0');
    char* pOut = text.data();
    for (qsizetype i = 0; i < astrLines.size(); ++i) {
        if (i > 0) {
            qToLittleEndian<quint16>(quint16(u'\n'), pOut);
            pOut += 2;
        }
        const QString& strLine = astrLines[i];
        qToLittleEndian<quint16>(strLine.utf16(), strLine.size(), pOut);
        pOut += 2 * strLine.size();
    }
    return text;
}

QStringList CSysAuditData::DecodeText(const QByteArray& text)
{
    qsizetype nUnits = text.size() / 2;
    if (nUnits > 0 && qFromLittleEndian<quint16>(text.constData() + 2 * (nUnits - 1)) == 0)
        --nUnits;
    if (nUnits == 0)
        return {};
    QString strText(nUnits, Qt::Uninitialized);
    qFromLittleEndian<quint16>(text.constData(), nUnits, strText.data());
    return strText.split(u'\n');
}

std::optional<CSysAuditData::PACKED> CSysAuditData::Pack(const QStringList& astrLines)
{
    qsizetype nUnits = astrLines.isEmpty() ? 0 : astrLines.size() - 1;
    for (const QString& strLine : astrLines)
        nUnits += strLine.size();
    if (2 * (nUnits + 1) > MAX_BYTES)
        return std::nullopt;

    PACKED packed;
    packed.data = EncodeText(astrLines);
    packed.nOriginal = packed.data.size();

    // Deflated data is only kept when it is smaller, so the output never needs more room than
    // the text less one byte; a stream that does not fit is no compression.
    QByteArray deflated(packed.nOriginal - 1, Qt::Uninitialized);
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        return packed;
    stream.next_in = reinterpret_cast<Bytef*>(packed.data.data());
    stream.avail_in = static_cast<uInt>(packed.data.size());
    stream.next_out = reinterpret_cast<Bytef*>(deflated.data());
    stream.avail_out = static_cast<uInt>(deflated.size());
    const int nResult = deflate(&stream, Z_FINISH);
    const qsizetype nDeflated = static_cast<qsizetype>(stream.total_out);
    deflateEnd(&stream);
    if (nResult == Z_STREAM_END) {
        deflated.truncate(nDeflated);
        packed.data = std::move(deflated);
        packed.bZipped = true;
    }
    return packed;
}

std::optional<QByteArray> CSysAuditData::Unpack(const QByteArray& data, bool bZipped, qsizetype nMaxBytes)
{
    if (!bZipped) {
        if (data.size() > nMaxBytes)
            return std::nullopt;
        return data;
    }
    // The first pass only measures, into a small scratch buffer, so that a stream that claims
    // too much is refused before any memory is taken for it; the second fills the text.
    const std::optional<qsizetype> nSize = Inflate(data, nullptr, nMaxBytes);
    if (!nSize)
        return std::nullopt;
    QByteArray text(*nSize, Qt::Uninitialized);
    if (Inflate(data, text.data(), *nSize) != nSize)
        return std::nullopt;
    return text;
}
