// The audit policy of a computer of the host model, in place of the Local Security Authority's
// audit-events information: whether the computer audits at all, and for each of the nine audit
// categories whether it audits successes, failures, both or neither.
//
// The policy is the text file "auditpolicy.txt" in the computer's folder (UTF-8, one setting a
// line, "#" begins a comment line):
//
//     auditing<TAB>on                      (or off)
//     system<TAB>success
//     logon<TAB>success,failure
//     object_access<TAB>none               (one line for each of the nine categories below)
//
// The file is read strictly: every category once, "auditing" once, nothing else; anything else
// is ERROR_INVALID_DATA. A computer without the file has the default policy: auditing off,
// nothing audited. Who may view or set the policy follows the file's permission bits (for a
// missing file, the folder's), read as an access list for root too: ERROR_ACCESS_DENIED
// otherwise. A change replaces the whole file through a temporary file and a rename.
//
// What the computer does with its policy is not modelled here: nothing is audited by it and
// nothing halts (Crash on Audit Fail is a value of the computer's registry and stays one).
#pragma once

#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QString>

#include <array>

// Access rights of an opened policy.
enum : DWORD
{
    POLICY_VIEW_AUDIT_INFORMATION = 0x00000002,
    POLICY_SET_AUDIT_REQUIREMENTS = 0x00000100,
};

// Option words of a category: what a query gives (SUCCESS, FAILURE, both or 0), and what a
// change asks for. UNCHANGED leaves the category as it is; NONE clears it first, so that NONE
// with SUCCESS and FAILURE sets it exactly (5, 6, 7); SUCCESS or FAILURE alone add to it.
enum : DWORD
{
    POLICY_AUDIT_EVENT_UNCHANGED = 0x0,
    POLICY_AUDIT_EVENT_SUCCESS = 0x1,
    POLICY_AUDIT_EVENT_FAILURE = 0x2,
    POLICY_AUDIT_EVENT_NONE = 0x4,
};

// The audit categories, numbered as the policy numbers them.
enum POLICY_AUDIT_EVENT_TYPE : int
{
    AuditCategorySystem = 0,
    AuditCategoryLogon,
    AuditCategoryObjectAccess,
    AuditCategoryPrivilegeUse,
    AuditCategoryDetailedTracking,
    AuditCategoryPolicyChange,
    AuditCategoryAccountManagement,
    AuditCategoryDirectoryServiceAccess,
    AuditCategoryAccountLogon,
};
inline constexpr int AUDIT_CATEGORY_COUNT = 9;

struct POLICY_AUDIT_EVENTS_INFO
{
    BOOL bAuditingMode = FALSE;
    // Per category: POLICY_AUDIT_EVENT_SUCCESS and POLICY_AUDIT_EVENT_FAILURE, or 0.
    std::array<DWORD, AUDIT_CATEGORY_COUNT> adwOptions{};
};

class CAuditPolicy
{
public:
    // Opens the policy of a computer (the local one for an empty name) for the rights asked:
    // ERROR_INVALID_COMPUTERNAME, ERROR_BAD_NETPATH (no such computer), ERROR_ACCESS_DENIED.
    DWORD Open(const QString& strComputer, DWORD nAccess);
    void Close();
    bool IsOpen() const { return !m_strFile.isEmpty(); }

    // Needs POLICY_VIEW_AUDIT_INFORMATION; ERROR_INVALID_DATA for a damaged file.
    DWORD Query(POLICY_AUDIT_EVENTS_INFO& info) const;
    // Needs POLICY_SET_AUDIT_REQUIREMENTS. Sets the auditing mode and applies one option word per
    // category (count 9); ERROR_INVALID_PARAMETER for another count or a word with other bits.
    // A damaged file is not replaced: ERROR_INVALID_DATA.
    DWORD Set(BOOL bAuditingMode, const DWORD* pdwOptions, int nCount);

    // The file of a computer's policy; empty for a name that is no computer of the host model.
    static QString FilePath(const QString& strComputer);
    // The names of the categories as the file writes them ("system", "logon", ...).
    static QString CategoryKey(int nCategory);
    // The file's text for a policy, and a policy from a text (ERROR_INVALID_DATA).
    static QByteArray ToText(const POLICY_AUDIT_EVENTS_INFO& info);
    static DWORD FromText(const QByteArray& text, POLICY_AUDIT_EVENTS_INFO& info);

private:
    QString m_strFile;
    DWORD m_nAccess = 0;
};
