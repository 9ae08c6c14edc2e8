/*
 * Builds five small settings dialogs for the Event Log Manager and a digits-only spin box that two
 * of them share. Each dialog lays out its controls in code and starts from values kept in the
 * client settings where it keeps any. In accept it reads its controls into public members and
 * writes what it remembers back to the settings. Only then does it call the base accept, so the
 * caller reads those members once exec returns Accepted. Audit switches, retention option,
 * retention days and backup format are remembered between openings; the maximum size starts at a
 * fixed value and Crash on Audit Fail always starts at OFF. Turning the chosen controls into the
 * values written to the logs is done by AuditOptions, MaxSizeKB and RetentionValue.
 */
#include "console/eventlogs/ui/EventLogSettingsDlgs.h"

#include "Common/ClientSettings.h"
#include "Common/Format.h"
#include "Common/StringEx.h"
#include "console/ui/ControlIds.h"
#include "console/ui/UserToggle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace EventLogSettings;

namespace {

// OK and Cancel below the dialog's controls; OK is the default button.
QPushButton* AddOkCancel(CBaseDialog* pDlg, QBoxLayout* pLayout)
{
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, pDlg);
    QPushButton* pOk = pButtons->button(QDialogButtonBox::Ok);
    // OK is the default button, so Enter accepts the dialog.
    pOk->setDefault(true);
    // QDialog::accept is virtual, so this connection reaches each dialog's own accept, where its
    // values are read and saved.
    QObject::connect(pButtons, &QDialogButtonBox::accepted, pDlg, &QDialog::accept);
    QObject::connect(pButtons, &QDialogButtonBox::rejected, pDlg, &QDialog::reject);
    pLayout->addWidget(pButtons);
    return pOk;
}

// The dialogs keep no rectangle of their own: they open over the manager at their own size.
void SetUpSmallDialog(CBaseDialog* pDlg, const char* pObjectName, const QString& strCaption)
{
    pDlg->setObjectName(QLatin1String(pObjectName));
    pDlg->setWindowTitle(strCaption);
}

// Plain text so nothing in the string is taken as markup; the minimum width, 360 pixels unless
// given, is where the wrapped lines break.
QLabel* WrappedText(const QString& strText, QWidget* pParent, int nWidth = 360)
{
    auto* pLabel = new QLabel(strText, pParent);
    pLabel->setWordWrap(true);
    pLabel->setMinimumWidth(nWidth);
    pLabel->setTextFormat(Qt::PlainText);
    return pLabel;
}

QString AuditValueName(const char* pWhat, int nRow)
{
    // Settings key of one audit row, numbered from 1: pWhat "m_bCheck" with nRow 0 gives
    // "CAuditSettings::m_bCheck1".
    return Format("CAuditSettings::%s%d", QString::fromLatin1(pWhat), nRow + 1);
}

} // namespace

// ---- CSpinEdit --------------------------------------------------------------------------------

CSpinEdit::CSpinEdit(int nMin, int nMax, int nStep, int nMaxLength, bool bGrouped, QWidget* pParent)
    : QAbstractSpinBox(pParent), m_nMin(nMin), m_nMax(nMax), m_nStep(nStep), m_bGrouped(bGrouped)
{
    // Caps how many characters can be typed: 9 for the grouped size box, 3 for the days box.
    lineEdit()->setMaxLength(nMaxLength);
    setAccelerated(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

quint32 CSpinEdit::Number() const
{
    quint64 nValue = 0;
    // Every digit is read and anything else skipped, so grouping commas drop out: "4,194,240"
    // gives 4194240, and empty text gives 0.
    for (const QChar ch : text()) {
        if (ch >= u'0' && ch <= u'9')
            nValue = std::min<quint64>(nValue * 10 + quint64(ch.unicode() - u'0'), 0xFFFFFFFFULL);
    }
    return quint32(nValue);
}

void CSpinEdit::SetNumber(quint32 nValue)
{
    if (!m_bGrouped) {
        lineEdit()->setText(QString::number(nValue));
        return;
    }
    // A grouped box gets its text from CStringEx::FormatInt instead of the plain number.
    CStringEx strText;
    strText.FormatInt(nValue);
    lineEdit()->setText(strText);
}

void CSpinEdit::stepBy(int nSteps)
{
    // The current number is first pulled into range, then moved by whole steps in 64-bit
    // arithmetic so a large step count cannot wrap, and clamped again. With a step of 64 and both
    // values in range, a typed 100 steps up to 164, so values do not snap to multiples of the
    // step.
    const qint64 nNext =
        qint64(std::clamp<quint32>(Number(), quint32(m_nMin), quint32(m_nMax))) + qint64(nSteps) * m_nStep;
    SetNumber(quint32(std::clamp<qint64>(nNext, m_nMin, m_nMax)));
}

QAbstractSpinBox::StepEnabled CSpinEdit::stepEnabled() const
{
    // Judged from the digits as typed: up stays on below the maximum and down above the minimum,
    // so an empty box, read as 0, can always step up.
    const quint32 nValue = Number();
    StepEnabled enabled = StepNone;
    if (nValue < quint32(m_nMax))
        enabled |= StepUpEnabled;
    if (nValue > quint32(m_nMin))
        enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State CSpinEdit::validate(QString& strInput, int&) const
{
    for (const QChar ch : strInput) {
        // Any character but a digit, or a comma in a grouped box, is refused as it is typed;
        // everything else, empty text included, is Acceptable, so the range is not checked here.
        if (!(ch >= u'0' && ch <= u'9') && !(m_bGrouped && ch == u','))
            return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}

// ---- CAuditSettings ---------------------------------------------------------------------------

CAuditSettings::CAuditSettings(QWidget* pParent) : CBaseDialog(IDD, pParent)
{
    SetResizable(FALSE);
    SetGeometryKept(FALSE);
    SetUpSmallDialog(this, "CAuditSettings", QStringLiteral("Audit Policy"));

    const CClientSettings& settings = *CClientSettings::GetInstance();
    // Each switch starts from what was last accepted; with nothing stored, every box starts
    // unchecked.
    m_bEnable = settings.GetBool(QStringLiteral("CAuditSettings::m_bEnable"), FALSE);
    for (int i = 0; i < AUDIT_ROW_COUNT; ++i) {
        AUDIT_SWITCHES& row = m_rows[size_t(i)];
        row.bCheck = settings.GetBool(AuditValueName("m_bCheck", i), FALSE) != FALSE;
        row.bSuccess = settings.GetBool(AuditValueName("m_bCheckSuccess", i), FALSE) != FALSE;
        row.bFailure = settings.GetBool(AuditValueName("m_bCheckFailure", i), FALSE) != FALSE;
    }

    auto* pLayout = new QVBoxLayout(this);
    m_pEnable = new QCheckBox(QStringLiteral("Enable Auditing"), this);
    ControlId::Set(m_pEnable, IDC_ENABLE);
    pLayout->addWidget(m_pEnable);

    auto* pGroup = new QGroupBox(QStringLiteral("Policy Settings"), this);
    auto* pGrid = new QGridLayout(pGroup);
    pGrid->setHorizontalSpacing(16);
    // Grid row i holds that row's checkbox, its Success and Failure boxes and an Unchanged label,
    // each tagged with its ID from AUDIT_ROWS.
    for (int i = 0; i < AUDIT_ROW_COUNT; ++i) {
        const AUDIT_ROW& row = AUDIT_ROWS[i];
        QCheckBox*& pCheck = m_apCheck[size_t(i)];
        pCheck = new QCheckBox(QString::fromUtf16(row.pszText), pGroup);
        ControlId::Set(pCheck, row.nCheckId);
        QCheckBox*& pSuccess = m_apSuccess[size_t(i)];
        pSuccess = new QCheckBox(QStringLiteral("Success"), pGroup);
        // The two boxes in every row share the same visible text, so the row name goes into their
        // accessible names to tell them apart.
        pSuccess->setAccessibleName(QString::fromUtf16(row.pszText) + QStringLiteral(" Success"));
        ControlId::Set(pSuccess, row.nSuccessId);
        QCheckBox*& pFailure = m_apFailure[size_t(i)];
        pFailure = new QCheckBox(QStringLiteral("Failure"), pGroup);
        pFailure->setAccessibleName(QString::fromUtf16(row.pszText) + QStringLiteral(" Failure"));
        ControlId::Set(pFailure, row.nFailureId);
        QLabel*& pUnchanged = m_apUnchanged[size_t(i)];
        pUnchanged = new QLabel(QStringLiteral("Unchanged"), pGroup);
        ControlId::Set(pUnchanged, row.nLabelId);
        pGrid->addWidget(pCheck, i, 0);
        pGrid->addWidget(pSuccess, i, 1);
        pGrid->addWidget(pFailure, i, 2);
        pGrid->addWidget(pUnchanged, i, 3);
        // All three boxes of the row rerun UpdateControls through OnUserToggle, as does Enable
        // Auditing below.
        for (QCheckBox* pBox : {pCheck, pSuccess, pFailure})
            OnUserToggle(pBox, this, [this](bool) { UpdateControls(); });
    }
    OnUserToggle(m_pEnable, this, [this](bool) { UpdateControls(); });
    pLayout->addWidget(pGroup);
    pLayout->addWidget(new QLabel(QStringLiteral("Note: Unchecked policies are not changed."), this));
    m_pOk = AddOkCancel(this, pLayout);
}

QCheckBox* CAuditSettings::GetCheckBox(qint32 nID) const
{
    if (nID == IDC_ENABLE)
        return m_pEnable;
    for (int i = 0; i < AUDIT_ROW_COUNT; ++i) {
        // Searches Enable Auditing and the three boxes of each row by control ID; the Unchanged
        // labels are not searched, and an ID matching none gives null.
        for (QCheckBox* pBox : {m_apCheck[size_t(i)], m_apSuccess[size_t(i)], m_apFailure[size_t(i)]}) {
            if (ControlId::Get(pBox) == nID)
                return pBox;
        }
    }
    return nullptr;
}

BOOL CAuditSettings::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    {
        // The boxes are set from the loaded values inside CProgramCheckScope; UpdateControls then
        // runs once for the final state.
        const CProgramCheckScope programChecks;
        m_pEnable->setChecked(m_bEnable);
        for (int i = 0; i < AUDIT_ROW_COUNT; ++i) {
            m_apCheck[size_t(i)]->setChecked(m_rows[size_t(i)].bCheck);
            m_apSuccess[size_t(i)]->setChecked(m_rows[size_t(i)].bSuccess);
            m_apFailure[size_t(i)]->setChecked(m_rows[size_t(i)].bFailure);
        }
    }
    UpdateControls();
    return TRUE;
}

void CAuditSettings::UpdateControls()
{
    for (int i = 0; i < AUDIT_ROW_COUNT; ++i) {
        const bool bCheck = m_apCheck[size_t(i)]->isChecked();
        m_apSuccess[size_t(i)]->setEnabled(bCheck);
        m_apFailure[size_t(i)]->setEnabled(bCheck);
        // A row's Success and Failure boxes are usable only while its checkbox is on; otherwise
        // the Unchanged label is enabled in their place. Enable Auditing does not gate the rows,
        // and OK stays enabled.
        m_apUnchanged[size_t(i)]->setEnabled(!bCheck);
    }
    m_pOk->setEnabled(true);
}

void CAuditSettings::accept()
{
    m_bEnable = m_pEnable->isChecked() ? TRUE : FALSE;
    CClientSettings& settings = *CClientSettings::GetInstance();
    settings.SetBool(QStringLiteral("CAuditSettings::m_bEnable"), m_bEnable);
    for (int i = 0; i < AUDIT_ROW_COUNT; ++i) {
        AUDIT_SWITCHES& row = m_rows[size_t(i)];
        // Boxes are read in their current state, disabled ones included, so a row's Success and
        // Failure are saved even while its checkbox is off.
        row.bCheck = m_apCheck[size_t(i)]->isChecked();
        row.bSuccess = m_apSuccess[size_t(i)]->isChecked();
        row.bFailure = m_apFailure[size_t(i)]->isChecked();
        settings.SetBool(AuditValueName("m_bCheck", i), row.bCheck ? TRUE : FALSE);
        settings.SetBool(AuditValueName("m_bCheckSuccess", i), row.bSuccess ? TRUE : FALSE);
        settings.SetBool(AuditValueName("m_bCheckFailure", i), row.bFailure ? TRUE : FALSE);
    }
    // Derived only after every row has been read from the boxes; these options are what the view
    // passes to SetAuditPolicy.
    m_adwOptions = AuditOptions(m_rows);
    CBaseDialog::accept();
}

// ---- CEventLogMaxSizeDlg ----------------------------------------------------------------------

CEventLogMaxSizeDlg::CEventLogMaxSizeDlg(QWidget* pParent) : CBaseDialog(IDD, pParent)
{
    SetResizable(FALSE);
    SetGeometryKept(FALSE);
    SetUpSmallDialog(this, "CEventLogMaxSizeDlg", QStringLiteral("Maximum Size"));

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(
        WrappedText(QStringLiteral("The valid size is from 64K to 4,194,240K in 64K increments. "
                                   "The size will be adjusted automatically."),
                    this));
    pLayout->addWidget(WrappedText(
        QStringLiteral("If the logfile is full you must the log file by clicking 'Clear Logfile'."), this));

    auto* pRow = new QHBoxLayout;
    auto* pLabel = new QLabel(QStringLiteral("Maximum log size:"), this);
    // Seven digits and two separators hold the largest size.
    m_pSize = new CSpinEdit(int(MIN_SIZE_KB), int(MAX_SIZE_KB), int(SIZE_STEP_KB), 9, true, this);
    ControlId::Set(m_pSize, IDC_SIZE);
    m_pSize->setAccessibleName(QStringLiteral("Maximum log size"));
    // Starts at START_SIZE_KB on every opening; the size is not remembered.
    m_pSize->SetNumber(START_SIZE_KB);
    // Wide enough for the largest grouped size in the box's own font, plus a 48-pixel margin.
    m_pSize->setMinimumWidth(m_pSize->fontMetrics().horizontalAdvance(QStringLiteral("4,194,240")) + 48);
    pLabel->setBuddy(m_pSize);
    pRow->addWidget(pLabel);
    pRow->addWidget(m_pSize);
    pRow->addWidget(new QLabel(QStringLiteral("KB"), this));
    pRow->addStretch();
    pLayout->addLayout(pRow);
    m_pOk = AddOkCancel(this, pLayout);
}

void CEventLogMaxSizeDlg::accept()
{
    // MaxSizeKB gets the typed text, commas and all, and its result is what the view passes to
    // SetMaxSize.
    m_nSizeKB = MaxSizeKB(m_pSize->text());
    CBaseDialog::accept();
}

// ---- CEventLogRetention -----------------------------------------------------------------------

CEventLogRetention::CEventLogRetention(QWidget* pParent) : CBaseDialog(IDD, pParent)
{
    SetResizable(FALSE);
    SetGeometryKept(FALSE);
    SetUpSmallDialog(this, "CEventLogRetention", QStringLiteral("Retention"));

    const CClientSettings& settings = *CClientSettings::GetInstance();
    // The option defaults to RETENTION_AS_NEEDED; the days text is whatever was typed when the
    // dialog was last accepted.
    m_nOption = settings.GetInt(QStringLiteral("CEventLogRetention::m_nOption"), RETENTION_AS_NEEDED);
    m_strValue = settings.GetString(QStringLiteral("CEventLogRetention::m_strValue"));

    auto* pLayout = new QVBoxLayout(this);
    auto* pGroup = new QGroupBox(QStringLiteral("When the maximum log size is reached:"), this);
    auto* pGrid = new QGridLayout(pGroup);
    auto* pOptions = new QButtonGroup(this);
    const struct
    {
        qint32 nID;
        const char16_t* pszText;
    } OPTIONS[] = {
        {IDC_AS_NEEDED, u"Overwrite events as needed"},
        {IDC_OLDER_THAN, u"Overwrite events older than"},
        {IDC_NEVER, u"Do not overwrite events\n(clear manually)"},
    };
    for (int i = 0; i < 3; ++i) {
        QRadioButton*& pOption = m_apOptions[size_t(i)];
        pOption = new QRadioButton(QString::fromUtf16(OPTIONS[i].pszText), pGroup);
        ControlId::Set(pOption, OPTIONS[i].nID);
        // Radio i gets group ID i, so 0 to 2 serve both as the option number kept in m_nOption and
        // as the index into m_apOptions.
        pOptions->addButton(pOption, i);
        pGrid->addWidget(pOption, i, 0);
    }
    m_pDays = new CSpinEdit(MIN_DAYS, MAX_DAYS, 1, 3, false, pGroup);
    ControlId::Set(m_pDays, IDC_DAYS);
    m_pDays->setAccessibleName(QStringLiteral("Days"));
    // InitialRetentionDays turns the remembered text into the starting number of days.
    m_pDays->SetNumber(quint32(InitialRetentionDays(m_strValue)));
    m_pDays->setMinimumWidth(m_pDays->fontMetrics().horizontalAdvance(QStringLiteral("365")) + 48);
    auto* pDaysRow = new QHBoxLayout;
    pDaysRow->addWidget(m_pDays);
    pDaysRow->addWidget(new QLabel(QStringLiteral("days (1 to 365)"), pGroup));
    pDaysRow->addStretch();
    // The days row sits in grid row 1, column 1, beside the "older than" option.
    pGrid->addLayout(pDaysRow, 1, 1);
    pLayout->addWidget(pGroup);
    m_pOk = AddOkCancel(this, pLayout);

    // A stored option outside 0 to 2 is clamped so one button is always checked; a stored 5 checks
    // option 2.
    m_apOptions[size_t(std::clamp(m_nOption, 0, 2))]->setChecked(true);
    OnUserToggle(pOptions, this, [this](int) { UpdateControls(); });
    UpdateControls();
}

void CEventLogRetention::UpdateControls()
{
    // The days box is editable only while the RETENTION_OLDER_THAN option is checked.
    m_pDays->setEnabled(m_apOptions[RETENTION_OLDER_THAN]->isChecked());
}

void CEventLogRetention::accept()
{
    // With no button checked the option stays RETENTION_AS_NEEDED; otherwise it takes the checked
    // button's index.
    m_nOption = RETENTION_AS_NEEDED;
    for (int i = 0; i < 3; ++i) {
        if (m_apOptions[size_t(i)]->isChecked())
            m_nOption = i;
    }
    m_strValue = m_pDays->text();
    // Combines the option and the typed days into the value the view passes to SetRetention.
    m_dwRetention = RetentionValue(m_nOption, m_strValue);
    CClientSettings& settings = *CClientSettings::GetInstance();
    settings.SetInt(QStringLiteral("CEventLogRetention::m_nOption"), m_nOption);
    // The days as typed: the limits apply to the value written, not to what is remembered.
    settings.SetString(QStringLiteral("CEventLogRetention::m_strValue"), m_strValue);
    CBaseDialog::accept();
}

// ---- CEventLogBackup --------------------------------------------------------------------------

CEventLogBackup::CEventLogBackup(QWidget* pParent) : CBaseDialog(IDD, pParent)
{
    SetResizable(FALSE);
    SetGeometryKept(FALSE);
    SetUpSmallDialog(this, "CEventLogBackup", QStringLiteral("Backup"));
    // The stored format defaults to 1 and is clamped to 0 to 2, so it can index m_apFormats safely
    // below.
    m_nFormat = std::clamp(
        CClientSettings::GetInstance()->GetInt(QStringLiteral("CEventLogBackup::m_nFormat"), 1), 0, 2);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(
        WrappedText(QStringLiteral(" Event log backups are saved in the current event log folder, "
                                   "the default is %SystemRoot%\\System32\\Config."),
                    this));
    pLayout->addWidget(new QLabel(QStringLiteral("Filename format:"), this));
    auto* pFormats = new QButtonGroup(this);
    const char16_t* const FORMATS[] = {u"Backup-Logfile", u"Backup-Logfile-dd-mm-yyy",
                                       u"Backup-Logfile-dd-mm-yyy-hhmm"};
    for (int i = 0; i < 3; ++i) {
        QRadioButton*& pFormat = m_apFormats[size_t(i)];
        pFormat = new QRadioButton(QString::fromUtf16(FORMATS[i]), this);
        // Button i gets group ID i, the format number handed on to BackupLogs.
        pFormats->addButton(pFormat, i);
        pLayout->addWidget(pFormat);
    }
    m_apFormats[size_t(m_nFormat)]->setChecked(true);
    pLayout->addWidget(
        new QLabel(QStringLiteral("Security restriction: Existing files are not overwritten."), this));
    m_pOk = AddOkCancel(this, pLayout);
}

void CEventLogBackup::accept()
{
    // Takes the checked button's index; if none is checked, m_nFormat keeps its loaded value.
    for (int i = 0; i < 3; ++i) {
        if (m_apFormats[size_t(i)]->isChecked())
            m_nFormat = i;
    }
    CClientSettings::GetInstance()->SetInt(QStringLiteral("CEventLogBackup::m_nFormat"), m_nFormat);
    CBaseDialog::accept();
}

// ---- CCrashOnAuditFailDlg ---------------------------------------------------------------------

CCrashOnAuditFailDlg::CCrashOnAuditFailDlg(QWidget* pParent) : CBaseDialog(IDD, pParent)
{
    SetResizable(FALSE);
    SetGeometryKept(FALSE);
    SetUpSmallDialog(this, "CCrashOnAuditFailDlg", QStringLiteral("Crash on Audit Fail"));

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(
        WrappedText(QStringLiteral("Directs the system to halt when it cannot record new events in "
                                   "the Security Log. This prevents unauthorized activities from "
                                   "occurring when they cannot be recorded in the Security Log."),
                    this));
    auto* pGrid = new QGridLayout;
    pGrid->addWidget(new QLabel(QStringLiteral("Option:"), this), 0, 0);
    const struct
    {
        const char16_t* pszOption;
        const char16_t* pszMeaning;
    } OPTIONS[] = {
        {u"OFF ", u"(system does not halt)"},
        {u"ON", u" (system halts)"},
    };
    auto* pOptions = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        QRadioButton*& pOption = m_apOptions[size_t(i)];
        pOption = new QRadioButton(QString::fromUtf16(OPTIONS[i].pszOption), this);
        // The meaning, trimmed, becomes the accessible description; the label beside the button
        // shows it untrimmed.
        pOption->setAccessibleDescription(QString::fromUtf16(OPTIONS[i].pszMeaning).trimmed());
        pOptions->addButton(pOption, i);
        pGrid->addWidget(pOption, i, 1);
        pGrid->addWidget(new QLabel(QString::fromUtf16(OPTIONS[i].pszMeaning), this), i, 2);
    }
    // Column 3 takes any spare width, so the options and their meanings stay together at the left.
    pGrid->setColumnStretch(3, 1);
    pLayout->addLayout(pGrid);
    // Halting is never the choice a dialog remembers.
    m_apOptions[0]->setChecked(true);
    m_pOk = AddOkCancel(this, pLayout);
}

void CCrashOnAuditFailDlg::accept()
{
    // The option is 1 only when ON is checked, and 0 otherwise.
    m_nOption = m_apOptions[1]->isChecked() ? 1 : 0;
    CBaseDialog::accept();
}
