/*
 * Runs the interactive poll window: a domain and its checkable members on the left, the collector
 * service's start and stop buttons with a timer-polled status, and on the right a log that every
 * step writes to through LogLine. Refresh asks m_helper for the local domain and its members. Each
 * member's check is stored under a domain::computer key, and the whole list is saved as
 * tab-separated entries, so the next visit shows it without a scan. Event Log Status compares each
 * checked member's logs with the poll marks; Load All Records collects the databases and hands the
 * members to CLoadAllRecords.
 */
#include "console/eventlogs/ui/PollEvents.h"

#include "Common/ClientSettings.h"
#include "Common/DateTimeFormat.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "Common/Registry.h"
#include "console/eventlogs/ui/CollectorRunCheck.h"
#include "console/eventlogs/ui/LoadAllRecordsDlg.h"
#include "console/eventlogs/ui/ProgressBarLink.h"
#include "console/ui/ControlIds.h"
#include "console/ui/LogRichEditCtrl.h"
#include "console/ui/OwnButton.h"
#include "console/ui/OwnListCtrl.h"
#include "console/ui/UserToggle.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace {

// Column positions in the member list; they must match the order of COLUMNS.
enum : int
{
    COLUMN_NAME = 0,
    COLUMN_TYPE = 1,
    COLUMN_COMMENT = 2,
};

const LIST_COLUMN COLUMNS[] = {
    {QStringLiteral("Members")},
    {QStringLiteral("Type")},
    {QStringLiteral("Comment")},
};

// Fixed keys in the client settings; the per-computer checks use the domain::computer names from
// CheckValueName instead.
const QString KEY_DEBUG = QStringLiteral("CPollEvents::m_bDebug");
const QString KEY_CHECK_ALARMS = QStringLiteral("CPollEvents::m_bCheckAlarms");
const QString KEY_PRIMARY = QStringLiteral("CPollEvents::m_bPrimary");
const QString KEY_SECONDARY = QStringLiteral("CPollEvents::m_bSecondary");
const QString KEY_COMPLETE = QStringLiteral("CPollEvents::m_bComplete");
const QString KEY_TEST_ONLY = QStringLiteral("CPollEvents::m_bTestOnly");
const QString KEY_DOMAIN = QStringLiteral("CPollEvents::Domain");
const QString KEY_MEMBERS = QStringLiteral("CPollEvents::Members");
const QString KEY_COMPUTERS = QStringLiteral("CPollEvents::Computers");

// A text of a stored entry: its parts are separated by tabs, so a tab in it becomes a blank.
QString EntryPart(QString strText)
{
    return strText.replace(QLatin1Char('\t'), QLatin1Char(' '));
}

// Example: domain CORP and computer PC1 give the key CORP::PC1, so the same computer name in
// another domain keeps its own check.
QString CheckValueName(const QString& strDomain, const QString& strComputer)
{
    return Format("%s::%s", strDomain, strComputer);
}

// The time of a record as the status report shows it.
QString GeneratedText(DWORD nOldest, DWORD tOldest)
{
    // When the oldest record number is 0, the text is empty and the status line shows the number
    // alone.
    return nOldest != 0 ? QStringLiteral("generated ") + CDateTimeFormat(std::time_t(tOldest)).GetText()
                        : QString();
}

} // namespace

// ---- Stored members ------------------------------------------------------------------------------

QString POLL_MEMBER_ENTRY::ToText() const
{
    // Example: name PC1, type Server, an empty comment and checked give four parts joined by three
    // tabs and ending in 1, which FromText reads back.
    return Format("%s\t%s\t%s\t%u", EntryPart(strName), EntryPart(strType), EntryPart(strComment),
                  bChecked ? 1u : 0u);
}

std::optional<POLL_MEMBER_ENTRY> POLL_MEMBER_ENTRY::FromText(const QString& strText)
{
    const QStringList astrParts = strText.split(QLatin1Char('\t'));
    // Exactly four parts are required; a tab inside a text part would have split it further, which
    // is why ToText blanks tabs.
    if (astrParts.size() != 4)
        return std::nullopt;
    const QString& strFlag = astrParts[3];
    // The flag must be non-empty and all digits; any other flag drops the whole entry.
    bool bNumber = !strFlag.isEmpty();
    for (const QChar ch : strFlag)
        bNumber = bNumber && ch >= u'0' && ch <= u'9';
    if (!bNumber)
        return std::nullopt;
    // Any digit other than 0 makes the entry checked: 0 and 000 are unchecked, while 1 and 10 are
    // checked.
    const bool bChecked = strFlag.count(QLatin1Char('0')) != strFlag.size();
    return POLL_MEMBER_ENTRY{astrParts[0], astrParts[1], astrParts[2], bChecked};
}

// ---- The window ------------------------------------------------------------------------------------

CPollEvents::CPollEvents(QWidget* pParent) : CBaseDialog(IDD, pParent)
{
    setObjectName(QStringLiteral("CPollEvents"));
    setWindowTitle(QStringLiteral("Interactive: Poll Windows Event Logfiles"));
    const CClientSettings& settings = *CClientSettings::GetInstance();
    // Options are read before the controls exist; OnInitDialog later sets the two check boxes from
    // these values.
    m_bDebug = settings.GetBool(KEY_DEBUG, FALSE);
    m_bCheckAlarms = settings.GetBool(KEY_CHECK_ALARMS, FALSE);
    m_bPrimary = settings.GetBool(KEY_PRIMARY, FALSE);
    m_bSecondary = settings.GetBool(KEY_SECONDARY, FALSE);
    m_bComplete = settings.GetBool(KEY_COMPLETE, FALSE);
    m_bTestOnly = settings.GetBool(KEY_TEST_ONLY, FALSE);
    CreateControls();

    static constexpr ANCHOR_ITEM ANCHORS[] = {
        {IDC_MEMBERS, 0, 2, 0, 0},
        {IDC_LOG, 2, 2, 0, 0},
        {IDC_COMPUTERS_PROGRESS, 2, 0, 0, 2},
        {IDC_RECORDS_PROGRESS, 2, 0, 0, 2},
        {IDC_ALL, 0, 0, 0, 2},
        {IDC_NONE, 0, 0, 0, 2},
        {IDC_REFRESH, 0, 0, 0, 2},
        {IDC_SERVICE_LINE, 0, 0, 0, 2},
        {IDC_STATUS, 0, 0, 0, 2},
        {IDC_START, 0, 0, 0, 2},
        {IDC_STOP, 0, 0, 0, 2},
        {IDC_LOAD_ALL_RECORDS, 0, 0, 0, 2},
        {IDC_CHECK_ALARMS, 0, 0, 0, 2},
        {IDC_DEBUG, 0, 0, 0, 2},
        {IDC_EVENT_LOG_STATUS, 0, 0, 0, 2},
        {IDC_SAVE_LOGFILE, 0, 0, 0, 2},
        {IDCANCEL, 0, 0, 0, 2},
    };
    // SetAnchors looks the controls up by ID, so it has to follow CreateControls.
    SetAnchors(ANCHORS);

    m_pComputersProgress = std::make_unique<CProgressBarLink>(m_pComputersBar);
    m_pRecordsProgress = std::make_unique<CProgressBarLink>(m_pRecordsBar);
    // The loader writes to the log through LogLine and moves both bars. Its collector check reads
    // m_openServiceTable each time it runs, so a later SetServiceTable still applies to it.
    m_pRun = std::make_unique<CLoadAllRecords>(
        m_helper,
        [this](LogType nType, const QString& strText, bool bBold) { LogLine(nType, strText, bBold); },
        m_pComputersProgress.get(), m_pRecordsProgress.get());
    m_pRun->SetCollectorCheck([this] { return CheckCollectorForRun(m_openServiceTable); });
}

CPollEvents::~CPollEvents() = default;

void CPollEvents::CreateControls()
{
    // Placed in units of the dialog font: the members on the left, the log on the right.
    const QFontMetrics metrics(font());
    // Every size is a multiple of the font height, which is at least 1. Example: a height of 16
    // gives a margin of 9, a button height of 26, a left column of 320 and a window of 864 by 544,
    // with the right column starting at 338 and 517 wide.
    const int nUnit = std::max(1, metrics.height());
    const int nMargin = nUnit / 2 + 1;
    const int nButtonHeight = nUnit + nUnit / 2 + 2;
    const int nLeftWidth = nUnit * 20;
    const int nWidth = nUnit * 54;
    const int nHeight = nUnit * 34;
    const int nRight = nMargin * 2 + nLeftWidth;
    const int nRightWidth = nWidth - nRight - nMargin;

    // Buttons are not auto-default, so Enter goes only to the one made default further down.
    const auto button = [this, nButtonHeight](const QString& strText, qint32 nID, int x, int y,
                                              int nButtonWidth) {
        auto* pButton = new QPushButton(strText, this);
        ControlId::Set(pButton, nID);
        pButton->setAutoDefault(false);
        pButton->setGeometry(x, y, nButtonWidth, nButtonHeight);
        return pButton;
    };

    // Left: domain, members and their buttons, the collector service.
    auto* pDomainLabel = new QLabel(QStringLiteral("Domain:"), this);
    pDomainLabel->setGeometry(nMargin, nMargin, nUnit * 4, nButtonHeight);
    m_pDomain = new QComboBox(this);
    ControlId::Set(m_pDomain, IDC_DOMAIN);
    m_pDomain->setAccessibleName(QStringLiteral("Domain"));
    m_pDomain->setGeometry(nMargin + nUnit * 4, nMargin, nLeftWidth - nUnit * 4, nButtonHeight);
    pDomainLabel->setBuddy(m_pDomain);

    // Laid out from the bottom up. With a unit of 16: the service heading at 544 - 9 - 78 - 9 =
    // 448, the member buttons at 413, the list from 44 and 360 high.
    const int nServiceTop = nHeight - nMargin - nButtonHeight * 3 - nMargin;
    const int nMemberButtonsTop = nServiceTop - nMargin - nButtonHeight;
    const int nListTop = nMargin * 2 + nButtonHeight;
    m_pMembers = new COwnListCtrl(this);
    ControlId::Set(m_pMembers, IDC_MEMBERS);
    m_pMembers->setAccessibleName(QStringLiteral("Domain members"));
    m_pMembers->setGeometry(nMargin, nListTop, nLeftWidth, nMemberButtonsTop - nMargin - nListTop);

    // Three equal buttons with two gaps fill the left column: (320 - 18) / 3 = 100 with a unit of
    // 16.
    const int nSmallWidth = (nLeftWidth - 2 * nMargin) / 3;
    m_pAll = button(QStringLiteral("&All"), IDC_ALL, nMargin, nMemberButtonsTop, nSmallWidth);
    m_pNone =
        button(QStringLiteral("&None"), IDC_NONE, nMargin * 2 + nSmallWidth, nMemberButtonsTop, nSmallWidth);
    m_pRefresh = button(QStringLiteral("&Refresh"), IDC_REFRESH, nMargin * 3 + nSmallWidth * 2,
                        nMemberButtonsTop, nSmallWidth);

    // The service's heading: its name followed by an etched line.
    m_pServiceLine = new QWidget(this);
    ControlId::Set(m_pServiceLine, IDC_SERVICE_LINE);
    auto* pLineLayout = new QHBoxLayout(m_pServiceLine);
    pLineLayout->setContentsMargins(0, 0, 0, 0);
    pLineLayout->addWidget(new QLabel(QStringLiteral("Pellion Service"), m_pServiceLine));
    auto* pLine = new QFrame(m_pServiceLine);
    pLine->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    pLineLayout->addWidget(pLine, 1);
    m_pServiceLine->setGeometry(nMargin, nServiceTop, nLeftWidth, nButtonHeight);
    const int nServiceButtonsTop = nServiceTop + nButtonHeight + nMargin;
    // The start and stop buttons are square, one button height plus a margin on each side.
    const int nIconButton = nButtonHeight + nMargin;
    m_pStart = new COwnThemedButton(this);
    ControlId::Set(m_pStart, IDC_START);
    m_pStart->setAccessibleName(QStringLiteral("Start the Pellion Service"));
    m_pStart->setToolTip(m_pStart->accessibleName());
    m_pStart->setGeometry(nMargin, nServiceButtonsTop, nIconButton, nIconButton);
    m_pStop = new COwnThemedButton(this);
    ControlId::Set(m_pStop, IDC_STOP);
    m_pStop->setAccessibleName(QStringLiteral("Stop the Pellion Service"));
    m_pStop->setToolTip(m_pStop->accessibleName());
    m_pStop->setGeometry(nMargin * 2 + nIconButton, nServiceButtonsTop, nIconButton, nIconButton);
    m_pStatus = new QLabel(this);
    ControlId::Set(m_pStatus, IDC_STATUS);
    // Room for two lines: a state that cannot be read shows the system's text.
    m_pStatus->setWordWrap(true);
    m_pStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The width makes the label end at the left column's edge, nMargin + nLeftWidth, and the
    // height reaches down to the bottom margin.
    m_pStatus->setGeometry(nMargin * 3 + nIconButton * 2, nServiceButtonsTop,
                           nLeftWidth - nIconButton * 2 - nMargin * 2,
                           nHeight - nMargin - nServiceButtonsTop);
    // Both stay off until OnTimer learns what the service allows.
    m_pStart->setEnabled(false);
    m_pStop->setEnabled(false);

    // Right: the log, the progress bars, the two options and the buttons.
    const int nButtonsTop = nHeight - nMargin - nButtonHeight;
    const int nDebugTop = nButtonsTop - nMargin - nButtonHeight;
    const int nAlarmsTop = nDebugTop - nButtonHeight;
    const int nRecordsTop = nAlarmsTop - nMargin - nUnit;
    const int nComputersTop = nRecordsTop - nMargin / 2 - nUnit;
    m_pLog = new CLogRichEditCtrl(this);
    ControlId::Set(m_pLog, IDC_LOG);
    m_pLog->setAccessibleName(QStringLiteral("Poll log"));
    m_pLog->setReadOnly(true);
    m_pLog->setGeometry(nRight, nMargin, nRightWidth, nComputersTop - nMargin * 2);
    const auto bar = [this, nRight, nRightWidth, nUnit](qint32 nID, int y, const QString& strName) {
        auto* pBar = new QProgressBar(this);
        ControlId::Set(pBar, nID);
        pBar->setAccessibleName(strName);
        pBar->setTextVisible(false);
        pBar->setRange(0, 100);
        pBar->setValue(0);
        pBar->setGeometry(nRight, y, nRightWidth, nUnit);
        return pBar;
    };
    m_pComputersBar = bar(IDC_COMPUTERS_PROGRESS, nComputersTop, QStringLiteral("Computers"));
    m_pRecordsBar = bar(IDC_RECORDS_PROGRESS, nRecordsTop, QStringLiteral("Records"));
    m_pCheckAlarms = new QCheckBox(
        QStringLiteral("Check for alarms when adding to first selected database (runs slower)"), this);
    ControlId::Set(m_pCheckAlarms, IDC_CHECK_ALARMS);
    m_pCheckAlarms->setGeometry(nRight, nAlarmsTop, nRightWidth, nButtonHeight);
    m_pDebug = new QCheckBox(QStringLiteral("Include detailed trace information"), this);
    ControlId::Set(m_pDebug, IDC_DEBUG);
    m_pDebug->setGeometry(nRight, nDebugTop, nRightWidth, nButtonHeight);

    // Four buttons with three gaps share the right column: (517 - 27) / 4 = 122 with a unit of 16.
    const int nButtonWidth = (nRightWidth - 3 * nMargin) / 4;
    m_pEventLogStatus =
        button(QStringLiteral("Event Log Status"), IDC_EVENT_LOG_STATUS, nRight, nButtonsTop, nButtonWidth);
    m_pSaveLogfile = button(QStringLiteral("Sa&ve Logfile"), IDC_SAVE_LOGFILE,
                            nRight + nButtonWidth + nMargin, nButtonsTop, nButtonWidth);
    m_pLoadAllRecords = button(QStringLiteral("&Load All Records"), IDC_LOAD_ALL_RECORDS,
                               nRight + (nButtonWidth + nMargin) * 2, nButtonsTop, nButtonWidth);
    m_pCancel = button(QStringLiteral("Cancel"), IDCANCEL, nRight + (nButtonWidth + nMargin) * 3, nButtonsTop,
                       nButtonWidth);
    m_pEventLogStatus->setDefault(true);
    resize(nWidth, nHeight);

    // Off until a domain and members are present; UpdateControls enables them from then on.
    m_pDomain->setEnabled(false);
    m_pMembers->setEnabled(false);
    m_pAll->setEnabled(false);
    m_pNone->setEnabled(false);

    connect(m_pAll, &QPushButton::clicked, this, &CPollEvents::OnAll);
    connect(m_pNone, &QPushButton::clicked, this, &CPollEvents::OnNone);
    connect(m_pRefresh, &QPushButton::clicked, this, &CPollEvents::OnRefresh);
    // Choosing a domain in the combo reloads its members at once.
    connect(m_pDomain, &QComboBox::activated, this, [this] { LoadMembers(); });
    connect(m_pMembers->Model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                // m_bListReady is false while rows are added or deleted in bulk, so SetCheck
                // during a fill does not save the settings row by row.
                if (!m_bListReady || !roles.contains(Qt::CheckStateRole))
                    return;
                for (int nItem = first.row(); nItem <= last.row(); ++nItem)
                    OnMemberChanged(nItem);
            });
    connect(m_pEventLogStatus, &QPushButton::clicked, this, &CPollEvents::ShowEventLogStatus);
    connect(m_pSaveLogfile, &QPushButton::clicked, this, [this] { m_pLog->SaveToFile(); });
    connect(m_pLoadAllRecords, &QPushButton::clicked, this, &CPollEvents::OnLoadAllRecords);
    connect(m_pCancel, &QPushButton::clicked, this, &CPollEvents::reject);
    const QString strCollector = QString::fromUtf16(COLLECTOR_SERVICE_NAME);
    connect(m_pStart, &QPushButton::clicked, this,
            [this, strCollector] { ControlService(strCollector, TRUE); });
    connect(m_pStop, &QPushButton::clicked, this,
            [this, strCollector] { ControlService(strCollector, FALSE); });
    // Each option is read back and stored as soon as the user toggles it, without waiting for a
    // run.
    OnUserToggle(m_pDebug, this, [this](bool) {
        ReadControls();
        CClientSettings::GetInstance()->SetBool(KEY_DEBUG, m_bDebug);
    });
    OnUserToggle(m_pCheckAlarms, this, [this](bool) {
        ReadControls();
        CClientSettings::GetInstance()->SetBool(KEY_CHECK_ALARMS, m_bCheckAlarms);
    });
    // Started in OnInitDialog; each tick refreshes the service status and the start and stop
    // buttons.
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CPollEvents::OnTimer);
}

// The opener serves the timer's status query, the collector check and start/stop; the sleeper goes
// only to CServiceStartStop.
void CPollEvents::SetServiceTable(ServiceTableOpener open, CServiceStartStop::Sleeper sleep)
{
    m_openServiceTable = std::move(open);
    m_sleep = std::move(sleep);
}

QPushButton* CPollEvents::GetButton(qint32 nID) const
{
    return qobject_cast<QPushButton*>(ControlId::Find(this, nID));
}

QCheckBox* CPollEvents::GetCheckBox(qint32 nID) const
{
    return qobject_cast<QCheckBox*>(ControlId::Find(this, nID));
}

QProgressBar* CPollEvents::GetProgress(qint32 nID) const
{
    return qobject_cast<QProgressBar*>(ControlId::Find(this, nID));
}

void CPollEvents::LogLine(LogType nType, const QString& strText, bool bBold)
{
    // A ready text: names and comments of other computers are never read as formats or markup.
    m_pLog->AddText(nType, strText, bBold);
    // The newest line in view, also while a run holds the event loop.
    m_pLog->horizontalScrollBar()->setValue(0);
    m_pLog->verticalScrollBar()->setValue(m_pLog->verticalScrollBar()->maximum());
    if (m_pLog->m_bRedrawNow)
        m_pLog->viewport()->repaint();
}

void CPollEvents::ReadControls()
{
    m_bDebug = m_pDebug->isChecked();
    m_bCheckAlarms = m_pCheckAlarms->isChecked();
}

BOOL CPollEvents::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    // The columns, check boxes and row selection are set up here rather than in CreateControls.
    m_pMembers->InsertColumns(COLUMNS, int(std::size(COLUMNS)));
    m_pMembers->SetCheckBoxes();
    m_pMembers->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pMembers->AutoSizeColumnsToHeader();
    {
        const CProgramCheckScope programChecks;
        m_pDebug->setChecked(m_bDebug);
        m_pCheckAlarms->setChecked(m_bCheckAlarms);
    }

    m_pLog->InitFormats();
    m_pLog->m_bRedrawNow = TRUE;
    m_pStart->SetBitmaps(IDB_START, 0xFFFFFF);
    m_pStop->SetBitmaps(IDB_STOP, 0xFFFFFF);

    QString strUserDomain;
    QString strError;
    m_helper.GetCurrentUser(strUserDomain, m_strUser, strError);
    m_helper.GetLocalDomain(m_strDomain, m_strComputer, strError);
    // The user, computer and domain head the log so a saved logfile shows where the poll ran.
    LogLine(LOG_INFO, Format("Username ..: %s\\%s", strUserDomain, m_strUser));
    LogLine(LOG_INFO, Format("Computer ..: %s", m_strComputer));
    LogLine(LOG_INFO, Format("Domain ....: %s", m_strDomain));
    LogLine(LOG_SEPARATOR, {});
    LogLine(LOG_WARNING, QStringLiteral("This window is used to load records interactively -"));
    LogLine(LOG_WARNING,
            QStringLiteral("Use the Configuration option in the Tools to define the pellion service."));
    LogLine(LOG_SEPARATOR, {});
    LogLine(LOG_HIGHLIGHT, QStringLiteral("Now press 'Refresh' to load domain information."));

    // The members of the last visit, without a scan.
    const CClientSettings& settings = *CClientSettings::GetInstance();
    // The stored list is shown only when both a domain and entries are present; entries that
    // FromText rejects are skipped.
    const QString strDomain = settings.GetString(KEY_DOMAIN);
    if (!strDomain.isEmpty()) {
        QStringList astrEntries;
        settings.GetStringArray(KEY_MEMBERS, astrEntries);
        if (!astrEntries.isEmpty()) {
            m_pDomain->addItem(strDomain);
            m_pDomain->setCurrentIndex(0);
            // Off while adding, so the stored checks are not written back row by row.
            m_bListReady = false;
            for (const QString& strEntry : std::as_const(astrEntries)) {
                if (const std::optional<POLL_MEMBER_ENTRY> entry = POLL_MEMBER_ENTRY::FromText(strEntry))
                    AddMemberItem(*entry);
            }
            m_bListReady = true;
            m_pMembers->AutoSizeColumns();
        }
    }
    UpdateControls();
    // OnTimer also runs once right away, so the status and buttons are set before the first tick.
    m_pTimer->start(TIMER_MS);
    OnTimer();
    // Only now may SaveSettings write, so the fills above cannot overwrite the stored list.
    m_bInitialised = TRUE;
    return TRUE;
}

void CPollEvents::AddMemberItem(const POLL_MEMBER_ENTRY& entry)
{
    const int nItem = m_pMembers->InsertItem(m_pMembers->GetItemCount(), entry.strName);
    m_pMembers->SetItemText(nItem, COLUMN_TYPE, entry.strType);
    m_pMembers->SetItemText(nItem, COLUMN_COMMENT, entry.strComment);
    m_pMembers->SetCheck(nItem, entry.bChecked);
}

void CPollEvents::UpdateControls()
{
    // Example: with three members and one checked, All, None, Load All Records and Event Log
    // Status are enabled; once all three are checked, All turns off.
    const bool bChecked = m_pMembers->HasCheckedItems();
    m_pLoadAllRecords->setEnabled(bChecked);
    m_pEventLogStatus->setEnabled(bChecked);
    m_pAll->setEnabled(m_pMembers->HasItems() && !m_pMembers->AreAllChecked());
    m_pNone->setEnabled(bChecked);
    m_pDomain->setEnabled(m_pDomain->count() > 0);
    m_pMembers->setEnabled(m_pMembers->HasItems());
}

void CPollEvents::OnAll()
{
    m_pMembers->CheckAll();
    UpdateControls();
}

void CPollEvents::OnNone()
{
    m_pMembers->UncheckAll();
    UpdateControls();
}

void CPollEvents::OnRefresh()
{
    // The old domain is reselected by prefix: the first item starting with the old text wins, and
    // an empty old text matches the first item.
    const QString strSelected = m_pDomain->currentText();
    LoadDomains();
    for (int i = 0; i < m_pDomain->count(); ++i) {
        if (m_pDomain->itemText(i).startsWith(strSelected)) {
            m_pDomain->setCurrentIndex(i);
            break;
        }
    }
    LoadMembers();
}

void CPollEvents::LoadDomains()
{
    LogLine(LOG_SEPARATOR, {});
    LogLine(LOG_INFO, QStringLiteral("Loading domain list"));
    // Cleared first, so when no domain is found the combo stays empty and LoadMembers then only
    // updates the controls.
    m_pDomain->clear();
    QString strDomain;
    QString strComputer;
    QString strError;
    m_helper.GetLocalDomain(strDomain, strComputer, strError);
    ShowTrace();
    if (strDomain.isEmpty()) {
        LogLine(LOG_ERROR, Format("No domains found: %s", strError));
        return;
    }
    m_pDomain->addItem(strDomain);
    m_pDomain->setCurrentIndex(0);
}

void CPollEvents::ShowTrace()
{
    // Without the option the trace keeps its lines for a later look.
    if (!m_bDebug)
        return;
    for (const QString& strLine : m_helper.GetTrace())
        LogLine(LOG_HIGHLIGHT, strLine);
    // Cleared only after being shown, so each trace line appears once.
    m_helper.ClearTrace();
}

void CPollEvents::LoadMembers()
{
    const QString strDomain = m_pDomain->currentText();
    if (strDomain.isEmpty()) {
        UpdateControls();
        return;
    }
    LogLine(LOG_INFO, QStringLiteral("Loading computers in ") + strDomain);
    // The rescan is asked about only when the list already has rows; a first load never prompts.
    const bool bRescan = m_pMembers->HasItems() && CPollEventsHelper::ConfirmDomainScan(this, strDomain);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList astrNames;
    QStringList astrComments;
    CUIntArray anTypes;
    QString strError;
    m_helper.GetDomainMembers(nullptr, strDomain, astrNames, astrComments, anTypes, strError, 1,
                              bRescan ? FALSE : TRUE);
    // Held false across the delete and the refill, so the check changes do not reach
    // OnMemberChanged.
    m_bListReady = false;
    m_pMembers->DeleteAllItems();
    ShowTrace();
    if (astrNames.isEmpty()) {
        LogLine(LOG_ERROR, Format("No computers found: %s", strError));
    } else {
        CClientSettings& settings = *CClientSettings::GetInstance();
        for (qsizetype i = 0; i < astrNames.size(); ++i) {
            const QString strValue = CheckValueName(strDomain, astrNames[i]);
            // Each computer's check comes from its domain::computer key, unchecked when the key is
            // unseen, and it is written back so the key exists afterwards.
            const BOOL bChecked = settings.GetBool(strValue, FALSE);
            // astrComments.value(i) gives an empty text when fewer comments than names came back.
            AddMemberItem({astrNames[i], CPollEventsHelper::GetServerTypeText(anTypes.value(i)),
                           astrComments.value(i), bChecked != FALSE});
            settings.SetBool(strValue, bChecked);
        }
    }
    m_bListReady = true;
    m_pMembers->AutoSizeColumns();
    // Saved after the refill, so once the window is initialised even an empty result replaces the
    // stored member list.
    SaveSettings();
    UpdateControls();
    QApplication::restoreOverrideCursor();
}

void CPollEvents::OnMemberChanged(int nItem)
{
    UpdateControls();
    // The key uses the combo's current domain, so the check is kept for the domain whose members
    // are shown.
    CClientSettings::GetInstance()->SetBool(
        CheckValueName(m_pDomain->currentText(), m_pMembers->GetItemText(nItem, COLUMN_NAME)),
        m_pMembers->GetCheck(nItem) ? TRUE : FALSE);
    SaveSettings();
}

void CPollEvents::SaveSettings()
{
    if (!m_bInitialised)
        return;
    // The two options are read from their boxes, so the saved state matches the screen.
    ReadControls();
    CClientSettings& settings = *CClientSettings::GetInstance();
    // These database choices are the ones last taken from the Load All Records dialog, or the ones
    // read at construction.
    settings.SetBool(KEY_PRIMARY, m_bPrimary);
    settings.SetBool(KEY_SECONDARY, m_bSecondary);
    settings.SetBool(KEY_COMPLETE, m_bComplete);
    settings.SetBool(KEY_TEST_ONLY, m_bTestOnly);
    settings.SetString(KEY_DOMAIN, m_pDomain->currentText());
    QStringList astrComputers;
    QStringList astrMembers;
    for (int i = 0; i < m_pMembers->GetItemCount(); ++i) {
        const POLL_MEMBER_ENTRY entry{m_pMembers->GetItemText(i, COLUMN_NAME),
                                      m_pMembers->GetItemText(i, COLUMN_TYPE),
                                      m_pMembers->GetItemText(i, COLUMN_COMMENT), m_pMembers->GetCheck(i)};
        // Two lists: the names of checked computers only, and every row as a full entry for the
        // next visit.
        if (entry.bChecked)
            astrComputers.append(entry.strName);
        astrMembers.append(entry.ToText());
    }
    settings.SetStringArray(KEY_COMPUTERS, astrComputers);
    settings.SetStringArray(KEY_MEMBERS, astrMembers);
}

QList<POLL_MEMBER> CPollEvents::Members() const
{
    // A snapshot of every row, checked or not, in list order, passed to the loader and the status
    // report.
    QList<POLL_MEMBER> members;
    for (int i = 0; i < m_pMembers->GetItemCount(); ++i)
        members.append({m_pMembers->GetItemText(i, COLUMN_NAME), m_pMembers->GetCheck(i)});
    return members;
}

void CPollEvents::ShowEventLogStatus()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SaveSettings();
    // The bar counts every member, so it also advances past unchecked rows.
    m_pComputersProgress->SetRange(0, m_pMembers->GetItemCount());
    m_pComputersProgress->SetPos(0);
    for (const POLL_MEMBER& member : Members()) {
        m_pComputersProgress->SetPos(m_pComputersProgress->GetPos() + 1);
        if (!member.bChecked)
            continue;
        const QString& strComputer = member.strName;
        LogLine(LOG_SEPARATOR, {});
        LogLine(LOG_COMPUTER, strComputer + QStringLiteral(": Status"), true);
        QString strSoftware;
        QString strComment;
        QString strError;
        // A failure on one computer or log is logged, and the loop moves on to the next.
        if (!m_helper.GetServerInfo(strComputer, strSoftware, strComment, strError)) {
            LogLine(LOG_ERROR, QStringLiteral("    Software: ") + strError);
            continue;
        }
        LogLine(LOG_INFO, QStringLiteral("    Software: ") + strSoftware);
        LogLine(LOG_INFO, QStringLiteral("    Comment:  ") + strComment);
        LogLine(LOG_COMPUTER, QStringLiteral("    Getting logfile names..."));
        QStringList astrLogs;
        if (!m_helper.GetEventLogNames(strComputer, astrLogs, strError)) {
            LogLine(LOG_ERROR, strError);
            continue;
        }
        for (const QString& strLog : std::as_const(astrLogs)) {
            // The marks are what the last poll recorded for this log; the live values come from
            // GetEventLogInfo below.
            const DWORD nMarkOldest = m_helper.GetPollOldestRecord(strComputer, strLog);
            const DWORD nMarkLast = m_helper.GetPollLastRecord(strComputer, strLog);
            const DWORD tMarkOldest = m_helper.GetPollOldestTime(strComputer, strLog);
            DWORD nCount = 0;
            DWORD nOldest = 0;
            DWORD tOldest = 0;
            if (!m_helper.GetEventLogInfo(strComputer, strLog, nCount, nOldest, tOldest, strError)) {
                LogLine(LOG_ERROR, strError);
                continue;
            }
            LogLine(LOG_COMPUTER, QStringLiteral("    ") + strLog);
            LogLine(LOG_INFO,
                    Format("        Oldest record ......: %u %s", nOldest, GeneratedText(nOldest, tOldest)));
            LogLine(LOG_INFO, Format("        Total  records .....: %u", nCount));
            LogLine(LOG_INFO, Format("        Last record added ..: %u", nMarkLast));
            // Example: a marked oldest record of 500 with a live oldest of 120 is reported as
            // changed, as is an equal oldest number whose time differs; a live oldest of 600 is
            // not.
            if (nCount == 0)
                LogLine(LOG_INFO, QStringLiteral("        Event log is empty"));
            else if (nOldest < nMarkOldest || (nOldest == nMarkOldest && tOldest != tMarkOldest))
                LogLine(LOG_WARNING, QStringLiteral("        Logfile has changed since last poll"));
        }
    }
    QApplication::restoreOverrideCursor();
}

void CPollEvents::OnLoadAllRecords()
{
    ReadControls();
    // The dialog opens with the last choices; Cancel leaves them unchanged.
    CLoadAllRecordsDlg dialog(this, m_bPrimary, m_bSecondary, m_bComplete, m_bTestOnly);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_bPrimary = dialog.GetPrimary();
    m_bSecondary = dialog.GetSecondary();
    m_bComplete = dialog.GetComplete();
    m_bTestOnly = dialog.GetTestOnly();
    // A test run passes FALSE, so the run writes nothing to the databases.
    LoadRecords(m_bTestOnly ? FALSE : TRUE);
}

void CPollEvents::LoadRecords(BOOL bUpdate)
{
    // Confirm may stop the run before anything is saved or the cursor changes.
    if (!m_pRun->Confirm(this, bUpdate))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SaveSettings();
    ReadControls();
    // The alarms option is read fresh from its box by ReadControls above.
    const POLL_CHOICES choices{m_bPrimary != FALSE, m_bSecondary != FALSE, m_bComplete != FALSE,
                               m_bCheckAlarms != FALSE};
    m_pRun->Run(Members(), choices, bUpdate);
    // m_bRecordsAdded stays TRUE once any run added records; a later run that adds none does not
    // clear it.
    if (m_pRun->RecordsAdded())
        m_bRecordsAdded = TRUE;
    QApplication::restoreOverrideCursor();
}

void CPollEvents::OnTimer()
{
    QString strText;
    BOOL bCanStart = FALSE;
    BOOL bCanStop = FALSE;
    // When m_statusSource is set, it replaces the service query and supplies the text and both
    // flags.
    if (m_statusSource) {
        m_statusSource(strText, bCanStart, bCanStop);
    } else {
        const COLLECTOR_STATUS status =
            QueryCollectorStatus(QString::fromUtf16(COLLECTOR_SERVICE_NAME), m_openServiceTable);
        strText = status.strStatus;
        bCanStart = status.bStartEnabled ? TRUE : FALSE;
        bCanStop = status.bStopEnabled ? TRUE : FALSE;
    }
    // The flags are kept in members as well as applied to the two buttons.
    m_bCanStart = bCanStart;
    m_bCanStop = bCanStop;
    m_pStatus->setText(QStringLiteral("Status: ") + strText);
    m_pStart->setEnabled(m_bCanStart);
    m_pStop->setEnabled(m_bCanStop);
}

void CPollEvents::ControlService(const QString& strServiceName, BOOL bStart)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Started plainly: no start arguments and no mark for the service to read.
    const CServiceStartStop control(*CRegistry::GetInstance(), m_openServiceTable, m_sleep);
    // An error text comes back only on failure and is then shown in a message box after the wait
    // cursor is restored.
    const std::optional<QString> strError = control.StartStopService(strServiceName, bStart, {});
    QApplication::restoreOverrideCursor();
    if (strError)
        CPrompter::Get().MessageBox(this, *strError, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}
