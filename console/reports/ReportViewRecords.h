// The record commands of a report view wired to the view: Delete Selected, the read marks, Select
// All and Deselect All, Copy, the record-details dialogs of the six kinds with their stepping
// through the list, the list's context menu, and the read state of the selection that the
// commands' update handlers use. What the commands do to the database is CRecordCommands, what
// Copy copies is RecordCopy; this class lends them the view, and answers the details dialogs as
// their owner.
#pragma once

#include "console/records/ui/BrowserDlgs.h"
#include "console/ui/CommandRegistry.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>
#include <vector>

class CReportView;
template <typename Record> class CPackedRecordMap;
class QMenu;
class QTimer;

class CReportViewRecords : public QObject,
                           public CAllBrowserOwner,
                           public CWindowsBrowserOwner,
                           public COpenVMSBrowserOwner,
                           public COtherBrowserOwner,
                           public CSnmpBrowserOwner,
                           public CSyslogBrowserOwner
{
    Q_OBJECT

public:
    enum : quint32
    {
        ID_DELETE_SELECTED = 32781,
        ID_SELECT_ALL = 32794,
        ID_DESELECT_ALL = 32799,
        ID_MARK_READ = 32808,
        ID_MARK_UNREAD = 32809,
        ID_MARK_ALL_READ = 32810,
        ID_EDIT_COPY = 57634,
    };
    // The selection's read state and the open details dialog follow a change of the selection
    // this long after the last change, so that dragging over many rows costs one update.
    static constexpr int SELECTION_DELAY_MS = 250;

    // Installs itself on the view; the view owns it.
    explicit CReportViewRecords(CReportView* pView);
    ~CReportViewRecords() override;

    // Who is logged on to the console, for the journal of deletions; empty when nobody is.
    using UserSource = std::function<QString()>;
    static void SetUserSource(UserSource source);

    CCommandRegistry& Commands() { return m_commands; }

    void OnDeleteSelected();
    void OnMarkRead();
    void OnMarkUnread();
    void OnMarkAllRead();
    // Sets or clears the read marks of the keys on the view's database object, then reloads.
    void MarkEntries(const std::vector<DWORD>& anKeys, BOOL bRead, const QString& strStatus);
    void OnSelectAll();
    void OnDeselectAll();
    void OnEditCopy();

    // Opens the kind's details dialog (made on first use) on the first selected row, or on the
    // last row when none is selected.
    void ShowRecordBrowser();
    // After a change of the selection: a details dialog that shows follows the first selected row.
    void UpdateBrowser();
    void UpdateSelectionReadState();
    // The view switches kinds: every details dialog closes (they are kept for the next use).
    void CloseBrowsers();
    // The kind's details dialog; null until it was first opened.
    CRecordBrowserDlg* GetBrowser(int nPlatform) const;

    // The "Reports" menu of the list: the view's commands, the record commands among them. The
    // caller owns the menu.
    QMenu* CreateContextMenu(QWidget* pParent);
    void OnContextMenu(const QPoint& ptGlobal);

    // The details dialogs' owner.
    int GetBrowserSize() override;
    void GetBrowserData(int nRow, bool bStep, CLogRecordALL& record) override;
    void GetBrowserData(int nRow, bool bStep, CLogRecordWindows& record) override;
    void GetBrowserData(int nRow, bool bStep, CLogRecordOpenVMS& record) override;
    void GetBrowserData(int nRow, bool bStep, CLogRecordOther& record) override;
    void GetBrowserData(int nRow, bool bStep, CLogRecordSNMP& record) override;
    void GetBrowserData(int nRow, bool bStep, CLogRecordSyslog& record) override;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void CreateCommands();
    void OnSelectionChanged();
    // The prime keys of the selected rows, or of all rows, in list order.
    std::vector<DWORD> SelectedKeys() const;
    std::vector<DWORD> AllKeys() const;
    template <typename Record>
    void CopyCachedRecord(int nRow, bool bStep, int nPlatform, const CPackedRecordMap<Record>& mapRecords,
                          Record& record);
    // The view selects the row alone and scrolls it into view, as stepping in a dialog asks.
    void SelectOnly(int nRow);
    template <typename Dlg, typename Owner> Dlg& Browser(std::unique_ptr<Dlg>& pBrowser, Owner* pOwner);

    CReportView* m_pView;
    CCommandRegistry m_commands;
    QTimer* m_pSelectionTimer;
    // The kind of the list when the dialogs last followed it.
    int m_nBrowserPlatform;
    std::unique_ptr<CAllBrowserDlg> m_pBrowserALL;
    std::unique_ptr<COpenVMSBrowserDlg> m_pBrowserOpenVMS;
    std::unique_ptr<COtherBrowserDlg> m_pBrowserOther;
    std::unique_ptr<CSnmpBrowserDlg> m_pBrowserSNMP;
    std::unique_ptr<CSyslogBrowserDlg> m_pBrowserSyslog;
    std::unique_ptr<CWindowsBrowserDlg> m_pBrowserWindows;
};
