/*
 * Lays out a form view: the scroll area does not resize the form, and ApplyAnchors, run at each
 * resize, grows it to the viewport but never below the design size, then places the anchored
 * controls by the engine's form-view rule. SetAnchors records the controls against the design
 * size, so only the excess over it is shared out.
 */
#include "console/ui/BaseFormView.h"

#include "console/ui/ControlIds.h"
#include "console/ui/OwnListCtrl.h"

#include <QHeaderView>
#include <QTableView>
#include <QTreeView>

CBaseFormView::CBaseFormView(quint32 nFormId, QWidget* pParent)
    : QScrollArea(pParent), m_nFormId(nFormId), m_pForm(new QWidget)
{
    // The view sizes the form itself: never below its design size, so that the bars scroll it.
    setWidgetResizable(false);
    setWidget(m_pForm);
}

void CBaseFormView::SetFormSize(const QSize& size)
{
    m_sizeForm = size;
    m_pForm->resize(size);
}

void CBaseFormView::SetAnchors(std::span<const ANCHOR_ITEM> items)
{
    // With no design size given, the form's present size is taken, so SetFormSize must come first
    // if the form is not yet at its design size.
    if (!m_sizeForm.isValid())
        m_sizeForm = m_pForm->size();
    m_anchors.SetAnchors(items);
    m_anchors.Record(m_sizeForm, [this](qint32 nID) -> std::optional<QRect> {
        if (const QWidget* pControl = ControlId::Find(m_pForm, nID))
            return pControl->geometry();
        return std::nullopt;
    });
}

void CBaseFormView::ApplyAnchors(BOOL bRedraw)
{
    if (!m_anchors.IsRecorded())
        return;
    const QSize sizeClient = viewport()->size();
    // A 600x300 viewport over an 800x400 form leaves the form 800x400 and the bars scroll; at
    // 1000x500 the form becomes 1000x500.
    m_pForm->resize(sizeClient.expandedTo(m_sizeForm));
    // Feeds mode 5; a control that is not found gives an invalid QSize.
    const auto currentSizeOf = [this](qint32 nID) {
        const QWidget* pControl = ControlId::Find(m_pForm, nID);
        return pControl ? pControl->size() : QSize();
    };
    for (const ANCHOR_PLACEMENT& placement : m_anchors.Place(sizeClient, currentSizeOf)) {
        QWidget* pControl = ControlId::Find(m_pForm, placement.nID);
        if (!pControl)
            continue;
        if (placement.size)
            pControl->resize(*placement.size);
        if (placement.pos)
            pControl->move(*placement.pos);
    }
    if (bRedraw)
        m_pForm->update();
}

void CBaseFormView::SetAnchorModes(qint32 nID, qint32 nWidthMode, qint32 nHeightMode, qint32 nXMode,
                                   qint32 nYMode)
{
    m_anchors.SetModes(nID, nWidthMode, nHeightMode, nXMode, nYMode);
}

void CBaseFormView::AdjustAnchorBottom(qint32 nID, int nDelta)
{
    m_anchors.AdjustBottom(nID, nDelta);
}

void CBaseFormView::SetAnchorBottom(qint32 nID, int nDelta)
{
    m_anchors.SetBottom(nID, nDelta);
}

void CBaseFormView::AutoSizeListColumns(QAbstractItemView* pList)
{
    if (!pList)
        return;
    // Updates are off while columns resize, so the view repaints once when they come back on.
    pList->setUpdatesEnabled(false);
    if (auto* pTree = qobject_cast<QTreeView*>(pList)) {
        for (int nColumn = 0; nColumn < pTree->header()->count(); ++nColumn)
            pTree->resizeColumnToContents(nColumn);
    } else if (auto* pOwnList = qobject_cast<COwnListCtrl*>(pList)) {
        pOwnList->AutoSizeColumnsToHeader();
    } else if (auto* pTable = qobject_cast<QTableView*>(pList)) {
        for (int nColumn = 0; nColumn < pTable->horizontalHeader()->count(); ++nColumn)
            pTable->resizeColumnToContents(nColumn);
    }
    pList->setUpdatesEnabled(true);
}

void CBaseFormView::resizeEvent(QResizeEvent* pEvent)
{
    QScrollArea::resizeEvent(pEvent);
    ApplyAnchors(TRUE);
}
