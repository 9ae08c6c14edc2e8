// The report list with 100,000 rows of owner texts (five columns) and per-cell colours, offscreen:
// the time to fill it (insert with owner texts and the row's data, then colour one cell and one
// column's text per row), to sort it by a text column and by a number column, and to paint one
// screen; and the owner calls per paint, which must follow the visible cells, not the rows. The
// fill is set against a plain QStandardItemModel holding the same texts, filled in the same run.
//
// Then Fit Column Widths on a list of 1,000,000 rows (the second argument) whose owner makes each
// text when asked, as the report view does, with the widest message far below the view: the fit's
// time against one read of every text through the same owner, and the width it gives.
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/bench_report_list [rows] [fit rows]
#include "console/ui/ReportListCtrl.h"

#include <QApplication>
#include <QPixmap>
#include <QStandardItemModel>
#include <QStringList>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct RECORD
{
    QString strHost;
    QString strCount;
    QString strTime;
    QString strSource;
    QString strMessage;
};

const QString& Field(const RECORD& record, int nCol)
{
    switch (nCol) {
    case 0:
        return record.strHost;
    case 1:
        return record.strCount;
    case 2:
        return record.strTime;
    case 3:
        return record.strSource;
    default:
        return record.strMessage;
    }
}

// The fit of every column over nRows rows of owner texts made on demand.
void BenchFit(int nRows)
{
    constexpr int nColumns = 5;
    const int nWidestRow = nRows - nRows / 10;
    QStringList astrHosts;
    for (int i = 0; i < 997; ++i)
        astrHosts.append(QStringLiteral("host-%1").arg(i));
    QStringList astrTimes;
    for (int i = 0; i < 1440; ++i)
        astrTimes.append(QStringLiteral("2024-03-%1 %2:%3:00")
                             .arg(1 + i % 28, 2, 10, QChar(u'0'))
                             .arg(i / 60, 2, 10, QChar(u'0'))
                             .arg(i % 60, 2, 10, QChar(u'0')));
    const QString strMessage = QStringLiteral("event of the night shift ");
    const QString strWidest =
        QStringLiteral("sshd[4242]: Accepted publickey for operator from 192.168.100.200 port 52022 ssh2");
    const auto text = [&](int nItem, int nSubItem) -> QString {
        switch (nSubItem) {
        case 0:
            return astrHosts[nItem % 997];
        case 1:
            return QString::number((nItem * 7919L) % 1000003);
        case 2:
            return astrTimes[nItem % 1440];
        case 3:
            return QStringLiteral("source");
        default:
            return nItem == nWidestRow ? strWidest : strMessage + QString::number(nItem);
        }
    };

    CReportListCtrl list;
    list.SetTextCallback(
        [&](int nItem, int nSubItem) { return text(int(list.GetItemData(nItem)), nSubItem); });
    list.SetColumns(QStringLiteral("Host,100;Count,70,2;Time,140;Source,80;Message,220"));
    list.resize(640, 480);
    list.show();
    QApplication::processEvents();
    list.SetItemCount(nRows);
    for (int i = 0; i < nRows; ++i)
        list.SetItemData(list.InsertItem(i, LPSTR_TEXTCALLBACK), DWORD(i));
    QApplication::processEvents();

    // The owner's own floor: every text made once, a row at a time.
    std::vector<double> aReadMs;
    qsizetype nCharacters = 0;
    for (int nPass = 0; nPass < 3; ++nPass) {
        const auto start = Clock::now();
        for (int i = 0; i < nRows; ++i) {
            for (int c = 0; c < nColumns; ++c)
                nCharacters += list.Model()->CellText(i, c).size();
        }
        aReadMs.push_back(MsSince(start));
    }
    std::vector<double> aFitMs;
    long long nCalls = 0;
    for (int nPass = 0; nPass < 3; ++nPass) {
        for (int c = 0; c < nColumns; ++c)
            list.setColumnWidth(c, 40);
        list.Model()->ResetCallbackCount();
        const auto start = Clock::now();
        list.AutoSizeColumnsToHeader();
        aFitMs.push_back(MsSince(start));
        nCalls = list.Model()->CallbackCount();
    }
    std::sort(aReadMs.begin(), aReadMs.end());
    std::sort(aFitMs.begin(), aFitMs.end());
    const double dFitMs = aFitMs[aFitMs.size() / 2];
    const double dReadMs = aReadMs[aReadMs.size() / 2];
    const int nWidest = list.fontMetrics().horizontalAdvance(strWidest);
    std::printf("fit column widths, %d rows x %d columns, owner texts made on demand (offscreen)\n", nRows,
                nColumns);
    std::printf(
        "  fit:                  %8.1f ms median of 3 (%lld owner calls); every text read once %.1f ms "
        "(%lld characters); fit/read = %.2f\n",
        dFitMs, nCalls, dReadMs, (long long)(nCharacters / 3), dFitMs / dReadMs);
    std::printf("  Message column:       %8d px for its widest text at row %d (%d px of text)\n",
                list.GetColumnWidth(4), nWidestRow, nWidest);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int nRows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    constexpr int nColumns = 5;

    std::vector<RECORD> records;
    records.reserve(static_cast<size_t>(nRows));
    for (int i = 0; i < nRows; ++i)
        records.push_back(
            {QStringLiteral("host-%1").arg((i * 7) % 997), QString::number((i * 7919L) % 1000003),
             QStringLiteral("2024-03-%1 %2:%3:00")
                 .arg(1 + i % 28, 2, 10, QChar(u'0'))
                 .arg(i % 24, 2, 10, QChar(u'0'))
                 .arg(i % 60, 2, 10, QChar(u'0')),
             QStringLiteral("source %1").arg(i % 13), QStringLiteral("event %1 of the night shift").arg(i)});

    // Ours.
    CReportListCtrl list;
    list.SetTextCallback(
        [&](int nItem, int nSubItem) { return Field(records[list.GetItemData(nItem)], nSubItem); });
    list.SetColumns(QStringLiteral("Host,100;Count,70,2;Time,140;Source,80;Message,220"));
    list.resize(640, 480);
    list.show();
    QApplication::processEvents();

    auto start = Clock::now();
    list.SetItemCount(nRows);
    for (int i = 0; i < nRows; ++i) {
        const int nItem = list.InsertItem(i, LPSTR_TEXTCALLBACK);
        list.SetItemData(nItem, static_cast<DWORD>(i));
    }
    const double dInsertMs = MsSince(start);
    const auto colourStart = Clock::now();
    for (int i = 0; i < nRows; ++i) {
        list.SetItemBkColour(i, i % nColumns, RGB(255, 235 - i % 3 * 10, 235), false);
        list.SetItemTextColour(i, 1, RGB(i % 5 ? 0 : 200, 0, 0), false);
    }
    const double dColourMs = MsSince(colourStart);
    const double dFillMs = MsSince(start);
    QApplication::processEvents();

    // The plain model of the same texts, also shown in a table view.
    QStandardItemModel plain;
    plain.setColumnCount(nColumns);
    QTableView plainView;
    plainView.setModel(&plain);
    plainView.resize(640, 480);
    plainView.show();
    QApplication::processEvents();
    start = Clock::now();
    for (int i = 0; i < nRows; ++i) {
        QList<QStandardItem*> items;
        items.reserve(nColumns);
        for (int c = 0; c < nColumns; ++c)
            items.append(new QStandardItem(Field(records[static_cast<size_t>(i)], c)));
        plain.appendRow(items);
    }
    const double dPlainMs = MsSince(start);

    const auto paint = [&] {
        list.Model()->ResetCallbackCount();
        const auto paintStart = Clock::now();
        const QPixmap picture = list.viewport()->grab();
        return std::make_pair(MsSince(paintStart), list.Model()->CallbackCount());
    };
    paint(); // the first paint lays out fonts and caches
    std::vector<double> aPaintMs;
    long long nCallbacks = 0;
    for (int i = 0; i < 5; ++i) {
        const auto [dMs, nCalls] = paint();
        aPaintMs.push_back(dMs);
        nCallbacks = nCalls;
    }
    std::sort(aPaintMs.begin(), aPaintMs.end());
    const int nVisibleRows = list.viewport()->height() / list.rowHeight(0) + 1;

    list.Model()->ResetCallbackCount();
    start = Clock::now();
    list.SortRows(0, true);
    const double dSortTextMs = MsSince(start);
    const long long nSortCalls = list.Model()->CallbackCount();
    start = Clock::now();
    list.SortRows(1, true);
    const double dSortNumberMs = MsSince(start);
    start = Clock::now();
    list.SortRows(2, true);
    const double dSortDateMs = MsSince(start);
    const auto [dPaintAfterSortMs, nCallsAfterSort] = paint();

    std::printf("report list, %d rows x %d columns, owner texts, per-cell colours (offscreen)\n", nRows,
                nColumns);
    std::printf("  fill:                 %8.1f ms  (insert %.1f ms, colours %.1f ms)   goal < 500 ms\n",
                dFillMs, dInsertMs, dColourMs);
    std::printf("  QStandardItemModel:   %8.1f ms  same texts, in a table view; ours/plain = %.2f\n",
                dPlainMs, dFillMs / dPlainMs);
    std::printf("  sort by text column:  %8.1f ms  (%lld owner calls: one per row of the sort column)\n",
                dSortTextMs, nSortCalls);
    std::printf("  sort by number column:%8.1f ms\n", dSortNumberMs);
    std::printf("  sort by date column:  %8.1f ms\n", dSortDateMs);
    std::printf("  paint one screen:     %8.2f ms median (min %.2f, max %.2f)   goal < 20 ms\n",
                aPaintMs[aPaintMs.size() / 2], aPaintMs.front(), aPaintMs.back());
    std::printf(
        "  owner calls per paint: %lld for about %d visible rows x %d columns (%.2f per visible cell); "
        "after the sorts %lld in %.2f ms\n",
        nCallbacks, nVisibleRows, nColumns, double(nCallbacks) / (nVisibleRows * nColumns), nCallsAfterSort,
        dPaintAfterSortMs);

    BenchFit(argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000000);
    return 0;
}
