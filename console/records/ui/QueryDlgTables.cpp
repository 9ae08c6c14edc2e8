/*
 * Holds the fixed tables that shape each query dialog, and the helpers that read them. Each
 * QUERY_DLG_KIND ties a query kind to its text filters, its groups of value choices and its anchor
 * rows. FindQueryDlgKind picks the table for a query, and the dialog builds its controls from it.
 * SelectedChoices and StoreChoices carry a choice group between the query and the tick boxes, in
 * both directions, through a text list, a number list or the Windows event-type bits.
 * MaxEntriesRows and ValueListCaption prepare the rows of the maximum box and the caption of a
 * value list.
 */
#include "console/records/ui/QueryDlgTables.h"

#include "Common/Prompter.h"

#include <QLocale>

#include <algorithm>

using namespace QueryDlgId;

// clang-format off
const QUERY_DLG_ROW QUERY_MAX_ENTRIES[14] = {
    {u"10", 10},         {u"25", 25},         {u"50", 50},         {u"100", 100},
    {u"250", 250},       {u"500", 500},       {u"1,000", 1000},    {u"2,500", 2500},
    {u"5,000", 5000},    {u"10,000", 10000},  {u"25,000", 25000},  {u"50,000", 50000},
    {u"100,000", 100000}, {u"250,000", 250000},
};
// The two sort orders, in the order the sort box lists them.
const QUERY_DLG_ROW QUERY_DATE_SORT[2] = {{u"Oldest", QUERY_SORT_OLDEST}, {u"Newest", QUERY_SORT_NEWEST}};

namespace {

// Anchor modes of the dialogs: 0 none, 1 half, 2 all.
const ANCHOR_ITEM ANCHORS_SQL_GROWS[] = {
    {SQL_TEXT, 2, 2, 0, 0}, {SQL_GROUP, 2, 2, 0, 0},
    {NOTE_PICTURE, 0, 0, 0, 2}, {NOTE, 0, 0, 0, 2},
    {IDOK, 0, 0, 0, 2}, {APPLY, 0, 0, 0, 2}, {COPY_SQL, 0, 0, 0, 2}, {IDCANCEL, 0, 0, 0, 2},
};

// ---- All Data ----------------------------------------------------------------------------------

const QUERY_DLG_FILTER FILTERS_ALL[] = {
    {1080, u"Fr&om:",       1074, 1120, u"ReceivedName"},
    {1024, u"Record text:", 1025, 1121, u"RecordText", true},
};
// The two audit boxes are captioned in lower case but select the texts that the rows hold.
const QUERY_DLG_CHOICE SEVERITIES_ALL[] = {
    {1032, u"Information", 0}, {1033, u"Success", 0}, {1034, u"Warning", 0}, {1035, u"Error", 0},
    {1036, u"Audit success", 0, u"Audit Success"}, {1108, u"Audit failure", 0, u"Audit Failure"},
};
// Stored into text list 1 of the All Data query, compared by these captions.
const QUERY_DLG_CHOICE RECORD_TYPES_ALL[] = {
    {1156, u"SNMP", 0}, {1157, u"Syslog", 0}, {1158, u"Windows", 0},
};
// Both groups write text lists: list 0 for the severities and list 1 for the record types.
const QUERY_DLG_CHOICES CHOICES_ALL[] = {
    {u"Severity ", 0, QueryChoicePlace::BesideFields, QueryChoiceTarget::TextList, 0, SEVERITIES_ALL},
    {u"Record Type", 0, QueryChoicePlace::BesideFields, QueryChoiceTarget::TextList, 1, RECORD_TYPES_ALL},
};

// ---- OpenVMS -----------------------------------------------------------------------------------

const QUERY_DLG_FILTER FILTERS_OPENVMS[] = {
    {1080, u"Fr&om:",     1074, 1120, u"ReceivedName"},
    {1185, u"&Nodename:", 1184, 1121, u"Nodename"},
    {1021, u"&Username:", 1003, 1122, u"Username"},
    {1024, u"Message:",   1025, 1123, u"Message", true},
};
// Builds one choice per OpenVMS message type, in the order of OPENVMS_MESSAGE_TYPES. Each choice
// has id 0, the type's text as caption and its code as value, so the group writes codes into
// number list 0.
std::vector<QUERY_DLG_CHOICE> MessageTypeChoices()
{
    std::vector<QUERY_DLG_CHOICE> choices;
    for (const OPENVMS_MESSAGE_TYPE& type : OPENVMS_MESSAGE_TYPES)
        choices.push_back({0, type.strText, type.nCode});
    return choices;
}
// Filled once, during static initialization, before any dialog can read CHOICES_OPENVMS.
const std::vector<QUERY_DLG_CHOICE> MESSAGE_TYPES_OPENVMS = MessageTypeChoices();
const QUERY_DLG_CHOICES CHOICES_OPENVMS[] = {
    {u"Message types", 1075, QueryChoicePlace::BelowGroups, QueryChoiceTarget::NumberList, 0, MESSAGE_TYPES_OPENVMS},
};
// The message types share the growth in height with the SQL preview.
const ANCHOR_ITEM ANCHORS_OPENVMS[] = {
    {1075, 2, 1, 0, 0},
    {SQL_TEXT, 2, 1, 0, 1}, {SQL_GROUP, 2, 1, 0, 1},
    {NOTE_PICTURE, 0, 0, 0, 2}, {NOTE, 0, 0, 0, 2},
    {IDOK, 0, 0, 0, 2}, {APPLY, 0, 0, 0, 2}, {COPY_SQL, 0, 0, 0, 2}, {IDCANCEL, 0, 0, 0, 2},
};

// ---- SNMP traps --------------------------------------------------------------------------------

const QUERY_DLG_FILTER FILTERS_SNMP[] = {
    {1090, u"A&gent:",       1098, 1120, u"AgentAddress"},
    {1105, u"Comm&unity:",   1106, 1121, u"Community"},
    {1107, u"Tra&p",         1108, 1122, u"Trap"},
    {1091, u"&Sender:",      1099, 1123, u"SenderName"},
    {1092, u"Co&ntact",      1100, 1124, u"SenderContact"},
    {1093, u"L&ocation",     1101, 1125, u"SenderLocation"},
    {1094, u"&Description",  1102, 1126, u"SenderDescription"},
    {1095, u"Enterprise:",   1103, 1127, u"Enterprise"},
    {1096, u"Data: OID:",    1104, 1128, u"VarOid", true},
    {1030, u"Data: String:", 1031, 1129, u"VarString", true},
    {1097, u"Data: Value:",  1007, 1130, u"VarValue"},
};

// ---- Syslog ------------------------------------------------------------------------------------

const QUERY_DLG_FILTER FILTERS_SYSLOG[] = {
    {1080, u"Fr&om:",     1074, 1123, u"ReceivedName"},
    {1078, u"&Hostname:", 1073, 1120, u"Hostname"},
    {1079, u"&Process:",  1077, 1121, u"Process"},
    {1024, u"Message:",   1025, 1122, u"Message", true},
};
// The facility codes of the protocol. Codes 10 and 15 carry the same meaning as 4 and 9, but a
// sender chooses them on purpose, so each has an item of its own: a query that names only 10
// shows it ticked and keeps it.
const QUERY_DLG_CHOICE FACILITIES_SYSLOG[] = {
    {0, u"Kernel", 0},                       {0, u"User-level", 1},
    {0, u"Mail system", 2},                  {0, u"System daemons", 3},
    {0, u"Security/authorization", 4},       {0, u"Internal syslogd", 5},
    {0, u"Line printer subsystem", 6},       {0, u"Network news subsystem", 7},
    {0, u"UUCP subsystem", 8},               {0, u"Clock daemon", 9},
    {0, u"Security/authorization (10)", 10}, {0, u"FTP daemon", 11},
    {0, u"NTP subsystem", 12},               {0, u"Log audit", 13},
    {0, u"Log alert", 14},                   {0, u"Clock daemon (15)", 15},
    {0, u"Local 0", 16}, {0, u"Local 1", 17}, {0, u"Local 2", 18}, {0, u"Local 3", 19},
    {0, u"Local 4", 20}, {0, u"Local 5", 21}, {0, u"Local 6", 22}, {0, u"Local 7", 23},
};
// The severity codes of the syslog protocol, 0 being the most severe; they are stored as numbers
// in list 1.
const QUERY_DLG_CHOICE SEVERITIES_SYSLOG[] = {
    {0, u"Emergency", 0}, {0, u"Alert", 1},  {0, u"Critical", 2},    {0, u"Error", 3},
    {0, u"Warning", 4},   {0, u"Notice", 5}, {0, u"Information", 6}, {0, u"Debug", 7},
};
// Both groups sit below the General group and store number codes, facilities in list 0 and
// severities in list 1.
const QUERY_DLG_CHOICES CHOICES_SYSLOG[] = {
    {u"Facilities", 1076, QueryChoicePlace::BelowGroups, QueryChoiceTarget::NumberList, 0, FACILITIES_SYSLOG},
    {u"Severities", 1075, QueryChoicePlace::BelowGroups, QueryChoiceTarget::NumberList, 1, SEVERITIES_SYSLOG},
};
// The facilities (left) and the severities (right) share the growth in width.
const ANCHOR_ITEM ANCHORS_SYSLOG[] = {
    {1075, 1, 0, 1, 0}, {1076, 1, 0, 0, 0},
    {SQL_TEXT, 2, 2, 0, 0}, {SQL_GROUP, 2, 2, 0, 0},
    {NOTE_PICTURE, 0, 0, 0, 2}, {NOTE, 0, 0, 0, 2},
    {IDOK, 0, 0, 0, 2}, {APPLY, 0, 0, 0, 2}, {COPY_SQL, 0, 0, 0, 2}, {IDCANCEL, 0, 0, 0, 2},
};

// ---- Windows -----------------------------------------------------------------------------------

const QUERY_DLG_FILTER FILTERS_WINDOWS[] = {
    {1019, u"Com&puter:", 1027, 1120, u"MachineName"},
    {1020, u"&Source:",   1002, 1121, u"SourceName"},
    {1021, u"&Username:", 1003, 1122, u"Username"},
    {1022, u"L&ogfile:",  1004, 1123, u"Logfile"},
    {1023, u"Event ID:",  1005, 1124, u"EventID"},
    {1030, u"Category:",  1006, 1125, u"EventCategory"},
    {1024, u"Text:",      1025, 1126, u"Text", true},
};
// The event types of the Windows event log.
const QUERY_DLG_CHOICE EVENT_TYPES_WINDOWS[] = {
    {1032, u"&Information", 4}, {1033, u"&Warning", 2},       {1034, u"&Error", 1},
    {1035, u"Audit success", 8}, {1036, u"Audit failure", 16},
};
// The ticked event types are OR-ed into one bit mask on the Windows query, not kept as a list.
const QUERY_DLG_CHOICES CHOICES_WINDOWS[] = {
    {u"Event Types", 0, QueryChoicePlace::BesideFields, QueryChoiceTarget::EventTypeBits, 0, EVENT_TYPES_WINDOWS},
};

} // namespace

const QUERY_DLG_KIND QUERY_DLG_ALL = {&QUERY_KIND_ALL, 357, u"All Query", true, false, 0,
                                      FILTERS_ALL, CHOICES_ALL, ANCHORS_SQL_GROWS};
const QUERY_DLG_KIND QUERY_DLG_OPENVMS = {&QUERY_KIND_OPENVMS, 363, u"OpenVMS Query", false, true, 0,
                                          FILTERS_OPENVMS, CHOICES_OPENVMS, ANCHORS_OPENVMS};
// SNMP traps have no choice groups, so the dialog shows only the text filters and the General
// group.
const QUERY_DLG_KIND QUERY_DLG_SNMP = {&QUERY_KIND_SNMP, 353, u"SNMP Trap Query", false, true, 0,
                                       FILTERS_SNMP, {}, ANCHORS_SQL_GROWS};
const QUERY_DLG_KIND QUERY_DLG_SYSLOG = {&QUERY_KIND_SYSLOG, 350, u"Syslog Query", true, true, 0,
                                         FILTERS_SYSLOG, CHOICES_SYSLOG, ANCHORS_SYSLOG};
const QUERY_DLG_KIND QUERY_DLG_WINDOWS = {&QUERY_KIND_WINDOWS, 152, u"Windows Query", true, true, 128,
                                          FILTERS_WINDOWS, CHOICES_WINDOWS, ANCHORS_SQL_GROWS};
// clang-format on

std::vector<QUERY_DLG_ROW> MaxEntriesRows(unsigned nStored, std::vector<QString>& astrTexts)
{
    // Always starts from all 14 fixed rows; at most one extra row is added.
    std::vector<QUERY_DLG_ROW> rows(std::begin(QUERY_MAX_ENTRIES), std::end(QUERY_MAX_ENTRIES));
    // 0 means no stored maximum, so the fixed rows are enough.
    if (nStored == 0)
        return rows;
    // The rows ascend, so the first row at or above nStored is where the value belongs.
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [&](const QUERY_DLG_ROW& row) { return row.nData >= nStored; });
    // A stored value that is already in the table adds nothing: 1000 finds the "1,000" row and the
    // 14 rows come back unchanged.
    if (it != rows.end() && it->nData == nStored)
        return rows;
    // Written as the fixed rows are: digits grouped by commas, whatever the user's locale.
    QLocale c(QLocale::C);
    // The C locale omits group separators by default; clearing the options turns them back on, so
    // 3000 is written "3,000".
    c.setNumberOptions({});
    astrTexts.push_back(c.toString(qulonglong(nStored)));
    // Inserts before the first larger row: 3000 goes before "5,000", giving 15 rows. When no row
    // is larger, for example 300000, it goes at the end.
    rows.insert(it, {astrTexts.back(), nStored});
    return rows;
}

// Turns a tick-box caption into a value-list caption by dropping every '&' and ':'. For example,
// "Fr&om:" becomes "From" and "Data: OID:" becomes "Data OID".
QString ValueListCaption(QStringView strTickCaption)
{
    QString strCaption = strTickCaption.toString();
    strCaption.remove(u'&');
    strCaption.remove(u':');
    return strCaption;
}

const QUERY_DLG_KIND* FindQueryDlgKind(const QUERY_KIND& queryKind)
{
    for (const QUERY_DLG_KIND* pKind :
         {&QUERY_DLG_ALL, &QUERY_DLG_OPENVMS, &QUERY_DLG_SNMP, &QUERY_DLG_SYSLOG, &QUERY_DLG_WINDOWS}) {
        // Matches by address, so only the QUERY_KIND objects these tables point to are found.
        if (pKind->pQueryKind == &queryKind)
            return pKind;
    }
    // A query kind with no table here (Other) has no dialog.
    return nullptr;
}

int QueryFilterIndex(const QUERY_KIND& queryKind, QStringView strField)
{
    for (size_t i = 0; i < queryKind.filters.size(); ++i) {
        // Exact, case-sensitive match; the first filter with that field name wins.
        if (queryKind.filters[i].strField == strField)
            return int(i);
    }
    // -1 when the query kind has no filter for the field.
    return -1;
}

namespace {

// Only the Windows query has event types.
unsigned EventTypesOf(const CLogQueryCore& query)
{
    const auto* pWindows = dynamic_cast<const CLogQueryWindows*>(&query);
    // Any other class yields 0, so no event-type box shows as ticked.
    return pWindows ? const_cast<CLogQueryWindows*>(pWindows)->GetEventTypes() : 0;
}

} // namespace

// Returns one flag per choice, in table order, telling whether the query already selects that
// value; an empty list or mask yields all false.
std::vector<bool> SelectedChoices(const QUERY_DLG_CHOICES& choices, const CLogQueryCore& query)
{
    std::vector<bool> abSelected;
    for (const QUERY_DLG_CHOICE& choice : choices.values) {
        switch (choices.target) {
        case QueryChoiceTarget::TextList:
            abSelected.push_back(
                query.TextList(choices.nList).contains(choice.StoredText().toString(), Qt::CaseInsensitive));
            break;
        case QueryChoiceTarget::NumberList:
            abSelected.push_back(query.NumberList(choices.nList).contains(choice.nValue));
            break;
        case QueryChoiceTarget::EventTypeBits:
            // Tests the choice's bit in the mask: with event types 6, Information (4) and Warning
            // (2) are ticked and Error (1) is not.
            abSelected.push_back((EventTypesOf(query) & choice.nValue) != 0);
            break;
        }
    }
    return abSelected;
}

// Replaces the group's whole target with the ticked choices, in the order of apTicked; with none
// ticked, the list becomes empty or the mask 0. Values that the group does not show do not
// survive.
void StoreChoices(const QUERY_DLG_CHOICES& choices, const std::vector<const QUERY_DLG_CHOICE*>& apTicked,
                  CLogQueryCore& query)
{
    switch (choices.target) {
    case QueryChoiceTarget::TextList: {
        QStringList astrTexts;
        for (const QUERY_DLG_CHOICE* pChoice : apTicked)
            astrTexts.append(pChoice->StoredText().toString());
        query.TextList(choices.nList) = astrTexts;
        break;
    }
    case QueryChoiceTarget::NumberList: {
        CUIntArray anCodes;
        for (const QUERY_DLG_CHOICE* pChoice : apTicked)
            anCodes.append(pChoice->nValue);
        query.NumberList(choices.nList) = anCodes;
        break;
    }
    case QueryChoiceTarget::EventTypeBits: {
        unsigned nBits = 0;
        for (const QUERY_DLG_CHOICE* pChoice : apTicked)
            nBits |= pChoice->nValue;
        // On any query other than a Windows query, nothing is stored.
        if (auto* pWindows = dynamic_cast<CLogQueryWindows*>(&query))
            pWindows->SetEventTypes(nBits);
        break;
    }
    }
}
