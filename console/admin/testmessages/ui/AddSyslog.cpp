/*
 * Implements the Add Syslog dialog. The constructor reads the stored address bytes, facility,
 * severity and message and builds the widgets. OnInitDialog fills the combos and the address.
 * OnChangeFields keeps OK enabled only for a complete address and a non-blank message. OnOK saves
 * the choices, builds the line with BuildSyslogMessage from the clock and the local computer name,
 * and sends it with SendSyslogMessage to the port held in one atomic shared by every dialog.
 */
#include "console/admin/testmessages/ui/AddSyslog.h"

#include "Common/ClientSettings.h"
#include "Common/Clock.h"
#include "Common/Format.h"
#include "Common/HostNames.h"
#include "Common/Prompter.h"
#include "console/admin/testmessages/SyslogTestMessage.h"
#include "console/ui/ControlIds.h"
#include "console/ui/OwnControls.h"
#include "platform/hosts/HostModel.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <atomic>

namespace {

const QString FACILITY_VALUE = QStringLiteral("CAddSyslog::m_dwFacility");
const QString SEVERITY_VALUE = QStringLiteral("CAddSyslog::m_dwSeverity");
const QString MESSAGE_VALUE = QStringLiteral("CAddSyslog::m_strMessage");
constexpr std::uint8_t DEFAULT_ADDRESS[4] = {127, 0, 0, 1};

// A process-wide destination port, read by GetPort on each send; SetPort changes it for every open
// and later dialog.
std::atomic<std::uint16_t> g_nPort{SYSLOG_PORT};

// Each address byte is its own profile value numbered 0 to 3; byte 2 is stored as
// CAddSyslog::m_byAddress2.
QString AddressValueName(int nByte)
{
    return Format("CAddSyslog::m_byAddress%d", nByte);
}

QString TrimEnd(const QString& strText)
{
    qsizetype nLength = strText.size();
    while (nLength > 0 && strText[nLength - 1].isSpace())
        --nLength;
    return strText.left(nLength);
}

QString DottedText(const std::array<std::uint8_t, 4>& abyAddress)
{
    return Format("%u.%u.%u.%u", unsigned{abyAddress[0]}, unsigned{abyAddress[1]}, unsigned{abyAddress[2]},
                  unsigned{abyAddress[3]});
}

} // namespace

void CAddSyslog::SetPort(std::uint16_t nPort)
{
    g_nPort = nPort;
}

std::uint16_t CAddSyslog::GetPort()
{
    return g_nPort;
}

CAddSyslog::CAddSyslog(QWidget* pParent) : CBaseDialog(IDD, pParent)
{
    SetResizable(FALSE);
    setObjectName(QStringLiteral("CAddSyslog"));
    setWindowTitle(QStringLiteral("Add Syslog"));
    const CClientSettings& settings = *CClientSettings::GetInstance();
    for (int i = 0; i < 4; ++i)
        m_abyAddress[i] = static_cast<std::uint8_t>(
            std::clamp(settings.GetInt(AddressValueName(i), DEFAULT_ADDRESS[i]), 0, 255));
    // Not range-checked here; these values only pick combo items in OnInitDialog, and OnOK stores
    // whatever the combos then hold.
    m_dwFacility = static_cast<DWORD>(settings.GetInt(FACILITY_VALUE, 1));
    m_dwSeverity = static_cast<DWORD>(settings.GetInt(SEVERITY_VALUE, 6));
    m_strMessage = settings.GetString(MESSAGE_VALUE, QStringLiteral("Enter message here"));

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(QStringLiteral("Send a message to a syslog collector."), this));

    auto* pForm = new QFormLayout;
    m_pAddress = new QLineEdit(this);
    ControlId::Set(m_pAddress, IDC_ADDRESS);
    m_pAddress->setAccessibleName(QStringLiteral("Send to"));
    // Accepts partial input while typing: empty, or one to three digits followed by up to three
    // dot groups of zero to three digits, so "192.168." is allowed. It does not limit a group to
    // 255; GetAddress does that.
    m_pAddress->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral(R"((\d{1,3}(\.\d{0,3}){0,3})?)")), m_pAddress));
    m_pLocal = new QPushButton(QStringLiteral("&Local"), this);
    ControlId::Set(m_pLocal, IDC_LOCAL);
    // Not an auto default, so Enter keeps triggering OK even when Local has focus.
    m_pLocal->setAutoDefault(false);
    auto* pAddressRow = new QHBoxLayout;
    pAddressRow->addWidget(m_pAddress, 1);
    pAddressRow->addWidget(m_pLocal);
    auto* pAddressLabel = new QLabel(QStringLiteral("&Send to:"), this);
    pAddressLabel->setBuddy(m_pAddress);
    pForm->addRow(pAddressLabel, pAddressRow);

    m_pFacility = new COwnComboBox(this);
    ControlId::Set(m_pFacility, IDC_FACILITY);
    pForm->addRow(QStringLiteral("&Facility:"), m_pFacility);
    m_pSeverity = new COwnComboBox(this);
    ControlId::Set(m_pSeverity, IDC_SEVERITY);
    pForm->addRow(QStringLiteral("Se&verity:"), m_pSeverity);
    m_pMessage = new QLineEdit(m_strMessage, this);
    ControlId::Set(m_pMessage, IDC_MESSAGE);
    m_pMessage->setMaxLength(256);
    m_pMessage->setMinimumWidth(320);
    pForm->addRow(QStringLiteral("&Message:"), m_pMessage);
    pLayout->addLayout(pForm);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = pButtons->button(QDialogButtonBox::Ok);
    m_pOk->setDefault(true);
    // OK sends and stays: only Cancel ends the dialog.
    connect(m_pOk, &QPushButton::clicked, this, &CAddSyslog::OnOK);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CAddSyslog::reject);
    pLayout->addWidget(pButtons);

    connect(m_pLocal, &QPushButton::clicked, this, &CAddSyslog::OnLocal);
    connect(m_pAddress, &QLineEdit::textChanged, this, &CAddSyslog::OnChangeFields);
    connect(m_pMessage, &QLineEdit::textChanged, this, &CAddSyslog::OnChangeFields);
}

BOOL CAddSyslog::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    for (const SYSLOG_CODE& facility : SyslogFacilities())
        m_pFacility->AddItem(QString::fromUtf16(facility.pszName), facility.nCode);
    for (const SYSLOG_CODE& severity : SyslogSeverities())
        m_pSeverity->AddItem(QString::fromUtf16(severity.pszName), severity.nCode);
    // The defaults are selected before the stored codes, which then select over them.
    m_pFacility->SelectItemData(1);
    m_pSeverity->SelectItemData(6);
    m_pFacility->SelectItemData(m_dwFacility);
    m_pSeverity->SelectItemData(m_dwSeverity);
    // OnChangeFields runs once more below, so OK's state is set even if this text matches what was
    // already there.
    m_pAddress->setText(DottedText(m_abyAddress));
    OnChangeFields();
    return TRUE;
}

std::optional<std::array<std::uint8_t, 4>> CAddSyslog::GetAddress() const
{
    const QStringList astrParts = m_pAddress->text().split(u'.');
    if (astrParts.size() != 4)
        return std::nullopt;
    std::array<std::uint8_t, 4> abyAddress{};
    for (int i = 0; i < 4; ++i) {
        bool bOk = false;
        const unsigned nByte = astrParts[i].toUInt(&bOk);
        if (!bOk || nByte > 255)
            return std::nullopt;
        abyAddress[i] = static_cast<std::uint8_t>(nByte);
    }
    return abyAddress;
}

void CAddSyslog::OnChangeFields()
{
    // OK needs both a full address and a message that is not just whitespace.
    m_pOk->setEnabled(GetAddress().has_value() && !TrimEnd(m_pMessage->text()).isEmpty());
}

void CAddSyslog::OnLocal()
{
    // The new text fires textChanged, which runs OnChangeFields again to update OK's state.
    m_pAddress->setText(GetLocalIPv4Address());
}

void CAddSyslog::OnOK()
{
    // Checked again even though OK is disabled in the same cases.
    const std::optional<std::array<std::uint8_t, 4>> address = GetAddress();
    m_strMessage = TrimEnd(m_pMessage->text());
    if (!address || m_strMessage.isEmpty())
        return;
    m_abyAddress = *address;
    m_dwFacility = static_cast<DWORD>(m_pFacility->GetSelectedItemData());
    m_dwSeverity = static_cast<DWORD>(m_pSeverity->GetSelectedItemData());
    CClientSettings& settings = *CClientSettings::GetInstance();
    // All choices are saved before sending, so a failed send still keeps them.
    for (int i = 0; i < 4; ++i)
        settings.SetInt(AddressValueName(i), m_abyAddress[i]);
    settings.SetInt(FACILITY_VALUE, static_cast<int>(m_dwFacility));
    settings.SetInt(SEVERITY_VALUE, static_cast<int>(m_dwSeverity));
    settings.SetString(MESSAGE_VALUE, m_strMessage);

    const QByteArray message = BuildSyslogMessage(m_dwFacility, m_dwSeverity, CClock::Get().Now(),
                                                  Hosts::LocalComputerName(), m_strMessage);
    QString strError;
    // Only a failure shows a box; a successful send shows nothing, and the dialog stays open.
    if (!SendSyslogMessage(DottedText(m_abyAddress), GetPort(), message, strError))
        CPrompter::Get().MessageBox(this, strError, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}
