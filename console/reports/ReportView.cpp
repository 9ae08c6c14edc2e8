#include "console/reports/ReportView.h"

#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "Common/Format.h"
#include "console/database/DatabaseSettings.h"
#include "console/reports/ReportColumns.h"
#include "console/reports/ReportFrame.h"
#include "console/reports/ReportViewQueries.h"
#include "console/ui/ControlIds.h"
#include "console/ui/OwnButton.h"
#include "console/ui/ReportListCtrl.h"
#include "console/ui/ResourceImages.h"

#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QRadioButton>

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

constexpr int IMAGE_TRAP = 10;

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

int ImageOfLevel(SeverityLevel nLevel)
{
    return nLevel == SEVERITY_TRAP ? IMAGE_TRAP : int(nLevel) * 2;
}

} // namespace

void CReportView::SetDefaultLayoutSource(DefaultLayoutSource source)
{
    DefaultLayoutSlot() = std::move(source);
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
    m_pQueries = new CReportViewQueries(this);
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

    LoadRecords(m_queryALL.GetOrderBy(), m_queryALL.GetWhere(), m_queryALL.GetMaxRecords());
    AutoSizeColumns();
    OnHighlightNew();
    ApplyAnchors(TRUE);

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
    m_nPlatform = ReportPlatform(nPlatform);
    REPORT_KIND_STATE& state = KindState(nPlatform);
    state.astrOn.removeIf(
        [&](const QString& strTitle) { return !state.astrDefaultOrder.contains(strTitle); });
    if (state.astrOn.isEmpty())
        state.astrOn = state.astrDefaultOn;
    SetColumns(state, state.astrOn);
    CLogQueryCore& query = QueryOf(nPlatform);
    LoadRecords(query.GetOrderBy(), query.GetWhere(), query.GetMaxRecords());
    AutoSizeColumns();
}

void CReportView::LoadRecords(const QString& strOrderBy, const QString& strWhere, unsigned nMaxRecords)
{
    m_strOrderBy = strOrderBy;
    m_strWhere = strWhere;
    m_nMaxRecords = int(nMaxRecords);
    m_lstRecords->DeleteAllItems();
    REPORT_KIND_STATE& state = KindState(m_nPlatform);
    state.mapRead.clear();
    state.mapType.clear();
    switch (m_nPlatform) {
    case PLATFORM_WINDOWS:
        m_mapRecordsWindows.clear();
        break;
    case PLATFORM_SYSLOG:
        m_mapRecordsSyslog.clear();
        break;
    case PLATFORM_SNMP:
        m_mapRecordsSNMP.clear();
        break;
    case PLATFORM_OPENVMS:
        m_mapRecordsOpenVMS.clear();
        break;
    case PLATFORM_OTHER:
        m_mapRecordsOther.clear();
        break;
    default:
        m_mapRecordsALL.clear();
        break;
    }
    m_bHasUnread = FALSE;
    m_nLoadedPlatform = m_nPlatform;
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
    CClientSettings::GetInstance()->SetBool(QStringLiteral("CReportView::m_bHighlight"), m_bHighlight);
    if (m_bHighlight) {
        m_lstRecords->viewport()->update();
    } else {
        // Without highlighting no row is newer than another.
        for (REPORT_KIND_STATE& state : m_aKinds)
            state.mapTime.clear();
        m_lstRecords->viewport()->update();
    }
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
                              int nType)
{
    const DWORD dwKey = DWORD(record.GetPrimeKey());
    REPORT_KIND_STATE& state = KindState(nPlatform);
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
    m_lstRecords->SetItemImage(nItem, 0, nType);
}

void CReportView::InsertRecord(int nRow, const CLogRecordWindows& record)
{
    CacheRecord(nRow, m_mapRecordsWindows, PLATFORM_WINDOWS, record, ImageOfLevel(record.GetSeverityLevel()));
}

void CReportView::InsertRecord(int nRow, const CLogRecordSyslog& record)
{
    CacheRecord(nRow, m_mapRecordsSyslog, PLATFORM_SYSLOG, record, ImageOfLevel(record.GetSeverityLevel()));
}

void CReportView::InsertRecord(int nRow, const CLogRecordSNMP& record)
{
    CacheRecord(nRow, m_mapRecordsSNMP, PLATFORM_SNMP, record, IMAGE_TRAP);
}

void CReportView::InsertRecord(int nRow, const CLogRecordOpenVMS& record)
{
    CacheRecord(nRow, m_mapRecordsOpenVMS, PLATFORM_OPENVMS, record, IMAGE_TRAP);
}

void CReportView::InsertRecord(int nRow, const CLogRecordOther& record)
{
    CacheRecord(nRow, m_mapRecordsOther, PLATFORM_OTHER, record, IMAGE_TRAP);
}

void CReportView::InsertRecord(int nRow, const CLogRecordALL& record)
{
    CacheRecord(nRow, m_mapRecordsALL, PLATFORM_ALL, record, GetSeverityImage(record.GetSeverity()));
}

QString CReportView::CellText(int nItem, int nSubItem)
{
    REPORT_KIND_STATE& state = KindState(m_nPlatform);
    if (nSubItem < 0 || nSubItem >= m_lstRecords->GetColumnCount())
        return {};
    if (state.anCodeCache.size() != size_t(m_lstRecords->GetColumnCount()))
        state.anCodeCache.assign(size_t(m_lstRecords->GetColumnCount()), -1);
    int& nCode = state.anCodeCache[size_t(nSubItem)];
    if (nCode < 0)
        nCode = state.mapCode.value(m_lstRecords->GetColumnHeading(nSubItem), -1);
    if (nCode < 0)
        return {};
    const DWORD dwKey = m_lstRecords->GetItemData(nItem);
    m_strCellText.clear();
    m_strCellFullText.clear();
    auto text = [&](const auto& mapRecords) {
        const auto it = mapRecords.constFind(dwKey);
        if (it != mapRecords.cend())
            it->GetColumnText(ColumnCode(nCode), m_bSortFormat, m_strCellText, m_strCellFullText);
    };
    switch (m_nPlatform) {
    case PLATFORM_WINDOWS:
        text(m_mapRecordsWindows);
        break;
    case PLATFORM_SYSLOG:
        text(m_mapRecordsSyslog);
        break;
    case PLATFORM_SNMP:
        text(m_mapRecordsSNMP);
        break;
    case PLATFORM_OPENVMS:
        text(m_mapRecordsOpenVMS);
        break;
    case PLATFORM_OTHER:
        // The Other kind has no columns.
        break;
    default:
        text(m_mapRecordsALL);
        break;
    }
    return m_strCellText;
}
