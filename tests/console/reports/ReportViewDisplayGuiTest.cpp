/*
 * Exercises a Syslog report view's display commands: the Real Time toggle, the highlight box with
 * its removal button, and the exclusion-list commands that add, remove and reload. SetUp opens a
 * volatile profile and stores live on, with exclusion and highlighting off. It forces the default
 * layout to Syslog, deletes any exclusion file and points the shared exclusion list at m_list, so
 * commands edit and save an empty list. The helpers fill a view with rows keyed from 1, select
 * rows by index, and check that rows carry no age time and show two-row bands. TearDown clears the
 * layout source and detaches m_list before the fixture's member is destroyed.
 */
#include "console/reports/ReportView.h"

#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/reports/ExclusionList.h"
#include "console/reports/ReportCellDisplay.h"
#include "console/reports/ReportExclusion.h"
#include "console/ui/CommandTable.h"
#include "console/ui/ReportListCtrl.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

// Only key, message and hostname are set; key 3, for example, gives hostname "host3".
CLogRecordSyslog SyslogRecord(int nKey, const QString& strMessage)
{
    CLogRecordSyslog record;
    record.GetPrimeKey() = nKey;
    record.GetMessage() = strMessage;
    record.GetHostname() = QStringLiteral("host%1").arg(nKey);
    return record;
}

class CReportViewDisplayGuiTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        // The settings below are written into the profile opened here, so the registry has to be
        // opened before any of them.
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        CClientSettings* pSettings = CClientSettings::GetInstance();
        pSettings->SetBool(QStringLiteral("CReportView::m_bLive"), TRUE);
        pSettings->SetBool(QStringLiteral("CReportView::m_bExclude"), FALSE);
        pSettings->SetBool(QStringLiteral("CReportView::m_bHighlight"), FALSE);
        CDatabaseSettings::Get()->SetPrimaryUpdate(TRUE);
        // The layout source names the Syslog kind, so a view's first load is a Syslog view that
        // matches the records Fill inserts.
        CReportView::SetDefaultLayoutSource([] { return int(PLATFORM_SYSLOG); });
        // rmdir and remove both run on the list path, so whichever of a directory or a file is
        // there goes, and each test starts without a saved list.
        QDir().rmdir(CExclusionList::GetFilePath());
        QFile::remove(CExclusionList::GetFilePath());
        CSharedExclusionList::Get().SetList(&m_list);
    }
    void TearDown() override
    {
        CReportView::SetDefaultLayoutSource({});
        CSharedExclusionList::Get().SetList(nullptr);
        QDir().rmdir(CExclusionList::GetFilePath());
    }

    // A Syslog view with rows of these messages, keys from 1.
    static void Fill(CReportView& view, const QStringList& astrMessages)
    {
        // The view is initialised before any row goes in. Row i gets key i + 1, so message "c" is
        // row 2 with key 3.
        view.OnInitialUpdate();
        for (int i = 0; i < astrMessages.size(); ++i)
            view.InsertRecord(-1, SyslogRecord(i + 1, astrMessages[i]));
    }

    // The selection is cleared first, so the zero-based indices given are exactly the selected
    // rows.
    static void Select(CReportView& view, std::initializer_list<int> anItems)
    {
        view.GetList()->SelectNone();
        for (const int nItem : anItems)
            view.GetList()->SelectItem(nItem, true);
    }

    // Each row's item data is its record key; an invalid time for that key means the row cannot be
    // coloured by age.
    static void ExpectNoRowTimes(const CReportView& view)
    {
        for (int i = 0; i < view.GetList()->GetItemCount(); ++i)
            EXPECT_FALSE(view.RowTimeOfKey(PLATFORM_SYSLOG, DWORD(view.GetList()->GetItemData(i))).isValid())
                << "row " << i;
    }

    // Rows alternate in pairs: (i / 2) % 2 makes rows 0 and 1 plain, rows 2 and 3 banded and rows
    // 4 and 5 plain. Every column is checked, because a band covers the whole row.
    static void ExpectBands(CReportListCtrl& list)
    {
        const COLORREF crWindow = ColorrefFromColor(QApplication::palette().color(QPalette::Base));
        CListModel* pModel = list.Model();
        for (int i = 0; i < list.GetItemCount(); ++i) {
            for (int nCol = 0; nCol < list.GetColumnCount(); ++nCol)
                EXPECT_EQ(ColorrefFromColor(
                              pModel->data(pModel->index(i, nCol), Qt::BackgroundRole).value<QColor>()),
                          (i / 2) % 2 ? REPORT_BAND_BACKGROUND : crWindow)
                    << "row " << i << " column " << nCol;
        }
    }

    // Gives the texts of the entries in order, so a whole list can be compared in one expectation.
    QStringList ListTexts() const
    {
        QStringList astrTexts;
        for (int i = 0; i < m_list.GetSize(); ++i)
            astrTexts.append(m_list.GetAt(i).m_strText);
        return astrTexts;
    }

    // The list the shared exclusion list points at for the length of each test; commands on any
    // view change it.
    CExclusionList m_list;
};

TEST_F(CReportViewDisplayGuiTest, LiveDisplayOffGreysTheHighlightControlsAndBandsTheRows)
{
    CReportView view;
    Fill(view, {"a", "b", "c", "d", "e", "f"});
    CReportListCtrl* pList = view.GetList();
    ASSERT_TRUE(view.IsLive());

    // SetUp stored live on, so this first call turns Real Time off, and the setting is written to
    // match.
    view.OnDisplayNewRecords();
    EXPECT_FALSE(view.IsLive());
    EXPECT_FALSE(view.GetHighlightButton()->isEnabled());
    EXPECT_FALSE(view.GetRemoveHighlightingButton()->isEnabled());
    ExpectBands(*pList);
    // No row keeps a time that could colour it by age.
    ExpectNoRowTimes(view);
    EXPECT_FALSE(CClientSettings::GetInstance()->GetBool(QStringLiteral("CReportView::m_bLive"), TRUE));
    // The command's update handler fills this CCmdUI; Checked holds the state a menu would show.
    CCmdUI cmdUI(32797);
    view.OnUpdateDisplayNewRecords(cmdUI);
    EXPECT_EQ(cmdUI.Checked(), std::optional<bool>(false));

    // A second call turns Real Time back on and re-enables the highlight box.
    view.OnDisplayNewRecords();
    EXPECT_TRUE(view.IsLive());
    EXPECT_TRUE(view.GetHighlightButton()->isEnabled());
    // With the highlight box clear there is no highlighting to remove.
    ASSERT_FALSE(view.IsHighlight());
    EXPECT_FALSE(view.GetRemoveHighlightingButton()->isEnabled());
    EXPECT_TRUE(CClientSettings::GetInstance()->GetBool(QStringLiteral("CReportView::m_bLive"), FALSE));

    // Ticked, the removal follows Real Time off and on again.
    view.GetHighlightButton()->click();
    ASSERT_TRUE(view.IsHighlight());
    EXPECT_TRUE(view.GetRemoveHighlightingButton()->isEnabled());
    // While the box is ticked, the removal button goes off and on with Real Time.
    view.OnDisplayNewRecords();
    EXPECT_FALSE(view.GetRemoveHighlightingButton()->isEnabled());
    view.OnDisplayNewRecords();
    EXPECT_TRUE(view.GetRemoveHighlightingButton()->isEnabled());
}

TEST_F(CReportViewDisplayGuiTest, HighlightBoxAndRemovalButton)
{
    CReportView view;
    Fill(view, {"a", "b", "c", "d"});
    view.resize(700, 300);
    view.show();
    EXPECT_FALSE(view.GetRemoveHighlightingButton()->isEnabled());

    // Ticked: the view loads again (and colours by age) and the removal button comes on.
    view.GetHighlightButton()->click();
    EXPECT_TRUE(view.IsHighlight());
    EXPECT_TRUE(view.GetRemoveHighlightingButton()->isEnabled());
    EXPECT_TRUE(CClientSettings::GetInstance()->GetBool(QStringLiteral("CReportView::m_bHighlight"), FALSE));

    // Keys 10 to 13 arrive after the tick, so the removal also has to cover rows added after
    // highlighting began.
    for (int i = 0; i < 4; ++i)
        view.InsertRecord(-1, SyslogRecord(i + 10, QStringLiteral("x")));
    view.GetRemoveHighlightingButton()->click();
    ExpectBands(*view.GetList());
    ExpectNoRowTimes(view);
    Screenshot(&view);
    // A row fetched after the removal has its time, and takes its colour by age again.
    CLogRecordSyslog fetched = SyslogRecord(20, QStringLiteral("y"));
    fetched.GetTimestamp() = COleDateTime(2026, 12, 1, 10, 0, 0);
    // Inserted at index 0 with a timestamp: key 20 keeps its time, while key 10, cleared by the
    // removal, still has none.
    view.InsertRecord(0, fetched);
    EXPECT_TRUE(view.RowTimeOfKey(PLATFORM_SYSLOG, 20).isValid());
    EXPECT_FALSE(view.RowTimeOfKey(PLATFORM_SYSLOG, 10).isValid());

    // A screen reader's toggle unticks it as a click does.
    ASSERT_TRUE(AccessibleToggle(view.GetHighlightButton()));
    EXPECT_FALSE(view.IsHighlight());
    EXPECT_FALSE(view.GetRemoveHighlightingButton()->isEnabled());
    ExpectBands(*view.GetList());
    EXPECT_FALSE(CClientSettings::GetInstance()->GetBool(QStringLiteral("CReportView::m_bHighlight"), TRUE));
}

TEST_F(CReportViewDisplayGuiTest, AddToListAddsOneEntryPerTextAndSavesIt)
{
    CReportView view;
    // Rows 0, 1 and 3 share one text, so one exact Syslog entry is added, not three.
    Fill(view, {"disk full", "disk full", "fan failed", "disk full"});
    Select(view, {0, 1, 3});
    CCmdUI cmdUI(32854);
    view.OnUpdateExclusionEdit(cmdUI);
    EXPECT_EQ(cmdUI.Enabled(), std::optional<bool>(true));
    view.OnAddToExclusionList();
    EXPECT_EQ(ListTexts(), QStringList({"disk full"}));
    EXPECT_EQ(m_list.GetAt(0).m_nPlatform, PLATFORM_SYSLOG);
    EXPECT_TRUE(m_list.GetAt(0).m_bExact);
    CExclusionList read;
    // A fresh list reading one entry from disk shows that the add also saved the list.
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(read.GetSize(), 1);
    // With exclusion off the rows stay.
    EXPECT_EQ(view.GetList()->GetItemCount(), 4);
    EXPECT_TRUE(Prompter().Prompts().isEmpty());

    view.GetList()->SelectNone();
    // Without a selection the same update handler disables the command.
    CCmdUI none(32854);
    view.OnUpdateExclusionEdit(none);
    EXPECT_EQ(none.Enabled(), std::optional<bool>(false));
}

TEST_F(CReportViewDisplayGuiTest, AddToListBlockedByADisabledEntrySaysSo)
{
    // The entry is added with all three flags FALSE and saved before the view exists; by the
    // test's name it is a disabled entry covering "disk full".
    m_list.Add(PLATFORM_SYSLOG, FALSE, FALSE, FALSE, QStringLiteral("disk"));
    ASSERT_TRUE(m_list.Save());
    CReportView view;
    Fill(view, {"disk full", "fan failed"});
    Select(view, {0});
    view.OnAddToExclusionList();
    EXPECT_EQ(ListTexts(), QStringList({"disk"}));
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_TRUE(Prompter().Prompts()[0].strText.startsWith("A disabled entry of the exclusion list"));

    // Together with a text that gets its entry, the box still tells of the blocked one.
    Select(view, {0, 1});
    view.OnAddToExclusionList();
    EXPECT_EQ(ListTexts(), QStringList({"disk", "fan failed"}));
    EXPECT_EQ(Prompter().Prompts().size(), 2);
}

TEST_F(CReportViewDisplayGuiTest, ChangedListReloadsTheWindowsThatHideItsKind)
{
    CReportView source;
    Fill(source, {"disk full", "fan failed"});
    // Windows that hide excluded rows: one of the same kind, one of another.
    CReportView same;
    same.OnInitialUpdate();
    // OnExclude turns exclusion on and stores it, which is why `other`, built later, starts with
    // exclusion on.
    same.OnExclude();
    // From here on, new views load as Windows views.
    CReportView::SetDefaultLayoutSource([] { return int(PLATFORM_WINDOWS); });
    CReportView other;
    other.OnInitialUpdate();
    ASSERT_TRUE(other.IsExclude());
    same.InsertRecord(-1, SyslogRecord(1, QStringLiteral("disk full")));
    CLogRecordWindows windows;
    windows.GetPrimeKey() = 5;
    other.InsertRecord(-1, windows);
    ASSERT_FALSE(source.IsExclude());

    Select(source, {0});
    source.OnAddToExclusionList();
    // A load empties the list before it reads.
    EXPECT_EQ(same.GetList()->GetItemCount(), 0);
    EXPECT_EQ(other.GetList()->GetItemCount(), 1);
    EXPECT_EQ(source.GetList()->GetItemCount(), 2);
}

TEST_F(CReportViewDisplayGuiTest, RemoveFromListLeavesContainsEntries)
{
    // The three entries differ in platform and in their second flag, so only some of them match
    // the selected rows.
    m_list.Add(PLATFORM_SYSLOG, TRUE, FALSE, FALSE, QStringLiteral("fan failed"));
    m_list.Add(PLATFORM_SYSLOG, TRUE, TRUE, FALSE, QStringLiteral("disk full"));
    m_list.Add(PLATFORM_WINDOWS, TRUE, TRUE, FALSE, QStringLiteral("fan failed"));
    CReportView view;
    Fill(view, {"fan failed", "disk full"});
    Select(view, {0, 1});
    // Only the Syslog "disk full" entry goes. The Syslog "fan failed" entry, added with its second
    // flag FALSE, stays, and so does the Windows entry of another kind; the result is saved, since
    // a fresh load reads two entries.
    view.OnRemoveFromExclusionList();
    EXPECT_EQ(ListTexts(), QStringList({"fan failed", "fan failed"}));
    CExclusionList read;
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(read.GetSize(), 2);
}

TEST_F(CReportViewDisplayGuiTest, ExcludeCommandFlipsAndIsRemembered)
{
    CReportView view;
    Fill(view, {"a"});
    EXPECT_FALSE(view.IsExclude());
    // The flip is stored at once, so the view constructed next reads exclusion on, and flipping
    // that one stores it off.
    view.OnExclude();
    EXPECT_TRUE(view.IsExclude());
    CCmdUI cmdUI(32852);
    view.OnUpdateExclude(cmdUI);
    EXPECT_EQ(cmdUI.Checked(), std::optional<bool>(true));
    CReportView next;
    EXPECT_TRUE(next.IsExclude());
    next.OnExclude();
    EXPECT_FALSE(CClientSettings::GetInstance()->GetBool(QStringLiteral("CReportView::m_bExclude"), TRUE));
}

} // namespace
