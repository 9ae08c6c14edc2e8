// The query commands of a report view wired to the view: the commands that choose the query, the
// data kind, the database, the show mode and the SQL trace, and the view's answers to the
// registered messages about queries (nMsgApplyQuery, nMsgQuery, nMsgGetPlatform), which it takes
// before the view's own event handling. What the commands decide is CReportQueryCommands; this
// class lends it the view.
#pragma once

#include "console/reports/QueryCommands.h"
#include "console/ui/CommandRegistry.h"

#include <QObject>

#include <span>

class CReportView;

class CReportViewQueries : public QObject, public CQueryCommandHost
{
    Q_OBJECT

public:
    enum : quint32
    {
        ID_EDIT_QUERY = 32782,
        ID_SAVE_QUERY = 32788,
        ID_SAVE_QUERIES = 32800,
        ID_LOAD_QUERIES = 32801,
        ID_PRIMARY_DATABASE = 32805,
        ID_SECONDARY_DATABASE = 32806,
        ID_COMPLETE_DATABASE = 32807,
        ID_SYSLOG_RECORDS = 32812,
        ID_WINDOWS_RECORDS = 32813,
        ID_SNMP_RECORDS = 32818,
        ID_ALL_RECORDS = 32835,
        ID_NEW_QUERY = 32836,
        ID_OPENVMS_RECORDS = 32847,
        ID_OTHER_RECORDS = 32861,
        ID_SHOW_SQL = 32882,
    };

    // Every command with its "prompt\ntip" text, in the order of the Query menu (0 a separator).
    struct COMMAND_TEXT
    {
        quint32 nID;
        const char16_t* pszPromptTip;
    };
    static std::span<const COMMAND_TEXT> CommandTexts();

    // Installs itself on the view; the view owns it.
    explicit CReportViewQueries(CReportView* pView);

    // The query dialogs of the data kinds, once for the process; until one is installed the edit
    // commands open nothing and are disabled (the Other kind, which has no dialog, only stores).
    static void SetQueryDialogRunner(QueryDialogRunner runner);

    CCommandRegistry& Commands() { return m_commands; }
    CReportQueryCommands& Logic() { return m_logic; }

    // CQueryCommandHost
    int GetPlatform() const override;
    CLogQueryCore& QueryOf(int nPlatform) override;
    QString& QueryFileOf(int nPlatform) override;
    void Refresh() override;
    void LoadQuery(const CLogQueryCore& query) override;
    std::optional<DWORD> FirstSelectedKey() const override;
    bool InitFromRecord(DWORD dwKey, CLogQueryCore& query) override;
    void ReloadSideBars() override;
    void PostRefreshDb() override;
    QueryDialogRunner QueryDialog(int nPlatform) const override;
    std::optional<SAVE_QUERY_ANSWER> RunSaveQueryDialog(const QString& strTitle, int nPlatform) override;
    QObject* PromptParent() override;
    void UpdateTitle() override;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void CreateCommands();
    void SelectDatabase(int nDatabase);
    // The radio buttons "&Show All" and "&Hide Read".
    void OnShowMode();

    CReportView* m_pView;
    CReportQueryCommands m_logic;
    CCommandRegistry m_commands;
};
