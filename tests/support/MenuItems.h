// A command of a menu bar, found by the texts a user sees ("&" marks included): the menu's title
// and the item's text. Header only, so that the console driver plugin, which sees the program only
// through Qt, uses it as the window tests do.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>

// Null when no menu of that title holds such an item.
inline QAction* FindMenuItem(const QMenuBar* pMenuBar, QStringView strMenu, QStringView strItem)
{
    for (QAction* pMenu : pMenuBar->actions()) {
        if (pMenu->text() != strMenu || !pMenu->menu())
            continue;
        for (QAction* pItem : pMenu->menu()->actions()) {
            if (pItem->text() == strItem)
                return pItem;
        }
    }
    return nullptr;
}
