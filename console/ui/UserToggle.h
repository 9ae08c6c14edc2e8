// One rule for every checkable control: its command runs the same whether the user clicks it, presses
// it with a key or a screen reader toggles it. The accessible "Toggle" calls toggle(), which emits
// toggled but neither clicked, QButtonGroup::idClicked nor QAction::triggered, so user changes are
// taken from toggled; the check changes the program makes itself are marked with CProgramCheckScope.
#pragma once

#include <QMetaObject>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QObject;

// While one lives, check changes are the program's own (a page loading its values, a command showing
// its state, a refused change put back): no OnUserToggle handler runs for them.
class CProgramCheckScope
{
public:
    CProgramCheckScope();
    ~CProgramCheckScope();
    CProgramCheckScope(const CProgramCheckScope&) = delete;
    CProgramCheckScope& operator=(const CProgramCheckScope&) = delete;

    static bool IsActive();
};

// Whether toggled(bChecked) of pControl (a button or an action) is a change by the user: not made inside
// a CProgramCheckScope, and not the turning off of the member of an exclusive group that goes off
// because another was turned on (that other one's change is the user's).
bool IsUserToggle(const QObject* pControl, bool bChecked);

// Runs fn with the new check once for each change by the user: a click emits toggled before clicked,
// and only toggled is taken.
QMetaObject::Connection OnUserToggle(QAbstractButton* pButton, const QObject* pContext,
                                     std::function<void(bool)> fn);
// Runs fn with the id of the button the user turned on in an exclusive group (radio buttons).
QMetaObject::Connection OnUserToggle(QButtonGroup* pGroup, const QObject* pContext,
                                     std::function<void(int)> fn);
