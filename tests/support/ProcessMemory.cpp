/*
 * Reads a process's memory figures from the Linux /proc files and resets its peak. ProcPath builds
 * the path, StatusBytes parses one field of the status file, and ResetPeak writes to clear_refs.
 * WhyResidentSetMisleads reports, as fixed at compile time, whether an AddressSanitizer build
 * inflates those figures.
 */
#include "tests/support/ProcessMemory.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>

// GCC names AddressSanitizer with a macro, clang as a feature.
#if defined(__SANITIZE_ADDRESS__)
#define TARVEX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVEX_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

QString ProcPath(qint64 nPid, const char* pszName)
{
    // nPid 0 selects /proc/self, so callers need not know their own process id; any other value is
    // formatted into the path.
    return nPid == 0 ? QStringLiteral("/proc/self/%1").arg(QString::fromLatin1(pszName))
                     : QStringLiteral("/proc/%1/%2").arg(nPid).arg(QString::fromLatin1(pszName));
}

} // namespace

namespace ProcessMemory {

qint64 StatusBytes(const char* pszField, qint64 nPid)
{
    QFile status(ProcPath(nPid, "status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The field must start a line (MultilineOption) and carries kB, so "VmHWM:   20480 kB"
    // captures 20480 and gives 20971520 bytes; an unreadable file or an absent field gives 0.
    const QRegularExpression field(QStringLiteral("^%1:\\s+(\\d+) kB").arg(QString::fromLatin1(pszField)),
                                   QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = field.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : 0;
}

bool ResetPeak(qint64 nPid)
{
    QFile clear(ProcPath(nPid, "clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

const char* WhyResidentSetMisleads()
{
#ifdef TARVEX_ADDRESS_SANITIZER
    return "built with AddressSanitizer, whose shadow memory and quarantine of freed blocks grow the "
           "resident set many times over";
#else
    return nullptr;
#endif
}

} // namespace ProcessMemory
