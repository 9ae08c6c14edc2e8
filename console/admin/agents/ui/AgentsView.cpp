/*
 * Shows the agent list as list rows and runs the agent commands against them. The constructor
 * places the list and registers the commands with their handlers and update handlers. It
 * re-evaluates their enabled state on each selection change and each timer tick. OnInitialUpdate
 * then adds the columns, the row images and one row per agent from getAgents. Add, Delete and
 * column clicks change the rows and hand column 0 back through setAgents. Refresh and Set Targets
 * query agents one by one over the view's CAgentLink, writing the status columns and the row
 * image; Show Logfile writes the agent's log to a temporary file and opens it.
 */
#include "console/admin/agents/ui/AgentsView.h"

#include "Common/AppPaths.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "Common/Win32Error.h"
#include "console/admin/agents/ui/AddAgentsDlg.h"
#include "console/admin/agents/ui/AgentsSetStatus.h"
#include "console/ui/ControlIds.h"
#include "console/ui/ImageList.h"
#include "console/ui/OwnListCtrl.h"
#include "console/ui/WaitCursor.h"
#include "platform/files/AtomicFile.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTimer>

#include <atomic>

namespace {

// clang-format off
const CAgentsView::COMMAND_TEXT COMMAND_TEXTS[] = {
    {CAgentsView::ID_AGENT_ADD, u"&Add", u"Add agent definition\nAdd Agent"},
    {CAgentsView::ID_AGENT_DELETE, u"D&elete", u"Delete agent definition\nDelete Agent"},
    {CAgentsView::ID_AGENT_SET_TARGETS, u"Set &Targets", u"Set target list for selected agents\nSet Targets"},
    {CAgentsView::ID_AGENT_REFRESH, u"&Refresh Selected", u"Refresh selected entries\nRefresh Selected"},
    {CAgentsView::ID_AGENT_REFRESH_ALL, u"Refres&h All", u"Refresh all entries\nRefresh All"},
    {CAgentsView::ID_AGENT_SHOW_LOGFILE, nullptr, u"Show logfile from selected target\nShow Logfile"},
};

// Indexed by the Column enum, so its order must match COL_AGENT through COL_STATUS; Port and
// Messages are right-aligned.
const LIST_COLUMN COLUMNS[CAgentsView::COL_COUNT] = {
    {QStringLiteral("Agent"), LVCFMT_LEFT},        {QStringLiteral("Address"), LVCFMT_LEFT},
    {QStringLiteral("Port"), LVCFMT_RIGHT},        {QStringLiteral("Full Name"), LVCFMT_LEFT},
    {QStringLiteral("Targets"), LVCFMT_LEFT},      {QStringLiteral("Messages"), LVCFMT_RIGHT},
    {QStringLiteral("Last Message"), LVCFMT_LEFT}, {QStringLiteral("Started"), LVCFMT_LEFT},
    {QStringLiteral("Status"), LVCFMT_LEFT},
};

// Bitmap k of the list has the images 2k and 2k + 1 (RowImage).
const unsigned ROW_BITMAPS[] = {134, 141, 135, 136, 137};
// clang-format on

constexpr COLORREF MAGENTA = 0xFF00FF;
const QSize FORM_SIZE(480, 240);

// Process-wide values behind the static Set/Get pairs, shared by every view and read by
// CAgentsSetStatus; the time-out is kept as a millisecond count, so SetReplyTimeout(1500 ms) later
// reads back as 1500 ms.
std::atomic<std::uint16_t> g_nAgentPort{AGENT_PORT};
std::atomic<std::chrono::milliseconds::rep> g_nReplyTimeoutMs{CAgentLink::TIMEOUT_SECONDS * 1000};

} // namespace

std::span<const CAgentsView::COMMAND_TEXT> CAgentsView::CommandTexts()
{
    return COMMAND_TEXTS;
}

void CAgentsView::SetAgentPort(std::uint16_t nPort)
{
    g_nAgentPort = nPort;
}

std::uint16_t CAgentsView::GetAgentPort()
{
    return g_nAgentPort;
}

void CAgentsView::SetReplyTimeout(std::chrono::milliseconds timeout)
{
    g_nReplyTimeoutMs = timeout.count();
}

std::chrono::milliseconds CAgentsView::GetReplyTimeout()
{
    return std::chrono::milliseconds(g_nReplyTimeoutMs.load());
}

CAgentsView::CAgentsView(AGENT_LIST_SERVICES services, QWidget* pParent)
    : CBaseFormView(IDD, pParent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("CAgentsView"));
    setFrameShape(QFrame::NoFrame);
    // The list is a child of the form, sized to FORM_SIZE, and raises its own context-menu
    // request, which the view answers with the main menu's Agents popup.
    m_pList = new COwnListCtrl(Form());
    ControlId::Set(m_pList, IDC_AGENTS);
    m_pList->setAccessibleName(QStringLiteral("Agents"));
    m_pList->setGeometry(QRect(QPoint(0, 0), FORM_SIZE));
    m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
    SetFormSize(FORM_SIZE);
    const ANCHOR_ITEM anchors[] = {{IDC_AGENTS, 4, 4, 0, 0}};
    SetAnchors(anchors);

    CreateCommands();
    connect(m_pList, &COwnListCtrl::ColumnClicked, this, &CAgentsView::OnColumnClick);
    connect(m_pList, &QAbstractItemView::doubleClicked, this, [this] { OnRefreshSelected(); });
    connect(m_pList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pt) { ShowContextMenu(m_pList->viewport()->mapToGlobal(pt)); });
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_commands.UpdateAll(); });
    // Command states are also re-evaluated on every timer tick, not only on selection changes, so
    // the toolbar and menu states stay current between them.
    auto* pTick = new QTimer(this);
    connect(pTick, &QTimer::timeout, this, [this] { m_commands.UpdateAll(); });
    pTick->start(CCommandRegistry::TICK_MS);
}

CAgentsView::~CAgentsView() = default;

void CAgentsView::CreateCommands()
{
    for (const COMMAND_TEXT& command : COMMAND_TEXTS) {
        // The prompt tip holds the status text and, after the line feed, the tooltip; a command
        // with no menu text takes that second part as its caption, so Show Logfile is captioned
        // "Show Logfile".
        const QString strPromptTip = QString::fromUtf16(command.pszPromptTip);
        m_commands.Add(command.nID,
                       command.pszMenuText ? QString::fromUtf16(command.pszMenuText)
                                           : strPromptTip.section(u'\n', 1, 1),
                       strPromptTip);
    }
    m_commands.SetHandler(ID_AGENT_ADD, [this] { OnAddAgent(); });
    m_commands.SetHandler(ID_AGENT_DELETE, [this] { OnDeleteAgent(); });
    m_commands.SetHandler(ID_AGENT_SET_TARGETS, [this] { OnSetTargets(); });
    m_commands.SetHandler(ID_AGENT_REFRESH, [this] { OnRefreshSelected(); });
    m_commands.SetHandler(ID_AGENT_REFRESH_ALL, [this] { OnRefreshAll(); });
    m_commands.SetHandler(ID_AGENT_SHOW_LOGFILE, [this] { OnShowLogfile(); });
    // Delete, Set Targets and Refresh Selected need at least one selected row; Add and Refresh All
    // get no update handler here.
    const auto enableWithSelection = [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pList->HasSelection()); };
    m_commands.SetUpdateHandler(ID_AGENT_DELETE, enableWithSelection);
    m_commands.SetUpdateHandler(ID_AGENT_SET_TARGETS, enableWithSelection);
    m_commands.SetUpdateHandler(ID_AGENT_REFRESH, enableWithSelection);
    // Only an agent that answered its last query is asked for its log.
    m_commands.SetUpdateHandler(ID_AGENT_SHOW_LOGFILE, [this](CCmdUI& cmdUI) {
        cmdUI.Enable(m_pList->IsSingleSelection() && m_pList->GetSelectedItemImage() == IMAGE_ANSWERED);
    });
    m_commands.UpdateAll();
}

void CAgentsView::OnInitialUpdate()
{
    m_pList->InsertColumns(COLUMNS, COL_COUNT);
    CBitmapImageList images;
    for (const unsigned nBitmap : ROW_BITMAPS)
        images.AddBitmap(nBitmap);
    // The image list is set only when the masked list is built; otherwise rows show no pictures,
    // although their image indexes are still set.
    if (images.CreateMasked(MAGENTA))
        m_pList->SetImageList(images.GetImageList()->Icons());
    // A null getAgents leaves the list empty.
    if (m_services.getAgents) {
        for (const QString& strAgent : m_services.getAgents())
            AddAgentRow(strAgent);
    }
    AutoSizeListColumns(m_pList);
    ApplyAnchors(TRUE);
    m_commands.UpdateAll();
}

void CAgentsView::AddAgentRow(const QString& strAgent)
{
    // A new row's port is the process-wide agent port at the moment it is added; ResolveAgentRow
    // supplies the address, full name and status.
    const AGENT_ROW row = ResolveAgentRow(strAgent, GetAgentPort());
    const int nItem = m_pList->InsertItem(m_pList->GetItemCount(), row.strAgent);
    m_pList->SetItemText(nItem, COL_ADDRESS, row.strAddress);
    m_pList->SetItemText(nItem, COL_PORT, row.strPort);
    m_pList->SetItemText(nItem, COL_FULL_NAME, row.strFullName);
    m_pList->SetItemText(nItem, COL_STATUS, row.strStatus);
    m_pList->SetItemImage(nItem, IMAGE_NOT_ASKED);
}

void CAgentsView::SaveAgents()
{
    QStringList astrAgents;
    // Reading back from the list, not from a kept copy, makes the saved order follow the current
    // row order, for example after a sort.
    m_pList->GetColumnTexts(astrAgents, COL_AGENT);
    // Without setAgents the change stays in the view only.
    if (m_services.setAgents)
        m_services.setAgents(astrAgents);
}

QList<int> CAgentsView::SelectedRows() const
{
    QList<int> anRows;
    // Rows come out in ascending index order, which keeps the parallel lists built from them
    // aligned.
    for (int nItem = 0; nItem < m_pList->GetItemCount(); ++nItem) {
        if (m_pList->IsItemSelected(nItem))
            anRows.append(nItem);
    }
    return anRows;
}

void CAgentsView::OnAddAgent()
{
    CAddAgentsDlg dlg(this);
    // Cancelling adds and saves nothing.
    if (dlg.exec() != QDialog::Accepted)
        return;
    const CWaitCursor wait;
    for (const QString& strAgent : dlg.GetAgents())
        AddAgentRow(strAgent);
    AutoSizeListColumns(m_pList);
    SaveAgents();
}

void CAgentsView::OnDeleteAgent()
{
    if (!m_pList->HasSelection())
        return;
    // Only an explicit Yes deletes; No keeps the rows.
    if (CPrompter::Get().MessageBox(this, QStringLiteral("Really delete the selected definitions ?"),
                                    QStringLiteral("Delete"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_pList->DeleteSelectedItems();
    AutoSizeListColumns(m_pList);
    SaveAgents();
}

void CAgentsView::OnSetTargets()
{
    QStringList astrAgents;
    QStringList astrAddresses;
    QStringList astrPorts;
    // The three lists share indexes, so entry i of each describes the same row.
    for (const int nItem : SelectedRows()) {
        astrAgents.append(m_pList->GetItemText(nItem, COL_AGENT));
        astrAddresses.append(m_pList->GetItemText(nItem, COL_ADDRESS));
        astrPorts.append(m_pList->GetItemText(nItem, COL_PORT));
    }
    if (astrAgents.isEmpty())
        return;
    CAgentsSetStatus dlg(astrAgents, astrAddresses, astrPorts, this);
    dlg.exec();
    // The selected rows are refreshed if OK was pressed at least once, even when every send
    // failed; cancelling without sending leaves them as they were.
    if (!dlg.WasOkPressed())
        return;
    RefreshAgents(true);
}

void CAgentsView::OnRefreshSelected()
{
    RefreshAgents(true);
}

void CAgentsView::OnRefreshAll()
{
    RefreshAgents(false);
}

void CAgentsView::RefreshAgents(bool bSelectedOnly)
{
    QList<int> anRows;
    if (bSelectedOnly) {
        anRows = SelectedRows();
    } else {
        for (int nItem = 0; nItem < m_pList->GetItemCount(); ++nItem)
            anRows.append(nItem);
    }
    if (anRows.isEmpty())
        return;
    const CWaitCursor wait;
    // The shared time-out is applied before each run, so a changed SetReplyTimeout takes effect on
    // the next refresh.
    m_link.SetReplyTimeout(GetReplyTimeout());
    for (const int nItem : anRows) {
        // The query blocks the window: the arrow is painted now, or the user would never see
        // which agent is being asked.
        m_pList->SetItemImage(nItem, IMAGE_QUERYING);
        m_pList->viewport()->repaint();
        // Starts empty for each row; only the five status entries are passed to the link to fill.
        QString astrValues[COL_COUNT];
        const BOOL bAnswered = m_link.QueryAgentStatus(
            m_pList->GetItemText(nItem, COL_ADDRESS), m_pList->GetItemText(nItem, COL_PORT),
            astrValues[COL_TARGETS], astrValues[COL_MESSAGES], astrValues[COL_LAST_MESSAGE],
            astrValues[COL_STARTED], astrValues[COL_STATUS]);
        // The five columns are written whether or not the agent answered, so a failed query
        // replaces the earlier values with whatever the link left in the strings; Address, Port
        // and Full Name are not touched.
        for (const int nColumn : {COL_TARGETS, COL_MESSAGES, COL_LAST_MESSAGE, COL_STARTED, COL_STATUS})
            m_pList->SetItemText(nItem, nColumn, astrValues[nColumn]);
        m_pList->SetItemImage(nItem, bAnswered ? IMAGE_ANSWERED : IMAGE_FAILED);
    }
    AutoSizeListColumns(m_pList);
    // The new row images change whether Show Logfile may be enabled.
    m_commands.UpdateAll();
}

void CAgentsView::OnShowLogfile()
{
    // The enable rule asks for exactly one selected row; with none the call returns.
    const int nItem = m_pList->GetSelectedItem();
    if (nItem < 0)
        return;
    QString strLogText;
    QString strError;
    BOOL bResult = FALSE;
    {
        // The wait cursor covers only the exchange, so it is gone before any error box appears.
        const CWaitCursor wait;
        m_link.SetReplyTimeout(GetReplyTimeout());
        bResult = m_link.ShowLogfile(m_pList->GetItemText(nItem, COL_ADDRESS),
                                     m_pList->GetItemText(nItem, COL_PORT), strLogText, strError);
    }
    if (!bResult) {
        // A failed exchange says why; an agent that refused says why in its reply.
        CPrompter::Get().MessageBox(this, strError.isEmpty() ? strLogText : strError, QStringLiteral("Error"),
                                    MB_OK | MB_ICONERROR);
        return;
    }
    WriteLogfileAndOpen(strLogText);
}

void CAgentsView::WriteLogfileAndOpen(const QString& strLogText)
{
    // The one private temporary file, replaced whole; nothing in the reply names a file or a
    // program. Lines end at line feeds; a carriage return before one stays, as the agent sent it.
    const QString strPath = CAppPaths::GetInstance().GetTempTextFile();
    // Example: "a\nb\n" splits into "a", "b" and "", the empty last part is dropped, and the join
    // plus a final line feed gives "a\nb\n" again; "a\nb" also gives "a\nb\n", and an empty reply
    // gives a single line feed.
    QStringList astrLines = strLogText.split(u'\n');
    if (astrLines.size() > 1 && astrLines.constLast().isEmpty())
        astrLines.removeLast();
    const QByteArray bytes = (astrLines.join(u'\n') + u'\n').toUtf8();
    // A write error is reported with the path and the system text for the code, and nothing is
    // opened.
    if (const DWORD nError = AtomicWriteFile(strPath, bytes); nError != ERROR_SUCCESS) {
        CPrompter::Get().MessageBox(
            this, Format("Error writing file %s - %s", strPath, CWin32Error(nError).GetText()),
            QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    // A supplied shellOpen reports its own failures; without it the prompter's desktop opener is
    // used.
    if (m_services.shellOpen)
        m_services.shellOpen(strPath);
    else
        CPrompter::Get().OpenWithDesktop(strPath);
}

void CAgentsView::OnColumnClick(int nColumn)
{
    // The list handles the click first, and then the resulting row order is saved.
    m_pList->OnColumnClick(nColumn);
    SaveAgents();
}

QMenu* CAgentsView::FindContextMenu() const
{
    return FindMainMenu(this, QStringLiteral("Agents"));
}

void CAgentsView::ShowContextMenu(const QPoint& ptGlobal)
{
    // Outside a main window with an Agents menu, a right-click shows nothing.
    if (QMenu* pMenu = FindContextMenu())
        pMenu->exec(ptGlobal);
}
