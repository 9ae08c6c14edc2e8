// The parameters of RegisteredMessage::nMsgApplyQuery, which the report side bar (and the
// system-audit bar) sends to its view: a pick code posted, or a query record sent with the code
// of its kind. These codes are a numbering of their own, not the data-kind numbers.
#pragma once

#include <QString>

class CLogQueryCore;

enum ApplyQueryKind : int
{
    APPLY_QUERY_PICK = 0,
    APPLY_QUERY_SNMP = 1,
    APPLY_QUERY_SYSLOG = 2,
    APPLY_QUERY_WINDOWS = 3,
    APPLY_QUERY_ALL = 4,
    APPLY_QUERY_OPENVMS = 5,
    APPLY_QUERY_OTHER = 6,
    APPLY_QUERY_SYSAUDIT = 7,
};

// The pick codes; 0 and above: the saved query of that index in the list of the view's kind.
enum ApplyQueryPick : int
{
    PICK_DEFAULT_QUERY = -1,
    PICK_EDIT_QUERY = -2,
    PICK_SAVE_QUERY = -3,
    PICK_NEW_QUERY = -5,
    PICK_LAST_6_HOURS = -6,
    PICK_LAST_12_HOURS = -7,
    PICK_LAST_24_HOURS = -8,
    PICK_TODAY = -9,
};

// A pick of the system-audit side bar: one category or one computer.
struct SYSAUDIT_PICK
{
    enum : int
    {
        CATEGORY = 1,
        COMPUTER = 2,
    };
    QString strCategory;
    QString strComputer;
    int nSelector = 0;
};

// The record belongs to the sender and lives until the send returns; the receiver copies what it
// keeps. A posted pick carries no pointer.
struct APPLY_QUERY
{
    int nKind = APPLY_QUERY_PICK;
    int nPick = 0;
    const CLogQueryCore* pQuery = nullptr;
    const SYSAUDIT_PICK* pSysAuditPick = nullptr;
};
