/*
 * Builds the save-query dialog in code and guards its OK button. Every change of the title edit
 * runs CheckTitle, which keeps OK greyed while the title is empty or only blanks. OnInitDialog
 * clears the replace flag and runs the check once for the starting title. accept runs the check
 * again, then looks the title up in the kind's saved queries and asks before overwriting one.
 */
#include "console/reports/SaveQueryDlg.h"

#include "console/reports/QueryCommands.h"
#include "console/ui/ControlIds.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CSaveQueryDlg::CSaveQueryDlg(QWidget* pParent, const QString& strTitle, int nPlatform)
    : CBaseDialog(IDD, pParent), m_strTitle(strTitle), m_nPlatform(nPlatform)
{
    SetResizable(FALSE);
    SetGeometryKept(FALSE);
    setObjectName(QStringLiteral("CSaveQueryDlg"));
    setWindowTitle(QStringLiteral("Save Query"));

    auto* pLayout = new QVBoxLayout(this);
    auto* pText =
        new QLabel(QStringLiteral("Save the current query, enter a title which describes the query. "
                                  "Saved queries are selected from the Selection window."),
                   this);
    pText->setWordWrap(true);
    pLayout->addWidget(pText);

    auto* pLabel = new QLabel(QStringLiteral("Query title:"), this);
    m_pTitle = new QLineEdit(m_strTitle, this);
    ControlId::Set(m_pTitle, IDC_TITLE);
    m_pTitle->setMinimumWidth(300);
    pLabel->setBuddy(m_pTitle);
    pLayout->addWidget(pLabel);
    pLayout->addWidget(m_pTitle);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = pButtons->button(QDialogButtonBox::Ok);
    m_pOk->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CSaveQueryDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CSaveQueryDlg::reject);
    connect(m_pTitle, &QLineEdit::textChanged, this, &CSaveQueryDlg::CheckTitle);
    pLayout->addWidget(pButtons);
}

BOOL CSaveQueryDlg::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    // Each showing starts with no overwrite agreed; accept sets the flag only after the user
    // agrees.
    m_bReplace = FALSE;
    CheckTitle();
    return TRUE;
}

void CSaveQueryDlg::CheckTitle()
{
    // Only trailing blanks are trimmed: for "  x  " OK is enabled and m_strTitle holds "  x".
    m_strTitle = m_pTitle->text();
    while (!m_strTitle.isEmpty() && m_strTitle.back().isSpace())
        m_strTitle.chop(1);
    m_pOk->setEnabled(!m_strTitle.isEmpty());
}

void CSaveQueryDlg::accept()
{
    // Enter reaches here even while OK is greyed.
    CheckTitle();
    if (m_strTitle.isEmpty())
        return;
    // The untrimmed text is read again, so the existence check and GetTitle both use the title as
    // typed.
    m_strTitle = m_pTitle->text();
    // A kind with no saved-query list (null) skips the overwrite question.
    const CLogQueryDefsCore* pDefs = QueryDefsOf(m_nPlatform);
    if (pDefs && pDefs->Exists(m_strTitle)) {
        // No: the dialog stays open for another title.
        if (!AskOverwriteQuery(this))
            return;
        m_bReplace = TRUE;
    }
    CBaseDialog::accept();
}
