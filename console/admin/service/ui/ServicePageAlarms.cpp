/*
 * Builds the Alarms page: four radio buttons for the database whose records go to the alarms
 * service, then an address field and a port field, each with a hidden note below it, and a
 * Defaults button. Each edit by the user goes straight to CAlarmsSettings. A database choice goes
 * through SetDatabase and a text through EditAddress or EditPort, which report whether the store
 * write failed and why a text was refused. A failed write shows the stored value again, while a
 * refusal only shows the note. Construction, Defaults and leaving a field all end in
 * ShowStoredAddress and ShowStoredPort.
 */
#include "console/admin/service/ui/ServicePageAlarms.h"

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
#include <QVBoxLayout>

namespace {

// Indexed by database number, in the order of the IDC_PRIMARY offsets and of the button group ids.
// Its four entries match the size of m_apDatabases, which the loop uses as its bound.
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
    // Button n gets control id IDC_PRIMARY + n and group id n, so the id the group reports is the
    // database number that OnDatabase receives. Example: the third button has control id 1040 and
    // group id 2.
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
    // No length limit and no validator on the fields: both would refuse a key without a word.
    // The settings judge each text, and a note under the field says what was refused.
    auto newNote = [pService] {
        auto* pNote = new QLabel(pService);
        pNote->setWordWrap(true);
        pNote->hide();
        return pNote;
    };
    auto* pAddressColumn = new QVBoxLayout;
    m_pAddress = new QLineEdit(pService);
    ControlId::Set(m_pAddress, IDC_ADDRESS);
    pAddressColumn->addWidget(m_pAddress);
    m_pAddressNote = newNote();
    pAddressColumn->addWidget(m_pAddressNote);
    auto* pAddressLabel = new QLabel(QStringLiteral("Address:"), pService);
    pAddressLabel->setBuddy(m_pAddress);
    pForm->addRow(pAddressLabel, pAddressColumn);
    auto* pPortColumn = new QVBoxLayout;
    auto* pPortRow = new QHBoxLayout;
    m_pPort = new QLineEdit(pService);
    ControlId::Set(m_pPort, IDC_PORT);
    m_pPort->setMaximumWidth(80);
    pPortRow->addWidget(m_pPort);
    m_pDefaults = new QPushButton(QStringLiteral("Defaults"), pService);
    ControlId::Set(m_pDefaults, IDC_DEFAULTS);
    pPortRow->addWidget(m_pDefaults);
    pPortRow->addStretch();
    pPortColumn->addLayout(pPortRow);
    m_pPortNote = newNote();
    pPortColumn->addWidget(m_pPortNote);
    auto* pPortLabel = new QLabel(QStringLiteral("Port:"), pService);
    pPortLabel->setBuddy(m_pPort);
    pForm->addRow(pPortLabel, pPortColumn);
    pLayout->addWidget(pService);
    pLayout->addWidget(new QLabel(QStringLiteral("(Changes are applied immediately)"), this));
    pLayout->addStretch();

    // The stored values are shown before any handler is connected below.
    ShowStoredDatabase();
    ShowStoredAddress();
    ShowStoredPort();

    // Edits by the user only: showing a stored value writes nothing.
    OnUserToggle(pDatabases, this, [this](int nId) { OnDatabase(DWORD(nId)); });
    // textEdited fires only for the user's typing, not for setText in ShowStored. Showing a stored
    // value therefore never calls EditAddress or EditPort.
    connect(m_pAddress, &QLineEdit::textEdited, this, &CServicePageAlarms::OnAddressEdited);
    connect(m_pPort, &QLineEdit::textEdited, this, &CServicePageAlarms::OnPortEdited);
    // A refused text is not kept on the page once the user leaves the field; what was taken
    // ends the typing.
    connect(m_pAddress, &QLineEdit::editingFinished, this, &CServicePageAlarms::ShowStoredAddress);
    connect(m_pPort, &QLineEdit::editingFinished, this, &CServicePageAlarms::ShowStoredPort);
    connect(m_pDefaults, &QPushButton::clicked, this, &CServicePageAlarms::OnDefaults);
}

CServicePageAlarms::~CServicePageAlarms()
{
    // A field with the focus ends its editing while the window goes, after the settings have gone.
    m_pAddress->disconnect(this);
    m_pPort->disconnect(this);
}

void CServicePageAlarms::OnDatabase(DWORD nDatabase)
{
    // If the write is refused, the radio choice goes back to the stored database.
    if (!m_settings.SetDatabase(nDatabase))
        ShowStoredDatabase();
}

void CServicePageAlarms::OnAddressEdited(const QString& strAddress)
{
    const ALARMS_FIELD_EDIT edit = m_settings.EditAddress(strAddress);
    // If the write failed, the field gets the stored text back and its note is cleared. Otherwise
    // the typed text stays, and the reason for a refusal is shown; an empty reason hides the note.
    if (edit.bStoreFailed)
        ShowStoredAddress();
    else
        ShowNote(m_pAddress, m_pAddressNote, edit.strRefusal);
}

void CServicePageAlarms::OnPortEdited(const QString& strPort)
{
    const ALARMS_FIELD_EDIT edit = m_settings.EditPort(strPort);
    if (edit.bStoreFailed)
        ShowStoredPort();
    else
        ShowNote(m_pPort, m_pPortNote, edit.strRefusal);
}

void CServicePageAlarms::OnDefaults()
{
    // SetDefaults changes no field by itself, so both stored values are shown afterwards.
    // ShowStored also clears any note left over from a refusal.
    m_settings.SetDefaults();
    ShowStoredAddress();
    ShowStoredPort();
}

void CServicePageAlarms::ShowNote(QLineEdit* pEdit, QLabel* pNote, const QString& strNote)
{
    pNote->setText(strNote);
    pNote->setVisible(!strNote.isEmpty());
    // A screen reader reads it with the field.
    pEdit->setAccessibleDescription(strNote);
}

void CServicePageAlarms::ShowStoredDatabase()
{
    const CProgramCheckScope programChecks;
    // The stored database picks the button by index. std::array::at throws std::out_of_range for
    // an index of 4 or more. The check is made inside a CProgramCheckScope, in the same way as in
    // the other pages.
    m_apDatabases.at(m_settings.GetDatabase())->setChecked(true);
}

void CServicePageAlarms::ShowStoredAddress()
{
    ShowStored(m_pAddress, m_pAddressNote, m_settings.GetAddress());
    // Runs after the field has been reset, each time the stored address is shown.
    m_settings.AddressShown();
}

void CServicePageAlarms::ShowStoredPort()
{
    ShowStored(m_pPort, m_pPortNote, m_settings.GetPort());
    m_settings.PortShown();
}

void CServicePageAlarms::ShowStored(QLineEdit* pEdit, QLabel* pNote, const QString& strStored)
{
    // The same text again would move the cursor and forget the field's undo steps.
    if (pEdit->text() != strStored)
        pEdit->setText(strStored);
    // The note is cleared too, because a stored value being shown has nothing refused to report.
    ShowNote(pEdit, pNote, {});
}
