/*
 * Keeps the saved log queries of each data kind as a list and moves them between that list and a
 * keyed-line definitions file. A constant QUERY_DEFS_FILE per kind ties the kind's field layout
 * (QUERY_KIND) to a file name, a header title, key numbers, a write order and a factory for new
 * queries, and each list points at one of these constants. Writing walks the write order and asks
 * FindKey what each key names. Reading sends each keyed line through FindKey to a setter, a filter
 * or a list, filling one work query at a time until the record end line. Queries with a damaged
 * line are kept as raw lines and written after the queries that were read, and LoadAll loads the
 * six function-local global lists.
 */
#include "console/records/LogQueryDefs.h"

#include "Common/ActivityLog.h"
#include "Common/AppPaths.h"
#include "Common/Format.h"
#include "Common/StringEx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <span>

#include <unistd.h>

// The fields that every query has, and how a file keeps them.
enum class QueryDefField
{
    Name,
    SQL,
    Descending,
    Flags,
    Range,
    MaxRecords,
    From,
    To,
};

// Ties a key number of the file to one of the common fields, so the same field can have a
// different number in different kinds' files.
struct QUERY_DEFS_KEY
{
    unsigned nKey;
    QueryDefField field;
};

struct QUERY_DEFS_FILE
{
    // The kind whose filters and lists supply every key beyond the common ones; FindKey
    // dereferences it without a check, so it must not be null.
    const QUERY_KIND* pKind;
    QStringView strFileName;
    QStringView strTitle;
    // The keys of the fields that every query has.
    std::span<const QUERY_DEFS_KEY> commonKeys;
    // Every key in the order a query writes it; the kind's own keys are those of its filters and
    // lists (QUERY_KIND).
    std::span<const unsigned> anWriteOrder;
    // A new query of the kind.
    std::unique_ptr<CLogQueryCore> (*pfnNewQuery)();
};

namespace {

using F = QueryDefField;

// clang-format off
const QUERY_DEFS_KEY COMMON_KEYS[] = {
    {100, F::Name}, {101, F::SQL}, {102, F::Descending}, {103, F::Flags},
    {104, F::Range}, {105, F::MaxRecords}, {106, F::From}, {107, F::To},
};
// The Windows file keeps its event types under 104 (a list of the kind) and numbers on from there.
const QUERY_DEFS_KEY WINDOWS_KEYS[] = {
    {100, F::Name}, {101, F::SQL}, {102, F::Descending}, {103, F::Flags},
    {105, F::Range}, {106, F::MaxRecords}, {107, F::From}, {108, F::To},
};

// Keys are written in the order of the array, not by number; in ORDER_ALL, for example, 109 goes
// out before 108. Reading does not depend on this order, because each line is matched by its key.
// A key that names nothing in the kind is skipped when writing.
const unsigned ORDER_ALL[] = {100, 101, 102, 103, 104, 105, 106, 107, 109, 108, 110, 111};
const unsigned ORDER_OTHER[] = {100, 101, 102, 103, 104, 105, 106, 107, 109, 108, 110};
const unsigned ORDER_OPENVMS[] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109,
                                  110, 111, 112, 113, 114, 115, 116};
const unsigned ORDER_SNMP[] = {100, 101, 102, 103, 104, 105, 106, 107, 119,
                               108, 110, 111, 112, 113, 114, 115, 116, 117, 118};
const unsigned ORDER_SYSLOG[] = {100, 101, 102, 103, 104, 105, 106, 107, 113, 108, 109, 110, 111, 112};
const unsigned ORDER_WINDOWS[] = {100, 101, 102, 103, 104, 105, 106, 107,
                                  108, 109, 110, 111, 112, 113, 114, 115};
// clang-format on

// What a key names in a kind's file.
struct KEY_TARGET
{
    // None marks a key that is neither a common key nor a filter or list of the kind; reading
    // ignores such a line and writing emits nothing for it.
    enum class Type
    {
        None,
        Common,
        Filter,
        List,
    } type = Type::None;
    QueryDefField field = QueryDefField::Name;
    // Index into kind.filters for Filter or into kind.lists for List; it stays 0 for Common and
    // None, where field carries the meaning instead.
    size_t nIndex = 0;
};

// The common keys are searched first, so a filter or list whose key equals a common key would
// never be reached. For example, key 104 in the Windows file is not among WINDOWS_KEYS, so it
// falls through to the kind's filters and lists, while in every other file it is Range.
KEY_TARGET FindKey(const QUERY_DEFS_FILE& file, unsigned nKey)
{
    for (const QUERY_DEFS_KEY& key : file.commonKeys) {
        if (key.nKey == nKey)
            return {KEY_TARGET::Type::Common, key.field, 0};
    }
    const QUERY_KIND& kind = *file.pKind;
    for (size_t i = 0; i < kind.filters.size(); ++i) {
        if (kind.filters[i].nFileKey == nKey)
            return {KEY_TARGET::Type::Filter, QueryDefField::Name, i};
    }
    for (size_t i = 0; i < kind.lists.size(); ++i) {
        if (kind.lists[i].nFileKey == nKey)
            return {KEY_TARGET::Type::List, QueryDefField::Name, i};
    }
    return {};
}

// The number at the start of the text, as atof reads it in the C locale; 0 when there is none.
double ReadDouble(const QString& strValue)
{
    // Only a leading number is taken, and anything after it is ignored: "  3.5e2xyz" reads as 350,
    // while "abc" or an empty value reads as 0.
    static const QRegularExpression NUMBER(
        QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = NUMBER.match(strValue);
    if (!match.hasMatch())
        return 0.0;
    // A number beyond a double names no date either.
    bool bOk = false;
    const double dValue = QLocale::c().toDouble(match.capturedView(1), &bOk);
    // Overflow such as "1e999" fails the conversion or gives infinity, and both cases come back as
    // 0, so no infinite value reaches a date.
    return bOk && std::isfinite(dValue) ? dValue : 0.0;
}

// Each tab-separated piece gives one entry, converted with ToUInt32, so the result has as many
// entries as Split yields pieces.
CUIntArray ReadNumberList(const QString& strValue)
{
    QStringList astrPieces;
    CStringEx(strValue).Split(u'\t', astrPieces);
    CUIntArray anValues;
    anValues.reserve(astrPieces.size());
    for (const QString& strPiece : astrPieces)
        anValues.append(CStringEx::ToUInt32(strPiece));
    return anValues;
}

// Names compare by code unit with only A to Z folded, so the order does not depend on the locale.
char16_t FoldAscii(char16_t ch)
{
    // Only the 26 ASCII capitals change, each moved by 0x20 ('A' 0x41 becomes 'a' 0x61); every
    // other code unit, accented letters included, is compared as it is.
    return ch >= u'A' && ch <= u'Z' ? char16_t(ch - u'A' + u'a') : ch;
}

// Folding changes the order against plain code-unit order. "_x" sorts before "Zeta" because '_'
// (0x5F) is below 'z' (0x7A), although it is above 'Z' (0x5A). When one name is a prefix of the
// other, the shorter one comes first, so "ab" precedes "abc".
bool NameLess(const QString& strLeft, const QString& strRight)
{
    const qsizetype nCommon = std::min(strLeft.size(), strRight.size());
    for (qsizetype i = 0; i < nCommon; ++i) {
        const char16_t chLeft = FoldAscii(strLeft[i].unicode());
        const char16_t chRight = FoldAscii(strRight[i].unicode());
        if (chLeft != chRight)
            return chLeft < chRight;
    }
    return strLeft.size() < strRight.size();
}

// Instantiated once per query type to fill pfnNewQuery, so a list creates queries of its own kind
// without knowing the type.
template <typename Query> std::unique_ptr<CLogQueryCore> NewQueryOf()
{
    return std::make_unique<Query>();
}

} // namespace

// clang-format off
const QUERY_DEFS_FILE QUERY_DEFS_FILE_ALL = {
    &QUERY_KIND_ALL, u"TarvexVantrelAllQueryDefs.txt", u"All Queries", COMMON_KEYS, ORDER_ALL,
    NewQueryOf<CLogQueryALL>};
const QUERY_DEFS_FILE QUERY_DEFS_FILE_OPENVMS = {
    &QUERY_KIND_OPENVMS, u"TarvexVantrelOpenVMSQueryDefs.txt", u"All Queries", COMMON_KEYS, ORDER_OPENVMS,
    NewQueryOf<CLogQueryOpenVMS>};
const QUERY_DEFS_FILE QUERY_DEFS_FILE_OTHER = {
    &QUERY_KIND_OTHER, u"TarvexVantrelOtherQueryDefs.txt", u"All Queries", COMMON_KEYS, ORDER_OTHER,
    NewQueryOf<CLogQueryOther>};
const QUERY_DEFS_FILE QUERY_DEFS_FILE_SNMP = {
    &QUERY_KIND_SNMP, u"TarvexVantrelSNMPQueryDefs.txt", u"SNMP Queries", COMMON_KEYS, ORDER_SNMP,
    NewQueryOf<CLogQuerySNMP>};
const QUERY_DEFS_FILE QUERY_DEFS_FILE_SYSLOG = {
    &QUERY_KIND_SYSLOG, u"TarvexVantrelSyslogQueryDefs.txt", u"Syslog Queries", COMMON_KEYS, ORDER_SYSLOG,
    NewQueryOf<CLogQuerySyslog>};
// Only the Windows file uses WINDOWS_KEYS; the other five share COMMON_KEYS.
const QUERY_DEFS_FILE QUERY_DEFS_FILE_WINDOWS = {
    &QUERY_KIND_WINDOWS, u"TarvexVantrelWindowsQueryDefs.txt", u"Windows Event Log Queries", WINDOWS_KEYS,
    ORDER_WINDOWS, NewQueryOf<CLogQueryWindows>};
// clang-format on

// ---- The list --------------------------------------------------------------------------------------

CLogQueryDefsCore::CLogQueryDefsCore(const QUERY_DEFS_FILE& file) : m_pFile(&file) {}

CLogQueryDefsCore::~CLogQueryDefsCore() = default;

std::unique_ptr<CLogQueryCore> CLogQueryDefsCore::NewQuery() const
{
    return m_pFile->pfnNewQuery();
}

void CLogQueryDefsCore::RemoveAll()
{
    m_apQueries.clear();
    m_aastrSkipped.clear();
}

BOOL CLogQueryDefsCore::Exists(const QString& strName) const
{
    return CoreFind(strName) != nullptr;
}

CLogQueryCore* CLogQueryDefsCore::CoreFind(const QString& strName) const
{
    for (const std::unique_ptr<CLogQueryCore>& pQuery : m_apQueries) {
        if (pQuery->GetName() == strName)
            return pQuery.get();
    }
    return nullptr;
}

void CLogQueryDefsCore::CoreAdd(const CLogQueryCore& query)
{
    // The copy is made into a fresh query of the list's own kind and then assigned, so the stored
    // object has the kind's type even when the argument is referenced through the base class.
    std::unique_ptr<CLogQueryCore> pQuery = NewQuery();
    *pQuery = query;
    m_apQueries.push_back(std::move(pQuery));
}

void CLogQueryDefsCore::CoreReplace(const QString& strName, const CLogQueryCore& query)
{
    // Only the first query with that exact name is overwritten, in place, so its position in the
    // list stays the same.
    if (CLogQueryCore* pQuery = CoreFind(strName))
        *pQuery = query;
}

void CLogQueryDefsCore::RemoveAt(int nIndex)
{
    // A negative index is ignored as well, not just an index at or past the count.
    if (nIndex >= 0 && nIndex < GetCount())
        m_apQueries.erase(m_apQueries.begin() + nIndex);
}

void CLogQueryDefsCore::SortByName()
{
    // A stable sort keeps names that compare equal after folding (such as "Abc" and "abc") in
    // their earlier relative order.
    std::stable_sort(
        m_apQueries.begin(), m_apQueries.end(),
        [](const std::unique_ptr<CLogQueryCore>& pLeft, const std::unique_ptr<CLogQueryCore>& pRight) {
            return NameLess(pLeft->GetName(), pRight->GetName());
        });
}

// ---- Paths -----------------------------------------------------------------------------------------

QString CLogQueryDefsCore::GetFileName() const
{
    return m_pFile->strFileName.toString();
}

QString CLogQueryDefsCore::GetTitle() const
{
    return m_pFile->strTitle.toString();
}

QString CLogQueryDefsCore::GetDataPath() const
{
    // The start-up makes the folder first; a list used before that makes it itself.
    return CAppPaths::GetInstance().GetCommonDataFile(GetFileName());
}

QString CLogQueryDefsCore::GetInstalledPath() const
{
    // The file name is appended directly, with no separator added here.
    return CAppPaths::GetInstance().GetInstalledDataFolder() + GetFileName();
}

bool CLogQueryDefsCore::Load(QString* pstrError)
{
    const QString strDataPath = GetDataPath();
    // Only read permission is tested. When the data file is readable, its read result alone
    // decides the outcome, and nothing is saved.
    if (::access(QFile::encodeName(strDataPath).constData(), R_OK) == 0)
        return ReadFile(strDataPath, pstrError);

    QString strReadError;
    // The installed copy is read into the list, and the list is then saved whatever that read
    // returned. If the installed copy is missing, ReadFile leaves the list as it was and that list
    // is saved.
    const bool bRead = ReadFile(GetInstalledPath(), &strReadError);
    QString strSaveError;
    const bool bSaved = Save(&strSaveError);
    if (pstrError) {
        QStringList astrErrors;
        // Empty texts are dropped before joining. A failed read with a successful save therefore
        // yields just the read error, with no trailing newline.
        for (const QString& strError : {strReadError, strSaveError}) {
            if (!strError.isEmpty())
                astrErrors.append(strError);
        }
        *pstrError = astrErrors.join(u'\n');
    }
    return bRead && bSaved;
}

int CLogQueryDefsCore::LoadNames(QStringList& astrNames, QString* pstrError)
{
    astrNames.clear();
    // Load's result is ignored; the names are those the list holds afterwards, which may be a
    // partial read.
    Load(pstrError);
    for (const std::unique_ptr<CLogQueryCore>& pQuery : m_apQueries)
        astrNames.append(pQuery->GetName());
    return GetCount();
}

bool CLogQueryDefsCore::Save(QString* pstrError)
{
    return WriteFile(GetDataPath(), pstrError);
}

// ---- Writing ---------------------------------------------------------------------------------------

void CLogQueryDefsCore::WriteQuery(CLogQueryCore& q, QStringList& astrLines) const
{
    const QUERY_KIND& kind = *m_pFile->pKind;
    // Each query's lines come out in the order given by anWriteOrder, and each key's meaning is
    // resolved through FindKey exactly as ReadLine resolves it, so both directions agree on every
    // key.
    for (const unsigned nKey : m_pFile->anWriteOrder) {
        const KEY_TARGET target = FindKey(*m_pFile, nKey);
        switch (target.type) {
        case KEY_TARGET::Type::None:
            break;
        case KEY_TARGET::Type::Common:
            switch (target.field) {
            case QueryDefField::Name:
                AddString(astrLines, nKey, q.GetName());
                break;
            case QueryDefField::SQL:
                AddString(astrLines, nKey, q.GetSQL());
                break;
            case QueryDefField::Descending:
                AddUInt(astrLines, nKey, quint32(q.GetDescending()));
                break;
            case QueryDefField::Flags:
                AddUInt(astrLines, nKey, q.GetFlags());
                break;
            case QueryDefField::Range:
                AddUInt(astrLines, nKey, q.GetRange());
                break;
            case QueryDefField::MaxRecords:
                AddUInt(astrLines, nKey, q.GetMaxRecords());
                break;
            case QueryDefField::From:
                // Dates are stored as the raw double of COleDateTime, and ReadDouble parses them
                // back in the C locale.
                AddDouble(astrLines, nKey, q.GetFrom().m_dt);
                break;
            case QueryDefField::To:
                AddDouble(astrLines, nKey, q.GetTo().m_dt);
                break;
            }
            break;
        case KEY_TARGET::Type::Filter:
            AddString(astrLines, nKey, q.Filter(int(target.nIndex)));
            break;
        case KEY_TARGET::Type::List:
            switch (kind.lists[target.nIndex].type) {
            case QueryListType::Texts:
                AddStringArray(astrLines, nKey, q.TextList(int(target.nIndex)), u'\t');
                break;
            case QueryListType::Numbers:
            case QueryListType::MessageTypes:
                AddUIntArray(astrLines, nKey, q.NumberList(int(target.nIndex)));
                break;
            case QueryListType::EventTypeBits:
                // This list type is stored as one number holding the event-type bits, not as a
                // tab-separated list.
                AddUInt(astrLines, nKey, q.EventTypes());
                break;
            }
            break;
        }
    }
    // Every written query is closed with the record end line, which is what ReadLines uses to
    // split queries.
    astrLines.append(RECORD_END.toString());
}

void CLogQueryDefsCore::ToLines(QStringList& astrLines) const
{
    for (const std::unique_ptr<CLogQueryCore>& pQuery : m_apQueries)
        WriteQuery(*pQuery, astrLines);
    // Skipped queries go after all read queries, so a save moves them to the end of the file while
    // keeping their lines unchanged.
    for (const QStringList& astrSkipped : m_aastrSkipped)
        astrLines.append(astrSkipped);
}

bool CLogQueryDefsCore::WriteFile(const QString& strPath, QString* pstrError)
{
    QStringList astrLines;
    ToLines(astrLines);
    return CKeyedLineFile::WriteFile(strPath, astrLines, m_pFile->strTitle.toString(), pstrError);
}

// ---- Reading ---------------------------------------------------------------------------------------

void CLogQueryDefsCore::ReadLine(CLogQueryCore& query, const QString& strLine) const
{
    // A keyed line whose number FindKey does not know is ignored rather than counted as damage.
    const unsigned nKey = unsigned(GetFieldNumber(strLine));
    const QString strValue = GetFieldValue(strLine);
    const KEY_TARGET target = FindKey(*m_pFile, nKey);
    switch (target.type) {
    case KEY_TARGET::Type::None:
        break;
    case KEY_TARGET::Type::Common:
        switch (target.field) {
        case QueryDefField::Name:
            query.SetName(strValue);
            break;
        case QueryDefField::SQL:
            query.SetSQL(strValue);
            break;
        case QueryDefField::Descending:
            // Any nonzero number becomes TRUE, so a stored 2 reads back as TRUE and is written as
            // the value GetDescending then returns.
            query.SetDescending(CStringEx::ToUInt32(strValue) != 0 ? TRUE : FALSE);
            break;
        case QueryDefField::Flags:
            query.SetFlags(CStringEx::ToUInt32(strValue));
            break;
        case QueryDefField::Range:
            query.SetRange(CStringEx::ToUInt32(strValue));
            break;
        case QueryDefField::MaxRecords:
            query.SetMaxRecords(CStringEx::ToUInt32(strValue));
            break;
        case QueryDefField::From:
            query.SetFrom(COleDateTime(ReadDouble(strValue)));
            break;
        case QueryDefField::To:
            query.SetTo(COleDateTime(ReadDouble(strValue)));
            break;
        }
        break;
    case KEY_TARGET::Type::Filter:
        query.Filter(int(target.nIndex)) = strValue;
        break;
    case KEY_TARGET::Type::List:
        switch (m_pFile->pKind->lists[target.nIndex].type) {
        case QueryListType::Texts:
            // The text list is filled directly inside the work query.
            CStringEx(strValue).Split(u'\t', query.TextList(int(target.nIndex)));
            break;
        case QueryListType::Numbers:
        case QueryListType::MessageTypes:
            query.NumberList(int(target.nIndex)) = ReadNumberList(strValue);
            break;
        case QueryListType::EventTypeBits:
            query.EventTypes() = CStringEx::ToUInt32(strValue);
            break;
        }
        break;
    }
}

bool CLogQueryDefsCore::ReadFile(const QString& strPath, QString* pstrError)
{
    // The error is cleared first, so a NOTHING result leaves no stale text from an earlier call.
    if (pstrError)
        pstrError->clear();
    QStringList astrLines;
    switch (ReadNumberedLines(strPath, astrLines, u"The queries were not read", pstrError)) {
    case ListRead::NOTHING:
        return true;
    case ListRead::UNREADABLE:
        return false;
    case ListRead::DATA:
        break;
    }
    return ReadLines(astrLines, strPath, pstrError);
}

bool CLogQueryDefsCore::ReadLines(const QStringList& astrLines, QString* pstrError)
{
    if (pstrError)
        pstrError->clear();
    // Only comment lines (starting with '#') and empty lines count as no data. If that is all
    // there is, the list is kept, which matches ReadFile's NOTHING case.
    const bool bHasData = std::any_of(astrLines.cbegin(), astrLines.cend(), [](const QString& strLine) {
        return !strLine.startsWith(u'#') && !strLine.isEmpty();
    });
    if (!bHasData)
        return true;
    return ReadLines(astrLines, QStringLiteral("the stored query"), pstrError);
}

bool CLogQueryDefsCore::ReadLines(const QStringList& astrLines, const QString& strSource, QString* pstrError)
{
    // Both the queries and the skipped lines are dropped before reading, so once data is present
    // the old list is gone even if every query turns out damaged.
    m_apQueries.clear();
    m_aastrSkipped.clear();
    QStringList astrErrors;
    const std::unique_ptr<CLogQueryCore> pWork = NewQuery();
    pWork->Clear();
    // The lines of the query being read, and the number of its first line that is no keyed line
    // (0 while there is none).
    QStringList astrQuery;
    // Holds the one-based line number in astrLines, so astrLines[nDamagedLine - 1] is the damaged
    // line itself, quoted in the error.
    qsizetype nDamagedLine = 0;
    const auto endQuery = [&] {
        if (nDamagedLine == 0) {
            CoreAdd(*pWork);
        } else {
            // The lines after the damage cannot be trusted to belong to this query (an earlier
            // version wrote line breaks of a value as they were), so the query is left out; its
            // lines are written back as they came, so that no save loses it.
            const QString strName = pWork->GetName();
            astrErrors.append(SkippedRecordError(strSource, int(nDamagedLine), astrLines[nDamagedLine - 1],
                                                 QStringLiteral("definition"),
                                                 strName.isEmpty() ? QStringLiteral("A query without a name")
                                                                   : Format("The query \"%s\"", strName)));
            // An unterminated last query gets an end line added, so that writing it back still
            // closes the record.
            if (!IsRecordEnd(astrQuery.last()))
                astrQuery.append(RECORD_END.toString());
            m_aastrSkipped.push_back(astrQuery);
        }
        // The work query is reused for the next record, so it must be cleared here or fields from
        // one query would carry into the next.
        pWork->Clear();
        astrQuery.clear();
        nDamagedLine = 0;
    };
    for (qsizetype i = 0; i < astrLines.size(); ++i) {
        const QString& strLine = astrLines[i];
        if (strLine.startsWith(u'#') || strLine.isEmpty())
            continue;
        // Every data line is collected before the checks, including the damaged line and all later
        // lines up to the end line, so a skipped query keeps all of its lines.
        astrQuery.append(strLine);
        if (IsRecordEnd(strLine))
            endQuery();
        else if (nDamagedLine != 0)
            continue;
        else if (IsKeyedLine(strLine))
            ReadLine(*pWork, strLine);
        else
            nDamagedLine = i + 1;
    }
    // A file cut after its last query's lines (edited by hand) still holds that query.
    if (!astrQuery.isEmpty())
        endQuery();
    if (pstrError)
        *pstrError = astrErrors.join(u'\n');
    return astrErrors.isEmpty();
}

// ---- The global lists ------------------------------------------------------------------------------

#define TARVEX_QUERY_DEFS_GLOBAL(CLASS)                                                                      \
    CLASS& CLASS::GetQueryDefs()                                                                             \
    {                                                                                                        \
        static CLASS s_defs;                                                                                 \
        return s_defs;                                                                                       \
    }

// Each list is a function-local static, built on its first call and kept until the program ends;
// C++ makes that first construction happen only once even across threads.
TARVEX_QUERY_DEFS_GLOBAL(CLogQueryDefsALL)
TARVEX_QUERY_DEFS_GLOBAL(CLogQueryDefsOpenVMS)
TARVEX_QUERY_DEFS_GLOBAL(CLogQueryDefsOther)
TARVEX_QUERY_DEFS_GLOBAL(CLogQueryDefsSNMP)
TARVEX_QUERY_DEFS_GLOBAL(CLogQueryDefsSyslog)
TARVEX_QUERY_DEFS_GLOBAL(CLogQueryDefsWindows)

std::vector<CLogQueryDefsCore*> CQueryDefLists::All()
{
    // Calling All creates any of the six lists not yet created, each still empty until it is
    // loaded.
    return {&CLogQueryDefsALL::GetQueryDefs(),    &CLogQueryDefsOpenVMS::GetQueryDefs(),
            &CLogQueryDefsOther::GetQueryDefs(),  &CLogQueryDefsSNMP::GetQueryDefs(),
            &CLogQueryDefsSyslog::GetQueryDefs(), &CLogQueryDefsWindows::GetQueryDefs()};
}

QStringList CQueryDefLists::LoadAll()
{
    QStringList astrErrors;
    for (CLogQueryDefsCore* pDefs : All()) {
        QString strError;
        // A list that fails does not stop the others from loading, and each failure adds one
        // entry, its lines joined by newlines.
        if (!pDefs->Load(&strError))
            astrErrors.append(strError);
    }
    return astrErrors;
}
