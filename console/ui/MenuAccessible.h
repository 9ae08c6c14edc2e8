// What screen readers see of the menus (QMenu, and the items of QMenuBar): Qt's own items, with one
// difference. A checkable item is a check box, or a radio button when its action group lets one
// action only be checked, where Qt's is a plain menu item: the AT-SPI bridge of this Qt gives a
// menu item's "checked" but not its "checkable", so an unchecked checkable item sounded like a
// command. Its accessible "Toggle" triggers the action, as a click does. Plain items and separators
// are as Qt's; the menus' child numbers are the actions' indexes, as in Qt's focus events.
#pragma once

// Installs the factory once; every command registry (so every dialog and main window) calls it.
void InstallMenuAccessible();
