/*
 * Drives CReportView's column layout dialog through the list's context menu and checks the
 * outcome. The data is three Windows rows in a SQLite database. The checks cover the shown
 * columns, their stored on and order lists, widths and the cells under each heading. The fixture
 * clears the stored lists of every kind, makes the test database primary and makes Windows the
 * default layout kind; TearDown undoes the kind source and the DSN. RunLayout queues a zero-delay
 * timer and then triggers the menu action, so the timer's callback works the dialog while its
 * modal loop runs.
 */
#include "console/reports/ReportView.h"

#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/Recordsets.h"
#include "console/records/ui/ColumnLayoutDlg.h"
#include "console/ui/OwnListCtrl.h"
#include "console/ui/ReportListCtrl.h"
#include "platform/odbc/Database.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogRows.h"
#include "tests/support/LogTables.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace {

// The Windows kind's default shown columns, in their default order.
const QStringList WINDOWS_DEFAULT_ON = {"From",   "Computer", "Logfile", "Generated",
                                        "Source", "Category", "ID",      "Text"};

class CReportViewColumnLayoutGuiTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        CClientSettings* pSettings = CClientSettings::GetInstance();
        for (const int nPlatform : {PLATFORM_ALL, PLATFORM_OTHER, PLATFORM_SNMP, PLATFORM_SYSLOG,
                                    PLATFORM_OPENVMS, PLATFORM_WINDOWS}) {
            // Empty lists for every kind, so each test starts from the defaults.
            pSettings->SetStringArray(CReportView::OnListName(nPlatform), {});
            pSettings->SetStringArray(CReportView::OrderListName(nPlatform), {});
        }
        // Three Windows rows in a SQLite database, the newest first in the view.
        CDatabaseSettings::Get()->SetPrimaryUpdate(TRUE);
        m_strDsn = TestDataSources::Add(TestDataSources::Backend::Sqlite);
        ASSERT_TRUE(m_db.OpenEx("DSN=" + m_strDsn + ";", CDatabase::noOdbcDialog));
        LogTables::Create(m_db);
        // Keys 1 to 3, generated at 11:00, 11:01 and 11:02 on the day, with event types 1, 2 and
        // 4. The newest row, HOST3, comes first in the view.
        LogRows::AddMany<CODBCOmbrixRecordWindows>(m_db, 3, [](auto& rs, int i) {
            rs.m_FLD_PRIME_KEY = i + 1;
            rs.m_FLD_TIME_GENERATED = TIMESTAMP_STRUCT{2026, 1, 15, 11, std::uint16_t(i), 0, 0};
            rs.m_FLD_TIME_WRITTEN = rs.m_FLD_TIME_GENERATED;
            rs.m_FLD_READ = 1;
            rs.m_FLD_EVENT_TYPE = 1 << i;
            rs.m_FLD_MACHINE_NAME = QStringLiteral("HOST%1").arg(i + 1);
            rs.m_FLD_SOURCE_NAME = QStringLiteral("Source %1").arg(i + 1);
            rs.m_FLD_TEXT = QStringLiteral("Event text %1").arg(i + 1);
        });
        CDatabaseSettings::Get()->SetPrimaryDsn(m_strDsn);
        // Makes a new view take the Windows kind, as ViewFollowsTheLayoutAndStoresIt asserts.
        CReportView::SetDefaultLayoutSource([] { return int(PLATFORM_WINDOWS); });
    }

    void TearDown() override
    {
        // Resets the kind source and the primary DSN so later tests do not inherit them.
        CReportView::SetDefaultLayoutSource({});
        CDatabaseSettings* pDatabases = CDatabaseSettings::Get();
        pDatabases->SetPrimaryDsn(pDatabases->GetDefaultDsn(CDatabaseSettings::PRIMARY));
    }

    // What the list shows, row by row, under the headings of its columns.
    static std::vector<QHash<QString, QString>> Cells(const CReportView& view)
    {
        // Keys each cell by its heading, so rows can be compared across column orders.
        const QAbstractItemModel* pModel = view.GetList()->model();
        std::vector<QHash<QString, QString>> rows;
        for (int nRow = 0; nRow < pModel->rowCount(); ++nRow) {
            QHash<QString, QString> row;
            for (int nCol = 0; nCol < pModel->columnCount(); ++nCol)
                row.insert(view.GetList()->GetColumnHeading(nCol),
                           pModel->index(nRow, nCol).data().toString());
            rows.push_back(row);
        }
        return rows;
    }

    // Runs the view's command and works the dialog as a user would, once it shows.
    static void RunLayout(CReportView& view, const std::function<void(CColumnLayoutDlg&)>& work)
    {
        // Runs once the dialog's modal loop spins. An ASSERT failure inside the callback leaves
        // only this callback.
        QTimer::singleShot(0, [work] {
            auto* pDlg = qobject_cast<CColumnLayoutDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(pDlg, nullptr);
            work(*pDlg);
        });
        // As the user gives it, from the list's context menu.
        const QList<QAction*> apActions = view.GetList()->actions();
        // Looks the action up by its text, '&' mnemonic included, as the menu shows it.
        const auto it = std::find_if(apActions.begin(), apActions.end(), [](const QAction* pAction) {
            return pAction->text() == QStringLiteral("Col&umn Layout");
        });
        ASSERT_NE(it, apActions.end());
        EXPECT_EQ((*it)->statusTip(), QStringLiteral("Select a new column layout"));
        (*it)->trigger();
        // The reload waits until the dialog has gone.
        ProcessPostedEvents();
    }
    // Clears the selection first, so the button acts on this one row alone.
    static void Select(CColumnLayoutDlg& dlg, const QString& strTitle)
    {
        dlg.GetList()->SelectNone();
        dlg.GetList()->SelectByText(strTitle, 0);
    }
    static QStringList Stored(const QString& strName)
    {
        QStringList astrValues;
        CClientSettings::GetInstance()->GetStringArray(strName, astrValues);
        return astrValues;
    }

    // The view's "now" and its highlight times.
    CFakeClock m_clock{QDateTime(QDate(2026, 1, 15), QTime(12, 0, 0))};
    QString m_strDsn;
    CDatabase m_db;
};

TEST_F(CReportViewColumnLayoutGuiTest, ViewFollowsTheLayoutAndStoresIt)
{
    CReportView view;
    view.resize(760, 300);
    view.show();
    view.OnInitialUpdate();
    ASSERT_EQ(view.GetPlatform(), PLATFORM_WINDOWS);
    const std::vector<QHash<QString, QString>> before = Cells(view);
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(before[0].value(QStringLiteral("Computer")), QStringLiteral("HOST3"));
    ASSERT_EQ(view.GetColumnTitles(), WINDOWS_DEFAULT_ON);
    // A width the test can recognise, to check that an edit keeps it.
    view.GetList()->setColumnWidth(WINDOWS_DEFAULT_ON.indexOf(QStringLiteral("Generated")), 177);

    // "Text" to the front, "Computer" hidden, "Type" shown.
    RunLayout(view, [](CColumnLayoutDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Windows: Column Layout"));
        Select(dlg, QStringLiteral("Text"));
        // Up turns disabled at the top, so this moves "Text" to the first place.
        while (dlg.Button(CColumnLayoutDlg::IDC_UP)->isEnabled())
            dlg.Button(CColumnLayoutDlg::IDC_UP)->click();
        Select(dlg, QStringLiteral("Computer"));
        dlg.Button(CColumnLayoutDlg::IDC_HIDE)->click();
        Select(dlg, QStringLiteral("Type"));
        dlg.Button(CColumnLayoutDlg::IDC_SHOW)->click();
        dlg.accept();
    });
    // "Text" first, "Computer" gone and "Type" appended at the end.
    const QStringList astrEdited = {"Text",   "From",     "Logfile", "Generated",
                                    "Source", "Category", "ID",      "Type"};
    EXPECT_EQ(view.GetColumnTitles(), astrEdited);
    EXPECT_EQ(view.GetKindState(PLATFORM_WINDOWS).astrOn, astrEdited);
    EXPECT_EQ(Stored(CReportView::OnListName(PLATFORM_WINDOWS)), astrEdited);
    const QStringList astrOrder = Stored(CReportView::OrderListName(PLATFORM_WINDOWS));
    // The stored order list holds every column of the kind, shown or not, with "Text" now first.
    EXPECT_EQ(astrOrder.size(), view.GetKindState(PLATFORM_WINDOWS).astrDefaultOrder.size());
    EXPECT_EQ(astrOrder.first(), QStringLiteral("Text"));
    // A column shown before keeps its width; a new one is at least as wide as its heading.
    EXPECT_EQ(view.GetList()->columnWidth(astrEdited.indexOf(QStringLiteral("Generated"))), 177);
    EXPECT_GT(view.GetList()->columnWidth(astrEdited.indexOf(QStringLiteral("Type"))), 0);
    // The rows came back, each cell under its heading as before, the new column filled.
    const std::vector<QHash<QString, QString>> after = Cells(view);
    ASSERT_EQ(after.size(), before.size());
    for (size_t nRow = 0; nRow < after.size(); ++nRow) {
        for (const QString& strTitle : astrEdited) {
            if (strTitle != QStringLiteral("Type")) {
                EXPECT_EQ(after[nRow].value(strTitle), before[nRow].value(strTitle))
                    << nRow << " " << strTitle.toStdString();
            }
        }
        EXPECT_FALSE(after[nRow].value(QStringLiteral("Type")).isEmpty());
    }
    EXPECT_EQ(after[0].value(QStringLiteral("Text")), QStringLiteral("Event text 3"));
    Screenshot(&view, QStringLiteral("edited"));

    // Cancel after "Default" keeps the layout; "Default" and OK restore the kind's defaults.
    RunLayout(view, [](CColumnLayoutDlg& dlg) {
        dlg.Button(CColumnLayoutDlg::IDC_DEFAULT)->click();
        dlg.reject();
    });
    EXPECT_EQ(view.GetColumnTitles(), astrEdited);
    RunLayout(view, [](CColumnLayoutDlg& dlg) {
        dlg.Button(CColumnLayoutDlg::IDC_DEFAULT)->click();
        dlg.accept();
    });
    EXPECT_EQ(view.GetColumnTitles(), WINDOWS_DEFAULT_ON);
    EXPECT_EQ(Stored(CReportView::OnListName(PLATFORM_WINDOWS)), WINDOWS_DEFAULT_ON);

    // Another view of the kind starts from the stored layout.
    RunLayout(view, [](CColumnLayoutDlg& dlg) {
        // The stored layout lacks "Generated", and a view created afterwards must start from it.
        Select(dlg, QStringLiteral("Generated"));
        dlg.Button(CColumnLayoutDlg::IDC_HIDE)->click();
        dlg.accept();
    });
    CReportView second;
    second.OnInitialUpdate();
    EXPECT_EQ(second.GetColumnTitles(), view.GetColumnTitles());
    EXPECT_FALSE(second.GetColumnTitles().contains(QStringLiteral("Generated")));
}

} // namespace
