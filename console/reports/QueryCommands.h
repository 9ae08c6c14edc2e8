// The query commands of a report view, without its widgets: which query a side-bar pick, a quick
// time frame, a query dialog or a saved query makes current, what each command loads, and how the
// saved queries of a kind are stored, loaded from a file and written to one. The view lends its
// state and its windows through CQueryCommandHost; the logic asks its questions through the
// prompter.
//
// Queries travel between windows as query objects of their kind (APPLY_QUERY, APPLIED_QUERY), never
// as SQL text: the view loads only what a query object of its own kind composes.
#pragma once

#include "console/records/LogQuery.h"
#include "console/records/LogQueryDefs.h"
#include "console/reports/ApplyQuery.h"
#include "console/reports/ReportPlatform.h"
#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

class QObject;

struct APPLIED_QUERY // nMsgQuery: what a query dialog's Apply loads, leaving the current query as it is
{
    // Belongs to the sender and lives until the send returns.
    const CLogQueryCore* pQuery = nullptr;
};

// The nMsgApplyQuery code of a report kind, and the kind of a code; 0 for neither.
int ApplyCodeOf(int nPlatform);
int PlatformOfApplyCode(int nCode);

// A fixed time frame of the side bar.
struct QUICK_TIME_FRAME
{
    int nPick;
    QStringView strName;
    unsigned nRange;
};

extern const QUICK_TIME_FRAME QUICK_TIME_FRAMES[4];

const QUICK_TIME_FRAME* FindQuickTimeFrame(int nPick);
// The defaults with the frame's range as the only filter, named after the frame, composed.
void ApplyQuickTimeFrame(CLogQueryCore& query, const QUICK_TIME_FRAME& frame);

// A new (default) query of a report kind; null for a number without one.
std::unique_ptr<CLogQueryCore> NewQueryOf(int nPlatform);

// The saved-query list of a report kind; null for a number without one.
CLogQueryDefsCore* QueryDefsOf(int nPlatform);
// The query at the index of the kind's list, or null when the index is not below the count.
const CLogQueryCore* SavedQueryAt(int nPlatform, int nIndex);
// Appends a copy of the query (of the kind) to the kind's list, or replaces the query of that name.
void AddSavedQuery(int nPlatform, const CLogQueryCore& query);
void ReplaceSavedQuery(int nPlatform, const QString& strName, const CLogQueryCore& query);

// The name a query gets from SetDefaults; the edit command never stores a query of that name.
inline constexpr QStringView DEFAULT_QUERY_NAME = u"Default Query";

// Asks whether a query may overwrite the saved query of the same title; true for Yes.
bool AskOverwriteQuery(QObject* pParent);

// The title of the file dialogs of a kind's query files ("Select a Syslog Query Definitions file").
QString QueryFileDialogTitle(int nPlatform);

// What the view lends the commands.
class CQueryCommandHost
{
public:
    // Runs a query dialog modally on the query; apply loads what the dialog shows while it stays
    // open. True when the dialog ended with OK, the query then being the edited one.
    using QueryDialogRunner = std::function<bool(QObject* pOwner, int nPlatform, CLogQueryCore& query,
                                                 const std::function<void(const CLogQueryCore&)>& apply)>;

    struct SAVE_QUERY_ANSWER
    {
        QString strTitle;
        bool bReplace = false;
    };

    virtual ~CQueryCommandHost() = default;

    virtual int GetPlatform() const = 0;
    virtual CLogQueryCore& QueryOf(int nPlatform) = 0;
    // The file the load and save dialogs of a kind offer first.
    virtual QString& QueryFileOf(int nPlatform) = 0;
    // The Refresh command: the current query of the view's kind with the show mode, composed and
    // loaded.
    virtual void Refresh() = 0;
    // Loads the view's kind with the query's composed texts and maximum; the current query stays.
    virtual void LoadQuery(const CLogQueryCore& query) = 0;
    // The prime key of the first selected row.
    virtual std::optional<DWORD> FirstSelectedKey() const = 0;
    // Makes the query (of the view's kind) from the cached record of the key; false without one.
    virtual bool InitFromRecord(DWORD dwKey, CLogQueryCore& query) = 0;
    // Every report window rebuilds its side bar.
    virtual void ReloadSideBars() = 0;
    // Reloads the list once the running command has returned to the event loop.
    virtual void PostRefreshDb() = 0;
    // The kind's query dialog; an empty runner when the kind has none.
    virtual QueryDialogRunner QueryDialog(int nPlatform) const = 0;
    // The save-query dialog; nothing when cancelled.
    virtual std::optional<SAVE_QUERY_ANSWER> RunSaveQueryDialog(const QString& strTitle, int nPlatform) = 0;
    // The owner of message boxes and file dialogs.
    virtual QObject* PromptParent() = 0;
    // The window title names the kind and the current query.
    virtual void UpdateTitle() = 0;
};

class CReportQueryCommands
{
public:
    explicit CReportQueryCommands(CQueryCommandHost& host) : m_host(host) {}

    // nMsgApplyQuery.
    void OnApplyQuery(const APPLY_QUERY& apply);
    // nMsgQuery: loads the query (of the view's kind) once.
    void OnQuery(const CLogQueryCore& query);
    // New Query (bNew) and Edit Current Query.
    void EditQuery(bool bNew);
    // Whether the edit commands have anything to open for the view's kind.
    bool CanEditQuery() const;
    void OnSaveQuery();
    void OnLoadQueries();
    void OnSaveQueries();

    // The steps of the commands after their dialogs, for callers that have a path already.
    // Reads the file into the kind's list after checking that it is a query file of the kind and
    // asking before replacing the saved queries, which are kept in a backup file first. True when
    // the list was replaced; the error (said to the user) goes to *pstrError.
    bool LoadQueriesFromFile(int nPlatform, const QString& strPath, QString* pstrError = nullptr);
    bool SaveQueriesToFile(int nPlatform, const QString& strPath, QString* pstrError = nullptr);

    // The file that keeps a kind's saved queries when a loaded file replaces them.
    static QString BackupPath(int nPlatform);

private:
    // Writes the query into the kind's list after an edit that began on a query named
    // strNameBefore. Another saved query of the same name is replaced only when the user agrees.
    void StoreEdited(int nPlatform, const CLogQueryCore& query, const QString& strNameBefore);
    // Writes the kind's list to its file; a failure is logged and shown.
    void SaveList(int nPlatform);
    int Ask(const QString& strText, const QString& strCaption, unsigned nType);

    CQueryCommandHost& m_host;
};
