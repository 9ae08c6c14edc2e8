/*
 * Shows one data source's parameter text for editing, with its passwords masked, while m_strStored
 * keeps the unmasked original. GetParameters merges the edited text with that original, so masks
 * the user did not touch get the stored passwords back.
 */
#include "console/admin/databases/ui/DSNParametersDlg.h"

#include "console/database/ConnectString.h"
#include "console/ui/ControlIds.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString HELP_TEXT = QStringLiteral("Define additional parameters to be passed as part ") +
                          QStringLiteral("of the ODBC connection string for each DSN.\n\n") +
                          QStringLiteral("For instance, a username and password can be ") +
                          QStringLiteral("specified for a SQL Server connection using the ") +
                          QStringLiteral("parameters UID=<user>;Pwd=<pass>");

} // namespace

CDSNParametersDlg::CDSNParametersDlg(QWidget* pParent, const QString& strDsn, const QString& strParameters)
    : CBaseDialog(IDD, pParent), m_strStored(strParameters)
{
    setObjectName(QStringLiteral("CDSNParametersDlg"));
    setWindowTitle(QStringLiteral("Specify DSN Parameters"));
    // The dialog can grow in width, for long parameter texts, but not in height.
    DisableVerticalResize();

    auto* pLayout = new QVBoxLayout(this);
    auto* pForm = new QFormLayout;
    m_pDsn = new QLineEdit(strDsn, this);
    ControlId::Set(m_pDsn, IDC_DSN);
    // The data source name is shown only; this dialog edits parameters, not which data source they
    // belong to.
    m_pDsn->setReadOnly(true);
    pForm->addRow(QStringLiteral("DSN:"), m_pDsn);
    // The edit field holds the masked text, never the stored password itself.
    m_pParameters = new QLineEdit(ConnectString::MaskPasswords(strParameters), this);
    ControlId::Set(m_pParameters, IDC_PARAMETERS);
    m_pParameters->setMinimumWidth(380);
    auto* pParametersLabel = new QLabel(QStringLiteral("&Parameters:"), this);
    pParametersLabel->setBuddy(m_pParameters);
    pForm->addRow(pParametersLabel, m_pParameters);
    pLayout->addLayout(pForm);

    auto* pHelp = new QLabel(HELP_TEXT, this);
    ControlId::Set(pHelp, IDC_HELP_TEXT);
    pHelp->setWordWrap(true);
    // "<user>" is text, not markup.
    pHelp->setTextFormat(Qt::PlainText);
    pLayout->addWidget(pHelp);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CDSNParametersDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CDSNParametersDlg::reject);
    pLayout->addWidget(pButtons);
    // The caret starts in the parameters field, the only editable one.
    m_pParameters->setFocus();
}

CDSNParametersDlg::~CDSNParametersDlg() = default;

QString CDSNParametersDlg::GetParameters() const
{
    // For example, with "UID=a;PWD=x" stored and shown as "UID=a;PWD=***", changing only UID to b
    // leaves the mask in place, so the stored password is merged back in.
    return ConnectString::UnmaskPasswords(m_pParameters->text(), m_strStored);
}
