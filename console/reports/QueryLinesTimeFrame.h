// The time frame of a saved query kept as the lines of a query-definitions file of a report kind,
// as a web-report definition keeps its query.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class CLogQueryCore;

// The time-frame text of the first query of the lines, as the kind's list reads them; empty for
// a kind without time frames (Other) and for lines that hold no query.
QString QueryLinesTimeFrame(int nPlatform, const QStringList& astrLines);

// The first query of the lines, read by the kind's list; null for Other and for lines without a query.
std::unique_ptr<CLogQueryCore> QueryLinesFirstQuery(int nPlatform, const QStringList& astrLines);
// The query as the lines of a one-query list of its kind; empty for Other.
QStringList QueryToLines(int nPlatform, const CLogQueryCore& query);
// The query's description as its kind gives it; empty for Other.
QString QueryDescription(int nPlatform, const CLogQueryCore& query);
