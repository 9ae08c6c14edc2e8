// The stored rectangle of a window: its value name in the per-user settings, the text it is kept
// as, and where a stored rectangle goes on the screens that exist now. Plain logic: the windows
// that keep their rectangle (WindowPlacement.h) pass in the screens.
#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

class CWindowGeometry
{
public:
    // "Window Geometry %08X" with the id when the sub-id is -1, else "Window Geometry %08X %08X".
    static QString ValueName(quint32 nId, int nSubId);

    // Left, right, top and bottom, right and bottom just outside the rectangle as Windows counts
    // them; a dialog adds its maximised state as a fifth entry.
    static QList<qint32> Edges(const QRect& rc);

    // A stored list of exactly nEntries whole numbers; nullopt for a missing value, another count
    // or a damaged entry, which must not move a window anywhere.
    static std::optional<QList<qint32>> Parse(const QString& strValue, int nEntries);

    // The rectangle that stored edges make: each of the first four that is not -1 replaces its edge
    // of rcCurrent. nullopt unless the width and height are both above 0.
    static std::optional<QRect> Resolve(const QList<qint32>& anEdges, const QRect& rcCurrent);

    // Keeps a rectangle that lies on the screens (the union of their available areas) where it is,
    // wherever they are: a screen left of or above the primary one has negative coordinates. One
    // that is not wholly on them is moved, keeping its size, onto the screen it overlaps most (the
    // nearest one when it overlaps none), as far as needed to show it, its top-left corner first.
    // Without screens the rectangle stays.
    static QRect ClampToScreens(const QRect& rc, const QList<QRect>& arcScreens);
};
