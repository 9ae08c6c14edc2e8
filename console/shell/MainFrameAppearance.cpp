// The main frame's appearance: bar layout, themes, full screen and the tabs of the document area.
#include "Common/ClientSettings.h"
#include "console/shell/CustomizeDialog.h"
#include "console/shell/MainFrame.h"
#include "console/shell/MyXTPTabClientWnd.h"
#include "console/shell/Themes.h"
#include "console/ui/WindowPlacement.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace {

const char16_t* const LAYOUT_VALUE = u"CodejockCommandBars\\NormalLayout";

// Stored positions: 0 top, 1 left, 2 bottom, 3 right; anything else is passed on as left.
QTabWidget::TabPosition QtTabPosition(int nPosition)
{
    switch (nPosition) {
    case 0:
        return QTabWidget::North;
    case 2:
        return QTabWidget::South;
    case 3:
        return QTabWidget::East;
    default:
        return QTabWidget::West;
    }
}

// The tab looks as Qt draws them: the flat appearances without a frame, the slanted ones
// triangular.
struct TAB_LOOK
{
    QTabWidget::TabShape nShape;
    bool bDocumentMode;
};

TAB_LOOK QtTabLook(int nAppearance)
{
    switch (nAppearance) {
    case 0:
    case 1:
    case 8:
        return {QTabWidget::Rounded, false};
    case 5:
    case 7:
    case 9:
        return {QTabWidget::Triangular, false};
    default:
        return {QTabWidget::Rounded, true};
    }
}

} // namespace

void CMainFrame::GroupAppearanceEntries()
{
    // Each set is one choice of many: a screen reader hears its entries as radio buttons, and the
    // chosen one stays checked when chosen again. None is checked while the frame has a value
    // without an entry (Office 2003 Default's scheme never reads as its own).
    const std::initializer_list<quint32> sets[] = {
        {32888, 32890, 32891, 32892, 32893, 32896, 32897, 32898, 32895},
        {32915, 32916, 32917, 32918},
        {32927, 32926, 32925, 32924, 32923, 32922, 32921, 32920, 32928, 32929},
    };
    for (const std::initializer_list<quint32>& anIDs : sets) {
        auto* pGroup = new QActionGroup(this);
        for (const quint32 nID : anIDs)
            pGroup->addAction(m_commands.Action(nID));
    }
}

void CMainFrame::LoadAppearance()
{
    const CClientSettings& settings = *CClientSettings::GetInstance();
    SetCommandBarsTheme(settings.GetInt(QStringLiteral("CMainFrame::paintTheme"), 4),
                        settings.GetInt(QStringLiteral("CMainFrame::systemTheme"), 6));
    SetTabPosition(settings.GetInt(QStringLiteral("CMainFrame::tabPosition"), 1));
    SetTabAppearance(settings.GetInt(QStringLiteral("CMainFrame::appearanceStyle"), 3));
    ShowTextBelowIcons();
}

void CMainFrame::ExchangeCommandBarsLayout(bool bSave)
{
    const QString strValue = QString::fromUtf16(LAYOUT_VALUE);
    if (bSave)
        CWindowPlacement::SaveBarLayout(this, strValue);
    else
        CWindowPlacement::RestoreBarLayout(this, strValue);
}

void CMainFrame::ShowTextBelowIcons()
{
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (QToolBar* pBar : m_apToolBars)
        pBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

void CMainFrame::SetCommandBarsTheme(int nPaintTheme, int nSystemTheme)
{
    ApplyCommandBarsTheme(nPaintTheme, nSystemTheme);
    m_nPaintTheme = nPaintTheme;
    m_nSystemTheme = nSystemTheme;
    CClientSettings& settings = *CClientSettings::GetInstance();
    settings.SetInt(QStringLiteral("CMainFrame::paintTheme"), nPaintTheme);
    settings.SetInt(QStringLiteral("CMainFrame::systemTheme"), nSystemTheme);
    update();
}

void CMainFrame::SetTabPosition(int nPosition)
{
    m_nTabPosition = nPosition;
    if (m_pMdiArea) {
        m_pMdiArea->setTabPosition(QtTabPosition(nPosition));
        m_pMdiArea->RestoreTabbedView();
    }
    CClientSettings::GetInstance()->SetInt(QStringLiteral("CMainFrame::tabPosition"), nPosition);
}

void CMainFrame::SetTabAppearance(int nAppearance)
{
    m_nTabAppearance = nAppearance;
    if (m_pMdiArea) {
        const TAB_LOOK look = QtTabLook(nAppearance);
        m_pMdiArea->setTabShape(look.nShape);
        m_pMdiArea->setDocumentMode(look.bDocumentMode);
        m_pMdiArea->RestoreTabbedView();
    }
    CClientSettings::GetInstance()->SetInt(QStringLiteral("CMainFrame::appearanceStyle"), nAppearance);
}

void CMainFrame::OnFullScreen()
{
    m_bFullScreen = !m_bFullScreen;
    // Each mode keeps its own bar layout for the rest of the run.
    const QByteArray leaving = saveState();
    if (m_fullScreenLayout) {
        restoreState(*m_fullScreenLayout);
    } else {
        for (QToolBar* pBar : m_apToolBars)
            pBar->setVisible(pBar->windowTitle() == QStringLiteral("Full Screen"));
        for (QDockWidget* pDock : findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
            pDock->hide();
    }
    m_fullScreenLayout = leaving;

    if (m_bFullScreen) {
        m_rcNormalWindow = geometry();
        m_normalWindowState = windowState();
        statusBar()->hide();
        showFullScreen();
    } else {
        setWindowState(m_normalWindowState);
        if (!(m_normalWindowState & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            setGeometry(m_rcNormalWindow);
        statusBar()->show();
    }
}

void CMainFrame::OnCustomize()
{
    CCustomizeDialog dlg(this);
    dlg.Load(m_apToolBars);
    if (dlg.exec() == QDialog::Accepted)
        dlg.Store();
    ShowTextBelowIcons();
    // Saved at once, not only when the program ends.
    ExchangeCommandBarsLayout(true);
}
