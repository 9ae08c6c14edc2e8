// What the report list decides without a widget: the check-box modes and the rule for a click that
// changed a check box, and the column spec text.
#pragma once

#include <QString>

#include <vector>

enum : int
{
    CHECK_MODE_NONE = 0,     // no check boxes; clicks never count as check changes
    CHECK_MODE_MULTIPLE = 1, // any number of rows checked
    CHECK_MODE_SINGLE = 2,   // a click that checks a row unchecks all others
    CHECK_MODE_LOCKED = 3,   // a click cannot change a check box
};

// What the list does after the standard handling of a click has run.
struct CHECK_CLICK_ACTION
{
    bool bHandled = false;         // the click was a check change; it begins no cell edit
    bool bUncheckOthers = false;   // uncheck every checked row, then check the row again
    bool bPutBack = false;         // give the row back its check from before the click
    bool bSelectAndNotify = false; // only this row selected and focused; the owner is told
};

CHECK_CLICK_ACTION CheckClickRule(bool bValidRow, int nCheckMode, bool bCheckedBefore, bool bCheckedAfter);

// One column of a column spec "heading,width,alignment;heading,...".
struct COLUMN_SPEC
{
    QString strHeading;
    int nWidth = 100;
    int nAlignment = 0; // 1 centre, 2 right, anything else left
};

// Splits at ";" and then at ","; empty pieces are dropped before the fields are counted and no piece
// is trimmed, so "Name,,2" is a column 2 pixels wide. Numbers read as _wtoi reads them.
std::vector<COLUMN_SPEC> ParseColumnSpec(const QString& strSpec);

// _wtoi: blanks, a sign, digits; 0 when there are none.
int LeadingInt(const QString& str);
