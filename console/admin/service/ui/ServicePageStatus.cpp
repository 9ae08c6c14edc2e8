/*
 * Builds the collector service's status page. The top group holds read-only fields and the Start,
 * Stop, View Log and Browse buttons. The options group is generated from the SWITCHES and NUMBERS
 * tables, one check box or spin box per registry value. Controls are not kept as members: each one
 * is found again by its control ID through FindControl. The constructor shows the stored values,
 * then a QTimer calls RefreshStatus every REFRESH_MS to reread the volatile values and
 * QueryCollectorStatus. Start and Stop go through CServiceStartStop with the table opener and
 * sleeper that SetServiceTable may hand in.
 */
#include "console/admin/service/ui/ServicePageStatus.h"

#include "Common/AppPaths.h"
#include "Common/Clock.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "Common/Registry.h"
#include "Common/StringEx.h"
#include "console/admin/service/ServiceLogFile.h"
#include "console/admin/service/ui/ServiceLogDlg.h"
#include "console/ui/ControlIds.h"
#include "console/ui/FontFactory.h"
#include "console/ui/PathLabel.h"
#include "console/ui/UserToggle.h"
#include "console/ui/WaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <utility>

// One check box row: the control ID, the box text, the registry value name and the value used when
// nothing is stored.
struct CServicePageStatus::SWITCH
{
    qint32 nID;
    const char16_t* pszText;
    const char16_t* pszValue;
    BOOL bDefault;
    // The box shows the value's inverse ("Enable polling" over PollerDisable).
    bool bInverse;
};

// One spin box row: the control ID, the label, the registry value name, the stored default and the
// spin range in shown units.
struct CServicePageStatus::NUMBER
{
    qint32 nID;
    const char16_t* pszLabel;
    const char16_t* pszValue;
    DWORD nDefault;
    int nMinimum;
    int nMaximum;
    // Stored value per unit shown: PollerPause is kept in milliseconds and shown in seconds.
    DWORD nScale;
};

namespace {

using SWITCH = CServicePageStatus::SWITCH;
using NUMBER = CServicePageStatus::NUMBER;

// clang-format off
const SWITCH SWITCHES[] = {
    {CServicePageStatus::IDC_ENABLE_POLLING, u"&Enable polling", u"PollerDisable", FALSE, true},
    {CServicePageStatus::IDC_FULL_INFO_FIRST_PASS, u"Full logfile inf&o for initial pass", u"PollerFirst",
     TRUE, false},
    {CServicePageStatus::IDC_FULL_INFO_NEXT_PASS,
     u"&Full logfile info for next pass (cleared when pass starts)", u"PollerTrace", FALSE, false},
    {CServicePageStatus::IDC_LISTEN_SNMP, u"Listen for SNMP traps (service must be restarted)", u"EnableSnmp",
     TRUE, false},
    {CServicePageStatus::IDC_LISTEN_SYSLOG, u"Listen for syslog messages (service must be restarted)",
     u"EnableSyslog", TRUE, false},
    {CServicePageStatus::IDC_LOW_PRIORITY, u"&Run at low priority (service must be restarted)", u"PriorityLow",
     TRUE, false},
};

// For PollerPause, the default of 30000 ms shows as 30 seconds, and the range of 5 to 999 seconds
// stores 5000 to 999000.
const NUMBER NUMBERS[] = {
    {CServicePageStatus::IDC_PASS_SECONDS, u"Seconds between passes:", u"PollerPause", 30000, 5, 999, 1000},
    {CServicePageStatus::IDC_DEFER_STARTUP, u"Defer startup (seconds):", u"ServiceWaitSecs", 5, 1, 600, 1},
    {CServicePageStatus::IDC_RESTART_HOURS, u"Auto-restart every (hours):", u"PollerRestart", 12, 1, 99, 1},
};
// clang-format on

// PollerRestart's value for "never".
constexpr DWORD RESTART_DISABLED = 99;

// The status page starts the collector telling it not to defer its start-up; the interactive poll
// starts it plainly.
const START_STOP_FLAGS STATUS_PAGE_START = {{QStringLiteral("-nowait")}, true};

QString Text(const char16_t* psz)
{
    return QString::fromUtf16(psz);
}

// A sunken, mouse-selectable read-only field whose accessible name is the row label without its
// colon.
QLabel* NewField(QWidget* pParent, qint32 nID, const QString& strName)
{
    auto* pField = new QLabel(pParent);
    ControlId::Set(pField, nID);
    pField->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pField->setAccessibleName(strName);
    return pField;
}

// Searches every descendant of type T on each call and returns the first one with the ID, or null.
// The callers here dereference the result, so every ID they ask for must belong to a control of
// that type.
template <typename T> T* FindControl(const QWidget* pPage, qint32 nID)
{
    for (T* pControl : pPage->findChildren<T*>()) {
        if (ControlId::Get(pControl) == nID)
            return pControl;
    }
    return nullptr;
}

} // namespace

CServicePageStatus::CServicePageStatus(QWidget* pParent, CRegistry& registry, ShellOpener shellOpen)
    : QWidget(pParent), m_registry(registry), m_shellOpen(std::move(shellOpen))
{
    setObjectName(QStringLiteral("CServicePageStatus"));
    setWindowTitle(QStringLiteral("Service Status"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(CreateStatusGroup());
    pLayout->addWidget(CreateOptionsGroup());
    pLayout->addStretch();

    // The clock is a QLabel with its own ID, so RefreshStatus reaches it through GetField.
    auto* pClock = new QLabel(this);
    ControlId::Set(pClock, IDC_CLOCK);
    pClock->setAccessibleName(QStringLiteral("Current time"));
    m_pClockFont = CFontFactory(window()).CreateCourier10();
    pClock->setFont(*m_pClockFont);
    pLayout->addWidget(pClock, 0, Qt::AlignRight);

    // The values as stored; nothing is written until the user changes one.
    for (const SWITCH& sw : SWITCHES)
        ShowStoredSwitch(sw);
    for (const NUMBER& number : NUMBERS)
        ShowStoredNumber(number);
    UpdateRestartText();
    // Called once here so the fields are filled before the first timer tick.
    RefreshStatus();

    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CServicePageStatus::RefreshStatus);
    m_pTimer->start(REFRESH_MS);
}

// Defined here, where QFont is complete, because the header only forward-declares the type held by
// m_pClockFont.
CServicePageStatus::~CServicePageStatus() = default;

QWidget* CServicePageStatus::CreateStatusGroup()
{
    auto* pGroup = new QWidget(this);
    auto* pGrid = new QGridLayout(pGroup);
    pGrid->setContentsMargins(0, 0, 0, 0);
    struct FIELD
    {
        qint32 nID;
        const char16_t* pszLabel;
    };
    const FIELD fields[] = {
        {IDC_SERVICE_NAME, u"Service name:"},
        {IDC_DISPLAY_NAME, u"Display name:"},
        {IDC_STATUS, u"Status:"},
        {IDC_STARTED, u"Started:"},
        {IDC_LAST_UPDATE, u"Last update:"},
        {IDC_UPDATE_COUNT, u"Update count:"},
        {IDC_LOGFILE, u"Logfile:"},
    };
    int nRow = 0;
    for (const FIELD& field : fields) {
        const QString strLabel = Text(field.pszLabel);
        QLabel* pField = nullptr;
        // The Logfile row is a CPathLabel, which RefreshStatus fills through SetPath. The other
        // rows are plain fields from NewField.
        if (field.nID == IDC_LOGFILE) {
            pField = new CPathLabel(pGroup);
            ControlId::Set(pField, IDC_LOGFILE);
            pField->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            // chopped(1) drops the trailing colon: "Logfile:" gives "Logfile".
            pField->setAccessibleName(strLabel.chopped(1));
        } else {
            pField = NewField(pGroup, field.nID, strLabel.chopped(1));
        }
        auto* pLabel = new QLabel(strLabel, pGroup);
        pLabel->setBuddy(pField);
        pGrid->addWidget(pLabel, nRow, 0);
        pGrid->addWidget(pField, nRow, 1);
        ++nRow;
    }
    pGrid->setColumnStretch(1, 1);

    struct BUTTON
    {
        qint32 nID;
        const char16_t* pszText;
        void (CServicePageStatus::*pHandler)();
    };
    const BUTTON buttons[] = {
        {IDC_START, u"&Start", &CServicePageStatus::OnStart},
        {IDC_STOP, u"Sto&p", &CServicePageStatus::OnStop},
        {IDC_VIEW_LOG, u"&View Log", &CServicePageStatus::OnViewLog},
        {IDC_BROWSE, u"&Browse", &CServicePageStatus::OnBrowse},
    };
    auto* pButtons = new QVBoxLayout;
    for (const BUTTON& button : buttons) {
        auto* pButton = new QPushButton(Text(button.pszText), pGroup);
        ControlId::Set(pButton, button.nID);
        pButton->setAutoDefault(false);
        // Connects each button to the member function named in its row.
        connect(pButton, &QPushButton::clicked, this, button.pHandler);
        pButtons->addWidget(pButton);
    }
    // GetButton already finds the button because pGroup is a child of this page.
    GetButton(IDC_BROWSE)->setToolTip(QStringLiteral("Opens the program folder"));
    pButtons->addStretch();
    // The button column sits in grid column 2 and spans all seven field rows.
    pGrid->addLayout(pButtons, 0, 2, nRow, 1);
    return pGroup;
}

QWidget* CServicePageStatus::CreateOptionsGroup()
{
    auto* pGroup = new QGroupBox(QStringLiteral("Options (Changes are applied immediately)"), this);
    auto* pLayout = new QVBoxLayout(pGroup);
    for (const SWITCH& sw : SWITCHES) {
        auto* pBox = new QCheckBox(Text(sw.pszText), pGroup);
        ControlId::Set(pBox, sw.nID);
        // Only the user's change is written; showing the stored value writes nothing.
        OnUserToggle(pBox, this, [this, &sw](bool) { OnSwitchClicked(sw); });
        pLayout->addWidget(pBox);
    }

    auto* pGrid = new QGridLayout;
    int nRow = 0;
    for (const NUMBER& number : NUMBERS) {
        auto* pSpin = new QSpinBox(pGroup);
        ControlId::Set(pSpin, number.nID);
        pSpin->setRange(number.nMinimum, number.nMaximum);
        pSpin->setAccessibleName(Text(number.pszLabel).chopped(1));
        // valueChanged also fires for values set from code, which is why ShowStoredNumber blocks
        // the spin box's signals.
        connect(pSpin, &QSpinBox::valueChanged, this,
                [this, &number](int nPosition) { OnNumberChanged(number, nPosition); });
        auto* pLabel = new QLabel(Text(number.pszLabel), pGroup);
        pLabel->setBuddy(pSpin);
        pGrid->addWidget(pLabel, nRow, 0);
        pGrid->addWidget(pSpin, nRow, 1);
        ++nRow;
    }
    auto* pRestartText = new QLabel(pGroup);
    ControlId::Set(pRestartText, IDC_RESTART_TEXT);
    pRestartText->setAccessibleName(QStringLiteral("Auto-restart interval"));
    // Placed beside the last NUMBERS row, which is the auto-restart hours row. Reordering NUMBERS
    // would move the text next to another spin box.
    pGrid->addWidget(pRestartText, nRow - 1, 2);
    pGrid->setColumnStretch(3, 1);
    pLayout->addLayout(pGrid);
    return pGroup;
}

void CServicePageStatus::SetServiceTable(ServiceTableOpener open, CServiceStartStop::Sleeper sleep)
{
    m_openTable = std::move(open);
    m_sleep = std::move(sleep);
    // Refreshes at once so the fields reflect the newly set table.
    RefreshStatus();
}

CServiceLogDlg* CServicePageStatus::GetLogViewer() const
{
    return m_pLogViewer;
}

QLabel* CServicePageStatus::GetField(qint32 nID) const
{
    return FindControl<QLabel>(this, nID);
}

QPushButton* CServicePageStatus::GetButton(qint32 nID) const
{
    return FindControl<QPushButton>(this, nID);
}

QCheckBox* CServicePageStatus::GetSwitch(qint32 nID) const
{
    return FindControl<QCheckBox>(this, nID);
}

QSpinBox* CServicePageStatus::GetNumber(qint32 nID) const
{
    return FindControl<QSpinBox>(this, nID);
}

void CServicePageStatus::RefreshStatus()
{
    GetField(IDC_CLOCK)->setText(CClock::Get().Now().toString(QStringLiteral("HH:mm:ss")));
    // The message count defaults to 0 when not stored and is formatted by FormatNumber.
    CStringEx strCount = Format("%u", m_registry.GetVolatileDWORD(QStringLiteral("ServiceMessageCount"), 0));
    strCount.FormatNumber();
    GetField(IDC_UPDATE_COUNT)->setText(strCount);
    GetField(IDC_SERVICE_NAME)->setText(Text(COLLECTOR_SERVICE_NAME));
    const QString strLogfile = m_registry.GetVolatileString(QStringLiteral("ServiceLogfile"));
    static_cast<CPathLabel*>(GetField(IDC_LOGFILE))->SetPath(strLogfile);
    GetField(IDC_STARTED)->setText(m_registry.GetVolatileString(QStringLiteral("ServiceStartup")));
    GetField(IDC_LAST_UPDATE)->setText(m_registry.GetVolatileString(QStringLiteral("ServiceLastMessage")));

    const COLLECTOR_STATUS status = QueryCollectorStatus(Text(COLLECTOR_SERVICE_NAME), m_openTable);
    GetField(IDC_STATUS)->setText(status.strStatus);
    // The display name is written only when the status query returns one, so otherwise the
    // previous text stays.
    if (status.strDisplayName)
        GetField(IDC_DISPLAY_NAME)->setText(*status.strDisplayName);
    GetButton(IDC_START)->setEnabled(status.bStartEnabled);
    GetButton(IDC_STOP)->setEnabled(status.bStopEnabled);
    GetButton(IDC_VIEW_LOG)->setEnabled(CServiceLogFile::IsViewable(strLogfile));
}

void CServicePageStatus::StartStopService(const QString& strServiceName, BOOL bStart)
{
    // The inner block ends the wait cursor before any error box appears.
    std::optional<QString> strError;
    {
        CWaitCursor wait;
        const CServiceStartStop control(m_registry, m_openTable, m_sleep);
        // Starting passes STATUS_PAGE_START ("-nowait"); stopping passes default flags.
        strError =
            control.StartStopService(strServiceName, bStart, bStart ? STATUS_PAGE_START : START_STOP_FLAGS{});
    }
    if (strError)
        CPrompter::Get().MessageBox(this, *strError, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    RefreshStatus();
}

void CServicePageStatus::OnStart()
{
    StartStopService(Text(COLLECTOR_SERVICE_NAME), TRUE);
}

void CServicePageStatus::OnStop()
{
    StartStopService(Text(COLLECTOR_SERVICE_NAME), FALSE);
}

void CServicePageStatus::OnViewLog()
{
    // The path is reread at click time, so it can differ from the last refresh.
    const QString strPath = m_registry.GetVolatileString(QStringLiteral("ServiceLogfile"));
    SERVICE_LOG_TEXT log;
    QString strError;
    bool bRead = false;
    {
        CWaitCursor wait;
        bRead = CServiceLogFile::Read(strPath, log, strError);
    }
    if (!bRead) {
        CPrompter::Get().MessageBox(this, strError, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    // A single viewer is reused. QPointer turns null once that dialog is destroyed, and a new one
    // is then created.
    if (!m_pLogViewer)
        m_pLogViewer = new CServiceLogDlg(this);
    m_pLogViewer->ShowLog(strPath, log);
}

void CServicePageStatus::OnBrowse()
{
    // Without an opener, Browse does nothing.
    if (m_shellOpen)
        m_shellOpen(CAppPaths::GetInstance().GetProgramFolder());
}

void CServicePageStatus::ShowStoredSwitch(const SWITCH& sw)
{
    const BOOL bValue = m_registry.GetBool(Text(sw.pszValue), sw.bDefault);
    // CProgramCheckScope keeps the OnUserToggle handler from writing the value back.
    const CProgramCheckScope programChecks;
    GetSwitch(sw.nID)->setChecked(sw.bInverse ? !bValue : bValue);
}

void CServicePageStatus::ShowStoredNumber(const NUMBER& number)
{
    const DWORD nStored = m_registry.GetDWORD(Text(number.pszValue), number.nDefault);
    const QSignalBlocker blocker(GetNumber(number.nID));
    // The stored value is divided by the scale and capped at INT_MAX: PollerPause 30000 shows 30.
    // QSpinBox::setValue clamps to the range, so a stored 2000 ms shows 5, but blocked signals
    // mean nothing is written.
    GetNumber(number.nID)->setValue(static_cast<int>(std::min<DWORD>(nStored / number.nScale, INT_MAX)));
}

void CServicePageStatus::OnSwitchClicked(const SWITCH& sw)
{
    const bool bChecked = GetSwitch(sw.nID)->isChecked();
    // For an inverse switch, a checked "Enable polling" stores PollerDisable as FALSE.
    const BOOL bValue = (sw.bInverse ? !bChecked : bChecked) ? TRUE : FALSE;
    if (!m_registry.SetBool(Text(sw.pszValue), bValue))
        ShowStoredSwitch(sw);
}

void CServicePageStatus::OnNumberChanged(const NUMBER& number, int nPosition)
{
    // The stored value is the shown value times the scale, for example 45 seconds becomes 45000.
    if (!m_registry.SetDWORD(Text(number.pszValue), static_cast<DWORD>(nPosition) * number.nScale))
        ShowStoredNumber(number);
    // UpdateRestartText reads the store, not the spin box, so after a refused write it still
    // describes the stored hours.
    if (number.nID == IDC_RESTART_HOURS)
        UpdateRestartText();
}

void CServicePageStatus::UpdateRestartText()
{
    // The default of 12 matches the table. RESTART_DISABLED equals the spin maximum, so 99 shows
    // "Disabled". Otherwise 30 gives "1 days 6 hours" and 12 gives "0 days 12 hours".
    const DWORD nHours = m_registry.GetDWORD(QStringLiteral("PollerRestart"), 12);
    GetField(IDC_RESTART_TEXT)
        ->setText(nHours == RESTART_DISABLED
                      ? QStringLiteral("Disabled")
                      : Format("%d days %d hours", int(nHours / 24), int(nHours % 24)));
}
