// The status panel of the three log databases in the main window's "Databases" bar: one row per
// database file (CActiveDatabases), rebuilt 500 ms after the last refresh request so that a burst
// of requests costs one rebuild, and the buttons that compact an SQLite database, purge, rebuild
// the list and open the ODBC configuration.
//
// The panel reaches the main window only through the services it is handed: the collector's
// service table, and the report windows that must be gone before a compaction.
#pragma once

#include "console/admin/databases/ActiveDatabases.h"
#include "console/ui/AnchorLayout.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class COwnListCtrl;
class QPushButton;

class CActiveDSNsPane : public QWidget
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 351
    };
    enum : qint32
    {
        IDC_LIST = 1000,
        IDC_ODBC_CONFIG = 1009,
        IDC_COMPACT = 1065,
        IDC_REFRESH = 1081,
        IDC_PURGE = 1082,
    };
    // Images of the rows: a database the collector writes into, and one it does not.
    enum
    {
        IMAGE_UPDATED = 0,
        IMAGE_NOT_UPDATED = 2,
    };
    static constexpr int REFRESH_DELAY_MS = 500;

    struct FRAME_SERVICES
    {
        // Empty: this computer's service table.
        ServiceTableReader openServices;
        std::function<bool()> hasReportWindows;
        // Closes every report window and returns once they are gone, with their connections.
        std::function<void()> closeReportWindows;
    };

    explicit CActiveDSNsPane(QWidget* pParent = nullptr);
    ~CActiveDSNsPane() override;

    void SetFrameServices(FRAME_SERVICES services) { m_services = std::move(services); }

    // Rebuilds the list under a wait cursor; with Shift held, the trace lines go to the log.
    void FillList();
    // "&Compact": the checks and questions, the compaction of the selected SQLite database, and
    // the list rebuilt after the report.
    void CompactDatabase();

    COwnListCtrl* GetList() const { return m_pList; }
    QPushButton* GetButton(qint32 nID) const;
    // How many times the list was rebuilt; a refresh request waiting for its timer.
    int GetFillCount() const { return m_nFills; }
    bool IsRefreshPending() const { return m_refreshTimer.isActive(); }

protected:
    bool event(QEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void OnODBCConfig();
    void OnPurge();
    void UpdateCompactButton();

    COwnListCtrl* m_pList = nullptr;
    QPushButton* m_pCompact = nullptr;
    QPushButton* m_pPurge = nullptr;
    QPushButton* m_pRefresh = nullptr;
    QPushButton* m_pODBCConfig = nullptr;
    QTimer m_refreshTimer;
    CAnchorLayout m_anchors;
    FRAME_SERVICES m_services;
    int m_nFills = 0;
};
