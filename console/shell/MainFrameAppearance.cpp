// The main frame's appearance: bar layout, themes, full screen and the tabs of the document area.
#include "Common/ClientSettings.h"
#include "console/shell/CustomizeDialog.h"
#include "console/shell/MainFrame.h"
#include "console/shell/MyXTPTabClientWnd.h"
#include "console/shell/Themes.h"

#include <QAction>
#include <QDockWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace {

const char16_t* const LAYOUT_VALUE = u"CodejockCommandBars\\NormalLayout";

enum : quint32
{
    ID_CUSTOMIZE = 35001,
    ID_VIEW_FULLSCREEN = 32885,
    ID_TABS_DEFAULT = 32930,
    ID_THEME_DEFAULT = 32919,
};

struct THEME_COMMAND
{
    quint32 nID;
    const char16_t* pszMenu; // null: no menu entry
    const char16_t* pszPromptTip;
    int nPaintTheme;
    int nSystemTheme;
    // The scheme the check mark asks for; -1 any.
    int nCheckScheme;
};

// clang-format off
const THEME_COMMAND THEME_COMMANDS[] = {
    {32888, u"Office 2000", u"Office 2000 theme\nOffice 2000 Theme", 0, 6, -1},
    {32890, u"Office XP", u"Office CP theme\nOffice XP Theme", 1, 6, -1},
    {32891, u"Native XP", u"Native XP theme\nNative XP Theme", 4, 6, -1},
    {32892, u"Windows XP", u"Windows XP theme\nWindows XP Theme", 3, 6, -1},
    {32893, nullptr, u"Office 2007 theme\nOffice 2007 Theme", 5, 6, -1},
    {32896, u"Office 2003/Blue", u"Office 2003 blue theme\nOffice 2003 Blue Theme", 2, 1, 1},
    {32897, u"Office 2003/Olive", u"Office 2003 olive theme\nOffice 2003 Olive Theme", 2, 2, 2},
    {32898, u"Office 2003/Metallic", u"Office 2003 metallic theme\nOffice 2003 Metallic Theme", 2, 3, 3},
    // Checked only while the scheme reads 0, which the default scheme 6 never does.
    {32895, u"Office 2003/Default", u"Office 2003 default theme\nOffice 2003 Default Theme", 2, 6, 0},
};
// clang-format on

struct TAB_POSITION_COMMAND
{
    quint32 nID;
    const char16_t* pszMenu;
    const char16_t* pszPromptTip;
    int nPosition;
};

const TAB_POSITION_COMMAND TAB_POSITION_COMMANDS[] = {
    {32915, u"Left", u"Main tabs on left\nMain Tabs Left", 1},
    {32916, u"Right", u"Main tabs on right\nMain Tabs Right", 3},
    {32917, u"Top", u"Main tabs on top\nMain Tabs Top", 0},
    {32918, u"Bottom", u"Main tabs on bottom\nMain Tabs Bottom", 2},
};

struct TAB_APPEARANCE_COMMAND
{
    quint32 nID;
    const char16_t* pszMenu;
    int nAppearance;
};

const TAB_APPEARANCE_COMMAND TAB_APPEARANCE_COMMANDS[] = {
    {32927, u"Property Page", 0},
    {32926, u"Property Page Selected", 1},
    {32925, u"Property Page Flat", 2},
    {32924, u"Property Page 2003", 3},
    {32923, u"State Buttons", 4},
    {32922, u"Visual Studio", 5},
    {32921, u"Flat", 6},
    {32920, u"Excel", 7},
    {32928, u"Visio", 8},
    {32929, u"Visual Studio 2005", 9},
};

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

QMenu* SubMenu(QMenu* pParent, const QString& strTitle)
{
    for (QAction* pAction : pParent->actions()) {
        if (pAction->menu() && pAction->text() == strTitle)
            return pAction->menu();
    }
    return pParent->addMenu(strTitle);
}

} // namespace

void CMainFrame::CreateAppearanceCommands()
{
    QMenu* pView = nullptr;
    for (QAction* pAction : menuBar()->actions()) {
        if (pAction->menu() && pAction->text().remove(u'&') == QStringLiteral("View"))
            pView = pAction->menu();
    }
    if (!pView)
        pView = menuBar()->addMenu(QStringLiteral("&View"));

    QMenu* pTheme = SubMenu(pView, QStringLiteral("&Theme"));
    for (const THEME_COMMAND& command : THEME_COMMANDS) {
        const QString strPromptTip = QString::fromUtf16(command.pszPromptTip);
        const QString strMenu = command.pszMenu ? QString::fromUtf16(command.pszMenu) : QString();
        QAction* pAction = m_commands.Add(command.nID, strMenu.section(u'/', -1), strPromptTip);
        m_commands.SetHandler(
            command.nID, [this, command] { SetCommandBarsTheme(command.nPaintTheme, command.nSystemTheme); });
        m_commands.SetUpdateHandler(command.nID, [this, command](CCmdUI& cmdUI) {
            cmdUI.SetCheck(m_nPaintTheme == command.nPaintTheme &&
                           (command.nCheckScheme < 0 || m_nSystemTheme == command.nCheckScheme));
        });
        if (!command.pszMenu)
            continue;
        QMenu* pMenu = strMenu.contains(u'/') ? SubMenu(pTheme, strMenu.section(u'/', 0, 0)) : pTheme;
        pMenu->addAction(pAction);
    }
    pTheme->addSeparator();
    pTheme->addAction(m_commands.Add(ID_THEME_DEFAULT, QStringLiteral("Default"),
                                     QStringLiteral("Default theme\nDefault Theme")));
    m_commands.SetHandler(ID_THEME_DEFAULT, [this] { SetCommandBarsTheme(4, 6); });

    QAction* pFullScreen = m_commands.Add(ID_VIEW_FULLSCREEN, QStringLiteral("F&ull Screen"),
                                          QStringLiteral("Full screen\nFull Screen"));
    m_commands.SetHandler(ID_VIEW_FULLSCREEN, [this] { OnFullScreen(); });
    m_commands.SetUpdateHandler(ID_VIEW_FULLSCREEN, [this](CCmdUI& cmdUI) { cmdUI.SetCheck(m_bFullScreen); });
    pView->addAction(pFullScreen);
    if (QToolBar* pBar = GetToolBar(QStringLiteral("Full Screen")))
        pBar->addAction(pFullScreen);

    QMenu* pTabs = SubMenu(pView, QStringLiteral("Main &Tabs"));
    QMenu* pPosition = SubMenu(pTabs, QStringLiteral("&Position"));
    for (const TAB_POSITION_COMMAND& command : TAB_POSITION_COMMANDS) {
        pPosition->addAction(m_commands.Add(command.nID, QString::fromUtf16(command.pszMenu),
                                            QString::fromUtf16(command.pszPromptTip)));
        m_commands.SetHandler(command.nID, [this, command] { SetTabPosition(command.nPosition); });
        m_commands.SetUpdateHandler(command.nID, [this, command](CCmdUI& cmdUI) {
            cmdUI.SetCheck(IsTabPosition(command.nPosition));
        });
    }
    QMenu* pAppearance = SubMenu(pTabs, QStringLiteral("&Appearance"));
    for (const TAB_APPEARANCE_COMMAND& command : TAB_APPEARANCE_COMMANDS) {
        pAppearance->addAction(m_commands.Add(command.nID, QString::fromUtf16(command.pszMenu)));
        m_commands.SetHandler(command.nID, [this, command] { SetTabAppearance(command.nAppearance); });
        m_commands.SetUpdateHandler(command.nID, [this, command](CCmdUI& cmdUI) {
            cmdUI.SetCheck(IsTabAppearance(command.nAppearance));
        });
    }
    pTabs->addAction(m_commands.Add(ID_TABS_DEFAULT, QStringLiteral("&Default Appearance and Position"),
                                    QStringLiteral("Restore default appearance and position\n"
                                                   "Default Appearance and Position")));
    m_commands.SetHandler(ID_TABS_DEFAULT, [this] {
        SetTabAppearance(3);
        SetTabPosition(1);
    });

    pView->addSeparator();
    pView->addAction(m_commands.Add(ID_CUSTOMIZE, QStringLiteral("&Customize..."),
                                    QStringLiteral("Customize application appearance, toolbars, and menus\n"
                                                   "Customize")));
    m_commands.SetHandler(ID_CUSTOMIZE, [this] { OnCustomize(); });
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
    CClientSettings& settings = *CClientSettings::GetInstance();
    const QString strValue = QString::fromUtf16(LAYOUT_VALUE);
    if (bSave) {
        settings.SetString(strValue, QString::fromLatin1(saveState().toBase64()));
        return;
    }
    // A damaged layout leaves the bars as they are: restoreState refuses what it cannot read.
    const QString strState = settings.GetString(strValue);
    if (!strState.isEmpty())
        restoreState(QByteArray::fromBase64(strState.toLatin1()));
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
