#include "console/ui/OwnListCtrl.h"

#include "console/ui/ListAccessible.h"
#include "console/ui/ListSort.h"

#include <QAbstractItemDelegate>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <numeric>

namespace {

// Up to this many rows, the delegate measures them all.
constexpr int FEW_ROWS = 64;
// Beyond Latin-1, shaping, combining marks and fallback fonts move a text's width away from the
// sum of its characters' advances, either way: those texts are measured by the delegate within this
// share of their widest sum, at most MEASURED_MAX of them, widest first.
constexpr qreal NEAR_WIDEST_PIXELS = 4;
constexpr qreal NEAR_WIDEST_SHARE_BEYOND_LATIN1 = 0.25;
constexpr size_t MEASURED_MAX = 32;
// Latin-1 texts are laid out widest estimate first until no text left may be wider than the widest
// laid out; at most this many, and a column whose candidates run past it gets the room they may take.
constexpr size_t LAID_OUT_MAX = 128;
// The fit after a load measures this many rows around the view at once, and the rest from the
// event loop in slices of about this many milliseconds, checked every so many rows.
constexpr int QUICK_ROWS = 1000;
constexpr qint64 FIT_SLICE_MS = 20;
constexpr int FIT_SLICE_ROWS = 256;

struct CANDIDATE
{
    qreal dEstimate;
    int nRow;
};

// The room a cell's image takes beside its text, in 64ths of a pixel, as the delegate lays it out.
qint64 ImageWidth64(const QSize& iconSize)
{
    return 64 * (iconSize.isValid() ? iconSize.width() + 4 : 20);
}

// Rows inserted before nFirst's row move the candidates' rows from there on down by nCount.
template <class C> void ShiftCandidateRows(std::vector<C>& candidates, int nFirst, int nCount)
{
    for (C& candidate : candidates) {
        if (candidate.nRow >= nFirst)
            candidate.nRow += nCount;
    }
}

// The texts beyond Latin-1 that may be the widest of a column, by the sum of their characters'
// advances: the widest sum so far and the texts near it, at most MEASURED_MAX once pruned.
class CWidestTexts
{
public:
    CWidestTexts() { m_candidates.reserve(4 * MEASURED_MAX); }

    void Add(qreal dEstimate, int nRow)
    {
        if (dEstimate < Threshold())
            return;
        m_dWidest = std::max(m_dWidest, dEstimate);
        m_candidates.push_back({dEstimate, nRow});
        if (m_candidates.size() >= 4 * MEASURED_MAX)
            Prune();
    }

    void ShiftRows(int nFirst, int nCount) { ShiftCandidateRows(m_candidates, nFirst, nCount); }

    // The rows to measure, widest first.
    std::vector<int> Rows()
    {
        Prune();
        std::sort(m_candidates.begin(), m_candidates.end(),
                  [](const CANDIDATE& a, const CANDIDATE& b) { return a.dEstimate > b.dEstimate; });
        std::vector<int> anRows;
        anRows.reserve(m_candidates.size());
        for (const CANDIDATE& candidate : m_candidates)
            anRows.push_back(candidate.nRow);
        return anRows;
    }

private:
    qreal Threshold() const
    {
        return m_dWidest - std::max(NEAR_WIDEST_PIXELS, m_dWidest * NEAR_WIDEST_SHARE_BEYOND_LATIN1);
    }

    void Prune()
    {
        const qreal dThreshold = Threshold();
        std::erase_if(m_candidates, [&](const CANDIDATE& c) { return c.dEstimate < dThreshold; });
        if (m_candidates.size() <= MEASURED_MAX)
            return;
        std::nth_element(m_candidates.begin(), m_candidates.begin() + MEASURED_MAX, m_candidates.end(),
                         [](const CANDIDATE& a, const CANDIDATE& b) { return a.dEstimate > b.dEstimate; });
        m_candidates.resize(MEASURED_MAX);
    }

    qreal m_dWidest = 0;
    std::vector<CANDIDATE> m_candidates;
};

// What a Latin-1 text's characters say of its laid-out width, in 64ths of a pixel: at most nUpper
// and at least nLower (equal for a text without ligatures, see CTextAdvances).
struct BOUNDS
{
    qint64 nUpper;
    qint64 nLower;
};

// The Latin-1 texts that may be the widest of a column. A text whose upper bound is below the
// widest lower bound met cannot be the widest and is dropped at once; the rest are laid out, highest
// upper bound first, until the next one's upper bound is no more than the widest width laid out.
class CWidestLatin1Texts
{
public:
    CWidestLatin1Texts() { m_candidates.reserve(4 * LAID_OUT_MAX); }

    void Add(BOUNDS bounds, int nRow)
    {
        const bool bWidestLower = bounds.nLower > m_nWidestLower;
        m_nWidestLower = std::max(m_nWidestLower, bounds.nLower);
        // A text whose upper bound only equals the widest lower bound is no wider than the text
        // that set it: equal dates and keys leave one candidate.
        if (!bWidestLower && bounds.nUpper <= m_nWidestLower)
            return;
        m_candidates.push_back({bounds.nUpper, nRow});
        if (m_candidates.size() >= 4 * LAID_OUT_MAX)
            Prune();
    }

    void ShiftRows(int nFirst, int nCount) { ShiftCandidateRows(m_candidates, nFirst, nCount); }

    struct WIDEST
    {
        // The rows laid out as wide as the widest, for the delegate.
        std::vector<int> anRows;
        // 64ths of a pixel that texts not laid out may still add to the widest laid out.
        qint64 nMore = 0;
    };

    // nLaidOut gives a row's laid-out width in 64ths.
    template <class LAY_OUT> WIDEST Widest(LAY_OUT nLaidOut)
    {
        Prune();
        std::sort(m_candidates.begin(), m_candidates.end(),
                  [](const CANDIDATE64& a, const CANDIDATE64& b) { return a.nUpper > b.nUpper; });
        std::vector<std::pair<qint64, int>> aLaidOut;
        qint64 nWidest = -1;
        size_t i = 0;
        for (; i < m_candidates.size() && m_candidates[i].nUpper > nWidest; ++i) {
            const qint64 nWidth = nLaidOut(m_candidates[i].nRow);
            aLaidOut.emplace_back(nWidth, m_candidates[i].nRow);
            nWidest = std::max(nWidest, nWidth);
        }
        WIDEST widest;
        // The delegate rounds up to whole pixels: texts within a pixel of the widest may round higher.
        for (const auto& [nWidth, nRow] : aLaidOut) {
            if (nWidth > nWidest - 64)
                widest.anRows.push_back(nRow);
        }
        qint64 nUpperLeft = m_nDroppedUpper;
        if (i < m_candidates.size())
            nUpperLeft = std::max(nUpperLeft, m_candidates[i].nUpper);
        widest.nMore = std::max<qint64>(0, nUpperLeft - nWidest);
        return widest;
    }

private:
    struct CANDIDATE64
    {
        qint64 nUpper;
        int nRow;
    };

    void Prune()
    {
        std::erase_if(m_candidates, [&](const CANDIDATE64& c) { return c.nUpper < m_nWidestLower; });
        if (m_candidates.size() <= LAID_OUT_MAX)
            return;
        const auto wider = [](const CANDIDATE64& a, const CANDIDATE64& b) { return a.nUpper > b.nUpper; };
        std::nth_element(m_candidates.begin(), m_candidates.begin() + LAID_OUT_MAX, m_candidates.end(),
                         wider);
        for (auto it = m_candidates.begin() + LAID_OUT_MAX; it != m_candidates.end(); ++it)
            m_nDroppedUpper = std::max(m_nDroppedUpper, it->nUpper);
        m_candidates.resize(LAID_OUT_MAX);
    }

    qint64 m_nWidestLower = -1;
    qint64 m_nDroppedUpper = -1;
    std::vector<CANDIDATE64> m_candidates;
};

// What a font makes of each pair of Latin-1 characters against their two advances, in 64ths of a
// pixel (kerning, a ligature's own width), and whether the pair is one glyph or none (a ligature, a
// soft hyphen): met pairs are asked of the font once for the font's life in this program.
class CPairTable
{
public:
    static constexpr qint32 UNKNOWN = std::numeric_limits<qint32>::min();

    static std::shared_ptr<CPairTable> ForFont(const QFont& font)
    {
        // One font at a time serves every list of the window; GUI thread only.
        static QString s_strKey;
        static std::shared_ptr<CPairTable> s_pTable;
        const QString strKey = font.key();
        if (!s_pTable || s_strKey != strKey) {
            s_pTable = std::make_shared<CPairTable>(font);
            s_strKey = strKey;
        }
        return s_pTable;
    }

    explicit CPairTable(const QFont& font)
        : m_font(font), m_metrics(font), m_anEntries(size_t(0x10000), UNKNOWN)
    {
    }

    // An entry is the pair's adjustment times two, plus one when the pair joins, or UNKNOWN: one
    // load a character in the sums' loop. Index: first character * 256 + second.
    const qint32* Entries() const { return m_anEntries.data(); }

    // Asks the font for the pair (first, second), both Latin-1, whose advances are given.
    qint32 Measure(char16_t chFirst, char16_t chSecond, qint64 nFirst, qint64 nSecond)
    {
        const QChar achPair[] = {QChar(chFirst), QChar(chSecond)};
        const QString strPair(achPair, 2);
        const qint64 nAdjust = Fixed(m_metrics.horizontalAdvance(strPair)) - nFirst - nSecond;
        const qint32 nEntry = qint32(nAdjust * 2 + (GlyphCount(strPair) != 2 ? 1 : 0));
        m_anEntries[size_t(chFirst) << 8 | chSecond] = nEntry;
        return nEntry;
    }

    static qint64 Fixed(qreal dAdvance) { return qint64(dAdvance * 64 + 0.5); }

private:
    int GlyphCount(const QString& str) const
    {
        QTextLayout layout(str, m_font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int nGlyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns())
            nGlyphs += int(run.glyphIndexes().size());
        return nGlyphs;
    }

    QFont m_font;
    QFontMetricsF m_metrics;
    std::vector<qint32> m_anEntries;
};

// Sums of characters' advances, in 64ths of a pixel: Latin-1 from a table made at once, so that a
// text of it costs an addition a character; the rest asked of the font when first met.
//
// A Latin-1 text's sum takes in what the font does to each pair of neighbours (kerning can make
// "AVAV..." a tenth narrower than its advances); with kerning by pairs, as Latin fonts kern, that
// is its laid-out width exactly. A ligature also changes how its neighbours kern, which the pairs
// do not see: a text with one is given a margin of half an average character each way for each
// (measured here: up to 1.5 pixels each at 9 to 20 points, under half the margin).
class CTextAdvances
{
public:
    explicit CTextAdvances(const QFont& font) : m_metrics(font), m_pPairs(CPairTable::ForFont(font))
    {
        for (size_t ch = 0; ch < m_anLatin1.size(); ++ch)
            m_anLatin1[ch] = qint32(CPairTable::Fixed(m_metrics.horizontalAdvance(QChar(char16_t(ch)))));
        m_nJoinedMargin = CPairTable::Fixed(m_metrics.averageCharWidth() / 2);
    }

    struct SUM
    {
        BOUNDS bounds;
        // Beyond Latin-1, bounds.nUpper is the plain sum of the advances, no bound.
        bool bBeyondLatin1;
    };

    SUM Sum(QStringView str)
    {
        const char16_t* p = str.utf16();
        const qsizetype n = str.size();
        qint64 nSum = 0;
        int nJoined = 0;
        qsizetype i = 0;
        const qint32* const pPairs = m_pPairs->Entries();
        for (; i < n && p[i] <= 0xFF; ++i) {
            const char16_t ch = p[i];
            nSum += m_anLatin1[ch];
            if (i == 0)
                continue;
            const char16_t chBefore = p[i - 1];
            qint32 nEntry = pPairs[size_t(chBefore) << 8 | ch];
            if (nEntry == CPairTable::UNKNOWN) [[unlikely]]
                nEntry = m_pPairs->Measure(chBefore, ch, m_anLatin1[chBefore], m_anLatin1[ch]);
            nSum += nEntry >> 1;
            nJoined += nEntry & 1;
        }
        if (i < n) {
            for (; i < n; ++i)
                nSum += Advance(p[i]);
            return {{nSum, nSum}, true};
        }
        const qint64 nMargin = qint64(nJoined) * m_nJoinedMargin;
        return {{nSum + nMargin, nSum - nMargin}, false};
    }

    // The text's width as the delegate lays it out, in 64ths.
    qint64 LaidOut(const QString& str) const { return CPairTable::Fixed(m_metrics.horizontalAdvance(str)); }

private:
    qint32 Advance(char16_t ch)
    {
        if (ch <= 0xFF)
            return m_anLatin1[ch];
        if (m_anOther.empty())
            m_anOther.assign(size_t(0x10000), -1);
        qint32& nAdvance = m_anOther[ch];
        if (nAdvance < 0)
            nAdvance = qint32(CPairTable::Fixed(m_metrics.horizontalAdvance(QChar(ch))));
        return nAdvance;
    }

    QFontMetricsF m_metrics;
    std::shared_ptr<CPairTable> m_pPairs;
    std::array<qint32, 256> m_anLatin1{};
    qint64 m_nJoinedMargin = 0;
    std::vector<qint32> m_anOther;
};

} // namespace

// What a walk over rows gathers for each column: the texts that may be its widest. The rows are
// walked once for all the columns, as an owner's texts are made a row at a time.
struct COwnListCtrl::FIT_PASS
{
    FIT_PASS(const QFont& font, std::span<const int> anColumnsToFit)
        : advances(font), anColumns(anColumnsToFit.begin(), anColumnsToFit.end()), measures(anColumns.size())
    {
    }

    struct COLUMN
    {
        CWidestLatin1Texts latin1;
        CWidestTexts beyondLatin1;
    };
    CTextAdvances advances;
    std::vector<int> anColumns;
    std::vector<COLUMN> measures;
    // The deferred pass's next row.
    int nNextRow = 0;
};

COwnListCtrl::COwnListCtrl(QWidget* pParent) : QTableView(pParent), m_pModel(new CListModel(this))
{
    InstallOwnListAccessible();
    setModel(m_pModel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A report list has no row header; rows are one line high, which also keeps the view from
    // measuring rows.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(false);
    // Column widths are the owners' to set, down to a few pixels.
    horizontalHeader()->setMinimumSectionSize(0);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &COwnListCtrl::ColumnClicked);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int nColumn) { OnSectionResized(nColumn); });
    // A pass under way takes in rows that come, and ends when rows it has measured go, rows move or
    // get other texts, or the columns change: the rows it was asked to fit are gone (a new load, a
    // sort, a deletion).
    m_fitSlices.setSingleShot(true);
    m_fitSlices.setInterval(0);
    connect(&m_fitSlices, &QTimer::timeout, this, &COwnListCtrl::ContinueFit);
    connect(m_pModel, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int nFirst, int nLast) { OnRowsInserted(nFirst, nLast); });
    connect(m_pModel, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int nFirst, int) {
        // Rows that the pass has not reached yet go without a trace (a full live window's oldest).
        if (m_pFitPass && nFirst < m_pFitPass->nNextRow)
            StopFitPass();
    });
    connect(m_pModel, &QAbstractItemModel::rowsMoved, this, &COwnListCtrl::StopFitPass);
    connect(m_pModel, &QAbstractItemModel::layoutChanged, this, &COwnListCtrl::StopFitPass);
    connect(m_pModel, &QAbstractItemModel::modelReset, this, &COwnListCtrl::StopFitPass);
    for (const auto signal : {&QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(m_pModel, signal, this, &COwnListCtrl::StopFitPass);
    connect(m_pModel, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
                    StopFitPass();
            });
}

COwnListCtrl::~COwnListCtrl() = default;

void COwnListCtrl::InsertColumns(const LIST_COLUMN* pColumns, int nCount)
{
    while (m_pModel->columnCount() > 0)
        m_pModel->DeleteColumn(0);
    const QPalette& pal = palette();
    for (int i = 0; i < nCount; ++i)
        m_pModel->InsertColumn(i, pColumns[i].strHeading, pColumns[i].nFormat,
                               ColorrefFromColor(pal.color(QPalette::Text)),
                               ColorrefFromColor(pal.color(QPalette::Base)));
}

int COwnListCtrl::LeadingImageWidth() const
{
    int nWidth = 0;
    if (m_pModel->HasCheckBoxes())
        nWidth += style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 4;
    if (!m_pModel->Images().isEmpty())
        nWidth += iconSize().isValid() ? iconSize().width() + 4 : 20;
    return nWidth;
}

bool COwnListCtrl::AutoSizeColumn(int nCol, bool bOnlyGrow, int nMaxWidth, int nMaxRows)
{
    if (nCol < 0 || nCol >= GetColumnCount())
        return false;
    const int nRows = nMaxRows < 0 ? GetItemCount() : std::min(GetItemCount(), nMaxRows);
    const int nImageWidth = nCol == 0 ? LeadingImageWidth() : 0;
    const QFontMetrics metrics = fontMetrics();
    int nWidth = metrics.horizontalAdvance(m_pModel->Heading(nCol));
    for (int i = 0; i < nRows; ++i)
        nWidth = std::max(nWidth, metrics.horizontalAdvance(GetItemText(i, nCol)) + nImageWidth);
    if (nMaxWidth >= 0)
        nWidth = std::min(nWidth, nMaxWidth);
    nWidth = std::min(nWidth + 16, FitWidthLimit());
    const int nPresent = columnWidth(nCol);
    if ((bOnlyGrow && nPresent >= nWidth) || nPresent == nWidth)
        return true;
    setColumnWidth(nCol, nWidth);
    return true;
}

void COwnListCtrl::AutoSizeColumns(bool bOnlyGrow, int nMaxRows)
{
    for (int nCol = 0; AutoSizeColumn(nCol, bOnlyGrow, -1, nMaxRows); ++nCol) {
    }
}

void COwnListCtrl::AutoSizeColumnsToPercent(int nPercent)
{
    const int nMax = nPercent * viewport()->width() / 100;
    for (int nCol = 0; AutoSizeColumn(nCol, false, nMax, -1); ++nCol) {
    }
}

int COwnListCtrl::FitWidthLimit() const
{
    return screen()->availableGeometry().width();
}

int COwnListCtrl::sizeHintForColumn(int nColumn) const
{
    const std::optional<std::vector<int>> anWidths = ContentWidths({&nColumn, 1});
    return std::min(anWidths ? anWidths->front() : QTableView::sizeHintForColumn(nColumn), FitWidthLimit());
}

void COwnListCtrl::ResizeColumnsToContents(std::span<const int> anColumns)
{
    StopFitPass();
    const std::optional<std::vector<int>> anWidths = ContentWidths(anColumns);
    if (!anWidths) {
        for (const int nColumn : anColumns)
            resizeColumnToContents(nColumn);
        return;
    }
    ApplyContentWidths(anColumns, *anWidths);
}

void COwnListCtrl::ApplyContentWidths(std::span<const int> anColumns, const std::vector<int>& anWidths)
{
    // As resizeColumnToContents does: the heading may be wider than the cells.
    QHeaderView* pHeader = horizontalHeader();
    const QScopedValueRollback applying(m_bApplyingWidths, true);
    for (size_t i = 0; i < anColumns.size(); ++i) {
        const int nHeading = pHeader->isHidden() ? 0 : pHeader->sectionSizeHint(anColumns[i]);
        pHeader->resizeSection(anColumns[i], std::max(std::min(anWidths[i], FitWidthLimit()), nHeading));
    }
}

bool COwnListCtrl::CanMeasure(std::span<const int> anColumns) const
{
    if (m_pModel->rowCount() <= FEW_ROWS)
        return false;
    return std::all_of(anColumns.begin(), anColumns.end(),
                       [this](int nColumn) { return nColumn >= 0 && nColumn < m_pModel->columnCount(); });
}

void COwnListCtrl::MeasureRows(FIT_PASS& pass, int nFirst, int nEnd) const
{
    const bool bImages = !m_pModel->Images().isEmpty();
    const qint64 nImageWidth = ImageWidth64(iconSize());
    const bool bHiddenRows = verticalHeader()->hiddenSectionCount() > 0;
    for (int nRow = nFirst; nRow < nEnd; ++nRow) {
        if (bHiddenRows && isRowHidden(nRow))
            continue;
        for (size_t i = 0; i < pass.anColumns.size(); ++i) {
            auto [bounds, bBeyondLatin1] = pass.advances.Sum(m_pModel->CellText(nRow, pass.anColumns[i]));
            if (bImages && m_pModel->CellImage(nRow, pass.anColumns[i]) >= 0) {
                bounds.nUpper += nImageWidth;
                bounds.nLower += nImageWidth;
            }
            FIT_PASS::COLUMN& measure = pass.measures[i];
            if (bBeyondLatin1)
                measure.beyondLatin1.Add(qreal(bounds.nUpper) / 64, nRow);
            else
                measure.latin1.Add(bounds, nRow);
        }
    }
}

std::vector<int> COwnListCtrl::MeasuredWidths(FIT_PASS& pass) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const bool bImages = !m_pModel->Images().isEmpty();
    const qint64 nImageWidth = ImageWidth64(iconSize());
    std::vector<int> anWidths;
    anWidths.reserve(pass.anColumns.size());
    for (size_t i = 0; i < pass.anColumns.size(); ++i) {
        const int nColumn = pass.anColumns[i];
        const auto delegateWidth = [&](int nRow) {
            const QModelIndex index = m_pModel->index(nRow, nColumn);
            return itemDelegateForIndex(index)->sizeHint(option, index).width();
        };
        const CWidestLatin1Texts::WIDEST latin1 = pass.measures[i].latin1.Widest([&](int nRow) {
            const qint64 nWidth = pass.advances.LaidOut(m_pModel->CellText(nRow, nColumn));
            return bImages && m_pModel->CellImage(nRow, nColumn) >= 0 ? nWidth + nImageWidth : nWidth;
        });
        int nHint = 0;
        for (const int nRow : latin1.anRows)
            nHint = std::max(nHint, delegateWidth(nRow) + int((latin1.nMore + 63) / 64));
        for (const int nRow : pass.measures[i].beyondLatin1.Rows())
            nHint = std::max(nHint, delegateWidth(nRow));
        anWidths.push_back(showGrid() ? nHint + 1 : nHint);
    }
    return anWidths;
}

std::optional<std::vector<int>> COwnListCtrl::ContentWidths(std::span<const int> anColumns) const
{
    if (!CanMeasure(anColumns))
        return std::nullopt;
    ensurePolished();
    // Every row counts, wherever the view stands: the widest text of a sorted report may lie a
    // million rows away. Laying out a cell's text, as the delegate does, costs many times what
    // adding up its characters' advances does, so only the texts whose sums leave them a chance of
    // being the widest are laid out.
    FIT_PASS pass(font(), anColumns);
    MeasureRows(pass, 0, m_pModel->rowCount());
    return MeasuredWidths(pass);
}

void COwnListCtrl::AutoSizeColumnsToHeader()
{
    std::vector<int> anColumns(static_cast<size_t>(GetColumnCount()));
    std::iota(anColumns.begin(), anColumns.end(), 0);
    ResizeColumnsToContents(anColumns);
}

void COwnListCtrl::FitColumnsAfterLoad(std::span<const int> anColumns)
{
    StopFitPass();
    if (!CanMeasure(anColumns)) {
        ResizeColumnsToContents(anColumns);
        return;
    }
    ensurePolished();
    // At once, the rows in and around the view.
    const int nRowCount = m_pModel->rowCount();
    const int nTop = std::max(0, rowAt(0));
    const int nBottom = isVisible() && rowAt(viewport()->height()) >= 0 ? rowAt(viewport()->height()) : nTop;
    const int nFirst = std::max(0, nTop - QUICK_ROWS / 2);
    const int nEnd = std::min(nRowCount, std::max(nBottom + 1, nFirst + QUICK_ROWS));
    FIT_PASS quick(font(), anColumns);
    MeasureRows(quick, nFirst, nEnd);
    ApplyContentWidths(anColumns, MeasuredWidths(quick));
    if (nFirst == 0 && nEnd == nRowCount)
        return;
    // Then every row, from the event loop.
    m_pFitPass = std::make_unique<FIT_PASS>(font(), anColumns);
    m_fitSlices.start();
}

void COwnListCtrl::FitAllColumnsAfterLoad()
{
    std::vector<int> anColumns(static_cast<size_t>(GetColumnCount()));
    std::iota(anColumns.begin(), anColumns.end(), 0);
    FitColumnsAfterLoad(anColumns);
}

void COwnListCtrl::ContinueFit()
{
    if (!m_pFitPass)
        return;
    FIT_PASS& pass = *m_pFitPass;
    const int nRowCount = m_pModel->rowCount();
    QElapsedTimer slice;
    slice.start();
    while (pass.nNextRow < nRowCount && !slice.hasExpired(FIT_SLICE_MS)) {
        const int nEnd = std::min(nRowCount, pass.nNextRow + FIT_SLICE_ROWS);
        MeasureRows(pass, pass.nNextRow, nEnd);
        pass.nNextRow = nEnd;
    }
    if (pass.nNextRow < nRowCount) {
        m_fitSlices.start();
        return;
    }
    const std::unique_ptr<FIT_PASS> pDone = std::move(m_pFitPass);
    ApplyContentWidths(pDone->anColumns, MeasuredWidths(*pDone));
}

void COwnListCtrl::StopFitPass()
{
    m_pFitPass.reset();
    m_fitSlices.stop();
}

void COwnListCtrl::OnRowsInserted(int nFirst, int nLast)
{
    // Rows from the pass's next row on are reached in their turn; rows before it are measured now,
    // and the rows the pass has noted move down with the rest.
    if (!m_pFitPass || nFirst >= m_pFitPass->nNextRow)
        return;
    FIT_PASS& pass = *m_pFitPass;
    const int nCount = nLast - nFirst + 1;
    for (FIT_PASS::COLUMN& measure : pass.measures) {
        measure.latin1.ShiftRows(nFirst, nCount);
        measure.beyondLatin1.ShiftRows(nFirst, nCount);
    }
    pass.nNextRow += nCount;
    MeasureRows(pass, nFirst, nLast + 1);
}

void COwnListCtrl::OnSectionResized(int nColumn)
{
    // A column that the user sizes while every row is measured keeps the user's width.
    if (m_bApplyingWidths || !m_pFitPass)
        return;
    FIT_PASS& pass = *m_pFitPass;
    const auto it = std::find(pass.anColumns.begin(), pass.anColumns.end(), nColumn);
    if (it == pass.anColumns.end())
        return;
    const auto nIndex = it - pass.anColumns.begin();
    pass.anColumns.erase(it);
    pass.measures.erase(pass.measures.begin() + nIndex);
    if (pass.anColumns.empty())
        StopFitPass();
}

int COwnListCtrl::InsertItem(int nItem, const QString& strText)
{
    LIST_ROW row;
    row.cells.resize(static_cast<size_t>(GetColumnCount()));
    if (!row.cells.empty())
        row.cells[0].strText = strText;
    return m_pModel->InsertRow(nItem, std::move(row));
}

int COwnListCtrl::InsertItem(int nItem, TEXT_CALLBACK)
{
    LIST_ROW row;
    row.bOwnerTexts = true;
    return m_pModel->InsertRow(nItem, std::move(row));
}

bool COwnListCtrl::DeleteItem(int nItem)
{
    return m_pModel->RemoveRow(nItem);
}

bool COwnListCtrl::DeleteAllItems()
{
    m_pModel->RemoveAllRows();
    return true;
}

bool COwnListCtrl::SetItemText(int nItem, int nSubItem, const QString& strText)
{
    return m_pModel->SetCellText(nItem, nSubItem, strText);
}

quintptr COwnListCtrl::GetItemData(int nItem) const
{
    return m_pModel->IsValidRow(nItem) ? m_pModel->Row(nItem).nData : 0;
}

bool COwnListCtrl::SetItemData(int nItem, quintptr nData)
{
    if (!m_pModel->IsValidRow(nItem))
        return false;
    m_pModel->Row(nItem).nData = nData;
    return true;
}

bool COwnListCtrl::SetItemImage(int nItem, int nImage, bool /*bUpdate*/)
{
    // The model announces the change; the view repaints the cell on its own.
    return m_pModel->SetCellImage(nItem, 0, nImage);
}

bool COwnListCtrl::SetCheck(int nItem, bool bCheck)
{
    if (!m_pModel->IsValidRow(nItem))
        return false;
    m_pModel->SetChecked(nItem, bCheck);
    return true;
}

bool COwnListCtrl::GetCheck(int nItem) const
{
    return m_pModel->IsValidRow(nItem) && m_pModel->Row(nItem).bChecked;
}

void COwnListCtrl::SetAllChecks(bool bCheck)
{
    for (int i = 0; i < GetItemCount(); ++i)
        SetCheck(i, bCheck);
}

int COwnListCtrl::GetCheckedCount() const
{
    int nCount = 0;
    for (int i = 0; i < GetItemCount(); ++i)
        nCount += GetCheck(i) ? 1 : 0;
    return nCount;
}

void COwnListCtrl::CheckItemsByText(const QStringList& astrTexts, int nCol)
{
    for (int i = 0; i < GetItemCount(); ++i) {
        if (astrTexts.contains(GetItemText(i, nCol), Qt::CaseSensitive))
            SetCheck(i, true);
    }
}

QRect COwnListCtrl::CheckBoxRect(int nItem) const
{
    if (!m_pModel->HasCheckBoxes() || !m_pModel->IsValidRow(nItem) || GetColumnCount() == 0)
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = m_pModel->index(nItem, 0);
    option.rect = visualRect(index);
    option.index = index;
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.checkState = GetCheck(nItem) ? Qt::Checked : Qt::Unchecked;
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void COwnListCtrl::keyPressEvent(QKeyEvent* pEvent)
{
    // The space bar toggles the current row's box, whichever of its cells is current; a click on
    // the box is the item delegate's.
    const int nItem = currentIndex().isValid() ? currentIndex().row() : -1;
    if (pEvent->key() == Qt::Key_Space && pEvent->modifiers() == Qt::NoModifier &&
        m_pModel->HasCheckBoxes() && nItem >= 0) {
        ToggleCheck(nItem);
        pEvent->accept();
        return;
    }
    QTableView::keyPressEvent(pEvent);
}

void COwnListCtrl::ToggleCheck(int nItem)
{
    if (!m_pModel->HasCheckBoxes() || !m_pModel->IsValidRow(nItem))
        return;
    m_pModel->setData(m_pModel->index(nItem, 0), GetCheck(nItem) ? Qt::Unchecked : Qt::Checked,
                      Qt::CheckStateRole);
}

void COwnListCtrl::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    // A quick second click on a check box is one more click on it (the release that follows
    // toggles it), not a double click on the row.
    const QPoint point = pEvent->position().toPoint();
    const QModelIndex index = indexAt(point);
    if (pEvent->button() == Qt::LeftButton && index.isValid() && CheckBoxRect(index.row()).contains(point)) {
        pEvent->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(pEvent);
}

void COwnListCtrl::GetCheckedTexts(QStringList& astrTexts, int nCol) const
{
    astrTexts.clear();
    for (int i = 0; i < GetItemCount(); ++i) {
        if (GetCheck(i))
            astrTexts.append(GetItemText(i, nCol));
    }
}

int COwnListCtrl::GetSelectedItem() const
{
    for (int i = 0; i < GetItemCount(); ++i) {
        if (IsItemSelected(i))
            return i;
    }
    return -1;
}

bool COwnListCtrl::IsItemSelected(int nItem) const
{
    return m_pModel->IsValidRow(nItem) && GetColumnCount() > 0 &&
           selectionModel()->isSelected(m_pModel->index(nItem, 0));
}

void COwnListCtrl::SelectItem(int nItem, bool bSelect)
{
    if (!m_pModel->IsValidRow(nItem) || GetColumnCount() == 0)
        return;
    selectionModel()->select(m_pModel->index(nItem, 0),
                             (bSelect ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                 QItemSelectionModel::Rows);
}

void COwnListCtrl::SetItemFocus(int nItem, bool bFocus)
{
    if (bFocus && m_pModel->IsValidRow(nItem) && GetColumnCount() > 0)
        selectionModel()->setCurrentIndex(m_pModel->index(nItem, 0), QItemSelectionModel::NoUpdate);
    else if (!bFocus && IsItemFocused(nItem))
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
}

void COwnListCtrl::SelectAll()
{
    selectAll();
}

void COwnListCtrl::SelectNone()
{
    selectionModel()->clearSelection();
}

void COwnListCtrl::SelectByText(const QString& strText, int nCol)
{
    for (int i = 0; i < GetItemCount(); ++i) {
        if (GetItemText(i, nCol) == strText) {
            SelectItem(i, true);
            scrollTo(m_pModel->index(i, 0));
            return;
        }
    }
}

void COwnListCtrl::SelectItemsByText(const QStringList& astrTexts, int nCol)
{
    for (int i = 0; i < GetItemCount(); ++i)
        SelectItem(i, astrTexts.contains(GetItemText(i, nCol), Qt::CaseSensitive));
}

int COwnListCtrl::GetSelectedCount() const
{
    return static_cast<int>(selectionModel()->selectedRows().size());
}

bool COwnListCtrl::CanMoveSelectionUp() const
{
    return IsSingleSelection() && GetSelectedItem() > 0;
}

bool COwnListCtrl::CanMoveSelectionDown() const
{
    return IsSingleSelection() && GetItemCount() > 1 && GetSelectedItem() < GetItemCount() - 1;
}

void COwnListCtrl::DeleteSelectedItems()
{
    setUpdatesEnabled(false);
    for (int i = GetSelectedItem(); i >= 0; i = GetSelectedItem())
        DeleteItem(i);
    setUpdatesEnabled(true);
    viewport()->update();
}

void COwnListCtrl::GetSelectedTexts(QStringList& astrTexts, int nCol) const
{
    astrTexts.clear();
    for (int i = 0; i < GetItemCount(); ++i) {
        if (IsItemSelected(i))
            astrTexts.append(GetItemText(i, nCol));
    }
}

void COwnListCtrl::GetSelectedItemText(QString& strText, int nCol) const
{
    const int nItem = GetSelectedItem();
    strText = nItem >= 0 ? GetItemText(nItem, nCol) : QString();
}

quintptr COwnListCtrl::GetSelectedItemData() const
{
    const int nItem = GetSelectedItem();
    return nItem >= 0 ? GetItemData(nItem) : 0;
}

void COwnListCtrl::GetSelectedItemsData(std::vector<quintptr>& anData) const
{
    anData.clear();
    for (int i = 0; i < GetItemCount(); ++i) {
        if (IsItemSelected(i))
            anData.push_back(GetItemData(i));
    }
}

int COwnListCtrl::GetSelectedItemImage() const
{
    const int nItem = GetSelectedItem();
    return nItem >= 0 ? GetItemImage(nItem) : -1;
}

void COwnListCtrl::GetColumnTexts(QStringList& astrTexts, int nCol) const
{
    astrTexts.clear();
    for (int i = 0; i < GetItemCount(); ++i)
        astrTexts.append(GetItemText(i, nCol));
}

void COwnListCtrl::SetColumnTexts(const QStringList& astrTexts, int nCol)
{
    setUpdatesEnabled(false);
    DeleteAllItems();
    for (const QString& strText : astrTexts) {
        const int nItem = InsertItem(GetItemCount(), QString());
        SetItemText(nItem, nCol, strText);
    }
    setUpdatesEnabled(true);
    viewport()->update();
}

void COwnListCtrl::GetAllItemsData(std::vector<quintptr>& anData) const
{
    anData.clear();
    for (int i = 0; i < GetItemCount(); ++i)
        anData.push_back(GetItemData(i));
}

void COwnListCtrl::ExchangeRowContents(int nItemA, int nItemB)
{
    // Moving the rows themselves takes check, data, images, texts and the record along; the
    // persistent indexes take selection and focus.
    const int nFirst = std::min(nItemA, nItemB);
    const int nLast = std::max(nItemA, nItemB);
    std::vector<int> aOldRows;
    for (int i = nFirst; i <= nLast; ++i)
        aOldRows.push_back(i);
    std::swap(aOldRows.front(), aOldRows.back());
    m_pModel->PermuteRows(nFirst, aOldRows);
}

bool COwnListCtrl::SwapItems(int nItemA, int nItemB)
{
    if (!m_pModel->IsValidRow(nItemA) || !m_pModel->IsValidRow(nItemB))
        return false;
    if (nItemA == nItemB)
        return true;
    const bool bSelectedA = IsItemSelected(nItemA);
    const bool bSelectedB = IsItemSelected(nItemB);
    ExchangeRowContents(nItemA, nItemB);
    if (bSelectedA)
        scrollTo(m_pModel->index(nItemB, 0));
    else if (bSelectedB)
        scrollTo(m_pModel->index(nItemA, 0));
    return true;
}

void COwnListCtrl::SortByColumn(int nCol, bool bAscendingOnly)
{
    const int n = GetItemCount();
    const int m = GetColumnCount();
    if (n < 2)
        return;
    const bool bCheckBoxes = m_pModel->HasCheckBoxes();
    std::vector<QStringList> rows;
    rows.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        QStringList row;
        row.reserve(m + 5);
        for (int c = 0; c < m; ++c)
            row.append(GetItemText(i, c));
        if (bCheckBoxes && m > 0)
            row[0].prepend(GetCheck(i) ? u'A' : u'Z');
        row.append(QString());
        row.append(QString::number(i));
        row.append(QString::number(GetItemData(i)));
        row.append(QString::number(IsItemSelected(i) ? 2 : 0));
        row.append(QString::number(static_cast<unsigned>(GetItemImage(i))));
        rows.push_back(std::move(row));
    }
    std::vector<int> order = SortOwnListRows(rows, nCol, bCheckBoxes);
    bool bUnchanged = true;
    for (int i = 0; i < n && bUnchanged; ++i)
        bUnchanged = order[static_cast<size_t>(i)] == i;
    const bool bDescending = !bAscendingOnly && bUnchanged;
    if (bDescending)
        std::reverse(order.begin(), order.end());
    m_nSortColumn = nCol;
    m_bSortedDescending = bDescending;
    m_pModel->PermuteRows(0, order);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(nCol, bDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}
