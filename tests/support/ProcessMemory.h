// The memory a process holds, from /proc (Linux): for tests and benchmarks that bound it.
#pragma once

#include <QtGlobal>

namespace ProcessMemory {

// A "Vm..." field of the process's status in bytes ("VmRSS" the resident set, "VmHWM" its peak);
// 0 when unknown. nPid 0 is this process.
qint64 StatusBytes(const char* pszField, qint64 nPid = 0);
// Forgets the peak resident set so far: the next "VmHWM" is the peak from now on. False when the
// system does not allow it.
bool ResetPeak(qint64 nPid = 0);
// Null when the resident set of this program shows the memory that its code holds; else why it
// does not: in an AddressSanitizer build (TARVEX_SANITIZE) the shadow of every byte and the
// quarantine that keeps freed blocks from being used again grow it many times over.
const char* WhyResidentSetMisleads();

} // namespace ProcessMemory
