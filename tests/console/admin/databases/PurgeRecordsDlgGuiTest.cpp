// The purge dialog over data sources on both drivers, with rows of known ages: which rows each
// choice deletes, the labels in the status line, when Start can be pressed, the periods it starts
// with, a data source that cannot be opened among good ones, the refresh of the windows and the
// elapsed time.
#include "console/admin/databases/ui/PurgeRecordsDlg.h"

#include "Common/Format.h"
#include "console/database/LogDatabase.h"
#include "console/ui/OwnControls.h"
#include "console/ui/RegisteredMessages.h"
#include "tests/console/admin/databases/DatabaseDialogsGuiTest.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/LogRows.h"
#include "tests/support/LogTables.h"
#include "tests/support/QtPrinters.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <vector>

namespace {

// The texts of a label each time it is painted: the purge paints its status line at once.
class CPaintedTexts : public QObject
{
public:
    // The label's window must be on the screen: only a shown label is painted.
    explicit CPaintedTexts(QLabel* pLabel) : m_pLabel(pLabel)
    {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pLabel->window()));
        pLabel->installEventFilter(this);
    }
    QStringList m_astrTexts;

protected:
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint &&
            (m_astrTexts.isEmpty() || m_astrTexts.last() != m_pLabel->text()))
            m_astrTexts.append(m_pLabel->text());
        return false;
    }

private:
    QLabel* m_pLabel;
};

// The times a window is painted, each handed to the display at once: on X11 every hand-over waits
// for the server's answer. A widget's repaint() and a posted update both reach the window as an
// UpdateRequest; one that finds nothing to paint hands nothing over and is not counted.
class CWindowPaints : public QObject
{
public:
    explicit CWindowPaints(QWidget* pWindow) : m_pWindow(pWindow) { qApp->installEventFilter(this); }
    ~CWindowPaints() override { qApp->removeEventFilter(this); }
    int m_nPaints = 0;

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pObject == m_pWindow && pEvent->type() == QEvent::UpdateRequest) {
            m_bCounted = false;
        } else if (pEvent->type() == QEvent::Paint && !m_bCounted && pObject->isWidgetType() &&
                   static_cast<QWidget*>(pObject)->window() == m_pWindow) {
            ++m_nPaints;
            m_bCounted = true;
        }
        return false;
    }

private:
    QWidget* m_pWindow;
    bool m_bCounted = false;
};

// The refresh requests that reach a window of the main window.
class CRefreshCount : public QObject
{
public:
    explicit CRefreshCount(QWidget* pWindow) { pWindow->installEventFilter(this); }
    QList<int> m_anReasons;

protected:
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (const auto* pRefresh = MessageParams<REFRESH_DB>(pEvent, RegisteredMessage::nMsgRefreshDb))
            m_anReasons.append(pRefresh->nReason);
        return false;
    }
};

// Opens for real; each open takes the given seconds of the fake clock.
class CSlowOpener : public CDatabaseOpener
{
public:
    explicit CSlowOpener(CFakeClock& clock) : m_clock(clock) { CLogDatabase::SetOpener(this); }
    ~CSlowOpener() override { CLogDatabase::SetOpener(nullptr); }
    BOOL Open(CDatabase& database, const QString& strConnect, DWORD dwOptions) override
    {
        m_clock.AdvanceSeconds(m_nSeconds);
        return database.OpenEx(strConnect, dwOptions);
    }
    int m_nSeconds = 0;

private:
    CFakeClock& m_clock;
};

enum Table
{
    ALL_DATA = 0,
    SNMP = 1,
    SYSLOG = 2,
    WINDOWS = 3,
};

class CPurgeRecordsDlgGuiTest : public CDatabaseDialogsGuiTest
{
protected:
    static TIMESTAMP_STRUCT HoursAgo(int nHours)
    {
        TIMESTAMP_STRUCT ts{};
        return CLogDatabase::ToTimestamp(ts, COleDateTime(NOW.addSecs(-3600LL * nHours)));
    }
    // Rows with the keys 1, 2 ... of the given ages in the table's purge column.
    void AddAged(const QString& strDsn, Table table, const QList<int>& anHours)
    {
        CDatabase& db = Db(strDsn);
        const auto key = [](int i) { return i + 1; };
        switch (table) {
        case ALL_DATA:
            LogRows::AddMany<CODBCOmbrixRecordALL>(db, int(anHours.size()), [&](auto& rs, int i) {
                rs.m_FLD_PRIME_KEY = key(i);
                rs.m_FLD_TIMESTAMP = HoursAgo(anHours[i]);
            });
            break;
        case SNMP:
            LogRows::AddMany<CODBCOmbrixRecordSNMP>(db, int(anHours.size()), [&](auto& rs, int i) {
                rs.m_FLD_PRIME_KEY = key(i);
                rs.m_FLD_TIME_WRITTEN = HoursAgo(anHours[i]);
            });
            break;
        case SYSLOG:
            LogRows::AddMany<CODBCOmbrixRecordSyslog>(db, int(anHours.size()), [&](auto& rs, int i) {
                rs.m_FLD_PRIME_KEY = key(i);
                rs.m_FLD_TIMESTAMP = HoursAgo(anHours[i]);
            });
            break;
        case WINDOWS:
            LogRows::AddMany<CODBCOmbrixRecordWindows>(db, int(anHours.size()), [&](auto& rs, int i) {
                rs.m_FLD_PRIME_KEY = key(i);
                rs.m_FLD_TIME_GENERATED = HoursAgo(anHours[i]);
            });
            break;
        }
    }
    QList<int> Keys(const QString& strDsn, const QString& strTable)
    {
        QList<int> anKeys;
        for (const QList<int>& row : LogTables::Numbers(
                 Db(strDsn), "SELECT FLD_PRIME_KEY FROM " + strTable + " ORDER BY FLD_PRIME_KEY", 1))
            anKeys.append(row[0]);
        return anKeys;
    }
    // Three databases with tables; their data sources configured.
    void AddDatabases()
    {
        for (int nIndex = 0; nIndex < 3; ++nIndex) {
            m_astrDsn[nIndex] = AddDataSource();
            Settings().SetDsn(nIndex, m_astrDsn[nIndex]);
        }
    }

    QString m_astrDsn[3];
};

TEST_P(CPurgeRecordsDlgGuiTest, SecondaryAndSnmpPurgeOnlyTheOldSecondarySnmpRows)
{
    AddDatabases();
    for (const QString& strDsn : m_astrDsn) {
        AddAged(strDsn, SNMP, {1, 100, 200, 1000});
        AddAged(strDsn, ALL_DATA, {1, 1000});
    }
    QWidget frame;
    QWidget report(&frame);
    CRefreshCount refreshes(&report);

    CPurgeRecordsDlg dlg(&frame);
    dlg.show();
    CPaintedTexts status(dlg.GetStatusLine());
    dlg.GetDatabaseSwitch(1)->click();
    dlg.GetTableSwitch(SNMP)->click();
    ASSERT_EQ(dlg.GetPeriodBox(1)->currentText(), "7 days");
    ASSERT_TRUE(dlg.GetStartButton()->isEnabled());
    dlg.GetStartButton()->click();

    // Older than 168 hours, in Secondary's SNMP table alone.
    EXPECT_EQ(Keys(m_astrDsn[1], "TAB_SNMP_001"), (QList<int>{1, 2}));
    EXPECT_EQ(Keys(m_astrDsn[0], "TAB_SNMP_001"), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(Keys(m_astrDsn[2], "TAB_SNMP_001"), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(Keys(m_astrDsn[1], "TAB_ALL_999"), (QList<int>{1, 2}));

    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.GetStatusLine()->text(), "Finished");
    EXPECT_TRUE(status.m_astrTexts.contains("Secondary::SNMP> Records to delete: 2"))
        << status.m_astrTexts.join(" | ").toStdString();
    // Every labelled text names that pair.
    for (const QString& strText : status.m_astrTexts.filter("::"))
        EXPECT_TRUE(strText.startsWith("Secondary::SNMP> ")) << strText.toStdString();
    EXPECT_EQ(status.m_astrTexts.filter("Refreshing displays").size(), 1);
    EXPECT_EQ(dlg.GetProgressBar()->value(), CPurgeRecords::PROGRESS_END);
    EXPECT_EQ(dlg.GetElapsedText()->text(), "Elapsed: 0 seconds");
    EXPECT_EQ(refreshes.m_anReasons, QList<int>{0});
    Screenshot(&dlg);
}

TEST_P(CPurgeRecordsDlgGuiTest, StartWantsADatabaseAndATableAndThePeriodsFollowTheirDatabases)
{
    Settings().SetPrimaryHours(720);
    // A number that no period has is offered as it is.
    Settings().SetSecondaryHours(100);
    CPurgeRecordsDlg dlg(nullptr);
    EXPECT_EQ(dlg.GetPeriodBox(0)->currentText(), "30 days");
    EXPECT_EQ(dlg.GetPeriodBox(1)->currentText(), "100 hours");
    EXPECT_EQ(dlg.GetPeriodBox(2)->currentText(), "5 years");
    EXPECT_EQ(dlg.GetPeriodBox(2)->currentData().toULongLong(), 43824u);
    EXPECT_EQ(dlg.GetChoices().anHours[1], 100u);

    struct Case
    {
        std::array<bool, 3> abDatabases;
        std::array<bool, 4> abTables;
        bool bStart;
    };
    const Case cases[] = {
        {{false, false, false}, {false, false, false, false}, false},
        {{false, false, false}, {true, false, false, true}, false},
        {{false, true, false}, {false, false, false, false}, false},
        {{false, true, false}, {false, true, false, false}, true},
        {{true, true, true}, {true, true, true, true}, true},
        {{false, false, true}, {false, false, true, false}, true},
    };
    // By clicks, then by a screen reader's toggles.
    for (const bool bScreenReader : {false, true}) {
        const auto change = [bScreenReader](QAbstractButton* pSwitch) {
            if (bScreenReader) {
                ASSERT_TRUE(AccessibleToggle(pSwitch));
            } else {
                pSwitch->click();
            }
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(bScreenReader ? "screen reader" : "click");
            for (int i = 0; i < 3; ++i) {
                if (dlg.GetDatabaseSwitch(i)->isChecked() != c.abDatabases[i])
                    change(dlg.GetDatabaseSwitch(i));
            }
            for (int i = 0; i < 4; ++i) {
                if (dlg.GetTableSwitch(i)->isChecked() != c.abTables[i])
                    change(dlg.GetTableSwitch(i));
            }
            EXPECT_EQ(dlg.GetStartButton()->isEnabled(), c.bStart);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(dlg.GetPeriodBox(i)->isEnabled(), c.abDatabases[i]) << i;
        }
    }
}

TEST_P(CPurgeRecordsDlgGuiTest, ADataSourceThatCannotBeOpenedIsOneErrorAndTheOthersArePurged)
{
    AddDatabases();
    Settings().SetPrimaryDsn(TestDataSources::AddUnreachable());
    for (int nIndex = 1; nIndex < 3; ++nIndex)
        AddAged(m_astrDsn[nIndex], ALL_DATA, {1, 50000});

    CPurgeRecordsDlg dlg(nullptr);
    dlg.show();
    CPaintedTexts status(dlg.GetStatusLine());
    for (int nIndex = 0; nIndex < 3; ++nIndex)
        dlg.GetDatabaseSwitch(nIndex)->click();
    dlg.GetTableSwitch(ALL_DATA)->click();
    dlg.GetStartButton()->click();

    EXPECT_EQ(Keys(m_astrDsn[1], "TAB_ALL_999"), QList<int>{1});
    EXPECT_EQ(Keys(m_astrDsn[2], "TAB_ALL_999"), QList<int>{1});
    EXPECT_EQ(dlg.GetStatusLine()->text(), "Finished with 1 errors");
    // A screen reader reads the result, not only "Status".
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dlg.GetStatusLine())->text(QAccessible::Name),
              "Finished with 1 errors");
    EXPECT_EQ(status.m_astrTexts.filter(QRegularExpression("^Primary::ALL> Error - ")).size(), 1)
        << status.m_astrTexts.join(" | ").toStdString();
    Screenshot(&dlg);
}

TEST_P(CPurgeRecordsDlgGuiTest, EachStartShowsItsOwnElapsedTime)
{
    AddDatabases();
    CPurgeRecordsDlg dlg(nullptr);
    dlg.show();
    dlg.GetDatabaseSwitch(2)->click();
    dlg.GetTableSwitch(WINDOWS)->click();
    CSlowOpener opener(m_clock);

    opener.m_nSeconds = 3;
    dlg.GetStartButton()->click();
    const QString strFirst = dlg.GetElapsedText()->text();
    EXPECT_TRUE(strFirst.contains(QRegularExpression("^Elapsed: [1-9][0-9]* seconds$")))
        << strFirst.toStdString();
    EXPECT_TRUE(dlg.GetStartButton()->isEnabled());

    opener.m_nSeconds = 20;
    dlg.GetStartButton()->click();
    const QString strSecond = dlg.GetElapsedText()->text();
    EXPECT_TRUE(strSecond.contains(QRegularExpression("^Elapsed: [1-9][0-9]* seconds$")))
        << strSecond.toStdString();
    EXPECT_NE(strSecond, strFirst);
    EXPECT_EQ(dlg.GetStatusLine()->text(), "Finished");
}

// A pass paints its status and the bar together, once: three passes paint twice more than one.
// The first purge leaves the bar at its end, where the two compared purges start from.
TEST_P(CPurgeRecordsDlgGuiTest, APassPaintsTheWindowOnce)
{
    AddDatabases();
    CPurgeRecordsDlg dlg(nullptr);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.GetDatabaseSwitch(0)->click();
    dlg.GetTableSwitch(SYSLOG)->click();
    std::vector<int> anPaints;
    for (const int nRows : {1000, 1000, 3000}) {
        AddAged(m_astrDsn[0], SYSLOG, QList<int>(nRows, 48));
        ProcessPostedEvents();
        const CWindowPaints paints(&dlg);
        dlg.GetStartButton()->click();
        ASSERT_TRUE(Keys(m_astrDsn[0], "TAB_SYSLOG_001").isEmpty());
        anPaints.push_back(paints.m_nPaints);
    }
    EXPECT_EQ(anPaints[2] - anPaints[1], 2)
        << anPaints[1] << " paints for one pass, " << anPaints[2] << " for three";
}

TARVEX_INSTANTIATE_DIALOG_TEST(CPurgeRecordsDlgGuiTest);

} // namespace
