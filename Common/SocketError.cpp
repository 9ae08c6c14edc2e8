/*
 * Gives the fixed English text for a Windows Sockets error code. It does a binary search in a
 * constant table sorted by code. Any code not in the table gets a generated "Unknown" text, and
 * IsKnown returns false for it.
 */
#include "Common/SocketError.h"

#include "Common/Format.h"

#include <algorithm>
#include <iterator>

namespace {

struct SocketErrorText
{
    int nCode;
    const char* pText;
};

// Sorted by code.
constexpr SocketErrorText SOCKET_ERROR_TEXTS[] = {
    {6, "Specified event object handle is invalid."},
    {8, "Insufficient memory available."},
    {87, "One or more parameters are invalid."},
    {995, "Overlapped operation aborted."},
    {996, "Overlapped I/O event object not in signaled state."},
    {997, "Overlapped operations will complete later."},
    {10004, "Interrupted function call."},
    {10013, "Permission denied."},
    {10014, "Bad address."},
    {10022, "Invalid argument."},
    {10024, "Too many open files."},
    {10035, "Resource temporarily unavailable."},
    {10036, "Operation now in progress."},
    {10037, "Operation already in progress."},
    {10038, "Socket operation on non-socket."},
    {10039, "Destination address required."},
    {10040, "Message too long."},
    {10041, "Protocol wrong type for socket."},
    {10042, "Bad protocol option."},
    {10043, "Protocol not supported."},
    {10044, "Socket type not supported."},
    {10045, "Operation not supported."},
    {10046, "Protocol family not supported."},
    {10047, "Address family not supported by protocol family."},
    {10048, "Address already in use."},
    {10049, "Cannot assign requested address."},
    {10050, "Network is down."},
    {10051, "Network is unreachable."},
    {10052, "Network dropped connection on reset."},
    {10053, "Software caused connection abort."},
    {10054, "Connection reset by peer."},
    {10055, "No buffer space available."},
    {10056, "Socket is already connected."},
    {10057, "Socket is not connected."},
    {10058, "Cannot send after socket shutdown."},
    {10060, "Connection timed out."},
    {10061, "Connection refused."},
    {10064, "Host is down."},
    {10065, "No route to host."},
    {10067, "Too many processes."},
    {10091, "Network subsystem is unavailable."},
    {10092, "WINSOCK.DLL version out of range."},
    {10093, "Successful WSAStartup not yet performed."},
    {10101, "Graceful shutdown in progress."},
    {10107, "System call failure."},
    {10109, "Class type not found."},
    {11001, "Host not found."},
    {11002, "Non-authoritative host not found."},
    {11003, "This is a non-recoverable error."},
    {11004, "Valid name, no data record of requested type."},
};

// An added or removed entry has to change this count too, and the new entry must go in code order
// for the search to work.
static_assert(std::size(SOCKET_ERROR_TEXTS) == 50);

} // namespace

CSocketError::CSocketError(int nCode) : m_nCode(nCode)
{
    // lower_bound relies on the table being in ascending code order and returns the first entry
    // whose code is at least nCode. For 10059 it lands on 10060, and the equality check below then
    // rejects it.
    const auto it = std::lower_bound(std::begin(SOCKET_ERROR_TEXTS), std::end(SOCKET_ERROR_TEXTS), nCode,
                                     [](const SocketErrorText& entry, int n) { return entry.nCode < n; });
    if (it != std::end(SOCKET_ERROR_TEXTS) && it->nCode == nCode) {
        // The texts are plain ASCII, so Latin-1 conversion keeps them unchanged.
        m_strText = QString::fromLatin1(it->pText);
    } else {
        m_bKnown = false;
        // A code not in the table, such as 12345, gives "Unknown Windows socket error 12345".
        m_strText = Format("Unknown Windows socket error %d", nCode);
    }
}
