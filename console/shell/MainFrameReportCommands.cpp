// The main frame's share of the report windows' commands: refreshing, the side bar, the columns, the
// live display and the exclusion list. Menus and toolbars go to the active report window; without
// one the commands are off. The exclusion-list manager belongs to the frame itself.
#include "console/reports/ExclusionListDlg.h"
#include "console/reports/ReportFrame.h"
#include "console/reports/ReportView.h"
#include "console/shell/DocTemplate.h"
#include "console/shell/MainFrame.h"
#include "console/shell/MyXTPTabClientWnd.h"

#include <QAction>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

enum : quint32
{
    ID_DISPLAY_SELECTION_WINDOW = 32787,
    ID_FIT_COLUMN_WIDTHS = 32793,
    ID_DISPLAY_NEW_RECORDS = 32797,
    ID_GRID_LINES = 32823,
    ID_EXCLUDE = 32852,
    ID_ADD_TO_EXCLUSION_LIST = 32854,
    ID_REMOVE_FROM_EXCLUSION_LIST = 32856,
    ID_EXCLUSION_MANAGER = 32857,
};

struct VIEW_COMMAND
{
    quint32 nID;
    // The menu text; a command on a toolbar keeps its caption there.
    const char16_t* pszText;
    const char16_t* pszPromptTip;
    void (CReportView::*pHandler)();
    void (CReportView::*pUpdate)(CCmdUI&) const;
};

// clang-format off
const VIEW_COMMAND VIEW_COMMANDS[] = {
    {CReportView::ID_VIEW_REFRESH, u"&Refresh", u"Refresh the display\nRefresh",
     &CReportView::OnRefresh, nullptr},
    {ID_VIEW_COLUMN_LAYOUT, u"Select Column Layout", u"Select a new column layout\nSelect Column Layout",
     &CReportView::OnColumnLayout, nullptr},
    {ID_FIT_COLUMN_WIDTHS, u"Fit Column Widths to Data", u"Fit column widths to data\nFit Column Widths to Data",
     &CReportView::OnFitColumnWidths, nullptr},
    {ID_GRID_LINES, u"Show Gridlines", u"Show gridlines\nShow Gridlines",
     &CReportView::OnGridLines, &CReportView::OnUpdateGridLines},
    {ID_DISPLAY_NEW_RECORDS, u"Display New Records",
     u"Display new records as they are added to the database\nDisplay New Records",
     &CReportView::OnDisplayNewRecords, &CReportView::OnUpdateDisplayNewRecords},
    {ID_EXCLUDE, u"Enable", u"Exlude entries\nExclude Entries",
     &CReportView::OnExclude, &CReportView::OnUpdateExclude},
    {ID_ADD_TO_EXCLUSION_LIST, u"Add to List", u"Add current entry to exclusion list\nAdd to List",
     &CReportView::OnAddToExclusionList, &CReportView::OnUpdateExclusionEdit},
    {ID_REMOVE_FROM_EXCLUSION_LIST, u"Remove From List",
     u"Remove current entry from exclusion list\nRemove from List",
     &CReportView::OnRemoveFromExclusionList, &CReportView::OnUpdateExclusionEdit},
};
// clang-format on

} // namespace

CReportFrame* CMainFrame::GetActiveReportFrame() const
{
    // The current window, not the active one: a menu or dialog in front takes the activation.
    const QMdiSubWindow* pChild = m_pMdiArea ? m_pMdiArea->currentSubWindow() : nullptr;
    return pChild ? qobject_cast<CReportFrame*>(pChild->widget()) : nullptr;
}

CReportView* CMainFrame::GetActiveReportView() const
{
    const CReportFrame* pFrame = GetActiveReportFrame();
    return pFrame ? pFrame->GetView() : nullptr;
}

void CMainFrame::CreateReportViewCommands()
{
    const auto addKeepingCaption = [this](quint32 nID, const char16_t* pszText,
                                          const char16_t* pszPromptTip) {
        return AddCommandKeepingCaption(nID, QString::fromUtf16(pszText), QString::fromUtf16(pszPromptTip));
    };
    for (const VIEW_COMMAND& command : VIEW_COMMANDS) {
        addKeepingCaption(command.nID, command.pszText, command.pszPromptTip);
        m_commands.SetHandler(command.nID, [this, pHandler = command.pHandler] {
            if (CReportView* pView = GetActiveReportView())
                (pView->*pHandler)();
        });
        m_commands.SetUpdateHandler(command.nID, [this, pUpdate = command.pUpdate](CCmdUI& cmdUI) {
            CReportView* pView = GetActiveReportView();
            cmdUI.Enable(pView != nullptr);
            if (pView && pUpdate)
                (pView->*pUpdate)(cmdUI);
            else if (pUpdate)
                cmdUI.SetCheck(0);
        });
    }
    m_commands.Action(CReportView::ID_VIEW_REFRESH)->setShortcut(QKeySequence(Qt::Key_F5));

    // The side bar belongs to the frame of the report window.
    addKeepingCaption(ID_DISPLAY_SELECTION_WINDOW, u"&Selection Window",
                      u"Display the selection window\nDisplay Selection Window");
    m_commands.SetHandler(ID_DISPLAY_SELECTION_WINDOW, [this] {
        if (CReportFrame* pFrame = GetActiveReportFrame())
            pFrame->OnDisplaySelectionWindow();
    });
    m_commands.SetUpdateHandler(ID_DISPLAY_SELECTION_WINDOW, [this](CCmdUI& cmdUI) {
        const CReportFrame* pFrame = GetActiveReportFrame();
        cmdUI.Enable(pFrame != nullptr);
        cmdUI.SetCheck(pFrame && pFrame->IsSelectionWindowVisible());
    });

    m_commands.Add(ID_EXCLUSION_MANAGER, QStringLiteral("Manager"),
                   QStringLiteral("Exclusion list manager\nManager"));
    m_commands.SetHandler(ID_EXCLUSION_MANAGER, [this] { OnExclusionManager(); });
}

void CMainFrame::CreateReportViewMenus(QMenu* pView)
{
    pView->addAction(m_commands.Action(ID_DISPLAY_SELECTION_WINDOW));
    pView->addAction(m_commands.Action(CReportView::ID_VIEW_REFRESH));
    pView->addAction(m_commands.Action(ID_GRID_LINES));
    QMenu* pExclusion = new QMenu(QStringLiteral("E&xclusion"), menuBar());
    for (const quint32 nID : {ID_EXCLUDE, ID_ADD_TO_EXCLUSION_LIST, ID_REMOVE_FROM_EXCLUSION_LIST})
        pExclusion->addAction(m_commands.Action(nID));
    pExclusion->addSeparator();
    pExclusion->addAction(m_commands.Action(ID_EXCLUSION_MANAGER));
    // Between View and Window.
    const QList<QAction*> apMenus = menuBar()->actions();
    menuBar()->insertMenu(apMenus.size() > 2 ? apMenus[2] : nullptr, pExclusion);
    m_commands.AttachMenu(pExclusion);
}

void CMainFrame::OnExclusionManager()
{
    // On OK the dialog has replaced and saved the list, and the report windows that hide excluded
    // rows have loaded again.
    CExclusionListDlg dlg(this);
    dlg.exec();
}
