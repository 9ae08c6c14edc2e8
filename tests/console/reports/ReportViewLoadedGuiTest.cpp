// The report view's exclusion, highlighting and sort commands on views loaded from a real
// database, on both drivers: what one window changes in the exclusion list shows at once in every
// window that hides excluded rows, and in the list's file.
#include "console/reports/ReportView.h"

#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/Recordsets.h"
#include "console/reports/ExclusionList.h"
#include "console/reports/ExclusionListDlg.h"
#include "console/reports/ReportExclusion.h"
#include "console/ui/ReportListCtrl.h"
#include "platform/odbc/Database.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogRows.h"
#include "tests/support/LogTables.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

const QDateTime NOW(QDate(2026, 1, 15), QTime(12, 0, 0));

TIMESTAMP_STRUCT MinutesBeforeNow(int nMinutes)
{
    const QDateTime time = NOW.addSecs(-60LL * nMinutes);
    return TIMESTAMP_STRUCT{std::int16_t(time.date().year()),
                            std::uint16_t(time.date().month()),
                            std::uint16_t(time.date().day()),
                            std::uint16_t(time.time().hour()),
                            std::uint16_t(time.time().minute()),
                            0,
                            0};
}

struct SYSLOG_ROW
{
    int nKey;
    int nAgeMinutes;
    const char16_t* pszMessage;
};

// Newest first, as the default query shows them.
const SYSLOG_ROW ROWS[] = {
    {6, 2, u"disk full"}, {5, 4, u"fan failed"},         {4, 10, u"disk full"},
    {3, 20, u"link up"},  {2, 40, u"disk full on /var"}, {1, 90, u"link down"},
};

class CReportViewLoadedGuiTest : public CGuiTest,
                                 public ::testing::WithParamInterface<TestDataSources::Backend>
{
protected:
    void SetUp() override
    {
        if (GetParam() == TestDataSources::Backend::Pg && !TestDataSources::PgServerConfigured())
            GTEST_SKIP() << "No PostgreSQL test server: run through scripts/with-test-servers.sh.";
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        CClientSettings* pSettings = CClientSettings::GetInstance();
        for (const int nPlatform : {PLATFORM_ALL, PLATFORM_OTHER, PLATFORM_SNMP, PLATFORM_SYSLOG,
                                    PLATFORM_OPENVMS, PLATFORM_WINDOWS})
            pSettings->SetStringArray(CReportView::OnListName(nPlatform), {});
        pSettings->SetBool(QStringLiteral("CReportView::m_bExclude"), FALSE);
        pSettings->SetBool(QStringLiteral("CReportView::m_bHighlight"), FALSE);
        pSettings->SetBool(QStringLiteral("CReportView::m_bLive"), TRUE);
        CReportView::SetDefaultLayoutSource([] { return int(PLATFORM_SYSLOG); });
        QDir().rmdir(CExclusionList::GetFilePath());
        QFile::remove(CExclusionList::GetFilePath());
        CSharedExclusionList::Get().SetList(&m_list);
        CDatabaseSettings::Get()->SetPrimaryUpdate(TRUE);
        m_strDsn = TestDataSources::Add(GetParam());
        ASSERT_TRUE(m_db.OpenEx("DSN=" + m_strDsn + ";", CDatabase::noOdbcDialog));
        LogTables::Create(m_db);
        CDatabaseSettings::Get()->SetPrimaryDsn(m_strDsn);
        LogRows::AddMany<CODBCOmbrixRecordSyslog>(m_db, int(std::size(ROWS)), [](auto& rs, int i) {
            rs.m_FLD_PRIME_KEY = ROWS[i].nKey;
            rs.m_FLD_TIMESTAMP = MinutesBeforeNow(ROWS[i].nAgeMinutes);
            rs.m_FLD_READ = 1;
            rs.m_FLD_SEVERITY = 6;
            rs.m_FLD_FACILITY = 1;
            rs.m_FLD_HOSTNAME = QStringLiteral("web1");
            rs.m_FLD_MESSAGE = QString::fromUtf16(ROWS[i].pszMessage);
        });
    }

    void TearDown() override
    {
        CReportView::SetDefaultLayoutSource({});
        CSharedExclusionList::Get().SetList(nullptr);
        QDir().rmdir(CExclusionList::GetFilePath());
        CDatabaseSettings* pDatabases = CDatabaseSettings::Get();
        pDatabases->SetPrimaryDsn(pDatabases->GetDefaultDsn(CDatabaseSettings::PRIMARY));
    }

    static QStringList Messages(const CReportView& view)
    {
        const int nMessage = int(view.GetColumnTitles().indexOf(QStringLiteral("Message")));
        QStringList astrMessages;
        for (int i = 0; i < view.GetList()->GetItemCount(); ++i)
            astrMessages.append(view.GetList()->GetItemText(i, nMessage));
        return astrMessages;
    }

    static void SelectMessage(CReportView& view, const QString& strMessage)
    {
        view.GetList()->SelectNone();
        view.GetList()->SelectItem(int(Messages(view).indexOf(strMessage)), true);
    }

    static COLORREF Background(const CReportView& view, int nRow)
    {
        CListModel* pModel = view.GetList()->Model();
        return ColorrefFromColor(pModel->data(pModel->index(nRow, 0), Qt::BackgroundRole).value<QColor>());
    }

    CFakeClock m_clock{NOW};
    CExclusionList m_list;
    QString m_strDsn;
    CDatabase m_db;
};

const QStringList ALL_MESSAGES = {"disk full", "fan failed",        "disk full",
                                  "link up",   "disk full on /var", "link down"};

TEST_P(CReportViewLoadedGuiTest, ExclusionChangesShowAtOnceInEveryWindowAndInTheFile)
{
    CReportView shows;
    shows.OnInitialUpdate();
    CReportView hides;
    hides.OnInitialUpdate();
    hides.OnExclude();
    ASSERT_EQ(Messages(shows), ALL_MESSAGES);
    ASSERT_EQ(Messages(hides), ALL_MESSAGES);

    // Added from the window that shows everything: the other window hides both rows at once.
    SelectMessage(shows, QStringLiteral("disk full"));
    shows.OnAddToExclusionList();
    EXPECT_EQ(Messages(hides), QStringList({"fan failed", "link up", "disk full on /var", "link down"}));
    EXPECT_EQ(Messages(shows), ALL_MESSAGES);
    CExclusionList file;
    ASSERT_TRUE(file.Load());
    ASSERT_EQ(file.GetSize(), 1);
    EXPECT_EQ(file.GetAt(0).m_strText, "disk full");

    // Edited in the manager into a contains entry: the longer text goes too.
    {
        CExclusionListDlg dlg;
        dlg.SetEntryDialogRunner([](CExclusionEntryDlg& entry) {
            entry.GetContainsButton()->setChecked(true);
            entry.accept();
            return IDOK;
        });
        dlg.show();
        dlg.GetList()->SelectItem(0, true);
        dlg.OnEdit();
        dlg.GetOkButton()->click();
    }
    EXPECT_EQ(Messages(hides), QStringList({"fan failed", "link up", "link down"}));

    // Disabled in the manager: everything shows again, and the file says so.
    {
        CExclusionListDlg dlg;
        dlg.show();
        dlg.GetList()->SetCheck(0, false);
        dlg.GetOkButton()->click();
    }
    EXPECT_EQ(Messages(hides), ALL_MESSAGES);
    ASSERT_TRUE(file.Load());
    EXPECT_FALSE(file.GetAt(0).m_bEnable);

    // The disabled entry blocks a new one, and the user hears why the rows stay.
    SelectMessage(shows, QStringLiteral("disk full"));
    shows.OnAddToExclusionList();
    EXPECT_EQ(m_list.GetSize(), 1);
    EXPECT_EQ(Prompter().Prompts().size(), 1);

    // Deleted in the manager; then an exact entry added and removed from a window.
    {
        CExclusionListDlg dlg;
        dlg.show();
        dlg.GetList()->SelectItem(0, true);
        dlg.OnDelete();
        dlg.GetOkButton()->click();
    }
    SelectMessage(shows, QStringLiteral("link up"));
    shows.OnAddToExclusionList();
    EXPECT_EQ(Messages(hides),
              QStringList({"disk full", "fan failed", "disk full", "disk full on /var", "link down"}));
    shows.OnRemoveFromExclusionList();
    EXPECT_EQ(Messages(hides), ALL_MESSAGES);
    // A file of header lines only; read into an empty list it gives none.
    CExclusionList emptied;
    ASSERT_TRUE(emptied.Load());
    EXPECT_EQ(emptied.GetSize(), 0);

    // The window's own switch.
    shows.OnAddToExclusionList();
    EXPECT_EQ(Messages(shows), ALL_MESSAGES);
    shows.OnExclude();
    EXPECT_FALSE(Messages(shows).contains(QStringLiteral("link up")));
}

TEST_P(CReportViewLoadedGuiTest, HighlightingFollowsTheBoxTheRemovalAndTheLiveSwitch)
{
    CClientSettings* pSettings = CClientSettings::GetInstance();
    pSettings->SetBool(QStringLiteral("Highlight::New"), TRUE);
    pSettings->SetBool(QStringLiteral("Highlight::Old"), TRUE);
    const auto restore = qScopeGuard([pSettings] {
        pSettings->SetBool(QStringLiteral("Highlight::New"), FALSE);
        pSettings->SetBool(QStringLiteral("Highlight::Old"), FALSE);
    });
    CReportView view;
    view.resize(700, 300);
    view.show();
    view.OnInitialUpdate();
    const COLORREF PLAIN = ColorrefFromColor(QApplication::palette().color(QPalette::Base));
    const QList<COLORREF> BANDS = {PLAIN, PLAIN, 0xEFEFEF, 0xEFEFEF, PLAIN, PLAIN};
    auto backgrounds = [&] {
        QList<COLORREF> acr;
        for (int i = 0; i < view.GetList()->GetItemCount(); ++i)
            acr.append(Background(view, i));
        return acr;
    };
    EXPECT_EQ(backgrounds(), BANDS);

    // Ticked: the view loads again and colours by age (new up to 5 minutes, old up to 30).
    view.GetHighlightButton()->click();
    EXPECT_EQ(backgrounds(), QList<COLORREF>({0x00FF00, 0x00FF00, 0x00FFFF, 0x00FFFF, PLAIN, PLAIN}));
    Screenshot(&view);

    view.GetRemoveHighlightingButton()->click();
    EXPECT_EQ(backgrounds(), BANDS);
    view.OnRefresh();
    EXPECT_EQ(backgrounds(), QList<COLORREF>({0x00FF00, 0x00FF00, 0x00FFFF, 0x00FFFF, PLAIN, PLAIN}));

    // Live display off: bands at once and the highlight controls greyed.
    view.OnDisplayNewRecords();
    EXPECT_EQ(backgrounds(), BANDS);
    EXPECT_FALSE(view.GetHighlightButton()->isEnabled());
    EXPECT_FALSE(view.GetRemoveHighlightingButton()->isEnabled());

    // Cleared: no age colours, whatever the profile says.
    view.OnDisplayNewRecords();
    view.OnRefresh();
    view.GetHighlightButton()->click();
    EXPECT_FALSE(view.IsHighlight());
    EXPECT_EQ(backgrounds(), BANDS);
    EXPECT_FALSE(view.GetRemoveHighlightingButton()->isEnabled());
}

TEST_P(CReportViewLoadedGuiTest, LoadedRowsSortByTheirColumns)
{
    CReportView view;
    view.OnInitialUpdate();
    const int nMessage = int(view.GetColumnTitles().indexOf(QStringLiteral("Message")));
    const int nTimestamp = int(view.GetColumnTitles().indexOf(QStringLiteral("Timestamp")));
    view.OnColumnClick(nMessage);
    EXPECT_EQ(Messages(view), QStringList({"disk full", "disk full", "disk full on /var", "fan failed",
                                           "link down", "link up"}));
    // Oldest first by time, although the loaded order was newest first.
    view.OnColumnClick(nTimestamp);
    QStringList astrOldestFirst = ALL_MESSAGES;
    std::reverse(astrOldestFirst.begin(), astrOldestFirst.end());
    EXPECT_EQ(Messages(view), astrOldestFirst);
    view.OnColumnClick(nTimestamp);
    EXPECT_EQ(Messages(view), ALL_MESSAGES);
}

// The newest-first load puts a row without a time last, and an ascending sort by time puts it first,
// as its empty text sorts. Host names of digits and letters sort by their code units, to the same
// order of rows from any order before the click.
TEST_P(CReportViewLoadedGuiTest, TextsSortByCodeUnitsAndRowsWithoutATimeFirst)
{
    // Keys 7 to 11; the fixture's rows 1 to 6 are 2 to 90 minutes old and come from "web1".
    const std::pair<const char16_t*, int> HOSTS[] = {
        {u"fff", 3}, {u"1000", 5}, {u"abz", 30}, {u"cafe", 60}, {u"42", -1}};
    LogRows::AddMany<CODBCOmbrixRecordSyslog>(m_db, int(std::size(HOSTS)), [&](auto& rs, int i) {
        rs.m_FLD_PRIME_KEY = 7 + i;
        rs.m_FLD_TIMESTAMP = HOSTS[i].second < 0 ? TIMESTAMP_STRUCT{} : MinutesBeforeNow(HOSTS[i].second);
        rs.m_FLD_READ = 1;
        rs.m_FLD_SEVERITY = 6;
        rs.m_FLD_FACILITY = 1;
        rs.m_FLD_HOSTNAME = QString::fromUtf16(HOSTS[i].first);
        rs.m_FLD_MESSAGE = QStringLiteral("hello");
    });
    CReportView view;
    view.OnInitialUpdate();
    const auto keys = [&] {
        std::vector<DWORD> adwKeys;
        for (int i = 0; i < view.GetList()->GetItemCount(); ++i)
            adwKeys.push_back(view.GetList()->GetItemData(i));
        return adwKeys;
    };
    const auto column = [&](const char* pszTitle) {
        const int nColumn = int(view.GetColumnTitles().indexOf(QString::fromLatin1(pszTitle)));
        EXPECT_GE(nColumn, 0) << pszTitle;
        return nColumn;
    };
    EXPECT_EQ(keys(), std::vector<DWORD>({6, 7, 5, 8, 4, 3, 9, 2, 10, 1, 11}));

    view.OnColumnClick(column("Timestamp"));
    EXPECT_EQ(keys(), std::vector<DWORD>({11, 1, 10, 2, 9, 3, 4, 8, 5, 7, 6}));
    view.OnColumnClick(column("Timestamp"));
    EXPECT_EQ(keys(), std::vector<DWORD>({6, 7, 5, 8, 4, 3, 9, 2, 10, 1, 11}));

    // From the load's order and from the order by message: one order of the rows.
    view.OnColumnClick(column("Hostname"));
    const std::vector<DWORD> adwByHost = keys();
    QStringList astrHosts;
    for (int i = 0; i < view.GetList()->GetItemCount(); ++i)
        astrHosts.append(view.GetList()->GetItemText(i, column("Hostname")));
    EXPECT_EQ(astrHosts.first(5), QStringList({"1000", "42", "abz", "cafe", "fff"}));
    view.OnRefresh();
    view.OnColumnClick(column("Message"));
    ASSERT_NE(keys(), adwByHost);
    view.OnColumnClick(column("Hostname"));
    EXPECT_EQ(keys(), adwByHost);
}

// Each Windows row shows the picture of its event type: the colour of the picture and, for the two
// audit types, the mark that tells them apart (a plus for success, a minus for failure).
TEST_P(CReportViewLoadedGuiTest, WindowsRowsShowThePictureOfTheirEventType)
{
    const struct
    {
        int nEventType;
        const char* pszColour;
        char cMark;
    } CASES[] = {
        {4, "blue", 0}, {2, "yellow", 0}, {1, "red", 0}, {8, "green", '+'}, {16, "grey", '-'},
    };
    LogRows::AddMany<CODBCOmbrixRecordWindows>(m_db, int(std::size(CASES)), [&](auto& rs, int i) {
        rs.m_FLD_PRIME_KEY = i + 1;
        rs.m_FLD_TIME_GENERATED = MinutesBeforeNow(i);
        rs.m_FLD_EVENT_TYPE = CASES[i].nEventType;
        rs.m_FLD_SOURCE_NAME = QStringLiteral("Security");
    });
    CReportView view;
    view.resize(900, 300);
    view.OnInitialUpdate();
    view.SetPlatform(PLATFORM_WINDOWS);
    CListModel* pModel = view.GetList()->Model();
    ASSERT_EQ(view.GetList()->GetItemCount(), int(std::size(CASES)));
    for (int nRow = 0; nRow < view.GetList()->GetItemCount(); ++nRow) {
        const auto& c = CASES[view.GetList()->GetItemData(nRow) - 1];
        SCOPED_TRACE(c.nEventType);
        const QImage image = pModel->data(pModel->index(nRow, 0), Qt::DecorationRole)
                                 .value<QIcon>()
                                 .pixmap(16, 16)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(16, 16));
        EXPECT_EQ(MostColour(image, true), QString::fromLatin1(c.pszColour));
        // The marks are cut out of the disc: both have the bar across, only the plus the bar down.
        const bool bAcross = qAlpha(image.pixel(5, 8)) == 0;
        const bool bDown = qAlpha(image.pixel(8, 5)) == 0;
        if (c.cMark == '+') {
            EXPECT_TRUE(bAcross && bDown);
        } else if (c.cMark == '-') {
            EXPECT_TRUE(bAcross && !bDown);
        }
    }
    Screenshot(&view);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CReportViewLoadedGuiTest,
                         ::testing::Values(TestDataSources::Backend::Sqlite),
                         [](const auto&) { return std::string("Sqlite"); });
INSTANTIATE_TEST_SUITE_P(Pg, CReportViewLoadedGuiTest, ::testing::Values(TestDataSources::Backend::Pg),
                         [](const auto&) { return std::string("Pg"); });

} // namespace
