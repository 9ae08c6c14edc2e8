#include "console/reports/RowBands.h"

#include "console/ui/ReportListCtrl.h"

#include <QApplication>
#include <QPalette>

void ApplyRowBands(CReportListCtrl& list)
{
    // The list keeps "the window's own colour" as the colour it stood for when it was set.
    const COLORREF crWindow = ColorrefFromColor(QApplication::palette().color(QPalette::Base));
    for (int nRow = 0; nRow < list.GetItemCount(); ++nRow) {
        if (IsGreyBand(nRow)) {
            if (list.GetItemBkColour(nRow, 0) != BAND_GREY || list.GetItemTextColour(nRow, 0) != BAND_TEXT) {
                list.SetItemBkColour(nRow, -1, BAND_GREY, false);
                list.SetItemTextColour(nRow, -1, BAND_TEXT, false);
            }
        } else if (list.GetItemBkColour(nRow, 0) != crWindow) {
            list.SetItemBkColour(nRow, -1, CLR_SYSTEM, false);
            list.SetItemTextColour(nRow, -1, CLR_SYSTEM, false);
        }
    }
}
