/*
 * Builds the accounts editor: a one-column list of names beside Add, Delete and Password buttons,
 * with OK and Cancel below. The list holds the names and m_mapPasswords the stored text for each
 * name; the constructor fills both from the file, the three handlers change them through the
 * one-account dialog that RunAccountDlg runs, and accept writes them back, sorted by name, as the
 * whole file. Nothing is written before accept, so Cancel drops every change.
 */
#include "console/shell/UserAccountsDlg.h"

#include "Common/Prompter.h"
#include "console/shell/UserAccountDlg.h"
#include "console/ui/ControlIds.h"
#include "console/ui/OwnListCtrl.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CUserAccountsDlg::CUserAccountsDlg(QWidget* pParent, const QString& strPath)
    : QDialog(pParent), m_accounts(strPath)
{
    setObjectName(QStringLiteral("CUserAccountsDlg"));
    setWindowTitle(QStringLiteral("User Accounts"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(QStringLiteral("The user accounts are listed below."), this));

    auto* pRow = new QHBoxLayout;
    m_pList = new COwnListCtrl(this);
    ControlId::Set(m_pList, IDC_LIST);
    // Several rows may be selected for Delete, while OnItemChanged lets Password work on exactly
    // one.
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Clicking the header cannot reorder the list; the order is by name, as set here and again in
    // accept.
    m_pList->horizontalHeader()->setSectionsClickable(false);
    const LIST_COLUMN column{QStringLiteral("Account"), LVCFMT_LEFT};
    m_pList->InsertColumns(&column, 1);
    pRow->addWidget(m_pList, 1);

    auto* pSide = new QVBoxLayout;
    m_pAdd = new QPushButton(QStringLiteral("Add"), this);
    ControlId::Set(m_pAdd, IDC_ADD);
    m_pDelete = new QPushButton(QStringLiteral("Delete"), this);
    ControlId::Set(m_pDelete, IDC_DELETE);
    m_pPassword = new QPushButton(QStringLiteral("Password"), this);
    ControlId::Set(m_pPassword, IDC_PASSWORD);
    for (QPushButton* pButton : {m_pAdd, m_pDelete, m_pPassword}) {
        // Without auto-default a focused side button does not take the Enter key, which stays with
        // the dialog's OK.
        pButton->setAutoDefault(false);
        pSide->addWidget(pButton);
    }
    pSide->addStretch(1);
    pRow->addLayout(pSide);
    pLayout->addLayout(pRow);

    m_pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pLayout->addWidget(m_pButtons);
    connect(m_pButtons, &QDialogButtonBox::accepted, this, &CUserAccountsDlg::accept);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &CUserAccountsDlg::reject);
    connect(m_pAdd, &QPushButton::clicked, this, &CUserAccountsDlg::OnAdd);
    connect(m_pDelete, &QPushButton::clicked, this, &CUserAccountsDlg::OnDelete);
    connect(m_pPassword, &QPushButton::clicked, this, &CUserAccountsDlg::OnPassword);
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CUserAccountsDlg::OnItemChanged);

    // A later entry of the same name wins, as the log-on would never reach it anyway.
    for (const USER_ACCOUNT& account : m_accounts.Read()) {
        // The map's keys are case-sensitive, so "Bob" and "bob" become two rows; a repeated exact
        // name adds no second row, and the insert overwrites its text.
        if (!m_mapPasswords.contains(account.strUserName))
            m_pList->InsertItem(m_pList->GetItemCount(), account.strUserName);
        m_mapPasswords.insert(account.strUserName, account.strPassword);
    }
    m_pList->SortByFirstColumn();
    m_pList->AutoSizeColumnsToHeader();
}

int CUserAccountsDlg::RunAccountDlg(CUserAccountDlg& dlg)
{
    if (m_runAccountDlg)
        return m_runAccountDlg(dlg);
    // The modal result is turned into IDOK or IDCANCEL, the same codes a test's runner returns.
    return dlg.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CUserAccountsDlg::OnItemChanged()
{
    const int nSelected = m_pList->GetSelectedCount();
    m_pAdd->setEnabled(true);
    m_pDelete->setEnabled(nSelected > 0);
    m_pPassword->setEnabled(nSelected == 1);
}

void CUserAccountsDlg::OnAdd()
{
    CUserAccountDlg dlg(this, QStringLiteral("Enter a username and password, then press 'OK'."), {}, {},
                        false);
    if (RunAccountDlg(dlg) != IDOK)
        return;
    // The test is exact, like the map's keys; on a clash nothing is added and the new digest is
    // dropped.
    if (m_mapPasswords.contains(dlg.GetUserName())) {
        CPrompter::Get().MessageBox(this, QStringLiteral("Account name already in use."),
                                    QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    // The new row goes at the end; accept sorts the rows before writing.
    m_pList->InsertItem(m_pList->GetItemCount(), dlg.GetUserName());
    // Only the digest from the account dialog is kept, never the typed password.
    m_mapPasswords.insert(dlg.GetUserName(), dlg.GetDigest());
}

void CUserAccountsDlg::OnDelete()
{
    if (CPrompter::Get().MessageBox(this, QStringLiteral("Really delete the selected entries?"),
                                    QStringLiteral("Delete"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    QStringList astrNames;
    // The names are taken before the rows go, since deleting clears the selection they are read
    // from.
    m_pList->GetSelectedTexts(astrNames, 0);
    m_pList->DeleteSelectedItems();
    for (const QString& strName : astrNames)
        m_mapPasswords.remove(strName);
}

void CUserAccountsDlg::OnPassword()
{
    const int nItem = m_pList->GetSelectedItem();
    // The slot is public and may be called without a selected row, so a negative index simply
    // returns.
    if (nItem < 0)
        return;
    const QString strName = m_pList->GetItemText(nItem, 0);
    // The name is fixed, so the map is keyed by the list's text and not by the dialog's name.
    CUserAccountDlg dlg(this, QStringLiteral("Enter a new password, then press 'OK'."), strName, {}, true);
    if (RunAccountDlg(dlg) != IDOK)
        return;
    // insert replaces the old digest of this name.
    m_mapPasswords.insert(strName, dlg.GetDigest());
}

void CUserAccountsDlg::accept()
{
    // Sorting first makes the file's entries follow name order, and rows are read back in that
    // order.
    m_pList->SortByFirstColumn();
    std::vector<USER_ACCOUNT> accounts;
    for (int nItem = 0; nItem < m_pList->GetItemCount(); ++nItem) {
        const QString strName = m_pList->GetItemText(nItem, 0);
        // Every row was added together with its map entry, so value finds text for each name.
        accounts.push_back({strName, m_mapPasswords.value(strName)});
    }
    QString strError;
    if (!m_accounts.Write(accounts, strError)) {
        // The caller records a change of the accounts only after OK, so a failed write keeps the
        // dialog open with the changes.
        CPrompter::Get().MessageBox(this,
                                    QStringLiteral("The user accounts could not be saved to \"%1\":\n%2")
                                        .arg(m_accounts.GetPath(), strError),
                                    QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    // The dialog closes only here, after the file was written.
    QDialog::accept();
}
