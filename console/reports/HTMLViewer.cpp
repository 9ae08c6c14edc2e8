/*
 * Builds the HTML export dialog: the constructor reads the saved format and icon choice from the
 * client settings, creates the range and format radio groups and the icons check box, and fills
 * them from the members through DoDataExchange(false). On OK, accept copies the controls back into
 * the members and stores format and icons. Cancel leaves the members as they were loaded. The
 * range is never stored; it follows from whether rows are selected.
 */
#include "console/reports/HTMLViewer.h"

#include "Common/ClientSettings.h"
#include "console/ui/ControlIds.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The settings keys; values stored under other keys are not found, and the defaults apply.
const QString ICONS_VALUE = QStringLiteral("CHTMLViewer::m_bIcons");
const QString FORMAT_VALUE = QStringLiteral("CHTMLViewer::m_nFormat");

} // namespace

CHTMLViewer::CHTMLViewer(QWidget* pParent, BOOL bHasSelection)
    : QDialog(pParent), m_bHasSelection(bHasSelection)
{
    setObjectName(QStringLiteral("CHTMLViewer"));
    setWindowTitle(QStringLiteral("HTML Viewer"));

    const CClientSettings* pSettings = CClientSettings::GetInstance();
    m_bIcons = pSettings->GetBool(ICONS_VALUE, TRUE);
    m_nFormat = pSettings->GetInt(FORMAT_VALUE, FORMAT_TABLE_2);
    // A value that no button has (written by hand, or by a later version) offers the default.
    if (m_nFormat < FORMAT_TABLE_1 || m_nFormat > FORMAT_INDIVIDUAL)
        m_nFormat = FORMAT_TABLE_2;
    // Selected is offered whenever there is a selection.
    m_nRange = bHasSelection ? RANGE_SELECTED : RANGE_ALL;

    auto* pLayout = new QVBoxLayout(this);
    auto* pText =
        new QLabel(QStringLiteral("The report will be converted to HTML and displayed with your default "
                                  "HTML viewer, for example Internet Explorer."),
                   this);
    pText->setWordWrap(true);
    pLayout->addWidget(pText);

    auto* pGroups = new QHBoxLayout;
    auto* pRange = new QGroupBox(QStringLiteral("View Range"), this);
    auto* pRangeLayout = new QVBoxLayout(pRange);
    // A QButtonGroup is exclusive by default, so exactly one range button can be checked; the id
    // of each button is its index, which equals its RANGE_ value.
    auto* pRangeGroup = new QButtonGroup(this);
    const struct
    {
        qint32 nID;
        const char16_t* pszText;
    } RANGES[] = {{IDC_ALL, u"&All"}, {IDC_SELECTED, u"&Selected"}};
    // Index 0 is RANGE_ALL and index 1 is RANGE_SELECTED, so m_apRange can be indexed by m_nRange
    // directly.
    for (int i = 0; i < 2; ++i) {
        m_apRange[i] = new QRadioButton(QString::fromUtf16(RANGES[i].pszText), pRange);
        ControlId::Set(m_apRange[i], RANGES[i].nID);
        pRangeGroup->addButton(m_apRange[i], i);
        pRangeLayout->addWidget(m_apRange[i]);
    }
    pGroups->addWidget(pRange);

    auto* pFormat = new QGroupBox(QStringLiteral("Format"), this);
    auto* pFormatLayout = new QVBoxLayout(pFormat);
    auto* pFormatGroup = new QButtonGroup(this);
    const struct
    {
        qint32 nID;
        const char16_t* pszText;
    } FORMATS[] = {
        {IDC_TABLE_1, u"Table #&1"}, {IDC_TABLE_2, u"Table #&2"}, {IDC_INDIVIDUAL, u"Indi&vidual"}};
    // The order matches FORMAT_TABLE_1, FORMAT_TABLE_2, FORMAT_INDIVIDUAL, so
    // m_apFormat[m_nFormat] is the button of the stored format.
    for (int i = 0; i < 3; ++i) {
        m_apFormat[i] = new QRadioButton(QString::fromUtf16(FORMATS[i].pszText), pFormat);
        ControlId::Set(m_apFormat[i], FORMATS[i].nID);
        pFormatGroup->addButton(m_apFormat[i], i);
        pFormatLayout->addWidget(m_apFormat[i]);
    }
    pGroups->addWidget(pFormat);
    pLayout->addLayout(pGroups);

    m_pIcons = new QCheckBox(QStringLiteral("I&nclude icons"), this);
    ControlId::Set(m_pIcons, IDC_ICONS);
    pLayout->addWidget(m_pIcons);

    m_pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pLayout->addWidget(m_pButtons);
    connect(m_pButtons, &QDialogButtonBox::accepted, this, &CHTMLViewer::accept);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &CHTMLViewer::reject);

    // Without a selection m_nRange is RANGE_ALL, so the disabled button is never the one that gets
    // checked.
    m_apRange[RANGE_SELECTED]->setEnabled(bHasSelection);
    // Must run after every control exists and after m_nFormat is clamped, because it indexes the
    // button arrays with the members.
    DoDataExchange(false);
}

QPushButton* CHTMLViewer::GetOkButton() const
{
    return m_pButtons->button(QDialogButtonBox::Ok);
}

void CHTMLViewer::DoDataExchange(bool bSave)
{
    if (bSave) {
        // The m_bHasSelection test keeps the range at All even if the disabled button was checked
        // through GetRangeButton.
        m_nRange = m_apRange[RANGE_SELECTED]->isChecked() && m_bHasSelection ? RANGE_SELECTED : RANGE_ALL;
        // If no format button is checked, m_nFormat keeps its previous value.
        for (int i = 0; i < 3; ++i) {
            if (m_apFormat[i]->isChecked())
                m_nFormat = i;
        }
        m_bIcons = m_pIcons->isChecked() ? TRUE : FALSE;
    } else {
        m_apRange[m_nRange]->setChecked(true);
        m_apFormat[m_nFormat]->setChecked(true);
        m_pIcons->setChecked(m_bIcons);
    }
}

void CHTMLViewer::accept()
{
    // The members are taken first so that the settings receive the confirmed values; the range is
    // not written, and QDialog::accept then closes with Accepted.
    DoDataExchange(true);
    CClientSettings* pSettings = CClientSettings::GetInstance();
    pSettings->SetBool(ICONS_VALUE, m_bIcons);
    pSettings->SetInt(FORMAT_VALUE, m_nFormat);
    QDialog::accept();
}
