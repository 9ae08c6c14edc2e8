/*
 * Carries out anchoring and geometry keeping for a window whose owner drives them by hand. Attach
 * records the children's rectangles in the engine against the anchored window's present size and
 * marks the layout ready, after which ApplyAnchors turns the engine's placements into resizes and
 * moves. LoadSaveGeometry keeps the second window's rectangle under the name built from the
 * template id and sub-id.
 */
#include "console/ui/AnchorLayout.h"

#include "console/ui/ControlIds.h"
#include "console/ui/WindowGeometry.h"
#include "console/ui/WindowPlacement.h"

void CAnchorLayout::Attach(QWidget* pAnchored, QWidget* pGeometryWindow, quint32 nGeometryId)
{
    m_pAnchored = pAnchored;
    m_pGeometryWindow = pGeometryWindow;
    m_nGeometryId = nGeometryId;
    m_anchors.Record(pAnchored->size(), [pAnchored](qint32 nID) -> std::optional<QRect> {
        if (const QWidget* pControl = ControlId::Find(pAnchored, nID))
            return pControl->geometry();
        return std::nullopt;
    });
    // ApplyAnchors does nothing until this is set, so resizes before Attach leave the children
    // alone.
    m_bLayoutReady = TRUE;
}

void CAnchorLayout::ApplyAnchors(int)
{
    if (!m_bLayoutReady || !m_pAnchored)
        return;
    for (const ANCHOR_PLACEMENT& placement : m_anchors.Place(m_pAnchored->size())) {
        QWidget* pControl = ControlId::Find(m_pAnchored, placement.nID);
        if (!pControl)
            continue;
        if (placement.size)
            pControl->resize(*placement.size);
        if (placement.pos)
            pControl->move(*placement.pos);
    }
}

void CAnchorLayout::LoadSaveGeometry(int nMode)
{
    if (!m_bGeometryKept || !m_pGeometryWindow)
        return;
    const QString strName = CWindowGeometry::ValueName(m_nGeometryId, m_nGeometrySubId);
    // Saving waits until a restore has run, so the window's starting rectangle never overwrites
    // the stored one.
    if (nMode == 0) {
        if (m_bGeometryLoaded)
            CWindowPlacement::Save(m_pGeometryWindow, strName, 4);
        return;
    }
    if (CWindowPlacement::Restore(m_pGeometryWindow, strName, 4, true) ==
        CWindowPlacement::Restored::NotStored)
        CWindowPlacement::Centre(m_pGeometryWindow);
    m_bGeometryLoaded = TRUE;
}
