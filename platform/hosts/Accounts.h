// The accounts of a computer of the host model, in place of the account database that a
// security identifier (SID) is looked up in. Each computer's folder may hold "accounts.txt"
// (UTF-8, tabs between the fields, "#" begins a comment line):
//
//     S-1-5-21-1004-2001-3002-1001	PC1	alice	user
//     S-1-5-32-544	BUILTIN	Administrators	alias
//
// the SID in its textual form, the account's domain (may be empty), its name and its use:
// user, group, domain, alias, wellknown, deleted, invalid, unknown or computer.
//
// SIDs travel in their binary form: revision (1), number of sub-authorities, the six bytes of
// the identifier authority (most significant first) and each sub-authority as four bytes, least
// significant first.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// What an account is (SID_NAME_USE).
enum SID_NAME_USE : int
{
    SidTypeUser = 1,
    SidTypeGroup,
    SidTypeDomain,
    SidTypeAlias,
    SidTypeWellKnownGroup,
    SidTypeDeletedAccount,
    SidTypeInvalid,
    SidTypeUnknown,
    SidTypeComputer,
};

enum : DWORD
{
    ERROR_NONE_MAPPED = 1332,
    ERROR_INVALID_SID = 1337,
};

namespace Sids {

inline constexpr int MAX_SUB_AUTHORITIES = 15;

// A SID from its authority and sub-authorities (AllocateAndInitializeSid); nothing for more
// than MAX_SUB_AUTHORITIES.
std::optional<QByteArray> Make(const std::array<quint8, 6>& authority, const QList<DWORD>& anSubAuthorities);
// Whether the bytes are one whole SID.
bool IsValid(QByteArrayView sid);
// "S-1-5-21-...": the authority in decimal, or as 0x and twelve hexadecimal digits when it
// does not fit 32 bits. Empty for bytes that are no SID.
QString ToText(QByteArrayView sid);

} // namespace Sids

namespace Hosts {

struct AccountInfo
{
    QString strName;
    QString strDomain;
    SID_NAME_USE nUse = SidTypeUnknown;
};

// The account table's file in the computer's folder.
DWORD AccountFilePath(const QString& strComputer, QString& strPath);
// Looks the SID up in the computer's account table (LookupAccountSid): ERROR_INVALID_SID for
// bytes that are no SID, ERROR_NONE_MAPPED when the table (or the file) does not name it,
// the host model's codes for a computer that is not there.
DWORD LookupAccountSid(const QString& strComputer, QByteArrayView sid, AccountInfo& account);
// Adds or replaces the account of a SID in the computer's table. For setting up a model and
// for tests.
DWORD AddAccount(const QString& strComputer, QByteArrayView sid, const AccountInfo& account);

} // namespace Hosts
