/*
 * Runs the dialog that edits one web-report definition, either built from a report window's query
 * or taken from a stored definition. Both constructors fill the value members and then
 * CreateControls builds the widgets and shows those members through UpdateData(false). The members
 * are the dialog's state: Query, Test, Browse and OK first copy the editable controls back with
 * UpdateData(true), and OnQuery then replaces the query lines, SQL and comment from the query
 * dialog and shows them again. After OK the caller reads the getters or GetDefn. TestPage is
 * static so that the Reports page can test a stored definition without opening the dialog.
 */
#include "console/webreports/ui/WebReportSaveDlg.h"

#include "Common/AppPaths.h"
#include "Common/Prompter.h"
#include "console/database/DatabaseSettings.h"
#include "console/records/LogQuery.h"
#include "console/records/ui/QueryDlg.h"
#include "console/reports/QueryLinesTimeFrame.h"
#include "console/reports/ReportPlatform.h"
#include "console/ui/CommonDialogs.h"
#include "console/ui/ControlIds.h"
#include "console/ui/FontFactory.h"
#include "console/ui/OwnListCtrl.h"
#include "console/ui/WaitCursor.h"
#include "console/webreports/site/WebReportCreate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// m_nStyleSheet is 1 only when a style-sheet path is given, so GetStyleSheet returns that path
// unless the user never had one; the table label shows the platform's name.
CWebReportSaveDlg::CWebReportSaveDlg(QWidget* pOwner, const QString& strTitle, BOOL bEnable,
                                     const QString& strComment, const QString& strStyleSheet,
                                     const QString& strSQL, const QStringList& astrColumns,
                                     const QList<int>& anColumns, int nPlatform, int nDatabase,
                                     const QStringList& astrQuery, BOOL bExclude)
    : CBaseDialog(IDD, pOwner), m_strSQL(strSQL), m_strStyleSheet(strStyleSheet), m_strTitle(strTitle),
      m_nStyleSheet(strStyleSheet.isEmpty() ? 0 : 1), m_bEnable(bEnable),
      m_strTable(GetPlatformName(nPlatform)), m_strComment(strComment), m_bExclude(bExclude),
      m_astrQuery(astrQuery), m_astrColumns(astrColumns), m_anColumns(anColumns), m_nDatabase(nDatabase),
      m_nPlatform(nPlatform)
{
    CreateControls();
}

CWebReportSaveDlg::CWebReportSaveDlg(QWidget* pOwner, const CWebReportDefn& defn, BOOL bExclude)
    : CBaseDialog(IDD, pOwner), m_strStyleSheet(defn.GetStyleSheet()), m_strTitle(defn.GetTitle()),
      m_nStyleSheet(defn.GetStyleSheet().isEmpty() ? 0 : 1), m_bEnable(defn.IsEnabled()),
      m_strTable(GetPlatformName(defn.GetPlatform())), m_strComment(defn.GetComment()), m_bExclude(bExclude),
      m_astrQuery(defn.GetQueryLines()), m_nDatabase(defn.GetDatabase()), m_nPlatform(defn.GetPlatform())
{
    // The SQL is not stored with the definition, so it is rebuilt from the first query the stored
    // lines yield; when none can be built m_strSQL stays empty and the SQL box is blank. This
    // constructor leaves the hidden column list empty.
    if (auto pQuery = QueryLinesFirstQuery(m_nPlatform, m_astrQuery)) {
        pQuery->BuildSQL();
        m_strSQL = pQuery->GetSQL();
    }
    CreateControls();
}

void CWebReportSaveDlg::CreateControls()
{
    setObjectName(QStringLiteral("CWebReportSaveDlg"));
    setWindowTitle(QStringLiteral("Save As Web Report"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pForm = new QFormLayout;
    pForm->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    m_pTitle = new QLineEdit(this);
    ControlId::Set(m_pTitle, IDC_TITLE);
    m_pTitle->setMinimumWidth(420);
    pForm->addRow(QStringLiteral("&Title:"), m_pTitle);

    auto* pDatabaseRow = new QHBoxLayout;
    m_pDatabase = new QComboBox(this);
    ControlId::Set(m_pDatabase, IDC_DATABASE);
    m_pEnable = new QCheckBox(QStringLiteral("&Enable"), this);
    ControlId::Set(m_pEnable, IDC_ENABLE);
    pDatabaseRow->addWidget(m_pDatabase);
    pDatabaseRow->addSpacing(16);
    pDatabaseRow->addWidget(m_pEnable);
    pDatabaseRow->addStretch();
    pForm->addRow(QStringLiteral("Database:"), pDatabaseRow);

    m_pTable = new QLabel(this);
    ControlId::Set(m_pTable, IDC_TABLE);
    m_pTable->setTextFormat(Qt::PlainText);
    pForm->addRow(QStringLiteral("Table:"), m_pTable);

    m_pComment = new QPlainTextEdit(this);
    ControlId::Set(m_pComment, IDC_COMMENT);
    m_pComment->setTabChangesFocus(true);
    // Four text lines plus 12 pixels for frame and margins; with a line spacing of 16 the box is
    // 76 pixels high.
    m_pComment->setFixedHeight(m_pComment->fontMetrics().lineSpacing() * 4 + 12);
    pForm->addRow(QStringLiteral("&Comment:"), m_pComment);

    m_pSQL = new QPlainTextEdit(this);
    ControlId::Set(m_pSQL, IDC_SQL);
    m_pSQL->setReadOnly(true);
    m_pSQL->setFont(*CFontFactory(this).CreateCourier(10, FALSE));
    m_pSQL->setMinimumHeight(m_pSQL->fontMetrics().lineSpacing() * 6 + 12);
    pForm->addRow(QStringLiteral("SQL:"), m_pSQL);
    pLayout->addLayout(pForm, 1);

    // Kept but never shown: they carry a stored column list and custom style sheet through.
    m_pColumns = new COwnListCtrl(this);
    ControlId::Set(m_pColumns, IDC_COLUMNS);
    auto* pStyleGroup = new QGroupBox(QStringLiteral("Style Sheet"), this);
    ControlId::Set(pStyleGroup, IDC_STYLE_SHEET_GROUP);
    m_pStyleDefault = new QRadioButton(QStringLiteral("Default"), pStyleGroup);
    ControlId::Set(m_pStyleDefault, IDC_STYLE_DEFAULT);
    m_pStyleCustom = new QRadioButton(QStringLiteral("Custom"), pStyleGroup);
    ControlId::Set(m_pStyleCustom, IDC_STYLE_CUSTOM);
    m_pStyleSheetPath = new QLabel(pStyleGroup);
    ControlId::Set(m_pStyleSheetPath, IDC_STYLE_SHEET_PATH);
    m_pStyleSheetPath->setTextFormat(Qt::PlainText);
    auto* pBrowse = new QPushButton(QStringLiteral("..."), pStyleGroup);
    ControlId::Set(pBrowse, IDC_BROWSE_STYLE_SHEET);
    // The browse button sits in the hidden group, so OnBrowseStyleSheet runs only when the button
    // is clicked programmatically.
    connect(pBrowse, &QPushButton::clicked, this, &CWebReportSaveDlg::OnBrowseStyleSheet);
    m_pColumns->hide();
    pStyleGroup->hide();

    auto* pLine = new QFrame(this);
    ControlId::Set(pLine, IDC_LINE);
    pLine->setFrameShape(QFrame::HLine);
    pLine->setFrameShadow(QFrame::Sunken);
    pLayout->addWidget(pLine);

    auto* pButtons = new QDialogButtonBox(this);
    m_pQuery = pButtons->addButton(QStringLiteral("&Query"), QDialogButtonBox::ActionRole);
    ControlId::Set(m_pQuery, IDC_QUERY);
    m_pTest = pButtons->addButton(QStringLiteral("&Test"), QDialogButtonBox::ActionRole);
    ControlId::Set(m_pTest, IDC_TEST);
    m_pOk = pButtons->addButton(QDialogButtonBox::Ok);
    m_pOk->setDefault(true);
    pButtons->addButton(QDialogButtonBox::Cancel);
    // The accepted signal reaches this class's accept, which copies the controls into the members
    // before the dialog closes.
    connect(pButtons, &QDialogButtonBox::accepted, this, &CWebReportSaveDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CWebReportSaveDlg::reject);
    connect(m_pQuery, &QPushButton::clicked, this, &CWebReportSaveDlg::OnQuery);
    connect(m_pTest, &QPushButton::clicked, this, &CWebReportSaveDlg::OnTest);
    pLayout->addWidget(pButtons);

    // Each entry's data is its index 0 to 2; UpdateData finds the stored database with findData,
    // while accept and TestDefn read currentData.
    static const QString DATABASES[] = {QStringLiteral("Primary"), QStringLiteral("Secondary"),
                                        QStringLiteral("Complete")};
    for (int nIndex = 0; nIndex < 3; ++nIndex)
        m_pDatabase->addItem(DATABASES[nIndex], nIndex);

    const LIST_COLUMN columns[] = {
        {QStringLiteral("Table")}, {QStringLiteral("Column")}, {QStringLiteral("Index"), LVCFMT_RIGHT}};
    m_pColumns->InsertColumns(columns, 3);
    // One hidden row per passed column; the index is zero-padded to three digits, so 7 shows as
    // "007", and value() gives 0 when m_anColumns is shorter than m_astrColumns.
    for (int nColumn = 0; nColumn < m_astrColumns.size(); ++nColumn) {
        const int nItem = m_pColumns->InsertItem(nColumn, m_strTable);
        m_pColumns->SetItemText(nItem, 1, m_astrColumns[nColumn]);
        m_pColumns->SetItemText(
            nItem, 2, QStringLiteral("%1").arg(m_anColumns.value(nColumn), 3, 10, QLatin1Char('0')));
    }
    m_pColumns->AutoSizeColumnsToHeader();

    // The title is set before textChanged is connected, so OnChangeTitle is called once by hand to
    // set the first state of OK and Test.
    UpdateData(false);
    connect(m_pTitle, &QLineEdit::textChanged, this, &CWebReportSaveDlg::OnChangeTitle);
    OnChangeTitle();
}

BOOL CWebReportSaveDlg::OnInitDialog()
{
    const BOOL bResult = CBaseDialog::OnInitDialog();
    m_pTitle->setFocus();
    return bResult;
}

void CWebReportSaveDlg::UpdateData(bool bSave)
{
    if (bSave) {
        m_strTitle = m_pTitle->text();
        m_bEnable = m_pEnable->isChecked();
        m_strComment = m_pComment->toPlainText();
        m_nStyleSheet = m_pStyleCustom->isChecked() ? 1 : 0;
        return;
    }
    m_pTitle->setText(m_strTitle);
    m_pEnable->setChecked(m_bEnable);
    m_pTable->setText(m_strTable);
    m_pComment->setPlainText(m_strComment);
    m_pSQL->setPlainText(m_strSQL);
    (m_nStyleSheet == 1 ? m_pStyleCustom : m_pStyleDefault)->setChecked(true);
    m_pStyleSheetPath->setText(m_strStyleSheet);
    const int nItem = m_pDatabase->findData(m_nDatabase);
    // A database number not among the entries falls back to the first entry.
    m_pDatabase->setCurrentIndex(nItem >= 0 ? nItem : 0);
}

void CWebReportSaveDlg::OnChangeTitle()
{
    // A title of only spaces counts as empty, so OK and Test stay disabled until a real character
    // is typed.
    const bool bTitled = !m_pTitle->text().trimmed().isEmpty();
    m_pOk->setEnabled(bTitled);
    m_pTest->setEnabled(bTitled);
}

void CWebReportSaveDlg::OnQuery()
{
    // Works on a fresh query built from the current lines; when none can be built or the query
    // dialog is cancelled, no member changes.
    std::unique_ptr<CLogQueryCore> pQuery = QueryLinesFirstQuery(m_nPlatform, m_astrQuery);
    if (!pQuery)
        return;
    if (!RunQueryDlg(this, *pQuery))
        return;
    // Saves the user's edits first so that the UpdateData(false) below keeps title and enable
    // switch; the comment, however, is replaced by the query's description.
    UpdateData(true);
    pQuery->BuildSQL();
    m_astrQuery = QueryToLines(m_nPlatform, *pQuery);
    m_strSQL = pQuery->GetSQL();
    m_strComment = QueryDescription(m_nPlatform, *pQuery);
    UpdateData(false);
}

// Unlike GetDefn, takes the database straight from the combo, uses the untrimmed title and carries
// no comment, so testing leaves m_nDatabase unchanged.
CWebReportDefn CWebReportSaveDlg::TestDefn() const
{
    CWebReportDefn defn;
    defn.SetDatabase(m_pDatabase->currentData().toInt());
    defn.SetQueryLines(m_astrQuery);
    defn.SetEnable(m_bEnable);
    defn.SetPlatform(m_nPlatform);
    defn.SetStyleSheet(GetStyleSheet());
    defn.SetTitle(m_strTitle);
    return defn;
}

void CWebReportSaveDlg::OnTest()
{
    UpdateData(true);
    TestPage(this, TestDefn(), m_bExclude);
}

bool CWebReportSaveDlg::TestPage(QWidget* pOwner, const CWebReportDefn& defn, BOOL bExclude)
{
    CAppPaths& paths = CAppPaths::GetInstance();
    // The old page is removed first so that its existence afterwards shows this run wrote it; the
    // creator object lives only inside the block, under the wait cursor.
    const QString strPage = paths.GetTempHtmlFile();
    {
        const CWaitCursor wait;
        QFile::remove(strPage);
        const CWebReportCreate create(pOwner, defn, paths.GetTempFolder(), strPage, bExclude);
    }
    if (!QFile::exists(strPage))
        return false;
    CPrompter::Get().OpenWithDesktop(strPage);
    return true;
}

void CWebReportSaveDlg::OnBrowseStyleSheet()
{
    UpdateData(true);
    // The file dialog starts at the current path; on cancel nothing changes, and choosing a file
    // switches to the custom style sheet.
    QString strPath = m_strStyleSheet;
    if (!COwnFileDialog::OpenCssFile(this, strPath, QStringLiteral("Select a Style Sheet")))
        return;
    m_strStyleSheet = strPath;
    m_nStyleSheet = 1;
    UpdateData(false);
}

void CWebReportSaveDlg::accept()
{
    UpdateData(true);
    // Surrounding spaces are dropped, so "  Daily  " is stored as "Daily".
    m_strTitle = m_strTitle.trimmed();
    // m_nDatabase takes the combo's choice only here, so after Cancel it still holds the
    // constructor's value.
    m_nDatabase = m_pDatabase->currentData().toInt();
    CBaseDialog::accept();
}

// Built from the members, which after OK hold the trimmed title, the chosen database and any query
// picked with Query.
CWebReportDefn CWebReportSaveDlg::GetDefn() const
{
    CWebReportDefn defn;
    defn.SetComment(GetComment());
    defn.SetDatabase(GetDatabase());
    defn.SetQueryLines(GetQueryLines());
    defn.SetEnable(GetEnable());
    defn.SetPlatform(GetPlatform());
    defn.SetStyleSheet(GetStyleSheet());
    defn.SetTitle(GetTitle());
    return defn;
}
