/*
 * Shows audit results in a modeless window as a page rendered from a file. It rebuilds the page
 * whenever the filter, detail or entries choice changes, or on Refresh. DoDataExchange copies the
 * three radio groups to and from m_nDetail, m_nEntries and m_nFilter. Most handlers read first,
 * change members, then write back, so the radios and members never drift apart. Rebuild writes the
 * page into m_strFolder and shows it. Browser writes the same page to the user data folder and
 * opens it. Save Defn turns the current view into a definition, lets the user edit it, and appends
 * it to the definitions file.
 */
#include "console/sysaudit/ui/SysAuditDisplay.h"

#include "Common/AppPaths.h"
#include "Common/Prompter.h"
#include "console/sysaudit/SysAuditReport.h"
#include "console/sysaudit/SysAuditReportDefns.h"
#include "console/sysaudit/ui/SysAuditDefnsDlg.h"
#include "console/sysaudit/ui/SysAuditFilterDlg.h"
#include "console/sysaudit/ui/SysAuditPageView.h"
#include "console/sysaudit/ui/SysAuditRadioRow.h"
#include "console/ui/ControlIds.h"
#include "console/ui/UserToggle.h"

#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CSysAuditDisplay::CSysAuditDisplay(QWidget* pParent, const QString& strFolder)
    : CBaseDialog(IDD, pParent), m_strFolder(strFolder)
{
    setObjectName(QStringLiteral("CSysAuditDisplay"));
    setWindowTitle(QStringLiteral("System Audit Display"));
    // A window of its own beside the console, not a sheet over the view.
    setWindowFlag(Qt::Window);
    // Being modeless, the window stays open while the console is used.
    setModal(false);

    auto* pLayout = new QVBoxLayout(this);
    auto* pGrid = new QGridLayout;
    pLayout->addLayout(pGrid);

    m_pFilteringLabel = new QLabel(QStringLiteral("Filtering:"), this);
    ControlId::Set(m_pFilteringLabel, IDC_FILTERING_LABEL);
    // Row 0 of the grid. The label sits in column 0 and the radios span columns 1 to 3. Column 4
    // holds the chooser, and column 5 the filter text.
    m_pFilterGroup = AddRadioRow(pGrid, 0, m_pFilteringLabel, IDC_FILTER_NONE,
                                 {QStringLiteral("None"), QStringLiteral("ALL"), QStringLiteral("ANY")});
    m_pChooseFilter = new QPushButton(QStringLiteral("..."), this);
    ControlId::Set(m_pChooseFilter, IDC_CHOOSE_FILTER);
    m_pChooseFilter->setAccessibleName(QStringLiteral("Choose the filter"));
    m_pChooseFilter->setMaximumWidth(40);
    pGrid->addWidget(m_pChooseFilter, 0, 4);
    m_pFilterText = new QLabel(this);
    ControlId::Set(m_pFilterText, IDC_FILTER_TEXT);
    m_pFilterText->setTextFormat(Qt::PlainText);
    m_pFilterText->setAccessibleName(QStringLiteral("Filter"));
    pGrid->addWidget(m_pFilterText, 0, 5);

    auto* pDetailLabel = new QLabel(QStringLiteral("Detail:"), this);
    m_pDetailGroup = AddRadioRow(pGrid, 1, pDetailLabel, IDC_DETAIL_BRIEF_1,
                                 {QStringLiteral("Brief 1"), QStringLiteral("Brief 2"),
                                  QStringLiteral("Full 1"), QStringLiteral("Full 2")});
    m_pDetailTitle = new QLabel(this);
    ControlId::Set(m_pDetailTitle, IDC_DETAIL_TITLE);
    m_pDetailTitle->setTextFormat(Qt::PlainText);
    m_pDetailTitle->setAccessibleName(QStringLiteral("Value column"));
    pGrid->addWidget(m_pDetailTitle, 1, 5);

    m_pEntriesLabel = new QLabel(QStringLiteral("Entries shown:"), this);
    ControlId::Set(m_pEntriesLabel, IDC_ENTRIES_LABEL);
    m_pEntriesGroup = AddRadioRow(pGrid, 2, m_pEntriesLabel, IDC_ENTRIES_ALL,
                                  {QStringLiteral("All"), QStringLiteral("Changed only (Brief)"),
                                   QStringLiteral("Changed only (Full)")});
    // Only the text column stretches, so the radios keep their width.
    pGrid->setColumnStretch(5, 1);

    m_pBrowser = CSysAuditPageView::AddTo(this, pLayout, IDC_BROWSER);

    auto* pButtons = new QHBoxLayout;
    auto addButton = [this, pButtons](const QString& strText, qint32 nID) {
        return AddSysAuditButton(this, pButtons, strText, nID);
    };
    QPushButton* pRefresh = addButton(QStringLiteral("&Refresh"), IDC_REFRESH);
    QPushButton* pBrowser = addButton(QStringLiteral("&Browser"), IDC_BROWSER_BUTTON);
    QPushButton* pSave = addButton(QStringLiteral("&Save Defn"), IDC_SAVE_DEFN);
    pButtons->addStretch(1);
    QPushButton* pCancel = addButton(QStringLiteral("Cancel"), IDCANCEL);
    pLayout->addLayout(pButtons);

    connect(pRefresh, &QPushButton::clicked, this, &CSysAuditDisplay::Rebuild);
    connect(pBrowser, &QPushButton::clicked, this, &CSysAuditDisplay::OnBrowser);
    connect(pSave, &QPushButton::clicked, this, &CSysAuditDisplay::OnSaveDefn);
    // Cancel only hides the window, so its choices and page are kept for the next showing.
    connect(pCancel, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_pChooseFilter, &QPushButton::clicked, this, &CSysAuditDisplay::OnChooseFilter);
    // Any user change of a radio rebuilds the page at once.
    for (QButtonGroup* pGroup : {m_pDetailGroup, m_pEntriesGroup, m_pFilterGroup})
        OnUserToggle(pGroup, this, [this](int) { Rebuild(); });

    resize(760, 560);
    // Starts as a standard report. Entries choices apply only to comparisons and stay disabled
    // until SetDelta(TRUE).
    SetDelta(FALSE);
    // Pushes the members' starting values into the radios and labels.
    DoDataExchange(false);
}

CSysAuditDisplay::~CSysAuditDisplay()
{
    delete m_pBrowser;
}

QButtonGroup* CSysAuditDisplay::AddRadioRow(QGridLayout* pGrid, int nRow, QLabel* pLabel, qint32 nFirstId,
                                            const QStringList& astrTexts)
{
    // The row supplies both the radio layout and the group whose button ids are the choice values.
    const SYSAUDIT_RADIO_ROW row = NewSysAuditRadioRow(this, nFirstId, astrTexts);
    pGrid->addWidget(pLabel, nRow, 0);
    pGrid->addLayout(row.pLayout, nRow, 1, 1, 3);
    return row.pGroup;
}

BOOL CSysAuditDisplay::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    UpdateDetailTitle();
    return TRUE;
}

void CSysAuditDisplay::DoDataExchange(bool bSave)
{
    if (bSave) {
        // When no radio is checked, checkedId is -1, which is stored as 0.
        m_nDetail = std::max(0, m_pDetailGroup->checkedId());
        m_nEntries = std::max(0, m_pEntriesGroup->checkedId());
        m_nFilter = std::max(0, m_pFilterGroup->checkedId());
        return;
    }
    const CProgramCheckScope programChecks;
    // Stored values are clamped to real buttons. For example, a detail of 5 checks Full 2 (3).
    m_pDetailGroup->button(std::clamp(m_nDetail, 0, 3))->setChecked(true);
    m_pEntriesGroup->button(std::clamp(m_nEntries, 0, 2))->setChecked(true);
    m_pFilterGroup->button(std::clamp(m_nFilter, 0, 2))->setChecked(true);
    m_pFilterText->setText(m_strFilterText);
    m_pDetailTitle->setText(m_strDetailTitle);
}

QList<QRadioButton*> CSysAuditDisplay::GetRadios(qint32 nGroup) const
{
    // Any id other than the detail and entries first ids selects the filter row.
    const QButtonGroup* pGroup = nGroup == IDC_DETAIL_BRIEF_1 ? m_pDetailGroup
                                 : nGroup == IDC_ENTRIES_ALL  ? m_pEntriesGroup
                                                              : m_pFilterGroup;
    return SysAuditRadios(pGroup);
}

QString CSysAuditDisplay::GetDetailTitle() const
{
    return m_pDetailTitle->text();
}

QString CSysAuditDisplay::GetFilterText() const
{
    return m_pFilterText->text();
}

QString CSysAuditDisplay::GetShownPagePath() const
{
    return QDir(m_strFolder).filePath(QString::fromUtf16(SHOWN_PAGE));
}

void CSysAuditDisplay::SetDelta(BOOL bDelta)
{
    m_bDelta = bDelta;
    // The entries row is enabled only for comparison reports, and Rebuild passes entries 0
    // otherwise.
    m_pEntriesLabel->setEnabled(bDelta);
    for (QAbstractButton* pButton : m_pEntriesGroup->buttons())
        pButton->setEnabled(bDelta);
}

void CSysAuditDisplay::SetDetailFromResults()
{
    // The current choices are read first, so writing back changes only the detail and leaves the
    // entries and filter as the user set them.
    DoDataExchange(true);
    m_nDetail = std::clamp(m_results.GetDetail(), 0, 3);
    DoDataExchange(false);
}

bool CSysAuditDisplay::IsFilteringOffered() const
{
    // Filtering is offered only when the results have something to filter on: described flags, or
    // flag names.
    if (m_results.GetDescrFilter())
        return !m_results.GetDescrFlags().isEmpty();
    QStringList astrNames;
    QStringList astrDescriptions;
    m_results.GetFlags(astrNames, astrDescriptions);
    return !astrNames.isEmpty();
}

void CSysAuditDisplay::EnableFiltering(bool bEnable)
{
    m_pFilteringLabel->setEnabled(bEnable);
    for (QAbstractButton* pButton : m_pFilterGroup->buttons())
        pButton->setEnabled(bEnable);
    m_pChooseFilter->setEnabled(bEnable);
    m_pFilterText->setEnabled(bEnable);
}

void CSysAuditDisplay::Rebuild()
{
    CSysAuditReport report;
    DoDataExchange(true);
    EnableFiltering(IsFilteringOffered());
    UpdateDetailTitle();

    QStringList astrMetaNames;
    QStringList astrMetaValues;
    QString strSummary;
    // A comparison compares the base results with the current ones. A standard report passes the
    // current results twice, and entries 0.
    report.BuildPage(m_bDelta ? m_resultsBase : m_results, m_results, m_bDelta, m_nPeriod,
                     m_bDelta ? m_nEntries : 0, m_nDetail, m_nFilter, m_strFilterText, m_astrFilters,
                     m_results.GetDescrFilter(), QString(), m_astrPage, astrMetaNames, astrMetaValues,
                     strSummary);

    // A page that cannot be written leaves the previous one in sight.
    QDir().mkpath(m_strFolder);
    // The graphics are copied beside the page, which names them by relative path.
    report.CopyGraphics(m_strFolder);
    const QString strPath = GetShownPagePath();
    if (CSysAuditReport::WritePrivatePageFile(strPath, m_astrPage))
        m_pBrowser->ShowFile(strPath);
}

void CSysAuditDisplay::UpdateDetailTitle()
{
    DoDataExchange(true);
    // The value column title follows the detail that is currently checked, not the last rebuilt
    // one.
    m_strDetailTitle = CSysAuditReport::GetValueColumnTitle(m_results, m_nDetail);
    DoDataExchange(false);
}

void CSysAuditDisplay::UpdateFilterText()
{
    DoDataExchange(true);
    // Same text rules as the edit dialog: described flags through the results, plain names sorted
    // and joined.
    if (m_results.GetDescrFilter()) {
        m_strFilterText = m_results.DescribeFlags(m_astrFilters);
    } else {
        QStringList astrSorted = m_astrFilters;
        astrSorted.sort(Qt::CaseSensitive);
        m_strFilterText = astrSorted.join(QStringLiteral(", "));
    }
    DoDataExchange(false);
    // A new filter changes the page, so it is rebuilt at once.
    Rebuild();
}

void CSysAuditDisplay::OnChooseFilter()
{
    if (!CSysAuditFilterDlg::Choose(this, m_results, m_astrFilters))
        return;
    UpdateFilterText();
}

void CSysAuditDisplay::OnBrowser()
{
    // The page names its pictures beside itself, so they go with it.
    CAppPaths& paths = CAppPaths::GetInstance();
    paths.CreateUserDataFolder();
    const QString strFolder = paths.GetUserDataFolder();
    // Without a user data folder there is nowhere to write, so nothing opens.
    if (strFolder.isEmpty())
        return;
    const QString strPath = QDir(strFolder).filePath(QString::fromUtf16(BROWSER_PAGE));
    CSysAuditReport report;
    report.CopyGraphics(strFolder);
    // The page from the last rebuild is written, so the browser shows exactly what the window
    // shows.
    if (CSysAuditReport::WritePrivatePageFile(strPath, m_astrPage))
        CPrompter::Get().OpenWithDesktop(strPath);
}

void CSysAuditDisplay::OnSaveDefn()
{
    DoDataExchange(true);
    CSysAuditReportDefn defn;
    defn.Reset();
    defn.SetPlatform(SysAuditPlatformName(m_results.GetSysPlatform()));
    defn.SetCategory(m_results.GetCategory());
    defn.SetTitle(m_results.GetTitle());
    defn.SetDetail(m_nDetail);
    defn.SetEntries(m_nEntries);
    defn.SetFilter(m_nFilter);
    defn.SetFilters(m_astrFilters);
    defn.SetFilterIsFlags(m_results.GetDescrFilter());
    defn.SetFilterDesc(m_strFilterText);
    // A comparison sets the bit of its period, a standard report sets bit 0. For example, period 2
    // gives 4, which is Comparison Month in the edit dialog.
    defn.SetReports(m_bDelta ? 1 << m_nPeriod : 1);
    // The definition starts limited to the computer whose results are shown.
    defn.SetComputers({m_results.GetSysName()});

    // The combinations are read again here, so the edit dialog offers what is stored now.
    CSysAuditDefnEditDlg dlg(this, m_strDsn, GatherSysAuditCombinations(m_strDsn), &defn);
    if (dlg.exec() != QDialog::Accepted)
        return;
    CSysAuditReportDefns defns;
    // The default file is loaded and saved again with one definition appended. A failed save only
    // reports the error.
    defns.Load();
    defns.Add(dlg.GetDefn());
    QString strError;
    if (!defns.Save(QString::fromUtf16(CSysAuditReportDefns::FILE_NAME), &strError))
        CPrompter::Get().MessageBox(this, QStringLiteral("The definition could not be saved: ") + strError,
                                    QStringLiteral("Save Definition"), MB_OK | MB_ICONERROR);
}
