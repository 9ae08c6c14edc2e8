// Which computers of the domain the collector service polls: "PollOption" and "PollList" of the
// console's product key, which the collector reads. The list holds the computers' names as the
// domain enumeration gives them ("\\PC1"), joined with "@".
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>

#include <optional>

class CRegistry;

enum : DWORD
{
    POLL_ALL_MEMBERS = 0,
    POLL_SELECTED_ONLY = 1,
    POLL_LOCAL_ONLY = 2,
};

class CPollMembers
{
public:
    explicit CPollMembers(CRegistry* pRegistry);

    // The stored option; a value the collector does not know reads as the default, local only.
    DWORD GetOption() const;
    QStringList GetList() const;

    // Why the choice cannot be saved (selected computers only, and none checked), or nothing.
    static std::optional<QString> CheckSelection(DWORD nOption, const QStringList& astrChecked);
    // Writes "PollOption", then "PollList" (the checked names in list order, empty when none is
    // checked). FALSE when the choice is refused (nothing written) or the store refused a write.
    BOOL Save(DWORD nOption, const QStringList& astrChecked);

    static QStringList SplitList(const QString& strList);
    static QString JoinList(const QStringList& astrNames);

private:
    CRegistry* m_pRegistry;
};
