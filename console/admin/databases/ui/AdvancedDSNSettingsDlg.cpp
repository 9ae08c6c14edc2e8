/*
 * Edits the extra connection parameters per data source on a private CDSNParameters copy. The
 * constructor copies the given store, and FillList lists each data source that DataSourceChoices
 * reports, with its parameters masked. Modify and Clear change only the copy and the one row they
 * act on. The store passed in is never written; the caller reads GetParameters after OK. Both
 * buttons need exactly one selected row, and OnSelectionChanged keeps their state in step with the
 * selection.
 */
#include "console/admin/databases/ui/AdvancedDSNSettingsDlg.h"

#include "Common/Prompter.h"
#include "console/admin/databases/DataSourceChoices.h"
#include "console/admin/databases/ui/DSNParametersDlg.h"
#include "console/database/ConnectString.h"
#include "console/database/DSNParameters.h"
#include "console/ui/ControlIds.h"
#include "console/ui/OwnListCtrl.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char16_t* HELP_TEXT =
    u"Define additional parameters to be passed as part of the ODBC connection string for each DSN.\n\n"
    u"For instance, SQL Server connections may include username and password details here.";

} // namespace

CAdvancedDSNSettingsDlg::CAdvancedDSNSettingsDlg(QWidget* pParent, const CDSNParameters* pStore)
    : CBaseDialog(IDD, pParent), m_pParameters(std::make_unique<CDSNParameters>())
{
    setObjectName(QStringLiteral("CAdvancedDSNSettingsDlg"));
    setWindowTitle(QStringLiteral("Advanced DSN Settings"));
    if (pStore)
        m_pParameters->CopyFrom(*pStore);

    auto* pLayout = new QVBoxLayout(this);
    auto* pHelp = new QLabel(QString::fromUtf16(HELP_TEXT), this);
    pHelp->setWordWrap(true);
    pLayout->addWidget(pHelp);

    auto* pRow = new QHBoxLayout;
    m_pList = new COwnListCtrl(this);
    ControlId::Set(m_pList, IDC_LIST);
    m_pList->setAccessibleName(QStringLiteral("Additional parameters per DSN"));
    m_pList->setMinimumSize(460, 200);
    const LIST_COLUMN columns[] = {{QStringLiteral("DSN")}, {QStringLiteral("Additional Parameters")}};
    m_pList->InsertColumns(columns, 2);
    // The parameters column takes any extra width so long texts stay readable.
    m_pList->horizontalHeader()->setStretchLastSection(true);
    pRow->addWidget(m_pList, 1);
    auto* pSide = new QVBoxLayout;
    m_pModify = new QPushButton(QStringLiteral("&Modify..."), this);
    ControlId::Set(m_pModify, IDC_MODIFY);
    m_pClear = new QPushButton(QStringLiteral("&Clear"), this);
    ControlId::Set(m_pClear, IDC_CLEAR);
    pSide->addWidget(m_pModify);
    pSide->addWidget(m_pClear);
    pSide->addStretch();
    pRow->addLayout(pSide);
    pLayout->addLayout(pRow, 1);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CAdvancedDSNSettingsDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CAdvancedDSNSettingsDlg::reject);
    pLayout->addWidget(pButtons);

    connect(m_pModify, &QPushButton::clicked, this, &CAdvancedDSNSettingsDlg::OnModify);
    connect(m_pClear, &QPushButton::clicked, this, &CAdvancedDSNSettingsDlg::OnClear);
    // A double click goes through OnModify, which makes the same single-selection check as the
    // button.
    connect(m_pList, &QAbstractItemView::doubleClicked, this, &CAdvancedDSNSettingsDlg::OnModify);
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CAdvancedDSNSettingsDlg::OnSelectionChanged);

    // The buttons are set after the list is filled, so they match whatever selection the filled
    // list starts with.
    FillList();
    OnSelectionChanged();
}

CAdvancedDSNSettingsDlg::~CAdvancedDSNSettingsDlg() = default;

void CAdvancedDSNSettingsDlg::FillList()
{
    m_pList->DeleteAllItems();
    const QStringList astrNames = DataSourceChoices::ListDataSources();
    for (const QString& strName : astrNames) {
        const int nItem = m_pList->InsertItem(m_pList->GetItemCount(), strName);
        // The text is declared fresh on each pass, so one data source's parameters never carry
        // into the next row.
        QString strParameters;
        m_pParameters->GetParameters(strName, strParameters);
        // Only the masked form reaches the list, so the list never holds a password.
        m_pList->SetItemText(nItem, COLUMN_PARAMETERS, ConnectString::MaskPasswords(strParameters));
    }
    m_pList->AutoSizeColumnsToHeader();
}

void CAdvancedDSNSettingsDlg::OnSelectionChanged()
{
    const bool bOne = m_pList->IsSingleSelection();
    m_pModify->setEnabled(bOne);
    m_pClear->setEnabled(bOne);
}

void CAdvancedDSNSettingsDlg::OnModify()
{
    if (!m_pList->IsSingleSelection())
        return;
    const int nItem = m_pList->GetSelectedItem();
    const QString strName = m_pList->GetItemText(nItem, COLUMN_DSN);
    QString strParameters;
    // The unmasked stored text goes to the sub-dialog, which needs it to put back any password the
    // user left masked.
    m_pParameters->GetParameters(strName, strParameters);
    CDSNParametersDlg dlg(this, strName, strParameters);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QString strEdited = dlg.GetParameters();
    // If the copy refuses the text, both the copy and the row keep their old contents and an error
    // box is shown.
    if (!m_pParameters->SetParameters(strName, strEdited)) {
        CPrompter::Get().MessageBox(this, QStringLiteral("These parameters cannot be stored for this DSN."),
                                    QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    // The row shows the new text masked again, the same way FillList shows it.
    m_pList->SetItemText(nItem, COLUMN_PARAMETERS, ConnectString::MaskPasswords(strEdited));
    m_pList->AutoSizeColumnsToHeader();
}

void CAdvancedDSNSettingsDlg::OnClear()
{
    if (!m_pList->IsSingleSelection())
        return;
    const int nItem = m_pList->GetSelectedItem();
    // Clearing removes the entry from the copy, so GetParameters on the result no longer has it,
    // and the row's parameter cell is blanked.
    m_pParameters->RemoveParameters(m_pList->GetItemText(nItem, COLUMN_DSN));
    m_pList->SetItemText(nItem, COLUMN_PARAMETERS, {});
}
