/*
 * Decides what a check-box click does from the check mode and the box's state before and after the
 * click, and parses column specs of the form heading,width,alignment separated by semicolons into
 * COLUMN_SPEC entries, reading each number with LeadingInt.
 */
#include "console/ui/ReportListRules.h"

#include <QStringList>

#include <limits>

CHECK_CLICK_ACTION CheckClickRule(bool bValidRow, int nCheckMode, bool bCheckedBefore, bool bCheckedAfter)
{
    CHECK_CLICK_ACTION action;
    // A click that leaves the box as it was is not handled.
    if (!bValidRow || nCheckMode == CHECK_MODE_NONE || bCheckedBefore == bCheckedAfter)
        return action;
    action.bHandled = true;
    if (nCheckMode == CHECK_MODE_LOCKED) {
        action.bPutBack = true;
        return action;
    }
    // Only a check in single mode clears the other rows; an uncheck there does not.
    action.bUncheckOthers = nCheckMode == CHECK_MODE_SINGLE && bCheckedAfter;
    // Modes beyond 3 are stored as given and click as mode 1 does.
    action.bSelectAndNotify = true;
    return action;
}

int LeadingInt(const QString& str)
{
    qsizetype i = 0;
    while (i < str.size() && (str[i] == u' ' || (str[i] >= u'\t' && str[i] <= u'\r')))
        ++i;
    bool bNegative = false;
    if (i < str.size() && (str[i] == u'+' || str[i] == u'-')) {
        bNegative = str[i] == u'-';
        ++i;
    }
    long long nValue = 0;
    // "-2147483648" reaches 2147483648, is negated and returned as the int minimum; "99999999999"
    // stops at that value and returns the int maximum. Text without digits gives 0.
    for (; i < str.size() && str[i] >= u'0' && str[i] <= u'9'; ++i) {
        nValue = nValue * 10 + (str[i].unicode() - u'0');
        if (nValue > std::numeric_limits<int>::max())
            nValue = std::numeric_limits<int>::max() + 1LL; // saturates; the sign decides below
    }
    if (bNegative)
        nValue = -nValue;
    if (nValue > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (nValue < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(nValue);
}

std::vector<COLUMN_SPEC> ParseColumnSpec(const QString& strSpec)
{
    std::vector<COLUMN_SPEC> columns;
    for (const QString& strColumn : strSpec.split(u';', Qt::SkipEmptyParts)) {
        // Empty fields are dropped before indexing, so "Name,,2" takes 2 as its width.
        const QStringList astrFields = strColumn.split(u',', Qt::SkipEmptyParts);
        if (astrFields.isEmpty())
            continue;
        COLUMN_SPEC column;
        column.strHeading = astrFields[0];
        if (astrFields.size() > 1)
            column.nWidth = LeadingInt(astrFields[1]);
        if (astrFields.size() > 2)
            column.nAlignment = LeadingInt(astrFields[2]);
        columns.push_back(column);
    }
    return columns;
}
