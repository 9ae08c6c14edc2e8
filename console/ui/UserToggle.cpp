/*
 * Tells a check change made by the user from one made by the program or by a group's exclusivity.
 * Code that sets check states does so inside a CProgramCheckScope, which raises a counter that
 * IsUserToggle reads. When a group switches members, the old member's unchecking toggle fires
 * while the new member already reads as checked, and that toggle is dropped. OnUserToggle connects
 * a button or a group so that its handler sees only the toggles that pass.
 */
#include "console/ui/UserToggle.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>

#include <algorithm>

namespace {

// The GUI runs on one thread; scopes nest.
int g_nProgramChecks = 0;

bool OtherButtonChecked(const QAbstractButton* pButton)
{
    QList<QAbstractButton*> apSet;
    if (const QButtonGroup* pGroup = pButton->group()) {
        if (!pGroup->exclusive())
            return false;
        apSet = pGroup->buttons();
    } else if (pButton->autoExclusive() && pButton->parentWidget()) {
        // Without a group, the candidates are the direct children of the same parent, and only the
        // ones that are auto-exclusive themselves count.
        apSet = pButton->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    }
    for (const QAbstractButton* pOther : apSet) {
        if (pOther != pButton && pOther->isChecked() && (pButton->group() || pOther->autoExclusive()))
            return true;
    }
    return false;
}

bool OtherActionChecked(const QAction* pAction)
{
    const QActionGroup* pGroup = pAction->actionGroup();
    // No group, or a group with ExclusionPolicy::None, means no other action is taken as checked.
    if (!pGroup || pGroup->exclusionPolicy() == QActionGroup::ExclusionPolicy::None)
        return false;
    const QList<QAction*> apActions = pGroup->actions();
    return std::any_of(apActions.begin(), apActions.end(),
                       [pAction](const QAction* pOther) { return pOther != pAction && pOther->isChecked(); });
}

} // namespace

CProgramCheckScope::CProgramCheckScope()
{
    // Scopes nest: with two alive the counter is 2, and IsActive stays true until the outer one
    // ends too.
    ++g_nProgramChecks;
}

CProgramCheckScope::~CProgramCheckScope()
{
    --g_nProgramChecks;
}

bool CProgramCheckScope::IsActive()
{
    return g_nProgramChecks > 0;
}

bool IsUserToggle(const QObject* pControl, bool bChecked)
{
    if (CProgramCheckScope::IsActive())
        return false;
    // Example: radio A is checked and the user clicks B. A's toggled(false) comes while B already
    // reads as checked, so it is dropped, and only B's toggled(true) passes.
    if (bChecked)
        return true;
    // The group turns the old member off before the new one's toggled: only the new one acts.
    if (const auto* pButton = qobject_cast<const QAbstractButton*>(pControl))
        return !OtherButtonChecked(pButton);
    if (const auto* pAction = qobject_cast<const QAction*>(pControl))
        return !OtherActionChecked(pAction);
    // An object that is neither a button nor an action passes any unchecking toggle.
    return true;
}

QMetaObject::Connection OnUserToggle(QAbstractButton* pButton, const QObject* pContext,
                                     std::function<void(bool)> fn)
{
    // Qt drops the connection when pButton or pContext is destroyed.
    return QObject::connect(pButton, &QAbstractButton::toggled, pContext,
                            [pButton, fn = std::move(fn)](bool bChecked) {
                                if (IsUserToggle(pButton, bChecked))
                                    fn(bChecked);
                            });
}

QMetaObject::Connection OnUserToggle(QButtonGroup* pGroup, const QObject* pContext,
                                     std::function<void(int)> fn)
{
    return QObject::connect(pGroup, &QButtonGroup::idToggled, pContext,
                            [fn = std::move(fn)](int nId, bool bChecked) {
                                // Only checking ids reach fn, so the old member's unchecking
                                // during a switch is never reported.
                                if (bChecked && !CProgramCheckScope::IsActive())
                                    fn(nId);
                            });
}
