// What a screen reader does to a checkable control: the accessible "Toggle" action, called through the
// control's accessible interface as the AT-SPI bridge calls it. Header only.
#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QWidget>

// False when the control (or the list's cell) offers no "Toggle".
inline bool AccessibleToggle(QAccessibleInterface* pInterface)
{
    QAccessibleActionInterface* pActions = pInterface ? pInterface->actionInterface() : nullptr;
    if (!pActions || !pActions->actionNames().contains(QAccessibleActionInterface::toggleAction()))
        return false;
    pActions->doAction(QAccessibleActionInterface::toggleAction());
    return true;
}

inline bool AccessibleToggle(QWidget* pControl)
{
    return AccessibleToggle(QAccessible::queryAccessibleInterface(pControl));
}

// A cell of a list or table as a screen reader meets it; null when there is none.
inline QAccessibleInterface* AccessibleCell(QWidget* pList, int nRow, int nColumn)
{
    QAccessibleInterface* pInterface = QAccessible::queryAccessibleInterface(pList);
    QAccessibleTableInterface* pTable = pInterface ? pInterface->tableInterface() : nullptr;
    return pTable ? pTable->cellAt(nRow, nColumn) : nullptr;
}
