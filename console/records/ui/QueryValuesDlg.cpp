/*
 * Splits a filter text into six value fields and an exact-match box, joins them back, and runs the
 * dialog that edits them. The constructor splits the given text into the members, builds the
 * controls and fills them from the members. Each edit or tick by the user runs OnChange, which
 * reads the controls into the members, joins them and shows the joined text in the result label.
 * OK reads the controls once more, so GetValue ends as the label's text; when nothing was changed,
 * that is still the text given to the constructor.
 */
#include "console/records/ui/QueryValuesDlg.h"

#include "console/records/QueryKinds.h"
#include "console/ui/ControlIds.h"
#include "console/ui/UserToggle.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QUERY_VALUES QUERY_VALUES::Split(const QString& strText)
{
    const FILTER_PIECES pieces = SplitFilterText(strText);
    QUERY_VALUES values;
    values.bExact = pieces.bExact;
    // Pieces past the sixth are dropped, and missing ones leave their fields empty: "=a|b" gives
    // an exact match with "a" and "b" and four empty fields.
    for (qsizetype i = 0; i < pieces.astrPieces.size() && i < COUNT; ++i)
        values.astrValues[size_t(i)] = pieces.astrPieces[i];
    return values;
}

QString QUERY_VALUES::Join() const
{
    QStringList astrFilled;
    for (const QString& strValue : astrValues) {
        // Empty fields are skipped, so a gap closes up: "a", "", "c" give "a|c". With all six
        // empty the text is empty, or "=" when exact.
        if (!strValue.isEmpty())
            astrFilled.append(strValue);
    }
    QString strText = astrFilled.join(u'|');
    if (bExact)
        strText.prepend(u'=');
    return strText;
}

CQueryValuesDlg::CQueryValuesDlg(QWidget* pParent, const QString& strCaption, const QString& strValues)
    : CBaseDialog(IDD, pParent), m_strResult(strValues), m_strCaption(strCaption)
{
    const QUERY_VALUES values = QUERY_VALUES::Split(strValues);
    m_bExact = values.bExact ? TRUE : FALSE;
    m_astrValues = values.astrValues;

    // A small fixed dialog that opens where the query dialog is, not where it was last left.
    SetResizable(FALSE);
    SetGeometryKept(FALSE);
    setObjectName(QStringLiteral("CQueryValuesDlg"));
    setWindowTitle(QStringLiteral("Dialog"));

    auto* pLayout = new QVBoxLayout(this);
    auto* pGrid = new QGridLayout;
    for (int i = 0; i < QUERY_VALUES::COUNT; ++i) {
        auto* pLabel = new QLabel(QStringLiteral("Value %1:").arg(i + 1), this);
        auto* pEdit = new QLineEdit(this);
        ControlId::Set(pEdit, IDC_VALUE1 + i);
        pLabel->setBuddy(pEdit);
        pGrid->addWidget(pLabel, i, 0);
        pGrid->addWidget(pEdit, i, 1);
        if (i + 1 < QUERY_VALUES::COUNT)
            pGrid->addWidget(new QLabel(QStringLiteral("or"), this), i, 2);
        // textEdited fires only for the user's typing, not for setText, so refilling the edits in
        // DoDataExchange does not run OnChange again.
        connect(pEdit, &QLineEdit::textEdited, this, &CQueryValuesDlg::OnChange);
        m_apEdits[size_t(i)] = pEdit;
    }
    pGrid->setColumnMinimumWidth(1, 180);
    pLayout->addLayout(pGrid);

    m_pExact = new QCheckBox(QStringLiteral("Exact match"), this);
    ControlId::Set(m_pExact, IDC_EXACT);
    OnUserToggle(m_pExact, this, [this](bool) { OnChange(); });
    pLayout->addWidget(m_pExact);

    auto* pGroup = new QGroupBox(this);
    auto* pGroupLayout = new QVBoxLayout(pGroup);
    m_pResult = new QLabel(pGroup);
    ControlId::Set(m_pResult, IDC_RESULT);
    m_pResult->setAccessibleName(QStringLiteral("Filter text"));
    m_pResult->setTextFormat(Qt::PlainText);
    m_pResult->setWordWrap(true);
    m_pResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pGroupLayout->addWidget(m_pResult);
    pLayout->addWidget(pGroup);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CQueryValuesDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CQueryValuesDlg::reject);
    pLayout->addWidget(pButtons);

    // Shows the split values, and the given text in the label, before any change.
    DoDataExchange(false);
}

BOOL CQueryValuesDlg::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    DoDataExchange(false);
    setWindowTitle(m_strCaption);
    return TRUE;
}

void CQueryValuesDlg::DoDataExchange(bool bSave)
{
    if (bSave) {
        m_bExact = m_pExact->isChecked() ? TRUE : FALSE;
        for (size_t i = 0; i < m_apEdits.size(); ++i)
            m_astrValues[i] = m_apEdits[i]->text();
        m_strResult = m_pResult->text();
    } else {
        const CProgramCheckScope programChecks;
        m_pExact->setChecked(m_bExact);
        for (size_t i = 0; i < m_apEdits.size(); ++i) {
            // Rewriting an unchanged text would move the caret of the field being typed in.
            if (m_apEdits[i]->text() != m_astrValues[i])
                m_apEdits[i]->setText(m_astrValues[i]);
        }
        m_pResult->setText(m_strResult);
    }
}

void CQueryValuesDlg::OnChange()
{
    DoDataExchange(true);
    QUERY_VALUES values;
    values.bExact = m_bExact != FALSE;
    values.astrValues = m_astrValues;
    // Ticking Exact with "a" in the first field and "b" in the third gives "=a|b".
    m_strResult = values.Join();
    DoDataExchange(false);
}

void CQueryValuesDlg::accept()
{
    // The label's text goes into the result before the dialog closes, so GetValue reads it after
    // OK.
    DoDataExchange(true);
    CBaseDialog::accept();
}
