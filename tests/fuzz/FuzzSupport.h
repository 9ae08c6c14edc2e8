// What the fuzz targets share. Each target runs in a temporary machine-wide root of its own
// (TARVEX_ROOT and the XDG folders point into it, and it is removed at exit), so that nothing a
// target reads or writes is the real machine's; files that the service must trust are trusted
// there.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace Fuzz {

// Makes the temporary root and points the environment at it; for LLVMFuzzerInitialize.
void UseTemporaryRoot();
// Writes the input to the file at the path below the root (folders made as needed), replacing
// it; the file's full path.
QString WriteInput(const QString& strRelative, const std::uint8_t* pData, std::size_t nSize);
// The input as bytes.
inline QByteArrayView Bytes(const std::uint8_t* pData, std::size_t nSize)
{
    return QByteArrayView(reinterpret_cast<const char*>(pData), static_cast<qsizetype>(nSize));
}
// A property the code must keep: when it does not hold, the run ends as a finding.
void Check(bool bHolds, const char* pWhat);

} // namespace Fuzz
