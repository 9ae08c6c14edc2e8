/*
 * Describes the record-details dialog of each data kind and fills it from a record. Each kind's
 * LAYOUT bundles its dialog id, caption, height, field placements, copy lines and text choices,
 * and its constructor hands that LAYOUT to TRecordBrowserDlg. FillFields then writes the current
 * m_record into the fields by id, and MakeText gives the text for the pane. Kinds with text
 * choices read GetTextChoice there, and texts that arrive with bare line feeds go through WithCrLf
 * first.
 */
#include "console/records/ui/BrowserDlgs.h"

#include "Common/Format.h"
#include "Common/StringEx.h"

namespace {

using FIELD = CRecordBrowserDlg::FIELD;
using COPY_LINE = CRecordBrowserDlg::COPY_LINE;
using LAYOUT = CRecordBrowserDlg::LAYOUT;

constexpr int HEIGHT = 129;
// Only the SNMP layout uses it; it has ten fields, against at most eight in the others.
constexpr int HEIGHT_SNMP = 139;

// clang-format off

// All Data and Other records show the same fields; Other records have no link.
constexpr FIELD FIELDS_SUMMARY[] = {
    {CRecordBrowserDlg::IDC_DATE_TIME, 0, 0, u"Date / time:"},
    {CRecordBrowserDlg::IDC_SEVERITY,  0, 1, u"Severity:"},
    {CRecordBrowserDlg::IDC_TYPE,      1, 0, u"Type:"},
    {CRecordBrowserDlg::IDC_LINK,      1, 1, u"Link:"},
    {CRecordBrowserDlg::IDC_FROM,      2, 0, u"From:"},
    {CRecordBrowserDlg::IDC_FROM_NAME, 3, 0, u""},
};
// The order of the lines in a copy, which differs from the field order (Link comes before Type).
// Each label is padded to 11 characters so the values line up, and the blank label of the same
// width puts the FROM_NAME value directly under From's.
constexpr COPY_LINE COPY_SUMMARY[] = {
    {u"Date/time: ", CRecordBrowserDlg::IDC_DATE_TIME},
    {u"Severity:  ", CRecordBrowserDlg::IDC_SEVERITY},
    {u"Link:      ", CRecordBrowserDlg::IDC_LINK},
    {u"Type:      ", CRecordBrowserDlg::IDC_TYPE},
    {u"From:      ", CRecordBrowserDlg::IDC_FROM},
    {u"           ", CRecordBrowserDlg::IDC_FROM_NAME},
};

constexpr FIELD FIELDS_WINDOWS[] = {
    {CRecordBrowserDlg::IDC_DATE_TIME, 0, 0, u"Date / time:"},
    {CRecordBrowserDlg::IDC_EVENT_ID,  0, 1, u"Event ID:"},
    {CRecordBrowserDlg::IDC_TYPE,      1, 0, u"Type:"},
    {CRecordBrowserDlg::IDC_CATEGORY,  1, 1, u"Category:"},
    {CRecordBrowserDlg::IDC_USER,      2, 0, u"User:"},
    {CRecordBrowserDlg::IDC_SOURCE,    2, 1, u"Source:"},
    {CRecordBrowserDlg::IDC_COMPUTER,  3, 0, u"Computer:"},
    {CRecordBrowserDlg::IDC_LOGFILE,   3, 1, u"Logfile:"},
};
// Copied in this order, not in the order of FIELDS_WINDOWS.
constexpr COPY_LINE COPY_WINDOWS[] = {
    {u"Date/time: ", CRecordBrowserDlg::IDC_DATE_TIME},
    {u"Type:      ", CRecordBrowserDlg::IDC_TYPE},
    {u"User:      ", CRecordBrowserDlg::IDC_USER},
    {u"Computer:  ", CRecordBrowserDlg::IDC_COMPUTER},
    {u"Logfile:   ", CRecordBrowserDlg::IDC_LOGFILE},
    {u"Source:    ", CRecordBrowserDlg::IDC_SOURCE},
    {u"Category:  ", CRecordBrowserDlg::IDC_CATEGORY},
    {u"Event ID:  ", CRecordBrowserDlg::IDC_EVENT_ID},
};
// Listed in the order of TEXT_DESCRIPTION, TEXT_DATA_BYTES and TEXT_DATA_WORDS, the values 0 to 2.
constexpr QStringView CHOICES_WINDOWS[] = {u"Description", u"Data bytes", u"Data words"};

// The field IDC_COMPUTER is labelled Nodename here, while its copy line calls it Computer.
constexpr FIELD FIELDS_OPENVMS[] = {
    {CRecordBrowserDlg::IDC_DATE_TIME, 0, 0, u"Date / time:"},
    {CRecordBrowserDlg::IDC_EVENT,     0, 1, u"Event:"},
    {CRecordBrowserDlg::IDC_COMPUTER,  1, 0, u"Nodename:"},
    {CRecordBrowserDlg::IDC_USER,      1, 1, u"User:"},
};
constexpr COPY_LINE COPY_OPENVMS[] = {
    {u"Date/time: ", CRecordBrowserDlg::IDC_DATE_TIME},
    {u"Computer:  ", CRecordBrowserDlg::IDC_COMPUTER},
    {u"Event:     ", CRecordBrowserDlg::IDC_EVENT},
    {u"User:      ", CRecordBrowserDlg::IDC_USER},
};

// The fields on the right take the change of width.
constexpr FIELD FIELDS_SNMP[] = {
    {CRecordBrowserDlg::IDC_DATE_TIME,   0, 0, u"Date / time:", false},
    {CRecordBrowserDlg::IDC_SENDER,      0, 1, u"Sender:"},
    {CRecordBrowserDlg::IDC_TRAP,        1, 0, u"Trap:", false},
    {CRecordBrowserDlg::IDC_CONTACT,     1, 1, u"Contact:"},
    {CRecordBrowserDlg::IDC_AGENT,       2, 0, u"Agent:", false},
    {CRecordBrowserDlg::IDC_LOCATION,    2, 1, u"Location:"},
    {CRecordBrowserDlg::IDC_COMMUNITY,   3, 0, u"Community:", false},
    {CRecordBrowserDlg::IDC_DESCRIPTION, 3, 1, u"Description:"},
    {CRecordBrowserDlg::IDC_TIMESTAMP,   4, 0, u"Timestamp:", false},
    {CRecordBrowserDlg::IDC_ENTERPRISE,  4, 1, u"Enterprise:"},
};
// Labels are padded to 13 characters, the length of "Description: ", where the other kinds need
// only 11.
constexpr COPY_LINE COPY_SNMP[] = {
    {u"Date/time:   ", CRecordBrowserDlg::IDC_DATE_TIME},
    {u"Trap:        ", CRecordBrowserDlg::IDC_TRAP},
    {u"Agent:       ", CRecordBrowserDlg::IDC_AGENT},
    {u"Community:   ", CRecordBrowserDlg::IDC_COMMUNITY},
    {u"Timestamp:   ", CRecordBrowserDlg::IDC_TIMESTAMP},
    {u"Sender:      ", CRecordBrowserDlg::IDC_SENDER},
    {u"Contact:     ", CRecordBrowserDlg::IDC_CONTACT},
    {u"Location:    ", CRecordBrowserDlg::IDC_LOCATION},
    {u"Description: ", CRecordBrowserDlg::IDC_DESCRIPTION},
    {u"Enterprise:  ", CRecordBrowserDlg::IDC_ENTERPRISE},
};

constexpr FIELD FIELDS_SYSLOG[] = {
    {CRecordBrowserDlg::IDC_DATE_TIME, 0, 0, u"Date / time:"},
    {CRecordBrowserDlg::IDC_PROCESS,   0, 1, u"Process:"},
    {CRecordBrowserDlg::IDC_FACILITY,  1, 0, u"Facility:"},
    {CRecordBrowserDlg::IDC_FROM,      1, 1, u"From:"},
    {CRecordBrowserDlg::IDC_SEVERITY,  2, 0, u"Severity:"},
    {CRecordBrowserDlg::IDC_FROM_NAME, 2, 1, u""},
};
// As in the summary copy, a blank label of the same width lines the name up under From.
constexpr COPY_LINE COPY_SYSLOG[] = {
    {u"Date/time: ", CRecordBrowserDlg::IDC_DATE_TIME},
    {u"Facility:  ", CRecordBrowserDlg::IDC_FACILITY},
    {u"Severity:  ", CRecordBrowserDlg::IDC_SEVERITY},
    {u"Process:   ", CRecordBrowserDlg::IDC_PROCESS},
    {u"From:      ", CRecordBrowserDlg::IDC_FROM},
    {u"           ", CRecordBrowserDlg::IDC_FROM_NAME},
};
// In the order of TEXT_MESSAGE (0) and TEXT_ORIGINAL (1).
constexpr QStringView CHOICES_SYSLOG[] = {u"Message", u"Original Text"};

// All Data and Other share fields and copy lines and differ in dialog id and caption; only
// LAYOUT_SNMP passes true as the last member.
const LAYOUT LAYOUT_ALL{CAllBrowserDlg::IDD, u"All Browser", HEIGHT, FIELDS_SUMMARY, COPY_SUMMARY, {}, false};
const LAYOUT LAYOUT_WINDOWS{CWindowsBrowserDlg::IDD, u"Event Log Browser", HEIGHT, FIELDS_WINDOWS, COPY_WINDOWS,
                            CHOICES_WINDOWS, false};
const LAYOUT LAYOUT_OPENVMS{COpenVMSBrowserDlg::IDD, u"OpenVMS Audit Trail Browser", HEIGHT, FIELDS_OPENVMS,
                            COPY_OPENVMS, {}, false};
// FIELDS_SUMMARY includes the link field, but COtherBrowserDlg::FillFields never sets IDC_LINK.
const LAYOUT LAYOUT_OTHER{COtherBrowserDlg::IDD, u"Other Browser", HEIGHT, FIELDS_SUMMARY, COPY_SUMMARY, {},
                          false};
const LAYOUT LAYOUT_SNMP{CSnmpBrowserDlg::IDD, u"SNMP Trap Browser", HEIGHT_SNMP, FIELDS_SNMP, COPY_SNMP, {},
                         true};
const LAYOUT LAYOUT_SYSLOG{CSyslogBrowserDlg::IDD, u"Syslog Browser", HEIGHT, FIELDS_SYSLOG, COPY_SYSLOG,
                           CHOICES_SYSLOG, false};

// clang-format on

// Every line end as CR LF, as the pane shows texts whose lines end in line feeds; a text that
// already ends its lines in CR LF keeps them as they are.
QString WithCrLf(QString strText)
{
    // Collapsing CR LF first keeps the second replace from turning an existing "\r\n" into
    // "\r\r\n": "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc". A lone CR stays as it is.
    strText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    strText.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return strText;
}

// An All Data or Other text: OpenVMS messages come with line feeds only.
QString SummaryText(const QString& strRecordType, const QString& strText)
{
    // Only the record type "OpenVMS", compared exactly, is converted; the text of every other type
    // is shown as stored.
    return strRecordType == u"OpenVMS" ? WithCrLf(strText) : strText;
}

} // namespace

// ---- All Data -----------------------------------------------------------------------------------

CAllBrowserDlg::CAllBrowserDlg(CAllBrowserOwner* pOwner) : TRecordBrowserDlg(pOwner, LAYOUT_ALL) {}

void CAllBrowserDlg::FillFields()
{
    SetField(IDC_DATE_TIME, m_record.FormatDateTime(m_record.GetTimestamp()));
    SetField(IDC_SEVERITY, m_record.GetSeverity());
    SetField(IDC_TYPE, m_record.GetRecordType());
    SetField(IDC_LINK, m_record.GetRecordLink());
    SetFromLines(m_record.GetReceivedAddress(), m_record.GetReceivedName());
}

std::optional<QString> CAllBrowserDlg::MakeText() const
{
    return SummaryText(m_record.GetRecordType(), m_record.GetRecordText());
}

// ---- Other --------------------------------------------------------------------------------------

COtherBrowserDlg::COtherBrowserDlg(COtherBrowserOwner* pOwner) : TRecordBrowserDlg(pOwner, LAYOUT_OTHER) {}

// The same as CAllBrowserDlg::FillFields, minus the link.
void COtherBrowserDlg::FillFields()
{
    SetField(IDC_DATE_TIME, m_record.FormatDateTime(m_record.GetTimestamp()));
    SetField(IDC_SEVERITY, m_record.GetSeverity());
    SetField(IDC_TYPE, m_record.GetRecordType());
    SetFromLines(m_record.GetReceivedAddress(), m_record.GetReceivedName());
}

std::optional<QString> COtherBrowserDlg::MakeText() const
{
    return SummaryText(m_record.GetRecordType(), m_record.GetRecordText());
}

// ---- Windows ------------------------------------------------------------------------------------

CWindowsBrowserDlg::CWindowsBrowserDlg(CWindowsBrowserOwner* pOwner)
    : TRecordBrowserDlg(pOwner, LAYOUT_WINDOWS)
{
}

// Each listed event type maps to a word; any other value, such as 3 with two bits set, is shown as
// the number "3".
QString CWindowsBrowserDlg::TypeText(int nEventType)
{
    switch (nEventType) {
    case 0:
        return QStringLiteral("Success");
    case 1:
        return QStringLiteral("Error");
    case 2:
        return QStringLiteral("Warning");
    case 4:
        return QStringLiteral("Information");
    case 8:
        return QStringLiteral("Audit success");
    case 16:
        return QStringLiteral("Audit failure");
    default:
        return Format("%d", nEventType);
    }
}

void CWindowsBrowserDlg::FillFields()
{
    // Windows records are dated by GetTimeGenerated, the same time the Windows query kind filters
    // on (FLD_TIME_GENERATED).
    SetField(IDC_DATE_TIME, m_record.FormatDateTime(m_record.GetTimeGenerated()));
    SetField(IDC_TYPE, TypeText(m_record.GetEventType()));
    SetField(IDC_USER, m_record.GetUsername());
    SetField(IDC_COMPUTER, m_record.GetMachineName());
    SetField(IDC_LOGFILE, m_record.GetLogfile());
    SetField(IDC_SOURCE, m_record.GetSourceName());
    SetField(IDC_CATEGORY, m_record.GetEventCategory());
    // Without the facility and severity bits, as the event viewer shows the id.
    SetField(IDC_EVENT_ID, Format("%u", unsigned(m_record.GetEventID()) & 0xFFFFu));
}

// Only the description choice yields text, with its line ends made CR LF; the byte and word
// choices return nothing.
std::optional<QString> CWindowsBrowserDlg::MakeText() const
{
    // The data choices show nothing of their own: the pane keeps what it shows.
    if (GetTextChoice() != TEXT_DESCRIPTION)
        return std::nullopt;
    return WithCrLf(m_record.GetText());
}

// ---- OpenVMS ------------------------------------------------------------------------------------

COpenVMSBrowserDlg::COpenVMSBrowserDlg(COpenVMSBrowserOwner* pOwner)
    : TRecordBrowserDlg(pOwner, LAYOUT_OPENVMS)
{
}

void COpenVMSBrowserDlg::FillFields()
{
    // The record's own timestamp text, not passed through FormatDateTime as the other kinds' times
    // are.
    SetField(IDC_DATE_TIME, m_record.GetTimestampText());
    SetField(IDC_COMPUTER, m_record.GetNodename());
    SetField(IDC_EVENT, m_record.GetEvent());
    SetField(IDC_USER, m_record.GetUsername());
}

// The message, whatever the state of the dialog; this kind has no text choices.
std::optional<QString> COpenVMSBrowserDlg::MakeText() const
{
    return WithCrLf(m_record.GetMessage());
}

// ---- SNMP ---------------------------------------------------------------------------------------

CSnmpBrowserDlg::CSnmpBrowserDlg(CSnmpBrowserOwner* pOwner) : TRecordBrowserDlg(pOwner, LAYOUT_SNMP) {}

void CSnmpBrowserDlg::AppendLine(QString& strText, const QString& strPiece)
{
    // Trimming drops the spaces around each comma-separated piece: " 1.3.6 " becomes "1.3.6\r\n".
    strText += strPiece.trimmed();
    strText += QStringLiteral("\r\n");
}

void CSnmpBrowserDlg::FillFields()
{
    // Dated by the time written, the column that the SNMP query kind filters on.
    SetField(IDC_DATE_TIME, m_record.FormatDateTime(m_record.GetTimeWritten()));
    SetField(IDC_TRAP, m_record.GetTrap());
    SetField(IDC_AGENT, m_record.GetAgentAddress());
    SetField(IDC_COMMUNITY, m_record.GetCommunity());
    SetField(IDC_TIMESTAMP, m_record.GetTimestamp());
    SetField(IDC_SENDER, m_record.GetSenderName());
    SetField(IDC_CONTACT, m_record.GetSenderContact());
    SetField(IDC_LOCATION, m_record.GetSenderLocation());
    SetField(IDC_DESCRIPTION, m_record.GetSenderDescription());
    SetField(IDC_ENTERPRISE, m_record.GetEnterprise());
}

std::optional<QString> CSnmpBrowserDlg::MakeText() const
{
    // The variables' identifiers, strings and values, one per line, the three groups apart.
    QString strText;
    const QString* const apGroups[] = {&m_record.GetVarOid(), &m_record.GetVarString(),
                                       &m_record.GetVarValue()};
    // Each group after the first starts with an extra CR LF, and since every line already ends in
    // one, the groups are parted by a blank line: identifiers "a, b" followed by strings "c" give
    // "a\r\nb\r\n\r\nc\r\n".
    for (size_t i = 0; i < std::size(apGroups); ++i) {
        if (i > 0)
            strText += QStringLiteral("\r\n");
        QStringList astrPieces;
        // Split at commas here; trimming each piece is left to AppendLine.
        CStringEx(*apGroups[i]).Split(u',', astrPieces);
        for (const QString& strPiece : std::as_const(astrPieces))
            AppendLine(strText, strPiece);
    }
    return strText;
}

// ---- Syslog -------------------------------------------------------------------------------------

CSyslogBrowserDlg::CSyslogBrowserDlg(CSyslogBrowserOwner* pOwner) : TRecordBrowserDlg(pOwner, LAYOUT_SYSLOG)
{
}

void CSyslogBrowserDlg::FillFields()
{
    SetField(IDC_DATE_TIME, m_record.FormatDateTime(m_record.GetTimestamp()));
    SetField(IDC_FACILITY, m_record.GetFacilityName());
    SetField(IDC_SEVERITY, m_record.GetSeverityName());
    SetField(IDC_PROCESS, m_record.GetProcess());
    SetFromLines(m_record.GetReceivedAddress(), m_record.GetReceivedName());
}

std::optional<QString> CSyslogBrowserDlg::MakeText() const
{
    // TEXT_ORIGINAL shows the original text and any other choice shows the message; neither goes
    // through WithCrLf.
    return GetTextChoice() == TEXT_ORIGINAL ? m_record.GetOriginal() : m_record.GetMessage();
}
