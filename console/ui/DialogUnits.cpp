#include "console/ui/DialogUnits.h"

#include <QFontMetrics>

#include <algorithm>

// Adding 26 before dividing by 52 rounds the mean letter width to the nearest pixel: 364 pixels of
// letters give (364 + 26) / 52 = 7; both bases are at least 1.
CDialogUnits::CDialogUnits(const QFontMetrics& metrics)
    : m_nBaseX(std::max(1, (metrics.horizontalAdvance(
                                QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) +
                            26) /
                               52)),
      m_nBaseY(std::max(1, metrics.height()))
{
}
