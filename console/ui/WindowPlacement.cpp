/*
 * Saves and restores a window's rectangle and a main window's bar layout in the per-user settings,
 * and centres windows. Rectangles are handled in screen coordinates both ways: ScreenRect reads
 * them and PlaceAt writes them, mapping a child widget through its parent. Every placement passes
 * through CWindowGeometry::ClampToScreens over the available areas of all screens.
 */
#include "console/ui/WindowPlacement.h"

#include "Common/ClientSettings.h"
#include "console/ui/WindowGeometry.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

QList<QRect> CWindowPlacement::AvailableScreens()
{
    QList<QRect> arcScreens;
    for (const QScreen* pScreen : QGuiApplication::screens())
        arcScreens.append(pScreen->availableGeometry());
    return arcScreens;
}

QRect CWindowPlacement::ScreenRect(const QWidget* pWindow)
{
    // A top-level window's geometry is already in screen coordinates; a child's geometry is
    // relative to its parent, so it is mapped to global coordinates.
    if (pWindow->isWindow())
        return pWindow->geometry();
    return QRect(pWindow->mapToGlobal(QPoint(0, 0)), pWindow->size());
}

namespace {

void PlaceAt(QWidget* pWindow, const QRect& rcScreen)
{
    if (pWindow->isWindow()) {
        pWindow->setGeometry(rcScreen);
        return;
    }
    QWidget* pParent = pWindow->parentWidget();
    const QPoint pt = pParent ? pParent->mapFromGlobal(rcScreen.topLeft()) : rcScreen.topLeft();
    pWindow->setGeometry(QRect(pt, rcScreen.size()));
}

} // namespace

CWindowPlacement::Restored CWindowPlacement::Restore(QWidget* pWindow, const QString& strValueName,
                                                     int nEntries, bool bTakeSize)
{
    const std::optional<QList<qint32>> anEdges =
        CWindowGeometry::Parse(CClientSettings::GetInstance()->GetString(strValueName), nEntries);
    // A missing or damaged value leaves the window where it is.
    if (!anEdges)
        return Restored::NotStored;
    const QRect rcCurrent = ScreenRect(pWindow);
    std::optional<QRect> rc = CWindowGeometry::Resolve(*anEdges, rcCurrent);
    if (!rc)
        return Restored::NoSize;
    // Without bTakeSize only the stored position is used, and the window keeps its present size.
    if (!bTakeSize)
        rc->setSize(rcCurrent.size());
    PlaceAt(pWindow, CWindowGeometry::ClampToScreens(*rc, AvailableScreens()));
    return Restored::Placed;
}

void CWindowPlacement::Save(const QWidget* pWindow, const QString& strValueName, int nEntries)
{
    // A maximised or minimised window is not saved, so the stored value keeps its last normal
    // rectangle.
    if (pWindow->isMaximized() || pWindow->isMinimized())
        return;
    const QRect rc = ScreenRect(pWindow);
    if (rc.width() <= 0 || rc.height() <= 0)
        return;
    CUIntArray anValues;
    for (qint32 nEdge : CWindowGeometry::Edges(rc))
        anValues.append(static_cast<quint32>(nEdge));
    // The fifth entry, the maximised state, is always 0 here, because a maximised window has
    // already returned above.
    if (nEntries == 5)
        anValues.append(0);
    CClientSettings::GetInstance()->SetIntArray(strValueName, anValues);
}

void CWindowPlacement::Centre(QWidget* pWindow)
{
    QRect rc = ScreenRect(pWindow);
    const QWidget* pParent = pWindow->parentWidget();
    QRect rcOver;
    // A child window centres over its parent's top-level window, and a parentless one over its
    // screen's available area. With neither, or with an empty area, the window stays where it is.
    if (pParent)
        rcOver = CWindowPlacement::ScreenRect(pParent->window());
    else if (const QScreen* pScreen = pWindow->screen())
        rcOver = pScreen->availableGeometry();
    if (rcOver.isEmpty())
        return;
    rc.moveCenter(rcOver.center());
    // Centring over a parent near a screen edge can push part of the window off the screen; the
    // clamp brings it back.
    PlaceAt(pWindow, CWindowGeometry::ClampToScreens(rc, AvailableScreens()));
}

void CWindowPlacement::SaveBarLayout(const QMainWindow* pWindow, const QString& strValueName, int nVersion)
{
    // The binary state is kept as Base64 text.
    CClientSettings::GetInstance()->SetString(strValueName,
                                              QString::fromLatin1(pWindow->saveState(nVersion).toBase64()));
}

void CWindowPlacement::RestoreBarLayout(QMainWindow* pWindow, const QString& strValueName, int nVersion)
{
    const QString strState = CClientSettings::GetInstance()->GetString(strValueName);
    // An empty value leaves the layout unchanged, and restoreState refuses a state saved with
    // another nVersion.
    if (!strState.isEmpty())
        pWindow->restoreState(QByteArray::fromBase64(strState.toLatin1()), nVersion);
}
