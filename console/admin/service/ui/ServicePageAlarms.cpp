#include "console/admin/service/ui/ServicePageAlarms.h"

#include "console/admin/service/PortText.h"
#include "console/ui/ControlIds.h"
#include "console/ui/UserToggle.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

constexpr int ADDRESS_LIMIT = 128;
constexpr int PORT_LIMIT = 5;

const char16_t* const DATABASE_TEXTS[] = {
    u"Primary database,",
    u"Secondary database,",
    u"Complete database,",
    u"None - do not test for alarms.",
};

} // namespace

CServicePageAlarms::CServicePageAlarms(QWidget* pParent, CRegistry* pProduct)
    : QWidget(pParent), m_settings(pProduct)
{
    setObjectName(QStringLiteral("CServicePageAlarms"));
    setWindowTitle(QStringLiteral("Alarms"));

    auto* pLayout = new QVBoxLayout(this);
    auto* pHelp =
        new QLabel(QStringLiteral("Select when new records are sent to the alarms service to test for "
                                  "alarm conditions. The alarms service must be installed and started."),
                   this);
    pHelp->setWordWrap(true);
    pLayout->addWidget(pHelp);

    auto* pDatabases = new QButtonGroup(this);
    for (DWORD nDatabase = 0; nDatabase < m_apDatabases.size(); ++nDatabase) {
        auto* pButton = new QRadioButton(QString::fromUtf16(DATABASE_TEXTS[nDatabase]), this);
        ControlId::Set(pButton, IDC_PRIMARY + qint32(nDatabase));
        pDatabases->addButton(pButton, int(nDatabase));
        pLayout->addWidget(pButton);
        m_apDatabases[nDatabase] = pButton;
    }

    auto* pService = new QGroupBox(QStringLiteral("Alarms Service"), this);
    auto* pServiceLayout = new QVBoxLayout(pService);
    auto* pForm = new QFormLayout;
    pServiceLayout->addLayout(pForm);
    m_pAddress = new QLineEdit(pService);
    ControlId::Set(m_pAddress, IDC_ADDRESS);
    m_pAddress->setMaxLength(ADDRESS_LIMIT);
    auto* pAddressLabel = new QLabel(QStringLiteral("Address:"), pService);
    pAddressLabel->setBuddy(m_pAddress);
    pForm->addRow(pAddressLabel, m_pAddress);
    auto* pPortRow = new QHBoxLayout;
    m_pPort = new QLineEdit(pService);
    ControlId::Set(m_pPort, IDC_PORT);
    m_pPort->setMaxLength(PORT_LIMIT);
    m_pPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    m_pPort->setMaximumWidth(80);
    pPortRow->addWidget(m_pPort);
    m_pDefaults = new QPushButton(QStringLiteral("Defaults"), pService);
    ControlId::Set(m_pDefaults, IDC_DEFAULTS);
    pPortRow->addWidget(m_pDefaults);
    pPortRow->addStretch();
    auto* pPortLabel = new QLabel(QStringLiteral("Port:"), pService);
    pPortLabel->setBuddy(m_pPort);
    pForm->addRow(pPortLabel, pPortRow);
    m_pPortNote = new QLabel(pService);
    m_pPortNote->setWordWrap(true);
    pServiceLayout->addWidget(m_pPortNote);
    pLayout->addWidget(pService);
    pLayout->addWidget(new QLabel(QStringLiteral("(Changes are applied immediately)"), this));
    pLayout->addStretch();

    ShowStoredDatabase();
    ShowStoredAddress();
    ShowStoredPort();

    // Edits by the user only: showing a stored value writes nothing.
    OnUserToggle(pDatabases, this, [this](int nId) { OnDatabase(DWORD(nId)); });
    connect(m_pAddress, &QLineEdit::textEdited, this, &CServicePageAlarms::OnAddressEdited);
    connect(m_pPort, &QLineEdit::textEdited, this, &CServicePageAlarms::OnPortEdited);
    // A refused port is not kept on the page once the user leaves the field.
    connect(m_pPort, &QLineEdit::editingFinished, this, [this] {
        if (!ParsePortText(m_pPort->text()))
            ShowStoredPort();
    });
    connect(m_pDefaults, &QPushButton::clicked, this, &CServicePageAlarms::OnDefaults);
}

void CServicePageAlarms::OnDatabase(DWORD nDatabase)
{
    if (!m_settings.SetDatabase(nDatabase))
        ShowStoredDatabase();
}

void CServicePageAlarms::OnAddressEdited(const QString& strAddress)
{
    if (!m_settings.SetAddress(strAddress))
        ShowStoredAddress();
}

void CServicePageAlarms::OnPortEdited(const QString& strPort)
{
    if (!ParsePortText(strPort)) {
        m_pPortNote->setText(PortTextRule() +
                             QStringLiteral(" Not saved: the alarms service is still looked for "
                                            "on port ") +
                             m_settings.GetPort() + u'.');
        return;
    }
    m_pPortNote->clear();
    if (!m_settings.SetPort(strPort))
        ShowStoredPort();
}

void CServicePageAlarms::OnDefaults()
{
    m_pAddress->setText(CAlarmsSettings::DEFAULT_ADDRESS);
    m_pPort->setText(CAlarmsSettings::DEFAULT_PORT);
    m_pPortNote->clear();
    if (!m_settings.SetDefaults()) {
        ShowStoredAddress();
        ShowStoredPort();
    }
}

void CServicePageAlarms::ShowStoredDatabase()
{
    const CProgramCheckScope programChecks;
    m_apDatabases.at(m_settings.GetDatabase())->setChecked(true);
}

void CServicePageAlarms::ShowStoredAddress()
{
    m_pAddress->setText(m_settings.GetAddress());
}

void CServicePageAlarms::ShowStoredPort()
{
    m_pPort->setText(m_settings.GetPort());
    m_pPortNote->clear();
}
