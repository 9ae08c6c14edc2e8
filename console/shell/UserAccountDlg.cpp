/*
 * Asks for a user name and password and, on OK, hands back the name and a salted digest in place
 * of the password. UpdateOk copies both fields into the members on every edit and enables OK only
 * when both are non-empty. Accept checks that again and refuses names that would break the
 * one-line-per-entry file. It closes the dialog only once a digest was made.
 */
#include "console/shell/UserAccountDlg.h"

#include "Common/PasswordDigest.h"
#include "Common/Prompter.h"
#include "console/shell/LogOnDlg.h"
#include "console/ui/ControlIds.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CUserAccountDlg::CUserAccountDlg(QWidget* pParent, const QString& strPrompt, const QString& strUserName,
                                 const QString& strPassword, bool bNameFixed)
    : QDialog(pParent), m_strUserName(strUserName), m_strPassword(strPassword), m_strPrompt(strPrompt),
      m_bNameFixed(bNameFixed)
{
    setObjectName(QStringLiteral("CUserAccountDlg"));
    setWindowTitle(QStringLiteral("User Account"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pPrompt = new QLabel(m_strPrompt, this);
    ControlId::Set(pPrompt, IDC_PROMPT);
    pLayout->addWidget(pPrompt);

    auto* pForm = new QFormLayout;
    m_pUserName = new QLineEdit(m_strUserName, this);
    // A fixed name is shown but cannot be edited; UpdateOk still copies it.
    m_pUserName->setEnabled(!m_bNameFixed);
    ControlId::Set(m_pUserName, CLogOnDlg::IDC_USERNAME);
    m_pPassword = new QLineEdit(m_strPassword, this);
    m_pPassword->setEchoMode(QLineEdit::Password);
    ControlId::Set(m_pPassword, CLogOnDlg::IDC_PASSWORD);
    pForm->addRow(QStringLiteral("User name:"), m_pUserName);
    pForm->addRow(QStringLiteral("Password:"), m_pPassword);
    pLayout->addLayout(pForm);

    m_pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pLayout->addWidget(m_pButtons);
    connect(m_pButtons, &QDialogButtonBox::accepted, this, &CUserAccountDlg::accept);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &CUserAccountDlg::reject);
    connect(m_pUserName, &QLineEdit::textChanged, this, &CUserAccountDlg::UpdateOk);
    connect(m_pPassword, &QLineEdit::textChanged, this, &CUserAccountDlg::UpdateOk);
    // Run once so that OK starts disabled when either preset value is empty.
    UpdateOk();
}

QPushButton* CUserAccountDlg::GetOkButton() const
{
    return m_pButtons->button(QDialogButtonBox::Ok);
}

void CUserAccountDlg::UpdateOk()
{
    m_strUserName = m_pUserName->text();
    m_strPassword = m_pPassword->text();
    GetOkButton()->setEnabled(!m_strUserName.isEmpty() && !m_strPassword.isEmpty());
}

void CUserAccountDlg::accept()
{
    UpdateOk();
    if (m_strUserName.isEmpty() || m_strPassword.isEmpty())
        return;
    // The file's entries are one line each, split at the first TAB.
    if (m_strUserName.contains(u'\t') || m_strUserName.startsWith(u'#') || m_strUserName.contains(u'\n') ||
        m_strUserName.contains(u'\r')) {
        CPrompter::Get().MessageBox(
            this, QStringLiteral("A user name may not begin with \"#\" or hold a TAB or a line break."),
            QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    m_strDigest = CPasswordDigest::Make(m_strPassword);
    // The plain text is dropped even when no digest was made; a retry still works, because the
    // next accept reads the field again through UpdateOk.
    m_strPassword.clear();
    if (m_strDigest.isEmpty()) {
        CPrompter::Get().MessageBox(
            this, QStringLiteral("The password could not be stored: the system gave no random salt."),
            QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    // Reached only with a valid name and a non-empty digest.
    QDialog::accept();
}
