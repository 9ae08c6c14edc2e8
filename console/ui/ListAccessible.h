// What screen readers see of the own list and the report list (COwnListCtrl and its kinds), and of the
// plain lists (QListWidget): a table of cells under a row of column headings, or a list of items,
// numbered as Qt numbers the children of any table or list view (the view's focus and selection
// events name cells by those numbers), with the rows' check boxes reachable. Qt's own cell offers
// only a "Toggle" that selects the row, and the AT-SPI bridge of this Qt passes on a cell's
// "checked" but not its "checkable".
//
// In a list with check boxes every cell of a row carries the row's box, as the space bar toggles it
// from any of them: the cell is checkable and checked as the box is (the first cell, where the box
// is drawn, is a check box, named after its row when it has no text), and its accessible "Toggle"
// ticks the box through COwnListCtrl::ToggleCheck, the path of the space bar (in the report list, of
// a click on the box; in a plain list, the check flipped in the model as the item delegate flips
// it), so that the owner's handling follows as it does for the key. In a list without boxes
// "Toggle" selects or unselects the row, as Qt's does. A change of a box is announced as a change
// of the checked state of those cells of its row that a screen reader has met.
#pragma once

// Installs the factory once; every own list and every command registry (so every dialog and main
// window) calls it.
void InstallOwnListAccessible();
