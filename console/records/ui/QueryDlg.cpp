/*
 * Edits a log query of one of several kinds, building its controls from a QUERY_DLG_KIND table:
 * the filter rows with their edits and value-list buttons, a General group of limits and times,
 * groups of choices, an SQL preview, and the buttons. Every control is numbered and registered
 * through Add, so Control can find it by ID and the destructor can disconnect it. Once
 * OnInitDialog has loaded the controls from a copy of the query, every change calls Rebuild, which
 * rewrites the dialog's query from all the controls and refreshes the preview. Apply passes the
 * ORDER BY and WHERE parts either to a handler or to the owner window, and OK applies first when
 * the SQL has changed since the last Apply. CreateQueryDlg picks the derived dialog for a query's
 * kind, and RunQueryDlg runs that dialog and copies the result back.
 */
#include "console/records/ui/QueryDlg.h"

#include "Common/Clock.h"
#include "Common/Prompter.h"
#include "console/records/ui/QueryValuesDlg.h"
#include "console/ui/Clipboard.h"
#include "console/ui/ControlIds.h"
#include "console/ui/FontFactory.h"
#include "console/ui/OwnControls.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/StatusLabel.h"
#include "console/ui/UserToggle.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

using namespace QueryDlgId;

namespace {

// A single opener is shared by every query dialog. It stays empty until SetValueListOpener is
// called, and while it is empty OnValueList opens CQueryValuesDlg.
CQueryDlg::ValueListOpener& ValueListOverride()
{
    static CQueryDlg::ValueListOpener opener;
    return opener;
}

// Space around and between the dialog's groups, in pixels.
constexpr int MARGIN = 9;
// SQL_HEIGHT below is the fixed height of the SQL group, which holds both the preview and the
// refusal text.
constexpr int GAP = 6;
// The left column (the text filters) is at least this wide, so that the edits take a value of a
// useful length.
constexpr int FIELDS_MIN_WIDTH = 330;
constexpr int SQL_HEIGHT = 96;
// Rows of a check list before it wraps into the next column.
constexpr int CHECK_LIST_ROWS = 6;

// A filter edit is either a QLineEdit or a QPlainTextEdit. Any other widget reads as empty text
// here and is left unchanged by SetEditText.
QString EditText(const QWidget* pEdit)
{
    if (const auto* pLine = qobject_cast<const QLineEdit*>(pEdit))
        return pLine->text();
    if (const auto* pText = qobject_cast<const QPlainTextEdit*>(pEdit))
        return pText->toPlainText();
    return {};
}

void SetEditText(QWidget* pEdit, const QString& strText)
{
    if (auto* pLine = qobject_cast<QLineEdit*>(pEdit))
        pLine->setText(strText);
    else if (auto* pText = qobject_cast<QPlainTextEdit*>(pEdit))
        pText->setPlainText(strText);
}

// Returns nullopt when the dialog is cancelled, so the caller keeps the edit's text.
std::optional<QString> OpenValueListDlg(QWidget* pParent, const QString& strCaption, const QString& strValues)
{
    CQueryValuesDlg dlg(pParent, strCaption, strValues);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.GetValue();
}

// Reads the same clock that pickerTime in LoadControls uses as its fallback.
COleDateTime Now()
{
    return COleDateTime(CClock::Get().Now());
}

// Refuses typing beyond the limit but lets a longer text that the query brought be shortened. The
// line edit validates its text after the edit, so the length it had before is kept here.
class CTitleLimit : public QValidator
{
public:
    // Installed once the edit holds the query's title, which counts as accepted.
    CTitleLimit(QLineEdit* pEdit, int nLimit)
        : QValidator(pEdit), m_nLimit(nLimit), m_nLength(pEdit->text().size())
    {
        // textChanged fires after validate has approved a text, so m_nLength always holds the
        // length before the edit that is being checked.
        connect(pEdit, &QLineEdit::textChanged, this,
                [this](const QString& strText) { m_nLength = strText.size(); });
    }

    // A text over the limit is refused only when it grew. Example: with a limit of 10 and a stored
    // title of 14 characters, deleting one (13) is accepted, but typing one more (15) is refused.
    State validate(QString& strInput, int&) const override
    {
        if (strInput.size() > m_nLimit && strInput.size() > m_nLength)
            return Invalid;
        return Acceptable;
    }

private:
    int m_nLimit;
    qsizetype m_nLength;
};

} // namespace

// The controls exist before SetAnchors receives their IDs from kind.anchors.
CQueryDlg::CQueryDlg(const QUERY_DLG_KIND& kind, CLogQueryCore& query, QWidget* pOwner)
    : CBaseDialog(kind.nTemplate, pOwner), m_kind(kind), m_query(query), m_pOwner(pOwner)
{
    setWindowTitle(kind.strCaption.toString());
    CreateControls();
    SetAnchors(kind.anchors);
}

// The derived dialog's query is gone by now, and the controls that are deleted after this must not
// rebuild it.
CQueryDlg::~CQueryDlg()
{
    // The QWidget base deletes the children only after this body has run, so their change signals
    // are cut here first.
    for (QWidget* pControl : m_apControls)
        pControl->disconnect(this);
}

// Affects every query dialog from now on. An opener that tests false brings back CQueryValuesDlg.
void CQueryDlg::SetValueListOpener(ValueListOpener opener)
{
    ValueListOverride() = std::move(opener);
}

// A linear search over the registered controls; it returns the first match, or nullptr for an ID
// that Add never gave.
QWidget* CQueryDlg::Control(qint32 nID) const
{
    for (QWidget* pControl : m_apControls) {
        if (ControlId::Get(pControl) == nID)
            return pControl;
    }
    return nullptr;
}

// Registering is what makes a control reachable through Control and disconnected in the
// destructor.
template <typename Widget> Widget* CQueryDlg::Add(Widget* pWidget, qint32 nID)
{
    ControlId::Set(pWidget, nID);
    m_apControls.push_back(pWidget);
    return pWidget;
}

// ---- Controls --------------------------------------------------------------------------------------

void CQueryDlg::CreateControls()
{
    // Created in the order of the tab key: the title first.
    auto* pTitleLabel = new QLabel(QStringLiteral("Title:"), this);
    m_edtTitle = Add(new QLineEdit(this), TITLE);
    pTitleLabel->setBuddy(m_edtTitle);
    // The fields group is built before the General group, and PlaceControls creates the rest, so
    // the tab order follows the layout from left to right.
    QWidget* pFields = CreateFieldsGroup();
    QWidget* pGeneral = CreateGeneralGroup();
    PlaceControls(pTitleLabel, pFields, pGeneral);

    connect(m_edtTitle, &QLineEdit::textChanged, this, [this] { OnTitleChange(); });
    // Combo changes, date changes and filter text changes only rebuild the query. Tick boxes go
    // through OnEnable or OnTimeClicked, because they also enable or disable controls.
    for (COwnComboBox* pCombo : {m_cboMaxEntries, m_cboDateSort, m_cboRange})
        connect(pCombo, &QComboBox::currentIndexChanged, this, [this] { Rebuild(); });
    // The time pickers, and the start and end buttons, exist only when the kind asks for time
    // pickers, so they may be null.
    for (QDateTimeEdit* pPicker : {m_dtpFromDate, m_dtpFromTime, m_dtpToDate, m_dtpToTime}) {
        if (pPicker)
            connect(pPicker, &QDateTimeEdit::dateTimeChanged, this, [this] { Rebuild(); });
    }
    for (QCheckBox* pCheck : {m_chkFrom, m_chkTo, m_chkRange})
        OnUserToggle(pCheck, this, [this, pCheck](bool) { OnTimeClicked(pCheck); });
    if (m_btnFromStart) {
        connect(m_btnFromStart, &QAbstractButton::clicked, this,
                [this] { SetStartOfDay(m_dtpFromTime, false); });
        connect(m_btnToEnd, &QAbstractButton::clicked, this, [this] { SetStartOfDay(m_dtpToTime, true); });
    }
    for (const FILTER_CONTROLS& filter : m_filters) {
        OnUserToggle(filter.pCheck, this, [this](bool) { OnEnable(); });
        if (auto* pLine = qobject_cast<QLineEdit*>(filter.pEdit))
            connect(pLine, &QLineEdit::textChanged, this, [this] { Rebuild(); });
        else if (auto* pText = qobject_cast<QPlainTextEdit*>(filter.pEdit))
            connect(pText, &QPlainTextEdit::textChanged, this, [this] { Rebuild(); });
    }
    for (const CHOICE_CONTROLS& choice : m_choices) {
        for (QCheckBox* pCheck : choice.apChecks)
            OnUserToggle(pCheck, this, [this](bool) { OnEnable(); });
        if (choice.pList)
            connect(choice.pList, &QListWidget::itemChanged, this, [this] { Rebuild(); });
    }
}

// Adds one grid row per filter of the kind: a tick box, an edit, and a "?" button that opens the
// value list for that edit.
QWidget* CQueryDlg::CreateFieldsGroup()
{
    auto* pGroup = new QGroupBox(QStringLiteral("Fields"), this);
    auto* pGrid = new QGridLayout(pGroup);
    int nRow = 0;
    for (const QUERY_DLG_FILTER& row : m_kind.filters) {
        auto* pCheck = Add(new QCheckBox(row.strCaption.toString(), pGroup), row.nCheck);
        QWidget* pEdit = nullptr;
        // A multi-line edit is three lines tall, and Tab leaves it instead of typing a tab.
        if (row.bMultiLine) {
            auto* pText = new QPlainTextEdit(pGroup);
            pText->setTabChangesFocus(true);
            pText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            pText->setFixedHeight(pText->fontMetrics().lineSpacing() * 3 + 10);
            pEdit = pText;
        } else {
            pEdit = new QLineEdit(pGroup);
        }
        Add(pEdit, row.nEdit);
        pEdit->setAccessibleName(ValueListCaption(row.strCaption));
        auto* pButton = Add(new QPushButton(QStringLiteral("?"), pGroup), row.nButton);
        pButton->setFixedWidth(pButton->fontMetrics().horizontalAdvance(QStringLiteral("??")) + 16);
        pButton->setAccessibleName(QStringLiteral("Values of ") + ValueListCaption(row.strCaption));
        pGrid->addWidget(pCheck, nRow, 0, Qt::AlignTop);
        pGrid->addWidget(pEdit, nRow, 1);
        pGrid->addWidget(pButton, nRow, 2, Qt::AlignTop);
        // nIndex is the query's slot for the row's field. A negative value means the query has no
        // such field, so LoadControls and Rebuild skip the row.
        m_filters.push_back({&row, QueryFilterIndex(*m_kind.pQueryKind, row.strField), pCheck, pEdit});
        ++nRow;
    }
    // The lambdas keep a reference to each element of m_filters, so they are connected only after
    // the last push_back.
    for (const FILTER_CONTROLS& filter : m_filters) {
        connect(qobject_cast<QPushButton*>(Control(filter.pRow->nButton)), &QPushButton::clicked, this,
                [this, &filter] { OnValueList(filter); });
    }
    // Only the edit column stretches; the tick boxes and buttons keep their widths.
    pGrid->setColumnStretch(1, 1);
    return pGroup;
}

QWidget* CQueryDlg::CreateGeneralGroup()
{
    auto* pGroup = new QGroupBox(QStringLiteral("General"), this);
    auto* pGrid = new QGridLayout(pGroup);
    m_cboMaxEntries = Add(new COwnComboBox(pGroup), MAX_ENTRIES);
    m_cboDateSort = Add(new COwnComboBox(pGroup), DATE_SORT);
    m_cboRange = Add(new COwnComboBox(pGroup), RANGE_LIST);
    auto* pMaxLabel = new QLabel(QStringLiteral("Max entries:"), pGroup);
    pMaxLabel->setBuddy(m_cboMaxEntries);
    pGrid->addWidget(pMaxLabel, 0, 0);
    pGrid->addWidget(m_cboMaxEntries, 0, 1, 1, 3);
    auto* pSortLabel = new QLabel(QStringLiteral("Date sort:"), pGroup);
    pSortLabel->setBuddy(m_cboDateSort);
    pGrid->addWidget(pSortLabel, 1, 0);
    pGrid->addWidget(m_cboDateSort, 1, 1, 1, 3);

    // The date pickers use the short date format of the default locale.
    const QLocale locale;
    // Fills the caller's date, time and button pointers. Without time pickers, pTime and pButton
    // are not written.
    const auto makeRow = [&](int nRow, const QString& strCaption, qint32 nCheck, qint32 nDate, qint32 nTime,
                             qint32 nButton, QDateTimeEdit*& pDate, QDateTimeEdit*& pTime,
                             QAbstractButton*& pButton) {
        auto* pCheck = Add(new QCheckBox(strCaption, pGroup), nCheck);
        pDate = Add(new QDateTimeEdit(pGroup), nDate);
        pDate->setDisplayFormat(locale.dateFormat(QLocale::ShortFormat));
        pDate->setCalendarPopup(true);
        // Example: "&From:" becomes the accessible name "From date".
        pDate->setAccessibleName(QString(strCaption).remove(u'&').remove(u':') + QStringLiteral(" date"));
        pGrid->addWidget(pCheck, nRow, 0);
        pGrid->addWidget(pDate, nRow, 1);
        if (m_kind.bTimePickers) {
            pTime = Add(new QDateTimeEdit(pGroup), nTime);
            pTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
            pTime->setAccessibleName(QString(strCaption).remove(u'&').remove(u':') + QStringLiteral(" time"));
            auto* pFlat = Add(new QToolButton(pGroup), nButton);
            pFlat->setText(QStringLiteral("<"));
            pFlat->setAutoRaise(true);
            // The ID decides the name: FROM_START_OF_DAY gets "Start of the day", and the To row
            // gets "End of the day".
            pFlat->setAccessibleName(nButton == FROM_START_OF_DAY ? QStringLiteral("Start of the day")
                                                                  : QStringLiteral("End of the day"));
            pButton = pFlat;
            pGrid->addWidget(pTime, nRow, 2);
            pGrid->addWidget(pFlat, nRow, 3);
        }
        return pCheck;
    };
    m_chkFrom = makeRow(2, QStringLiteral("&From:"), FROM, FROM_DATE, FROM_TIME, FROM_START_OF_DAY,
                        m_dtpFromDate, m_dtpFromTime, m_btnFromStart);
    m_chkTo = makeRow(3, QStringLiteral("&To:"), TO, TO_DATE, TO_TIME, TO_END_OF_DAY, m_dtpToDate,
                      m_dtpToTime, m_btnToEnd);
    m_chkRange = Add(new QCheckBox(QStringLiteral("&Range:"), pGroup), RANGE);
    m_cboRange->setAccessibleName(QStringLiteral("Range"));
    pGrid->addWidget(m_chkRange, 4, 0);
    pGrid->addWidget(m_cboRange, 4, 1, 1, 3);
    return pGroup;
}

// Returns the widget that PlaceControls positions, and records the tick boxes or the list in
// controls for LoadControls and Rebuild.
QWidget* CQueryDlg::CreateChoiceGroup(CHOICE_CONTROLS& controls)
{
    const QUERY_DLG_CHOICES& choices = *controls.pChoices;
    if (choices.nListID == 0) {
        auto* pGroup = new QGroupBox(choices.strGroup.toString(), this);
        auto* pGrid = new QGridLayout(pGroup);
        int i = 0;
        for (const QUERY_DLG_CHOICE& choice : choices.values) {
            auto* pCheck = Add(new QCheckBox(choice.strText.toString(), pGroup), choice.nID);
            controls.apChecks.push_back(pCheck);
            // Two tick boxes per row. Example: five choices fill rows 0 to 2, with the fifth alone
            // at row 2, column 0.
            pGrid->addWidget(pCheck, i / 2, i % 2);
            ++i;
        }
        return pGroup;
    }
    // A check list sorted by text in as many columns as its width allows.
    auto* pList = Add(new QListWidget(this), choices.nListID);
    pList->setAccessibleName(choices.strGroup.toString());
    std::vector<const QUERY_DLG_CHOICE*> apSorted;
    for (const QUERY_DLG_CHOICE& choice : choices.values)
        apSorted.push_back(&choice);
    // Case-insensitive order by text; the stable sort keeps the table order for texts that compare
    // equal.
    std::stable_sort(apSorted.begin(), apSorted.end(),
                     [](const QUERY_DLG_CHOICE* pA, const QUERY_DLG_CHOICE* pB) {
                         return pA->strText.compare(pB->strText, Qt::CaseInsensitive) < 0;
                     });
    int nWidest = 0;
    const QFontMetrics metrics(pList->font());
    for (const QUERY_DLG_CHOICE* pChoice : apSorted) {
        auto* pItem = new QListWidgetItem(pChoice->strText.toString(), pList);
        pItem->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        pItem->setCheckState(Qt::Unchecked);
        // Each item keeps the address of its table entry, which lets LoadControls and Rebuild map
        // sorted rows back to choices.values.
        pItem->setData(Qt::UserRole, QVariant::fromValue(quintptr(pChoice)));
        nWidest = std::max(nWidest, metrics.horizontalAdvance(pChoice->strText.toString()));
    }
    const int nIndicator = pList->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 8;
    pList->setFlow(QListView::TopToBottom);
    pList->setWrapping(true);
    pList->setResizeMode(QListView::Adjust);
    // Each grid cell fits the widest text plus the check indicator, so every wrapped column is
    // wide enough for any item.
    pList->setGridSize(QSize(nWidest + 20 + nIndicator, metrics.height() + 6));
    // The height holds six rows plus the frame and a horizontal scroll bar, because further items
    // wrap into columns to the right.
    pList->setFixedHeight(CHECK_LIST_ROWS * pList->gridSize().height() + 2 * pList->frameWidth() +
                          pList->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    // Lets PlaceControls give the list a width below its size hint.
    pList->setMinimumWidth(0);
    controls.pList = pList;
    return pList;
}

void CQueryDlg::PlaceControls(QLabel* pTitleLabel, QWidget* pFields, QWidget* pGeneral)
{

    std::vector<QWidget*> apBeside;
    std::vector<QWidget*> apBelow;
    // CreateChoiceGroup fills m_choices.back() through a reference, so the vector is sized once,
    // before any group is built.
    m_choices.reserve(m_kind.choices.size());
    for (const QUERY_DLG_CHOICES& choices : m_kind.choices) {
        m_choices.push_back({&choices, {}, nullptr});
        QWidget* pWidget = CreateChoiceGroup(m_choices.back());
        (choices.place == QueryChoicePlace::BesideFields ? apBeside : apBelow).push_back(pWidget);
    }

    auto* pSQLGroup = Add(new QGroupBox(QStringLiteral("SQL"), this), SQL_GROUP);
    auto* pSQLLayout = new QVBoxLayout(pSQLGroup);
    // Read-only, but it scrolls and can be selected: a long statement stays readable.
    m_stcSQL = Add(new QPlainTextEdit(pSQLGroup), SQL_TEXT);
    m_stcSQL->setReadOnly(true);
    m_stcSQL->setFrameShape(QFrame::NoFrame);
    m_stcSQL->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_stcSQL->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stcSQL->setAccessibleName(QStringLiteral("SQL"));
    pSQLLayout->addWidget(m_stcSQL);
    // Hidden until Rebuild finds refused values.
    m_stcRefused = Add(new CStatusLabel(QStringLiteral("Values left out"), pSQLGroup), REFUSED_VALUES);
    m_stcRefused->setTextFormat(Qt::PlainText);
    m_stcRefused->setWordWrap(true);
    QPalette palette = m_stcRefused->palette();
    palette.setColor(QPalette::WindowText, Qt::darkRed);
    m_stcRefused->setPalette(palette);
    m_stcRefused->hide();
    pSQLLayout->addWidget(m_stcRefused);
    auto* pPicture = Add(new QLabel(this), NOTE_PICTURE);
    pPicture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    auto* pNote = Add(
        new QLabel(QStringLiteral("Definitions are automatically saved in the Queries list"), this), NOTE);
    auto* pOK = Add(new QPushButton(QStringLiteral("OK"), this), IDOK);
    // OK is the only default button; Apply, Copy SQL and Cancel have auto-default turned off, so
    // Enter means OK.
    pOK->setDefault(true);
    m_btnOK = pOK;
    auto* pApply = Add(new QPushButton(QStringLiteral("&Apply"), this), APPLY);
    auto* pCopy = Add(new QPushButton(QStringLiteral("&Copy SQL"), this), COPY_SQL);
    auto* pCancel = Add(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    pCancel->setAutoDefault(false);
    pApply->setAutoDefault(false);
    pCopy->setAutoDefault(false);
    connect(pOK, &QPushButton::clicked, this, &CQueryDlg::accept);
    connect(pApply, &QPushButton::clicked, this, &CQueryDlg::OnApply);
    connect(pCopy, &QPushButton::clicked, this, &CQueryDlg::OnCopySQL);
    connect(pCancel, &QPushButton::clicked, this, &CQueryDlg::reject);

    // Two columns: the text filters on the left, "General" and the groups of tick boxes on the
    // right; check lists below them; the SQL preview across; the note and the buttons at the foot.
    const int nTitleLabel = pTitleLabel->sizeHint().width();
    int nRight = pGeneral->sizeHint().width();
    for (QWidget* pBeside : apBeside)
        nRight = std::max(nRight, pBeside->sizeHint().width());
    // The footer needs the 16-pixel icon, the note, and four buttons of at least 75 pixels, each
    // with a gap in front.
    int nFooter = 16 + GAP + pNote->sizeHint().width();
    for (QPushButton* pButton : {pOK, pApply, pCopy, pCancel})
        nFooter += GAP + std::max(75, pButton->sizeHint().width());
    // The left column widens until the dialog fits the footer. Example: with a footer of 600 and a
    // right column of 250, 600 - 6 - 250 = 344 beats 330, so nWidth = 344 + 6 + 250 = 600.
    const int nLeft = std::max({FIELDS_MIN_WIDTH, pFields->sizeHint().width(), nFooter - GAP - nRight});
    const int nWidth = nLeft + GAP + nRight;
    const int xRight = MARGIN + nLeft + GAP;

    int y = MARGIN;
    const int nTitleHeight = m_edtTitle->sizeHint().height();
    pTitleLabel->setGeometry(MARGIN, y, nTitleLabel, nTitleHeight);
    m_edtTitle->setGeometry(MARGIN + nTitleLabel + GAP, y, nLeft - nTitleLabel - GAP, nTitleHeight);
    y += nTitleHeight + GAP;

    pFields->setGeometry(MARGIN, y, nLeft, pFields->sizeHint().height());
    int yLeft = y + pFields->height() + GAP;
    pGeneral->setGeometry(xRight, y, nRight, pGeneral->sizeHint().height());
    int yRight = y + pGeneral->height() + GAP;
    for (QWidget* pBeside : apBeside) {
        pBeside->setGeometry(xRight, yRight, nRight, pBeside->sizeHint().height());
        yRight += pBeside->height() + GAP;
    }
    // One group below spans both columns, under the lower of the two; two groups sit one under
    // each column.
    if (apBelow.size() == 1) {
        y = std::max(yLeft, yRight);
        apBelow[0]->setGeometry(MARGIN, y, nWidth, apBelow[0]->height());
        y += apBelow[0]->height() + GAP;
    } else if (apBelow.size() == 2) {
        apBelow[0]->setGeometry(MARGIN, yLeft, nLeft, apBelow[0]->height());
        apBelow[1]->setGeometry(xRight, yRight, nRight, apBelow[1]->height());
        y = std::max(yLeft + apBelow[0]->height(), yRight + apBelow[1]->height()) + GAP;
    } else {
        y = std::max(yLeft, yRight);
    }

    pSQLGroup->setGeometry(MARGIN, y, nWidth, SQL_HEIGHT);
    y += SQL_HEIGHT + GAP;

    const int nButtonHeight = pOK->sizeHint().height();
    pPicture->setGeometry(MARGIN, y + (nButtonHeight - 16) / 2, 16, 16);
    pNote->setGeometry(MARGIN + 16 + GAP, y, pNote->sizeHint().width(), nButtonHeight);
    // The buttons are placed from the right edge leftward: Cancel, Copy SQL, Apply, then OK.
    int x = MARGIN + nWidth;
    for (QPushButton* pButton : {pCancel, pCopy, pApply, pOK}) {
        const int nButtonWidth = std::max(75, pButton->sizeHint().width());
        x -= nButtonWidth;
        pButton->setGeometry(x, y, nButtonWidth, nButtonHeight);
        x -= GAP;
    }
    resize(MARGIN + nWidth + MARGIN, y + nButtonHeight + MARGIN);
}

// ---- Loading ---------------------------------------------------------------------------------------

BOOL CQueryDlg::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    // Setting m_pSQLFont also lifts the early return in Rebuild, so from here on every control
    // change rebuilds the query.
    m_pSQLFont = CFontFactory(m_pOwner ? m_pOwner : this).CreateCourier10();
    m_stcSQL->setFont(*m_pSQLFont);

    // Filling a control rebuilds the dialog's query from controls that are not all filled yet, so
    // everything is read from a copy taken first.
    const std::unique_ptr<CLogQueryCore> pCopy = CopyOfQuery();
    LoadControls(*pCopy);
    // OnEnable ends in the first full Rebuild, after the controls hold the copy's values.
    OnEnable();
    // Sets the state of OK for the loaded title.
    OnTitleChange();
    m_edtTitle->setFocus();
    return TRUE;
}

void CQueryDlg::FillMaxEntries(unsigned nStored)
{
    m_cboMaxEntries->clear();
    m_astrExtraMaxTexts.clear();
    // The extra-text list is emptied before MaxEntriesRows may append a text for the stored value.
    m_astrExtraMaxTexts.reserve(1);
    for (const QUERY_DLG_ROW& row : MaxEntriesRows(nStored, m_astrExtraMaxTexts))
        m_cboMaxEntries->AddItem(row.strText.toString(), row.nData);
}

void CQueryDlg::LoadControls(CLogQueryCore& copy)
{
    for (const QUERY_DLG_ROW& row : QUERY_DATE_SORT)
        m_cboDateSort->AddItem(row.strText.toString(), row.nData);
    for (const QUERY_RANGE& range : QUERY_RANGES)
        m_cboRange->AddItem(range.strText.toString(), range.nRange);
    // A maximum that no fixed row carries gets a row of its own and stays what it was.
    FillMaxEntries(copy.GetMaxRecords());
    // The defaults are selected first, and the copy's values are selected after them.
    m_cboDateSort->SelectItemData(QUERY_SORT_NEWEST);
    m_cboRange->SelectItemData(QUERY_DEFAULT_RANGE);
    m_cboMaxEntries->SelectItemData(QUERY_DEFAULT_MAX_ENTRIES);

    m_cboDateSort->SelectItemData(copy.GetDescending() ? QUERY_SORT_NEWEST : QUERY_SORT_OLDEST);
    m_cboRange->SelectItemData(copy.GetRange());
    m_cboMaxEntries->SelectItemData(copy.GetMaxRecords());

    // A time that is not valid (a damaged file) leaves the pickers at now.
    const auto pickerTime = [](const COleDateTime& dt) {
        const QDateTime time = dt.ToQDateTime();
        return time.isValid() ? time : CClock::Get().Now();
    };
    m_dtpFromDate->setDateTime(pickerTime(copy.GetFrom()));
    m_dtpToDate->setDateTime(pickerTime(copy.GetTo()));
    if (m_dtpFromTime) {
        m_dtpFromTime->setDateTime(pickerTime(copy.GetFrom()));
        m_dtpToTime->setDateTime(pickerTime(copy.GetTo()));
    }
    m_edtTitle->setText(copy.GetName());
    // The validator is installed after setText, so a stored title over the limit counts as
    // accepted at its full length.
    if (m_kind.nTitleLimit > 0)
        m_edtTitle->setValidator(new CTitleLimit(m_edtTitle, m_kind.nTitleLimit));
    // Rebuild passes m_strSQL to the query through SetSQL, so it needs the stored statement before
    // the first rebuild.
    m_strSQL = copy.GetSQL();
    for (const FILTER_CONTROLS& filter : m_filters) {
        if (filter.nIndex >= 0)
            SetEditText(filter.pEdit, copy.Filter(filter.nIndex));
    }
    const unsigned nFlags = copy.GetFlags();
    const CProgramCheckScope programChecks;
    m_chkFrom->setChecked(nFlags & QUERY_FLAG_FROM);
    m_chkTo->setChecked(nFlags & QUERY_FLAG_TO);
    m_chkRange->setChecked(nFlags & QUERY_FLAG_RANGE);
    for (const FILTER_CONTROLS& filter : m_filters) {
        if (filter.nIndex >= 0)
            filter.pCheck->setChecked(nFlags & m_kind.pQueryKind->filters[size_t(filter.nIndex)].nFlag);
    }
    for (const CHOICE_CONTROLS& choice : m_choices) {
        // abSelected follows the order of choices.values, which is the creation order of the tick
        // boxes, so index i matches apChecks[i].
        const std::vector<bool> abSelected = SelectedChoices(*choice.pChoices, copy);
        for (size_t i = 0; i < choice.apChecks.size(); ++i)
            choice.apChecks[i]->setChecked(abSelected[i]);
        if (choice.pList) {
            const QUERY_DLG_CHOICE* pFirst = choice.pChoices->values.data();
            for (int nRow = 0; nRow < choice.pList->count(); ++nRow) {
                QListWidgetItem* pItem = choice.pList->item(nRow);
                const auto* pChoice =
                    reinterpret_cast<const QUERY_DLG_CHOICE*>(pItem->data(Qt::UserRole).value<quintptr>());
                // The pointer's distance from the first entry gives the table index. Example: a
                // pointer to the third entry reads abSelected[2].
                pItem->setCheckState(abSelected[size_t(pChoice - pFirst)] ? Qt::Checked : Qt::Unchecked);
            }
        }
    }
}

// ---- Changes ---------------------------------------------------------------------------------------

void CQueryDlg::OnTimeClicked(QCheckBox* pCheck)
{
    // When the kind makes the times exclusive, ticking Range clears From and To, and ticking From
    // or To clears Range. Unticking a box clears nothing.
    if (m_kind.bExclusiveTime) {
        // The box the user changed acts; the ones it turns off follow it.
        const CProgramCheckScope programChecks;
        if (pCheck == m_chkRange) {
            if (m_chkRange->isChecked()) {
                m_chkFrom->setChecked(false);
                m_chkTo->setChecked(false);
            }
        } else if (m_chkFrom->isChecked() || m_chkTo->isChecked()) {
            m_chkRange->setChecked(false);
        }
    }
    OnEnable();
}

void CQueryDlg::OnEnable()
{
    // Null controls, such as missing time pickers, are skipped.
    const auto enable = [](std::initializer_list<QWidget*> apControls, bool bEnable) {
        for (QWidget* pControl : apControls) {
            if (pControl)
                pControl->setEnabled(bEnable);
        }
    };
    enable({m_dtpFromDate, m_dtpFromTime, m_btnFromStart}, m_chkFrom->isChecked());
    enable({m_dtpToDate, m_dtpToTime, m_btnToEnd}, m_chkTo->isChecked());
    enable({m_cboRange}, m_chkRange->isChecked());
    for (const FILTER_CONTROLS& filter : m_filters)
        enable({filter.pEdit, Control(filter.pRow->nButton)}, filter.pCheck->isChecked());
    Rebuild();
}

COleDateTime CQueryDlg::PickedTime(QDateTimeEdit* pDate, QDateTimeEdit* pTime) const
{
    const QDate date = pDate->date();
    // Date pickers alone keep the time of day they were given.
    const QTime time = pTime ? pTime->time() : pDate->time();
    return COleDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}

// Rewrites the whole query from the controls each time, so no earlier state of m_query survives
// except what the controls show.
void CQueryDlg::Rebuild()
{
    // Change signals of controls that are still being filled come before the first rebuild.
    if (!m_pSQLFont)
        return;
    const unsigned nMax = unsigned(m_cboMaxEntries->GetSelectedItemData());
    const bool bAscending = m_cboDateSort->GetSelectedItemData() == QUERY_SORT_OLDEST;
    const bool bFrom = m_chkFrom->isChecked();
    const bool bTo = m_chkTo->isChecked();
    const bool bRange = m_chkRange->isChecked();
    // An unticked time is now, not day 0: the next opening shows today in its pickers, and ticking
    // the box then starts from a date that makes sense.
    const COleDateTime now = Now();
    const COleDateTime dtFrom = bFrom ? PickedTime(m_dtpFromDate, m_dtpFromTime) : now;
    const COleDateTime dtTo = bTo ? PickedTime(m_dtpToDate, m_dtpToTime) : now;
    // An unticked range is stored as 0.
    const unsigned nRange = bRange ? unsigned(m_cboRange->GetSelectedItemData()) : 0;

    m_query.Clear();
    if (bFrom)
        m_query.AddFlags(QUERY_FLAG_FROM);
    if (bTo)
        m_query.AddFlags(QUERY_FLAG_TO);
    if (bRange)
        m_query.AddFlags(QUERY_FLAG_RANGE);
    for (const FILTER_CONTROLS& filter : m_filters) {
        if (filter.nIndex < 0)
            continue;
        if (filter.pCheck->isChecked())
            m_query.AddFlags(m_kind.pQueryKind->filters[size_t(filter.nIndex)].nFlag);
        // The text is stored even when the filter is unticked, so it survives into the next
        // opening.
        m_query.Filter(filter.nIndex) = EditText(filter.pEdit);
    }
    for (const CHOICE_CONTROLS& choice : m_choices) {
        std::vector<const QUERY_DLG_CHOICE*> apTicked;
        for (size_t i = 0; i < choice.apChecks.size(); ++i) {
            if (choice.apChecks[i]->isChecked())
                apTicked.push_back(&choice.pChoices->values[i]);
        }
        if (choice.pList) {
            for (int nRow = 0; nRow < choice.pList->count(); ++nRow) {
                const QListWidgetItem* pItem = choice.pList->item(nRow);
                if (pItem->checkState() == Qt::Checked)
                    apTicked.push_back(reinterpret_cast<const QUERY_DLG_CHOICE*>(
                        pItem->data(Qt::UserRole).value<quintptr>()));
            }
        }
        StoreChoices(*choice.pChoices, apTicked, m_query);
    }
    m_query.SetDescending(!bAscending);
    m_query.SetRange(nRange);
    m_query.SetMaxRecords(nMax);
    m_query.SetFrom(dtFrom);
    m_query.SetTo(dtTo);
    m_query.SetName(m_edtTitle->text());
    m_query.SetSQL(m_strSQL);
    // The refusals show below the statement while the user types; the Logfile gets them once the
    // query is used.
    m_query.BuildSQL(false);
    // The statement and its parts are kept for the preview, Copy SQL, Apply, and the change test
    // in accept.
    m_strSQL = m_query.GetSQL();
    m_strOrderBy = m_query.GetOrderBy();
    m_strWhere = m_query.GetWhere();
    m_stcSQL->setPlainText(m_strSQL);
    const QStringList& astrRefused = m_query.GetRefused();
    m_stcRefused->setText(astrRefused.join(u'\n'));
    // The refusal label is shown only when there is something to list.
    m_stcRefused->setVisible(!astrRefused.isEmpty());
}

void CQueryDlg::OnTitleChange()
{
    // The name keeps what was typed; only the check ignores trailing blanks.
    m_query.SetName(m_edtTitle->text());
    QString strTitle = m_edtTitle->text();
    // Example: a title of "  " trims to empty and disables OK; "Abc  " enables OK while the name
    // stays "Abc  ".
    while (!strTitle.isEmpty() && strTitle.back().isSpace())
        strTitle.chop(1);
    m_btnOK->setEnabled(!strTitle.isEmpty());
}

void CQueryDlg::SetStartOfDay(QDateTimeEdit* pTime, bool bEnd)
{
    // PickedTime reads only the time from a time picker, so the date given here has no effect on
    // the query.
    pTime->setDateTime(QDateTime(QDate(2000, 1, 1), bEnd ? QTime(23, 59, 59) : QTime(0, 0, 0)));
    Rebuild();
}

void CQueryDlg::OnValueList(const FILTER_CONTROLS& filter)
{
    const QString strCaption = ValueListCaption(filter.pRow->strCaption);
    const QString strValues = EditText(filter.pEdit);
    std::optional<QString> strResult;
    // An opener set through SetValueListOpener takes precedence over the dialog.
    if (const ValueListOpener& opener = ValueListOverride())
        strResult = opener(this, strCaption, strValues);
    else
        strResult = OpenValueListDlg(this, strCaption, strValues);
    // The edit's change signal rebuilds the query.
    if (strResult)
        SetEditText(filter.pEdit, *strResult);
    // Rebuilds even after a cancel or an unchanged text, when the edit sends no change signal.
    Rebuild();
}

// ---- Buttons ---------------------------------------------------------------------------------------

bool CQueryDlg::IsTitleTooLong() const
{
    // A limit of 0 or less means there is no limit.
    return m_kind.nTitleLimit > 0 && m_edtTitle->text().size() > m_kind.nTitleLimit;
}

void CQueryDlg::accept()
{
    // A title longer than the limit can only come with the query; it is refused here, once per
    // OK, with the reason, and the dialog stays open for the user to shorten it.
    if (IsTitleTooLong()) {
        CPrompter::Get().MessageBox(
            this, QStringLiteral("Please enter no more than %1 characters.").arg(m_kind.nTitleLimit),
            windowTitle(), MB_OK | MB_ICONWARNING);
        m_edtTitle->setFocus();
        m_edtTitle->selectAll();
        return;
    }
    // OK after an Apply with no later change does not apply the query again.
    if (m_strSQL != m_strLastApplied)
        OnApply();
    CBaseDialog::accept();
}

void CQueryDlg::OnApply()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Recorded before sending, so accept compares against what was sent last.
    m_strLastApplied = m_strSQL;
    const int nMax = int(m_cboMaxEntries->GetSelectedItemData());
    // Example: an ORDER BY part "A" and a WHERE part "B" are sent as "A\tB", with a tab between
    // them.
    const QString strQuery = m_strOrderBy + u'\t' + m_strWhere;
    // A handler set by RunQueryDlg replaces the registered message to the owner.
    if (m_applyHandler)
        m_applyHandler(nMax, strQuery);
    else
        SendMessage(m_pOwner, RegisteredMessage::nMsgQuery, QUERY_TEXT{nMax, strQuery});
    QApplication::restoreOverrideCursor();
}

void CQueryDlg::OnCopySQL()
{
    CClipboard().SetText(m_strSQL);
}

// ---- Opening ---------------------------------------------------------------------------------------

std::unique_ptr<CQueryDlg> CreateQueryDlg(QWidget* pOwner, const CLogQueryCore& query)
{
    // The kind object is compared by address and decides both the derived dialog and the query
    // class that the cast assumes.
    const QUERY_KIND* pKind = &query.Kind();
    if (pKind == &QUERY_KIND_ALL)
        return std::make_unique<CAllQueryDlg>(pOwner, static_cast<const CLogQueryALL&>(query));
    if (pKind == &QUERY_KIND_OPENVMS)
        return std::make_unique<COpenVMSQueryDlg>(pOwner, static_cast<const CLogQueryOpenVMS&>(query));
    if (pKind == &QUERY_KIND_SNMP)
        return std::make_unique<CSnmpQueryDlg>(pOwner, static_cast<const CLogQuerySNMP&>(query));
    if (pKind == &QUERY_KIND_SYSLOG)
        return std::make_unique<CSyslogQueryDlg>(pOwner, static_cast<const CLogQuerySyslog&>(query));
    if (pKind == &QUERY_KIND_WINDOWS)
        return std::make_unique<CWindowsQueryDlg>(pOwner, static_cast<const CLogQueryWindows&>(query));
    // Any other kind gives no dialog, and RunQueryDlg then returns false.
    return nullptr;
}

bool RunQueryDlg(QWidget* pOwner, CLogQueryCore& query, CQueryDlg::ApplyHandler onApply)
{
    const std::unique_ptr<CQueryDlg> pDlg = CreateQueryDlg(pOwner, query);
    if (!pDlg)
        return false;
    pDlg->SetApplyHandler(std::move(onApply));
    if (pDlg->exec() != QDialog::Accepted)
        return false;
    // The caller's query is assigned only after OK. An Apply made during a cancelled dialog may
    // still have reached onApply.
    query = pDlg->Query();
    return true;
}
