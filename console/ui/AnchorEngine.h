// Control anchoring: when a window changes size, listed controls grow and move by fixed fractions
// of the change. The arithmetic lives here, apart from any widget, so that the dialog base, the
// form-view base and the anchoring of other windows share it and tests can check it without a
// display. Rectangles are in the client coordinates of the anchored window.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>
#include <span>
#include <vector>

// One anchored control, as derived windows list them: the control id, how much of the change its
// width and height take, and how far it moves across and down.
struct ANCHOR_ITEM
{
    qint32 nID;
    qint32 nWidthMode;
    qint32 nHeightMode;
    qint32 nXMode;
    qint32 nYMode;
};

// The three numberings of the modes. Dialogs: 0 none, 1 half, 2 all, 3 a third, 4 two thirds.
// Form views, of the excess over the design size (never below it): 0 none, 1 a quarter, 2 half,
// 3 three quarters, 4 all, and for sizes 5, the control's own current size. Other windows: sizes
// 1 half, 2 all, 4 a third, 5 two thirds; moves 1 half, 2 all, 6 a third, 7 two thirds, and their
// change is one pixel more than the real one. Any other mode takes nothing.
enum class AnchorModes
{
    Dialog,
    FormView,
    Layout,
};

struct ANCHOR_RECORD
{
    ANCHOR_ITEM item;
    // Where the control was when the positions were recorded; empty when it was not found.
    QRect rcRecorded;
    // A copy of the first recording that SetBottom goes back to.
    QRect rcDesign;
    bool bFound = false;
};

// What one control gets: a new size, a new position, or both, applied in that order.
struct ANCHOR_PLACEMENT
{
    qint32 nID;
    std::optional<QSize> size;
    std::optional<QPoint> pos;
};

class CAnchorEngine
{
public:
    explicit CAnchorEngine(AnchorModes modes) : m_modes(modes) {}

    AnchorModes Modes() const { return m_modes; }

    // The share of a change that a mode gives a width or height, and a move. Integer division
    // truncating toward zero, as the stored layouts were made with.
    static int SizeShare(AnchorModes modes, int nMode, int nChange);
    static int MoveShare(AnchorModes modes, int nMode, int nChange);

    // Replaces the table; nothing is recorded until Record.
    void SetAnchors(std::span<const ANCHOR_ITEM> items);
    int GetCount() const { return static_cast<int>(m_records.size()); }
    const std::vector<ANCHOR_RECORD>& Records() const { return m_records; }

    // Takes each control's rectangle from rectOf (nullopt: no such control, the record is passed
    // over) and the client size that later changes are measured from.
    void Record(const QSize& sizeReference, const std::function<std::optional<QRect>(qint32 nID)>& rectOf);
    bool IsRecorded() const { return m_bRecorded; }
    QSize ReferenceSize() const { return m_sizeReference; }

    // The change that a client size makes, by the numbering's rule.
    QSize Change(const QSize& sizeClient) const;

    // Where the controls go for a client size, in table order. currentSizeOf gives a control's
    // present size for the form views' mode 5.
    std::vector<ANCHOR_PLACEMENT> Place(const QSize& sizeClient,
                                        const std::function<QSize(qint32 nID)>& currentSizeOf = {}) const;

    // Edits of the form views: the four modes of every record of a control, and the recorded
    // bottom of its first record (by a delta, or the design bottom plus a delta).
    void SetModes(qint32 nID, qint32 nWidthMode, qint32 nHeightMode, qint32 nXMode, qint32 nYMode);
    void AdjustBottom(qint32 nID, int nDelta);
    void SetBottom(qint32 nID, int nDelta);

private:
    ANCHOR_RECORD* FirstRecord(qint32 nID);

    AnchorModes m_modes;
    std::vector<ANCHOR_RECORD> m_records;
    QSize m_sizeReference;
    bool m_bRecorded = false;
};
