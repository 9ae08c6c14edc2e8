// A serial port with the communication calls the programs expect of one: exclusive open, queue
// sizes, a mode text as "9600,n,8,1", read and write time-outs in milliseconds, the modem
// control lines and purging. Built on a termios device. Failures return false and leave a Win32
// code in GetLastError, so callers report them with CWin32Error.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>

// Time-outs as Windows' COMMTIMEOUTS: a read of n bytes waits at most
// nReadTotalMultiplier * n + nReadTotalConstant ms in all, and at most nReadInterval ms between
// two bytes once the first has come (0: no interval limit). Writes likewise. All zero: no limit.
struct SERIAL_TIMEOUTS
{
    DWORD nReadInterval = 0;
    DWORD nReadTotalMultiplier = 0;
    DWORD nReadTotalConstant = 0;
    DWORD nWriteTotalMultiplier = 0;
    DWORD nWriteTotalConstant = 0;
};

class CSerialPort
{
public:
    CSerialPort() = default;
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // The device of a port name: "COM1" is /dev/ttyS0, a name with a "/" is a path as it
    // stands, any other name is a device in /dev ("ttyUSB0").
    static QString DevicePath(const QString& strPort);

    // Opens an existing device for reading and writing, not shared: while it is open another
    // open of the same device fails with ERROR_SHARING_VIOLATION.
    bool Open(const QString& strDevicePath);
    void Close();
    bool IsOpen() const { return m_nFd >= 0; }

    // The driver's queues are fixed on this system; the call is kept so that callers keep their
    // steps, and succeeds on an open port.
    bool SetQueueSizes(DWORD nInput, DWORD nOutput);
    // Speed, parity (n, e, o, m, s), data bits (5 to 8) and stop bits (1 or 2), such as
    // "9600,n,8,1"; raw bytes, no flow control, chXon and chXoff as the flow characters.
    bool Configure(const QString& strMode, char chXon, char chXoff);
    bool SetTimeouts(const SERIAL_TIMEOUTS& timeouts);
    // Raises or drops DTR and RTS. Devices without modem lines (a pseudo-terminal) fail here.
    bool SetModemLines(bool bDtr, bool bRts);
    // Drops all pending input and output.
    bool Purge();

    // As ReadFile and WriteFile on a port: true with the count done, which is less than asked
    // (0 for a read) when the time-outs ran out; false on an error of the device.
    bool Write(const void* pData, DWORD nLength, DWORD& nWritten);
    bool Read(void* pBuffer, DWORD nLength, DWORD& nRead);

private:
    int m_nFd = -1;
    SERIAL_TIMEOUTS m_timeouts;
};
