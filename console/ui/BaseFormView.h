// The base of the console's form views: a form of controls in a scroll area whose anchored
// controls (CAnchorEngine, form-view modes) grow and move by fixed fractions of the amount by
// which the view exceeds the form's design size. A view smaller than the form scrolls, and its
// controls keep their design size and place.
//
// The derived view places its controls on Form(), names them by id (ControlIds.h), gives the
// design size and calls SetAnchors once the controls exist; the view applies the anchors at every
// resize.
#pragma once

#include "console/ui/AnchorEngine.h"
#include "platform/win32/Win32Types.h"

#include <QScrollArea>

#include <span>

class QAbstractItemView;

class CBaseFormView : public QScrollArea
{
    Q_OBJECT

public:
    explicit CBaseFormView(quint32 nFormId, QWidget* pParent = nullptr);

    quint32 GetFormId() const { return m_nFormId; }
    // The widget that holds the controls.
    QWidget* Form() const { return m_pForm; }
    // The form's design size; until it is set, the form's size when the anchors are set.
    void SetFormSize(const QSize& size);
    QSize GetFormSize() const { return m_sizeForm; }

    // Builds the table and records where its controls are now.
    void SetAnchors(std::span<const ANCHOR_ITEM> items);
    void SetAnchors(const ANCHOR_ITEM* pItems, int nCount) { SetAnchors(std::span(pItems, nCount)); }
    // Moves and sizes the anchored controls for the present size of the view.
    void ApplyAnchors(BOOL bRedraw);
    void SetAnchorModes(qint32 nID, qint32 nWidthMode, qint32 nHeightMode, qint32 nXMode, qint32 nYMode);
    void AdjustAnchorBottom(qint32 nID, int nDelta);
    void SetAnchorBottom(qint32 nID, int nDelta);

    // Sizes every column of a list to the larger of its heading and its contents; nothing for null.
    static void AutoSizeListColumns(QAbstractItemView* pList);

protected:
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    quint32 m_nFormId;
    QWidget* m_pForm;
    QSize m_sizeForm;
    CAnchorEngine m_anchors{AnchorModes::FormView};
};
