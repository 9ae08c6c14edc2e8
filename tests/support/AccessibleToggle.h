// What a screen reader does to a checkable control: the accessible "Toggle" action, called through the
// control's accessible interface as the AT-SPI bridge calls it. Header only.
#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QWidget>

// False when the control offers no "Toggle".
inline bool AccessibleToggle(QWidget* pControl)
{
    QAccessibleInterface* pInterface = QAccessible::queryAccessibleInterface(pControl);
    QAccessibleActionInterface* pActions = pInterface ? pInterface->actionInterface() : nullptr;
    if (!pActions || !pActions->actionNames().contains(QAccessibleActionInterface::toggleAction()))
        return false;
    pActions->doAction(QAccessibleActionInterface::toggleAction());
    return true;
}
