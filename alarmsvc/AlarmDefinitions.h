// Alarm definitions: which alarm records of one class raise an alarm (criteria), how many matches
// in how many seconds it takes (threshold), how long the definition then stays quiet (repeat
// interval) and what is done (actions). The alarm-editing program writes them to the keyed-line
// file "TarvexAlarmDefinitions.txt" in the service's data folder; the service only reads it.
//
// The four fixed tables give classes, fields, operators and actions their numbers and names.
#pragma once

#include "Common/AlarmClass.h"
#include "Common/KeyedLineFile.h"
#include "alarmsvc/AlarmMatching.h"
#include "platform/win32/Win32Types.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

struct ALARM_ACTION_SETTINGS;

// Criterion operators.
enum AlarmOperator : unsigned
{
    ALARM_OP_TEXT_CONTAINS = 0,
    ALARM_OP_TEXT_EXACT = 1,
    ALARM_OP_TEXT_NOT_CONTAINS = 2,
    ALARM_OP_NUMBER_EQUAL = 3,
    ALARM_OP_NUMBER_NOT_EQUAL = 4,
    ALARM_OP_NUMBER_LESS = 5,
    ALARM_OP_NUMBER_LESS_EQUAL = 6,
    ALARM_OP_NUMBER_GREATER = 7,
    ALARM_OP_NUMBER_GREATER_EQUAL = 8,
};

struct ALARM_CLASS_ROW
{
    int nClass;
    QStringView strName;
};

struct ALARM_FIELD_ROW
{
    int nClass;
    unsigned nFieldId;
    QStringView strColumn;  // the name under which the alarm message carries the value
    QStringView strDisplay; // what people see
};

struct ALARM_OPERATOR_ROW
{
    unsigned nOperator;
    QStringView strName;
    bool bAllAlternatives; // every alternative must hold, rather than one of them
};

struct ALARM_ACTION_ROW
{
    unsigned nAction;
    QStringView strName;
};

inline constexpr ALARM_CLASS_ROW ALARM_CLASS_TABLE[] = {
    {ALARM_CLASS_ALL, ALARM_CLASS_NAME_ALL},         {ALARM_CLASS_OPENVMS, ALARM_CLASS_NAME_OPENVMS},
    {ALARM_CLASS_SNMP, ALARM_CLASS_NAME_SNMP},       {ALARM_CLASS_SYSLOG, ALARM_CLASS_NAME_SYSLOG},
    {ALARM_CLASS_WINDOWS, ALARM_CLASS_NAME_WINDOWS},
};

// Field ids are unique: the class number + 1 in the hundreds digit. Column names repeat.
inline constexpr ALARM_FIELD_ROW ALARM_FIELD_TABLE[] = {
    {ALARM_CLASS_WINDOWS, 101, u"FLD_RECEIVED_ADDRESS", u"From (Address)"},
    {ALARM_CLASS_WINDOWS, 102, u"FLD_RECEIVED_NAME", u"From"},
    {ALARM_CLASS_WINDOWS, 103, u"FLD_MACHINE_NAME", u"Computer"},
    {ALARM_CLASS_WINDOWS, 104, u"FLD_ARCHIVED", u"Archived"},
    {ALARM_CLASS_WINDOWS, 105, u"FLD_LOGFILE", u"Logfile"},
    {ALARM_CLASS_WINDOWS, 106, u"FLD_EVENT_ID", u"ID"},
    {ALARM_CLASS_WINDOWS, 107, u"FLD_EVENT_TYPE", u"Type"},
    {ALARM_CLASS_WINDOWS, 108, u"FLD_EVENT_CATEGORY", u"Category"},
    {ALARM_CLASS_WINDOWS, 109, u"FLD_SOURCE_NAME", u"Source"},
    {ALARM_CLASS_WINDOWS, 110, u"FLD_HOST_COMPUTER_NAME", u"Agent Name"},
    {ALARM_CLASS_WINDOWS, 111, u"FLD_HOST_DESCRIPTION", u"Agent Description"},
    {ALARM_CLASS_WINDOWS, 112, u"FLD_USERNAME", u"User"},
    {ALARM_CLASS_WINDOWS, 113, u"FLD_TEXT", u"Text"},
    {ALARM_CLASS_SYSLOG, 201, u"FLD_MESSAGE", u"Message"},
    {ALARM_CLASS_SYSLOG, 202, u"FLD_PROCESS", u"Process"},
    {ALARM_CLASS_SYSLOG, 203, u"FLD_ORIGINAL", u"Original"},
    {ALARM_CLASS_SYSLOG, 204, u"FLD_TIMESTAMP", u"Timestamp"},
    {ALARM_CLASS_SYSLOG, 205, u"FLD_TIME_WRITTEN", u"Archived"},
    {ALARM_CLASS_SYSLOG, 206, u"FLD_RECEIVED_ADDRESS", u"From (Address)"},
    {ALARM_CLASS_SYSLOG, 207, u"FLD_RECEIVED_NAME", u"From"},
    {ALARM_CLASS_SYSLOG, 208, u"FLD_HOSTNAME", u"Hostname"},
    {ALARM_CLASS_SYSLOG, 209, u"FLD_FACILITY", u"Facility"},
    {ALARM_CLASS_SYSLOG, 210, u"FLD_SEVERITY", u"Severity"},
    {ALARM_CLASS_SNMP, 301, u"FLD_RECEIVED_ADDRESS", u"From (Address)"},
    {ALARM_CLASS_SNMP, 302, u"FLD_RECEIVED_NAME", u"From"},
    {ALARM_CLASS_SNMP, 303, u"FLD_TIMESTAMP", u"Timestamp"},
    {ALARM_CLASS_SNMP, 304, u"FLD_TRAP", u"Trap"},
    {ALARM_CLASS_SNMP, 305, u"FLD_COMMUNITY", u"Community"},
    {ALARM_CLASS_SNMP, 306, u"FLD_ENTERPRISE", u"Enterprise"},
    {ALARM_CLASS_SNMP, 307, u"FLD_AGENT_ADDRESS", u"Agent"},
    {ALARM_CLASS_SNMP, 308, u"FLD_SENDER_NAME", u"Sender"},
    {ALARM_CLASS_SNMP, 309, u"FLD_SENDER_DESCRIPTION", u"Description"},
    {ALARM_CLASS_SNMP, 310, u"FLD_SENDER_CONTACT", u"Contact"},
    {ALARM_CLASS_SNMP, 311, u"FLD_SENDER_LOCATION", u"Location"},
    {ALARM_CLASS_SNMP, 312, u"FLD_VAR_OID", u"Data: OID"},
    {ALARM_CLASS_SNMP, 313, u"FLD_VAR_STRING", u"Data: String"},
    {ALARM_CLASS_SNMP, 314, u"FLD_VAR_VALUE", u"Data: Value"},
    {ALARM_CLASS_ALL, 401, u"FLD_PRIME_KEY", u"Prime Key"},
    {ALARM_CLASS_ALL, 402, u"FLD_RECEIVED_ADDRESS", u"From (Address)"},
    {ALARM_CLASS_ALL, 403, u"FLD_RECEIVED_NAME", u"From"},
    {ALARM_CLASS_ALL, 404, u"FLD_FLAGS", u"Internal Flags"},
    {ALARM_CLASS_ALL, 405, u"FLD_READ", u"Read"},
    {ALARM_CLASS_ALL, 406, u"FLD_TIMESTAMP", u"Timestamp"},
    {ALARM_CLASS_ALL, 407, u"FLD_SEVERITY", u"Severity"},
    {ALARM_CLASS_ALL, 408, u"FLD_RECORD_TYPE", u"Record Type"},
    {ALARM_CLASS_ALL, 409, u"FLD_RECORD_LINK", u"Database Link"},
    {ALARM_CLASS_ALL, 410, u"FLD_RECORD_TEXT", u"Text"},
    {ALARM_CLASS_OPENVMS, 501, u"FLD_RECEIVED_ADDR", u"From (Address)"},
    {ALARM_CLASS_OPENVMS, 502, u"FLD_RECEIVED_NAME", u"From"},
    {ALARM_CLASS_OPENVMS, 503, u"FLD_TIMESTAMP", u"Timestamp"},
    {ALARM_CLASS_OPENVMS, 504, u"FLD_NODENAME", u"Nodename"},
    {ALARM_CLASS_OPENVMS, 505, u"FLD_TYPE", u"Type"},
    {ALARM_CLASS_OPENVMS, 506, u"FLD_SUBTYPE", u"Subtype"},
    {ALARM_CLASS_OPENVMS, 507, u"FLD_EVENT", u"Event"},
    {ALARM_CLASS_OPENVMS, 508, u"FLD_INFORMATION", u"Information"},
    {ALARM_CLASS_OPENVMS, 509, u"FLD_USERNAME", u"Username"},
    {ALARM_CLASS_OPENVMS, 510, u"FLD_MESSAGE", u"Message"},
};

inline constexpr ALARM_OPERATOR_ROW ALARM_OPERATOR_TABLE[] = {
    {0, u"Text contains", false},
    {1, u"Text exact", false},
    {2, u"Text does not contain", true},
    {3, u"Number equal to (=)", false},
    {4, u"Number not equal to (!=)", true},
    {5, u"Number less than (<)", false},
    {6, u"Number less than or equal to (<=)", false},
    {7, u"Number greater than (>)", false},
    {8, u"Number greater than or equal to (>=)", false},
};

inline constexpr ALARM_ACTION_ROW ALARM_ACTION_TABLE[] = {
    {0, u"E-Mail"}, {1, u"SMS"}, {2, u"Sound"}, {3, u"Net Send"}, {4, u"Speech"}, {5, u"Script"},
};

// "Unknown" for a class that is not in the table.
QString GetAlarmClassName(int nClass);
// The id of the first row, in table order, with exactly this column name; 0 when none.
unsigned LookupFieldIdByColumn(const QString& strColumn);
// The display name of the row with this class and column; "" when none.
QString GetFieldDisplayNameByColumn(int nClass, const QString& strColumn);
// "" for an id, operator or action that is not in its table.
QString GetFieldColumnName(unsigned nFieldId);
QString GetFieldDisplayName(unsigned nFieldId);
QString GetOperatorName(unsigned nOperator);
QString GetActionName(unsigned nAction);

class CAlarmDefinition
{
public:
    CAlarmDefinition() { Clear(); }
    CAlarmDefinition(const CAlarmDefinition&) = delete;
    CAlarmDefinition& operator=(const CAlarmDefinition&) = delete;

    // Active, every number 0, texts and lists empty; the match times stay as they are.
    void Clear();
    // Everything but the match times.
    void Copy(const CAlarmDefinition& other);

    // Matching (AlarmMatching.cpp). TRUE when the record's fields satisfy the criteria: every
    // criterion whose field the record carries holds, and at least one was tested. astrMatched
    // gets one line per satisfied criterion; strResult "Alarm", "No criteria tested" or the
    // first failing comparison.
    BOOL TestCriteria(const QStringList& astrFields, const QStringList& astrValues, QStringList& astrMatched,
                      QString& strResult) const;
    // The same for a record whose field names have been looked up already, as the worker tests
    // every record against many definitions; no result text, and no trace text made that the
    // trace filter drops.
    BOOL TestCriteria(const CAlarmFieldList& fields, QStringList& astrMatched) const;
    // The criteria parsed, in list order: when the definition is added to a list (so once per load
    // of the file), and again only when the criteria texts have changed since.
    const std::vector<CAlarmCriterion>& GetCriteria() const;
    // The threshold, when the count is not 0: records a match now, keeping the last count
    // matches; reached when they lie within the threshold seconds, and then the matches are
    // forgotten so the next alarm needs as many new ones. Without a threshold: nothing, and
    // always reached.
    void AddMatchTime();
    BOOL IsThresholdReached();
    // The repeat guard: TRUE when the repeat interval has passed since the last alarm.
    BOOL CanRepeat() const;
    void SetLastAlarmTime();

    // The actions (AlarmActions.cpp), in list order, for one record: its FROM and TIME texts, its
    // field names and values, and the criteria lines that matched. Each action's block of lines
    // is appended to astrOutput and written to the service log. A failing action does not stop
    // the ones after it. The first form takes the settings from the configuration file.
    void RunActions(const QString& strFrom, const QString& strTime, const QStringList& astrFields,
                    const QStringList& astrValues, const QStringList& astrMatched,
                    QStringList& astrOutput) const;
    void RunActions(const QString& strFrom, const QString& strTime, const QStringList& astrFields,
                    const QStringList& astrValues, const QStringList& astrMatched, QStringList& astrOutput,
                    const ALARM_ACTION_SETTINGS& settings) const;
    // Whether an action does something outside the service (mail, SMS, sound, network message,
    // speech, script), which may take a while; an action without a known number only writes
    // its lines.
    bool HasOutsideActions() const;

    BOOL m_bActive = TRUE;
    unsigned m_nRepeatInterval = 0; // seconds
    int m_nClass = ALARM_CLASS_WINDOWS;
    // Keys 101 and 102: read, copied and written back; the service uses them for nothing else.
    unsigned m_nExtra1 = 0;
    unsigned m_nExtra2 = 0;
    unsigned m_nThresholdCount = 0;
    unsigned m_nThresholdSeconds = 0;
    std::time_t m_tLastAlarm = 0; // not in the file
    QString m_strTitle;
    QString m_strDescription;
    // Keys 108 and 109, stored with each alarm as its assignee and priority.
    QString m_strAssignee;
    QString m_strPriority;
    QStringList m_astrActions;         // "<action number>:<parameter>"
    QStringList m_astrCriteria;        // "<field id>:<operator number>:<value>"
    QList<std::time_t> m_atMatchTimes; // not in the file

private:
    BOOL TestFields(const CAlarmFieldList& fields, QStringList& astrMatched, QString* pstrResult) const;

    // The texts that m_criteria was parsed from: sharing the data of m_astrCriteria until that
    // changes, so that the check costs nothing while it does not.
    mutable QStringList m_astrParsedCriteria;
    mutable std::vector<CAlarmCriterion> m_criteria;
    // The columns that the parsed criteria name, one bit per column key.
    mutable std::uint64_t m_nColumnMask = 0;
};

class CAlarmDefinitions : public CKeyedLineFile
{
public:
    CAlarmDefinitions() = default;
    ~CAlarmDefinitions() override { RemoveAll(); }
    CAlarmDefinitions(const CAlarmDefinitions&) = delete;
    CAlarmDefinitions& operator=(const CAlarmDefinitions&) = delete;

    // The line that ends a definition.
    static constexpr QStringView DEFINITION_END = u"@EOR@";
    static constexpr QStringView FILE_NAME = u"TarvexAlarmDefinitions.txt";
    // The definitions file in the service's data folder.
    static QString DefaultPath();

    // Reads the definitions file. A missing, unreadable or comment-only file, and one that
    // untrusted accounts could change (refused with a service-log line), leave the list as it is.
    BOOL Load();
    BOOL LoadFile(const QString& strPath);
    // Replaces the list by the definitions in the lines; no lines at all change nothing.
    void Parse(const QStringList& astrLines);
    // Appends the key lines of every definition, each definition ended by "@EOR@".
    void Format(QStringList& astrLines) const;

    // Takes ownership; gives the index.
    int Add(std::unique_ptr<CAlarmDefinition> pDefinition);
    void RemoveAll();
    int GetCount() const { return static_cast<int>(m_definitions.size()); }
    CAlarmDefinition* GetAt(int nIndex) const { return m_definitions.at(static_cast<size_t>(nIndex)).get(); }

private:
    static void SetMember(CAlarmDefinition& definition, int nKey, const QString& strValue);

    std::vector<std::unique_ptr<CAlarmDefinition>> m_definitions;
};
