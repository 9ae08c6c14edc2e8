/*
 * Builds the Load All Records dialog from the caller's four starting choices and keeps those
 * choices in step with its check boxes. Every user toggle and the final OK run UpdateControls,
 * which copies the boxes into the BOOL members that the caller reads back through the getters.
 * Test only greys the database group, and OK stays enabled only while the test run or at least one
 * database is ticked.
 */
#include "console/eventlogs/ui/LoadAllRecordsDlg.h"

#include "console/ui/ControlIds.h"
#include "console/ui/UserToggle.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CLoadAllRecordsDlg::CLoadAllRecordsDlg(QWidget* pParent, BOOL bPrimary, BOOL bSecondary, BOOL bComplete,
                                       BOOL bTestOnly)
    : QDialog(pParent), m_bPrimary(bPrimary), m_bSecondary(bSecondary), m_bComplete(bComplete),
      m_bTestOnly(bTestOnly)
{
    setObjectName(QStringLiteral("CLoadAllRecordsDlg"));
    setWindowTitle(QStringLiteral("Load All Records"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pText =
        new QLabel(QStringLiteral("All unsaved records on the selected domain members will be loaded "
                                  "into the databases selected below."),
                   this);
    pText->setWordWrap(true);
    pLayout->addWidget(pText);

    m_pGroup = new QGroupBox(QStringLiteral("Select at least one database"), this);
    ControlId::Set(m_pGroup, IDC_GROUP);
    auto* pGroupLayout = new QVBoxLayout(m_pGroup);
    // Each box gets its ID and starting state before OnUserToggle is attached, so setting the
    // initial check cannot reach UpdateControls while m_pOk is still null.
    const auto box = [this](QWidget* pParentWidget, const QString& strText, qint32 nID, BOOL bChecked) {
        auto* pBox = new QCheckBox(strText, pParentWidget);
        ControlId::Set(pBox, nID);
        pBox->setChecked(bChecked);
        OnUserToggle(pBox, this, [this](bool) { UpdateControls(); });
        return pBox;
    };
    m_pPrimary = box(m_pGroup, QStringLiteral("&Primary"), IDC_PRIMARY, bPrimary);
    m_pSecondary = box(m_pGroup, QStringLiteral("&Secondary"), IDC_SECONDARY, bSecondary);
    m_pComplete = box(m_pGroup, QStringLiteral("&Complete"), IDC_COMPLETE, bComplete);
    for (QCheckBox* pBox : {m_pPrimary, m_pSecondary, m_pComplete})
        pGroupLayout->addWidget(pBox);
    pLayout->addWidget(m_pGroup);
    // Test only lives outside the group, so it stays usable while the group is greyed.
    m_pTestOnly = box(this, QStringLiteral("&Test only (no database updates)"), IDC_TEST_ONLY, bTestOnly);
    pLayout->addWidget(m_pTestOnly);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = pButtons->button(QDialogButtonBox::Ok);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CLoadAllRecordsDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CLoadAllRecordsDlg::reject);
    pLayout->addWidget(pButtons);
    // The minimum width is 56 widths of the letter x in the dialog font, so the wrapped text keeps
    // a readable line length.
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 56);
    UpdateControls();
}

// Test only is a child of the dialog, while the three databases are children of the group, so each
// is looked up under its own parent.
QCheckBox* CLoadAllRecordsDlg::GetCheckBox(qint32 nID) const
{
    return qobject_cast<QCheckBox*>(nID == IDC_TEST_ONLY ? ControlId::Find(this, nID)
                                                         : ControlId::Find(m_pGroup, nID));
}

void CLoadAllRecordsDlg::UpdateControls()
{
    m_bPrimary = m_pPrimary->isChecked();
    m_bSecondary = m_pSecondary->isChecked();
    m_bComplete = m_pComplete->isChecked();
    m_bTestOnly = m_pTestOnly->isChecked();
    // A test run writes to no database: there is nothing to choose.
    m_pGroup->setEnabled(!m_bTestOnly);
    // Example: Test only ticked with no database enables OK; all four cleared disables it; Primary
    // alone enables it with the group active.
    m_pOk->setEnabled(m_bTestOnly || m_bPrimary || m_bSecondary || m_bComplete);
}

void CLoadAllRecordsDlg::accept()
{
    // Read once more so the getters hold exactly what the boxes show when OK is pressed.
    UpdateControls();
    QDialog::accept();
}
