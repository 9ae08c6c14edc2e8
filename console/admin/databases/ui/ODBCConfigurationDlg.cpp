/*
 * Keeps a private working copy of the connection parameters and lists the driver manager's data
 * sources once. From that list and the stored names it fills three data-source boxes, two period
 * boxes and two Update switches. Each data-source entry's item data is its index in m_aChoices,
 * while a period entry's item data is its hours. OK is enabled by the user choosing a box entry,
 * toggling a switch, pressing Defaults, or accepting a changed Advanced dialog. accept gathers the
 * selections, refuses them with a message when CheckDistinct objects, and otherwise saves choices
 * and parameters and closes with Accepted.
 */
#include "console/admin/databases/ui/ODBCConfigurationDlg.h"

#include "Common/Prompter.h"
#include "console/admin/databases/ui/AdvancedDSNSettingsDlg.h"
#include "console/database/DSNParameters.h"
#include "console/database/DatabaseSettings.h"
#include "console/ui/ControlIds.h"
#include "console/ui/OwnControls.h"
#include "console/ui/UserToggle.h"
#include "console/ui/WaitCursor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char16_t* HELP_TEXT =
    u"Select the ODBC DSNs for each database and the time for which records are retained in the primary "
    u"and secondary databases.\n\nPellion service: The primary and secondary databases are optionally "
    u"updated, the complete database is always updated.";

struct DATABASE_ROW
{
    qint32 nDsnId;
    const char16_t* pszLabel;
};
// Row index is the database index, 0 Primary, 1 Secondary, 2 Complete, as used by astrDsn, m_apDsn
// and m_aChoices.
constexpr DATABASE_ROW DATABASE_ROWS[] = {
    {CODBCConfigurationDlg::IDC_PRIMARY_DSN, u"&Primary:"},
    {CODBCConfigurationDlg::IDC_SECONDARY_DSN, u"&Secondary:"},
    {CODBCConfigurationDlg::IDC_COMPLETE_DSN, u"C&omplete:"},
};

struct PERIOD_ROW
{
    qint32 nPeriodId;
    qint32 nUpdateId;
    const char16_t* pszLabel;
};
// Only Primary and Secondary have a period and an Update switch; Complete's row shows "Always
// updated" instead.
constexpr PERIOD_ROW PERIOD_ROWS[] = {
    {CODBCConfigurationDlg::IDC_PRIMARY_PERIOD, CODBCConfigurationDlg::IDC_PRIMARY_UPDATE,
     u"&Keep primary records for:"},
    {CODBCConfigurationDlg::IDC_SECONDARY_PERIOD, CODBCConfigurationDlg::IDC_SECONDARY_UPDATE,
     u"K&eep secondary records for:"},
};

} // namespace

CODBCConfigurationDlg::CODBCConfigurationDlg(QWidget* pParent)
    : CBaseDialog(IDD, pParent), m_pParameters(std::make_unique<CDSNParameters>())
{
    SetResizable(FALSE);
    setObjectName(QStringLiteral("CODBCConfigurationDlg"));
    setWindowTitle(QStringLiteral("ODBC Configuration"));
    // The working copy that Advanced edits and accept saves; nothing is written before accept.
    m_pParameters->Load();

    auto* pLayout = new QVBoxLayout(this);
    auto* pHelp = new QLabel(QString::fromUtf16(HELP_TEXT), this);
    pHelp->setWordWrap(true);
    pLayout->addWidget(pHelp);

    CDatabaseSettings& settings = *CDatabaseSettings::Get();
    const DATABASE_CHOICES stored = CODBCConfiguration::Load(settings);
    // Listed once so all three boxes and OnDefaults see the same list; FindListed's result indexes
    // it.
    m_astrListed = DataSourceChoices::ListDataSources();

    auto* pGrid = new QGridLayout;
    pGrid->setColumnStretch(1, 1);
    for (int nIndex = 0; nIndex < 3; ++nIndex) {
        COwnComboBox* pBox = new COwnComboBox(this);
        ControlId::Set(pBox, DATABASE_ROWS[nIndex].nDsnId);
        pBox->setMinimumWidth(300);
        auto* pLabel = new QLabel(QString::fromUtf16(DATABASE_ROWS[nIndex].pszLabel), this);
        pLabel->setBuddy(pBox);
        pGrid->addWidget(pLabel, nIndex, 0);
        pGrid->addWidget(pBox, nIndex, 1);
        m_apDsn[nIndex] = pBox;
        FillDsnBox(nIndex, stored.astrDsn[nIndex]);
        // QComboBox::activated fires only on a user choice, not on setCurrentIndex, so filling the
        // boxes here leaves OK disabled.
        connect(pBox, &QComboBox::activated, this, &CODBCConfigurationDlg::EnableOk);
    }
    for (int nIndex = 0; nIndex < 2; ++nIndex) {
        auto* pUpdate = new QCheckBox(QStringLiteral("Update"), this);
        ControlId::Set(pUpdate, PERIOD_ROWS[nIndex].nUpdateId);
        pUpdate->setAccessibleName(CDatabaseSettings().GetDatabaseName(nIndex) + QStringLiteral(" updated"));
        pUpdate->setChecked(stored.abUpdate[nIndex]);
        pGrid->addWidget(pUpdate, nIndex, 2);
        m_apUpdate[nIndex] = pUpdate;
        // Hooked up after setChecked, so the stored state being applied cannot enable OK.
        OnUserToggle(pUpdate, this, [this](bool) { EnableOk(); });
    }
    // Grid row 2 is Complete's row, in the Update column.
    pGrid->addWidget(new QLabel(QStringLiteral("Always updated"), this), 2, 2);
    for (int nIndex = 0; nIndex < 2; ++nIndex) {
        COwnComboBox* pBox = new COwnComboBox(this);
        ControlId::Set(pBox, PERIOD_ROWS[nIndex].nPeriodId);
        auto* pLabel = new QLabel(QString::fromUtf16(PERIOD_ROWS[nIndex].pszLabel), this);
        pLabel->setBuddy(pBox);
        // Period rows start at grid row 3, below the three database rows.
        pGrid->addWidget(pLabel, 3 + nIndex, 0);
        pGrid->addWidget(pBox, 3 + nIndex, 1, Qt::AlignLeft);
        m_apPeriod[nIndex] = pBox;
        FillPeriodBox(nIndex, stored.anHours[nIndex]);
        connect(pBox, &QComboBox::activated, this, &CODBCConfigurationDlg::EnableOk);
    }
    pLayout->addLayout(pGrid);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = pButtons->button(QDialogButtonBox::Ok);
    m_pOk->setDefault(true);
    // ResetRole and ActionRole buttons emit neither accepted nor rejected, so each gets its own
    // clicked handler.
    m_pDefaults = pButtons->addButton(QStringLiteral("&Defaults"), QDialogButtonBox::ResetRole);
    ControlId::Set(m_pDefaults, IDC_DEFAULTS);
    m_pAdvanced = pButtons->addButton(QStringLiteral("Advanced..."), QDialogButtonBox::ActionRole);
    ControlId::Set(m_pAdvanced, IDC_ADVANCED);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CODBCConfigurationDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CODBCConfigurationDlg::reject);
    connect(m_pDefaults, &QPushButton::clicked, this, &CODBCConfigurationDlg::OnDefaults);
    connect(m_pAdvanced, &QPushButton::clicked, this, &CODBCConfigurationDlg::OnAdvanced);
    pLayout->addWidget(pButtons);

    // Nothing to save until something is chosen.
    m_pOk->setEnabled(false);
}

CODBCConfigurationDlg::~CODBCConfigurationDlg() = default;

void CODBCConfigurationDlg::FillDsnBox(int nIndex, const QString& strStored)
{
    COwnComboBox* pBox = m_apDsn[nIndex];
    int nSelected = -1;
    m_aChoices[nIndex] = DataSourceChoices::ForStoredName(m_astrListed, strStored, nSelected);
    // Entries must map one to one onto m_aChoices[nIndex]: entry i carries item data i, so the
    // third entry reads m_aChoices[nIndex][2].
    pBox->clear();
    for (qsizetype i = 0; i < m_aChoices[nIndex].size(); ++i) {
        const DSN_CHOICE& choice = m_aChoices[nIndex][i];
        pBox->AddItem(DataSourceChoices::EntryText(choice), static_cast<COwnComboBox::ITEM_DATA>(i));
        // An entry the driver manager does not list is kept selectable but drawn in italics with a
        // tooltip.
        if (!choice.bListed) {
            const int nItem = pBox->count() - 1;
            pBox->setItemData(nItem,
                              QStringLiteral("The driver manager does not list this data source; OK keeps "
                                             "it configured."),
                              Qt::ToolTipRole);
            QFont font = pBox->font();
            font.setItalic(true);
            pBox->setItemData(nItem, font, Qt::FontRole);
        }
    }
    // nSelected left at -1 by ForStoredName leaves the box with no selection, which GetSelectedDsn
    // reports as an empty name.
    pBox->setCurrentIndex(nSelected);
}

void CODBCConfigurationDlg::FillPeriodBox(int nIndex, DWORD nHours)
{
    int nSelected = 0;
    // Each entry carries its hours as item data, so SelectPeriod and GetSelectedHours work by
    // hours, not position.
    const QList<PERIOD_CHOICE> rows = DataSourceChoices::PeriodsKeeping(nHours, nSelected);
    for (const PERIOD_CHOICE& row : rows)
        m_apPeriod[nIndex]->AddItem(row.strText, row.nHours);
    m_apPeriod[nIndex]->setCurrentIndex(nSelected);
}

void CODBCConfigurationDlg::SelectPeriod(int nIndex, DWORD nHours)
{
    m_apPeriod[nIndex]->SelectItemData(nHours);
}

QString CODBCConfigurationDlg::GetSelectedDsn(int nIndex) const
{
    const COwnComboBox* pBox = m_apDsn[nIndex];
    // No selection gives an empty name.
    if (pBox->currentIndex() < 0)
        return {};
    // QList::value returns a default DSN_CHOICE, with an empty name, for an index outside the
    // list.
    return m_aChoices[nIndex].value(static_cast<qsizetype>(pBox->GetSelectedItemData())).strName;
}

DWORD CODBCConfigurationDlg::GetSelectedHours(int nIndex) const
{
    return static_cast<DWORD>(m_apPeriod[nIndex]->GetSelectedItemData());
}

// All three data sources are gathered, but hours and Update only for Primary and Secondary.
DATABASE_CHOICES CODBCConfigurationDlg::GetChoices() const
{
    DATABASE_CHOICES choices;
    for (int nIndex = 0; nIndex < 3; ++nIndex)
        choices.astrDsn[nIndex] = GetSelectedDsn(nIndex);
    for (int nIndex = 0; nIndex < 2; ++nIndex) {
        choices.anHours[nIndex] = GetSelectedHours(nIndex);
        choices.abUpdate[nIndex] = m_apUpdate[nIndex]->isChecked() ? TRUE : FALSE;
    }
    return choices;
}

void CODBCConfigurationDlg::EnableOk()
{
    // One-way: OK is never disabled again, even if the user restores the stored values.
    m_pOk->setEnabled(true);
}

void CODBCConfigurationDlg::OnDefaults()
{
    const CDatabaseSettings settings;
    for (int nIndex = 0; nIndex < 3; ++nIndex) {
        // A default that is not listed leaves the box as it is.
        const int nListed = DataSourceChoices::FindListed(m_astrListed, settings.GetDefaultDsn(nIndex));
        if (nListed < 0)
            continue;
        for (qsizetype i = 0; i < m_aChoices[nIndex].size(); ++i) {
            const DSN_CHOICE& choice = m_aChoices[nIndex][i];
            // Only listed entries qualify, so a default is selected only when the driver manager
            // lists it; the Update switches are left as they are.
            if (choice.bListed && choice.strName == m_astrListed[nListed])
                m_apDsn[nIndex]->SelectItemData(static_cast<COwnComboBox::ITEM_DATA>(i));
        }
    }
    SelectPeriod(CDatabaseSettings::PRIMARY, CDatabaseSettings::GetDefaultPrimaryHours());
    SelectPeriod(CDatabaseSettings::SECONDARY, CDatabaseSettings::GetDefaultSecondaryHours());
    // OK is enabled even when the defaults match what was already shown.
    EnableOk();
}

void CODBCConfigurationDlg::OnAdvanced()
{
    // The child dialog edits its own parameters; cancelling it, or accepting with nothing
    // modified, leaves the working copy and OK untouched.
    CAdvancedDSNSettingsDlg dlg(this, m_pParameters.get());
    if (dlg.exec() != QDialog::Accepted || !dlg.GetParameters().IsModified())
        return;
    // Copied into the working copy only; storage changes only when this dialog's OK saves it.
    m_pParameters->CopyFrom(dlg.GetParameters());
    EnableOk();
}

void CODBCConfigurationDlg::accept()
{
    const DATABASE_CHOICES choices = GetChoices();
    // A refusal keeps the dialog open with the choices intact so the user can correct them.
    if (const std::optional<QString> strRefusal = CODBCConfiguration::CheckDistinct(choices)) {
        CPrompter::Get().MessageBox(this, *strRefusal, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    // The structure checks connect to each data source in turn.
    const CWaitCursor wait;
    // Saves the choices and parameters into the shared settings and the shared CDSNParameters.
    CODBCConfiguration::Save(choices, *m_pParameters, *CDatabaseSettings::Get(), *CDSNParameters::Get());
    // Closing with Accepted comes only after Save, so the caller reloads against the new settings.
    CBaseDialog::accept();
}
