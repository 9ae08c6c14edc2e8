/*
 * Builds the Set Targets dialog from the saved user name and targets, an empty password field and
 * a log pane, and sends on OK without closing. The constructor lays out five edits, and each
 * change to any of them re-runs OnChangeFields, which enables OK only when Username, Password and
 * Target 1 each hold a non-blank character. OnOK reads the fields with trailing white space
 * removed and stores all but the password in the client settings. Then, for each agent index, it
 * logs the values and runs SendSetTargets through the one CAgentLink, whose reply time-out is
 * taken from CAgentsView once, at construction.
 */
#include "console/admin/agents/ui/AgentsSetStatus.h"

#include "Common/ClientSettings.h"
#include "Common/Format.h"
#include "console/admin/agents/ui/AgentsView.h"
#include "console/ui/ControlIds.h"
#include "console/ui/LogRichEditCtrl.h"
#include "console/ui/WaitCursor.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Settings keys under which the user name and the three targets are kept between runs; there is no
// key for the password.
const QString USERNAME_VALUE = QStringLiteral("CAgentsSetStatus::m_strUsername");
const QString TARGET1_VALUE = QStringLiteral("CAgentsSetStatus::m_strTarget1");
const QString TARGET2_VALUE = QStringLiteral("CAgentsSetStatus::m_strTarget2");
const QString TARGET3_VALUE = QStringLiteral("CAgentsSetStatus::m_strTarget3");

// Drops only trailing white space and keeps leading spaces: "  bob  " gives "  bob", and an
// all-blank "   " gives an empty string.
QString TrimEnd(const QString& strText)
{
    qsizetype nLength = strText.size();
    while (nLength > 0 && strText[nLength - 1].isSpace())
        --nLength;
    return strText.left(nLength);
}

// True when at least one character is not white space, so a field holding only spaces keeps OK
// disabled.
bool HasNonBlank(const QString& strText)
{
    return !strText.trimmed().isEmpty();
}

} // namespace

CAgentsSetStatus::CAgentsSetStatus(const QStringList& astrAgents, const QStringList& astrAddresses,
                                   const QStringList& astrPorts, QWidget* pParent)
    : CBaseDialog(IDD, pParent), m_astrAgents(astrAgents), m_astrAddresses(astrAddresses),
      m_astrPorts(astrPorts)
{
    setObjectName(QStringLiteral("CAgentsSetStatus"));
    setWindowTitle(QStringLiteral("Windows Agents: Set Targets"));
    const CClientSettings& settings = *CClientSettings::GetInstance();
    m_strUsername = settings.GetString(USERNAME_VALUE);
    m_strTarget1 = settings.GetString(TARGET1_VALUE);
    m_strTarget2 = settings.GetString(TARGET2_VALUE);
    m_strTarget3 = settings.GetString(TARGET3_VALUE);
    // The time-out is read once here, so a later CAgentsView::SetReplyTimeout does not reach a
    // dialog that is already open.
    m_link.SetReplyTimeout(CAgentsView::GetReplyTimeout());

    auto* pLayout = new QVBoxLayout(this);
    auto* pExplain = new QLabel(
        QStringLiteral("The user name and password of an account on the selected agents that may update the "
                       "targets definitions (a text file).\n"
                       "Write each target as address:port, for example 192.168.1.20:7258\n"
                       "or collector.example.com:7258.\n"
                       "* = Input required"),
        this);
    pExplain->setTextFormat(Qt::PlainText);
    pExplain->setWordWrap(true);
    pLayout->addWidget(pExplain);

    auto* pFields = new QGridLayout;
    // Each field gets a label whose & mnemonic focuses its edit through setBuddy, and every text
    // change re-checks whether OK may be enabled.
    const auto addField = [this, pFields](int nRow, const QString& strLabel, qint32 nID,
                                          const QString& strValue) {
        auto* pEdit = new QLineEdit(strValue, this);
        ControlId::Set(pEdit, nID);
        auto* pLabel = new QLabel(strLabel, this);
        pLabel->setBuddy(pEdit);
        pFields->addWidget(pLabel, nRow, 0);
        pFields->addWidget(pEdit, nRow, 1);
        connect(pEdit, &QLineEdit::textChanged, this, &CAgentsSetStatus::OnChangeFields);
        return pEdit;
    };
    m_pUsername = addField(0, QStringLiteral("&Username:  *"), IDC_USERNAME, m_strUsername);
    // The password is never preloaded, so the dialog always opens with OK disabled, even when the
    // user name and Target 1 were restored.
    m_pPassword = addField(1, QStringLiteral("&Password:  *"), IDC_PASSWORD, QString());
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pTarget1 = addField(2, QStringLiteral("Target &1:  *"), IDC_TARGET1, m_strTarget1);
    m_pTarget2 = addField(3, QStringLiteral("Target &2:"), IDC_TARGET2, m_strTarget2);
    m_pTarget3 = addField(4, QStringLiteral("Target &3:"), IDC_TARGET3, m_strTarget3);
    pFields->setColumnStretch(1, 1);
    pLayout->addLayout(pFields);

    m_pLog = new CLogRichEditCtrl(this);
    ControlId::Set(m_pLog, IDC_LOG);
    m_pLog->setMinimumHeight(200);
    m_pLog->setMinimumWidth(560);
    pLayout->addWidget(m_pLog);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = pButtons->button(QDialogButtonBox::Ok);
    m_pOk->setDefault(true);
    // OK sends and stays: only Cancel ends the dialog.
    connect(m_pOk, &QPushButton::clicked, this, &CAgentsSetStatus::OnOK);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CAgentsSetStatus::reject);
    pLayout->addWidget(pButtons);

    HideSizeGrip();
    DisableVerticalResize();
}

CAgentsSetStatus::~CAgentsSetStatus()
{
    // Overwrites the kept password's characters with nulls when the dialog is destroyed.
    m_strPassword.fill(QChar(u'\0'));
}

BOOL CAgentsSetStatus::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    m_pLog->InitFormats();
    m_pLog->AddText(LOG_INFO,
                    QStringLiteral("Enter the Username, Password and at least one Target, then press 'OK'."),
                    false);
    m_pLog->AddText(LOG_SEPARATOR, QString(), false);
    m_pLog->AddText(LOG_WARNING, QStringLiteral("Changes are recorded in the remote agent event logs"),
                    false);
    // Sets OK's first state from the restored fields; because the password starts empty, OK starts
    // disabled.
    OnChangeFields();
    return TRUE;
}

QLineEdit* CAgentsSetStatus::GetEdit(qint32 nID) const
{
    return qobject_cast<QLineEdit*>(ControlId::Find(this, nID));
}

void CAgentsSetStatus::ReadFields()
{
    m_strUsername = TrimEnd(m_pUsername->text());
    m_strPassword = TrimEnd(m_pPassword->text());
    m_strTarget1 = TrimEnd(m_pTarget1->text());
    m_strTarget2 = TrimEnd(m_pTarget2->text());
    m_strTarget3 = TrimEnd(m_pTarget3->text());
}

void CAgentsSetStatus::OnChangeFields()
{
    m_pOk->setEnabled(HasNonBlank(m_pUsername->text()) && HasNonBlank(m_pPassword->text()) &&
                      HasNonBlank(m_pTarget1->text()));
}

void CAgentsSetStatus::OnOK()
{
    // A call while OK is disabled (a required field is blank) sends nothing and leaves
    // m_bOkPressed false.
    if (!m_pOk->isEnabled())
        return;
    const CWaitCursor wait;
    // Set before any send, so the view refreshes the agents afterwards even if every exchange
    // fails.
    m_bOkPressed = true;
    ReadFields();
    // The profile is written before the sends, so the values are kept even if the user then
    // cancels; the password is left out.
    CClientSettings& settings = *CClientSettings::GetInstance();
    settings.SetString(USERNAME_VALUE, m_strUsername);
    settings.SetString(TARGET1_VALUE, m_strTarget1);
    settings.SetString(TARGET2_VALUE, m_strTarget2);
    settings.SetString(TARGET3_VALUE, m_strTarget3);

    // Each step shows as it happens, the newest line in view: every exchange blocks the dialog.
    m_pLog->m_bRedrawNow = TRUE;
    const auto log = [this](LogType nType, const QString& strText) {
        m_pLog->AddText(nType, strText, false);
        m_pLog->verticalScrollBar()->setValue(m_pLog->verticalScrollBar()->maximum());
    };
    for (qsizetype i = 0; i < m_astrAgents.size(); ++i) {
        // value() yields an empty string past the list's end, so a shorter address or port list
        // gives an empty address or port instead of a read out of range.
        const QString strAddress = m_astrAddresses.value(i);
        const QString strPort = m_astrPorts.value(i);
        log(LOG_SEPARATOR, QString());
        log(LOG_INFO, Format("%s: %s:%s", m_astrAgents[i], strAddress, strPort));
        log(LOG_INFO, QStringLiteral("Username ..: ") + m_strUsername);
        log(LOG_INFO, QStringLiteral("Password ..: ############"));
        log(LOG_INFO, QStringLiteral("Target 1 ..: ") + m_strTarget1);
        log(LOG_INFO, QStringLiteral("Target 2 ..: ") + m_strTarget2);
        log(LOG_INFO, QStringLiteral("Target 3 ..: ") + m_strTarget3);
        log(LOG_INFO, QStringLiteral("Starting"));
        QString strResult;
        const BOOL bResult = SendSetTargets(strAddress, strPort, strResult);
        // The agent's text or the error is logged as an error line when the exchange returned
        // FALSE.
        log(bResult ? LOG_INFO : LOG_ERROR, strResult);
    }
    m_pLog->m_bRedrawNow = FALSE;
}

BOOL CAgentsSetStatus::SendSetTargets(const QString& strAddress, const QString& strPort, QString& strResult)
{
    // Copies the fields into the request, and after the exchange overwrites this copy's password
    // with nulls, whatever the result.
    AGENT_TARGETS targets;
    targets.strUserName = m_strUsername;
    targets.strPassword = m_strPassword;
    targets.strTarget1 = m_strTarget1;
    targets.strTarget2 = m_strTarget2;
    targets.strTarget3 = m_strTarget3;
    const BOOL bResult = m_link.SendSetTargets(strAddress, strPort, targets, strResult);
    targets.strPassword.fill(QChar(u'\0'));
    return bResult;
}
