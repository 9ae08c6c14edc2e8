/*
 * Keeps the exclusion entries as a vector of owned copies, answers whether a record text is
 * excluded, and reads and writes the list's keyed-line file. Add, Remove, RemoveAt, RemoveAll and
 * Copy hand the entries they add or take away to Audit, which writes to the activity log and the
 * event log only after SetAudit. ReadFile collects fields into one pending entry and appends it at
 * each record end line. WriteFile writes the same fields back, with the text hex-encoded by
 * EncodeText, which DecodeText reverses.
 */
#include "console/reports/ExclusionList.h"

#include "Common/ActivityLog.h"
#include "Common/AppPaths.h"
#include "Common/EventSource.h"
#include "Common/Format.h"
#include "Common/StringEx.h"
#include "console/reports/ReportPlatform.h"
#include "platform/hosts/HostModel.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

// These are the keys of the file's fields. Changing a number makes existing files lose that field,
// since the reader skips keys it does not know.
enum : unsigned
{
    FIELD_EXACT = 100,
    FIELD_FLAG = 101,
    FIELD_CHECKSUM = 102,
    FIELD_PLATFORM = 103,
    FIELD_TEXT = 104,
    FIELD_ENABLE = 105,
};

// Each UTF-16 code unit as its two bytes, low byte first.
QString EncodeText(const QString& strText)
{
    QString strHex;
    // Four hex digits per code unit: 'A' (0x0041) becomes "4100" and U+20AC becomes "AC20".
    strHex.reserve(strText.size() * 4);
    for (const QChar ch : strText)
        strHex += Format("%02X%02X", unsigned(ch.unicode() & 0xFF), unsigned(ch.unicode() >> 8));
    return strHex;
}

// Nothing for a value that the writer cannot have made: a length that is no multiple of four or a
// character that is no hexadecimal digit. Reading on would give a text that never matches what the
// user excluded.
std::optional<QString> DecodeText(QStringView strHex)
{
    // Each character needs exactly four digits, so any other length means a cut or altered value.
    if (strHex.size() % 4 != 0)
        return std::nullopt;
    QString strText;
    strText.reserve(strHex.size() / 4);
    for (qsizetype i = 0; i < strHex.size(); i += 4) {
        int anDigits[4];
        for (int j = 0; j < 4; ++j) {
            anDigits[j] = HexDigitValue(strHex[i + j]);
            if (anDigits[j] < 0)
                return std::nullopt;
        }
        // The digits come low byte first, mirroring EncodeText: "4100" gives low 0x41 and high
        // 0x00, the character 'A'.
        const int nLow = anDigits[0] * 16 + anDigits[1];
        const int nHigh = anDigits[2] * 16 + anDigits[3];
        strText += QChar(char16_t(nHigh * 256 + nLow));
    }
    return strText;
}

// Every stored field is compared, so Copy's audit treats an entry whose enable state alone changed
// as one removed and one added.
bool SameEntry(const CExclusionEntry& left, const CExclusionEntry& right)
{
    return left.m_bEnable == right.m_bEnable && left.m_bExact == right.m_bExact &&
           left.m_bFlag == right.m_bFlag && left.m_strText == right.m_strText &&
           left.m_dwChecksum == right.m_dwChecksum && left.m_nPlatform == right.m_nPlatform;
}

// An entry text on one line of the activity log.
QString OneLine(const QString& strText)
{
    constexpr qsizetype MAX_SHOWN = 200;
    QString strLine = strText;
    // CR LF is replaced first so that it becomes one space rather than two.
    strLine.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    strLine.replace(u'\r', u' ');
    strLine.replace(u'\n', u' ');
    strLine.replace(u'\t', u' ');
    // A text longer than 200 characters keeps its first 200 and gains "..."; the event log still
    // gets the whole text.
    return strLine.size() <= MAX_SHOWN ? strLine : strLine.left(MAX_SHOWN) + QStringLiteral("...");
}

} // namespace

CExclusionList::~CExclusionList() = default;

QString CExclusionList::GetFilePath()
{
    // The web-report run loads the list before it makes the folders.
    return CAppPaths::GetInstance().GetCommonDataFile(QStringLiteral("TarvexVantrelExclusionList.txt"));
}

bool CExclusionList::Load(QString* pstrError)
{
    return ReadFile(GetFilePath(), pstrError);
}

bool CExclusionList::Save(QString* pstrError)
{
    return WriteFile(GetFilePath(), pstrError);
}

DWORD CExclusionList::GetChecksum(const QString& strText)
{
    // Each code unit is added, with odd positions shifted into the high half and wraparound at 32
    // bits: for "ab" the sum is the seed plus 0x61 plus 0x620000.
    quint32 nSum = CHECKSUM_SEED;
    for (qsizetype i = 0; i < strText.size(); ++i) {
        quint32 nValue = strText[i].unicode();
        if (i % 2 != 0)
            nValue <<= 16;
        nSum += nValue;
    }
    return nSum;
}

BOOL CExclusionList::IsExcluded(int nPlatform, const QString& strText, BOOL bEnabledOnly) const
{
    const DWORD dwChecksum = GetChecksum(strText);
    for (const std::unique_ptr<CExclusionEntry>& pEntry : m_apEntries) {
        // With bEnabledOnly false, disabled entries count too, as Add needs. An entry for another
        // platform never matches.
        if ((bEnabledOnly && !pEntry->m_bEnable) || pEntry->m_nPlatform != nPlatform)
            continue;
        if (pEntry->m_bExact) {
            // The checksum turns most texts away before any comparison of characters.
            if (pEntry->m_dwChecksum == dwChecksum && pEntry->m_strText == strText)
                return TRUE;
        } else if (strText.contains(pEntry->m_strText, Qt::CaseSensitive)) {
            return TRUE;
        }
    }
    return FALSE;
}

void CExclusionList::Add(int nPlatform, BOOL bEnable, BOOL bExact, BOOL bFlag, const QString& strText)
{
    // A text that an existing entry already covers is not added, even when that entry is disabled
    // or of the other match kind: a contains entry "disk" keeps an exact "disk full" out.
    if (IsExcluded(nPlatform, strText, FALSE))
        return;
    CExclusionEntry entry;
    entry.m_bEnable = bEnable ? TRUE : FALSE;
    entry.m_bExact = bExact ? TRUE : FALSE;
    entry.m_bFlag = bFlag ? TRUE : FALSE;
    entry.m_strText = strText;
    entry.m_dwChecksum = GetChecksum(strText);
    entry.m_nPlatform = nPlatform;
    Append(entry);
    Audit(u"added", entry);
}

int CExclusionList::Find(int nPlatform, BOOL bExact, BOOL bFlag, const QString& strText) const
{
    for (size_t i = 0; i < m_apEntries.size(); ++i) {
        const CExclusionEntry& entry = *m_apEntries[i];
        // The BOOLs are compared as bools, so any non-zero value matches TRUE. The enable state is
        // not compared.
        if (entry.m_nPlatform == nPlatform && bool(entry.m_bExact) == bool(bExact) &&
            bool(entry.m_bFlag) == bool(bFlag) && entry.m_strText == strText)
            return int(i);
    }
    return -1;
}

void CExclusionList::Remove(int nPlatform, BOOL bExact, BOOL bFlag, const QString& strText)
{
    // Only the first matching entry is removed, and nothing happens when none matches.
    const int nIndex = Find(nPlatform, bExact, bFlag, strText);
    if (nIndex >= 0)
        RemoveAt(nIndex);
}

int CExclusionList::Copy(const CExclusionList& other)
{
    // Copying a list onto itself would clear the very entries it copies from, so it changes
    // nothing.
    if (&other == this)
        return GetSize();
    if (m_bAudit) {
        // What the copy takes away and what it brings, each once.
        for (const std::unique_ptr<CExclusionEntry>& pOld : m_apEntries) {
            if (std::none_of(other.m_apEntries.cbegin(), other.m_apEntries.cend(),
                             [&](const auto& pNew) { return SameEntry(*pOld, *pNew); }))
                Audit(u"removed", *pOld);
        }
        for (const std::unique_ptr<CExclusionEntry>& pNew : other.m_apEntries) {
            if (std::none_of(m_apEntries.cbegin(), m_apEntries.cend(),
                             [&](const auto& pOld) { return SameEntry(*pOld, *pNew); }))
                Audit(u"added", *pNew);
        }
    }
    // The audit state and the user source stay this list's own; only the entries are taken from
    // the other list.
    m_apEntries.clear();
    for (const std::unique_ptr<CExclusionEntry>& pEntry : other.m_apEntries)
        Append(*pEntry);
    return GetSize();
}

void CExclusionList::RemoveAt(int nIndex)
{
    // An index out of range is ignored and writes no audit line.
    if (nIndex < 0 || nIndex >= GetSize())
        return;
    // The entry is audited before the erase, while it still exists.
    Audit(u"removed", *m_apEntries[size_t(nIndex)]);
    m_apEntries.erase(m_apEntries.begin() + nIndex);
}

void CExclusionList::RemoveAll()
{
    for (const std::unique_ptr<CExclusionEntry>& pEntry : m_apEntries)
        Audit(u"removed", *pEntry);
    m_apEntries.clear();
}

void CExclusionList::SetAudit(UserSource getUser)
{
    // Calling it again replaces the user source; no method of the list turns the audit off.
    m_getUser = std::move(getUser);
    m_bAudit = true;
}

void CExclusionList::Append(const CExclusionEntry& entry)
{
    // The entry is copied onto the heap, so the caller may reuse its own entry, as ReadFile does
    // with its pending one.
    m_apEntries.push_back(std::make_unique<CExclusionEntry>(entry));
}

void CExclusionList::Audit(const char16_t* pszAction, const CExclusionEntry& entry) const
{
    if (!m_bAudit)
        return;
    // The line names the Windows account and, when getUser gives a name, the console user as well.
    const QString strWindowsUser = Hosts::CurrentAccountName();
    const QString strUser = m_getUser ? m_getUser() : QString();
    const QString strWho = strUser.isEmpty()
                               ? Format("Windows user %s", strWindowsUser)
                               : Format("Windows user %s logged on as %s", strWindowsUser, strUser);
    // A platform without a name is shown as its number.
    const QString strKind = GetPlatformName(entry.m_nPlatform).isEmpty() ? Format("%d", entry.m_nPlatform)
                                                                         : GetPlatformName(entry.m_nPlatform);
    const QString strMatch = entry.m_bExact ? QStringLiteral("exact") : QStringLiteral("contains");
    const QString strAction = QString::fromUtf16(pszAction);
    CActivityLog::AddLine(LOG_INFO, Format("Exclusion list: entry %s by %s; %s, %s, \"%s\"", strAction,
                                           strWho, strKind, strMatch, OneLine(entry.m_strText)));
    QString strError;
    // A failure here does not undo the change; it only adds a warning to the activity log.
    if (!CEventSource().Report(EVENTLOG_INFORMATION_TYPE, 1, CONSOLE_EVENT_EXCLUSION_LIST_CHANGED,
                               Format("Exclusion list: entry %s by %s; %s, %s, \"%s\"", strAction, strWho,
                                      strKind, strMatch, entry.m_strText),
                               strError))
        CActivityLog::AddLine(LOG_WARNING, Format("The change of the exclusion list could not be written to "
                                                  "the event log: %s",
                                                  strError));
}

// ---- The file ----------------------------------------------------------------------------------------

bool CExclusionList::WriteFile(const QString& strPath, QString* pstrError)
{
    // Each entry is written as six keyed lines in this order, then the record end line. The reader
    // accepts the fields in any order.
    QStringList astrLines;
    for (const std::unique_ptr<CExclusionEntry>& pEntry : m_apEntries) {
        AddUInt(astrLines, FIELD_ENABLE, pEntry->m_bEnable ? 1 : 0);
        AddUInt(astrLines, FIELD_EXACT, pEntry->m_bExact ? 1 : 0);
        AddUInt(astrLines, FIELD_FLAG, pEntry->m_bFlag ? 1 : 0);
        AddDWord(astrLines, FIELD_CHECKSUM, pEntry->m_dwChecksum);
        // The platform is written as its unsigned value, and ReadFile turns it back into an int.
        AddUInt(astrLines, FIELD_PLATFORM, quint32(pEntry->m_nPlatform));
        AddString(astrLines, FIELD_TEXT, EncodeText(pEntry->m_strText));
        astrLines.append(RECORD_END.toString());
    }
    return m_damagedFile.WriteFile(strPath, astrLines, QStringLiteral("Exclusion List"),
                                   QStringLiteral("the exclusion list was not saved"), pstrError);
}

bool CExclusionList::ReadFile(const QString& strPath, QString* pstrError)
{
    // The error is cleared first so that a successful read leaves no stale reason.
    if (pstrError)
        pstrError->clear();
    QStringList astrLines;
    // Only the DATA case goes on to replace the entries. An unreadable file also leaves them as
    // they were.
    switch (ReadNumberedLines(strPath, astrLines, u"The exclusion list was not read", pstrError)) {
    case ListRead::NOTHING:
        return true;
    case ListRead::UNREADABLE:
        return false;
    case ListRead::DATA:
        break;
    }

    m_apEntries.clear();
    CExclusionEntry pending;
    for (qsizetype i = 0; i < astrLines.size(); ++i) {
        const QString& strLine = astrLines[i];
        // Comment lines and blank lines are skipped anywhere, even inside an entry.
        if (strLine.startsWith(u'#') || strLine.isEmpty())
            continue;
        // The pending entry is appended as it stands. Fields the entry lacked keep their defaults,
        // and the checksum is taken from the file, not recomputed.
        if (IsRecordEnd(strLine)) {
            Append(pending);
            pending.Clear();
            continue;
        }
        bool bDamaged = !IsKeyedLine(strLine);
        if (!bDamaged) {
            const QString strValue = GetFieldValue(strLine);
            switch (unsigned(GetFieldNumber(strLine))) {
            case FIELD_EXACT:
                // Any non-zero number reads as set.
                pending.m_bExact = CStringEx::ToInt32(strValue) != 0;
                break;
            case FIELD_FLAG:
                pending.m_bFlag = CStringEx::ToInt32(strValue) != 0;
                break;
            case FIELD_ENABLE:
                pending.m_bEnable = CStringEx::ToInt32(strValue) != 0;
                break;
            case FIELD_CHECKSUM:
                pending.m_dwChecksum = CStringEx::ToUInt32(strValue);
                break;
            case FIELD_PLATFORM:
                pending.m_nPlatform = int(CStringEx::ToUInt32(strValue));
                break;
            case FIELD_TEXT:
                if (std::optional<QString> strText = DecodeText(strValue))
                    pending.m_strText = *strText;
                else
                    bDamaged = true;
                break;
            // Unknown keys are skipped and not counted as damage.
            default:
                break;
            }
        }
        if (bDamaged) {
            // The file is marked here so that it is set aside before a later save overwrites it.
            m_damagedFile.MarkDamaged(strPath);
            if (pstrError)
                *pstrError = DamagedLineError(strPath, int(i + 1), strLine, QStringLiteral("exclusion-list"),
                                              GetSize(), QStringLiteral("entries"));
            return false;
        }
    }
    m_damagedFile.MarkRead(strPath);
    return true;
}
