/*
 * Builds a purge dialog with three database switches, each paired with a period box, and four
 * table switches. The constructor preselects Primary and Secondary at their stored archive periods
 * and Complete at the longest period. OnSwitch runs after each user toggle and once at the end of
 * construction. It enables each period box only while its database is checked, and enables Start
 * only when CPurgeRecords::CanStart accepts GetChoices. accept runs the purge synchronously on a
 * CLogDatabase, reporting through the bar and status line. It then asks the main window's
 * descendants to refresh and shows the finished text and elapsed seconds. Start never closes the
 * dialog.
 */
#include "console/admin/databases/ui/PurgeRecordsDlg.h"

#include "Common/Clock.h"
#include "Common/Format.h"
#include "console/admin/databases/DataSourceChoices.h"
#include "console/admin/databases/ui/ProgressDisplay.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/LogDatabase.h"
#include "console/ui/ControlIds.h"
#include "console/ui/OwnControls.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/StatusLabel.h"
#include "console/ui/UserToggle.h"
#include "console/ui/WaitCursor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char16_t* INTRO_TEXT =
    u"Remove old entries from selected databases / tables. The pellion service does this automatically "
    u"if it is started.";

struct SWITCH
{
    qint32 nID;
    const char16_t* pszText;
};
// The & marks the mnemonic and is stripped for the period box's accessible name.
constexpr SWITCH DATABASE_SWITCHES[] = {
    {CPurgeRecordsDlg::IDC_PRIMARY, u"&Primary"},
    {CPurgeRecordsDlg::IDC_SECONDARY, u"&Secondary"},
    {CPurgeRecordsDlg::IDC_COMPLETE, u"&Complete"},
};
// Index-aligned with DATABASE_SWITCHES: entry i is the period box for database i.
constexpr qint32 PERIOD_IDS[] = {CPurgeRecordsDlg::IDC_PRIMARY_PERIOD, CPurgeRecordsDlg::IDC_SECONDARY_PERIOD,
                                 CPurgeRecordsDlg::IDC_COMPLETE_PERIOD};
// In the order of CPurgeRecords::TABLES.
constexpr SWITCH TABLE_SWITCHES[] = {
    {CPurgeRecordsDlg::IDC_ALL_DATA, u"&All Data"},
    {CPurgeRecordsDlg::IDC_SNMP, u"SN&MP"},
    {CPurgeRecordsDlg::IDC_SYSLOG, u"Syslo&g"},
    {CPurgeRecordsDlg::IDC_WINDOWS, u"&Windows"},
};

} // namespace

CPurgeRecordsDlg::CPurgeRecordsDlg(QWidget* pParent) : CBaseDialog(IDD, pParent)
{
    SetResizable(FALSE);
    setObjectName(QStringLiteral("CPurgeRecordsDlg"));
    setWindowTitle(QStringLiteral("Purge Database Records"));

    auto* pLayout = new QVBoxLayout(this);
    auto* pIntro = new QLabel(QString::fromUtf16(INTRO_TEXT), this);
    pIntro->setWordWrap(true);
    pLayout->addWidget(pIntro);

    CDatabaseSettings& settings = *CDatabaseSettings::Get();
    // Primary and Secondary start at their archive periods, Complete at the longest.
    const DWORD anStartHours[] = {settings.GetPrimaryHours(), settings.GetSecondaryHours(),
                                  CDatabaseSettings::GetArchivePeriods().back().nHours};

    auto* pRow = new QHBoxLayout;
    auto* pDatabases = new QGroupBox(QStringLiteral("Databases"), this);
    auto* pDatabaseGrid = new QGridLayout(pDatabases);
    pDatabaseGrid->addWidget(new QLabel(QStringLiteral("Older Than"), pDatabases), 0, 1);
    for (int nIndex = 0; nIndex < 3; ++nIndex) {
        auto* pSwitch = new QCheckBox(QString::fromUtf16(DATABASE_SWITCHES[nIndex].pszText), pDatabases);
        ControlId::Set(pSwitch, DATABASE_SWITCHES[nIndex].nID);
        auto* pPeriod = new COwnComboBox(pDatabases);
        ControlId::Set(pPeriod, PERIOD_IDS[nIndex]);
        // For example, "&Primary" gives the accessible name "Primary older than".
        pPeriod->setAccessibleName(pSwitch->text().remove(u'&') + QStringLiteral(" older than"));
        int nSelected = 0;
        // PeriodsKeeping sets nSelected to the entry for the start hours; each entry's item data
        // is its hours, read back by GetChoices.
        for (const PERIOD_CHOICE& row : DataSourceChoices::PeriodsKeeping(anStartHours[nIndex], nSelected))
            pPeriod->AddItem(row.strText, row.nHours);
        pPeriod->setCurrentIndex(nSelected);
        pDatabaseGrid->addWidget(pSwitch, nIndex + 1, 0);
        pDatabaseGrid->addWidget(pPeriod, nIndex + 1, 1);
        m_apDatabases[nIndex] = pSwitch;
        m_apPeriods[nIndex] = pPeriod;
        // Each user toggle re-evaluates which period boxes are enabled and whether Start may be
        // pressed.
        OnUserToggle(pSwitch, this, [this](bool) { OnSwitch(); });
    }
    pRow->addWidget(pDatabases);
    auto* pTables = new QGroupBox(QStringLiteral("Tables"), this);
    auto* pTableColumn = new QVBoxLayout(pTables);
    for (int nIndex = 0; nIndex < 4; ++nIndex) {
        auto* pSwitch = new QCheckBox(QString::fromUtf16(TABLE_SWITCHES[nIndex].pszText), pTables);
        ControlId::Set(pSwitch, TABLE_SWITCHES[nIndex].nID);
        pTableColumn->addWidget(pSwitch);
        m_apTables[nIndex] = pSwitch;
        OnUserToggle(pSwitch, this, [this](bool) { OnSwitch(); });
    }
    pRow->addWidget(pTables);
    pLayout->addLayout(pRow);

    m_pStatus = new CStatusLabel(QStringLiteral("Status"), this);
    ControlId::Set(m_pStatus, IDC_STATUS);
    m_pStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pStatus->setMinimumWidth(420);
    pLayout->addWidget(m_pStatus);
    m_pProgress = new QProgressBar(this);
    ControlId::Set(m_pProgress, IDC_PROGRESS);
    m_pProgress->setRange(0, CPurgeRecords::PROGRESS_END);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(false);
    pLayout->addWidget(m_pProgress);

    auto* pButtons = new QDialogButtonBox(this);
    // A custom AcceptRole button makes the box emit accepted, which runs accept; Cancel emits
    // rejected.
    m_pStart = pButtons->addButton(QStringLiteral("Start"), QDialogButtonBox::AcceptRole);
    m_pStart->setDefault(true);
    pButtons->addButton(QDialogButtonBox::Cancel);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CPurgeRecordsDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CPurgeRecordsDlg::reject);
    auto* pBottom = new QHBoxLayout;
    m_pElapsed = new QLabel(this);
    ControlId::Set(m_pElapsed, IDC_ELAPSED);
    m_pElapsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Stretch 1 lets the elapsed text take the free width and keeps the buttons at the right.
    pBottom->addWidget(m_pElapsed, 1);
    pBottom->addWidget(pButtons);
    pLayout->addLayout(pBottom);

    // Applies the initial state: the switches start unchecked, so every period box starts disabled
    // and Start follows CanStart for an empty choice.
    OnSwitch();
}

CPurgeRecordsDlg::~CPurgeRecordsDlg() = default;

PURGE_CHOICES CPurgeRecordsDlg::GetChoices() const
{
    PURGE_CHOICES choices;
    for (int nIndex = 0; nIndex < 3; ++nIndex) {
        choices.abDatabases[nIndex] = m_apDatabases[nIndex]->isChecked();
        // Hours are read even for unchecked databases; CanStart and Run decide what they mean.
        choices.anHours[nIndex] = static_cast<DWORD>(m_apPeriods[nIndex]->GetSelectedItemData());
    }
    for (int nIndex = 0; nIndex < 4; ++nIndex)
        choices.abTables[nIndex] = m_apTables[nIndex]->isChecked();
    return choices;
}

void CPurgeRecordsDlg::OnSwitch()
{
    for (int nIndex = 0; nIndex < 3; ++nIndex)
        m_apPeriods[nIndex]->setEnabled(m_apDatabases[nIndex]->isChecked());
    m_pStart->setEnabled(CPurgeRecords::CanStart(GetChoices()));
}

void CPurgeRecordsDlg::accept()
{
    const PURGE_CHOICES choices = GetChoices();
    // Checked again because accept is a public slot that can be reached whatever Start's state.
    if (!CPurgeRecords::CanStart(choices))
        return;
    const CWaitCursor wait;
    // The clock's ticks are taken as milliseconds: 2500 elapsed gives 2500 / 1000 = 2 seconds,
    // truncated.
    const std::uint64_t nStarted = CClock::Get().TickCount();
    CProgressBarDisplay progress(m_pProgress);
    CStatusLineDisplay status(m_pStatus);
    PURGE_RESULT result;
    {
        // Scoped so the database object is destroyed before the refresh request goes out.
        CLogDatabase db;
        result = CPurgeRecords::Run(choices, *CDatabaseSettings::Get(), db, &progress, &status);
    }
    status.SetWindowText(QStringLiteral("Refreshing displays"));
    // Painted at once, since the GUI thread stays busy until accept returns.
    status.UpdateWindow();
    // Without a parent widget no refresh is sent.
    if (QWidget* pParent = parentWidget())
        SendMessageToDescendants(pParent->window(), RegisteredMessage::nMsgRefreshDb, REFRESH_DB{0});
    // Not painted explicitly; it appears when the event loop resumes after accept returns.
    status.SetWindowText(CPurgeRecords::FinishedText(result));
    const auto nSeconds = static_cast<int>((CClock::Get().TickCount() - nStarted) / 1000);
    m_pElapsed->setText(Format("Elapsed: %d seconds", nSeconds));
}
