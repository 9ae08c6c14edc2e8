// The time frame of a saved query kept as the lines of a query-definitions file of a report kind,
// as a web-report definition keeps its query.
#pragma once

#include <QString>
#include <QStringList>

// The time-frame text of the first query of the lines, as the kind's list reads them; empty for
// a kind without time frames (Other) and for lines that hold no query.
QString QueryLinesTimeFrame(int nPlatform, const QStringList& astrLines);
