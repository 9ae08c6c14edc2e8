/*
 * Turns an event record into display texts (account, category and description). It reads the
 * source's registration on the record's computer, loads the registered message files as tables and
 * fills their templates. Each public Get method calls a private worker, passing either this
 * computer's name or the given computer with a remote flag. Each worker checks its CTextCache
 * first and stores what it finds; the category and description lookups share the parsed tables in
 * m_files. A registered path goes through MapRemotePath and then MapComputerPath before any file
 * is read.
 */
#include "console/eventlogs/EventMessageFormatter.h"

#include "Common/Format.h"
#include "platform/hosts/Accounts.h"
#include "platform/hosts/HostModel.h"
#include "platform/messages/MessageFile.h"
#include "platform/registry/RegKey.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

const QString CRLF = QStringLiteral("\r\n");
// Message files of one poll are few; a limit only keeps a long run from holding every file.
constexpr qsizetype MAX_MESSAGE_FILES = 64;
// This is the most sub-authorities that IsSidText accepts and that SidFromText keeps.
constexpr int MAX_SID_SUB_AUTHORITIES = 8;

bool IsSidInsert(const QString& str)
{
    // This matches an insertion string such as "%{S-1-5-18}", which Description replaces with an
    // account name.
    return str.startsWith(QStringLiteral("%{S")) && str.endsWith(u'}');
}

// A cache key that no other list of parts gives: each part goes in after its length, so that a
// "-" or any other character inside a part cannot pass for the end of one.
QString CacheKey(std::initializer_list<QStringView> parts, const QStringList& astrMore = {})
{
    // For example, the parts "a-b" and "c" give "3:a-b1:c", while "a" and "b-c" give "1:a3:b-c",
    // so the two keys differ.
    QString strKey;
    const auto append = [&strKey](QStringView part) {
        strKey += QString::number(part.size());
        strKey += u':';
        strKey += part;
    };
    for (const QStringView part : parts)
        append(part);
    for (const QString& strPart : astrMore)
        append(strPart);
    return strKey;
}

// Where a record's registration is read: this computer's own, or the named computer's.
QString Scope(const QString& strComputer, bool bRemote)
{
    // This puts the scope into every category and description key, so a local and a remote lookup
    // of the same source never share an entry.
    return bRemote ? QStringLiteral("remote ") + strComputer : QStringLiteral("local");
}

QString SidKey(const QByteArray& sid)
{
    // The binary SID as uppercase hex, used as the account cache key.
    return QString::fromLatin1(sid.toHex().toUpper());
}

QString AccountText(const Hosts::AccountInfo& account)
{
    // Only users and deleted accounts get a domain prefix; any other account type shows its bare
    // name.
    if (account.nUse != SidTypeUser && account.nUse != SidTypeDeletedAccount)
        return account.strName;
    QString strText =
        account.strDomain.isEmpty() ? account.strName : account.strDomain + u'\\' + account.strName;
    if (account.nUse == SidTypeDeletedAccount)
        strText += QStringLiteral(" (Deleted)");
    return strText;
}

// A value of the key as text; empty when it is missing or holds no text.
QString ReadText(const CRegKey& key, const QString& strName)
{
    RegValue value;
    if (key.QueryValue(strName, value) != ERROR_SUCCESS ||
        (value.nType != REG_SZ && value.nType != REG_EXPAND_SZ))
        return {};
    return RegData::ToString(value.data);
}

QString CutLineEnd(QString strText)
{
    // Only one trailing CRLF is removed; line breaks in the middle are kept.
    if (strText.endsWith(CRLF))
        strText.chop(2);
    return strText;
}

// Reads the leading decimal digits; nothing for none or for a number past 32 bits.
std::optional<DWORD> LeadingNumber(QStringView str)
{
    quint64 nValue = 0;
    qsizetype i = 0;
    // This accumulates in 64 bits and gives up as soon as the value passes 0xFFFFFFFF. An empty
    // view or one that starts with a non-digit gives 0, not nothing.
    for (; i < str.size() && str[i] >= u'0' && str[i] <= u'9'; ++i) {
        nValue = nValue * 10 + (str[i].unicode() - u'0');
        if (nValue > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return static_cast<DWORD>(nValue);
}

bool IsDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

bool IsHexDigit(QChar ch)
{
    return IsDigit(ch) || (ch.toLower() >= u'a' && ch.toLower() <= u'f');
}

// Digits only, at least one, within 32 bits.
bool IsWholeNumber(QStringView str)
{
    // All the characters must be digits, because LeadingNumber alone accepts a trailing non-digit
    // and accepts no digits at all.
    return !str.isEmpty() && std::all_of(str.begin(), str.end(), IsDigit) && LeadingNumber(str);
}

// A SID in its textual form and nothing else: "S-1-", the authority (decimal, or "0x" and twelve
// hexadecimal digits) and one to eight sub-authorities (as many as a SID made from text holds, so
// that the SID looked up is the whole of it). A login name may begin with "S-" as well ("s-jones").
bool IsSidText(QStringView str)
{
    // For example, "S-1-5-21-1-2-3-500" splits after "S-1-" into 6 parts: the authority 5 and five
    // sub-authorities. A login name such as "s-jones" fails this prefix test.
    if (!str.startsWith(u"S-1-", Qt::CaseInsensitive))
        return false;
    const QList<QStringView> parts = str.mid(4).split(u'-');
    // There must be an authority and one to eight sub-authorities.
    if (parts.size() < 2 || parts.size() > 1 + MAX_SID_SUB_AUTHORITIES)
        return false;
    const QStringView authority = parts.front();
    // A hex authority is "0x" and twelve digits, making 14 characters in all.
    const bool bHexAuthority = authority.size() == 14 && authority.startsWith(u"0x", Qt::CaseInsensitive) &&
                               std::all_of(authority.begin() + 2, authority.end(), IsHexDigit);
    return (bHexAuthority || IsWholeNumber(authority)) &&
           std::all_of(parts.begin() + 1, parts.end(), IsWholeNumber);
}

} // namespace

// Each of the five text caches gets the same limit. The message-file table m_files has its own
// limit of MAX_MESSAGE_FILES.
CEventMessageFormatter::CEventMessageFormatter(qsizetype nCacheLimit)
    : m_paths(nCacheLimit), m_environment(nCacheLimit), m_categories(nCacheLimit),
      m_descriptions(nCacheLimit), m_accounts(nCacheLimit)
{
}

CEventMessageFormatter::~CEventMessageFormatter() = default;

QString CEventMessageFormatter::GetAccountName(const EventLogRecord& record)
{
    // A local lookup uses this computer's name and no fallback.
    return AccountName(Hosts::LocalComputerName(), false, record);
}

QString CEventMessageFormatter::GetRemoteAccountName(const QString& strComputer, const EventLogRecord& record)
{
    return AccountName(strComputer, true, record);
}

QString CEventMessageFormatter::GetCategory(const EventLogRecord& record, const QString& strLog)
{
    return Category(Hosts::LocalComputerName(), false, record, strLog);
}

QString CEventMessageFormatter::GetRemoteCategory(const QString& strComputer, const EventLogRecord& record,
                                                  const QString& strLog)
{
    return Category(strComputer, true, record, strLog);
}

QString CEventMessageFormatter::GetDescription(const EventLogRecord& record, const QString& strLog)
{
    return Description(Hosts::LocalComputerName(), false, record, strLog);
}

QString CEventMessageFormatter::GetRemoteDescription(const QString& strComputer, const EventLogRecord& record,
                                                     const QString& strLog)
{
    return Description(strComputer, true, record, strLog);
}

QString CEventMessageFormatter::AccountName(const QString& strComputer, bool bRemote,
                                            const EventLogRecord& record)
{
    // Text that is not a SID is returned unchanged as the account text.
    if (record.strUser.isEmpty())
        return {};
    if (!IsSidText(record.strUser))
        return record.strUser;
    const std::optional<QByteArray> sid = SidFromText(record.strUser);
    if (!sid)
        return {};
    // A remote key also carries the computer's name, so the same SID seen on two computers is
    // cached separately for each.
    const QString strKey = bRemote ? SidKey(*sid) + u' ' + strComputer : SidKey(*sid);
    if (const std::optional<QString> strCached = m_accounts.Lookup(strKey))
        return *strCached;
    std::optional<QString> strText = LookupSid(strComputer, *sid);
    // When the remote lookup fails, this computer's account tables are tried next.
    if (!strText && bRemote)
        strText = LookupSid(Hosts::LocalComputerName(), *sid);
    // A failed lookup is not kept: the account table may name the SID later.
    if (!strText)
        return {};
    m_accounts.Insert(strKey, *strText);
    return *strText;
}

std::optional<QString> CEventMessageFormatter::LookupSid(const QString& strComputer,
                                                         const QByteArray& sid) const
{
    Hosts::AccountInfo account;
    if (Hosts::LookupAccountSid(strComputer, sid, account) != ERROR_SUCCESS)
        return std::nullopt;
    return AccountText(account);
}

bool CEventMessageFormatter::OpenSourceKey(const QString& strComputer, bool bFallBack, const QString& strLog,
                                           const QString& strSource, CRegKey& key) const
{
    QString strFolder;
    // The root is picked before the connection check. For a computer that cannot be reached, it is
    // the local machine when falling back is allowed; otherwise the call returns false before
    // opening anything.
    const DWORD nConnect = Hosts::ComputerFolder(strComputer, strFolder);
    const CRegKey root =
        (nConnect != ERROR_SUCCESS && bFallBack) ? CRegKey::LocalMachine() : CRegKey::Computer(strComputer);
    if (nConnect != ERROR_SUCCESS && !bFallBack)
        return false;
    return key.Open(root, EventLogs::SourceKeyPath(strLog, strSource), KEY_READ) == ERROR_SUCCESS;
}

const CMessageTable* CEventMessageFormatter::LoadMessageFile(const QString& strComputer,
                                                             const QString& strPath)
{
    // A path that would leave the computer's folder is refused like a missing file.
    QString strLocal;
    // This maps the registered path first, then makes it a local file of the computer's folder.
    // Any failure returns null, the same as a missing file.
    if (Hosts::MapComputerPath(strComputer, MapRemotePath(strComputer, strPath), strLocal) != ERROR_SUCCESS)
        return nullptr;
    // The cache is keyed by the mapped local path, so two registrations that resolve to the same
    // file share one parsed table.
    if (const auto it = m_files.constFind(strLocal); it != m_files.constEnd())
        return it->get();
    auto pTable = std::make_shared<CMessageTable>();
    // A file that fails to load is not cached, so it is read again on the next request.
    if (MessageFiles::Load(strLocal, *pTable) != ERROR_SUCCESS)
        return nullptr;
    // When the limit is reached, the whole table is dropped at once rather than one entry at a
    // time. Pointers handed out earlier stay valid only as long as no later load clears the table.
    if (m_files.size() >= MAX_MESSAGE_FILES)
        m_files.clear();
    m_files.insert(strLocal, pTable);
    return pTable.get();
}

QString CEventMessageFormatter::Category(const QString& strComputer, bool bRemote,
                                         const EventLogRecord& record, const QString& strLog)
{
    const DWORD nCategory = record.nEventCategory;
    // The key is the scope, log, source and category as 8 hex digits. For example, category 3
    // gives "00000003".
    const QString strKey =
        CacheKey({Scope(strComputer, bRemote), strLog, record.strSource, Format("%08X", nCategory)});
    if (const std::optional<QString> strCached = m_categories.Lookup(strKey))
        return *strCached;
    QString strText;
    CRegKey key;
    if (OpenSourceKey(strComputer, bRemote, strLog, record.strSource, key)) {
        const QString strFile = ReadText(key, QStringLiteral("CategoryMessageFile"));
        if (const CMessageTable* pTable =
                strFile.isEmpty() ? nullptr : LoadMessageFile(strComputer, strFile)) {
            if (const std::optional<QString> strMessage = pTable->Find(nCategory))
                strText = CutLineEnd(ExpandMessageInserts(*strMessage, {}));
        }
    }
    // Empty results are cached too, so a source with no category file is not opened again for the
    // same category.
    m_categories.Insert(strKey, strText);
    return strText;
}

QString CEventMessageFormatter::Description(const QString& strComputer, bool bRemote,
                                            const EventLogRecord& record, const QString& strLog)
{
    // At most MAX_INSERTION_STRINGS strings are used. The key is built from these raw strings, so
    // each distinct set of insertion strings gets its own cached description.
    const QStringList astrStrings = record.astrStrings.mid(0, MAX_INSERTION_STRINGS);
    const QString strKey =
        CacheKey({Scope(strComputer, bRemote), strLog, record.strSource, Format("%08X", record.nEventId)},
                 astrStrings);

    QStringList astrArguments = astrStrings;
    for (QString& strArgument : astrArguments) {
        if (!IsSidInsert(strArgument))
            continue;
        // Only in the remote case are resolved inserts kept in m_accounts, keyed by the insert
        // text itself. A local insert is looked up every time.
        if (bRemote) {
            if (const std::optional<QString> strCached = m_accounts.Lookup(strArgument)) {
                strArgument = *strCached;
                continue;
            }
        }
        const std::optional<QByteArray> sid = SidFromText(strArgument);
        // An insert that cannot be parsed or named is left as its raw "%{S-...}" text.
        if (!sid)
            continue;
        if (const std::optional<QString> strAccount = LookupSid(strComputer, *sid)) {
            if (bRemote)
                m_accounts.Insert(strArgument, *strAccount);
            strArgument = *strAccount;
        }
    }

    if (const std::optional<QString> strCached = m_descriptions.Lookup(strKey))
        return *strCached;

    QString strText;
    bool bFound = false;
    CRegKey key;
    const bool bKey = OpenSourceKey(strComputer, bRemote, strLog, record.strSource, key);
    if (bKey) {
        const QStringList astrFiles =
            ReadText(key, QStringLiteral("EventMessageFile")).split(u';', Qt::SkipEmptyParts);
        // The registered files are tried from last to first, and the first table that has the
        // event id supplies the template.
        for (qsizetype i = astrFiles.size() - 1; i >= 0 && !bFound; --i) {
            const CMessageTable* pTable = LoadMessageFile(strComputer, astrFiles[i].trimmed());
            const std::optional<QString> strMessage = pTable ? pTable->Find(record.nEventId) : std::nullopt;
            if (strMessage) {
                strText = FormatDescriptionText(*strMessage, astrArguments);
                bFound = true;
            }
        }
    }
    // When no template is found, the arguments are shown one per line. With no arguments, the text
    // stays empty.
    if (!bFound && !astrArguments.isEmpty())
        strText = astrArguments.join(CRLF);

    // "%%" followed by digits refers to a parameter file. The files are tried from last to first,
    // and the first one that replaces anything ends the search.
    if (bKey && strText.contains(QStringLiteral("%%"))) {
        const QStringList astrFiles =
            ReadText(key, QStringLiteral("ParameterMessageFile")).split(u';', Qt::SkipEmptyParts);
        for (qsizetype i = astrFiles.size() - 1; i >= 0; --i) {
            const CMessageTable* pTable = LoadMessageFile(strComputer, astrFiles[i].trimmed());
            if (!pTable)
                continue;
            int nReplaced = 0;
            const QString strExpanded = ExpandParameters(strText, *pTable, nReplaced);
            if (nReplaced > 0) {
                strText = strExpanded;
                break;
            }
        }
    }
    m_descriptions.Insert(strKey, strText);
    return strText;
}

QString CEventMessageFormatter::MapRemotePath(const QString& strComputer, const QString& strPath)
{
    // The key is the computer plus the path, so each registered path is mapped once per computer.
    const QString strKey = CacheKey({strComputer, strPath});
    if (const std::optional<QString> strCached = m_paths.Lookup(strKey))
        return *strCached;
    const QString strProgramFilesKey = CacheKey({strComputer, u"programfiles"});
    const QString strSystemRootKey = CacheKey({strComputer, u"systemroot"});
    std::optional<QString> strProgramFiles = m_environment.Lookup(strProgramFilesKey);
    std::optional<QString> strSystemRoot = m_environment.Lookup(strSystemRootKey);
    // Both roots are read again whenever either one is missing from the cache. A root that cannot
    // be read stays unset, and its placeholder is left in the path.
    if (!strProgramFiles || !strSystemRoot) {
        QString strFolder;
        // For a computer that cannot be reached, no registry is read, and the path is cached
        // unchanged.
        if (Hosts::ComputerFolder(strComputer, strFolder) == ERROR_SUCCESS) {
            const CRegKey root = CRegKey::Computer(strComputer);
            const auto read = [&root](const char16_t* pszPath,
                                      const QString& strName) -> std::optional<QString> {
                CRegKey key;
                if (key.Open(root, QString::fromUtf16(pszPath), KEY_READ) != ERROR_SUCCESS)
                    return std::nullopt;
                const QString strValue = ReadText(key, strName);
                return strValue.isEmpty() ? std::nullopt : std::optional<QString>(strValue);
            };
            strProgramFiles =
                read(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", QStringLiteral("ProgramFilesDir"));
            strSystemRoot =
                read(u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", QStringLiteral("SystemRoot"));
            if (strProgramFiles)
                m_environment.Insert(strProgramFilesKey, *strProgramFiles);
            if (strSystemRoot)
                m_environment.Insert(strSystemRootKey, *strSystemRoot);
        }
    }
    QString strMapped = strPath;
    if (strProgramFiles)
        strMapped.replace(QStringLiteral("%ProgramFiles%"), *strProgramFiles);
    if (strSystemRoot)
        strMapped.replace(QStringLiteral("%SystemRoot%"), *strSystemRoot);
    m_paths.Insert(strKey, strMapped);
    return strMapped;
}

std::optional<QByteArray> CEventMessageFormatter::SidFromText(const QString& strText)
{
    // For example, "S-1-5-18" splits into "S", "1", "5", "18". For an insert "%{S-1-5-18}", part 0
    // is "%{S", and the last part "18}" still reads as 18 because LeadingNumber stops at "}".
    const QStringList astrParts = strText.split(u'-');
    if (astrParts.size() < 4)
        return std::nullopt;
    // astrParts[0] is what comes before the first "-", astrParts[1] the revision: both passed over.
    std::array<quint8, 6> authority{};
    const QString& strAuthority = astrParts[2];
    // A hex authority fills all six bytes, two digits per byte, starting from the most
    // significant.
    if (strAuthority.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        if (strAuthority.size() < 14)
            return std::nullopt;
        for (int i = 0; i < 6; ++i) {
            bool bOk = false;
            authority[i] = static_cast<quint8>(strAuthority.mid(2 + 2 * i, 2).toUInt(&bOk, 16));
            if (!bOk)
                return std::nullopt;
        }
    } else {
        const std::optional<DWORD> nAuthority = LeadingNumber(strAuthority);
        if (!nAuthority)
            return std::nullopt;
        // A decimal authority fills only the low four bytes, big-endian, and the top two bytes
        // stay zero. For example, 5 gives 00 00 00 00 00 05.
        for (int i = 0; i < 4; ++i)
            authority[5 - i] = static_cast<quint8>((*nAuthority >> (8 * i)) & 0xFF);
    }
    QList<DWORD> anSubAuthorities;
    // Parts after the eighth sub-authority are ignored rather than rejected.
    for (qsizetype i = 3; i < astrParts.size() && anSubAuthorities.size() < MAX_SID_SUB_AUTHORITIES; ++i) {
        const std::optional<DWORD> nSub = LeadingNumber(astrParts[i]);
        if (!nSub)
            return std::nullopt;
        anSubAuthorities.append(*nSub);
    }
    return Sids::Make(authority, anSubAuthorities);
}

QString CEventMessageFormatter::FormatDescriptionText(const QString& strTemplate,
                                                      const QStringList& astrArguments)
{
    QString strMessage = CutLineEnd(strTemplate);
    // Line breaks inside the template become spaces before ExpandMessageInserts runs, so only "%n"
    // makes a line end in the result.
    strMessage.replace(CRLF, QStringLiteral(" "));
    return ExpandMessageInserts(strMessage, astrArguments);
}

QString CEventMessageFormatter::ExpandParameters(const QString& strText, const CMessageTable& parameters,
                                                 int& nReplaced)
{
    nReplaced = 0;
    QString strOut = strText;
    qsizetype i = 0;
    while (i + 2 < strOut.size()) {
        // The isDigit test on its own would also accept non-ASCII digits; the "> '9'" test rejects
        // them.
        if (strOut[i] != u'%' || strOut[i + 1] != u'%' || !strOut[i + 2].isDigit() ||
            strOut[i + 2].unicode() > u'9') {
            ++i;
            continue;
        }
        qsizetype nEnd = i + 2;
        while (nEnd < strOut.size() && strOut[nEnd] >= u'0' && strOut[nEnd] <= u'9')
            ++nEnd;
        const std::optional<DWORD> nCode = LeadingNumber(QStringView(strOut).mid(i + 2, nEnd - i - 2));
        const std::optional<QString> strParameter = nCode ? parameters.Find(*nCode) : std::nullopt;
        // When a code is unknown or passes 32 bits, its "%%" is left as it is and the scan moves
        // on by one character.
        if (!strParameter) {
            ++i;
            continue;
        }
        QString strPut = *strParameter;
        // For example, "Access %%1537" with a table text "Delete\r\n" becomes "Access Delete". A
        // text that is only CRLF is put in unchanged.
        if (strPut.size() > 2 && strPut.endsWith(CRLF))
            strPut.chop(2);
        strOut.replace(i, nEnd - i, strPut);
        // Past the put-in text: a parameter that names itself must not be expanded again.
        i += strPut.size();
        ++nReplaced;
    }
    return strOut;
}

CEventMessageFormatter::CacheSizes CEventMessageFormatter::GetCacheSizes() const
{
    return {m_paths.Size(), m_environment.Size(), m_categories.Size(), m_descriptions.Size(),
            m_accounts.Size()};
}
