// The base of the console's own dialogs. On top of QDialog it gives every dialog:
// - anchored controls (CAnchorEngine, dialog modes): listed controls grow and move by fixed
//   fractions of a size change; controls are placed by the derived dialog and named by id
//   (ControlIds.h);
// - a minimum size equal to its size when it opens, optionally a fixed height, and a size grip;
// - its rectangle kept per dialog in the per-user settings ("Window Geometry %08X[ %08X]"),
//   restored when it opens and saved after a resize, 250 ms after the last move and when it closes;
// - tooltips and status prompts from "prompt\ntip" texts;
// - a command registry whose states its update handlers set on a 250 ms tick, and an optional
//   toolbar of those commands along its top;
// - F1 does nothing (no help is opened from a dialog).
//
// A derived dialog creates and places its controls in its constructor, calls SetAnchors there, and
// overrides OnInitDialog (calling the base first) to load its data; OnInitDialog runs once, just
// before the dialog first shows.
#pragma once

#include "console/ui/AnchorEngine.h"
#include "console/ui/CommandRegistry.h"
#include "platform/win32/Win32Types.h"

#include <QDialog>
#include <QEvent>
#include <QList>
#include <QRect>

#include <span>

class QTimer;
class QToolBar;

class CBaseDialog : public QDialog
{
    Q_OBJECT

public:
    // The template id names the dialog's stored rectangle.
    explicit CBaseDialog(quint32 nTemplateId, QWidget* pParent = nullptr);
    ~CBaseDialog() override;

    void SetAnchors(std::span<const ANCHOR_ITEM> items);
    void SetAnchors(const ANCHOR_ITEM* pItems, int nCount) { SetAnchors(std::span(pItems, nCount)); }
    void HideSizeGrip();
    // The dialog keeps its height and can only be widened.
    void DisableVerticalResize();
    // A dialog that serves several data kinds keeps one rectangle per kind; -1 names the
    // rectangle by the template id alone.
    void SetGeometrySubId(int nSubId);

    // 1 restores the stored rectangle, 0 saves it; nothing when the geometry is not kept.
    void LoadSaveGeometry(int nMode);
    void SaveGeometry() { LoadSaveGeometry(0); }
    QString GeometryValueName() const;

    // "You have outstanding changes - really cancel ?": TRUE when the user answers Yes.
    BOOL ConfirmCancel();

    // Sets a control's tooltip (the tip) and status prompt from a "prompt\ntip" text.
    void SetControlPrompt(qint32 nID, const QString& strPromptTip);

    CCommandRegistry& Commands() { return m_commands; }

    // A toolbar of the given commands (0 is a separator) along the top of the present client
    // area: the controls of anMoveDown go down by its height, those of anShorten keep their bottom
    // edge while their top goes down. FALSE when a command is not in the registry.
    BOOL LoadToolbar(const QList<quint32>& anCommands, const QList<qint32>& anMoveDown,
                     const QList<qint32>& anShorten, BOOL bBottomBorder);
    BOOL LoadToolbar(const QList<quint32>& anCommands, qint32 nShorten, BOOL bBottomBorder);
    // The same, making the dialog taller by the toolbar's height and moving every control down.
    BOOL LoadToolbar(const QList<quint32>& anCommands, BOOL bBottomBorder);
    QToolBar* GetToolBar() const { return m_pToolBar; }
    int GetToolbarHeight() const { return m_nToolbarHeight; }

    BOOL IsLayoutReady() const { return m_bLayoutReady; }
    BOOL IsGeometryLoaded() const { return m_bGeometryLoaded; }
    QSize GetMinimumTrackSize() const { return m_rcInitialWindow.size(); }

    // One command-update tick, as the timer runs it every CCommandRegistry::TICK_MS.
    void OnTick();

protected:
    virtual BOOL OnInitDialog();

    // A fixed-size dialog restores only its position and has no grip; call before it shows.
    void SetResizable(BOOL bResizable) { m_bResizable = bResizable; }
    void SetToolTipsOn(BOOL bOn) { m_bToolTipsOn = bOn; }
    void SetRestoreOnOpen(BOOL bRestore) { m_bRestoreOnOpen = bRestore; }
    void SetGeometryKept(BOOL bKept) { m_bGeometryKept = bKept; }
    // A message the dialog posts to itself on every tick; 0 for none.
    void SetPeriodicMessage(QEvent::Type nType) { m_nPeriodicMessage = nType; }

    void setVisible(bool bVisible) override;
    bool event(QEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void moveEvent(QMoveEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;

    void InitMinSize();
    void RecordControlPositions();
    void ApplyAnchors();

private:
    QToolBar* CreateToolBar(const QList<quint32>& anCommands, BOOL bBottomBorder);
    void PlaceToolBar();

    BOOL m_bWidthMayGrow = TRUE;
    BOOL m_bHeightMayGrow = TRUE;
    BOOL m_bLayoutReady = FALSE;
    BOOL m_bSizeGripHidden = FALSE;
    BOOL m_bResizable = TRUE;
    BOOL m_bGeometryKept = TRUE;
    BOOL m_bGeometryLoaded = FALSE;
    BOOL m_bRestoreOnOpen = TRUE;
    BOOL m_bToolTipsOn = TRUE;
    BOOL m_bInitialised = FALSE;
    QToolBar* m_pToolBar = nullptr;
    QRect m_rcInitialWindow;
    CAnchorEngine m_anchors{AnchorModes::Dialog};
    quint32 m_nGeometryId;
    int m_nGeometrySubId = 0;
    int m_nToolbarHeight = 0;
    CCommandRegistry m_commands;
    QTimer* m_pTickTimer;
    QTimer* m_pMoveTimer;
    QEvent::Type m_nPeriodicMessage = QEvent::None;
};
