// The stored form of system-audit results: the one place that packs the results text for the
// binary column of TAB_SYS_AUDIT_006 and unpacks it again, so that what the database layer
// stores, the system-audit reader gets back byte for byte.
//
// The text is every line of the results file joined by "\n", as UTF-16LE code units followed by
// one zero code unit (2n + 2 bytes for n characters). It is stored deflated (a zlib stream) with
// FLD_SYS_AUDIT_ZIPPED non-zero, or as it is with FLD_SYS_AUDIT_ZIPPED 0 when deflating does not
// make it smaller.
#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

class CSysAuditData
{
public:
    // The most bytes a stored result holds, packed or unpacked: the binary column's limit.
    // Unpacking stops there, so a crafted row cannot take more memory than a real one.
    static constexpr qsizetype MAX_BYTES = 0x10000000; // 256 MiB

    struct PACKED
    {
        QByteArray data;         // the bytes for the binary column
        bool bZipped = false;    // data is deflated
        qsizetype nOriginal = 0; // the bytes of the text before packing (2n + 2)
    };

    // The text of the lines: joined by "\n", UTF-16LE, one zero code unit after it.
    static QByteArray EncodeText(const QStringList& astrLines);
    // The lines of a text made by EncodeText (the final zero code unit dropped; an odd last byte
    // is ignored). An empty text gives no line.
    static QStringList DecodeText(const QByteArray& text);

    // The stored form of the lines; nullopt when their text is larger than MAX_BYTES.
    static std::optional<PACKED> Pack(const QStringList& astrLines);
    // The text again: inflated when bZipped, else the bytes as they are. nullopt when the data
    // is no complete zlib stream, or when the text would be larger than nMaxBytes.
    static std::optional<QByteArray> Unpack(const QByteArray& data, bool bZipped,
                                            qsizetype nMaxBytes = MAX_BYTES);
};
