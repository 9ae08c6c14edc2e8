// The fetch of new rows for a report window in live mode: the rows of the window's query whose
// keys lie above the last key the window has taken, oldest first, at most MAX_NEW_ROWS of them.
//
// The collector service writes rows and then raises "<data source>::Last<kind>PrimeKeyWritten" in
// the volatile key; the window reads that value before it fetches. Every row up to that value is
// committed by then, so the fetch finds all of them, and rows written while it runs are either
// read now or found by the next fetch: the next fetch starts above the higher of that value and
// the highest key read, for every kind alike. A key that the window already lists is never
// handed out twice (a load and a fetch may overlap on rows written during the load).
#pragma once

#include "console/database/LogDatabase.h"
#include "console/records/LogQuery.h"
#include "console/reports/ReportRows.h"

#include <QString>

#include <functional>
#include <vector>

class CExclusionList;

// Where a fetch stands when it calls its step observer.
enum class LiveFetchStep
{
    // The new rows are counted; the query has not run yet.
    Counted,
    // Every row of the query is read; the result is not yet made.
    Read,
};

template <typename Record> struct LIVE_ROWS
{
    // The rows to show, oldest first: new, not excluded and not listed already.
    std::vector<Record> aRecords;
    // Too many rows are new for one fetch: the window reloads in full instead.
    bool bReload = false;
    // The key above which the next fetch looks.
    unsigned nLastKey = 0;
    // What the count of the new rows gave (0 also when the count failed).
    int nCounted = 0;
};

class CLiveFetch
{
public:
    // Rows that one fetch takes at most; with this many new rows the window reloads instead.
    static constexpr unsigned MAX_NEW_ROWS = 1000;

    // The volatile value in which the collector keeps the last key it wrote for the data source
    // and kind; empty for a number without a report kind.
    static QString WrittenKeyName(int nPlatform, const QString& strDsn);

    CLiveFetch(CLogDatabase& database, const QString& strDsn);

    // The list whose enabled entries of the kind drop rows; null (the default) drops none.
    void SetExclusionList(const CExclusionList* pList) { m_pExclusion = pList; }
    // Whether the window lists a key already.
    void SetListed(std::function<bool(DWORD)> isListed) { m_isListed = std::move(isListed); }
    // Called at each step of a fetch, for who wants to act in between (the tests write rows there
    // as the collector would).
    void SetStepObserver(std::function<void(LiveFetchStep)> observer) { m_observer = std::move(observer); }

    // The new rows of the query's kind: its conditions, only keys above nLastKey, only unread rows
    // when bUnreadOnly, ordered by the kind's time and then by key, ascending. nWrittenKey is the
    // collector's value as read before the fetch.
    template <typename Record>
    LIVE_ROWS<Record> Fetch(const CLogQueryCore& query, unsigned nLastKey, unsigned nWrittenKey,
                            bool bUnreadOnly);

private:
    void Notify(LiveFetchStep step) const
    {
        if (m_observer)
            m_observer(step);
    }
    // The WHERE and ORDER BY texts of the fetch for the connected database; false when the data
    // source cannot be connected.
    bool Compose(const CLogQueryCore& query, unsigned nMinKey, bool bUnreadOnly, QString& strWhere,
                 QString& strOrderBy);
    bool IsExcluded(int nPlatform, const QString& strText) const;

    CLogDatabase& m_database;
    QString m_strDsn;
    const CExclusionList* m_pExclusion = nullptr;
    std::function<bool(DWORD)> m_isListed;
    std::function<void(LiveFetchStep)> m_observer;
};

template <typename Record>
LIVE_ROWS<Record> CLiveFetch::Fetch(const CLogQueryCore& query, unsigned nLastKey, unsigned nWrittenKey,
                                    bool bUnreadOnly)
{
    using Row = REPORT_ROW<Record>;
    LIVE_ROWS<Record> result;
    result.nLastKey = nLastKey;
    QString strWhere;
    QString strOrderBy;
    if (!Compose(query, nLastKey + 1, bUnreadOnly, strWhere, strOrderBy))
        return result;

    // A count that fails gives 0, and the query runs all the same.
    QString strCountError;
    result.nCounted = m_database.GetRecordCountEx(Row::kind, m_strDsn, strWhere, strCountError);
    Notify(LiveFetchStep::Counted);
    if (unsigned(std::max(result.nCounted, 0)) >= MAX_NEW_ROWS) {
        result.bReload = true;
        return result;
    }

    unsigned nRead = 0;
    // Up to the collector's value every row was there to be read, unless the query failed.
    bool bSawAll = strCountError.isEmpty() && result.nCounted == 0;
    if (m_database.Query<Row::kind>(m_strDsn, strOrderBy, strWhere, MAX_NEW_ROWS)) {
        bSawAll = true;
        Record record;
        while (m_database.Read<Row::kind>(record)) {
            ++nRead;
            const DWORD dwKey = DWORD(record.GetPrimeKey());
            result.nLastKey = std::max(result.nLastKey, unsigned(dwKey));
            if (IsExcluded(Row::nPlatform, Row::ExclusionText(record)))
                continue;
            if (m_isListed && m_isListed(dwKey))
                continue;
            result.aRecords.push_back(record);
        }
    }
    m_database.CloseRecordsets();
    Notify(LiveFetchStep::Read);
    // The rows came by time, not by key: when the limit cut them off, keys below the highest one
    // read may be left, and only a reload is sure to show them.
    if (nRead >= MAX_NEW_ROWS) {
        result.aRecords.clear();
        result.bReload = true;
        result.nLastKey = nLastKey;
        return result;
    }
    if (bSawAll)
        result.nLastKey = std::max(result.nLastKey, nWrittenKey);
    return result;
}
