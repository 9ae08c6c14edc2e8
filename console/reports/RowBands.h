// The colours of report rows that no age colour marks: the rows of every second pair (2 and 3, 6
// and 7 ...) grey with black text, the others in the list's own colours, so that long rows stay
// easy to follow across the window.
#pragma once

#include "console/ui/ListModel.h"

class CReportListCtrl;

inline constexpr COLORREF BAND_GREY = RGB(239, 239, 239);
inline constexpr COLORREF BAND_TEXT = RGB(0, 0, 0);

inline bool IsGreyBand(int nRow)
{
    return (nRow / 2) % 2 == 1;
}

// Gives every row its band colours, whole rows at a time; a row whose first cell has them already
// is left alone, so a list already in bands costs no repaint.
void ApplyRowBands(CReportListCtrl& list);
