/*
 * Builds the shared record-details dialog from a kind's layout table and does what every kind does
 * alike: stepping, switching the text choice, setting fields by control id and copying. The
 * constructor makes every control once: labelled field texts in a grid, kept by id in m_mapFields,
 * then a row of radio buttons with Copy and the spin control, then a read-only pane. A step goes
 * from the spin control through OnVScroll to the kind's ShowRecord, which fetches the row and
 * calls ShowFields. That fills the fields through FillFields and the pane through MakeText. The
 * pane's text kept in m_strText is what GetCopyText copies.
 */
#include "console/records/ui/RecordBrowserDlg.h"

#include "console/ui/Clipboard.h"
#include "console/ui/ControlIds.h"
#include "console/ui/DialogUnits.h"
#include "console/ui/FontFactory.h"
#include "console/ui/ResourceImages.h"
#include "console/ui/UserToggle.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// Every template is this wide, in dialog units.
constexpr int TEMPLATE_WIDTH = 279;

// The up-down control of the dialogs: an arrow up (position 1) and an arrow down (position 0);
// with the keyboard focus the arrow keys do the same.
class CSpinButtons : public QWidget
{
public:
    CSpinButtons(std::function<void(int)> onPosition, QWidget* pParent)
        : QWidget(pParent), m_onPosition(std::move(onPosition))
    {
        // With strong focus the widget takes Tab and clicks, so the arrow keys reach
        // keyPressEvent.
        setFocusPolicy(Qt::StrongFocus);
        auto* pLayout = new QVBoxLayout(this);
        pLayout->setContentsMargins(0, 0, 0, 0);
        pLayout->setSpacing(0);
        pLayout->addWidget(MakeArrow(Qt::UpArrow, QStringLiteral("Previous record"), 1));
        pLayout->addWidget(MakeArrow(Qt::DownArrow, QStringLiteral("Next record"), 0));
        setAccessibleName(QStringLiteral("Previous or next record"));
    }

protected:
    void keyPressEvent(QKeyEvent* pEvent) override
    {
        if (pEvent->key() == Qt::Key_Up)
            m_onPosition(1);
        else if (pEvent->key() == Qt::Key_Down)
            m_onPosition(0);
        else
            QWidget::keyPressEvent(pEvent);
    }

private:
    QToolButton* MakeArrow(Qt::ArrowType arrow, const QString& strName, int nPos)
    {
        auto* pButton = new QToolButton(this);
        pButton->setArrowType(arrow);
        pButton->setAccessibleName(strName);
        pButton->setToolTip(strName);
        // The arrows never take the focus themselves, so a click leaves the focus where it was.
        pButton->setFocusPolicy(Qt::NoFocus);
        pButton->setAutoRaise(false);
        connect(pButton, &QToolButton::clicked, this, [this, nPos] { m_onPosition(nPos); });
        return pButton;
    }

    std::function<void(int)> m_onPosition;
};

// The pane shows line ends as Qt's text widgets know them.
QString DisplayText(QString strText)
{
    // "a\r\nb" becomes "a\nb"; m_strText keeps the CR LF for GetPaneText and the copy.
    strText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return strText;
}

} // namespace

CRecordBrowserDlg::CRecordBrowserDlg(const LAYOUT& layout, QWidget* pParent)
    : CBaseDialog(layout.nTemplateId, pParent), m_layout(layout)
{
    setObjectName(layout.strCaption.toString());
    setWindowTitle(layout.strCaption.toString());
    setModal(false);
    // A top-level window with minimize and maximize buttons that does not block the report window.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    HideSizeGrip();
    CreateControls(layout);
}

CRecordBrowserDlg::~CRecordBrowserDlg() = default;

void CRecordBrowserDlg::CreateControls(const LAYOUT& layout)
{
    auto* pLayout = new QVBoxLayout(this);

    m_pFields = new QGroupBox(this);
    ControlId::Set(m_pFields, IDC_FIELDS);
    auto* pGrid = new QGridLayout(m_pFields);
    for (const FIELD& field : layout.fields) {
        auto* pText = new QLabel(m_pFields);
        ControlId::Set(pText, field.nID);
        // Record texts are shown as they are, never as markup.
        pText->setTextFormat(Qt::PlainText);
        pText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // A long text in a column that stretches is cut at the group's edge rather than widening
        // the dialog; a column that keeps its width takes the width of its text.
        if (field.bStretch)
            pText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Each layout column takes two grid columns, label then text: column 1 puts its label at
        // grid column 2 and its text at 3.
        const int nLabelColumn = field.nColumn * 2;
        if (!field.strLabel.isEmpty()) {
            auto* pLabel = new QLabel(field.strLabel.toString(), m_pFields);
            pLabel->setBuddy(pText);
            pGrid->addWidget(pLabel, field.nRow, nLabelColumn);
            // The label without its last character names the text for screen readers: "User:"
            // gives "User".
            pText->setAccessibleName(field.strLabel.chopped(1).toString());
        } else {
            pText->setAccessibleName(QStringLiteral("Sender name"));
        }
        pGrid->addWidget(pText, field.nRow, nLabelColumn + 1);
        // Only stretching text columns take extra width; label columns keep theirs.
        pGrid->setColumnStretch(nLabelColumn + 1, field.bStretch ? 1 : 0);
        // SetField and GetFieldText find the text by id here; an id the kind lacks finds null.
        m_mapFields.insert(field.nID, pText);
    }
    pLayout->addWidget(m_pFields);

    auto* pButtons = new QHBoxLayout;
    if (!layout.choices.empty()) {
        m_pChoices = new QButtonGroup(this);
        for (size_t i = 0; i < layout.choices.size(); ++i) {
            auto* pChoice = new QRadioButton(layout.choices[i].toString(), this);
            // Radio button ids run 1038, 1039, …, and each button's group id is its index, so
            // checkedId is the choice index.
            ControlId::Set(pChoice, IDC_CHOICE_FIRST + qint32(i));
            m_pChoices->addButton(pChoice, int(i));
            pButtons->addWidget(pChoice);
        }
        // The first choice starts checked, matching m_nTextChoice's start value of 0.
        m_pChoices->button(0)->setChecked(true);
        OnUserToggle(m_pChoices, this, [this](int) { OnTextChoice(); });
    }
    pButtons->addStretch(1);
    m_pCopy = new QPushButton(QStringLiteral("&Copy"), this);
    ControlId::Set(m_pCopy, IDC_COPY);
    // Enter in the dialog does not press Copy.
    m_pCopy->setAutoDefault(false);
    connect(m_pCopy, &QPushButton::clicked, this, &CRecordBrowserDlg::OnCopy);
    pButtons->addWidget(m_pCopy);
    auto* pSpin = new CSpinButtons([this](int nPos) { OnVScroll(nPos); }, this);
    ControlId::Set(pSpin, IDC_SPIN);
    pButtons->addWidget(pSpin);
    pLayout->addLayout(pButtons);

    m_pText = new QPlainTextEdit(this);
    ControlId::Set(m_pText, IDC_TEXT);
    m_pText->setReadOnly(true);
    m_pText->setAccessibleName(QStringLiteral("Text"));
    // The pane takes all extra height when the dialog grows.
    pLayout->addWidget(m_pText, 1);

    // The template's size in dialog units of the dialog's font.
    const CDialogUnits units(fontMetrics());
    // The template's width of 279 units and the kind's height, but never smaller than the controls
    // need.
    resize(std::max(units.X(TEMPLATE_WIDTH), pLayout->minimumSize().width()),
           std::max(units.Y(layout.nHeight), pLayout->minimumSize().height()));
}

BOOL CRecordBrowserDlg::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    // Without the resource image the window keeps its default icon.
    const QImage icon = LoadResourceImage(QStringLiteral("icons"), IDI_BROWSER);
    if (!icon.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    // The pane in the window's own colours, in a fixed-pitch font that keeps columns of numbers
    // and object identifiers aligned.
    QPalette palette = m_pText->palette();
    palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
    palette.setColor(QPalette::Text, QApplication::palette().color(QPalette::Text));
    m_pText->setPalette(palette);
    // The font is held by the dialog in m_pFont.
    m_pFont = CFontFactory(this).CreateCourier10();
    m_pText->setFont(*m_pFont);
    return TRUE;
}

// For nCount 5: -1 (or any negative) gives 4, 5 gives 0, 2 stays 2. With nCount 0 every index ends
// as 0.
int CRecordBrowserDlg::ClampIndex(int nIndex, int nCount)
{
    if (nIndex < 0)
        nIndex = nCount - 1;
    if (nIndex < 0 || nIndex >= nCount)
        nIndex = 0;
    return nIndex;
}

void CRecordBrowserDlg::OnVScroll(int nPos)
{
    // From row 0 the upper arrow asks for -1, which ClampIndex turns into the last row; from the
    // last row the lower arrow wraps to row 0.
    ShowRecord(nPos == 1 ? m_nCurrentIndex - 1 : m_nCurrentIndex + 1, TRUE);
}

void CRecordBrowserDlg::SelectTextChoice(int nChoice)
{
    // Without choices, or for an index with no button, nothing changes.
    if (!m_pChoices || !m_pChoices->button(nChoice))
        return;
    {
        const CProgramCheckScope programChecks;
        m_pChoices->button(nChoice)->setChecked(true);
    }
    // The choice is read and the pane refilled here, as a click does through the group's toggle
    // handler.
    OnTextChoice();
}

void CRecordBrowserDlg::OnTextChoice()
{
    // checkedId gives -1 when no button is checked; that and a kind without choices both count as
    // choice 0.
    m_nTextChoice = m_pChoices ? std::max(m_pChoices->checkedId(), 0) : 0;
    ShowText();
}

void CRecordBrowserDlg::SetField(qint32 nID, const QString& strText)
{
    // An id the kind lacks gives null, so the call does nothing.
    if (QLabel* pText = m_mapFields.value(nID))
        pText->setText(strText);
}

QString CRecordBrowserDlg::GetFieldText(qint32 nID) const
{
    const QLabel* pText = m_mapFields.value(nID);
    return pText ? pText->text() : QString();
}

void CRecordBrowserDlg::SetFromLines(const QString& strAddress, const QString& strName)
{
    SetField(IDC_FROM, strAddress);
    SetField(IDC_FROM_NAME, strName == strAddress ? QString() : strName);
}

void CRecordBrowserDlg::ShowFields()
{
    // Fields first, then the pane, which MakeText builds for the current choice.
    FillFields();
    ShowText();
}

void CRecordBrowserDlg::ShowText()
{
    // When MakeText gives nothing, m_strText and the pane keep the previous text, and so does the
    // copy.
    if (std::optional<QString> strText = MakeText()) {
        m_strText = std::move(*strText);
        m_pText->setPlainText(DisplayText(m_strText));
    }
}

QString CRecordBrowserDlg::GetCopyText() const
{
    QStringList astrLines;
    for (const COPY_LINE& line : m_layout.copyLines)
        astrLines.append(line.strLabel.toString() + GetFieldText(line.nID));
    // The empty entry gives the blank line between the labelled lines and the text.
    astrLines.append(QString());
    QString strText = m_strText;
    if (!m_layout.bCopyKeepsCrLf)
        strText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Lines "A: 1" and "B: 2" with text "t" give "A: 1\r\nB: 2\r\n\r\nt".
    return astrLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") + strText;
}

void CRecordBrowserDlg::OnCopy()
{
    CClipboard().SetText(GetCopyText());
}
