/*
 * Gives each console dialog its sizing, anchoring, geometry keeping, prompts, command updates and
 * toolbars. The first time the dialog is shown, setVisible runs OnInitDialog, which starts the
 * command tick, fixes the minimum size, records control positions and restores the stored
 * rectangle. m_bLayoutReady, set in InitMinSize, gates anchoring and saving in resizeEvent.
 * Resizes save at once, moves through a single-shot timer restarted at each move, and hiding saves
 * at once. The toolbar loaders shift controls, then record positions again so anchoring measures
 * from the new layout.
 */
#include "console/ui/BaseDialog.h"

#include "Common/Prompter.h"
#include "console/ui/ControlIds.h"
#include "console/ui/PromptText.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/ToolBars.h"
#include "console/ui/WindowGeometry.h"
#include "console/ui/WindowPlacement.h"

#include <QAction>
#include <QKeyEvent>
#include <QTimer>
#include <QToolBar>

namespace {

// The geometry is saved this long after the last of a series of moves.
constexpr int MOVE_SAVE_DELAY_MS = 250;

} // namespace

CBaseDialog::CBaseDialog(quint32 nTemplateId, QWidget* pParent)
    : QDialog(pParent), m_nGeometryId(nTemplateId), m_commands(this), m_pTickTimer(new QTimer(this)),
      m_pMoveTimer(new QTimer(this))
{
    // The timer is started only in OnInitDialog, so no command states are updated before the
    // dialog first shows.
    m_pTickTimer->setInterval(CCommandRegistry::TICK_MS);
    connect(m_pTickTimer, &QTimer::timeout, this, &CBaseDialog::OnTick);
    // Restarted by each moveEvent, so a drag of many moves saves once, 250 ms after the last.
    m_pMoveTimer->setSingleShot(true);
    m_pMoveTimer->setInterval(MOVE_SAVE_DELAY_MS);
    connect(m_pMoveTimer, &QTimer::timeout, this, [this] { SaveGeometry(); });
}

CBaseDialog::~CBaseDialog()
{
    // A dialog deleted while it shows saves as one that closes.
    if (isVisible())
        SaveGeometry();
}

void CBaseDialog::SetAnchors(std::span<const ANCHOR_ITEM> items)
{
    m_anchors.SetAnchors(items);
    // Before the layout is ready, OnInitDialog records the positions; after it, they must be
    // recorded here or the new table would have nothing recorded.
    if (m_bLayoutReady)
        RecordControlPositions();
}

void CBaseDialog::HideSizeGrip()
{
    m_bSizeGripHidden = TRUE;
    setSizeGripEnabled(false);
}

void CBaseDialog::DisableVerticalResize()
{
    m_bHeightMayGrow = FALSE;
    // Before the layout is ready, InitMinSize applies the flag through the maximum height it sets.
    if (m_bLayoutReady)
        setMaximumHeight(minimumHeight());
}

void CBaseDialog::SetGeometrySubId(int nSubId)
{
    m_nGeometrySubId = nSubId;
}

QString CBaseDialog::GeometryValueName() const
{
    return CWindowGeometry::ValueName(m_nGeometryId, m_nGeometrySubId);
}

void CBaseDialog::setVisible(bool bVisible)
{
    // OnInitDialog runs before the base shows the dialog, so minimum size and restored rectangle
    // are set before it appears; m_bInitialised keeps it to one run.
    if (bVisible && !m_bInitialised) {
        m_bInitialised = TRUE;
        OnInitDialog();
    }
    QDialog::setVisible(bVisible);
}

BOOL CBaseDialog::OnInitDialog()
{
    m_pTickTimer->start();
    InitMinSize();
    RecordControlPositions();
    if (m_bRestoreOnOpen)
        LoadSaveGeometry(1);
    return TRUE;
}

void CBaseDialog::InitMinSize()
{
    // Taken only once, so a later call reuses it, including any height LoadToolbar added.
    if (m_rcInitialWindow.isEmpty()) {
        // A dialog that nobody sized takes the size its controls need.
        if (!testAttribute(Qt::WA_Resized))
            adjustSize();
        m_rcInitialWindow = CWindowPlacement::ScreenRect(this);
    }
    const QSize sizeMin = m_rcInitialWindow.size();
    // A fixed dialog gets equal minimum and maximum; a resizable one may still be capped at the
    // minimum in either direction by the may-grow flags.
    if (!m_bResizable) {
        setFixedSize(sizeMin);
    } else {
        setMinimumSize(sizeMin);
        setMaximumSize(m_bWidthMayGrow ? QWIDGETSIZE_MAX : sizeMin.width(),
                       m_bHeightMayGrow ? QWIDGETSIZE_MAX : sizeMin.height());
    }
    setSizeGripEnabled(m_bResizable && !m_bSizeGripHidden);
    m_bLayoutReady = TRUE;
}

void CBaseDialog::RecordControlPositions()
{
    // The present client size becomes the engine's reference for later changes.
    m_anchors.Record(size(), [this](qint32 nID) -> std::optional<QRect> {
        if (const QWidget* pControl = ControlId::Find(this, nID))
            return pControl->geometry();
        return std::nullopt;
    });
}

void CBaseDialog::ApplyAnchors()
{
    PlaceToolBar();
    for (const ANCHOR_PLACEMENT& placement : m_anchors.Place(size())) {
        QWidget* pControl = ControlId::Find(this, placement.nID);
        if (!pControl)
            continue;
        if (placement.size)
            pControl->resize(*placement.size);
        if (placement.pos)
            pControl->move(*placement.pos);
    }
}

void CBaseDialog::resizeEvent(QResizeEvent* pEvent)
{
    QDialog::resizeEvent(pEvent);
    // Resize events handled before InitMinSize has run neither move controls nor save.
    if (!m_bLayoutReady)
        return;
    ApplyAnchors();
    // The resizes that a restore causes do not save, because m_bGeometryLoaded is set only after
    // Restore returns.
    SaveGeometry();
}

void CBaseDialog::moveEvent(QMoveEvent* pEvent)
{
    QDialog::moveEvent(pEvent);
    m_pMoveTimer->start();
}

void CBaseDialog::hideEvent(QHideEvent* pEvent)
{
    // The pending delayed save is dropped for an immediate one, so it cannot fire later while
    // hidden.
    m_pMoveTimer->stop();
    SaveGeometry();
    QDialog::hideEvent(pEvent);
}

bool CBaseDialog::event(QEvent* pEvent)
{
    // F1 reaches the dialog when no control takes it; it opens no help here, and claiming the
    // shortcut keeps a help command of the main window from taking it either.
    if (pEvent->type() == QEvent::ShortcutOverride || pEvent->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_F1) {
            pEvent->accept();
            return true;
        }
    }
    if (pEvent->type() == QEvent::WhatsThis || pEvent->type() == QEvent::EnterWhatsThisMode)
        return true;
    return QDialog::event(pEvent);
}

bool CBaseDialog::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // Only controls given a prompt through SetControlPrompt have this filter installed, so the
    // switch affects just their tooltips.
    if (pEvent->type() == QEvent::ToolTip && !m_bToolTipsOn)
        return true;
    return QDialog::eventFilter(pWatched, pEvent);
}

void CBaseDialog::OnTick()
{
    m_commands.UpdateAll();
    if (m_nPeriodicMessage != QEvent::None)
        PostMessage(this, m_nPeriodicMessage);
}

void CBaseDialog::LoadSaveGeometry(int nMode)
{
    if (!m_bGeometryKept)
        return;
    if (nMode == 0) {
        // A dialog opened with SetRestoreOnOpen(FALSE) and never restored by hand never writes its
        // rectangle.
        if (m_bGeometryLoaded)
            CWindowPlacement::Save(this, GeometryValueName(), 5);
        return;
    }
    // A fixed-size dialog passes FALSE here; with nothing stored the dialog is centred, and either
    // way saves are allowed from then on.
    if (CWindowPlacement::Restore(this, GeometryValueName(), 5, m_bResizable) ==
        CWindowPlacement::Restored::NotStored)
        CWindowPlacement::Centre(this);
    m_bGeometryLoaded = TRUE;
}

BOOL CBaseDialog::ConfirmCancel()
{
    return CPrompter::Get().MessageBox(this, QStringLiteral("You have outstanding changes - really cancel ?"),
                                       QStringLiteral("Cancel"), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CBaseDialog::SetControlPrompt(qint32 nID, const QString& strPromptTip)
{
    QWidget* pControl = ControlId::Find(this, nID);
    if (!pControl)
        return;
    const PROMPT_TEXT texts = SplitPromptText(strPromptTip);
    pControl->setToolTip(texts.strTip);
    pControl->setStatusTip(texts.strPrompt);
    pControl->installEventFilter(this);
}

QToolBar* CBaseDialog::CreateToolBar(const QList<quint32>& anCommands, BOOL bBottomBorder)
{
    // Every command is checked before anything is built, so a missing one leaves no half-made
    // toolbar; 0 entries skip the check.
    for (quint32 nID : anCommands) {
        if (nID != 0 && !m_commands.Action(nID))
            return nullptr;
    }
    auto* pToolBar = new QToolBar(this);
    NameOverflowButton(pToolBar);
    pToolBar->setMovable(false);
    pToolBar->setFloatable(false);
    if (bBottomBorder)
        pToolBar->setStyleSheet(QStringLiteral("QToolBar { border-bottom: 1px solid palette(mid); }"));
    for (quint32 nID : anCommands) {
        if (nID == 0)
            pToolBar->addSeparator();
        else
            pToolBar->addAction(m_commands.Action(nID));
    }
    return pToolBar;
}

void CBaseDialog::PlaceToolBar()
{
    if (m_pToolBar)
        m_pToolBar->setGeometry(0, 0, width(), m_pToolBar->sizeHint().height());
}

BOOL CBaseDialog::LoadToolbar(const QList<quint32>& anCommands, const QList<qint32>& anMoveDown,
                              const QList<qint32>& anShorten, BOOL bBottomBorder)
{
    QToolBar* pToolBar = CreateToolBar(anCommands, bBottomBorder);
    if (!pToolBar)
        return FALSE;
    delete m_pToolBar;
    m_pToolBar = pToolBar;
    PlaceToolBar();
    // A small gap between the bar and the controls.
    m_nToolbarHeight = m_pToolBar->height() + 4;
    // Each call shifts the listed controls from where they are now by the new height.
    for (qint32 nID : anMoveDown) {
        if (QWidget* pControl = ControlId::Find(this, nID))
            pControl->move(pControl->x(), pControl->y() + m_nToolbarHeight);
    }
    for (qint32 nID : anShorten) {
        if (QWidget* pControl = ControlId::Find(this, nID)) {
            // setTop keeps the bottom edge: a control spanning y 10 to 200 with an offset of 30
            // becomes 40 to 200.
            QRect rc = pControl->geometry();
            rc.setTop(rc.top() + m_nToolbarHeight);
            pControl->setGeometry(rc);
        }
    }
    m_pToolBar->show();
    m_commands.UpdateAll();
    // Anchors act on the controls where they are now.
    RecordControlPositions();
    return TRUE;
}

BOOL CBaseDialog::LoadToolbar(const QList<quint32>& anCommands, qint32 nShorten, BOOL bBottomBorder)
{
    return LoadToolbar(anCommands, QList<qint32>(), QList<qint32>{nShorten}, bBottomBorder);
}

BOOL CBaseDialog::LoadToolbar(const QList<quint32>& anCommands, BOOL bBottomBorder)
{
    QToolBar* pToolBar = CreateToolBar(anCommands, bBottomBorder);
    if (!pToolBar)
        return FALSE;
    delete m_pToolBar;
    m_pToolBar = nullptr;
    // Taken from the size hint, as PlaceToolBar sizes the bar, plus the same 4-pixel gap.
    const int nHeight = pToolBar->sizeHint().height() + 4;
    // With a 26-pixel hint, each non-window direct child moves down 30, so one at y 8 goes to 38.
    for (QWidget* pChild : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (pChild != pToolBar && !pChild->isWindow())
            pChild->move(pChild->x(), pChild->y() + nHeight);
    }
    m_pToolBar = pToolBar;
    m_nToolbarHeight = nHeight;
    const BOOL bLayoutReady = m_bLayoutReady;
    // Marked not ready across the resize below, so resizeEvent neither applies the old anchors nor
    // saves while controls and limits change.
    m_bLayoutReady = FALSE;
    if (!m_rcInitialWindow.isEmpty()) {
        // The recorded minimum grows with the bar, so the minimum track size and any height cap
        // fit the taller dialog.
        m_rcInitialWindow.setHeight(m_rcInitialWindow.height() + nHeight);
        setMinimumHeight(m_rcInitialWindow.height());
        if (!m_bHeightMayGrow || !m_bResizable)
            setMaximumHeight(m_rcInitialWindow.height());
    }
    resize(width(), height() + nHeight);
    m_bLayoutReady = bLayoutReady;
    PlaceToolBar();
    m_pToolBar->show();
    m_commands.UpdateAll();
    // Recorded against the new size so later anchoring starts from the shifted controls.
    RecordControlPositions();
    return TRUE;
}
