// Anchoring for a window that is not a CBaseDialog, such as a child dialog inside a docking pane:
// its owner keeps one as a member and calls it. It moves and sizes the listed children of the
// anchored window (CAnchorEngine, its own modes) when the owner says the window was resized, and
// can keep the rectangle of a second window, usually the owner's parent, in the per-user settings.
#pragma once

#include "console/ui/AnchorEngine.h"
#include "platform/win32/Win32Types.h"

#include <QPointer>
#include <QWidget>

#include <span>

class CAnchorLayout
{
public:
    CAnchorLayout() = default;
    virtual ~CAnchorLayout() = default;

    // The owner calls it in its constructor.
    void SetAnchors(std::span<const ANCHOR_ITEM> items) { m_anchors.SetAnchors(items); }
    void SetAnchors(const ANCHOR_ITEM* pItems, int nCount) { SetAnchors(std::span(pItems, nCount)); }

    // Records where the anchored window's children are; the owner calls it once they exist,
    // passing itself, the window whose rectangle is kept and its template id.
    void Attach(QWidget* pAnchored, QWidget* pGeometryWindow, quint32 nGeometryId);
    // Moves and sizes the children; the owner calls it from its resize handler. The argument is
    // not used.
    void ApplyAnchors(int nUnused = 0);

    // 1 restores the geometry window's rectangle (four edges), 0 saves it.
    void LoadSaveGeometry(int nMode);
    void SetGeometrySubId(int nSubId) { m_nGeometrySubId = nSubId; }
    void SetGeometryKept(BOOL bKept) { m_bGeometryKept = bKept; }

    BOOL IsLayoutReady() const { return m_bLayoutReady; }

private:
    BOOL m_bLayoutReady = FALSE;
    BOOL m_bGeometryKept = TRUE;
    BOOL m_bGeometryLoaded = FALSE;
    CAnchorEngine m_anchors{AnchorModes::Layout};
    quint32 m_nGeometryId = 0;
    int m_nGeometrySubId = 0;
    QPointer<QWidget> m_pGeometryWindow;
    QPointer<QWidget> m_pAnchored;
};
