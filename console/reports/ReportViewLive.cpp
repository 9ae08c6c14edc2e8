// The report view's live updates: the clock, the poll of the collector's last written key, the
// caption mark, and the fetch of new rows once the user has left keyboard and mouse alone.
#include "console/reports/ReportView.h"

#include "Common/Clock.h"
#include "Common/Registry.h"
#include "console/reports/ExclusionList.h"
#include "console/reports/LiveFetch.h"
#include "console/reports/ReportFrame.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/ReportListCtrl.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

namespace {

// A fetch waits until no input came for this long.
constexpr int IDLE_SECONDS = 5;
// The poll reads the collector's key twice a second, the fetch timer retries at the same pace
// while the user is busy or a load runs, and the clock ticks ten times a second so a new second
// shows soon after it begins.
constexpr int LIVE_POLL_MS = 500;
constexpr int FETCH_RETRY_MS = 500;
constexpr int CLOCK_MS = 100;

// One source for the whole process, shared by every view; while it is empty OnFetchTimer treats
// the user as idle and fetches on its first tick.
CReportView::UserActivitySource& UserActivitySlot()
{
    static CReportView::UserActivitySource s_source;
    return s_source;
}

// The registered messages that steer the live updates, taken from the view's events.
class CLiveMessages : public QObject
{
public:
    explicit CLiveMessages(CReportView* pView) : QObject(pView), m_pView(pView) {}

protected:
    // Only events sent to the view itself are looked at; each of the three messages is consumed
    // once its handler has run, and every other event goes on to the view.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pWatched != m_pView)
            return false;
        if (const auto* pAllow = MessageParams<ALLOW_UPDATES>(pEvent, RegisteredMessage::nMsgAllowUpdates)) {
            m_pView->OnAllowUpdates(pAllow->bAllow);
            return true;
        }
        if (pEvent->type() == RegisteredMessage::nMsgRefreshDb) {
            m_pView->OnRefreshDb();
            return true;
        }
        if (pEvent->type() == RegisteredMessage::nMsgRefreshLive) {
            m_pView->OnRefreshLive();
            return true;
        }
        return false;
    }

private:
    CReportView* m_pView;
};

} // namespace

// Replaces the process-wide source, so every view uses the new one from its next fetch tick.
void CReportView::SetUserActivitySource(UserActivitySource source)
{
    UserActivitySlot() = std::move(source);
}

// The three timers are children of the view, and the filter object is as well. The fetch timer is
// left stopped here because OnLivePoll starts it when new rows exist; the handlers test the timer
// pointers for null before use.
void CReportView::StartLiveTimers()
{
    // Each timer passes its own id to OnTimer, so one dispatcher serves all three.
    auto make = [this](int nIDEvent, int nInterval) {
        auto* pTimer = new QTimer(this);
        pTimer->setInterval(nInterval);
        connect(pTimer, &QTimer::timeout, this, [this, nIDEvent] { OnTimer(nIDEvent); });
        return pTimer;
    };
    m_pTimerFetch = make(TIMER_FETCH, FETCH_RETRY_MS);
    m_pTimerClock = make(TIMER_CLOCK, CLOCK_MS);
    m_pTimerLivePoll = make(TIMER_LIVE_POLL, LIVE_POLL_MS);
    m_pTimerLivePoll->start();
    m_pTimerClock->start();
    installEventFilter(new CLiveMessages(this));
}

void CReportView::OnRefreshDb()
{
    OnRefresh();
}

void CReportView::OnRefreshLive()
{
    // The highlighting settings changed: the rows take their colours anew.
    if (m_bLive)
        ApplyHighlighting(m_lstRecords);
}

// An unknown id, or a timer not yet created, counts as inactive.
bool CReportView::IsTimerActive(int nIDEvent) const
{
    switch (nIDEvent) {
    case TIMER_FETCH:
        return m_pTimerFetch && m_pTimerFetch->isActive();
    case TIMER_CLOCK:
        return m_pTimerClock && m_pTimerClock->isActive();
    case TIMER_LIVE_POLL:
        return m_pTimerLivePoll && m_pTimerLivePoll->isActive();
    default:
        return false;
    }
}

void CReportView::OnTimer(int nIDEvent)
{
    switch (nIDEvent) {
    case TIMER_FETCH:
        OnFetchTimer();
        break;
    case TIMER_CLOCK:
        OnClockTimer();
        break;
    case TIMER_LIVE_POLL:
        OnLivePoll();
        break;
    default:
        break;
    }
}

// The label is rewritten only when the text differs, so at ten ticks a second it changes once per
// second.
void CReportView::OnClockTimer()
{
    const QString strTime = CClock::Get().Now().toString(QStringLiteral("HH:mm:ss ")); // "%H:%M:%S "
    if (m_stcClock->text() != strTime)
        m_stcClock->setText(strTime);
}

// An empty key name gives 0, which is never above a key already read, so OnLivePoll then starts no
// fetch. A missing value also reads as 0.
unsigned CReportView::GetLastPrimeKeyWritten() const
{
    const QString strName = CLiveFetch::WrittenKeyName(m_nPlatform, GetDataSource());
    if (strName.isEmpty())
        return 0;
    return CRegistry::GetInstance()->GetVolatileDWORD(strName, 0);
}

// A fetch is armed only for a key above both the last fetched key and the value seen on the last
// poll. Example: last fetched 100, last seen 0, written 105: the timer starts and the caption is
// marked once. Next poll, still 105: 105 is not above 105, so start() is not called again, which
// would otherwise push the first tick back every half second. Next poll, 107: the timer restarts.
void CReportView::OnLivePoll()
{
    if (!m_bLive || !m_pTimerFetch)
        return;
    const unsigned nWritten = GetLastPrimeKeyWritten();
    if (nWritten > m_nLastPrimeKey && nWritten > m_nLastKeySeen) {
        m_pTimerFetch->start(FETCH_RETRY_MS);
        if (auto* pFrame = qobject_cast<CReportFrame*>(parentWidget())) {
            const QString strCaption = pFrame->GetCaption();
            if (!strCaption.endsWith(LIVE_MARK))
                pFrame->SetCaption(strCaption + LIVE_MARK.toString());
        }
    }
    m_nLastKeySeen = nWritten;
}

// The fetch timer repeats until all conditions pass, then stops. Of the six FetchNew calls only
// the one for m_nPlatform does anything. Resetting m_nLastKeySeen lets the next poll re-arm the
// timer for any key above the new m_nLastPrimeKey.
void CReportView::OnFetchTimer()
{
    const UserActivitySource& isActive = UserActivitySlot();
    // A load in progress reads the new rows too; the timer tries again after it.
    if (!m_pTimerFetch || !m_bAllowUpdates || IsLoading() || (isActive && isActive(IDLE_SECONDS)))
        return;
    m_pTimerFetch->stop();
    FetchNewALL();
    FetchNewOpenVMS();
    FetchNewOther();
    FetchNewSNMP();
    FetchNewSyslog();
    FetchNewWindows();
    m_nLastKeySeen = 0;
    ShowRecordCount();
}

// Each of these six checks its own kind, so a fetch tick fills at most one map.
void CReportView::FetchNewALL()
{
    if (m_nPlatform == PLATFORM_ALL)
        FetchNew(m_mapRecordsALL);
}

void CReportView::FetchNewOpenVMS()
{
    if (m_nPlatform == PLATFORM_OPENVMS)
        FetchNew(m_mapRecordsOpenVMS);
}

void CReportView::FetchNewOther()
{
    if (m_nPlatform == PLATFORM_OTHER)
        FetchNew(m_mapRecordsOther);
}

void CReportView::FetchNewSNMP()
{
    if (m_nPlatform == PLATFORM_SNMP)
        FetchNew(m_mapRecordsSNMP);
}

void CReportView::FetchNewSyslog()
{
    if (m_nPlatform == PLATFORM_SYSLOG)
        FetchNew(m_mapRecordsSyslog);
}

void CReportView::FetchNewWindows()
{
    if (m_nPlatform == PLATFORM_WINDOWS)
        FetchNew(m_mapRecordsWindows);
}

// New rows go in at the top, so the selected rows are taken as indexes first and moved down by the
// number inserted afterwards.
template <typename Record> void CReportView::FetchNew(CPackedRecordMap<Record>& mapRecords)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<int> anSelected;
    for (int i = 0; i < m_lstRecords->GetItemCount(); ++i) {
        if (m_lstRecords->IsItemSelected(i))
            anSelected.push_back(i);
    }

    // The collector's value before the query: every row up to it is there to be read.
    const unsigned nWritten = GetLastPrimeKeyWritten();
    // The data source is read once and kept for later fetches.
    if (m_strDataSource.isEmpty())
        m_strDataSource = GetDataSource();
    CLiveFetch fetch(m_database, m_strDataSource);
    // Tells the fetch which keys this kind's map already holds.
    fetch.SetListed([&mapRecords](DWORD dwKey) { return mapRecords.contains(dwKey); });
    fetch.SetExclusionList(ActiveExclusionList());
    const LIVE_ROWS<Record> rows =
        fetch.Fetch<Record>(QueryOf(m_nPlatform), m_nLastPrimeKey, nWritten, m_nShowRead == 1);
    QApplication::restoreOverrideCursor();
    // The live mark is removed before the result is looked at, so a reload or an empty fetch
    // clears it too.
    if (auto* pFrame = qobject_cast<CReportFrame*>(parentWidget())) {
        const QString strCaption = pFrame->GetCaption();
        if (strCaption.endsWith(LIVE_MARK))
            pFrame->SetCaption(strCaption.chopped(LIVE_MARK.size()));
    }
    if (rows.bReload) {
        // The reload takes the collector's value anew.
        OnRefresh();
        return;
    }
    // The key advances even when no rows came, so the next poll compares against the new value.
    m_nLastPrimeKey = rows.nLastKey;
    if (rows.aRecords.empty())
        return;

    // Rows are inserted at the top, so the oldest ones sit at the bottom and are cut first; the
    // map loses the same keys, which keeps list and map in step. Example: max 1000, list holds
    // 1000, one new row gives 1001, and the last row and its key go.
    const int nMax = int(QueryOf(m_nPlatform).GetMaxRecords());
    // Turned off only after the early returns above, so it is always turned back on below.
    m_lstRecords->setUpdatesEnabled(false);
    for (const Record& record : rows.aRecords) {
        // Into the maps, time and marks included, as a load puts a row there.
        InsertRecord(0, record);
        while (m_lstRecords->GetItemCount() > nMax) {
            const int nLast = m_lstRecords->GetItemCount() - 1;
            const DWORD dwKey = DWORD(m_lstRecords->GetItemData(nLast));
            m_lstRecords->DeleteItem(nLast);
            mapRecords.remove(dwKey);
        }
    }
    if (!anSelected.empty()) {
        m_lstRecords->SelectNone();
        const int nInserted = int(rows.aRecords.size());
        for (const int nItem : anSelected) {
            // Example: row 2 selected and 3 rows inserted reselects row 5; a shifted index that
            // was trimmed off the end is dropped.
            if (nItem + nInserted < m_lstRecords->GetItemCount())
                m_lstRecords->SelectItem(nItem + nInserted, true);
        }
    }
    ApplyHighlighting(m_lstRecords);
    m_lstRecords->setUpdatesEnabled(true);
}
