/*
 * Works out where anchored controls go when their window resizes. SetAnchors gives each control id
 * its width, height, x and y modes and clears the recording. Record then stores the reference
 * client size and each control's rectangle. Place turns the change in client size into a size and
 * a position for each found control. The shares come from the engine's mode set (dialog, form view
 * or layout) and the mode number of each axis. SetModes, AdjustBottom and SetBottom change records
 * after they have been recorded.
 */
#include "console/ui/AnchorEngine.h"

#include <algorithm>

// Dialog and form view sizes use the same shares as moves; only layout has its own table. In
// layout, mode 5 with a change of 90 gives 60. Integer division truncates toward zero, so mode 1
// with -5 gives -2.
int CAnchorEngine::SizeShare(AnchorModes modes, int nMode, int nChange)
{
    switch (modes) {
    case AnchorModes::Dialog:
        return MoveShare(modes, nMode, nChange);
    case AnchorModes::FormView:
        // Mode 5 replaces the size instead of adding to it (Place).
        return MoveShare(modes, nMode, nChange);
    case AnchorModes::Layout:
        switch (nMode) {
        case 1:
            return nChange / 2;
        case 2:
            return nChange;
        case 4:
            return nChange / 3;
        case 5:
            return nChange * 2 / 3;
        default:
            return 0;
        }
    }
    return 0;
}

// The same mode number means a different share in each mode set. With a change of 100, mode 3
// moves by 75 in form view, 33 in dialog and 0 in layout. Unknown modes give 0, which keeps that
// edge fixed.
int CAnchorEngine::MoveShare(AnchorModes modes, int nMode, int nChange)
{
    switch (modes) {
    case AnchorModes::Dialog:
        switch (nMode) {
        case 1:
            return nChange / 2;
        case 2:
            return nChange;
        case 3:
            return nChange / 3;
        case 4:
            return nChange * 2 / 3;
        default:
            return 0;
        }
    case AnchorModes::FormView:
        switch (nMode) {
        case 1:
            return nChange / 4;
        case 2:
            return nChange / 2;
        case 3:
            return nChange * 3 / 4;
        case 4:
            return nChange;
        default:
            return 0;
        }
    case AnchorModes::Layout:
        switch (nMode) {
        case 1:
            return nChange / 2;
        case 2:
            return nChange;
        case 6:
            return nChange / 3;
        case 7:
            return nChange * 2 / 3;
        default:
            return 0;
        }
    }
    return 0;
}

// Replaces all records and marks them unrecorded, so Place returns nothing until Record runs
// again.
void CAnchorEngine::SetAnchors(std::span<const ANCHOR_ITEM> items)
{
    m_records.clear();
    m_records.reserve(items.size());
    for (const ANCHOR_ITEM& item : items)
        m_records.push_back({item, QRect(), QRect(), false});
    m_bRecorded = false;
}

// A control that rectOf cannot find keeps an empty rectangle and is skipped by Place. rcDesign
// keeps the recorded rectangle so SetBottom can start from it even after AdjustBottom has shifted
// rcRecorded.
void CAnchorEngine::Record(const QSize& sizeReference,
                           const std::function<std::optional<QRect>(qint32 nID)>& rectOf)
{
    m_sizeReference = sizeReference;
    for (ANCHOR_RECORD& record : m_records) {
        const std::optional<QRect> rc = rectOf(record.item.nID);
        record.bFound = rc.has_value();
        record.rcRecorded = rc.value_or(QRect());
        record.rcDesign = record.rcRecorded;
    }
    m_bRecorded = true;
}

// With a reference of 480x240 and a client of 500x230, dialog gives 20x-10, form view 20x0 and
// layout 21x-9.
QSize CAnchorEngine::Change(const QSize& sizeClient) const
{
    const QSize change = sizeClient - m_sizeReference;
    switch (m_modes) {
    case AnchorModes::Dialog:
        return change;
    case AnchorModes::FormView:
        // A view smaller than its form scrolls; its controls never shrink or move back.
        return change.expandedTo(QSize(0, 0));
    case AnchorModes::Layout:
        // The layouts made for these windows count on the change being one pixel more.
        return change + QSize(1, 1);
    }
    return change;
}

// A placement has no size when both size modes are 0 and no position when both move modes are 0,
// so the caller leaves that part alone. In form view, with a currentSizeOf callback, an axis in
// mode 5 keeps the control's current size.
std::vector<ANCHOR_PLACEMENT>
CAnchorEngine::Place(const QSize& sizeClient, const std::function<QSize(qint32 nID)>& currentSizeOf) const
{
    std::vector<ANCHOR_PLACEMENT> placements;
    if (!m_bRecorded)
        return placements;
    const QSize change = Change(sizeClient);
    const bool bOwnSize = m_modes == AnchorModes::FormView && currentSizeOf;
    for (const ANCHOR_RECORD& record : m_records) {
        if (!record.bFound)
            continue;
        const ANCHOR_ITEM& item = record.item;
        ANCHOR_PLACEMENT placement{item.nID, std::nullopt, std::nullopt};
        if (item.nWidthMode != 0 || item.nHeightMode != 0) {
            const QSize sizeOwn = bOwnSize && (item.nWidthMode == 5 || item.nHeightMode == 5)
                                      ? currentSizeOf(item.nID)
                                      : QSize();
            // A control recorded 100 wide, with width mode 2 in dialog mode and a change of 30,
            // becomes 130 wide.
            int nWidth = record.rcRecorded.width() + SizeShare(m_modes, item.nWidthMode, change.width());
            int nHeight = record.rcRecorded.height() + SizeShare(m_modes, item.nHeightMode, change.height());
            if (bOwnSize && item.nWidthMode == 5)
                nWidth = sizeOwn.width();
            if (bOwnSize && item.nHeightMode == 5)
                nHeight = sizeOwn.height();
            placement.size = QSize(nWidth, nHeight);
        }
        if (item.nXMode != 0 || item.nYMode != 0)
            placement.pos =
                QPoint(record.rcRecorded.left() + MoveShare(m_modes, item.nXMode, change.width()),
                       record.rcRecorded.top() + MoveShare(m_modes, item.nYMode, change.height()));
        placements.push_back(placement);
    }
    return placements;
}

// Returns only the first record with the id, which is all AdjustBottom and SetBottom change;
// SetModes changes every record with that id.
ANCHOR_RECORD* CAnchorEngine::FirstRecord(qint32 nID)
{
    auto it = std::find_if(m_records.begin(), m_records.end(),
                           [nID](const ANCHOR_RECORD& record) { return record.item.nID == nID; });
    return it == m_records.end() ? nullptr : &*it;
}

void CAnchorEngine::SetModes(qint32 nID, qint32 nWidthMode, qint32 nHeightMode, qint32 nXMode, qint32 nYMode)
{
    for (ANCHOR_RECORD& record : m_records) {
        if (record.item.nID == nID)
            record.item = {nID, nWidthMode, nHeightMode, nXMode, nYMode};
    }
}

// Adds to the current recorded bottom, so repeated calls add up.
void CAnchorEngine::AdjustBottom(qint32 nID, int nDelta)
{
    if (ANCHOR_RECORD* pRecord = FirstRecord(nID))
        pRecord->rcRecorded.setBottom(pRecord->rcRecorded.bottom() + nDelta);
}

// Always starts from the design bottom, so repeating a call with the same delta gives the same
// bottom.
void CAnchorEngine::SetBottom(qint32 nID, int nDelta)
{
    if (ANCHOR_RECORD* pRecord = FirstRecord(nID))
        pRecord->rcRecorded.setBottom(pRecord->rcDesign.bottom() + nDelta);
}
