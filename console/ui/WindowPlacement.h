// Keeps a window's rectangle in the per-user settings (CClientSettings) under a value name of
// CWindowGeometry: the rectangle in screen coordinates, without the window manager's frame, so that
// a round trip gives back the same size on every desktop.
#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QMainWindow;
class QWidget;

class CWindowPlacement
{
public:
    // The available areas of the screens that exist now.
    static QList<QRect> AvailableScreens();

    // The window's rectangle in screen coordinates.
    static QRect ScreenRect(const QWidget* pWindow);

    enum class Restored
    {
        Placed,
        NotStored, // no value, or not a list of nEntries whole numbers (a damaged value)
        NoSize,    // the stored edges make no rectangle of positive size
    };

    // Places the window at its stored rectangle when the value is a list of nEntries whole numbers
    // that makes a rectangle of positive size; with bTakeSize false only the position is taken.
    // The rectangle is kept on the screens (CWindowGeometry::ClampToScreens). Otherwise the window
    // stays where it is.
    static Restored Restore(QWidget* pWindow, const QString& strValueName, int nEntries, bool bTakeSize);

    // Stores the rectangle, and with nEntries 5 a maximised state of 0; nothing while the window is
    // maximised or minimised (its last normal rectangle stays) or has no size.
    static void Save(const QWidget* pWindow, const QString& strValueName, int nEntries);

    // Centres the window over its parent's window, or on its screen; kept on the screens.
    static void Centre(QWidget* pWindow);

    // A main window's toolbars and docked bars, as the text of QMainWindow::saveState in the value.
    // Restoring a missing or damaged value (or one of another nVersion) leaves them as they are:
    // restoreState refuses what it cannot read.
    static void SaveBarLayout(const QMainWindow* pWindow, const QString& strValueName, int nVersion = 0);
    static void RestoreBarLayout(QMainWindow* pWindow, const QString& strValueName, int nVersion = 0);
};
