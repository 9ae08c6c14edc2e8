/*
 * The list dialog copies the console's shared exclusion list into its working list and shows one
 * row per entry, with the entry's index as item data. While it is open, only the working list
 * changes: check boxes set the enable state, Delete removes the selected entries, and Edit runs
 * the entry dialog on the first selected one. Each change refills the rows from the working list
 * and enables OK, which starts disabled. accept copies the working list into the shared list and
 * commits it. The entry dialog edits one entry's match and text through DoDataExchange and keeps
 * its OK button off while the text is empty.
 */
#include "console/reports/ExclusionListDlg.h"

#include "Common/Format.h"
#include "Common/Prompter.h"
#include "console/reports/ReportExclusion.h"
#include "console/reports/ReportPlatform.h"
#include "console/ui/ControlIds.h"
#include "console/ui/ReportListCtrl.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The headings are inserted in this order, so each one sits at the index its COLUMN_ value gives.
const char16_t* const COLUMN_HEADINGS[] = {u"Enable", u"Platform", u"Checksum", u"Match", u"Text"};

} // namespace

// ---- The list of all entries -------------------------------------------------------------------------

CExclusionListDlg::CExclusionListDlg(QWidget* pParent) : CBaseDialog(IDD, pParent)
{
    setObjectName(QStringLiteral("CExclusionListDlg"));
    setWindowTitle(QStringLiteral("Exclusion List"));
    // Without a shared list, the working list stays empty and OK saves nothing.
    if (const CExclusionList* pShared = CSharedExclusionList::Get().GetList())
        m_workingList.Copy(*pShared);

    // Placed in units of the dialog font, so that a larger font keeps the buttons whole.
    const QFontMetrics metrics(font());
    const int nUnit = std::max(1, metrics.height());
    // With a font 16 pixels high, the buttons are at least 80 wide and at least the width of
    // "Cancel" plus 16, and 26 high; the margin is 9 and the dialog is 256 high.
    const int nButtonWidth = std::max(nUnit * 5, metrics.horizontalAdvance(QStringLiteral("Cancel")) + nUnit);
    const int nButtonHeight = nUnit + nUnit / 2 + 2;
    const int nMargin = nUnit / 2 + 1;
    const int nWidth = nMargin * 5 + nButtonWidth * 4 + nUnit * 8;
    const int nHeight = nUnit * 16;

    m_pList = new CReportListCtrl(this);
    ControlId::Set(m_pList, IDC_LIST);
    m_pList->setAccessibleName(QStringLiteral("Exclusion entries"));
    // The list fills the dialog above the button row, with one margin on each side and one between
    // the list and the buttons.
    m_pList->setGeometry(nMargin, nMargin, nWidth - 2 * nMargin, nHeight - 3 * nMargin - nButtonHeight);
    // The rows stay in the order of the entries.
    m_pList->SetHeaderButtons(false);
    m_pList->SetCheckMode(CHECK_MODE_MULTIPLE);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int i = 0; i < int(std::size(COLUMN_HEADINGS)); ++i)
        m_pList->InsertColumn(i, QString::fromUtf16(COLUMN_HEADINGS[i]), LVCFMT_LEFT);
    // The filter catches the space bar before the list does; see eventFilter.
    m_pList->installEventFilter(this);

    const int nButtonTop = nHeight - nMargin - nButtonHeight;
    auto button = [&](const QString& strText, qint32 nID, int nLeft) {
        auto* pButton = new QPushButton(strText, this);
        ControlId::Set(pButton, nID);
        // No button is auto-default, so focusing Delete or Edit does not make Enter press that
        // button.
        pButton->setAutoDefault(false);
        pButton->setGeometry(nLeft, nButtonTop, nButtonWidth, nButtonHeight);
        return pButton;
    };
    m_pOk = button(QStringLiteral("OK"), IDOK, nMargin);
    m_pDelete = button(QStringLiteral("&Delete"), IDC_DELETE, 2 * nMargin + nButtonWidth);
    m_pEdit = button(QStringLiteral("&Edit"), IDC_EDIT, 3 * nMargin + 2 * nButtonWidth);
    m_pCancel = button(QStringLiteral("Cancel"), IDCANCEL, nWidth - nMargin - nButtonWidth);
    m_pOk->setDefault(true);
    for (QPushButton* pButton : {m_pOk, m_pDelete, m_pEdit})
        pButton->setEnabled(false);
    resize(nWidth, nHeight);

    static constexpr ANCHOR_ITEM ANCHORS[] = {
        {IDC_LIST, 2, 2, 0, 0},   {IDOK, 0, 0, 0, 2},     {IDCANCEL, 0, 0, 0, 2},
        {IDC_DELETE, 0, 0, 0, 2}, {IDC_EDIT, 0, 0, 0, 2},
    };
    SetAnchors(ANCHORS);

    connect(m_pOk, &QPushButton::clicked, this, &CExclusionListDlg::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &CExclusionListDlg::reject);
    connect(m_pDelete, &QPushButton::clicked, this, &CExclusionListDlg::OnDelete);
    connect(m_pEdit, &QPushButton::clicked, this, &CExclusionListDlg::OnEdit);
    connect(m_pList, &QAbstractItemView::doubleClicked, this, &CExclusionListDlg::OnEdit);
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CExclusionListDlg::OnSelectionChanged);
    connect(m_pList->Model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                // Only check box changes reach the working list; other changes to the rows are
                // ignored here.
                if (roles.contains(Qt::CheckStateRole))
                    OnCheckChanged(first.row(), last.row());
            });
}

CExclusionListDlg::~CExclusionListDlg() = default;

QString CExclusionListDlg::FormatChecksum(DWORD dwChecksum)
{
    // 0x1A2B3C4D gives "1A2B3C4D" and then "1A-2B-3C-4D".
    const QString strHex = Format("%08X", unsigned(dwChecksum));
    return Format("%s-%s-%s-%s", strHex.mid(0, 2), strHex.mid(2, 2), strHex.mid(4, 2), strHex.mid(6, 2));
}

BOOL CExclusionListDlg::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    // The columns are sized to their headings before any rows exist; FillRows sizes them again.
    m_pList->AutoSizeColumnsToHeader();
    FillRows();
    return TRUE;
}

void CExclusionListDlg::FillRows()
{
    m_bFilling = true;
    // Updates are off while the rows are rebuilt, so the list repaints once.
    m_pList->setUpdatesEnabled(false);
    m_pList->DeleteAllItems();
    for (int i = 0; i < m_workingList.GetSize(); ++i) {
        const CExclusionEntry& entry = m_workingList.GetAt(i);
        const int nItem = m_pList->InsertItem(i, QString());
        // The item data is the entry's index, which is how every handler finds the entry for a
        // row. Indices shift after a delete, which is why each change refills all rows.
        m_pList->SetItemData(nItem, DWORD(i));
        m_pList->SetCheck(nItem, entry.m_bEnable != FALSE);
        m_pList->SetItemText(nItem, COLUMN_CHECKSUM, FormatChecksum(entry.m_dwChecksum));
        m_pList->SetItemText(nItem, COLUMN_MATCH,
                             entry.m_bExact ? QStringLiteral("Exact") : QStringLiteral("Contains"));
        m_pList->SetItemText(nItem, COLUMN_PLATFORM, GetPlatformName(entry.m_nPlatform));
        m_pList->SetItemText(nItem, COLUMN_TEXT, entry.m_strText);
    }
    m_pList->AutoSizeColumnsToHeader();
    m_pList->setUpdatesEnabled(true);
    m_bFilling = false;
    // Refreshes Delete and Edit for whatever selection is left after the refill.
    OnSelectionChanged();
}

void CExclusionListDlg::OnSelectionChanged()
{
    const int nSelected = m_pList->GetSelectedCount();
    m_pDelete->setEnabled(nSelected > 0);
    // Edit needs exactly one selected row; Delete needs one or more.
    m_pEdit->setEnabled(nSelected == 1);
}

void CExclusionListDlg::OnCheckChanged(int nFirstRow, int nLastRow)
{
    if (m_bFilling)
        return;
    for (int nItem = nFirstRow; nItem <= nLastRow; ++nItem) {
        const int nEntry = int(m_pList->GetItemData(nItem));
        // Rows whose item data is out of range are skipped.
        if (nEntry >= 0 && nEntry < m_workingList.GetSize())
            m_workingList.GetAt(nEntry).m_bEnable = m_pList->GetCheck(nItem) ? TRUE : FALSE;
    }
    m_pOk->setEnabled(true);
}

bool CExclusionListDlg::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // The report list keeps the space bar from its check boxes; here it is how a keyboard user
    // ticks the selected entries.
    if (pWatched == m_pList && pEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Space) {
        const int nFocused = m_pList->currentIndex().isValid() ? m_pList->currentIndex().row() : -1;
        if (nFocused >= 0) {
            // Every selected row and the focused row get the opposite of the focused row's state:
            // when the focused row is ticked, all of them are unticked.
            const bool bCheck = !m_pList->GetCheck(nFocused);
            for (int nItem = 0; nItem < m_pList->GetItemCount(); ++nItem) {
                if (nItem == nFocused || m_pList->IsItemSelected(nItem))
                    m_pList->SetCheck(nItem, bCheck);
            }
        }
        // The key is consumed even when no row has focus, so the list never handles the space bar
        // itself.
        return true;
    }
    return CBaseDialog::eventFilter(pWatched, pEvent);
}

void CExclusionListDlg::OnDelete()
{
    bool bAny = false;
    // Rows are walked from the end because RemoveAt shifts later entries down: deleting rows 1 and
    // 3 in forward order would remove entries 1 and 4.
    for (int nItem = m_pList->GetItemCount() - 1; nItem >= 0; --nItem) {
        if (m_pList->IsItemSelected(nItem)) {
            m_workingList.RemoveAt(int(m_pList->GetItemData(nItem)));
            bAny = true;
        }
    }
    if (!bAny)
        return;
    FillRows();
    m_pOk->setEnabled(true);
}

void CExclusionListDlg::OnEdit()
{
    // With several rows selected, only the first is edited.
    const int nItem = m_pList->FindFirstItemInState(ITEM_STATE_SELECTED);
    if (nItem < 0)
        return;
    const int nEntry = int(m_pList->GetItemData(nItem));
    if (nEntry < 0 || nEntry >= m_workingList.GetSize())
        return;
    CExclusionEntry& entry = m_workingList.GetAt(nEntry);
    CExclusionEntryDlg dlg(this, entry.m_bExact, entry.m_strText);
    const int nAnswer =
        m_runEntryDlg ? m_runEntryDlg(dlg) : (dlg.exec() == QDialog::Accepted ? IDOK : IDCANCEL);
    if (nAnswer != IDOK)
        return;
    entry.m_bExact = dlg.IsExact();
    entry.m_strText = dlg.m_strText;
    // The checksum is recomputed from the new text, so an exact entry keeps matching the text it
    // shows.
    entry.m_dwChecksum = CExclusionList::GetChecksum(entry.m_strText);
    FillRows();
    // Edit keeps the number of rows, so the same row index still shows this entry.
    m_pList->SelectItem(nItem, true);
    m_pOk->setEnabled(true);
}

void CExclusionListDlg::accept()
{
    // The check boxes are read once more, so the working list matches every row's check box
    // however it was set.
    for (int nItem = 0; nItem < m_pList->GetItemCount(); ++nItem) {
        const int nEntry = int(m_pList->GetItemData(nItem));
        if (nEntry >= 0 && nEntry < m_workingList.GetSize())
            m_workingList.GetAt(nEntry).m_bEnable = m_pList->GetCheck(nItem) ? TRUE : FALSE;
    }
    CSharedExclusionList& shared = CSharedExclusionList::Get();
    if (CExclusionList* pList = shared.GetList()) {
        // Copy replaces the shared entries; when that list is audited, the entries that differ are
        // logged there.
        pList->Copy(m_workingList);
        QString strError;
        // A failed save still closes the dialog with the change in force, and the message tells
        // the user why.
        if (!shared.Commit(CSharedExclusionList::ALL_KINDS, &strError))
            CPrompter::Get().MessageBox(
                this,
                Format("The exclusion list could not be saved:\n%s\n\nThe changed list "
                       "applies until the console ends.",
                       strError),
                QStringLiteral("Exclusion List"), MB_OK | MB_ICONWARNING);
    }
    CBaseDialog::accept();
}

// ---- One entry -----------------------------------------------------------------------------------------

CExclusionEntryDlg::CExclusionEntryDlg(QWidget* pParent, BOOL bExact, const QString& strText)
    : QDialog(pParent), m_nMatch(bExact ? 0 : 1), m_strText(strText)
{
    setObjectName(QStringLiteral("CExclusionEntryDlg"));
    setWindowTitle(QStringLiteral("Edit Exclusion Entry"));
    auto* pLayout = new QGridLayout(this);
    pLayout->addWidget(new QLabel(QStringLiteral("Match:"), this), 0, 0);
    m_pExact = new QRadioButton(QStringLiteral("Exact"), this);
    ControlId::Set(m_pExact, IDC_EXACT);
    m_pContains = new QRadioButton(QStringLiteral("Contains"), this);
    ControlId::Set(m_pContains, IDC_CONTAINS);
    auto* pMatch = new QHBoxLayout;
    pMatch->addWidget(m_pExact);
    pMatch->addWidget(m_pContains);
    pMatch->addStretch(1);
    pLayout->addLayout(pMatch, 0, 1);

    auto* pTextLabel = new QLabel(QStringLiteral("Text:"), this);
    pLayout->addWidget(pTextLabel, 1, 0, Qt::AlignTop);
    m_pText = new QPlainTextEdit(this);
    ControlId::Set(m_pText, IDC_TEXT);
    // Tab moves the focus on instead of typing a tab into the text.
    m_pText->setTabChangesFocus(true);
    pTextLabel->setBuddy(m_pText);
    pLayout->addWidget(m_pText, 1, 1);

    m_pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pLayout->addWidget(m_pButtons, 2, 0, 1, 2);
    connect(m_pButtons, &QDialogButtonBox::accepted, this, &CExclusionEntryDlg::accept);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &CExclusionEntryDlg::reject);

    // The fields go into the controls before the text signal is connected, so the starting text
    // does not count as an edit.
    DoDataExchange(false);
    connect(m_pText, &QPlainTextEdit::textChanged, this, [this] {
        m_bTextEdited = true;
        OnTextChanged();
    });
    // A change of the match also saves the controls, which updates m_nMatch.
    connect(m_pExact, &QRadioButton::toggled, this, &CExclusionEntryDlg::OnTextChanged);
    // Sets the OK button's state for the starting text.
    OnTextChanged();
}

QPushButton* CExclusionEntryDlg::GetOkButton() const
{
    return m_pButtons->button(QDialogButtonBox::Ok);
}

void CExclusionEntryDlg::DoDataExchange(bool bSave)
{
    if (bSave) {
        m_nMatch = m_pContains->isChecked() ? 1 : 0;
        // The edit gives every line break back as a line feed; a text the user left alone keeps
        // its own breaks (a Windows text's CR LF), or a change of the match alone would make the
        // entry miss the records it hid.
        if (m_bTextEdited)
            m_strText = m_pText->toPlainText();
    } else {
        (m_nMatch == 0 ? m_pExact : m_pContains)->setChecked(true);
        // The blocker keeps setPlainText from marking the text as edited.
        const QSignalBlocker blocker(m_pText);
        m_pText->setPlainText(m_strText);
        m_bTextEdited = false;
    }
}

void CExclusionEntryDlg::OnTextChanged()
{
    // Runs on each text change and match toggle, so m_nMatch and, once the text has been edited,
    // m_strText follow the controls.
    DoDataExchange(true);
    GetOkButton()->setEnabled(!m_strText.isEmpty());
}

void CExclusionEntryDlg::accept()
{
    DoDataExchange(true);
    // An empty text would hide every record of its kind as a contains entry.
    if (m_strText.isEmpty())
        return;
    QDialog::accept();
}
