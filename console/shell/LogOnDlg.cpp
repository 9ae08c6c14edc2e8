/*
 * A log-on dialog with user name and password fields, whose OK stays disabled until both hold
 * text. On accept the pair is checked against the user accounts. A match logs any failure to store
 * the password in its new form, reports the log-on to the event log, sets the application's user
 * name and closes the dialog. A mismatch reports only the name that was tried, shows an error and
 * keeps the dialog disabled while the log-on throttle records the failure. Install gives the
 * application a function that runs this dialog modally and maps its result to IDOK or IDCANCEL.
 */
#include "console/shell/LogOnDlg.h"

#include "Common/ActivityLog.h"
#include "Common/EventSource.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "Common/VersionInfo.h"
#include "console/shell/UserAccounts.h"
#include "console/shell/VantrelConsoleApp.h"
#include "console/ui/ControlIds.h"
#include "console/ui/ResourceImages.h"
#include "platform/hosts/HostModel.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr unsigned IDB_LOGON = 204;

} // namespace

CLogOnDlg::CLogOnDlg(QWidget* pParent, CVantrelConsoleApp* pApp)
    : QDialog(pParent), m_pApp(pApp ? pApp : GetTheApp())
{
    setObjectName(QStringLiteral("CLogOnDlg"));
    auto* pLayout = new QVBoxLayout(this);
    const QImage picture = LoadBitmapResource(IDB_LOGON);
    if (!picture.isNull()) {
        auto* pPicture = new QLabel(this);
        pPicture->setPixmap(QPixmap::fromImage(picture));
        pPicture->setAlignment(Qt::AlignCenter);
        pLayout->addWidget(pPicture);
    }
    auto* pPrompt =
        new QLabel(QStringLiteral("Enter a valid user name and password, then press 'OK'."), this);
    pPrompt->setWordWrap(true);
    pLayout->addWidget(pPrompt);

    auto* pForm = new QFormLayout;
    m_pUserName = new QLineEdit(this);
    ControlId::Set(m_pUserName, IDC_USERNAME);
    m_pPassword = new QLineEdit(this);
    m_pPassword->setEchoMode(QLineEdit::Password);
    ControlId::Set(m_pPassword, IDC_PASSWORD);
    pForm->addRow(QStringLiteral("User name:"), m_pUserName);
    pForm->addRow(QStringLiteral("Password:"), m_pPassword);
    pLayout->addLayout(pForm);

    m_pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pLayout->addWidget(m_pButtons);
    connect(m_pButtons, &QDialogButtonBox::accepted, this, &CLogOnDlg::accept);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &CLogOnDlg::reject);
    connect(m_pUserName, &QLineEdit::textChanged, this, &CLogOnDlg::UpdateOk);
    connect(m_pPassword, &QLineEdit::textChanged, this, &CLogOnDlg::UpdateOk);

    setWindowTitle(QStringLiteral("Log On To ") + CVersionInfo().GetProductName());
    // OK starts disabled, since both fields are empty.
    UpdateOk();
}

void CLogOnDlg::Install()
{
    CVantrelConsoleApp::SetLogOnDialog([](QWidget* pParent, CVantrelConsoleApp& app) {
        CLogOnDlg dlg(pParent, &app);
        return dlg.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
}

QPushButton* CLogOnDlg::GetOkButton() const
{
    return m_pButtons->button(QDialogButtonBox::Ok);
}

void CLogOnDlg::UpdateOk()
{
    // The typed texts are copied into members here, and accept reads those members, so each change
    // keeps them current.
    m_strUserName = m_pUserName->text();
    m_strPassword = m_pPassword->text();
    GetOkButton()->setEnabled(!m_strUserName.isEmpty() && !m_strPassword.isEmpty());
}

void CLogOnDlg::accept()
{
    // accept can be reached without the button, so the fields are read again; if either is empty,
    // accept returns and the dialog stays open.
    UpdateOk();
    if (m_strUserName.isEmpty() || m_strPassword.isEmpty())
        return;
    const LOGON_RESULT result = CUserAccounts().CheckLogOn(m_strUserName, m_strPassword);
    if (result.bMatch) {
        if (!result.strUpgradeError.isEmpty())
            CActivityLog::Log(LOG_ERROR, "The password of %s could not be stored in its new form: %s",
                              result.strUserName, result.strUpgradeError);
        CLogOnThrottle::Succeeded();
        // The event log is a record, not a condition of the log-on.
        CEventSource().ReportOrLog(
            EVENTLOG_INFORMATION_TYPE, 1, CONSOLE_EVENT_LOGGED_ON,
            Format("Windows user %s has logged on as %s", Hosts::CurrentAccountName(), result.strUserName));
        // The user name returned by the accounts check, not the typed text, becomes the
        // application's user.
        m_pApp->SetUserName(result.strUserName);
        // The password is dropped from the member once the check has passed and before the dialog
        // closes.
        m_strPassword.clear();
        QDialog::accept();
        return;
    }

    // Only the name that was tried is recorded, never what was typed as the password.
    CEventSource().ReportOrLog(
        EVENTLOG_AUDIT_FAILURE, 1, CONSOLE_EVENT_LOGON_FAILED,
        Format("Windows user %s failed to log on as %s", Hosts::CurrentAccountName(), m_strUserName));
    CPrompter::Get().MessageBox(this, QStringLiteral("Incorrect user name and/or password."),
                                QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The password field is emptied and gets the focus back for the next try, while the typed name
    // stays.
    m_pPassword->clear();
    // The dialog stays disabled, with the wait cursor shown, for as long as CLogOnThrottle::Failed
    // takes to return, so no new try can be entered in the meantime.
    setEnabled(false);
    CLogOnThrottle::Failed();
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    m_pPassword->setFocus();
}
