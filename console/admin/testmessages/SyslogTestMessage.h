// The test Syslog message: one line "<priority>Mmm dd hh:mm:ss COMPUTER message" in Windows-1252,
// sent as one UDP datagram to a collector (port 514). The month is always the English
// abbreviation, whatever the user's locale: collectors parse it.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <span>

struct SYSLOG_CODE
{
    DWORD nCode;
    const char16_t* pszName;
};

// The facilities offered, in code order (10 and 15 are not offered), and the eight severities.
std::span<const SYSLOG_CODE> SyslogFacilities();
std::span<const SYSLOG_CODE> SyslogSeverities();

inline constexpr std::uint16_t SYSLOG_PORT = 514;

// "<%d>%s %2d %02d:%02d:%02d %s %s": facility x 8 + severity, month, day, time, computer and the
// message, which is data only (never a format). No NUL, no line end.
QByteArray BuildSyslogMessage(DWORD nFacility, DWORD nSeverity, const QDateTime& time,
                              const QString& strComputer, const QString& strMessage);

// Sends the message as one datagram to the dotted IPv4 address and port. FALSE with the error
// text; a failed connect names the address's host name when it has one, else the address.
BOOL SendSyslogMessage(const QString& strAddress, std::uint16_t nPort, const QByteArray& message,
                       QString& strError);
