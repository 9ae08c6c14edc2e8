/*
 * Builds the Web Reports sheet, whose five tabs edit a working copy of the application's
 * web-report definitions. The Reports page keeps its own copy, changed through the list's checks,
 * Modify (which opens CWebReportSaveDlg) and Delete, and can test one page or generate the whole
 * site. The Start Page, FTP and Local Storage pages hold their settings in their controls until
 * CollectPages gathers them, with the Reports page's definitions, into the sheet's copy. Generate
 * collects first so it builds from what the tabs show; OK collects, saves the copy and only then
 * overwrites the application's definitions. The Schedule page shows the scheduler job's state,
 * polled by a timer while visible.
 */
#include "console/webreports/ui/WebReportsSheet.h"

#include "Common/Prompter.h"
#include "console/database/DatabaseSettings.h"
#include "console/reports/ReportPlatform.h"
#include "console/ui/ControlIds.h"
#include "console/ui/FontFactory.h"
#include "console/ui/OwnListCtrl.h"
#include "console/ui/WaitCursor.h"
#include "console/webreports/ScheduledTask.h"
#include "console/webreports/WebReportFtp.h"
#include "console/webreports/site/WebReportCreate.h"
#include "console/webreports/ui/WebReportSaveDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The ID given here is what the pages' GetButton finds later through ControlId::Find.
QPushButton* AddButton(QWidget* pPage, QBoxLayout* pLayout, const QString& strText, qint32 nID)
{
    auto* pButton = new QPushButton(strText, pPage);
    ControlId::Set(pButton, nID);
    pLayout->addWidget(pButton);
    return pButton;
}

// Strips trailing whitespace only: " host  " becomes " host", and a string of spaces becomes
// empty.
QString TrimRight(const QString& str)
{
    qsizetype nEnd = str.size();
    while (nEnd > 0 && str.at(nEnd - 1).isSpace())
        --nEnd;
    return str.left(nEnd);
}

// Plain text, so names and paths with "<" or "&" show literally.
QLabel* PlainLabel(QWidget* pParent, qint32 nID)
{
    auto* pLabel = new QLabel(pParent);
    ControlId::Set(pLabel, nID);
    pLabel->setTextFormat(Qt::PlainText);
    return pLabel;
}

} // namespace

// --- Reports ---------------------------------------------------------------------------------

CWebReportsPageDefn::CWebReportsPageDefn(CWebReportsSheet* pSheet, const CWebReportDefns& defns,
                                         BOOL bExclude)
    : m_pSheet(pSheet), m_defns(defns)
{
    setObjectName(QStringLiteral("CWebReportsPageDefn"));
    auto* pLayout = new QVBoxLayout(this);
    m_pList = new COwnListCtrl(this);
    ControlId::Set(m_pList, IDC_LIST);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Each row's check box mirrors its definition's enable flag; changes stay in the list until
    // StoreChecks writes them back.
    m_pList->SetCheckBoxes();
    const LIST_COLUMN columns[] = {{QStringLiteral("Enable")},
                                   {QStringLiteral("Table")},
                                   {QStringLiteral("Title")},
                                   {QStringLiteral("Timeframe")},
                                   {QStringLiteral("Database")}};
    m_pList->InsertColumns(columns, 5);
    pLayout->addWidget(m_pList, 1);

    m_pExclude = new QCheckBox(QStringLiteral("Enable exclusion list"), this);
    ControlId::Set(m_pExclude, IDC_EXCLUDE);
    m_pExclude->setChecked(bExclude);
    pLayout->addWidget(m_pExclude);

    auto* pButtons = new QHBoxLayout;
    connect(AddButton(this, pButtons, QStringLiteral("&All"), IDC_ALL), &QPushButton::clicked, this,
            &CWebReportsPageDefn::OnAll);
    connect(AddButton(this, pButtons, QStringLiteral("&None"), IDC_NONE), &QPushButton::clicked, this,
            &CWebReportsPageDefn::OnNone);
    pButtons->addStretch();
    connect(AddButton(this, pButtons, QStringLiteral("&Modify"), IDC_MODIFY), &QPushButton::clicked, this,
            &CWebReportsPageDefn::OnModify);
    connect(AddButton(this, pButtons, QStringLiteral("&Delete"), IDC_DELETE), &QPushButton::clicked, this,
            &CWebReportsPageDefn::OnDelete);
    connect(AddButton(this, pButtons, QStringLiteral("&Test"), IDC_TEST), &QPushButton::clicked, this,
            &CWebReportsPageDefn::OnTest);
    connect(AddButton(this, pButtons, QStringLiteral("&Generate"), IDC_GENERATE), &QPushButton::clicked, this,
            &CWebReportsPageDefn::OnGenerate);
    pLayout->addLayout(pButtons);

    // The buttons follow every list change: a toggled check (dataChanged), a refill, inserted or
    // removed rows and the selection.
    connect(m_pList->model(), &QAbstractItemModel::dataChanged, this, &CWebReportsPageDefn::UpdateButtons);
    connect(m_pList->model(), &QAbstractItemModel::modelReset, this, &CWebReportsPageDefn::UpdateButtons);
    connect(m_pList->model(), &QAbstractItemModel::rowsInserted, this, &CWebReportsPageDefn::UpdateButtons);
    connect(m_pList->model(), &QAbstractItemModel::rowsRemoved, this, &CWebReportsPageDefn::UpdateButtons);
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CWebReportsPageDefn::UpdateButtons);
    // A double-click goes to OnModify, which does nothing unless exactly one row is selected.
    connect(m_pList, &QAbstractItemView::doubleClicked, this, &CWebReportsPageDefn::OnModify);
    Fill();
}

QPushButton* CWebReportsPageDefn::GetButton(qint32 nID) const
{
    return qobject_cast<QPushButton*>(ControlId::Find(this, nID));
}

BOOL CWebReportsPageDefn::IsExclude() const
{
    return m_pExclude->isChecked();
}

void CWebReportsPageDefn::Fill()
{
    // Rebuilds every row from m_defns, so any check not yet stored with StoreChecks is lost.
    m_pList->DeleteAllItems();
    CDatabaseSettings* pSettings = CDatabaseSettings::Get();
    for (int nIndex = 0; nIndex < m_defns.GetCount(); ++nIndex) {
        const CWebReportDefn& defn = *m_defns.GetAt(nIndex);
        const int nItem = m_pList->InsertItem(nIndex, QString());
        // The item data is the definition's index in m_defns; the sort below reorders rows, so
        // code must map rows to definitions through this value, never through the row number.
        m_pList->SetItemData(nItem, quintptr(nIndex));
        m_pList->SetCheck(nItem, defn.IsEnabled());
        m_pList->SetItemText(nItem, COL_TABLE, GetPlatformName(defn.GetPlatform()));
        m_pList->SetItemText(nItem, COL_TITLE, defn.GetTitle());
        m_pList->SetItemText(nItem, COL_TIMEFRAME, defn.GetTimeFrame());
        // The database column stays empty when no database settings are available.
        m_pList->SetItemText(nItem, COL_DATABASE,
                             pSettings ? pSettings->GetDatabaseName(defn.GetDatabase()) : QString());
    }
    m_pList->SortByColumn(COL_TABLE, true);
    m_pList->AutoSizeColumns();
    UpdateButtons();
}

void CWebReportsPageDefn::StoreChecks()
{
    // Writes each row's check to the definition its item data names, whatever the row's position
    // after sorting.
    for (int nItem = 0; nItem < m_pList->GetItemCount(); ++nItem)
        m_defns.GetAt(int(m_pList->GetItemData(nItem)))->SetEnable(m_pList->GetCheck(nItem));
}

void CWebReportsPageDefn::UpdateButtons()
{
    const int nSelected = m_pList->GetSelectedCount();
    // All is enabled while some row is unchecked, None while at least one is checked.
    GetButton(IDC_ALL)->setEnabled(m_pList->HasItems() && !m_pList->AreAllChecked());
    GetButton(IDC_NONE)->setEnabled(m_pList->HasCheckedItems());
    GetButton(IDC_DELETE)->setEnabled(nSelected > 0);
    // Modify and Test need exactly one selected row, Delete at least one.
    GetButton(IDC_MODIFY)->setEnabled(nSelected == 1);
    GetButton(IDC_TEST)->setEnabled(nSelected == 1);
    GetButton(IDC_GENERATE)->setEnabled(m_pList->HasItems());
}

void CWebReportsPageDefn::OnAll()
{
    m_pList->CheckAll();
}

void CWebReportsPageDefn::OnNone()
{
    m_pList->UncheckAll();
}

void CWebReportsPageDefn::OnModify()
{
    if (!m_pList->IsSingleSelection())
        return;
    // The refill after the dialog shows the definitions' flags: keep the marks the user changed.
    StoreChecks();
    // The selected row's item data gives the definition's index.
    const int nIndex = int(m_pList->GetSelectedItemData());
    CWebReportSaveDlg dlg(this, *m_defns.GetAt(nIndex), IsExclude());
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The whole definition, enable flag included, is replaced by the dialog's result, and Fill
    // redraws the list from the definitions.
    m_defns.SetAt(nIndex, dlg.GetDefn());
    Fill();
}

void CWebReportsPageDefn::OnDelete()
{
    if (!m_pList->HasSelection())
        return;
    // Only Yes goes on; No or closing the box leaves the list as it was.
    if (CPrompter::Get().MessageBox(this, QStringLiteral("Really delete the selected definitions ?"),
                                    QStringLiteral("Delete"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const CWaitCursor wait;
    // Checks are stored before deleting so that the surviving rows keep the user's marks after the
    // refill.
    StoreChecks();
    std::vector<quintptr> anData;
    // The indexes come from the item data, not the row numbers, because the list is sorted.
    m_pList->GetSelectedItemsData(anData);
    CUIntArray anIndexes;
    for (const quintptr nData : anData)
        anIndexes.append(unsigned(nData));
    m_defns.DeleteSelected(anIndexes);
    Fill();
}

void CWebReportsPageDefn::OnTest()
{
    if (!m_pList->IsSingleSelection())
        return;
    // Tests the definition as stored on this page; an unsaved change of its check is not applied.
    const CWebReportDefn defn = *m_defns.GetAt(int(m_pList->GetSelectedItemData()));
    if (!CWebReportSaveDlg::TestPage(this, defn, IsExclude()))
        CPrompter::Get().MessageBox(this, QStringLiteral("The test page could not be written."),
                                    QStringLiteral("Test"), MB_OK | MB_ICONWARNING);
}

void CWebReportsPageDefn::OnGenerate()
{
    // Gathers every tab into the sheet's copy and takes it back, so the FTP settings, start text
    // and root folder shown take part; nothing is saved to disk here.
    StoreChecks();
    m_pSheet->CollectPages();
    m_defns = m_pSheet->GetDefns();

    QString strRootPage;
    QString strSiteFolder;
    QStringList astrLog;
    QString strRemoteRoot;
    QString strFailure;
    bool bUploaded = false;
    {
        const CWaitCursor wait;
        const CWebReportCreate create(this, m_defns, m_defns.GetRootFolder(), strRootPage, strSiteFolder);
        const WEB_REPORT_RESULT& result = create.GetResult();
        strFailure = result.ProblemText();
        // The upload runs only when FTP is enabled and the create step left a root page path.
        if (m_defns.IsFTPEnabled() && !strRootPage.isEmpty()) {
            FTP_ACCOUNT account;
            account.strHost = m_defns.GetFTPHostname();
            account.strDirectory = m_defns.GetFTPDirectory();
            account.strUser = m_defns.GetFTPUsername();
            account.strPassword = m_defns.GetFTPPassword();
            account.strPasswordError = m_defns.GetFTPPasswordError();
            account.bAllowPlain = m_defns.IsFTPPlainAllowed();
            bUploaded = CWebReportFtp::UploadFTP(account, create.GetSiteFiles(), astrLog, strRemoteRoot);
            // The FTP page shows the upload log whether the upload succeeded or not.
            m_pSheet->GetPageFTP()->ShowLog(astrLog);
            if (!bUploaded)
                strFailure += (strFailure.isEmpty() ? QString() : QStringLiteral("\n")) +
                              QStringLiteral("The upload failed; the FTP page shows its log.");
        }
    }
    // One warning holds every problem; the site is still opened below when something usable
    // exists.
    if (!strFailure.isEmpty())
        CPrompter::Get().MessageBox(this, strFailure, QStringLiteral("Generate"), MB_OK | MB_ICONWARNING);
    // The web address when the root page arrived on the server, else the local page if there is one.
    const QString strOpen = !strRemoteRoot.isEmpty()                                 ? strRemoteRoot
                            : (!strRootPage.isEmpty() && QFile::exists(strRootPage)) ? strRootPage
                                                                                     : QString();
    // Nothing is opened when neither a remote address nor a local root page exists.
    if (!strOpen.isEmpty())
        CPrompter::Get().OpenWithDesktop(strOpen);
}

// --- Start Page ------------------------------------------------------------------------------

CWebReportsPageStart::CWebReportsPageStart(QWidget* pParent) : QWidget(pParent)
{
    setObjectName(QStringLiteral("CWebReportsPageStart"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pLabel = new QLabel(
        QStringLiteral("Extra text added to the start page, for example a description of this domain."),
        this);
    pLabel->setWordWrap(true);
    pLayout->addWidget(pLabel);
    m_pText = new QPlainTextEdit(this);
    ControlId::Set(m_pText, IDC_TEXT);
    m_pText->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pLabel->setBuddy(m_pText);
    pLayout->addWidget(m_pText, 1);
}

void CWebReportsPageStart::SetLines(const QStringList& astrLines)
{
    // Each stored line becomes one line of the text box.
    m_pText->setPlainText(astrLines.join(u'\n'));
}

QStringList CWebReportsPageStart::GetLines() const
{
    QString strText = m_pText->toPlainText();
    // Carriage returns are removed, and an empty box gives an empty list rather than one empty
    // line; "a\n\nb" gives the three lines "a", "", "b".
    strText.remove(u'\r');
    return strText.isEmpty() ? QStringList() : strText.split(u'\n');
}

// --- FTP -------------------------------------------------------------------------------------

CWebReportsPageFTP::CWebReportsPageFTP(const CWebReportDefns& defns, QWidget* pParent) : QWidget(pParent)
{
    setObjectName(QStringLiteral("CWebReportsPageFTP"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pGroup = new QGroupBox(QStringLiteral("FTP Settings"), this);
    auto* pForm = new QFormLayout(pGroup);
    m_pEnable = new QCheckBox(QStringLiteral("&Enable"), pGroup);
    ControlId::Set(m_pEnable, IDC_ENABLE);
    pForm->addRow(m_pEnable);
    // Every edit re-evaluates whether Test Access may be enabled.
    const auto addEdit = [&](QLineEdit*& pEdit, qint32 nID, const QString& strLabel) {
        pEdit = new QLineEdit(pGroup);
        ControlId::Set(pEdit, nID);
        pForm->addRow(strLabel, pEdit);
        connect(pEdit, &QLineEdit::textChanged, this, &CWebReportsPageFTP::OnChangeSetting);
    };
    addEdit(m_pHost, IDC_HOST, QStringLiteral("&Host name:"));
    addEdit(m_pDirectory, IDC_DIRECTORY, QStringLiteral("&Directory:"));
    addEdit(m_pUser, IDC_USER, QStringLiteral("&User ID:"));
    addEdit(m_pPassword, IDC_PASSWORD, QStringLiteral("&Password:"));
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pPlain = new QCheckBox(
        QStringLiteral("Allow &plain FTP (password unencrypted) when the server offers no TLS"), pGroup);
    ControlId::Set(m_pPlain, IDC_PLAIN);
    pForm->addRow(m_pPlain);
    auto* pTestRow = new QHBoxLayout;
    pTestRow->addStretch();
    m_pTest = AddButton(pGroup, pTestRow, QStringLiteral("Test Access"), IDC_TEST_ACCESS);
    connect(m_pTest, &QPushButton::clicked, this, &CWebReportsPageFTP::OnTestAccess);
    pForm->addRow(pTestRow);
    pLayout->addWidget(pGroup);

    m_pLog = new COwnListCtrl(this);
    ControlId::Set(m_pLog, IDC_LOG);
    m_pLog->setFont(*CFontFactory(this).CreateCourier(10, FALSE));
    const LIST_COLUMN columns[] = {{QStringLiteral("Time")}, {QStringLiteral("Description")}};
    m_pLog->InsertColumns(columns, 2);
    m_pLog->AutoSizeColumnsToHeader();
    pLayout->addWidget(m_pLog, 1);

    // The texts are set after the edits are connected; the explicit OnChangeSetting call below
    // covers fields that stay empty and emit no textChanged.
    m_pEnable->setChecked(defns.IsFTPEnabled());
    m_pPlain->setChecked(defns.IsFTPPlainAllowed());
    m_pDirectory->setText(defns.GetFTPDirectory());
    m_pHost->setText(defns.GetFTPHostname());
    m_pUser->setText(defns.GetFTPUsername());
    m_pPassword->setText(defns.GetFTPPassword());
    // The stored one stays until a new one is typed.
    if (!defns.GetFTPPasswordError().isEmpty())
        m_pPassword->setPlaceholderText(QStringLiteral("(the stored password cannot be read)"));
    OnChangeSetting();
}

// Only the host is right-trimmed when stored; directory, user and password are stored as typed.
void CWebReportsPageFTP::Store(CWebReportDefns& defns) const
{
    defns.SetFTPEnable(m_pEnable->isChecked());
    defns.SetFTPPlainAllowed(m_pPlain->isChecked());
    defns.SetFTPDirectory(m_pDirectory->text());
    defns.SetFTPHostname(TrimRight(m_pHost->text()));
    defns.SetFTPPassword(m_pPassword->text());
    defns.SetFTPUsername(m_pUser->text());
}

void CWebReportsPageFTP::OnChangeSetting()
{
    // Test Access needs a host that is not blank after trimming, a user and a password.
    m_pTest->setEnabled(!TrimRight(m_pHost->text()).isEmpty() && !m_pPassword->text().isEmpty() &&
                        !m_pUser->text().isEmpty());
}

void CWebReportsPageFTP::OnTestAccess()
{
    const CWaitCursor wait;
    FTP_ACCOUNT account;
    account.strHost = TrimRight(m_pHost->text());
    account.strDirectory = TrimRight(m_pDirectory->text());
    // An empty directory is tested as the server's root, "/".
    if (account.strDirectory.isEmpty())
        account.strDirectory = QStringLiteral("/");
    account.strPassword = TrimRight(m_pPassword->text());
    account.strUser = TrimRight(m_pUser->text());
    account.bAllowPlain = m_pPlain->isChecked();
    m_pLog->DeleteAllItems();
    QStringList astrLog;
    CWebReportFtp::TestAccess(account, astrLog);
    ShowLog(astrLog);
    // Scrolls to the last entry so the final outcome of the test is visible.
    if (m_pLog->HasItems())
        m_pLog->scrollTo(m_pLog->model()->index(m_pLog->GetItemCount() - 1, 0));
}

void CWebReportsPageFTP::ShowLog(const QStringList& astrLog)
{
    m_pLog->DeleteAllItems();
    for (const QString& strEntry : astrLog) {
        // Each entry splits at the first tab found from position 1: "12:00:01\tConnected" gives
        // time "12:00:01" and description "Connected"; without such a tab the time is empty and
        // the whole entry is the description.
        const qsizetype nTab = strEntry.indexOf(u'\t', 1);
        const int nItem =
            m_pLog->InsertItem(m_pLog->GetItemCount(), nTab > 0 ? strEntry.left(nTab) : QString());
        m_pLog->SetItemText(nItem, 1, nTab > 0 ? strEntry.mid(nTab + 1) : strEntry);
    }
    m_pLog->AutoSizeColumns();
}

// --- Schedule --------------------------------------------------------------------------------

CWebReportsPageSchedule::CWebReportsPageSchedule(QWidget* pParent) : QWidget(pParent)
{
    setObjectName(QStringLiteral("CWebReportsPageSchedule"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pGroup = new QGroupBox(QStringLiteral("Schedule"), this);
    auto* pForm = new QFormLayout(pGroup);
    m_pJobTitle = PlainLabel(pGroup, IDC_JOB_TITLE);
    pForm->addRow(QStringLiteral("Job title:"), m_pJobTitle);
    m_pStatus = PlainLabel(pGroup, IDC_STATUS);
    pForm->addRow(QStringLiteral("Status:"), m_pStatus);
    m_pLastRun = PlainLabel(pGroup, IDC_LAST_RUN);
    pForm->addRow(QStringLiteral("Last run:"), m_pLastRun);
    // Four trigger rows; only the first carries the "Triggers:" caption.
    const qint32 anTriggerIds[] = {IDC_TRIGGER_1, IDC_TRIGGER_2, IDC_TRIGGER_3, IDC_TRIGGER_4};
    for (int nTrigger = 0; nTrigger < 4; ++nTrigger) {
        m_apTriggers[nTrigger] = PlainLabel(pGroup, anTriggerIds[nTrigger]);
        pForm->addRow(nTrigger == 0 ? QStringLiteral("Triggers:") : QString(), m_apTriggers[nTrigger]);
    }
    pLayout->addWidget(pGroup);
    auto* pButtons = new QHBoxLayout;
    const struct
    {
        const char* pszText;
        qint32 nID;
        void (*operation)(QObject*);
    } buttons[] = {
        {"&Set", IDC_SET, &CWebReportSchedule::OnSet},
        {"&Modify", IDC_MODIFY, &CWebReportSchedule::OnEdit},
        {"&Delete", IDC_DELETE, &CWebReportSchedule::OnDelete},
        {"R&un", IDC_RUN, &CWebReportSchedule::OnRun},
        {"&Refresh", IDC_REFRESH, nullptr},
    };
    for (const auto& button : buttons) {
        QPushButton* pButton = AddButton(this, pButtons, QString::fromLatin1(button.pszText), button.nID);
        const auto operation = button.operation;
        // Each click runs the button's operation with this page as argument and then refreshes;
        // Refresh has no operation and only refreshes.
        connect(pButton, &QPushButton::clicked, this, [this, operation] {
            if (operation)
                operation(this);
            Refresh();
        });
    }
    // The Refresh button stays in the layout and keeps its ID, but the user never sees it; the
    // timer and showEvent do the refreshing.
    GetButton(IDC_REFRESH)->hide();
    pButtons->addStretch();
    pLayout->addLayout(pButtons);
    pLayout->addStretch();

    // Polls every REFRESH_MS milliseconds, refreshing only while the page is visible.
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(REFRESH_MS);
    connect(m_pTimer, &QTimer::timeout, this, [this] {
        if (isVisible())
            Refresh();
    });
    m_pTimer->start();
    Refresh();
}

QLabel* CWebReportsPageSchedule::GetLabel(qint32 nID) const
{
    // The texts sit in the group box.
    for (QLabel* pLabel : {m_pStatus, m_pLastRun, m_pJobTitle, m_apTriggers[0], m_apTriggers[1],
                           m_apTriggers[2], m_apTriggers[3]}) {
        // Returns the first label carrying nID, or nullptr when none does.
        if (ControlId::Get(pLabel) == nID)
            return pLabel;
    }
    return nullptr;
}

QPushButton* CWebReportsPageSchedule::GetButton(qint32 nID) const
{
    return qobject_cast<QPushButton*>(ControlId::Find(this, nID));
}

void CWebReportsPageSchedule::showEvent(QShowEvent* pEvent)
{
    QWidget::showEvent(pEvent);
    Refresh();
}

void CWebReportsPageSchedule::Refresh()
{
    const QString strJob = QString::fromUtf16(CWebReportSchedule::JOB_NAME);
    SCHEDULED_JOB_INFO info;
    CWebReportSchedule::GetJobInfo(strJob, info);
    m_pJobTitle->setText(strJob);
    // Shows the status, or the error text when the scheduler gave no status.
    m_pStatus->setText(info.strStatus.isEmpty() ? info.strError : info.strStatus);
    m_pLastRun->setText(info.strLastRun);
    for (int nTrigger = 0; nTrigger < 4; ++nTrigger)
        m_apTriggers[nTrigger]->setText(info.astrTriggers.value(nTrigger));
    // A job counts as present when it has a status: Set works only without a job, Modify, Delete
    // and Run only with one.
    const bool bJob = !info.strStatus.isEmpty();
    GetButton(IDC_SET)->setEnabled(!bJob);
    for (const qint32 nID : {IDC_MODIFY, IDC_DELETE, IDC_RUN})
        GetButton(nID)->setEnabled(bJob);
}

// --- Local Storage ---------------------------------------------------------------------------

CWebReportsPageStorage::CWebReportsPageStorage(const QString& strRootFolder, QWidget* pParent)
    : QWidget(pParent), m_strRootFolder(strRootFolder)
{
    setObjectName(QStringLiteral("CWebReportsPageStorage"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pGroup = new QGroupBox(QStringLiteral("Alternate Root Folder"), this);
    auto* pRow = new QHBoxLayout(pGroup);
    m_pPath = PlainLabel(pGroup, IDC_PATH);
    m_pPath->setFrameShape(QFrame::StyledPanel);
    m_pPath->setMinimumWidth(200);
    m_pPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pRow->addWidget(m_pPath, 1);
    connect(AddButton(pGroup, pRow, QStringLiteral("..."), IDC_BROWSE), &QPushButton::clicked, this,
            &CWebReportsPageStorage::OnBrowse);
    pLayout->addWidget(pGroup);
    auto* pNote = new QLabel(
        QStringLiteral("Reports are created locally, then uploaded using FTP (if enabled)."), this);
    pNote->setWordWrap(true);
    pLayout->addWidget(pNote);
    pLayout->addStretch();
    ShowPath();
}

void CWebReportsPageStorage::OnBrowse()
{
    const CWaitCursor wait;
    const std::optional<QString> folder =
        CPrompter::Get().ChooseFolder(this, QStringLiteral("Select the Archive folder"), m_strRootFolder);
    // Cancel or an empty choice keeps the previous folder.
    if (folder && !folder->isEmpty()) {
        m_strRootFolder = *folder;
        ShowPath();
    }
}

void CWebReportsPageStorage::resizeEvent(QResizeEvent* pEvent)
{
    QWidget::resizeEvent(pEvent);
    // The path is elided again for the new width.
    ShowPath();
}

void CWebReportsPageStorage::ShowPath()
{
    // Shortened inside the path, so that both the start and the folder's own name stay readable.
    const int nWidth = std::max(m_pPath->contentsRect().width() - 6, 40);
    m_pPath->setText(m_pPath->fontMetrics().elidedText(m_strRootFolder, Qt::ElideMiddle, nWidth));
    m_pPath->setToolTip(m_strRootFolder);
    m_pPath->setAccessibleDescription(m_strRootFolder);
}

// --- The sheet -------------------------------------------------------------------------------

CWebReportsSheet::CWebReportsSheet(QWidget* pParent, CWebReportDefns& appDefns)
    : QDialog(pParent), m_appDefns(appDefns), m_defns(appDefns)
{
    setObjectName(QStringLiteral("CWebReportsSheet"));
    setWindowTitle(QStringLiteral("Web Reports"));
    auto* pLayout = new QVBoxLayout(this);
    m_pTabs = new QTabWidget(this);
    // The Reports page copies m_defns, so its edits reach the sheet only through CollectPages.
    m_pPageDefn = new CWebReportsPageDefn(this, m_defns, m_defns.IsExclusionEnabled());
    // Pages are created without a parent; addTab below reparents them to the tab widget.
    m_pPageStart = new CWebReportsPageStart;
    m_pPageStart->SetLines(m_defns.GetComments());
    m_pPageFTP = new CWebReportsPageFTP(m_defns);
    m_pPageSchedule = new CWebReportsPageSchedule;
    m_pPageStorage = new CWebReportsPageStorage(m_defns.GetRootFolder());
    m_pTabs->addTab(m_pPageDefn, QStringLiteral("Reports"));
    m_pTabs->addTab(m_pPageStart, QStringLiteral("Start Page"));
    m_pTabs->addTab(m_pPageFTP, QStringLiteral("FTP"));
    m_pTabs->addTab(m_pPageSchedule, QStringLiteral("Schedule"));
    m_pTabs->addTab(m_pPageStorage, QStringLiteral("Local Storage"));
    pLayout->addWidget(m_pTabs, 1);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = pButtons->button(QDialogButtonBox::Ok);
    m_pOk->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CWebReportsSheet::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CWebReportsSheet::reject);
    pLayout->addWidget(pButtons);
    resize(640, 440);
}

void CWebReportsSheet::CollectPages()
{
    m_pPageDefn->StoreChecks();
    // The page's definitions replace m_defns first, so the settings of the other pages below must
    // come after, or this line would overwrite them.
    m_defns = m_pPageDefn->GetDefns();
    m_defns.SetExclusion(m_pPageDefn->IsExclude());
    m_defns.SetRootFolder(m_pPageStorage->GetRootFolder());
    m_pPageFTP->Store(m_defns);
    m_defns.SetComments(m_pPageStart->GetLines());
}

void CWebReportsSheet::accept()
{
    CollectPages();
    // Saved from the copy first: when the save fails the application's list stays as it was.
    QString strError;
    // On failure the sheet stays open with the user's edits and the application's definitions are
    // untouched.
    if (!m_defns.Save(&strError)) {
        CPrompter::Get().MessageBox(
            this, QStringLiteral("The web-report definitions could not be saved.\n%1").arg(strError),
            windowTitle(), MB_OK | MB_ICONWARNING);
        return;
    }
    // Only a successful save copies the working set into the application's definitions.
    m_appDefns = m_defns;
    QDialog::accept();
}
