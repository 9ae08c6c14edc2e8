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
#include "console/ui/OwnButton.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/ReportListCtrl.h"
#include "console/ui/ResourceImages.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <climits>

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

// Row times are local wall-clock times. Converting each one through the time-zone rules costs a
// look at the zone file per row, which is most of a large load; the offset from UTC is taken once
// per hour instead, since zones change their offset on whole hours.
class CRowTimes
{
public:
    // Invalid for a date-time that is not valid.
    QDateTime ToDateTime(const COleDateTime& dt)
    {
        if (dt.GetStatus() != COleDateTime::valid)
            return {};
        const QDate date(dt.GetYear(), dt.GetMonth(), dt.GetDay());
        const QTime time(dt.GetHour(), dt.GetMinute(), dt.GetSecond());
        if (!date.isValid() || !time.isValid())
            return {};
        if (date != m_date || time.hour() != m_nHour) {
            m_date = date;
            m_nHour = time.hour();
            const QDateTime hour(date, QTime(m_nHour, 0));
            m_bOffset = hour.isValid();
            m_nOffset = hour.offsetFromUtc();
        }
        // An hour that the zone skips has no offset of its own: the slow way decides.
        if (!m_bOffset)
            return dt.ToQDateTime();
        return QDateTime(date, time, Qt::OffsetFromUTC, m_nOffset);
    }

private:
    QDate m_date;
    int m_nHour = -1;
    int m_nOffset = 0;
    bool m_bOffset = false;
};

// The most rows a load makes room for before it reads them.
constexpr unsigned ROWS_RESERVED_MAX = 100000;

// How a selected row is remembered across a reload.
QString SelectionName(const QString& strDataSource, DWORD dwKey)
{
    return Format("%s-%08X", strDataSource, unsigned(dwKey));
}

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
    const QFontMetrics metrics(font());
    // The horizontal unit is the mean width of the 52 letters, as dialog templates count it.
    const int nBaseX = std::max(
        1,
        (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) +
         26) /
            52);
    const int nBaseY = std::max(1, metrics.height());
    auto place = [&](QWidget* pControl, qint32 nID, int x, int y, int cx, int cy) {
        ControlId::Set(pControl, nID);
        pControl->setGeometry(x * nBaseX / 4, y * nBaseY / 8, cx * nBaseX / 4, cy * nBaseY / 8);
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

    m_stcStatus = new QLabel(Form());
    m_stcStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_stcStatus->setAccessibleName(QStringLiteral("Status"));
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
    connect(m_pHighlightTimer, &QTimer::timeout, this,
            [this] { ApplyHighlighting(KindState(m_nPlatform).mapTime, m_lstRecords); });

    SetFormSize(QSize(321 * nBaseX / 4, 80 * nBaseY / 8));
}

void CReportView::DoDataExchange(bool bSave)
{
    if (bSave) {
        m_bHighlight = m_btnHighlight->isChecked() ? TRUE : FALSE;
        m_nShowRead = m_btnHideRead->isChecked() ? 1 : 0;
    } else {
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

    m_btnHighlight->setEnabled(m_bLive);
    m_btnRemoveHighlighting->setEnabled(m_bLive);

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
    AutoSizeColumns();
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
    for (const int nColumn : anUnsized)
        m_lstRecords->resizeColumnToContents(nColumn);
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

void CReportView::ShowRecordCount()
{
    CStringEx strCount(Format("%u", unsigned(m_lstRecords->GetItemCount())));
    strCount.FormatNumber();
    SetStatusText(Format("Loaded %s records", QString(strCount)));
}

template <DataKind K, typename RowType, typename RowTime, typename ExcludedText>
void CReportView::ReadRows(QHash<DWORD, typename DataKindTypes<K>::Record>& mapRecords,
                           std::vector<DWORD>& anKeys, unsigned nMaxRecords, RowType rowType, RowTime rowTime,
                           ExcludedText excludedText)
{
    REPORT_KIND_STATE& state = KindState(m_nPlatform);
    const CExclusionList* pExclusions = ActiveExclusionList();
    const bool bRepaintProgress = m_nPlatform == PLATFORM_WINDOWS || m_nPlatform == PLATFORM_OPENVMS;
    typename DataKindTypes<K>::Record record;
    // Room for the rows that a large load is about to bring, so the maps do not grow step by step.
    const qsizetype nExpected = qsizetype(std::min(nMaxRecords, ROWS_RESERVED_MAX));
    mapRecords.reserve(nExpected);
    state.mapTime.reserve(nExpected);
    state.mapType.reserve(nExpected);
    state.mapRead.reserve(nExpected);
    CRowTimes times;
    unsigned nCount = 0;
    int nProgress = 0;
    while (m_database.Read<K>(record)) {
        if (nCount >= nMaxRecords)
            break;
        if (pExclusions && pExclusions->IsExcluded(m_nPlatform, excludedText(record), TRUE))
            continue;
        ++nCount;
        // The column is a signed 32-bit integer: keys from 2^31 up arrive negative and are the
        // collector's unsigned keys again as DWORD.
        const DWORD dwKey = DWORD(record.GetPrimeKey());
        state.mapTime.insert(dwKey, times.ToDateTime(rowTime(record)));
        mapRecords.insert(dwKey, record);
        state.mapType.insert(dwKey, rowType(record));
        state.mapRead.insert(dwKey, record.GetRead());
        if (record.GetRead() == 0)
            m_bHasUnread = TRUE;
        anKeys.push_back(dwKey);
        const int nPosition = int(double(nCount) * 1000.0 / double(nMaxRecords));
        if (nPosition != nProgress) {
            nProgress = nPosition;
            m_ctlProgress->setValue(nPosition);
            if (bRepaintProgress && nPosition % 100 == 0)
                m_ctlProgress->repaint();
        }
    }
}

void CReportView::LoadRecords(const CLogQueryCore& query)
{
    const std::optional<QUERY_TEXTS> texts = ComposeForDataSource(m_database, GetDataSource(), query);
    if (texts)
        Load(texts->strOrderBy, texts->strWhere, query.GetMaxRecords(), true);
    else
        Load(QString(), QString(), query.GetMaxRecords(), false);
}

void CReportView::LoadRecords(const QString& strOrderBy, const QString& strWhere, unsigned nMaxRecords)
{
    Load(strOrderBy, strWhere, nMaxRecords, true);
}

void CReportView::Load(const QString& strOrderBy, const QString& strWhere, unsigned nMaxRecords,
                       bool bConnected)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });

    const DataKind kind = CRecordCommands::KindOf(m_nPlatform).value_or(DataKind::ALL);
    const auto visitRecords = [this](auto visit) {
        switch (m_nPlatform) {
        case PLATFORM_WINDOWS:
            return visit(m_mapRecordsWindows);
        case PLATFORM_SYSLOG:
            return visit(m_mapRecordsSyslog);
        case PLATFORM_SNMP:
            return visit(m_mapRecordsSNMP);
        case PLATFORM_OPENVMS:
            return visit(m_mapRecordsOpenVMS);
        case PLATFORM_OTHER:
            return visit(m_mapRecordsOther);
        default:
            return visit(m_mapRecordsALL);
        }
    };
    const DATA_KIND& info = KindInfo(kind);
    REPORT_KIND_STATE& state = KindState(m_nPlatform);
    m_nMaxRecords = int(std::min(nMaxRecords, unsigned(INT_MAX)));
    m_strOrderBy = strOrderBy;
    m_strWhere = strWhere;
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

    // The selection is remembered by data source and key, so that a reload from another
    // database, whose keys name other rows, selects nothing.
    QSet<QString> setSelected;
    if (m_nLoadedPlatform == m_nPlatform) {
        const QModelIndexList selected = m_lstRecords->selectionModel()->selectedRows();
        for (const QModelIndex& index : selected)
            setSelected.insert(SelectionName(m_strDataSource, m_lstRecords->GetItemData(index.row())));
    }

    SetStatusText(QStringLiteral("Loading..."));
    m_ctlProgress->setRange(0, 1000);
    m_ctlProgress->setValue(0);

    m_strDataSource = GetDataSource();
    state.mapRead.clear();
    state.mapType.clear();
    visitRecords([](auto& mapRecords) { mapRecords.clear(); });

    SetStatusText(Format("Opening %s...", m_strDataSource));
    m_nLastPrimeKey = GetLastPrimeKeyWritten();

    std::vector<DWORD> anKeys;
    // A data source that could not be connected has said why once; a query would try again.
    BOOL bOpen = FALSE;
    if (bConnected) {
        bOpen = VisitDataKind(kind, [&]<DataKind K>() {
            return m_database.Query<K>(m_strDataSource, strOrderBy, strWhere, nMaxRecords);
        });
    }
    if (bOpen) {
        SetStatusText(QStringLiteral("Reading..."));
        anKeys.reserve(std::min(nMaxRecords, ROWS_RESERVED_MAX));
        switch (m_nPlatform) {
        case PLATFORM_WINDOWS:
            ReadRows<DataKind::Windows>(
                m_mapRecordsWindows, anKeys, nMaxRecords, [](const auto& r) { return int(r.GetEventType()); },
                &REPORT_ROW<CLogRecordWindows>::Time, &REPORT_ROW<CLogRecordWindows>::ExclusionText);
            break;
        case PLATFORM_SYSLOG:
            ReadRows<DataKind::Syslog>(
                m_mapRecordsSyslog, anKeys, nMaxRecords, [](const auto& r) { return int(r.GetSeverity()); },
                &REPORT_ROW<CLogRecordSyslog>::Time, &REPORT_ROW<CLogRecordSyslog>::ExclusionText);
            break;
        case PLATFORM_SNMP:
            ReadRows<DataKind::SNMP>(
                m_mapRecordsSNMP, anKeys, nMaxRecords, [](const auto&) { return 0; },
                &REPORT_ROW<CLogRecordSNMP>::Time, &REPORT_ROW<CLogRecordSNMP>::ExclusionText);
            break;
        case PLATFORM_OPENVMS:
            ReadRows<DataKind::OpenVMS>(
                m_mapRecordsOpenVMS, anKeys, nMaxRecords, [](const auto&) { return 0; },
                &REPORT_ROW<CLogRecordOpenVMS>::Time, &REPORT_ROW<CLogRecordOpenVMS>::ExclusionText);
            break;
        case PLATFORM_OTHER:
            ReadRows<DataKind::Other>(
                m_mapRecordsOther, anKeys, nMaxRecords, [](const auto&) { return 0; },
                &REPORT_ROW<CLogRecordOther>::Time, &REPORT_ROW<CLogRecordOther>::ExclusionText);
            break;
        default:
            ReadRows<DataKind::ALL>(
                m_mapRecordsALL, anKeys, nMaxRecords,
                [this](const auto& r) { return GetSeverityImage(r.GetSeverity()); },
                &REPORT_ROW<CLogRecordALL>::Time, &REPORT_ROW<CLogRecordALL>::ExclusionText);
            break;
        }
    }
    m_database.CloseRecordsets();
    m_ctlProgress->setValue(1000);
    const int nNewCount = visitRecords([](auto& mapRecords) { return int(mapRecords.size()); });

    if (m_bSQLTrace) {
        CActivityLog::Log(LOG_INFO, "  SQL ..........: %s", m_database.GetLastSQL());
        CActivityLog::AddLine(LOG_INFO, QStringLiteral("  Finished"));
    }

    SetStatusText(QStringLiteral("Building display..."));
    m_lstRecords->setUpdatesEnabled(false);
    m_lstRecords->clearSelection();
    // Two rows under one key (a database without a unique key) are kept once in the maps; the
    // list shows what the maps hold.
    if (int(anKeys.size()) != nNewCount) {
        QSet<DWORD> setSeen;
        std::erase_if(anKeys, [&](DWORD dwKey) {
            if (setSeen.contains(dwKey))
                return true;
            setSeen.insert(dwKey);
            return false;
        });
    }
    while (m_lstRecords->GetItemCount() > nNewCount)
        m_lstRecords->DeleteItem(m_lstRecords->GetItemCount() - 1);
    m_lstRecords->SetItemCount(nNewCount);
    while (m_lstRecords->GetItemCount() < nNewCount) {
        const int nItem = m_lstRecords->InsertItem(m_lstRecords->GetItemCount(), LPSTR_TEXTCALLBACK);
        m_lstRecords->SetItemData(nItem, DWORD(-1));
    }
    for (int i = 0; i < nNewCount; ++i) {
        const DWORD dwKey = anKeys[size_t(i)];
        m_lstRecords->SetItemData(i, dwKey);
        m_lstRecords->SetItemImage(i, 0,
                                   CReportCellDisplay::GetRowImage(m_nPlatform, state.mapType.value(dwKey)));
    }

    if (!setSelected.isEmpty()) {
        for (int i = 0; i < nNewCount; ++i) {
            if (setSelected.contains(SelectionName(m_strDataSource, anKeys[size_t(i)])))
                m_lstRecords->SelectItem(i, true);
        }
    }
    m_lstRecords->setUpdatesEnabled(true);
    m_lstRecords->viewport()->update();
    m_lstRecords->setFocus();

    ShowRecordCount();
    m_nLoadedPlatform = m_nPlatform;
    UpdateTitle();
    ApplyHighlighting(state.mapTime, m_lstRecords);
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
    m_btnRemoveHighlighting->setEnabled(m_bLive && m_bHighlight);
    // A ticked box reloads, and the load colours the rows by age again.
    if (m_bHighlight)
        OnRefresh();
    else
        OnRemoveHighlighting();
    CClientSettings::GetInstance()->SetBool(QStringLiteral("CReportView::m_bHighlight"), m_bHighlight);
}

void CReportView::ApplyHighlighting(const QHash<DWORD, QDateTime>& mapTime, CReportListCtrl* pList)
{
    m_highlighter = CRowHighlighter(HIGHLIGHT_SETTINGS::Read(), m_btnHighlight->isChecked(),
                                    CClock::Get().Now(), &mapTime);
    pList->Model()->ColoursChanged();
    pList->viewport()->update();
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

template <typename Record>
void CReportView::CacheRecord(int nRow, QHash<DWORD, Record>& mapRecords, int nPlatform, const Record& record,
                              int nType, const COleDateTime& rowTime)
{
    const DWORD dwKey = DWORD(record.GetPrimeKey());
    REPORT_KIND_STATE& state = KindState(nPlatform);
    // A date that cannot be converted gives an invalid time, which is never new or old.
    state.mapTime.insert(dwKey, rowTime.ToQDateTime());
    mapRecords.insert(dwKey, record);
    state.mapRead.insert(dwKey, record.GetRead());
    state.mapType.insert(dwKey, nType);
    if (!record.GetRead())
        m_bHasUnread = TRUE;
    if (nPlatform != m_nPlatform)
        return;
    const int nItem =
        m_lstRecords->InsertItem(nRow < 0 ? m_lstRecords->GetItemCount() : nRow, LPSTR_TEXTCALLBACK);
    m_lstRecords->SetItemData(nItem, dwKey);
    m_lstRecords->SetItemImage(nItem, 0, CReportCellDisplay::GetRowImage(ReportPlatform(nPlatform), nType));
}

void CReportView::InsertRecord(int nRow, const CLogRecordWindows& record)
{
    CacheRecord(nRow, m_mapRecordsWindows, PLATFORM_WINDOWS, record, record.GetEventType(),
                REPORT_ROW<CLogRecordWindows>::Time(record));
}

void CReportView::InsertRecord(int nRow, const CLogRecordSyslog& record)
{
    CacheRecord(nRow, m_mapRecordsSyslog, PLATFORM_SYSLOG, record, record.GetSeverity(),
                REPORT_ROW<CLogRecordSyslog>::Time(record));
}

void CReportView::InsertRecord(int nRow, const CLogRecordSNMP& record)
{
    CacheRecord(nRow, m_mapRecordsSNMP, PLATFORM_SNMP, record, 0, REPORT_ROW<CLogRecordSNMP>::Time(record));
}

void CReportView::InsertRecord(int nRow, const CLogRecordOpenVMS& record)
{
    CacheRecord(nRow, m_mapRecordsOpenVMS, PLATFORM_OPENVMS, record, 0,
                REPORT_ROW<CLogRecordOpenVMS>::Time(record));
}

void CReportView::InsertRecord(int nRow, const CLogRecordOther& record)
{
    CacheRecord(nRow, m_mapRecordsOther, PLATFORM_OTHER, record, 0,
                REPORT_ROW<CLogRecordOther>::Time(record));
}

void CReportView::InsertRecord(int nRow, const CLogRecordALL& record)
{
    CacheRecord(nRow, m_mapRecordsALL, PLATFORM_ALL, record, GetSeverityImage(record.GetSeverity()),
                REPORT_ROW<CLogRecordALL>::Time(record));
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
        const auto it = mapRecords.constFind(dwKey);
        if (it != mapRecords.cend())
            CReportCellDisplay::GetCellText(*it, nCode, m_bSortFormat, strText, strFullText);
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
