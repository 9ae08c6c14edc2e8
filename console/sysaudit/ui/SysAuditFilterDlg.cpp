/*
 * Shows an entry's filter values, or its flags, as a checkable list and returns the ticked ones.
 * Choose reads names and descriptions from the results, builds the dialog, runs it modally and
 * copies the ticked list out only after OK. The constructor lays out the list and its buttons.
 * OnInitDialog then adds the columns and one row per value or flag, ticking those already among
 * the given texts. accept rebuilds the ticked list from the rows before the dialog closes.
 */
#include "console/sysaudit/ui/SysAuditFilterDlg.h"

#include "Common/Prompter.h"
#include "console/sysaudit/SysAuditResults.h"

#include "console/ui/ControlIds.h"
#include "console/ui/OwnListCtrl.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// On Cancel or close, astrChecked is left as it was and the result is false.
bool CSysAuditFilterDlg::Choose(QWidget* pParent, const CSysAuditResults& results, QStringList& astrChecked)
{
    QStringList astrNames;
    QStringList astrDescriptions;
    results.GetFlags(astrNames, astrDescriptions);
    // The results' GetDescrFilter value decides the row source: when true, rows come from the
    // GetDescrFlags string; otherwise they come from the name and description lists.
    CSysAuditFilterDlg dlg(pParent, astrNames, astrDescriptions, astrChecked, results.GetDescrFilter(),
                           results.GetDescrFlags());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    astrChecked = dlg.GetChecked();
    return true;
}

CSysAuditFilterDlg::CSysAuditFilterDlg(QWidget* pParent, const QStringList& astrNames,
                                       const QStringList& astrDescriptions, const QStringList& astrChecked,
                                       BOOL bFlags, const QString& strFlags)
    : CBaseDialog(IDD, pParent), m_astrNames(astrNames), m_astrDescriptions(astrDescriptions),
      m_astrChecked(astrChecked), m_bFlags(bFlags), m_strFlags(strFlags)
{
    setObjectName(QStringLiteral("CSysAuditFilterDlg"));
    setWindowTitle(QStringLiteral("Filter"));
    auto* pLayout = new QVBoxLayout(this);
    m_pList = new COwnListCtrl(this);
    ControlId::Set(m_pList, IDC_VALUES);
    m_pList->setAccessibleName(QStringLiteral("Values"));
    m_pList->setMinimumSize(360, 220);
    pLayout->addWidget(m_pList, 1);

    auto* pButtons = new QHBoxLayout;
    auto* pClear = new QPushButton(QStringLiteral("&Clear All"), this);
    ControlId::Set(pClear, IDC_CLEAR_ALL);
    // Only OK is the default button, so Enter does not clear the ticks.
    pClear->setAutoDefault(false);
    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    ControlId::Set(pOk, IDOK);
    pOk->setDefault(true);
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ControlId::Set(pCancel, IDCANCEL);
    pButtons->addWidget(pClear);
    pButtons->addStretch(1);
    pButtons->addWidget(pOk);
    pButtons->addWidget(pCancel);
    pLayout->addLayout(pButtons);
    connect(pClear, &QPushButton::clicked, this, &CSysAuditFilterDlg::OnClearAll);
    connect(pOk, &QPushButton::clicked, this, &CSysAuditFilterDlg::accept);
    connect(pCancel, &QPushButton::clicked, this, &CSysAuditFilterDlg::reject);
    connect(m_pList, &COwnListCtrl::ColumnClicked, m_pList, &COwnListCtrl::OnColumnClick);
}

BOOL CSysAuditFilterDlg::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    const LIST_COLUMN columns[] = {
        {QString(), LVCFMT_LEFT},
        {QStringLiteral("Value"), LVCFMT_LEFT},
        {QStringLiteral("Description"), LVCFMT_LEFT},
    };
    m_pList->InsertColumns(columns, int(std::size(columns)));
    m_pList->SetCheckBoxes();
    const auto addRow = [this](const QString& strName, const QString& strDescription) {
        const int nItem = m_pList->InsertItem(m_pList->GetItemCount(), QString());
        m_pList->SetItemText(nItem, COL_VALUE, strName);
        m_pList->SetItemText(nItem, COL_DESCRIPTION, strDescription);
        // A row is ticked when its exact text is among the given texts; if a name appears twice,
        // every copy is ticked.
        m_pList->SetCheck(nItem, m_astrChecked.contains(strName));
    };
    if (m_bFlags) {
        // "name=description:name=description...": a leading "=" belongs to the name.
        for (const QString& strEntry : m_strFlags.split(u':')) {
            // "a=b" gives name "a" and description "b". "=x" has its "=" at 0, so the whole "=x"
            // becomes the name. "a" has no "=" and gets an empty description. An empty flags
            // string still splits into one empty entry, which adds one blank row.
            const qsizetype nEquals = strEntry.indexOf(u'=');
            if (nEquals > 0)
                addRow(strEntry.left(nEquals), strEntry.mid(nEquals + 1));
            else
                addRow(strEntry, QString());
        }
    } else {
        // Names beyond the end of the description list get an empty description.
        for (qsizetype i = 0; i < m_astrNames.size(); ++i)
            addRow(m_astrNames[i], i < m_astrDescriptions.size() ? m_astrDescriptions[i] : QString());
    }
    m_pList->AutoSizeColumnsToHeader();
    m_pList->AutoSizeColumns(true);
    return TRUE;
}

void CSysAuditFilterDlg::OnClearAll()
{
    m_pList->UncheckAll();
}

void CSysAuditFilterDlg::accept()
{
    // The result comes from the rows alone. Ticked texts with no row are dropped, and the order
    // follows the list rather than the order given.
    m_astrChecked.clear();
    for (int i = 0; i < m_pList->GetItemCount(); ++i) {
        if (m_pList->GetCheck(i))
            m_astrChecked.append(m_pList->GetItemText(i, COL_VALUE));
    }
    CBaseDialog::accept();
}
