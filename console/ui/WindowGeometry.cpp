/*
 * Turns a window rectangle into a settings name and a list of edges, reads that list back, and
 * moves a restored rectangle onto the screens that exist now. Edges is the writing end and Parse
 * the reading end. Resolve builds a rectangle from the parsed edges over the current one, and
 * ClampToScreens then places it on the screen rectangles the caller passes in.
 */
#include "console/ui/WindowGeometry.h"

#include "Common/Format.h"

#include <QRegion>

#include <algorithm>
#include <cmath>
#include <limits>

QString CWindowGeometry::ValueName(quint32 nId, int nSubId)
{
    if (nSubId == -1)
        return Format("Window Geometry %08X", nId);
    // A sub-id other than -1 is formatted as its unsigned value, so -2 prints as FFFFFFFE.
    return Format("Window Geometry %08X %08X", nId, static_cast<quint32>(nSubId));
}

QList<qint32> CWindowGeometry::Edges(const QRect& rc)
{
    // Example: QRect(10, 20, 100, 50) gives {10, 110, 20, 70}, with right and bottom one past
    // QRect's own right() and bottom().
    return {rc.left(), rc.left() + rc.width(), rc.top(), rc.top() + rc.height()};
}

std::optional<QList<qint32>> CWindowGeometry::Parse(const QString& strValue, int nEntries)
{
    const QStringList astrPieces = strValue.split(u',');
    // An empty value is refused before the count is checked, because splitting it still yields one
    // piece.
    if (strValue.isEmpty() || astrPieces.size() != nEntries)
        return std::nullopt;
    QList<qint32> anValues;
    for (const QString& strPiece : astrPieces) {
        bool bOk = false;
        // Spaces around an entry are allowed. Text, or a number outside the int range, fails toInt
        // and refuses the whole list.
        const int nValue = strPiece.trimmed().toInt(&bOk);
        if (!bOk)
            return std::nullopt;
        anValues.append(nValue);
    }
    return anValues;
}

std::optional<QRect> CWindowGeometry::Resolve(const QList<qint32>& anEdges, const QRect& rcCurrent)
{
    if (anEdges.size() < 4)
        return std::nullopt;
    // Edges are read as 64-bit values so that right minus left cannot overflow. Example: {10, 110,
    // -1, -1} over a current (0, 0, 300, 200) gives QRect(10, 0, 100, 200). Entries past the
    // fourth are ignored.
    const qint64 nLeft = anEdges[0] != -1 ? anEdges[0] : rcCurrent.left();
    const qint64 nRight = anEdges[1] != -1 ? anEdges[1] : qint64(rcCurrent.left()) + rcCurrent.width();
    const qint64 nTop = anEdges[2] != -1 ? anEdges[2] : rcCurrent.top();
    const qint64 nBottom = anEdges[3] != -1 ? anEdges[3] : qint64(rcCurrent.top()) + rcCurrent.height();
    const qint64 nWidth = nRight - nLeft;
    const qint64 nHeight = nBottom - nTop;
    // A width beyond any screen is a damaged value too.
    constexpr qint64 MAX_SIDE = 1 << 20;
    // MAX_SIDE is 1048576 pixels; a reversed or empty span is refused as well.
    if (nWidth <= 0 || nHeight <= 0 || nWidth > MAX_SIDE || nHeight > MAX_SIDE)
        return std::nullopt;
    return QRect(static_cast<int>(nLeft), static_cast<int>(nTop), static_cast<int>(nWidth),
                 static_cast<int>(nHeight));
}

namespace {

qint64 Area(const QRect& rc)
{
    return rc.isEmpty() ? 0 : qint64(rc.width()) * rc.height();
}

// Distance between a rectangle's centre and the nearest point of another.
double Distance(const QRect& rc, const QRect& rcScreen)
{
    const QPointF ptCentre = QRectF(rc).center();
    // Takes how far the centre lies beyond each side, or zero when it is inside that span. QRect's
    // right() and bottom() are the last pixel inside the rectangle.
    const double dx = std::max({rcScreen.left() - ptCentre.x(), 0.0, ptCentre.x() - rcScreen.right()});
    const double dy = std::max({rcScreen.top() - ptCentre.y(), 0.0, ptCentre.y() - rcScreen.bottom()});
    return std::hypot(dx, dy);
}

// Moves a span of nLength at nPos into the screen's span; its start wins when it does not fit.
int Fit(int nPos, int nLength, int nScreenPos, int nScreenLength)
{
    // Example: a 400-wide span at 1900 on a screen from 0 to 1920 moves to 1520. A span wider than
    // the screen gets the screen's start, because the outer max wins.
    const int nHighest = nScreenPos + nScreenLength - nLength;
    return std::max(nScreenPos, std::min(nPos, nHighest));
}

} // namespace

QRect CWindowGeometry::ClampToScreens(const QRect& rc, const QList<QRect>& arcScreens)
{
    if (arcScreens.isEmpty() || rc.isEmpty())
        return rc;
    QRegion screens;
    for (const QRect& rcScreen : arcScreens)
        screens += rcScreen;
    // A rectangle covered by the union stays where it is, even when it spans two screens.
    if (QRegion(rc).subtracted(screens).isEmpty())
        return rc;

    const QRect* pBest = nullptr;
    qint64 nBestArea = 0;
    for (const QRect& rcScreen : arcScreens) {
        const qint64 nArea = Area(rc.intersected(rcScreen));
        // Only a strictly larger area wins, so on a tie the earlier screen stays chosen.
        if (nArea > nBestArea) {
            nBestArea = nArea;
            pBest = &rcScreen;
        }
    }
    // No screen overlaps the rectangle, so the one nearest to its centre is used instead.
    if (!pBest) {
        double dBest = std::numeric_limits<double>::max();
        for (const QRect& rcScreen : arcScreens) {
            const double d = Distance(rc, rcScreen);
            if (d < dBest) {
                dBest = d;
                pBest = &rcScreen;
            }
        }
    }
    QRect rcPlaced = rc;
    // Only the position changes; the size is kept.
    rcPlaced.moveTo(Fit(rc.left(), rc.width(), pBest->left(), pBest->width()),
                    Fit(rc.top(), rc.height(), pBest->top(), pBest->height()));
    return rcPlaced;
}
