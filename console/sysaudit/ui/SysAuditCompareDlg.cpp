/*
 * Runs the System Audit dialog: it reads the saved choices, builds the controls, loads one or two
 * results files and shows the analysis or comparison page in the embedded browser. Each control
 * change only restarts a single-shot timer; when it fires, BuildReport copies the radios into the
 * m_n* choices, saves them, checks the loaded results and fills m_compare. ShowPage then assembles
 * the page, keeps it in m_astrHtml, writes it with its pictures into the user data folder, shows
 * it and emits PageBuilt. m_results1 and m_results2 are shared by the build, the filter chooser
 * and Refresh. Any handler that reads the m_n* choices first calls DoDataExchange(true), so those
 * values match the radios.
 */
#include "console/sysaudit/ui/SysAuditCompareDlg.h"

#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "console/sysaudit/SysAuditReport.h"
#include "console/sysaudit/ui/SysAuditFilterDlg.h"
#include "console/sysaudit/ui/SysAuditRadioRow.h"
#include "console/ui/CommonDialogs.h"
#include "console/ui/ControlIds.h"
#include "console/ui/PathLabel.h"
#include "console/ui/UserToggle.h"
#include "console/ui/WaitCursor.h"
#include "platform/files/SharedFiles.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The profile values of the choices.
const QString KEY_FILE1 = QStringLiteral("CSysAuditCompare::m_strFile1");
const QString KEY_FILE2 = QStringLiteral("CSysAuditCompare::m_strFile2");
const QString KEY_STYLE_SHEET = QStringLiteral("CSysAuditCompare::m_strStyleSheet");
const QString KEY_DETAIL = QStringLiteral("CSysAuditCompare::m_nDetail");
const QString KEY_FILTER = QStringLiteral("CSysAuditCompare::m_nFilter");
const QString KEY_STYLE_CHOICE = QStringLiteral("CSysAuditCompare::m_nStyleSheet");
const QString KEY_REPORT_TYPE = QStringLiteral("CSysAuditCompare::m_nReportType");
const QString KEY_ENTRIES = QStringLiteral("CSysAuditCompare::m_nEntries");

const QString ERROR_CAPTION = QStringLiteral("Error");

// The results of a file; a path that is not set gives empty, invalid results. A file too large
// to show is not read: the user is told, and there are no results.
std::optional<CSysAuditResults> LoadResults(QWidget* pParent, const QString& strPath)
{
    CSysAuditResults results;
    // An unset path is not a refusal. It gives empty, invalid results, which BuildReport turns
    // into the page that names the file as invalid.
    if (strPath.isEmpty())
        return results;
    bool bRead = false;
    {
        // The wait cursor lasts only for the load and is gone before any message box below.
        CWaitCursor wait;
        bRead = results.Load(strPath);
    }
    // Per Load's contract, false means the file is over MAX_FILE_BYTES, so the message speaks only
    // of size.
    if (bRead)
        return results;
    // Both sizes are rounded up to whole megabytes. For example, a file of 33 MB plus 1 byte gives
    // (34603009 + 1048575) / 1048576 = 34, and the limit shows as 32.
    constexpr qint64 MB = qint64(1) << 20;
    CPrompter::Get().MessageBox(
        pParent,
        Format("The file \"%s\" is too large to show (%d MB): results files of up to %d MB can be shown.",
               strPath, static_cast<int>((QFileInfo(strPath).size() + MB - 1) / MB),
               static_cast<int>(CSysAuditResults::MAX_FILE_BYTES / MB)),
        ERROR_CAPTION, MB_OK | MB_ICONERROR);
    // No results, rather than invalid ones: the user has already been told. ChooseFile then stops
    // without a second message, and the other callers use value_or to fall back to empty results.
    return std::nullopt;
}

// The page's path in the user data folder, which is created when missing; empty when there is none.
QString UserDataPath(const char16_t* pszName)
{
    CAppPaths& paths = CAppPaths::GetInstance();
    // The folder is created first so that a page can be written into it. A folder that cannot be
    // found gives an empty path, which WritePageWithPictures refuses.
    paths.CreateUserDataFolder();
    const QString strFolder = paths.GetUserDataFolder();
    return strFolder.isEmpty() ? QString() : QDir(strFolder).filePath(QString::fromUtf16(pszName));
}

// Writes the page with the pictures it names beside it.
bool WritePageWithPictures(const QString& strPath, const QStringList& astrPage)
{
    if (strPath.isEmpty())
        return false;
    CSysAuditReport report;
    // The pictures are copied into the page's own folder so that the page's relative names find
    // them. This copy's result is not checked, so only the page write decides the return value.
    report.CopyGraphics(QFileInfo(strPath).absolutePath());
    return CSysAuditReport::WritePrivatePageFile(strPath, astrPage);
}

} // namespace

CSysAuditCompareDlg::CSysAuditCompareDlg(QWidget* pParent)
    : CBaseDialog(IDD, pParent), m_pBuildTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("CSysAuditCompareDlg"));
    setWindowTitle(QStringLiteral("System Audit"));

    const CClientSettings* pSettings = CClientSettings::GetInstance();
    m_strFile1 = pSettings->GetString(KEY_FILE1);
    m_strFile2 = pSettings->GetString(KEY_FILE2);
    m_strStyleSheet = pSettings->GetString(KEY_STYLE_SHEET);
    // Each stored choice is clamped to its row's buttons because DoDataExchange(false) calls
    // setChecked on button(choice), which is null for an id the group lacks. Report type has two
    // buttons; the other rows have three.
    m_nDetail = std::clamp(pSettings->GetInt(KEY_DETAIL, 0), 0, 2);
    m_nFilter = std::clamp(pSettings->GetInt(KEY_FILTER, 0), 0, 2);
    m_nStyleSheet = std::clamp(pSettings->GetInt(KEY_STYLE_CHOICE, CSysAuditCompare::STYLE_DEFAULT), 0, 2);
    m_nReportType = std::clamp(pSettings->GetInt(KEY_REPORT_TYPE, REPORT_ANALYSIS), 0, 1);
    m_nEntries = std::clamp(pSettings->GetInt(KEY_ENTRIES, 1), 0, 2);
    // A style sheet that went away is forgotten.
    QFile styleSheet;
    // The saved style sheet is probed once at start. A path that cannot be opened is dropped, so
    // the page is never built from it.
    if (!m_strStyleSheet.isEmpty() &&
        SharedFiles::OpenForReading(m_strStyleSheet, styleSheet) != ERROR_SUCCESS)
        m_strStyleSheet.clear();

    auto* pLayout = new QVBoxLayout(this);
    auto* pGrid = new QGridLayout;
    pLayout->addLayout(pGrid);

    // DoDataExchange looks buttons up by the stored choice value and reads the choice back from
    // checkedId, so each row's button ids are used as the choice values.
    m_pReportTypeGroup = AddRadioRow(pGrid, 0, new QLabel(QStringLiteral("Report type:"), this), IDC_ANALYSIS,
                                     {QStringLiteral("Analysis"), QStringLiteral("Comparison")});

    m_pFile1Label = new QLabel(QStringLiteral("Results file 1:"), this);
    ControlId::Set(m_pFile1Label, IDC_FILE1_LABEL);
    m_pFile1 = NewPath(IDC_FILE1, QStringLiteral("Results file 1"));
    QPushButton* pChooseFile1 = AddFileRow(pGrid, 1, m_pFile1Label, IDC_CHOOSE_FILE1, m_pFile1);
    m_pFile2Label = new QLabel(QStringLiteral("Results file 2:"), this);
    ControlId::Set(m_pFile2Label, IDC_FILE2_LABEL);
    m_pFile2 = NewPath(IDC_FILE2, QStringLiteral("Results file 2"));
    m_pChooseFile2 = AddFileRow(pGrid, 2, m_pFile2Label, IDC_CHOOSE_FILE2, m_pFile2);

    m_pFilterGroup = AddRadioRow(pGrid, 3, new QLabel(QStringLiteral("Filtering:"), this), IDC_FILTER_NONE,
                                 {QStringLiteral("None"), QStringLiteral("ALL"), QStringLiteral("ANY")});
    QPushButton* pChooseFilter = NewChooseButton(IDC_CHOOSE_FILTER, QStringLiteral("Choose the filter"));
    pGrid->addWidget(pChooseFilter, 3, 2);
    m_pFilterText = new QLabel(this);
    ControlId::Set(m_pFilterText, IDC_FILTER_TEXT);
    // The filter text holds flag names and descriptions from the results file. Plain text keeps
    // them from being read as markup.
    m_pFilterText->setTextFormat(Qt::PlainText);
    m_pFilterText->setAccessibleName(QStringLiteral("Filter"));
    pGrid->addWidget(m_pFilterText, 3, 3);

    m_pStyleGroup = AddRadioRow(pGrid, 4, new QLabel(QStringLiteral("Style sheet:"), this), IDC_STYLE_NONE,
                                {QStringLiteral("None"), QStringLiteral("Default"), QStringLiteral("Other")});
    QPushButton* pChooseStyle = NewChooseButton(IDC_CHOOSE_STYLE, QStringLiteral("Choose the style sheet"));
    pGrid->addWidget(pChooseStyle, 4, 2);
    m_pStylePath = NewPath(IDC_STYLE_PATH, QStringLiteral("Style sheet"));
    pGrid->addWidget(m_pStylePath, 4, 3);

    m_pDetailGroup =
        AddRadioRow(pGrid, 5, new QLabel(QStringLiteral("Detail:"), this), IDC_DETAIL_BRIEF_1,
                    {QStringLiteral("Brief 1"), QStringLiteral("Brief 2"), QStringLiteral("Full")});
    m_pEntriesLabel = new QLabel(QStringLiteral("Entries shown:"), this);
    ControlId::Set(m_pEntriesLabel, IDC_ENTRIES_LABEL);
    m_pEntriesGroup = AddRadioRow(pGrid, 6, m_pEntriesLabel, IDC_ENTRIES_ALL,
                                  {QStringLiteral("All"), QStringLiteral("Changed only (Brief)"),
                                   QStringLiteral("Changed only (Full)")});
    // Only column 3 grows, so the paths and filter text take the extra width while the labels and
    // "..." buttons keep theirs.
    pGrid->setColumnStretch(3, 1);

    m_pBrowser = CSysAuditPageView::AddTo(this, pLayout, IDC_BROWSER);

    auto* pButtons = new QHBoxLayout;
    auto addButton = [this, pButtons](const QString& strText, qint32 nID) {
        return AddSysAuditButton(this, pButtons, strText, nID);
    };
    QPushButton* pRefresh = addButton(QStringLiteral("&Refresh"), IDC_REFRESH);
    QPushButton* pBrowser = addButton(QStringLiteral("&Browser"), IDC_BROWSER_BUTTON);
    pButtons->addStretch(1);
    QPushButton* pCancel = addButton(QStringLiteral("Cancel"), IDCANCEL);
    pLayout->addLayout(pButtons);

    // The timer is single-shot and restarted by each deferred build. Clicks closer together than
    // BUILD_DELAY_MS therefore push the one build back and never queue several.
    m_pBuildTimer->setSingleShot(true);
    m_pBuildTimer->setInterval(BUILD_DELAY_MS);
    connect(m_pBuildTimer, &QTimer::timeout, this, [this] { BuildReport(false); });
    connect(pChooseFile1, &QPushButton::clicked, this, &CSysAuditCompareDlg::OnChooseFile1);
    connect(m_pChooseFile2, &QPushButton::clicked, this, &CSysAuditCompareDlg::OnChooseFile2);
    connect(pChooseFilter, &QPushButton::clicked, this, &CSysAuditCompareDlg::OnChooseFilter);
    connect(pChooseStyle, &QPushButton::clicked, this, &CSysAuditCompareDlg::OnChooseStyleSheet);
    connect(pRefresh, &QPushButton::clicked, this, &CSysAuditCompareDlg::OnRefresh);
    connect(pBrowser, &QPushButton::clicked, this, &CSysAuditCompareDlg::OnBrowser);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A report-type change also enables or disables the file 2 and entries controls before it
    // builds. The other rows only request a build.
    OnUserToggle(m_pReportTypeGroup, this, [this](int) { OnReportType(); });
    for (QButtonGroup* pGroup : {m_pFilterGroup, m_pStyleGroup, m_pDetailGroup, m_pEntriesGroup})
        OnUserToggle(pGroup, this, [this](int) { BuildReport(true); });

    resize(820, 640);
    // Only the controls are filled here. The files are loaded in OnInitDialog.
    DoDataExchange(false);
}

CSysAuditCompareDlg::~CSysAuditCompareDlg()
{
    // Before the browser profile, which the dialog owns.
    delete m_pBrowser;
}

QButtonGroup* CSysAuditCompareDlg::AddRadioRow(QGridLayout* pGrid, int nRow, QLabel* pLabel, qint32 nFirstId,
                                               const QStringList& astrTexts)
{
    const SYSAUDIT_RADIO_ROW row = NewSysAuditRadioRow(this, nFirstId, astrTexts);
    // The stretch keeps the radios packed at the left of column 1.
    row.pLayout->addStretch(1);
    pGrid->addWidget(pLabel, nRow, 0);
    pGrid->addLayout(row.pLayout, nRow, 1);
    return row.pGroup;
}

QPushButton* CSysAuditCompareDlg::NewChooseButton(qint32 nID, const QString& strName)
{
    auto* pButton = new QPushButton(QStringLiteral("..."), this);
    ControlId::Set(pButton, nID);
    pButton->setAccessibleName(strName);
    // Without auto-default, Enter in the dialog does not press a "..." button and open a file
    // dialog.
    pButton->setAutoDefault(false);
    pButton->setMaximumWidth(40);
    return pButton;
}

CPathLabel* CSysAuditCompareDlg::NewPath(qint32 nID, const QString& strName)
{
    auto* pPath = new CPathLabel(this);
    ControlId::Set(pPath, nID);
    pPath->setAccessibleName(strName);
    pPath->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return pPath;
}

QPushButton* CSysAuditCompareDlg::AddFileRow(QGridLayout* pGrid, int nRow, QLabel* pLabel, qint32 nButtonId,
                                             CPathLabel* pPath)
{
    pGrid->addWidget(pLabel, nRow, 0);
    QPushButton* pButton =
        NewChooseButton(nButtonId, Format("Choose the %s", pPath->accessibleName().toLower()));
    // A file row has no radios: its button and path take the whole width.
    auto* pRow = new QHBoxLayout;
    pRow->addWidget(pButton);
    pRow->addWidget(pPath, 1);
    // The row spans columns 1 to 3.
    pGrid->addLayout(pRow, nRow, 1, 1, 3);
    return pButton;
}

BOOL CSysAuditCompareDlg::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    // A file refused for size becomes empty, invalid results, so the first page explains the
    // problem and does not stay blank.
    m_results1 = LoadResults(this, m_strFile1).value_or(CSysAuditResults());
    m_results2 = LoadResults(this, m_strFile2).value_or(CSysAuditResults());
    EnableForReportType();
    // The first build is deferred like every other, so it runs after the dialog is set up and
    // shown.
    BuildReport(true);
    return TRUE;
}

void CSysAuditCompareDlg::DoDataExchange(bool bSave)
{
    if (bSave) {
        // checkedId is -1 when no button is checked, so that case falls back to choice 0.
        m_nReportType = std::max(0, m_pReportTypeGroup->checkedId());
        m_nFilter = std::max(0, m_pFilterGroup->checkedId());
        m_nStyleSheet = std::max(0, m_pStyleGroup->checkedId());
        m_nDetail = std::max(0, m_pDetailGroup->checkedId());
        m_nEntries = std::max(0, m_pEntriesGroup->checkedId());
        return;
    }
    const CProgramCheckScope programChecks;
    m_pReportTypeGroup->button(m_nReportType)->setChecked(true);
    m_pFilterGroup->button(m_nFilter)->setChecked(true);
    m_pStyleGroup->button(m_nStyleSheet)->setChecked(true);
    m_pDetailGroup->button(m_nDetail)->setChecked(true);
    m_pEntriesGroup->button(m_nEntries)->setChecked(true);
    m_pFile1->SetPath(m_strFile1);
    m_pFile2->SetPath(m_strFile2);
    m_pStylePath->SetPath(m_strStyleSheet);
    // The filter values themselves are not shown here, only their text.
    m_pFilterText->setText(m_strFilter);
}

void CSysAuditCompareDlg::SaveSettings() const
{
    CClientSettings* pSettings = CClientSettings::GetInstance();
    pSettings->SetInt(KEY_DETAIL, m_nDetail);
    pSettings->SetInt(KEY_FILTER, m_nFilter);
    pSettings->SetInt(KEY_STYLE_CHOICE, m_nStyleSheet);
    pSettings->SetInt(KEY_REPORT_TYPE, m_nReportType);
    pSettings->SetInt(KEY_ENTRIES, m_nEntries);
    pSettings->SetString(KEY_FILE1, m_strFile1);
    pSettings->SetString(KEY_FILE2, m_strFile2);
    pSettings->SetString(KEY_STYLE_SHEET, m_strStyleSheet);
}

QList<QRadioButton*> CSysAuditCompareDlg::GetRadios(qint32 nGroup) const
{
    // Any id other than the first four ids falls through to the entries group.
    const QButtonGroup* pGroup = nGroup == IDC_ANALYSIS         ? m_pReportTypeGroup
                                 : nGroup == IDC_DETAIL_BRIEF_1 ? m_pDetailGroup
                                 : nGroup == IDC_FILTER_NONE    ? m_pFilterGroup
                                 : nGroup == IDC_STYLE_NONE     ? m_pStyleGroup
                                                                : m_pEntriesGroup;
    return SysAuditRadios(pGroup);
}

QString CSysAuditCompareDlg::GetFilterText() const
{
    return m_pFilterText->text();
}

QString CSysAuditCompareDlg::GetShownPagePath() const
{
    return UserDataPath(SHOWN_PAGE);
}

bool CSysAuditCompareDlg::IsBuildPending() const
{
    return m_pBuildTimer->isActive();
}

void CSysAuditCompareDlg::EnableForReportType()
{
    // File 2 and the entries choice matter only to a comparison. In an analysis they stay filled
    // in but greyed out.
    const bool bComparison = m_nReportType == REPORT_COMPARISON;
    for (QWidget* pControl :
         std::initializer_list<QWidget*>{m_pFile2Label, m_pChooseFile2, m_pFile2, m_pEntriesLabel})
        pControl->setEnabled(bComparison);
    for (QAbstractButton* pButton : m_pEntriesGroup->buttons())
        pButton->setEnabled(bComparison);
}

void CSysAuditCompareDlg::OnReportType()
{
    // The radios are copied first, because EnableForReportType reads m_nReportType.
    DoDataExchange(true);
    EnableForReportType();
    BuildReport(true);
}

void CSysAuditCompareDlg::BuildReport(bool bDeferred)
{
    if (bDeferred) {
        m_pBuildTimer->start();
        return;
    }
    // Stopping the timer keeps a deferred build that is still pending from repeating this one.
    m_pBuildTimer->stop();
    CWaitCursor wait;
    DoDataExchange(true);
    SaveSettings();

    const bool bComparison = m_nReportType == REPORT_COMPARISON;
    // The checks run in order: file 1 must always be valid, file 2 only for a comparison, and only
    // then must both share title and category. The first failure decides which explanation page is
    // shown.
    if (!m_results1.IsValid()) {
        ShowPage(CSysAuditCompare::InvalidBody(m_pFile1Label->text(), m_strFile1));
        return;
    }
    if (bComparison && !m_results2.IsValid()) {
        ShowPage(CSysAuditCompare::InvalidBody(m_pFile2Label->text(), m_strFile2));
        return;
    }
    if (bComparison && !m_results1.IsSameType(m_results2)) {
        ShowPage(CSysAuditCompare::IncompatibleBody(m_strFile1, m_results1, m_strFile2, m_results2));
        return;
    }
    // The choices are copied into m_compare on each build. The style sheet is set in ShowPage so
    // that explanation pages get it too.
    m_compare.m_nDetail = m_nDetail;
    m_compare.m_nFilter = m_nFilter;
    m_compare.m_nEntries = m_nEntries;
    m_compare.m_astrChosen = m_astrFilter;
    m_compare.m_strFilterText = m_strFilter;
    ShowPage(bComparison ? m_compare.BuildComparison(m_results1, m_results2)
                         : m_compare.BuildAnalysis(m_results1));
}

void CSysAuditCompareDlg::ShowPage(QStringList astrBody)
{
    // ShowPage is public and may run without BuildReport, so it copies the radios itself before
    // reading the style choice.
    DoDataExchange(true);
    m_compare.m_nStyleSheet = m_nStyleSheet;
    m_compare.m_strStyleSheet = m_strStyleSheet;
    m_astrHtml.clear(); // the last page is not held beside the new one
    m_astrHtml = m_compare.AssemblePage(std::move(astrBody), m_results1.GetTitle());
    // The count rises with each assembled page, whether or not the write below succeeds.
    ++m_nBuilds;
    // A page that cannot be written leaves the previous one in sight.
    const QString strPath = GetShownPagePath();
    if (WritePageWithPictures(strPath, m_astrHtml))
        m_pBrowser->ShowFile(strPath);
    emit PageBuilt();
}

void CSysAuditCompareDlg::UpdateFilterText()
{
    DoDataExchange(true);
    // In description mode the flags are described through file 1's "@DESCR_FLAGS " text. Otherwise
    // the names are sorted case-sensitively and joined, so {"b", "B", "a"} gives "B, a, b".
    if (m_results1.GetDescrFilter()) {
        m_strFilter = m_results1.DescribeFlags(m_astrFilter);
    } else {
        QStringList astrSorted = m_astrFilter;
        astrSorted.sort(Qt::CaseSensitive);
        m_strFilter = astrSorted.join(QStringLiteral(", "));
    }
    // This pushes the new text into the filter label.
    DoDataExchange(false);
}

void CSysAuditCompareDlg::ChooseFile(int nFile)
{
    DoDataExchange(true);
    // strFile refers to the member for the chosen file, so the path is stored into it only after
    // the file is accepted.
    QString& strFile = nFile == 1 ? m_strFile1 : m_strFile2;
    QString strPath = strFile;
    // The file dialog opens at the current path. Cancelling changes nothing.
    if (!COwnFileDialog::OpenTextFile(this, strPath, QStringLiteral("Select System Audit Results File")))
        return;
    // A file that cannot be read is named with the reason, not taken for one that is not a
    // results file.
    QFile file;
    QString strProblem;
    // Opening the file first separates a file that cannot be read, reported with its reason, from
    // one that reads but is not a results file.
    if (SharedFiles::OpenForReading(strPath, file, &strProblem) != ERROR_SUCCESS) {
        CPrompter::Get().MessageBox(this, strProblem, ERROR_CAPTION, MB_OK | MB_ICONERROR);
        return;
    }
    // The opened file only proves the path can be read; LoadResults reads it again by path.
    file.close();
    const std::optional<CSysAuditResults> results = LoadResults(this, strPath);
    // A file too large has already been reported, and the loaded results stay as they were.
    if (!results)
        return;
    if (!results->IsValid()) {
        CPrompter::Get().MessageBox(this, QString::fromUtf16(INVALID_FILE_TEXT), ERROR_CAPTION,
                                    MB_OK | MB_ICONERROR);
        return;
    }
    (nFile == 1 ? m_results1 : m_results2) = *results;
    strFile = strPath;
    DoDataExchange(false);
    BuildReport(true);
}

void CSysAuditCompareDlg::OnChooseFilter()
{
    DoDataExchange(true);
    // The chooser gets file 1's results. If it reports no choice, the filter and the page stay as
    // they were.
    if (!CSysAuditFilterDlg::Choose(this, m_results1, m_astrFilter))
        return;
    UpdateFilterText();
    BuildReport(true);
}

void CSysAuditCompareDlg::OnChooseStyleSheet()
{
    DoDataExchange(true);
    QString strPath = m_strStyleSheet;
    if (!COwnFileDialog::OpenCssFile(this, strPath, QStringLiteral("Select CSS File")))
        return;
    // A file that the page could not take keeps the choice as it was.
    const std::optional<QString> strText = CSysAuditCompare::ReadStyleSheet(strPath);
    QString strRefusal;
    if (!strText)
        strRefusal = Format("The style sheet \"%s\" cannot be read.", strPath);
    else if (!CSysAuditCompare::IsStyleSheetSafe(*strText))
        strRefusal = Format("The style sheet \"%s\" is not used: it holds \"</style\", which would end the "
                            "page's style element.",
                            strPath);
    if (!strRefusal.isEmpty()) {
        CPrompter::Get().MessageBox(this, strRefusal, ERROR_CAPTION, MB_OK | MB_ICONERROR);
        return;
    }
    m_strStyleSheet = strPath;
    // Choosing a file also switches the style row to "Other", so the page uses it at once.
    m_nStyleSheet = CSysAuditCompare::STYLE_OTHER;
    DoDataExchange(false);
    BuildReport(true);
}

void CSysAuditCompareDlg::OnRefresh()
{
    // The files read again are not held beside the results read before.
    m_results1.Reset();
    m_results2.Reset();
    // A file refused now for size ends up empty and invalid, so the next page explains it rather
    // than showing stale results.
    m_results1 = LoadResults(this, m_strFile1).value_or(CSysAuditResults());
    m_results2 = LoadResults(this, m_strFile2).value_or(CSysAuditResults());
    BuildReport(true);
}

void CSysAuditCompareDlg::OnBrowser()
{
    const QString strPath = UserDataPath(BROWSER_PAGE);
    QString strError;
    // The last assembled page is written as it stands, with no new build. A failed write and a
    // failed open give different messages.
    if (!WritePageWithPictures(strPath, m_astrHtml))
        strError = Format("The page could not be written to \"%s\".", strPath);
    else if (!CPrompter::Get().OpenWithDesktop(strPath))
        strError = Format("No program could open \"%s\".", strPath);
    if (!strError.isEmpty())
        CPrompter::Get().MessageBox(this, strError, ERROR_CAPTION, MB_OK | MB_ICONERROR);
}
