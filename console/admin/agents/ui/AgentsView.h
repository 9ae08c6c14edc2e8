// The agents window's view: one row per remote agent (what the user entered, its address, port and
// host name, and the values of its last status reply), with the commands Add, Delete, Set Targets,
// Refresh Selected, Refresh All and Show Logfile.
//
// The agent list itself is the application's (AGENT_LIST_SERVICES); the view reads it when it
// opens and writes it back after Add, Delete and a sort. The exchanges with the agents
// (CAgentLink) block the GUI thread for at most the reply time-out each, under the wait cursor.
// Texts from agents are shown as plain text in cells, boxes and log lines.
#pragma once

#include "console/admin/agents/AgentLink.h"
#include "console/admin/agents/AgentRows.h"
#include "console/ui/BaseFormView.h"
#include "console/ui/CommandRegistry.h"

#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>

class COwnListCtrl;
class QMenu;

// What the view needs of the application: its agent list, and opening a file with the desktop's
// program (reporting a failure itself).
struct AGENT_LIST_SERVICES
{
    std::function<QStringList()> getAgents;
    // Keeps the list and saves it in the profile.
    std::function<void(const QStringList&)> setAgents;
    std::function<void(const QString&)> shellOpen;
};

class CAgentsView : public CBaseFormView
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 130
    };
    enum : qint32
    {
        IDC_AGENTS = 1000
    };
    // The view's commands; all but Show Logfile are in the main menu's "Agents" too.
    enum : quint32
    {
        ID_AGENT_ADD = 32772,
        ID_AGENT_DELETE = 32773,
        ID_AGENT_REFRESH = 32774,
        ID_AGENT_SET_TARGETS = 32775,
        ID_AGENT_REFRESH_ALL = 32802,
        ID_AGENT_SHOW_LOGFILE = 32883,
    };
    enum Column
    {
        COL_AGENT,
        COL_ADDRESS,
        COL_PORT,
        COL_FULL_NAME,
        COL_TARGETS,
        COL_MESSAGES,
        COL_LAST_MESSAGE,
        COL_STARTED,
        COL_STATUS,
        COL_COUNT
    };
    // Row images: each picture is in the image list twice, so the indexes step by two.
    enum RowImage
    {
        IMAGE_ANSWERED = 0,  // green tick: the last status query succeeded
        IMAGE_FAILED = 2,    // red cross: it failed
        IMAGE_QUERYING = 4,  // blue arrow: a query is under way
        IMAGE_NOT_ASKED = 8, // yellow question mark: added, never queried
    };

    struct COMMAND_TEXT
    {
        quint32 nID;
        const char16_t* pszMenuText; // null: toolbar only
        const char16_t* pszPromptTip;
    };
    // The commands in menu order.
    static std::span<const COMMAND_TEXT> CommandTexts();

    explicit CAgentsView(AGENT_LIST_SERVICES services, QWidget* pParent = nullptr);
    ~CAgentsView() override;

    // Columns, images and one row per agent of the list; no agent is queried.
    void OnInitialUpdate();

    COwnListCtrl* GetList() const { return m_pList; }
    CCommandRegistry& Commands() { return m_commands; }

    void OnAddAgent();
    void OnDeleteAgent();
    void OnSetTargets();
    void OnRefreshSelected();
    void OnRefreshAll();
    void OnShowLogfile();

    // Appends the row of an entered agent with the question mark; nothing is saved.
    void AddAgentRow(const QString& strAgent);
    // Column 0 of every row, in list order, becomes the application's agent list.
    void SaveAgents();
    // Queries the rows one after the other, each showing the arrow while it is asked.
    void RefreshAgents(bool bSelectedOnly);

    // The main menu's "Agents" popup, which the view shows as its context menu; null when the
    // window is not inside a main window with such a menu.
    QMenu* FindContextMenu() const;

    // The port of new rows and the link's reply time-out: AGENT_PORT and 10 seconds unless a test
    // sets others.
    static void SetAgentPort(std::uint16_t nPort);
    static std::uint16_t GetAgentPort();
    static void SetReplyTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds GetReplyTimeout();

private:
    void CreateCommands();
    void OnColumnClick(int nColumn);
    void ShowContextMenu(const QPoint& ptGlobal);
    // The rows the commands act on, in list order.
    QList<int> SelectedRows() const;
    void WriteLogfileAndOpen(const QString& strLogText);

    AGENT_LIST_SERVICES m_services;
    COwnListCtrl* m_pList = nullptr;
    CCommandRegistry m_commands;
    CAgentLink m_link;
};
