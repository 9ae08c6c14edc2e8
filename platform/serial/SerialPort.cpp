/*
 * Wraps a termios serial device behind Win32-style port calls. Each call returns false on failure
 * and leaves a Win32 code through SetLastError, translated from errno where a system call failed.
 * Open must come first: it keeps the descriptor in m_nFd, and every other call checks it and fails
 * with ERROR_INVALID_HANDLE on a closed port. Configure turns a mode text into raw termios
 * settings, while SetTimeouts only stores limits in m_timeouts. Read and Write apply those limits
 * themselves by polling the non-blocking descriptor against a deadline, and Close, also run by
 * Open and the destructor, gives up exclusive mode and the descriptor.
 */
#include "platform/serial/SerialPort.h"

#include "platform/win32/LastError.h"

#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// Converts the errno of the call that just failed into a Win32 code, so it must run before
// anything else can change errno; it returns false so that callers can write return FailErrno().
bool FailErrno()
{
    SetLastError(Win32ErrorFromErrno(errno));
    return false;
}

// Only the listed standard rates map to a termios speed constant; any other number, such as
// 250000, gives nullopt and Configure rejects the mode.
std::optional<speed_t> SpeedCode(unsigned nBaud)
{
    switch (nBaud) {
    case 110:
        return B110;
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 921600:
        return B921600;
    default:
        return std::nullopt;
    }
}

// Milliseconds left until the deadline, at least 0; -1 without a deadline.
int Remaining(const std::optional<Clock::time_point>& deadline)
{
    if (!deadline)
        return -1;
    // The count is truncated to whole milliseconds. A deadline already passed clamps to 0, so poll
    // returns at once instead of waiting forever as it would with -1.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

CSerialPort::~CSerialPort()
{
    // Destroying an open port releases its lock and exclusive mode the same way an explicit Close
    // does.
    Close();
}

QString CSerialPort::DevicePath(const QString& strPort)
{
    if (strPort.contains(QLatin1Char('/')))
        return strPort;
    if (strPort.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) {
        bool bNumber = false;
        const int nPort = strPort.mid(3).toInt(&bNumber);
        // COM numbers start at 1 and ttyS numbers at 0, so COM3 becomes /dev/ttyS2. COM0 or COMX
        // fails this test and falls through to /dev/COM0.
        if (bNumber && nPort >= 1)
            return QStringLiteral("/dev/ttyS%1").arg(nPort - 1);
    }
    return QStringLiteral("/dev/") + strPort;
}

bool CSerialPort::Open(const QString& strDevicePath)
{
    // Closing first means a reopen never leaves the old descriptor and its lock behind; after any
    // failure below, the port stays closed.
    Close();
    // Non-blocking, so that neither the open (waiting for carrier) nor a read can hang; every
    // wait goes through poll with the port's time-outs.
    const int nFd =
        ::open(strDevicePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (nFd < 0)
        return FailErrno();
    if (!::isatty(nFd)) {
        ::close(nFd);
        SetLastError(ERROR_FILE_NOT_FOUND); // a file, not a device
        return false;
    }
    // Not shared: the lock keeps out every other program that locks its ports, TIOCEXCL every
    // other open by an unprivileged program.
    if (::flock(nFd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before close can overwrite it. EWOULDBLOCK means another holder has the
        // lock, which is reported as a sharing violation.
        const int nErrno = errno;
        ::close(nFd);
        SetLastError(nErrno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : Win32ErrorFromErrno(nErrno));
        return false;
    }
    ::ioctl(nFd, TIOCEXCL);
    m_nFd = nFd;
    // Every open starts without time-outs, so reads and writes wait without limit until
    // SetTimeouts is called.
    m_timeouts = {};
    return true;
}

void CSerialPort::Close()
{
    if (m_nFd < 0)
        return;
    // Exclusive mode belongs to the device, not to this handle: clear it for the next opener.
    ::ioctl(m_nFd, TIOCNXCL);
    ::close(m_nFd);
    // -1 marks the port closed; IsOpen and every other method test for it.
    m_nFd = -1;
}

bool CSerialPort::SetQueueSizes(DWORD, DWORD)
{
    if (m_nFd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

bool CSerialPort::Configure(const QString& strMode, char chXon, char chXoff)
{
    if (m_nFd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // The parts are fetched with value(), so a short list yields empty strings instead of reading
    // out of range; the size check below then rejects anything but exactly four parts, such as
    // "9600,n,8" or "9600,n,8,1,x".
    const QStringList astrParts = strMode.split(QLatin1Char(','));
    bool bBaud = false, bData = false, bStop = false;
    const unsigned nBaud = astrParts.value(0).trimmed().toUInt(&bBaud);
    const QString strParity = astrParts.value(1).trimmed().toLower();
    const int nDataBits = astrParts.value(2).trimmed().toInt(&bData);
    const int nStopBits = astrParts.value(3).trimmed().toInt(&bStop);
    const std::optional<speed_t> speed = bBaud ? SpeedCode(nBaud) : std::nullopt;
    // The parity must be a single letter among n, e, o, m and s, so "none" fails the size test.
    // The 5 to 8 range keeps the DATA_BITS index below within 0 to 3.
    if (astrParts.size() != 4 || !speed || strParity.size() != 1 ||
        !QStringLiteral("neoms").contains(strParity) || !bData || nDataBits < 5 || nDataBits > 8 || !bStop ||
        (nStopBits != 1 && nStopBits != 2)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }

    termios settings{};
    if (::tcgetattr(m_nFd, &settings) != 0)
        return FailErrno();
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    // The size, stop and parity bits, together with hardware and software flow control, are
    // cleared first, so nothing left by an earlier configuration mixes with the new mode.
    settings.c_cflag &= ~(CRTSCTS | CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    static constexpr tcflag_t DATA_BITS[] = {CS5, CS6, CS7, CS8};
    // For example, 8 data bits gives index 3, which is CS8.
    settings.c_cflag |= DATA_BITS[nDataBits - 5];
    if (nStopBits == 2)
        settings.c_cflag |= CSTOPB;
    // 'n' leaves PARENB clear. Mark and space use CMSPAR sticky parity: with PARODD the parity bit
    // is always 1, and without it the bit is always 0.
    switch (strParity.at(0).toLatin1()) {
    case 'e':
        settings.c_cflag |= PARENB;
        break;
    case 'o':
        settings.c_cflag |= PARENB | PARODD;
        break;
    case 'm':
        settings.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case 's':
        settings.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    // These are stored as the start and stop characters, but IXON and IXOFF stay off, so they have
    // no effect unless software flow control is enabled.
    settings.c_cc[VSTART] = static_cast<cc_t>(chXon);
    settings.c_cc[VSTOP] = static_cast<cc_t>(chXoff);
    // With VMIN and VTIME both 0, a read returns at once with whatever is available; all waiting
    // is done by poll in Read.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::cfsetispeed(&settings, *speed) != 0 || ::cfsetospeed(&settings, *speed) != 0)
        return FailErrno();
    if (::tcsetattr(m_nFd, TCSANOW, &settings) != 0)
        return FailErrno();
    return true;
}

bool CSerialPort::SetTimeouts(const SERIAL_TIMEOUTS& timeouts)
{
    if (m_nFd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // The values are only stored here; the next Read or Write computes its deadline from them.
    m_timeouts = timeouts;
    return true;
}

bool CSerialPort::SetModemLines(bool bDtr, bool bRts)
{
    if (m_nFd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Each line is either raised or dropped. For example, bDtr true and bRts false raises DTR with
    // TIOCMBIS and drops RTS with TIOCMBIC; an empty mask skips its ioctl.
    const int nRaise = (bDtr ? TIOCM_DTR : 0) | (bRts ? TIOCM_RTS : 0);
    const int nDrop = (bDtr ? 0 : TIOCM_DTR) | (bRts ? 0 : TIOCM_RTS);
    if ((nRaise && ::ioctl(m_nFd, TIOCMBIS, &nRaise) != 0) ||
        (nDrop && ::ioctl(m_nFd, TIOCMBIC, &nDrop) != 0))
        return FailErrno();
    return true;
}

bool CSerialPort::Purge()
{
    if (m_nFd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // TCIOFLUSH discards both data received but not yet read and data written but not yet sent.
    if (::tcflush(m_nFd, TCIOFLUSH) != 0)
        return FailErrno();
    return true;
}

bool CSerialPort::Write(const void* pData, DWORD nLength, DWORD& nWritten)
{
    nWritten = 0;
    if (m_nFd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // The total is computed in 64 bits so the product cannot overflow. A multiplier of 10 and a
    // constant of 50 for 100 bytes give a deadline 1050 ms ahead; a total of 0 means no deadline,
    // and poll waits without limit.
    const std::uint64_t nTotal =
        std::uint64_t{m_timeouts.nWriteTotalMultiplier} * nLength + m_timeouts.nWriteTotalConstant;
    std::optional<Clock::time_point> deadline;
    if (nTotal > 0)
        deadline = Clock::now() + std::chrono::milliseconds(nTotal);
    const auto* pBytes = static_cast<const unsigned char*>(pData);
    while (nWritten < nLength) {
        pollfd entry{m_nFd, POLLOUT, 0};
        // The remaining time is recomputed before every wait, so retries after EINTR or EAGAIN
        // never stretch the total deadline.
        const int nReady = ::poll(&entry, 1, Remaining(deadline));
        if (nReady < 0 && errno == EINTR)
            continue;
        if (nReady < 0)
            return FailErrno();
        if (nReady == 0)
            break; // the write time-out ran out
        // The write may be partial; the loop carries on with the rest until everything is written
        // or the deadline passes.
        const ssize_t nDone = ::write(m_nFd, pBytes + nWritten, nLength - nWritten);
        if (nDone < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return FailErrno();
        }
        nWritten += static_cast<DWORD>(nDone);
    }
    // The result is true even when the deadline cut the write short; callers compare nWritten with
    // nLength.
    return true;
}

bool CSerialPort::Read(void* pBuffer, DWORD nLength, DWORD& nRead)
{
    nRead = 0;
    if (m_nFd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const std::uint64_t nTotal =
        std::uint64_t{m_timeouts.nReadTotalMultiplier} * nLength + m_timeouts.nReadTotalConstant;
    std::optional<Clock::time_point> deadline;
    if (nTotal > 0)
        deadline = Clock::now() + std::chrono::milliseconds(nTotal);
    auto* pBytes = static_cast<unsigned char*>(pBuffer);
    while (nRead < nLength) {
        int nWait = Remaining(deadline);
        // Once the first byte has arrived, the interval caps each wait. With an interval of 20 and
        // 500 ms of the total left, poll waits 20 ms; with no total deadline (-1), it waits the
        // interval alone. Before the first byte, only the total applies.
        if (nRead > 0 && m_timeouts.nReadInterval > 0) {
            // The clamp keeps a large DWORD from turning negative as an int, which poll would take
            // as waiting forever.
            const int nInterval = static_cast<int>(std::min<DWORD>(m_timeouts.nReadInterval, 0x7FFFFFFF));
            nWait = nWait < 0 ? nInterval : std::min(nWait, nInterval);
        }
        pollfd entry{m_nFd, POLLIN, 0};
        const int nReady = ::poll(&entry, 1, nWait);
        if (nReady < 0 && errno == EINTR)
            continue;
        if (nReady < 0)
            return FailErrno();
        if (nReady == 0)
            break; // a time-out ran out
        // The read may return fewer bytes than asked; the loop continues until the buffer is full,
        // a time-out runs out or an error occurs.
        const ssize_t nDone = ::read(m_nFd, pBytes + nRead, nLength - nRead);
        if (nDone < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return FailErrno();
        }
        if (nDone == 0) {
            // Readable without data: the line has hung up.
            SetLastError(ERROR_READ_FAULT);
            return false;
        }
        nRead += static_cast<DWORD>(nDone);
    }
    return true;
}
