#include "console/reports/ReportView.h"

#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "Common/Format.h"
#include "Common/Registry.h"
#include "Common/StringEx.h"
#include "console/database/DatabaseSettings.h"
#include "console/reports/ComposedQuery.h"
#include "console/reports/ExclusionList.h"
#include "console/reports/RecordCommands.h"
#include "console/reports/ReportColumns.h"
#include "console/reports/ReportExclusion.h"
#include "console/reports/ReportFrame.h"
#include "console/reports/ReportRows.h"
#include "console/reports/ReportViewQueries.h"
#include "console/reports/ReportViewRecords.h"
#include "console/ui/ControlIds.h"
#include "console/ui/DialogUnits.h"
#include "console/ui/OwnButton.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/ReportListCtrl.h"
#include "console/ui/ResourceImages.h"
#include "console/ui/StatusLabel.h"
#include "console/ui/UserToggle.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <optional>
#include <span>
#include <type_traits>

namespace {

static_assert(REPORT_COLUMN_LEFT == LVCFMT_LEFT && REPORT_COLUMN_RIGHT == LVCFMT_RIGHT);

// The kinds a report view shows, in the order of the view's per-kind members, with the names that
// the profile values of their layouts carry.
struct REPORT_KIND
{
    ReportPlatform nPlatform;
    const char16_t* pszProfileName;
};

constexpr REPORT_KIND REPORT_KINDS[] = {
    {PLATFORM_ALL, u"ALL"},   {PLATFORM_OPENVMS, u"OpenVMS"}, {PLATFORM_OTHER, u"Other"},
    {PLATFORM_SNMP, u"SNMP"}, {PLATFORM_SYSLOG, u"Syslog"},   {PLATFORM_WINDOWS, u"Windows"},
};

// The order in which the layouts are read from the profile.
constexpr ReportPlatform PROFILE_ORDER[] = {PLATFORM_ALL,    PLATFORM_OTHER,   PLATFORM_SNMP,
                                            PLATFORM_SYSLOG, PLATFORM_OPENVMS, PLATFORM_WINDOWS};

int KindIndex(int nPlatform)
{
    for (size_t i = 0; i < std::size(REPORT_KINDS); ++i) {
        if (REPORT_KINDS[i].nPlatform == nPlatform)
            return int(i);
    }
    return -1;
}

const char16_t* ProfileName(int nPlatform)
{
    const int nIndex = KindIndex(nPlatform);
    return nIndex < 0 ? u"" : REPORT_KINDS[nIndex].pszProfileName;
}

CReportView::DefaultLayoutSource& DefaultLayoutSlot()
{
    static CReportView::DefaultLayoutSource s_source;
    return s_source;
}

// Row images: each bitmap twice, white transparent; a row uses the first of each pair.
constexpr unsigned ROW_IMAGE_BITMAPS[] = {155, 156, 154, 157, 158, 639};
constexpr COLORREF WHITE = RGB(255, 255, 255);
constexpr COLORREF PURE_RED = RGB(255, 0, 0);

// Marks a list row that has no record yet. Keys are unsigned: a key of 2^31 or more is a record.
constexpr DWORD NO_RECORD_KEY = 0xFFFFFFFF;

constexpr int HIGHLIGHT_INTERVAL_MS = 5000;

struct SEVERITY_IMAGE
{
    const char16_t* pszSeverity;
    int nImage;
};

// Compared as stored, case and all.
constexpr SEVERITY_IMAGE SEVERITY_IMAGES[] = {
    {u"Error", 4},         {u"Warning", 2},       {u"Success", 0}, {u"Information", 0},
    {u"Audit Success", 6}, {u"Audit Failure", 8}, {u"Unknown", 0},
};

// SQLGetInfo's server name.
constexpr unsigned short INFO_SERVER_NAME = 13;

// The most rows a load makes room for before it reads them.
constexpr unsigned ROWS_RESERVED_MAX = 100000;

// How long a load reads before it lets the event loop run again, and how many rows it reads
// between two looks at the clock.
constexpr qint64 YIELD_INTERVAL_MS = 100;
constexpr unsigned ROWS_PER_CLOCK_LOOK = 64;

// What the user does to the list while a load lets the event loop run.
struct LOAD_INPUT
{
    // Clicked in the list or pressed a key there: his selection, not the one remembered.
    bool bSelected = false;
    // Any input that reached the list (scrolling too): the list stays where he put it.
    bool bTouched = false;
    bool bCancelled = false;
};

// While a load lets the event loop run, mouse and keys reach the list of its view alone (with
// bListInput), and Esc anywhere stops the load. What else the user does is dropped: a command,
// a menu, another window or a column heading (which would sort half a result) would start work
// on the view that the load in progress does not expect, and closing the window would take the
// view from under it.
class CLoadInputGate : public QObject
{
public:
    CLoadInputGate(CReportListCtrl* pList, QWidget* pView, bool bListInput, LOAD_INPUT& input)
        : m_pList(pList), m_pView(pView), m_bListInput(bListInput), m_input(input)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~CLoadInputGate() override { QCoreApplication::instance()->removeEventFilter(this); }
    CLoadInputGate(const CLoadInputGate&) = delete;
    CLoadInputGate& operator=(const CLoadInputGate&) = delete;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        switch (pEvent->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Escape) {
                m_input.bCancelled = true;
                pEvent->accept();
                return true;
            }
            // The shortcut that may follow is dropped below.
            if (pEvent->type() == QEvent::ShortcutOverride)
                return false;
            if (!TakesInput(pWatched))
                return true;
            m_input.bSelected = m_input.bTouched = true;
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            if (!TakesInput(pWatched))
                return true;
            m_input.bTouched = true;
            if (pEvent->type() == QEvent::MouseButtonPress && pWatched == m_pList->viewport())
                m_input.bSelected = true;
            return false;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            return !TakesInput(pWatched);
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::Shortcut:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            if (pWatched->isWidgetType()) {
                auto* pWidget = static_cast<QWidget*>(pWatched);
                if (pWidget == m_pView || pWidget->isAncestorOf(m_pView)) {
                    pEvent->ignore();
                    return true;
                }
            }
            return false;
        default:
            return false;
        }
    }

private:
    // The list's rows and scroll bars, not its headings.
    bool TakesInput(QObject* pWatched) const
    {
        if (!m_bListInput || !pWatched->isWidgetType())
            return false;
        auto* pWidget = static_cast<QWidget*>(pWatched);
        for (const QWidget* pHeader : {static_cast<QWidget*>(m_pList->horizontalHeader()),
                                       static_cast<QWidget*>(m_pList->verticalHeader())}) {
            if (pWidget == pHeader || pHeader->isAncestorOf(pWidget))
                return false;
        }
        return pWidget == m_pList || m_pList->isAncestorOf(pWidget);
    }

    CReportListCtrl* m_pList;
    QWidget* m_pView;
    bool m_bListInput;
    LOAD_INPUT& m_input;
};

} // namespace

void CReportView::SetDefaultLayoutSource(DefaultLayoutSource source)
{
    DefaultLayoutSlot() = std::move(source);
}

const CExclusionList* CReportView::ActiveExclusionList() const
{
    // The console's one list (CSharedExclusionList); without one nothing is excluded.
    return m_bExclude ? CSharedExclusionList::Get().GetList() : nullptr;
}

QString CReportView::OnListName(int nPlatform)
{
    return Format("CLogfileView::m_astr%sOn", QString::fromUtf16(ProfileName(nPlatform)));
}

QString CReportView::OrderListName(int nPlatform)
{
    return Format("CLogfileView::m_astr%sOrder", QString::fromUtf16(ProfileName(nPlatform)));
}

CReportView::CReportView(QWidget* pParent) : CBaseFormView(IDD, pParent)
{
    for (CLogQueryCore* pQuery :
         {static_cast<CLogQueryCore*>(&m_queryALL), static_cast<CLogQueryCore*>(&m_queryOpenVMS),
          static_cast<CLogQueryCore*>(&m_queryOther), static_cast<CLogQueryCore*>(&m_querySNMP),
          static_cast<CLogQueryCore*>(&m_querySyslog), static_cast<CLogQueryCore*>(&m_queryWindows)})
        pQuery->SetDefaults();

    const CClientSettings* pSettings = CClientSettings::GetInstance();
    m_bLive = pSettings->GetBool(QStringLiteral("CReportView::m_bLive"), TRUE);
    m_bExclude = pSettings->GetBool(QStringLiteral("CReportView::m_bExclude"), FALSE);
    m_bGridLines = pSettings->GetBool(QStringLiteral("CReportView::m_bGridLines"), FALSE);
    m_bHighlight = pSettings->GetBool(QStringLiteral("CReportView::m_bHighlight"), FALSE);

    const QDir common(CAppPaths::GetInstance().GetCommonDataFolder());
    m_strQueryFileALL = common.filePath(QStringLiteral("TarvexVantrelAllQueryDefs.txt"));
    m_strQueryFileOpenVMS = common.filePath(QStringLiteral("TarvexVantrelOpenVMSQueryDefs.txt"));
    m_strQueryFileOther = common.filePath(QStringLiteral("TarvexVantrelOtherQueryDefs.txt"));
    m_strQueryFileSNMP = common.filePath(QStringLiteral("TarvexVantrelSNMPQueryDefs.txt"));
    m_strQueryFileSyslog = common.filePath(QStringLiteral("TarvexVantrelSyslogQueryDefs.txt"));
    m_strQueryFileWindows = common.filePath(QStringLiteral("TarvexVantrelWindowsQueryDefs.txt"));
    const QDir user(CAppPaths::GetInstance().GetUserDataFolder());
    m_strDiffFile1 = user.filePath(QStringLiteral("Diff file 1.txt"));
    m_strDiffFile2 = user.filePath(QStringLiteral("Diff file 2.txt"));

    CDatabaseSettings* pDatabases = CDatabaseSettings::Get();
    if (pDatabases->GetPrimaryUpdate())
        m_nDatabase = CDatabaseSettings::PRIMARY;
    else if (pDatabases->GetSecondaryUpdate())
        m_nDatabase = CDatabaseSettings::SECONDARY;
    else
        m_nDatabase = CDatabaseSettings::COMPLETE;

    CreateControls();
    InitCommandControls();
    m_pQueries = new CReportViewQueries(this);
    m_pRecords = new CReportViewRecords(this);
}

CReportView::~CReportView() = default;

void CReportView::CreateControls()
{
    setFrameShape(QFrame::NoFrame);
    // Dialog units of the form, in pixels of the view's font.
    const CDialogUnits units(fontMetrics());
    auto place = [&](QWidget* pControl, qint32 nID, int x, int y, int cx, int cy) {
        ControlId::Set(pControl, nID);
        pControl->setGeometry(units.Rect(x, y, cx, cy));
    };

    m_btnHighlight = new COwnThemedButton(Form());
    m_btnHighlight->setCheckable(true);
    m_btnHighlight->SetBitmaps(197, WHITE);
    m_btnHighlight->SetTooltipText(QStringLiteral("Highlight new entries"));
    m_btnHighlight->setAccessibleName(QStringLiteral("Highlight new entries"));
    place(m_btnHighlight, IDC_HIGHLIGHT, 2, 1, 18, 16);

    m_btnRemoveHighlighting = new COwnThemedButton(Form());
    m_btnRemoveHighlighting->SetBitmaps(652, PURE_RED);
    m_btnRemoveHighlighting->SetTooltipText(QStringLiteral("Remove all highlighting"));
    m_btnRemoveHighlighting->setAccessibleName(QStringLiteral("Remove all highlighting"));
    place(m_btnRemoveHighlighting, IDC_REMOVE_HIGHLIGHTING, 20, 1, 18, 16);

    m_btnShowAll = new QRadioButton(QStringLiteral("&Show All"), Form());
    place(m_btnShowAll, IDC_SHOW_ALL, 43, 3, 42, 12);
    m_btnHideRead = new QRadioButton(QStringLiteral("&Hide Read"), Form());
    place(m_btnHideRead, IDC_HIDE_READ, 87, 3, 49, 12);

    m_ctlProgress = new QProgressBar(Form());
    m_ctlProgress->setTextVisible(false);
    m_ctlProgress->setAccessibleName(QStringLiteral("Progress"));
    place(m_ctlProgress, IDC_PROGRESS, 139, 4, 80, 10);

    m_stcStatus = new CStatusLabel(QStringLiteral("Status"), Form());
    m_stcStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    place(m_stcStatus, IDC_STATUS, 225, 3, 64, 12);

    m_stcClock = new QLabel(QStringLiteral("99:99:99 "), Form());
    m_stcClock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_stcClock->setAccessibleName(QStringLiteral("Clock"));
    place(m_stcClock, IDC_CLOCK, 291, 3, 30, 12);
    // A font wider than the form's keeps the clock whole by growing it to the left.
    if (const int nMore = m_stcClock->sizeHint().width() - m_stcClock->width(); nMore > 0)
        m_stcClock->setGeometry(m_stcClock->geometry().adjusted(-nMore, 0, 0, 0));

    m_lstRecords = new CReportListCtrl(Form());
    m_lstRecords->setAccessibleName(QStringLiteral("Records"));
    place(m_lstRecords, IDC_RECORDS, 0, 20, 320, 60);
    m_lstRecords->SetTextCallback([this](int nItem, int nSubItem) { return CellText(nItem, nSubItem); });
    m_lstRecords->Model()->SetColourCallback([this](int nRow, COLORREF& crText, COLORREF& crBk) {
        const ROW_COLOURS colours = m_highlighter.RowColours(nRow, m_lstRecords->GetItemData(nRow));
        if (colours.IsDefault())
            return false;
        crText = colours.crText;
        crBk = colours.crBackground;
        return true;
    });

    m_pHighlightTimer = new QTimer(this);
    connect(m_pHighlightTimer, &QTimer::timeout, this, [this] { ApplyHighlighting(m_lstRecords); });

    SetFormSize(QSize(units.X(321), units.Y(80)));
}

void CReportView::DoDataExchange(bool bSave)
{
    if (bSave) {
        m_bHighlight = m_btnHighlight->isChecked() ? TRUE : FALSE;
        m_nShowRead = m_btnHideRead->isChecked() ? 1 : 0;
    } else {
        const CProgramCheckScope programChecks;
        m_btnHighlight->setChecked(m_bHighlight);
        m_btnShowAll->setChecked(m_nShowRead == 0);
        m_btnHideRead->setChecked(m_nShowRead == 1);
    }
}

REPORT_KIND_STATE& CReportView::KindState(int nPlatform)
{
    const int nIndex = KindIndex(nPlatform);
    Q_ASSERT(nIndex >= 0);
    return m_aKinds[size_t(std::max(nIndex, 0))];
}

const REPORT_KIND_STATE& CReportView::GetKindState(int nPlatform) const
{
    return const_cast<CReportView*>(this)->KindState(nPlatform);
}

template <typename Result, typename Visit>
std::optional<Result> CReportView::VisitCachedRecord(int nPlatform, DWORD dwKey, Visit visit) const
{
    const std::optional<DataKind> kind = CRecordCommands::KindOf(nPlatform);
    if (!kind)
        return std::nullopt;
    return VisitDataKind(*kind, [&]<DataKind K>() -> std::optional<Result> {
        const auto* pRecord = RecordsOf<K>().Find(dwKey);
        if (!pRecord)
            return std::nullopt;
        return visit(*pRecord);
    });
}

std::optional<int> CReportView::ReadMarkOfKey(int nPlatform, DWORD dwKey) const
{
    return VisitCachedRecord<int>(nPlatform, dwKey, [](const auto& record) { return int(record.GetRead()); });
}

std::optional<int> CReportView::RowTypeOfKey(int nPlatform, DWORD dwKey) const
{
    return VisitCachedRecord<int>(nPlatform, dwKey, [this](const auto& record) { return RowTypeOf(record); });
}

QDateTime CReportView::RowTimeOfKey(int nPlatform, DWORD dwKey) const
{
    if (GetKindState(nPlatform).setUntimed.contains(dwKey))
        return {};
    return VisitCachedRecord<QDateTime>(
               nPlatform, dwKey,
               [](const auto& record) {
                   // A date that cannot be converted gives an invalid time, which is never new or old.
                   return REPORT_ROW<std::decay_t<decltype(record)>>::Time(record).ToQDateTime();
               })
        .value_or(QDateTime());
}

void CReportView::ForgetRowTimes()
{
    for (const REPORT_KIND& kind : REPORT_KINDS) {
        if (const std::optional<DataKind> dataKind = CRecordCommands::KindOf(kind.nPlatform)) {
            const QList<DWORD> anKeys =
                VisitDataKind(*dataKind, [&]<DataKind K>() { return RecordsOf<K>().keys(); });
            KindState(kind.nPlatform).setUntimed = QSet<DWORD>(anKeys.begin(), anKeys.end());
        }
    }
}

qsizetype CReportView::CachedRecordCount(int nPlatform) const
{
    const std::optional<DataKind> kind = CRecordCommands::KindOf(nPlatform);
    if (!kind)
        return 0;
    return VisitDataKind(*kind, [&]<DataKind K>() { return RecordsOf<K>().size(); });
}

CLogQueryCore& CReportView::QueryOf(int nPlatform)
{
    switch (nPlatform) {
    case PLATFORM_WINDOWS:
        return m_queryWindows;
    case PLATFORM_SYSLOG:
        return m_querySyslog;
    case PLATFORM_SNMP:
        return m_querySNMP;
    case PLATFORM_OPENVMS:
        return m_queryOpenVMS;
    case PLATFORM_OTHER:
        return m_queryOther;
    default:
        return m_queryALL;
    }
}

void CReportView::OnInitialUpdate()
{
    DoDataExchange(false);

    static constexpr ANCHOR_ITEM ANCHORS[] = {
        {IDC_RECORDS, 4, 4, 0, 0},
        {IDC_STATUS, 4, 0, 0, 0},
        {IDC_CLOCK, 0, 0, 4, 0},
    };
    SetAnchors(ANCHORS);

    EnableHighlightButtons();

    if (auto* pFrame = qobject_cast<CReportFrame*>(parentWidget()))
        pFrame->GetSideBar()->SetView(this);

    QList<QIcon> images;
    for (const unsigned nBitmap : ROW_IMAGE_BITMAPS) {
        const QIcon icon(QPixmap::fromImage(MaskedImage(LoadBitmapResource(nBitmap), WHITE)));
        images.append(icon);
        images.append(icon);
    }
    m_lstRecords->SetSmallImageList(images);
    m_lstRecords->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lstRecords->SetGridLines(m_bGridLines);
    AddColumnLayoutCommand();
    AddLoadAuditDataCommand();

    for (const REPORT_COLUMN& column : GetReportColumns()) {
        const ReportPlatform nKind = GetColumnPlatform(column.nCode);
        REPORT_KIND_STATE& state = KindState(nKind);
        const QString strTitle = GetReportColumnTitle(column);
        if (column.bShownByDefault)
            state.astrDefaultOn.append(strTitle);
        state.astrDefaultOrder.append(strTitle);
        state.mapFormat.insert(strTitle, column.nFormat);
        state.mapCode.insert(strTitle, int(column.nCode));
        if (column.bShownByDefault && nKind == m_nPlatform)
            m_lstRecords->InsertColumn(m_lstRecords->GetColumnCount(), strTitle, column.nFormat,
                                       DEFAULT_COLUMN_WIDTH);
    }
    KindState(m_nPlatform).anCodeCache.assign(size_t(m_lstRecords->GetColumnCount()), -1);

    const CClientSettings* pSettings = CClientSettings::GetInstance();
    for (const ReportPlatform nKind : PROFILE_ORDER) {
        REPORT_KIND_STATE& state = KindState(nKind);
        pSettings->GetStringArray(OnListName(nKind), state.astrOn);
        pSettings->GetStringArray(OrderListName(nKind), state.astrOrder);
    }

    REPORT_KIND_STATE& all = KindState(PLATFORM_ALL);
    if (!all.astrOn.isEmpty()) {
        // A title that the kind no longer has would make a column without a code.
        all.astrOn.removeIf(
            [&](const QString& strTitle) { return !all.astrDefaultOrder.contains(strTitle); });
        if (!all.astrOn.isEmpty())
            SetColumns(all, all.astrOn);
    }
    for (REPORT_KIND_STATE& state : m_aKinds) {
        if (state.astrOn.isEmpty())
            state.astrOn = state.astrDefaultOn;
    }
    m_lstRecords->AutoSizeColumnsToHeader();

    for (const SEVERITY_IMAGE& entry : SEVERITY_IMAGES)
        m_mapSeverityImage.insert(QString::fromUtf16(entry.pszSeverity), entry.nImage);

    LoadRecords(m_queryALL);
    // The rows around the view at once, every row from the event loop: a window of a million rows
    // shows without waiting for all of them to be measured.
    m_lstRecords->FitAllColumnsAfterLoad();
    OnHighlightNew();
    ApplyAnchors(TRUE);
    StartLiveTimers();

    int nLayout = DefaultLayoutSlot() ? DefaultLayoutSlot()() : PLATFORM_ALL;
    if (nLayout == 0 || (nLayout > PLATFORM_OTHER && nLayout != PLATFORM_ALL))
        nLayout = PLATFORM_ALL;
    if (nLayout != m_nPlatform)
        SetPlatform(nLayout);
}

void CReportView::SetColumns(REPORT_KIND_STATE& state, const QStringList& astrTitles)
{
    m_lstRecords->setUpdatesEnabled(false);
    m_lstRecords->DeleteAllItems();
    m_lstRecords->DeleteAllColumns();
    for (const QString& strTitle : astrTitles)
        m_lstRecords->InsertColumn(m_lstRecords->GetColumnCount(), strTitle, state.mapFormat.value(strTitle),
                                   DEFAULT_COLUMN_WIDTH);
    // The cache maps column positions, which have all changed.
    state.anCodeCache.assign(size_t(m_lstRecords->GetColumnCount()), -1);
    m_lstRecords->setUpdatesEnabled(true);
}

void CReportView::SetPlatform(int nPlatform)
{
    if (KindIndex(nPlatform) < 0)
        return;
    if (nPlatform != m_nPlatform)
        OnRemoveHighlighting();
    // The kind left keeps its columns' widths for its return.
    SaveColumnLayout();
    m_nPlatform = ReportPlatform(nPlatform);
    const QList<int> anUnsized = BuildColumns();
    OnRefresh();
    m_lstRecords->FitColumnsAfterLoad(std::vector<int>(anUnsized.begin(), anUnsized.end()));
    // Every side bar follows the kinds of the windows; while the window is being made, the frame
    // is the top and rebuilds its own bar.
    CMessageEvent reload(RegisteredMessage::nMsgReloadQuery);
    SendMessage(window(), reload);
    SendMessageToDescendants(window(), reload);
}

void CReportView::OnRefresh()
{
    CLogQueryCore& query = QueryOf(m_nPlatform);
    query.GetUnreadOnly() = m_nShowRead == 1 ? TRUE : FALSE;
    query.BuildSQL();
    LoadRecords(query);
}

void CReportView::SetStatusText(const QString& strText)
{
    m_stcStatus->setText(strText);
    m_stcStatus->repaint();
}

QString CReportView::GetStatusText() const
{
    return m_stcStatus->text();
}

int CReportView::GetProgress() const
{
    return m_ctlProgress->value();
}

QString CReportView::GroupedRowCount() const
{
    CStringEx strCount(Format("%u", unsigned(m_lstRecords->GetItemCount())));
    strCount.FormatNumber();
    return strCount;
}

void CReportView::ShowRecordCount()
{
    SetStatusText(Format("Loaded %s records", GroupedRowCount()));
}

// ---- Loading -------------------------------------------------------------------------------------

struct CReportView::REPORT_LOAD
{
    unsigned nSerial = 0;
    unsigned nMaxRecords = 0;
    // The rows of the load in the database's order, each key once, with their row images. The list
    // shows the first nShown of them; until it has shown any (bListTaken), it holds the rows of
    // the load before, which the new ones replace from the top.
    std::vector<OWNER_ITEM> aRows;
    size_t nShown = 0;
    bool bListTaken = false;
    // The rows that the query being read has given (nDatabaseRows) and taken (nCount: excluded rows
    // do not count), and the progress position.
    unsigned nDatabaseRows = 0;
    unsigned nCount = 0;
    int nProgress = 0;
    // The keys selected after the load before, when it showed the same kind from the same data
    // source: a row that comes with one of them is selected.
    QSet<DWORD> setSelected;
    // Where the list stood, for the end of a load that has let the event loop run.
    int nTopRow = -1;
    int nCurrentRow = -1;
    int nCurrentColumn = 0;
    bool bYielded = false;
    bool bListInput = false;
    LOAD_INPUT input;
    QElapsedTimer sinceYield;
};

template <DataKind K> CPackedRecordMap<typename DataKindTypes<K>::Record>& CReportView::RecordsOf()
{
    if constexpr (K == DataKind::Windows)
        return m_mapRecordsWindows;
    else if constexpr (K == DataKind::Syslog)
        return m_mapRecordsSyslog;
    else if constexpr (K == DataKind::SNMP)
        return m_mapRecordsSNMP;
    else if constexpr (K == DataKind::OpenVMS)
        return m_mapRecordsOpenVMS;
    else if constexpr (K == DataKind::Other)
        return m_mapRecordsOther;
    else
        return m_mapRecordsALL;
}

template <typename Record> int CReportView::RowTypeOf(const Record& record) const
{
    if constexpr (std::is_same_v<Record, CLogRecordWindows>)
        return int(record.GetEventType());
    else if constexpr (std::is_same_v<Record, CLogRecordSyslog>)
        return int(record.GetSeverity());
    else if constexpr (std::is_same_v<Record, CLogRecordALL>)
        return GetSeverityImage(record.GetSeverity());
    else
        return 0;
}

template <DataKind K> CReportView::LoadStep CReportView::ReadRows(REPORT_LOAD& load, bool bYield)
{
    using Record = typename DataKindTypes<K>::Record;
    using Row = REPORT_ROW<Record>;
    CPackedRecordMap<Record>& mapRecords = RecordsOf<K>();
    const CExclusionList* pExclusions = ActiveExclusionList();
    const bool bRepaintProgress = m_nPlatform == PLATFORM_WINDOWS || m_nPlatform == PLATFORM_OPENVMS;
    // Room for the rows that a large load is about to bring, so the maps do not grow step by step.
    const qsizetype nExpected = qsizetype(std::min(load.nMaxRecords, ROWS_RESERVED_MAX));
    mapRecords.reserve(nExpected);
    load.aRows.reserve(size_t(nExpected));
    m_lstRecords->SetItemCount(int(nExpected));

    // The rows held already (the first screen's) wait for the same rows to come again; from the
    // first row that differs (the collector has added rows in between, or the order leaves ties
    // open), the rest of them make way for what this query gives.
    size_t nHeld = load.aRows.size();
    size_t nConfirmed = 0;
    const auto dropUnconfirmed = [&] {
        for (size_t i = nConfirmed; i < load.aRows.size(); ++i) {
            const DWORD dwKey = load.aRows[i].dwData;
            mapRecords.remove(dwKey);
        }
        load.aRows.resize(nConfirmed);
        if (load.bListTaken && load.nShown > nConfirmed)
            m_lstRecords->TruncateItems(int(nConfirmed));
        load.nShown = std::min(load.nShown, nConfirmed);
        nHeld = nConfirmed;
    };

    Record record;
    load.nDatabaseRows = 0;
    load.nCount = 0;
    bool bListYielded = false;
    while (m_database.Read<K>(record)) {
        ++load.nDatabaseRows;
        if (load.nCount >= load.nMaxRecords)
            break;
        if (pExclusions && pExclusions->IsExcluded(m_nPlatform, Row::ExclusionText(record), TRUE))
            continue;
        ++load.nCount;
        // The column is a signed 32-bit integer: keys from 2^31 up arrive negative and are the
        // collector's unsigned keys again as DWORD.
        const DWORD dwKey = DWORD(record.GetPrimeKey());
        if (nConfirmed < nHeld && load.aRows[nConfirmed].dwData != dwKey)
            dropUnconfirmed();
        const int nType = RowTypeOf(record);
        const int nImage = CReportCellDisplay::GetRowImage(m_nPlatform, nType);
        if (record.GetRead() == 0)
            m_bHasUnread = TRUE;
        const qsizetype nKeys = mapRecords.size();
        mapRecords.insert(dwKey, record);
        if (nConfirmed < nHeld) {
            if (load.aRows[nConfirmed].nImage != nImage && nConfirmed < load.nShown)
                m_lstRecords->SetItemImage(int(nConfirmed), 0, nImage);
            load.aRows[nConfirmed++].nImage = nImage;
        } else if (mapRecords.size() > nKeys) {
            // Two rows under one key (a database without a unique key) are kept once; the list
            // shows the first, the maps hold the last.
            load.aRows.push_back({dwKey, nImage});
        }

        // The bar paints itself at once when it moves far enough; while the list takes rows in
        // between, that would paint the list with it, so a load that lets the event loop run
        // moves the bar when it does.
        const int nPosition = int(double(load.nCount) * 1000.0 / double(load.nMaxRecords));
        if (nPosition != load.nProgress) {
            load.nProgress = nPosition;
            if (!bYield) {
                m_ctlProgress->setValue(nPosition);
                if (bRepaintProgress && nPosition % 100 == 0)
                    m_ctlProgress->repaint();
            }
        }
        // The list takes input as soon as the rows it shows are this query's own.
        if (bYield && nConfirmed >= nHeld &&
            (!bListYielded ||
             (load.nCount % ROWS_PER_CLOCK_LOOK == 0 && load.sinceYield.hasExpired(YIELD_INTERVAL_MS)))) {
            bListYielded = true;
            if (const LoadStep step = YieldToEvents(load, true); step != LoadStep::Go)
                return step;
        }
    }
    // Fewer rows than were held: the rest of them are gone.
    if (nConfirmed < nHeld)
        dropUnconfirmed();
    return LoadStep::Go;
}

bool CReportView::ShowLoadedRows(REPORT_LOAD& load)
{
    const std::span<const OWNER_ITEM> rows(load.aRows);
    const bool bChanged = !load.bListTaken || load.nShown < rows.size();
    size_t nFrom = load.nShown;
    if (!load.bListTaken) {
        // The rows of the load before give way to the new ones in place, so that a list that ends
        // as long as it was stays where it stood.
        m_lstRecords->clearSelection();
        m_lstRecords->SetItems(0, rows);
        m_lstRecords->TruncateItems(int(rows.size()));
        load.nShown = size_t(m_lstRecords->GetItemCount());
        load.bListTaken = true;
        nFrom = 0;
    }
    m_lstRecords->InsertItems(int(load.nShown), rows.subspan(load.nShown));
    load.nShown = rows.size();
    // The remembered selection, as its rows come; once the user has chosen rows himself, his
    // choice stands.
    if (load.setSelected.isEmpty() || load.input.bSelected)
        return bChanged;
    QItemSelection selection;
    CListModel* pModel = m_lstRecords->Model();
    const int nLastColumn = std::max(m_lstRecords->GetColumnCount() - 1, 0);
    for (size_t i = nFrom; i < rows.size(); ++i) {
        if (load.setSelected.contains(rows[i].dwData))
            selection.select(pModel->index(int(i), 0), pModel->index(int(i), nLastColumn));
    }
    if (!selection.isEmpty())
        m_lstRecords->selectionModel()->select(selection,
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return bChanged;
}

CReportView::LoadStep CReportView::YieldToEvents(REPORT_LOAD& load, bool bUserInput)
{
    // The bar would paint itself (and what else waits to be painted) at once; it waits for the
    // event loop like the list.
    m_ctlProgress->setUpdatesEnabled(false);
    m_ctlProgress->setValue(load.nProgress);
    m_ctlProgress->setUpdatesEnabled(true);
    // The list lays new rows out now, not on a timer of the event loop below: that would leave it
    // to paint a second time, at the next forced repaint of the status text.
    if (ShowLoadedRows(load))
        m_lstRecords->doItemsLayout();
    if (bUserInput && !load.bListInput) {
        // The list can be worked from now on, while the rows keep coming.
        load.bListInput = true;
        QApplication::changeOverrideCursor(Qt::BusyCursor);
        m_ctlProgress->setToolTip(QStringLiteral("Esc stops the load"));
        m_lstRecords->setFocus();
    }
    load.bYielded = true;
    const QPointer<CReportView> pAlive(this);
    {
        const CLoadInputGate gate(m_lstRecords, this, bUserInput, load.input);
        QCoreApplication::processEvents(bUserInput ? QEventLoop::AllEvents
                                                   : QEventLoop::ExcludeUserInputEvents);
    }
    if (!pAlive || m_nLoadSerial != load.nSerial)
        return LoadStep::Abandon;
    load.sinceYield.restart();
    return load.input.bCancelled ? LoadStep::Stop : LoadStep::Go;
}

void CReportView::LoadRecords(const CLogQueryCore& query)
{
    // The clauses of the load are the query's own texts, whatever the database is given and
    // whether it could be reached.
    m_strOrderBy = query.GetOrderBy();
    m_strWhere = query.GetWhere();
    const std::optional<QUERY_TEXTS> texts = ComposeForDataSource(m_database, GetDataSource(), query);
    if (texts)
        Load(texts->strOrderBy, texts->strWhere, query.GetMaxRecords(), true);
    else
        Load(QString(), QString(), query.GetMaxRecords(), false);
}

void CReportView::LoadRecords(const QString& strOrderBy, const QString& strWhere, unsigned nMaxRecords)
{
    m_strOrderBy = strOrderBy;
    m_strWhere = strWhere;
    Load(strOrderBy, strWhere, nMaxRecords, true);
}

void CReportView::Load(const QString& strOrderBy, const QString& strWhere, unsigned nMaxRecords,
                       bool bConnected)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });

    // A load that has let the event loop run and waits there gives way to this one.
    REPORT_LOAD load;
    load.nSerial = ++m_nLoadSerial;
    load.nMaxRecords = nMaxRecords;
    m_pLoad = &load;

    const DataKind kind = CRecordCommands::KindOf(m_nPlatform).value_or(DataKind::ALL);
    const DATA_KIND& info = KindInfo(kind);
    REPORT_KIND_STATE& state = KindState(m_nPlatform);
    m_nMaxRecords = int(std::min(nMaxRecords, unsigned(INT_MAX)));
    m_strTable = info.strTable.toString();
    state.strLastOrderBy = strOrderBy;
    state.strLastWhere = strWhere;
    state.nLastMaxRecords = nMaxRecords;

    if (m_bSQLTrace) {
        CActivityLog::AddLine(LOG_INFO, QStringLiteral("SQL Trace"));
        CActivityLog::Log(LOG_INFO, "  DATABASE .....: %s", m_database.GetInfoString(INFO_SERVER_NAME));
        CActivityLog::Log(LOG_INFO, "  DBMS .........: %s", m_database.GetDBMSName());
        CActivityLog::Log(LOG_INFO, "  Driver .......: %s", m_database.GetDriver());
        CActivityLog::Log(LOG_INFO, "  TABLE ........: %s", m_strTable);
        CActivityLog::Log(LOG_INFO, "  MAX ENTRIES ..: %u", nMaxRecords);
        CActivityLog::Log(LOG_INFO, "  WHERE ........: %s", strWhere);
        CActivityLog::Log(LOG_INFO, "  ORDER BY .....: %s", strOrderBy);
    }

    m_bHasUnread = FALSE;
    m_bSelectionHasRead = FALSE;
    m_bSelectionHasUnread = FALSE;

    // The selection is remembered by data source and key: a reload from another database, whose
    // keys name other rows, selects nothing.
    const QString strLastDataSource = m_strDataSource;
    QSet<DWORD> setSelected;
    if (m_nLoadedPlatform == m_nPlatform) {
        const QModelIndexList selected = m_lstRecords->selectionModel()->selectedRows();
        for (const QModelIndex& index : selected)
            setSelected.insert(m_lstRecords->GetItemData(index.row()));
    }
    load.nTopRow = m_lstRecords->rowAt(0);
    load.nCurrentRow = m_lstRecords->currentIndex().row();
    load.nCurrentColumn = std::max(m_lstRecords->currentIndex().column(), 0);

    SetStatusText(QStringLiteral("Loading..."));
    m_ctlProgress->setRange(0, 1000);
    m_ctlProgress->setValue(0);

    m_strDataSource = GetDataSource();
    if (m_strDataSource == strLastDataSource)
        load.setSelected = std::move(setSelected);
    // Every row comes anew, with its time.
    state.setUntimed.clear();
    VisitDataKind(kind, [&]<DataKind K>() { RecordsOf<K>().clear(); });

    SetStatusText(Format("Opening %s...", m_strDataSource));
    m_nLastPrimeKey = GetLastPrimeKeyWritten();

    const auto query = [&](unsigned nRows) {
        return VisitDataKind(kind, [&]<DataKind K>() {
            return m_database.Query<K>(m_strDataSource, strOrderBy, strWhere, nRows);
        });
    };
    const auto read = [&](bool bYield) {
        return VisitDataKind(kind, [&]<DataKind K>() { return ReadRows<K>(load, bYield); });
    };
    // The database hands out the first row of a result only once it has the whole result, which
    // takes a while for many rows: a large load first reads a screenful with a query of its own,
    // and shows it while the database makes the whole result.
    const bool bFirstScreen = nMaxRecords > ONE_GO_ROWS;
    // A data source that could not be connected has said why once; a query would try again.
    bool bComplete = !bConnected;
    LoadStep step = LoadStep::Go;
    if (!bComplete && bFirstScreen) {
        const int nRowHeight = std::max(m_lstRecords->verticalHeader()->defaultSectionSize(), 1);
        const unsigned nFirstRows =
            unsigned(std::max(FIRST_SCREEN_ROWS, m_lstRecords->viewport()->height() / nRowHeight + 2));
        if (query(nFirstRows)) {
            SetStatusText(QStringLiteral("Reading..."));
            step = read(false);
            m_database.CloseRecordsets();
            // Fewer rows than asked for: that was the whole result.
            bComplete = load.nDatabaseRows < nFirstRows;
        } else {
            bComplete = true;
        }
        if (!bComplete)
            step = YieldToEvents(load, false);
    }
    if (step == LoadStep::Abandon)
        return;
    if (!bComplete && step == LoadStep::Go) {
        // A query that finds nothing, or fails (the database layer logs why), leaves no row.
        if (query(nMaxRecords))
            SetStatusText(QStringLiteral("Reading..."));
        m_bHasUnread = FALSE;
        step = read(bFirstScreen);
        if (step == LoadStep::Abandon)
            return;
    }
    m_database.CloseRecordsets();
    FinishLoad(load, step == LoadStep::Stop);
    m_pLoad = nullptr;
}

void CReportView::FinishLoad(REPORT_LOAD& load, bool bStopped)
{
    // A stopped load leaves the bar at the share of the rows that it read.
    if (!bStopped)
        m_ctlProgress->setValue(1000);
    m_ctlProgress->setToolTip(QString());

    if (m_bSQLTrace) {
        CActivityLog::Log(LOG_INFO, "  SQL ..........: %s", m_database.GetLastSQL());
        CActivityLog::AddLine(LOG_INFO, QStringLiteral("  Finished"));
    }

    // The list has nothing left to paint from the load yet; the status text's repaint paints only
    // the status line and the bar.
    SetStatusText(QStringLiteral("Building display..."));
    ShowLoadedRows(load);
    // The list grew from its first screen: it goes back to where it stood, unless the user moved it.
    if (load.bYielded && !load.input.bTouched) {
        // The scroll range takes in the last rows first.
        m_lstRecords->doItemsLayout();
        CListModel* pModel = m_lstRecords->Model();
        if (load.nTopRow > 0 && load.nTopRow < m_lstRecords->GetItemCount())
            m_lstRecords->scrollTo(pModel->index(load.nTopRow, 0), QAbstractItemView::PositionAtTop);
        if (load.nCurrentRow >= 0 && load.nCurrentRow < m_lstRecords->GetItemCount())
            m_lstRecords->selectionModel()->setCurrentIndex(
                pModel->index(load.nCurrentRow, load.nCurrentColumn), QItemSelectionModel::NoUpdate);
    }
    // What changed in sight is painted with the status text below: rows that the first screen
    // showed and that came again as they were are not painted twice.
    ApplyHighlighting(m_lstRecords);
    m_lstRecords->setFocus();

    if (bStopped)
        SetStatusText(Format("Stopped after %s records", GroupedRowCount()));
    else
        ShowRecordCount();
    m_nLoadedPlatform = m_nPlatform;
    UpdateTitle();
}

QString CReportView::GetDataSource() const
{
    return CDatabaseSettings::Get()->GetDsn(m_nDatabase);
}

void CReportView::AutoSizeColumns()
{
    AutoSizeListColumns(m_lstRecords);
}

void CReportView::OnHighlightNew()
{
    DoDataExchange(true);
    EnableHighlightButtons();
    // A ticked box reloads, and the load colours the rows by age again.
    if (m_bHighlight)
        OnRefresh();
    else
        OnRemoveHighlighting();
    CClientSettings::GetInstance()->SetBool(QStringLiteral("CReportView::m_bHighlight"), m_bHighlight);
}

void CReportView::ApplyHighlighting(CReportListCtrl* pList)
{
    const bool bByAgeBefore = m_highlighter.ColoursByAge();
    m_highlighter =
        CRowHighlighter(HIGHLIGHT_SETTINGS::Read(), m_btnHighlight->isChecked(), CClock::Get().Now(),
                        [this](DWORD dwKey) { return RowTimeOfKey(m_nPlatform, dwKey); });
    // Band colours stay as they were: the rows in sight are painted again only when some of them
    // may have had or may take an age colour.
    if (bByAgeBefore || m_highlighter.ColoursByAge()) {
        pList->Model()->ColoursChanged();
        pList->viewport()->update();
    }
    m_pHighlightTimer->start(HIGHLIGHT_INTERVAL_MS);
}

QStringList CReportView::GetColumnTitles() const
{
    QStringList astrTitles;
    for (int i = 0; i < m_lstRecords->GetColumnCount(); ++i)
        astrTitles.append(m_lstRecords->GetColumnHeading(i));
    return astrTitles;
}

// ---- Records and cells -----------------------------------------------------------------------------

template <typename Record> void CReportView::CacheRecord(int nRow, const Record& record)
{
    using Row = REPORT_ROW<Record>;
    const DWORD dwKey = DWORD(record.GetPrimeKey());
    const int nType = RowTypeOf(record);
    // A row fetched anew has its time again.
    KindState(Row::nPlatform).setUntimed.remove(dwKey);
    RecordsOf<Row::kind>().insert(dwKey, record);
    if (!record.GetRead())
        m_bHasUnread = TRUE;
    if (Row::nPlatform != m_nPlatform)
        return;
    const int nItem =
        m_lstRecords->InsertItem(nRow < 0 ? m_lstRecords->GetItemCount() : nRow, LPSTR_TEXTCALLBACK);
    m_lstRecords->SetItemData(nItem, dwKey);
    m_lstRecords->SetItemImage(nItem, 0, CReportCellDisplay::GetRowImage(Row::nPlatform, nType));
}

void CReportView::InsertRecord(int nRow, const CLogRecordWindows& record)
{
    CacheRecord(nRow, record);
}

void CReportView::InsertRecord(int nRow, const CLogRecordSyslog& record)
{
    CacheRecord(nRow, record);
}

void CReportView::InsertRecord(int nRow, const CLogRecordSNMP& record)
{
    CacheRecord(nRow, record);
}

void CReportView::InsertRecord(int nRow, const CLogRecordOpenVMS& record)
{
    CacheRecord(nRow, record);
}

void CReportView::InsertRecord(int nRow, const CLogRecordOther& record)
{
    CacheRecord(nRow, record);
}

void CReportView::InsertRecord(int nRow, const CLogRecordALL& record)
{
    CacheRecord(nRow, record);
}

QString CReportView::CellText(int nItem, int nSubItem)
{
    m_strCellText.clear();
    m_strCellFullText.clear();
    const DWORD dwKey = m_lstRecords->GetItemData(nItem);
    if (nSubItem < 0 || dwKey == NO_RECORD_KEY)
        return {};
    REPORT_KIND_STATE& state = KindState(m_nPlatform);
    if (size_t(nSubItem) >= state.anCodeCache.size())
        state.anCodeCache.resize(size_t(nSubItem) + 1, -1);
    int& nCode = state.anCodeCache[size_t(nSubItem)];
    // The heading is looked up once per position; a heading the kind lacks names its position.
    if (nCode < 0)
        nCode = state.mapCode.value(m_lstRecords->GetColumnHeading(nSubItem), nSubItem);
    RecordCellText(dwKey, ColumnCode(nCode), m_strCellText, m_strCellFullText);
    if (m_strCellFullText.isEmpty())
        m_strCellFullText = m_strCellText;
    return m_strCellText;
}

void CReportView::RecordCellText(DWORD dwKey, ColumnCode nCode, QString& strText, QString& strFullText) const
{
    strText.clear();
    strFullText.clear();
    auto text = [&](const auto& mapRecords) {
        if (const auto* pRecord = mapRecords.Find(dwKey))
            CReportCellDisplay::GetCellText(*pRecord, nCode, m_bSortFormat, strText, strFullText);
    };
    switch (m_nPlatform) {
    case PLATFORM_ALL:
        text(m_mapRecordsALL);
        break;
    case PLATFORM_OPENVMS:
        text(m_mapRecordsOpenVMS);
        break;
    case PLATFORM_SNMP:
        text(m_mapRecordsSNMP);
        break;
    case PLATFORM_OTHER:
        text(m_mapRecordsOther);
        break;
    case PLATFORM_SYSLOG:
        text(m_mapRecordsSyslog);
        break;
    default:
        text(m_mapRecordsWindows);
        break;
    }
}

void CReportView::GetCellText(int nRow, ColumnCode nCode, QString& strText, QString& strFullText) const
{
    strText.clear();
    strFullText.clear();
    if (nCode > ColumnCode(0x53) || !m_lstRecords->IsValidItem(nRow))
        return;
    const DWORD dwKey = m_lstRecords->GetItemData(nRow);
    if (dwKey == NO_RECORD_KEY)
        return;
    RecordCellText(dwKey, nCode, strText, strFullText);
    if (strFullText.isEmpty())
        strFullText = strText;
}

void CReportView::GetCellTextOnly(int nRow, ColumnCode nCode, QString& strText) const
{
    QString strFullText;
    GetCellText(nRow, nCode, strText, strFullText);
}
