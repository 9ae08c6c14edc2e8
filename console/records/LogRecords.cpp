/*
 * Turns log records into list cell texts, into a numbered-field text form and back, and into All
 * Data summary rows. Each record class's GetColumnText builds a CColumnMembers once for its kind;
 * it matches each column to the class's field table by member name, and Text then formats one
 * field by that column's text rule. WriteText and ReadText both walk Members() in declaration
 * order and number each line from 000, so the number written is the index read back. The SetFrom
 * functions clear a CLogRecordALL and fill it through Summarise. Every time text goes through one
 * per-thread cache.
 */
#include "console/records/LogRecords.h"

#include "console/records/QueryKinds.h"

#include "Common/DateTimeFormat.h"
#include "Common/Format.h"
#include "Common/StringEx.h"

#include <QRegularExpression>

#include <optional>
#include <vector>

namespace {

// The record types of the All Data rows, also the headers of the numbered-field text form.
constexpr QStringView RECORD_TYPE_WINDOWS = u"Windows";
constexpr QStringView RECORD_TYPE_SYSLOG = u"Syslog";
constexpr QStringView RECORD_TYPE_SNMP = u"SNMP";
constexpr QStringView RECORD_TYPE_OPENVMS = u"OpenVMS";

// Year, month and day first, with fixed-width fields, so comparing two texts orders them by time.
constexpr QStringView SORTABLE_DATE = u"%Y-%m-%d %H:%M:%S";
// The date-time of the numbered-field text form.
constexpr QStringView TEXT_FORM_DATE = u"%d-%m-%Y %H:%M:%S";

// Every type except 0 is a single bit. An unknown value gives nullopt so that each caller picks
// its own fallback: EventTypeText gives the number, so 3 shows as "3", while GetWindowsTypeName
// gives "Unknown".
std::optional<QStringView> EventTypeName(int nEventType)
{
    switch (nEventType) {
    case 0:
        return u"Success";
    case 1:
        return u"Error";
    case 2:
        return u"Warning";
    case 4:
        return u"Information";
    case 8:
        return u"Audit Success";
    case 16:
        return u"Audit Failure";
    default:
        return std::nullopt;
    }
}

QString EventTypeText(int nEventType)
{
    const std::optional<QStringView> strName = EventTypeName(nEventType);
    return strName ? strName->toString() : Format("%u", unsigned(nEventType));
}

// A Windows text on one line: tabs become blanks, every line end a comma.
QString FoldWindowsText(QString strText)
{
    strText.replace(u'\t', u' ');
    // Pairs are replaced before lone carriage returns and line feeds; the other order would turn
    // "a\r\nb" into "a,,b" instead of "a,b".
    strText.replace(QStringLiteral("\r\n"), QStringLiteral(","));
    strText.replace(u'\r', u',');
    strText.replace(u'\n', u',');
    return strText;
}

// An OpenVMS text on one line: line feeds become ", ", runs of blanks one blank.
QString FoldOpenVMSText(QString strText)
{
    strText.replace(u'\n', QStringLiteral(", "));
    while (strText.contains(QStringLiteral("  ")))
        strText.replace(QStringLiteral("  "), QStringLiteral(" "));
    return strText;
}

// The type is compared exactly, case included; every other type, "Syslog" and "SNMP" among them,
// keeps its text as it is.
QString AllDataText(QStringView strRecordType, const QString& strText)
{
    if (strRecordType == RECORD_TYPE_WINDOWS)
        return FoldWindowsText(strText);
    if (strRecordType == RECORD_TYPE_OPENVMS)
        return FoldOpenVMSText(strText);
    return strText;
}

// The record members of a kind's columns, looked up once by name.
template <typename Record> class CColumnMembers
{
public:
    // For each column, the last field whose name equals the column's member wins. A column with no
    // matching field keeps a null entry, and its cells stay empty. m_apFields has the same indexes
    // as m_columns.
    explicit CColumnMembers(std::span<const COLUMN_DEF> columns) : m_columns(columns)
    {
        for (const COLUMN_DEF& column : columns) {
            const RECORD_FIELD<Record>* pFound = nullptr;
            for (const RECORD_FIELD<Record>& field : Record::Fields()) {
                if (field.strName == column.strMember)
                    pFound = &field;
            }
            m_apFields.push_back(pFound);
        }
    }

    void Text(const Record& record, ColumnCode nCode, bool bSortable, QString& strText,
              QString& strFullText) const
    {
        strText.clear();
        strFullText.clear();
        // Needs at least one column, with the kind's codes ascending and contiguous. If the first
        // code is 100, code 103 maps to index 3, and codes outside the range give empty texts.
        if (nCode < m_columns.front().nCode || nCode > m_columns.back().nCode)
            return;
        const size_t nIndex = nCode - m_columns.front().nCode;
        const RECORD_FIELD<Record>* pField = m_apFields[nIndex];
        if (!pField)
            return;
        // Both values are read for every rule; a field without an integer member reads as 0, and
        // one without a text member reads as empty.
        const int nValue = pField->pLong ? record.*pField->pLong : 0;
        const QString strValue = pField->pText ? record.*pField->pText : QString();
        switch (m_columns[nIndex].rule) {
        case ColumnTextRule::Key:
            // The precision pads with zeros, so 42 sorts as "0000000042" and comes before
            // "0000000100" as text.
            strText = bSortable ? Format("%-10.10u", unsigned(nValue)) : Format("%u", unsigned(nValue));
            break;
        case ColumnTextRule::Hex:
            // Always eight upper-case hex digits: 255 shows as "000000FF".
            strText = Format("%08X", unsigned(nValue));
            break;
        case ColumnTextRule::YesNo:
            strText = nValue ? QStringLiteral("Yes") : QStringLiteral("No");
            break;
        case ColumnTextRule::AsStored:
            // Integer fields are shown signed, and text fields unchanged.
            strText = pField->pLong ? Format("%d", nValue) : strValue;
            break;
        // pDate is dereferenced without a check, so the column table must give this rule, and
        // LocaleDate, only to date fields.
        case ColumnTextRule::Date: {
            const COleDateTime& date = record.*pField->pDate;
            // A row without a time (NULL, or out of range) shows nothing and sorts as nothing:
            // before every time, not after them as "Invalid DateTime" would.
            if (date.GetStatus() != COleDateTime::valid)
                strText.clear();
            else
                strText = bSortable ? date.Format(SORTABLE_DATE.toString()) : FormatRecordDateTime(date);
            break;
        }
        case ColumnTextRule::LocaleDate:
            // Formatted the same whether sortable or not.
            strText = FormatRecordDateTime(record.*pField->pDate);
            break;
        // Only the low 16 bits are kept: 0x80001234 shows as 4660.
        case ColumnTextRule::LowWord:
            // Sorted as text like every cell: the leading zeros of the key rule order it by value.
            strText = bSortable ? Format("%-10.10u", unsigned(nValue) & 0xFFFFu)
                                : Format("%u", unsigned(nValue) & 0xFFFFu);
            break;
        case ColumnTextRule::EventType:
            strText = EventTypeText(nValue);
            break;
        // The list shows the folded text, and the full text keeps the tabs and line ends; the
        // return skips the copy at the end.
        case ColumnTextRule::WindowsText:
            strText = FoldWindowsText(strValue);
            strFullText = strValue;
            return;
        case ColumnTextRule::RecordText:
            // Only classes with a record type fold their text. For any other class, strText stays
            // empty while strFullText still gets the value.
            if constexpr (requires { record.GetRecordType(); })
                strText = AllDataText(record.GetRecordType(), strValue);
            strFullText = strValue;
            return;
        case ColumnTextRule::FirstWord:
            // indexOf gives -1 when there is no blank, and left(-1) returns the whole text:
            // "kernel: panic" gives "kernel:", and "single" gives "single".
            strText = strValue.left(strValue.indexOf(u' '));
            break;
        case ColumnTextRule::Empty:
            break;
        }
        // For every rule except the two text rules, the full text is the shown text.
        strFullText = strText;
    }

private:
    // A view over the kind's column definitions, which must outlive this object; each
    // GetColumnText keeps its object for the life of the program.
    std::span<const COLUMN_DEF> m_columns;
    std::vector<const RECORD_FIELD<Record>*> m_apFields;
};

// ---- The numbered-field text form --------------------------------------------------------------

template <typename Record>
void WriteTextForm(const Record& record, QStringView strType, QStringList& astrLines)
{
    astrLines.clear();
    astrLines.reserve(100);
    astrLines.append(QStringLiteral("# ") + strType.toString());
    // Counts every member, reserved members included, so that each line's number is the Members()
    // index that ReadTextForm looks up.
    int nNumber = 0;
    for (const RECORD_MEMBER<Record>& member : Record::Members()) {
        switch (member.type) {
        case RecordMemberType::Date:
            astrLines.append(
                Format("%03d %s", nNumber, (record.*member.pDate).Format(TEXT_FORM_DATE.toString())));
            break;
        case RecordMemberType::Long:
        case RecordMemberType::Bool:
            // Written unsigned, so -1 becomes 4294967295; ReadTextForm reads it back with ToUInt32
            // and casts it to -1.
            astrLines.append(Format("%03d %u", nNumber, unsigned(record.*member.pLong)));
            break;
        case RecordMemberType::Text:
            astrLines.append(Format("%03d %s", nNumber, record.*member.pText));
            break;
        }
        ++nNumber;
    }
}

// The date-time as the text form writes it, day first; other texts in the user's locale.
COleDateTime ReadTextFormDate(const QString& strValue)
{
    // Built once and shared by every call. Capture 1 is the day, 2 the month and 3 the year, as
    // TEXT_FORM_DATE writes them, with blanks allowed around the whole text.
    static const QRegularExpression WRITTEN(
        QStringLiteral("^\\s*(\\d{1,2})-(\\d{1,2})-(\\d{1,4}) (\\d{1,2}):(\\d{1,2}):(\\d{1,2})\\s*$"));
    COleDateTime dateTime;
    const QRegularExpressionMatch match = WRITTEN.match(strValue);
    if (match.hasMatch()) {
        const auto part = [&](int n) { return match.capturedView(n).toInt(); };
        // The captures are reordered into year, month, day; values out of range are left to
        // SetDateTime.
        dateTime.SetDateTime(part(3), part(2), part(1), part(4), part(5), part(6));
    } else {
        dateTime.ParseDateTime(strValue);
    }
    return dateTime;
}

// Only ASCII digits count; QChar::isDigit would also accept digits of other scripts, which the
// number check does not want.
bool IsDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

template <typename Record> void ReadTextForm(Record& record, const QStringList& astrLines)
{
    record.Clear();
    const std::span<const RECORD_MEMBER<Record>> members = Record::Members();
    for (const QString& strLine : astrLines) {
        // The type named in the header is not compared with this record's, so lines are read by
        // number whatever type wrote them.
        if (strLine.startsWith(u'#'))
            continue;
        // A line without its number (a blank line, say) names no member.
        if (strLine.size() < 3 || !IsDigit(strLine[0]) || !IsDigit(strLine[1]) || !IsDigit(strLine[2]))
            continue;
        // Three digits, so numbers run from 000 to 999. If two lines share a number, the later one
        // wins.
        const int nNumber = CStringEx::ToInt32(QStringView(strLine).left(3));
        // Numbers past this class's last member are skipped rather than indexing past the table.
        if (nNumber >= int(members.size()))
            continue;
        const RECORD_MEMBER<Record>& member = members[size_t(nNumber)];
        // Skips the three digits and the separator character after them, whatever it is. A line
        // holding only the number gives an empty value.
        const QString strValue = strLine.mid(4);
        switch (member.type) {
        case RecordMemberType::Date:
            record.*member.pDate = ReadTextFormDate(strValue);
            break;
        case RecordMemberType::Long:
            // Read unsigned, as written, so that a negative value (an event id with its
            // severity bits) comes back whole.
            record.*member.pLong = int(CStringEx::ToUInt32(strValue));
            break;
        case RecordMemberType::Bool:
            // Any non-zero value reads back as 1.
            record.*member.pLong = CStringEx::ToUInt32(strValue) != 0 ? 1 : 0;
            break;
        case RecordMemberType::Text:
            record.*member.pText = strValue;
            break;
        }
    }
}

// What every summary takes from its detail record.
template <typename Detail>
void Summarise(CLogRecordALL& all, const Detail& detail, const COleDateTime& dtTimestamp,
               const QString& strSeverity, QStringView strType, QStringView strTable, const QString& strText)
{
    // Clearing first leaves every member not set below at its cleared value, so the key stays 0
    // and the timestamp is now until it is overwritten next.
    all.Clear();
    all.GetTimestamp() = dtTimestamp;
    all.GetSeverity() = strSeverity;
    all.GetRecordType() = strType.toString();
    // The detail's table name, a colon and its key in decimal: key 42 gives "<table>:42".
    all.GetRecordLink() = Format("%s:%u", strTable, unsigned(detail.GetPrimeKey()));
    all.GetRecordText() = strText;
    all.GetFlags() = detail.GetFlags();
    all.GetRead() = detail.GetRead();
    all.GetReceivedAddress() = detail.GetReceivedAddress();
    all.GetReceivedName() = detail.GetReceivedName();
}

} // namespace

QString FormatRecordDateTime(const COleDateTime& dateTime)
{
    // A window asks for the times of many rows at once (a paint, a sort, a column fit over every
    // row): each day's text is made once and each time's from its minute's, as FormatShort makes
    // them. One set of texts a thread.
    thread_local CShortDateTimeTexts texts;
    return texts.Format(dateTime);
}

QString FoldRecordText(QStringView strRecordType, const QString& strText)
{
    return AllDataText(strRecordType, strText);
}

// ---- Windows ---------------------------------------------------------------------------------------

void CLogRecordWindows::GetColumnText(ColumnCode nCode, BOOL bSortable, QString& strText,
                                      QString& strFullText) const
{
    // The function-local static is built on the first call, and C++ makes that construction
    // thread-safe; every later call reuses the lookup. Each kind below follows the same pattern.
    static const CColumnMembers<CLogRecordWindows> COLUMNS(Columns(ColumnKind::Windows));
    COLUMNS.Text(*this, nCode, bSortable, strText, strFullText);
}

SeverityLevel CLogRecordWindows::GetSeverityLevel() const
{
    // Type 0 ("Success"), type 4 and any unknown type all count as information.
    switch (m_nEventType) {
    case 1:
        return SEVERITY_ERROR;
    case 2:
        return SEVERITY_WARNING;
    case 8:
        return SEVERITY_AUDIT_SUCCESS;
    case 16:
        return SEVERITY_AUDIT_FAILURE;
    default:
        return SEVERITY_INFORMATION;
    }
}

QString CLogRecordWindows::GetTypeName() const
{
    return EventTypeText(m_nEventType);
}

void CLogRecordWindows::WriteText(QStringList& astrLines) const
{
    WriteTextForm(*this, RECORD_TYPE_WINDOWS, astrLines);
}

void CLogRecordWindows::ReadText(const QStringList& astrLines)
{
    ReadTextForm(*this, astrLines);
}

// ---- Syslog ----------------------------------------------------------------------------------------

void CLogRecordSyslog::GetColumnText(ColumnCode nCode, BOOL bSortable, QString& strText,
                                     QString& strFullText) const
{
    static const CColumnMembers<CLogRecordSyslog> COLUMNS(Columns(ColumnKind::Syslog));
    COLUMNS.Text(*this, nCode, bSortable, strText, strFullText);
}

SeverityLevel CLogRecordSyslog::GetSeverityLevel() const
{
    // Syslog's 0 to 3 are errors and 4 a warning; 5 to 7, negatives and anything above 7 are
    // information.
    if (m_nSeverity >= 0 && m_nSeverity <= 3)
        return SEVERITY_ERROR;
    return m_nSeverity == 4 ? SEVERITY_WARNING : SEVERITY_INFORMATION;
}

void CLogRecordSyslog::WriteText(QStringList& astrLines) const
{
    WriteTextForm(*this, RECORD_TYPE_SYSLOG, astrLines);
}

void CLogRecordSyslog::ReadText(const QStringList& astrLines)
{
    ReadTextForm(*this, astrLines);
}

// ---- SNMP ------------------------------------------------------------------------------------------

void CLogRecordSNMP::GetColumnText(ColumnCode nCode, BOOL bSortable, QString& strText,
                                   QString& strFullText) const
{
    static const CColumnMembers<CLogRecordSNMP> COLUMNS(Columns(ColumnKind::SNMP));
    COLUMNS.Text(*this, nCode, bSortable, strText, strFullText);
}

void CLogRecordSNMP::WriteText(QStringList& astrLines) const
{
    WriteTextForm(*this, RECORD_TYPE_SNMP, astrLines);
}

void CLogRecordSNMP::ReadText(const QStringList& astrLines)
{
    ReadTextForm(*this, astrLines);
}

// ---- OpenVMS ---------------------------------------------------------------------------------------

void CLogRecordOpenVMS::GetColumnText(ColumnCode nCode, BOOL bSortable, QString& strText,
                                      QString& strFullText) const
{
    static const CColumnMembers<CLogRecordOpenVMS> COLUMNS(Columns(ColumnKind::OpenVMS));
    COLUMNS.Text(*this, nCode, bSortable, strText, strFullText);
}

void CLogRecordOpenVMS::WriteText(QStringList& astrLines) const
{
    WriteTextForm(*this, RECORD_TYPE_OPENVMS, astrLines);
}

void CLogRecordOpenVMS::ReadText(const QStringList& astrLines)
{
    ReadTextForm(*this, astrLines);
}

// ---- Other -----------------------------------------------------------------------------------------

QString CLogRecordOther::GetSeverityText(int nSeverity)
{
    switch (nSeverity) {
    case 1:
        return QStringLiteral("Error");
    case 2:
        return QStringLiteral("Warning");
    case 3:
        return QStringLiteral("Information");
    default:
        return QStringLiteral("Unknown");
    }
}

// ---- All Data --------------------------------------------------------------------------------------

void CLogRecordALL::GetColumnText(ColumnCode nCode, BOOL bSortable, QString& strText,
                                  QString& strFullText) const
{
    static const CColumnMembers<CLogRecordALL> COLUMNS(Columns(ColumnKind::ALL));
    COLUMNS.Text(*this, nCode, bSortable, strText, strFullText);
}

SeverityLevel CLogRecordALL::GetSeverityLevel() const
{
    struct LEVEL
    {
        QStringView strName;
        SeverityLevel level;
    };
    // The same texts as ALL_DATA_SEVERITIES. Because the comparison ignores case, "error" matches
    // "Error"; an empty or unlisted text falls through to information.
    static constexpr LEVEL LEVELS[] = {
        {u"Error", SEVERITY_ERROR},
        {u"Warning", SEVERITY_WARNING},
        {u"Success", SEVERITY_INFORMATION},
        {u"Information", SEVERITY_INFORMATION},
        {u"Audit Success", SEVERITY_AUDIT_SUCCESS},
        {u"Audit Failure", SEVERITY_AUDIT_FAILURE},
        {u"Unknown", SEVERITY_INFORMATION},
    };
    for (const LEVEL& level : LEVELS) {
        if (m_strSeverity.compare(level.strName, Qt::CaseInsensitive) == 0)
            return level.level;
    }
    return SEVERITY_INFORMATION;
}

void CLogRecordALL::SetFromWindows(const CLogRecordWindows& record)
{
    // The event ID is cut to its low 16 bits, as the LowWord column shows it: 0xC0000007 gives
    // "EventID = 7".
    const QString strText =
        Format("%s (Logfile = %s, Category = %s, Source = %s, User = %s, EventID = %u)", record.GetText(),
               record.GetLogfile(), record.GetEventCategory(), record.GetSourceName(), record.GetUsername(),
               unsigned(record.GetEventID()) & 0xFFFFu);
    // The severity comes from GetWindowsTypeName, so an unknown event type gives "Unknown" rather
    // than its number.
    Summarise(*this, record, record.GetTimeGenerated(), GetWindowsTypeName(record.GetEventType()),
              RECORD_TYPE_WINDOWS, QUERY_KIND_WINDOWS.strTable, strText);
}

void CLogRecordALL::SetFromSyslog(const CLogRecordSyslog& record)
{
    Summarise(*this, record, record.GetTimestamp(), GetSyslogSeverityName(record.GetSeverity()),
              RECORD_TYPE_SYSLOG, QUERY_KIND_SYSLOG.strTable, record.GetOriginal());
}

void CLogRecordALL::SetFromSNMP(const CLogRecordSNMP& record)
{
    // Every SNMP summary is "Information", and the trap's value text becomes the summary text.
    Summarise(*this, record, record.GetTimeWritten(), GetSNMPSeverityName(), RECORD_TYPE_SNMP,
              QUERY_KIND_SNMP.strTable, record.GetVarValue());
}

void CLogRecordALL::SetFromOpenVMS(const CLogRecordOpenVMS& record)
{
    // OpenVMS summaries are always "Information", matching that class's GetSeverityLevel.
    Summarise(*this, record, record.GetTimeWritten(), QStringLiteral("Information"), RECORD_TYPE_OPENVMS,
              QUERY_KIND_OPENVMS.strTable, record.GetMessage());
}

QString CLogRecordALL::GetWindowsTypeName(int nEventType)
{
    const std::optional<QStringView> strName = EventTypeName(nEventType);
    // Falls back to "Unknown" rather than the number, so the summary severity stays one of the
    // listed severity texts.
    return strName ? strName->toString() : QStringLiteral("Unknown");
}

QString CLogRecordALL::GetSyslogSeverityName(int nSeverity)
{
    if (nSeverity >= 0 && nSeverity <= 3)
        return QStringLiteral("Error");
    if (nSeverity == 4)
        return QStringLiteral("Warning");
    // Values outside 0 to 7, negatives included, give "Unknown", which GetSeverityLevel maps back
    // to information.
    if (nSeverity >= 5 && nSeverity <= 7)
        return QStringLiteral("Information");
    return QStringLiteral("Unknown");
}

QString CLogRecordALL::GetSNMPSeverityName()
{
    return QStringLiteral("Information");
}

// ---- System audit ----------------------------------------------------------------------------------

void CLogRecordSysAudit::GetColumnText(ColumnCode nCode, BOOL bSortable, QString& strText,
                                       QString& strFullText) const
{
    // Same pattern as the other kinds, with the system-audit columns.
    static const CColumnMembers<CLogRecordSysAudit> COLUMNS(Columns(ColumnKind::SysAudit));
    COLUMNS.Text(*this, nCode, bSortable, strText, strFullText);
}
