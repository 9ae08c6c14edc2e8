/*
 * Keeps each computer's SID-to-account table as a tab-separated text file, and converts SIDs
 * between their binary and textual forms. ReadTable turns the file into rows of fields and skips
 * blank and comment lines. LookupAccountSid scans those rows for the SID's text, and AddAccount
 * rewrites the whole file from them with that one row replaced. Both reach the file through
 * ComputerFolder, so a name that is no computer fails before any file is touched. The text from
 * Sids::ToText is the key of every row, so invalid SID bytes fail before the file is read.
 */
#include "platform/hosts/Accounts.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/SharedFiles.h"
#include "platform/hosts/HostModel.h"

#include <QFile>
#include <QStringList>

namespace {

// The revision byte, the sub-authority count and the six authority bytes. Each sub-authority adds
// four bytes after them.
constexpr int SID_FIXED_BYTES = 8;
const QString ACCOUNT_FILE = QStringLiteral("accounts.txt");

struct UseName
{
    SID_NAME_USE nUse;
    const char* pName;
};

// One row for each SID_NAME_USE value. ParseUse and UseText both read this table, so the file's
// use words and the enum stay paired in one place.
const UseName USE_NAMES[] = {
    {SidTypeUser, "user"},
    {SidTypeGroup, "group"},
    {SidTypeDomain, "domain"},
    {SidTypeAlias, "alias"},
    {SidTypeWellKnownGroup, "wellknown"},
    {SidTypeDeletedAccount, "deleted"},
    {SidTypeInvalid, "invalid"},
    {SidTypeUnknown, "unknown"},
    {SidTypeComputer, "computer"},
};

// The comparison ignores case, so "User" and "USER" both give SidTypeUser. A word not in USE_NAMES
// gives nothing, and LookupAccountSid then skips the row.
std::optional<SID_NAME_USE> ParseUse(const QString& strUse)
{
    for (const UseName& name : USE_NAMES) {
        if (strUse.compare(QLatin1String(name.pName), Qt::CaseInsensitive) == 0)
            return name.nUse;
    }
    return std::nullopt;
}

QString UseText(SID_NAME_USE nUse)
{
    for (const UseName& name : USE_NAMES) {
        if (name.nUse == nUse)
            return QString::fromLatin1(name.pName);
    }
    // A value outside USE_NAMES is written as "unknown", which ParseUse reads back as
    // SidTypeUnknown.
    return QStringLiteral("unknown");
}

// A tab or line end inside a domain or a name would add fields or rows to the table, so each one
// becomes a space.
QString Clean(QString str)
{
    for (QChar& ch : str) {
        if (ch == u'\t' || ch == u'\n' || ch == u'\r')
            ch = u' ';
    }
    return str;
}

// The table's lines that are no comment, each split into its fields.
DWORD ReadTable(const QString& strPath, QList<QStringList>& rows)
{
    rows.clear();
    QFile file;
    if (const DWORD nError = SharedFiles::OpenForReading(strPath, file))
        return nError;
    // When ReadAtMost gives no bytes, the whole table is unreadable rather than partly read.
    const std::optional<QByteArray> bytes = SharedFiles::ReadAtMost(file, Hosts::MAX_HOSTS_FILE_BYTES);
    if (!bytes)
        return ERROR_INVALID_DATA;
    for (QString strLine : QString::fromUtf8(*bytes).split(u'\n')) {
        if (strLine.endsWith(u'\r'))
            strLine.chop(1);
        // Only a '#' in the first column marks a comment. Lines holding nothing but whitespace are
        // skipped as well.
        if (strLine.trimmed().isEmpty() || strLine.startsWith(u'#'))
            continue;
        rows.append(strLine.split(u'\t'));
    }
    return ERROR_SUCCESS;
}

} // namespace

namespace Sids {

// Builds the binary form described in the header. Example: authority {0,0,0,0,0,5} with
// sub-authorities {32, 544} gives 16 bytes, 01 02 00 00 00 00 00 05 20 00 00 00 20 02 00 00, which
// ToText reads as "S-1-5-32-544".
std::optional<QByteArray> Make(const std::array<quint8, 6>& authority, const QList<DWORD>& anSubAuthorities)
{
    if (anSubAuthorities.size() > MAX_SUB_AUTHORITIES)
        return std::nullopt;
    QByteArray sid;
    sid.append(char(1));
    sid.append(char(anSubAuthorities.size()));
    for (const quint8 nByte : authority)
        sid.append(char(nByte));
    for (const DWORD nSub : anSubAuthorities) {
        // Each sub-authority is written least significant byte first, so 544 (0x220) becomes 20 02
        // 00 00.
        for (int nShift = 0; nShift < 32; nShift += 8)
            sid.append(char((nSub >> nShift) & 0xFF));
    }
    return sid;
}

bool IsValid(QByteArrayView sid)
{
    if (sid.size() < SID_FIXED_BYTES || sid[0] != 1)
        return false;
    const int nCount = static_cast<quint8>(sid[1]);
    // The length must match the count exactly, so trailing or missing bytes make the SID invalid.
    return nCount <= MAX_SUB_AUTHORITIES && sid.size() == SID_FIXED_BYTES + 4 * nCount;
}

QString ToText(QByteArrayView sid)
{
    if (!IsValid(sid))
        return {};
    quint64 nAuthority = 0;
    // The six authority bytes are read most significant first into a 48-bit value.
    for (int i = 2; i < SID_FIXED_BYTES; ++i)
        nAuthority = (nAuthority << 8) | static_cast<quint8>(sid[i]);
    QString strText = QStringLiteral("S-1-");
    if (nAuthority > 0xFFFFFFFFull)
        strText += QStringLiteral("0x") + QString::number(nAuthority, 16).rightJustified(12, u'0').toUpper();
    else
        strText += QString::number(nAuthority);
    const int nCount = static_cast<quint8>(sid[1]);
    for (int i = 0; i < nCount; ++i) {
        DWORD nSub = 0;
        // Reassembles each sub-authority from its four bytes, highest offset first, which undoes
        // Make's byte order.
        for (int b = 3; b >= 0; --b)
            nSub = (nSub << 8) | static_cast<quint8>(sid[SID_FIXED_BYTES + 4 * i + b]);
        strText += u'-' + QString::number(nSub);
    }
    return strText;
}

} // namespace Sids

namespace Hosts {

DWORD AccountFilePath(const QString& strComputer, QString& strPath)
{
    strPath.clear();
    QString strFolder;
    if (const DWORD nError = ComputerFolder(strComputer, strFolder))
        return nError;
    strPath = strFolder + u'/' + ACCOUNT_FILE;
    return ERROR_SUCCESS;
}

DWORD LookupAccountSid(const QString& strComputer, QByteArrayView sid, AccountInfo& account)
{
    account = AccountInfo();
    const QString strSid = Sids::ToText(sid);
    if (strSid.isEmpty())
        return ERROR_INVALID_SID;
    QString strPath;
    if (const DWORD nError = AccountFilePath(strComputer, strPath))
        return nError;
    QList<QStringList> rows;
    if (const DWORD nError = ReadTable(strPath, rows))
        return nError == ERROR_FILE_NOT_FOUND ? ERROR_NONE_MAPPED : nError;
    for (const QStringList& astrFields : std::as_const(rows)) {
        // The first well-formed row whose SID matches, ignoring case, wins. Rows with another
        // field count, an unknown use or an empty name are passed over.
        if (astrFields.size() != 4 || astrFields[0].compare(strSid, Qt::CaseInsensitive) != 0)
            continue;
        const std::optional<SID_NAME_USE> nUse = ParseUse(astrFields[3]);
        if (!nUse || astrFields[2].isEmpty())
            continue;
        account.strDomain = astrFields[1];
        account.strName = astrFields[2];
        account.nUse = *nUse;
        return ERROR_SUCCESS;
    }
    return ERROR_NONE_MAPPED;
}

DWORD AddAccount(const QString& strComputer, QByteArrayView sid, const AccountInfo& account)
{
    const QString strSid = Sids::ToText(sid);
    if (strSid.isEmpty())
        return ERROR_INVALID_SID;
    QString strFolder;
    // Passing true creates the local computer's folder when needed, so the first account can be
    // added to a fresh model.
    if (const DWORD nError = ComputerFolder(strComputer, strFolder, true))
        return nError;
    const QString strPath = strFolder + u'/' + ACCOUNT_FILE;
    QList<QStringList> rows;
    // A missing file starts an empty table. Any other read error returns at once and leaves the
    // file as it is.
    if (const DWORD nError = ReadTable(strPath, rows); nError && nError != ERROR_FILE_NOT_FOUND)
        return nError;
    // The rewrite keeps only the data rows. The old file's comments and blank lines are replaced
    // by this single header.
    QString strText = QStringLiteral("# SID, domain, name and use of the accounts of this computer\n");
    for (const QStringList& astrFields : std::as_const(rows)) {
        // Every row for this SID is dropped, whatever its field count. The new row is then the
        // only one for the SID and sits last.
        if (astrFields.value(0).compare(strSid, Qt::CaseInsensitive) != 0)
            strText += astrFields.join(u'\t') + u'\n';
    }
    strText += strSid + u'\t' + Clean(account.strDomain) + u'\t' + Clean(account.strName) + u'\t' +
               UseText(account.nUse) + u'\n';
    // The file is replaced whole through AtomicWriteFile rather than appended to.
    return AtomicWriteFile(strPath, strText.toUtf8());
}

} // namespace Hosts
