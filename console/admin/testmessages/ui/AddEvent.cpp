/*
 * Implements the Add Event dialog. The constructor reads the stored type and message and builds
 * the widgets. OnInitDialog fills the two combo boxes and sets OK's starting state. OnOK saves the
 * choices and writes the events through WriteTestEvent, pausing between them. The pause function
 * lives in one static slot shared by every dialog, so SetPause affects all of them until it is set
 * again.
 */
#include "console/admin/testmessages/ui/AddEvent.h"

#include "Common/ClientSettings.h"
#include "Common/DateTimeFormat.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "console/admin/testmessages/TestEvents.h"
#include "console/ui/ControlIds.h"
#include "console/ui/OwnControls.h"
#include "console/ui/WaitCursor.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Profile value names, read in the constructor and written by OnOK.
const QString EVENT_TYPE_VALUE = QStringLiteral("CAddEvent::m_nEventType");
const QString MESSAGE_VALUE = QStringLiteral("CAddEvent::m_strMessage");
const QString DEFAULT_MESSAGE = QStringLiteral("Enter message here");

struct COMBO_ITEM
{
    const char16_t* pszText;
    quintptr nData;
};
// Item data is the byte count passed to WriteTestEvent; the text only shows it with thousands
// separators.
const COMBO_ITEM DATA_ITEMS[] = {{u"0", 0},        {u"10", 10},        {u"100", 100},
                                 {u"1,000", 1000}, {u"10,000", 10000}, {u"100,000", 100000}};
// Item data is how many events one OK writes.
const COMBO_ITEM REPEAT_ITEMS[] = {{u"1", 1}, {u"10", 10}};
const char16_t* const TYPE_TEXTS[6] = {u"Success", u"Information",   u"Warning",
                                       u"&Error",  u"Audit success", u"Audit failure"};

constexpr int PAUSE_BETWEEN_MS = 10;
constexpr int PAUSE_AFTER_MS = 500;

// A function-local static, created on first use and shared by every CAddEvent.
CAddEvent::PAUSE& PauseSlot()
{
    static CAddEvent::PAUSE s_pause;
    return s_pause;
}

void Pause(int nMilliseconds)
{
    // An empty function falls back to real sleeping, so SetPause with an empty PAUSE restores the
    // normal wait; the sleep blocks the calling thread.
    if (PauseSlot())
        PauseSlot()(nMilliseconds);
    else
        QThread::msleep(static_cast<unsigned long>(nMilliseconds));
}

// Removes trailing whitespace only: "  hi  " becomes "  hi", and text made only of spaces becomes
// empty.
QString TrimEnd(const QString& strText)
{
    qsizetype nLength = strText.size();
    while (nLength > 0 && strText[nLength - 1].isSpace())
        --nLength;
    return strText.left(nLength);
}

} // namespace

void CAddEvent::SetPause(PAUSE pause)
{
    PauseSlot() = std::move(pause);
}

CAddEvent::CAddEvent(QWidget* pParent) : CBaseDialog(IDD, pParent)
{
    SetResizable(FALSE);
    setObjectName(QStringLiteral("CAddEvent"));
    setWindowTitle(QStringLiteral("Add Event"));
    const CClientSettings& settings = *CClientSettings::GetInstance();
    // Clamped to 0..5 because it indexes both m_apTypes and TEST_EVENT_TYPES; a stored 9 selects
    // Audit failure.
    m_nEventType = std::clamp(settings.GetInt(EVENT_TYPE_VALUE, 0), 0, 5);
    m_strMessage = settings.GetString(MESSAGE_VALUE, DEFAULT_MESSAGE);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(
        new QLabel(QStringLiteral("Send a message to the local Application event log."), this));

    auto* pTypes = new QGroupBox(QStringLiteral("Event Type"), this);
    auto* pTypesLayout = new QVBoxLayout(pTypes);
    auto* pGroup = new QButtonGroup(this);
    for (int i = 0; i < 6; ++i) {
        auto* pButton = new QRadioButton(QString::fromUtf16(TYPE_TEXTS[i]), pTypes);
        ControlId::Set(pButton, TYPE_BUTTON_IDS[i]);
        // The group id equals i, which is also the index into TEST_EVENT_TYPES and
        // TYPE_BUTTON_IDS.
        pGroup->addButton(pButton, i);
        pTypesLayout->addWidget(pButton);
        m_apTypes.append(pButton);
    }
    m_apTypes[m_nEventType]->setChecked(true);
    pLayout->addWidget(pTypes);

    auto* pForm = new QFormLayout;
    m_pMessage = new QLineEdit(m_strMessage, this);
    ControlId::Set(m_pMessage, IDC_MESSAGE);
    m_pMessage->setMaxLength(255);
    m_pMessage->setMinimumWidth(320);
    pForm->addRow(QStringLiteral("&Message:"), m_pMessage);
    m_pData = new COwnComboBox(this);
    ControlId::Set(m_pData, IDC_DATA);
    pForm->addRow(QStringLiteral("&Data (bytes):"), m_pData);
    m_pRepeat = new COwnComboBox(this);
    ControlId::Set(m_pRepeat, IDC_REPEAT);
    pForm->addRow(QStringLiteral("&Repeat:"), m_pRepeat);
    pLayout->addLayout(pForm);
    // What OK wrote: the entries go to a log that this window does not show.
    m_pResult = new QLabel(this);
    ControlId::Set(m_pResult, IDC_RESULT);
    m_pResult->setTextFormat(Qt::PlainText);
    m_pResult->setWordWrap(true);
    m_pResult->hide();
    pLayout->addWidget(m_pResult);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = pButtons->button(QDialogButtonBox::Ok);
    m_pOk->setDefault(true);
    // OK writes and stays: only Cancel ends the dialog.
    connect(m_pOk, &QPushButton::clicked, this, &CAddEvent::OnOK);
    // Only the rejected signal is connected and accepted is not, so OK never closes the dialog.
    connect(pButtons, &QDialogButtonBox::rejected, this, &CAddEvent::reject);
    pLayout->addWidget(pButtons);
    connect(m_pMessage, &QLineEdit::textChanged, this, &CAddEvent::OnChangeMessage);
}

BOOL CAddEvent::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    // The combos are filled here, not in the constructor; the first item of each, 0 bytes and 1
    // event, is selected every time the dialog opens.
    for (const COMBO_ITEM& item : DATA_ITEMS)
        m_pData->AddItem(QString::fromUtf16(item.pszText), item.nData);
    for (const COMBO_ITEM& item : REPEAT_ITEMS)
        m_pRepeat->AddItem(QString::fromUtf16(item.pszText), item.nData);
    m_pData->setCurrentIndex(0);
    m_pRepeat->setCurrentIndex(0);
    // Sets OK's starting state from the stored message.
    OnChangeMessage();
    return TRUE;
}

void CAddEvent::OnChangeMessage()
{
    // OK is enabled only while the message has something besides trailing whitespace.
    m_pOk->setEnabled(!TrimEnd(m_pMessage->text()).isEmpty());
}

void CAddEvent::OnOK()
{
    // Trimmed before the check, so the saved and written message never ends in whitespace.
    m_strMessage = TrimEnd(m_pMessage->text());
    if (m_strMessage.isEmpty())
        return;
    // The checked button's index becomes the type; if none is checked, the previous type stays.
    for (int i = 0; i < m_apTypes.size(); ++i) {
        if (m_apTypes[i]->isChecked())
            m_nEventType = i;
    }
    // The wait cursor lasts until OnOK returns, on the failure path too.
    const CWaitCursor wait;
    CClientSettings& settings = *CClientSettings::GetInstance();
    // Saved before writing, so the choices are kept even when the first write fails.
    settings.SetInt(EVENT_TYPE_VALUE, m_nEventType);
    settings.SetString(MESSAGE_VALUE, m_strMessage);

    const auto nBytes = static_cast<DWORD>(m_pData->GetSelectedItemData());
    const auto nRepeat = static_cast<int>(m_pRepeat->GetSelectedItemData());
    int nWritten = 0;
    // Said whether or not all of them went in: a failure's box names only the failure.
    const auto sayWritten = [&] {
        // m_nWritten grows only by this OK's entries, and nothing is shown when none went in.
        // Example: repeat 10 with the fourth write failing adds 3 and says "3 entries written"
        // before the error box.
        m_nWritten += nWritten;
        if (nWritten == 0)
            return;
        m_pResult->setText(Format("%d %s written to the Application log at %s.", nWritten,
                                  QString::fromLatin1(nWritten == 1 ? "entry" : "entries"),
                                  CDateTimeFormat::GetNow()));
        m_pResult->show();
    };
    // Cleared before writing, so text from an earlier OK is not left behind if this run writes
    // nothing.
    m_pResult->clear();
    for (int i = 0; i < nRepeat; ++i) {
        QString strError;
        if (!WriteTestEvent(TEST_EVENT_TYPES[m_nEventType], m_strMessage, nBytes, strError)) {
            sayWritten();
            CPrompter::Get().MessageBox(this, strError, QStringLiteral("Adding Event"), MB_OK | MB_ICONERROR);
            return;
        }
        ++nWritten;
        // Spaced out as a real source would write them.
        Pause(PAUSE_BETWEEN_MS);
    }
    // The longer pause only follows a run that wrote every event; a failed run returns without it.
    Pause(PAUSE_AFTER_MS);
    sayWritten();
}
