/*
 * Checks the dialog that edits the exclusion list, along with the dialog for one entry. The
 * fixture saves four entries, makes its own list the shared one, and records each Changed notice.
 * Each test changes the dialog's working copy through the list control, the buttons or an
 * entry-dialog runner. It then checks whether OK or Cancel carried those changes into the shared
 * list, the saved file and the notices. The runner stands in for the modal entry dialog, so the
 * edit paths run without a nested event loop.
 */
#include "console/reports/ExclusionListDlg.h"

#include "console/reports/ReportExclusion.h"
#include "console/reports/ReportPlatform.h"
#include "console/ui/ReportListCtrl.h"
#include "tests/support/FileBytes.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CExclusionListDlgGuiTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        // A test that makes saving fail puts a directory at the list's path, so any directory left
        // there is removed before the file is written.
        QDir().rmdir(CExclusionList::GetFilePath());
        QFile::remove(CExclusionList::GetFilePath());
        m_list.Add(PLATFORM_SYSLOG, TRUE, TRUE, FALSE, QStringLiteral("abc"));
        m_list.Add(PLATFORM_WINDOWS, FALSE, FALSE, FALSE, QStringLiteral("Logon"));
        // A kind number without a display name, so the platform column can be checked for an empty
        // cell.
        m_list.Add(7, TRUE, TRUE, FALSE, QStringLiteral("no such kind"));
        m_list.Add(PLATFORM_SNMP, TRUE, TRUE, FALSE, QStringLiteral("line one\r\nline two"));
        ASSERT_TRUE(m_list.Save());
        // The saved bytes are kept so that a cancelled dialog can be shown to have left the file
        // untouched.
        m_fileBefore = ReadBytes(CExclusionList::GetFilePath());
        // The dialog reads from and writes back to the shared list, so pointing it at m_list makes
        // every accepted change visible in this fixture.
        CSharedExclusionList::Get().SetList(&m_list);
        QObject::connect(&CSharedExclusionList::Get(), &CSharedExclusionList::Changed, &m_receiver,
                         [this](int nPlatform) { m_anNotices.append(nPlatform); });
    }
    void TearDown() override
    {
        // The shared list is detached before m_list is destroyed, so the singleton never holds a
        // pointer to a dead list.
        CSharedExclusionList::Get().SetList(nullptr);
        QDir().rmdir(CExclusionList::GetFilePath());
    }

    static QStringList RowTexts(const CExclusionListDlg& dlg, int nItem)
    {
        QStringList astrTexts;
        for (int nCol = 0; nCol < dlg.GetList()->GetColumnCount(); ++nCol)
            astrTexts.append(dlg.GetList()->GetItemText(nItem, nCol));
        return astrTexts;
    }

    static void Select(CExclusionListDlg& dlg, std::initializer_list<int> anItems)
    {
        // Clearing first makes the selection exactly the given rows, whatever an earlier step left
        // selected.
        dlg.GetList()->SelectNone();
        for (const int nItem : anItems)
            dlg.GetList()->SelectItem(nItem, true);
    }

    // m_list is the shared list, so this shows what the dialog wrote back, not its working copy.
    QStringList SharedTexts() const
    {
        QStringList astrTexts;
        for (int i = 0; i < m_list.GetSize(); ++i)
            astrTexts.append(m_list.GetAt(i).m_strText);
        return astrTexts;
    }

    CExclusionList m_list;
    QByteArray m_fileBefore;
    QObject m_receiver;
    QList<int> m_anNotices;
};

TEST_F(CExclusionListDlgGuiTest, RowsShowEveryEntryInListOrder)
{
    CExclusionListDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Exclusion List");
    CReportListCtrl* pList = dlg.GetList();
    ASSERT_EQ(pList->GetItemCount(), 4);
    QStringList astrHeadings;
    for (int nCol = 0; nCol < pList->GetColumnCount(); ++nCol)
        astrHeadings.append(pList->GetColumnHeading(nCol));
    EXPECT_EQ(astrHeadings, QStringList({"Enable", "Platform", "Checksum", "Match", "Text"}));
    EXPECT_EQ(RowTexts(dlg, 0), QStringList({"", "Syslog", "C1-40-FF-B1", "Exact", "abc"}));
    EXPECT_EQ(RowTexts(dlg, 1)[3], "Contains");
    // A kind without a display name shows none.
    EXPECT_EQ(RowTexts(dlg, 2)[1], "");
    for (int nItem = 0; nItem < 4; ++nItem) {
        // Each row's item data is its index in the working list, and its check box mirrors
        // m_bEnable: row 1 holds the disabled "Logon" entry.
        EXPECT_EQ(pList->GetItemData(nItem), DWORD(nItem));
        EXPECT_EQ(pList->GetCheck(nItem), nItem != 1);
    }
    // Nothing changed and nothing chosen yet.
    EXPECT_FALSE(dlg.GetOkButton()->isEnabled());
    EXPECT_FALSE(dlg.GetDeleteButton()->isEnabled());
    EXPECT_FALSE(dlg.GetEditButton()->isEnabled());
    // Delete needs at least one selected row, while Edit needs exactly one: rows 0 and 2 enable
    // Delete only, and row 2 alone enables Edit.
    Select(dlg, {0, 2});
    EXPECT_TRUE(dlg.GetDeleteButton()->isEnabled());
    EXPECT_FALSE(dlg.GetEditButton()->isEnabled());
    Select(dlg, {2});
    EXPECT_TRUE(dlg.GetEditButton()->isEnabled());
    Screenshot(&dlg);
}

TEST_F(CExclusionListDlgGuiTest, CancelLeavesListAndFileAsTheyWere)
{
    CExclusionListDlg dlg;
    // The runner takes the place of the modal run and reports IDOK with changed text, so the edit
    // reaches the working copy.
    dlg.SetEntryDialogRunner([](CExclusionEntryDlg& entry) {
        entry.m_strText = QStringLiteral("changed");
        return IDOK;
    });
    dlg.show();
    // Unchecking, editing and deleting rows 1 and 3 all touch only the working copy, which drops
    // from four entries to two.
    dlg.GetList()->SetCheck(0, false);
    Select(dlg, {0});
    dlg.OnEdit();
    Select(dlg, {1, 3});
    dlg.OnDelete();
    EXPECT_EQ(dlg.GetWorkingList().GetSize(), 2);
    // After reject, the shared texts, the enable flag, the file bytes and the notices must all
    // match the state before the dialog opened.
    dlg.reject();
    EXPECT_EQ(SharedTexts(), QStringList({"abc", "Logon", "no such kind", "line one\r\nline two"}));
    EXPECT_TRUE(m_list.GetAt(0).m_bEnable);
    EXPECT_EQ(ReadBytes(CExclusionList::GetFilePath()), m_fileBefore);
    EXPECT_TRUE(m_anNotices.isEmpty());
}

TEST_F(CExclusionListDlgGuiTest, DeleteRemovesExactlyTheSelectedEntries)
{
    CExclusionListDlg dlg;
    dlg.show();
    // Rows 0 and 2 go, so row 1 of the list now shows what was row 3, with its CR LF text.
    Select(dlg, {0, 2});
    dlg.OnDelete();
    EXPECT_EQ(dlg.GetList()->GetItemCount(), 2);
    EXPECT_EQ(RowTexts(dlg, 1)[4], "line one\r\nline two");
    EXPECT_TRUE(dlg.GetOkButton()->isEnabled());
    dlg.GetOkButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(SharedTexts(), QStringList({"Logon", "line one\r\nline two"}));
    // A single notice for all kinds is sent for the whole accepted edit, not one per deleted
    // entry.
    EXPECT_EQ(m_anNotices, QList<int>({CSharedExclusionList::ALL_KINDS}));
    CExclusionList read;
    ASSERT_TRUE(read.Load());
    ASSERT_EQ(read.GetSize(), 2);
    EXPECT_EQ(read.GetAt(1).m_strText, "line one\r\nline two");
}

TEST_F(CExclusionListDlgGuiTest, CheckBoxesEnableAndDisableEntries)
{
    CExclusionListDlg dlg;
    dlg.show();
    CReportListCtrl* pList = dlg.GetList();
    // A click on a row's box.
    QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, pList->CheckBoxRect(0).center());
    EXPECT_FALSE(pList->GetCheck(0));
    EXPECT_TRUE(dlg.GetOkButton()->isEnabled());
    // The space bar ticks the selected rows with the focused one.
    Select(dlg, {1, 2});
    // Making row 1 current can change the selection, so both rows are selected again before the
    // key press.
    pList->setCurrentIndex(pList->Model()->index(1, 0));
    Select(dlg, {1, 2});
    // Row 1 was unchecked and row 2 checked, and both end up checked. The space bar therefore
    // gives every selected row the focused row's new state instead of toggling each row.
    QTest::keyClick(pList, Qt::Key_Space);
    EXPECT_TRUE(pList->GetCheck(1));
    EXPECT_TRUE(pList->GetCheck(2));
    dlg.GetOkButton()->click();

    EXPECT_FALSE(m_list.GetAt(0).m_bEnable);
    EXPECT_TRUE(m_list.GetAt(1).m_bEnable);
    CExclusionList read;
    ASSERT_TRUE(read.Load());
    EXPECT_FALSE(read.GetAt(0).m_bEnable);
    EXPECT_TRUE(read.GetAt(1).m_bEnable);
    // The disabled entry no longer hides its record; the enabled one does.
    EXPECT_FALSE(m_list.IsExcluded(PLATFORM_SYSLOG, QStringLiteral("abc"), TRUE));
    EXPECT_TRUE(m_list.IsExcluded(PLATFORM_WINDOWS, QStringLiteral("Logon failed"), TRUE));
}

TEST_F(CExclusionListDlgGuiTest, EditGivesTheEntryItsNewTextAndChecksum)
{
    CExclusionListDlg dlg;
    int nRuns = 0;
    // The runner sees the entry dialog prefilled from row 0, an exact match on "abc", and types
    // new text. accept() moves that text into the entry.
    dlg.SetEntryDialogRunner([&](CExclusionEntryDlg& entry) {
        ++nRuns;
        EXPECT_TRUE(entry.GetExactButton()->isChecked());
        EXPECT_EQ(entry.GetTextEdit()->toPlainText(), "abc");
        entry.GetTextEdit()->setPlainText(QStringLiteral("disk full"));
        entry.accept();
        return IDOK;
    });
    dlg.show();
    // A double click on a row opens its entry.
    CReportListCtrl* pList = dlg.GetList();
    const QPoint ptText =
        pList->visualRect(pList->Model()->index(0, CExclusionListDlg::COLUMN_TEXT)).center();
    // A plain click comes before the double click, as with a real mouse, so row 0 is selected when
    // the double click opens it.
    QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, ptText);
    QTest::mouseDClick(pList->viewport(), Qt::LeftButton, {}, ptText);
    EXPECT_EQ(nRuns, 1);
    // The edit recomputes the stored checksum from the new text.
    EXPECT_EQ(RowTexts(dlg, 0)[2],
              CExclusionListDlg::FormatChecksum(CExclusionList::GetChecksum("disk full")));
    EXPECT_EQ(RowTexts(dlg, 0)[4], "disk full");
    dlg.GetOkButton()->click();
    EXPECT_TRUE(m_list.IsExcluded(PLATFORM_SYSLOG, QStringLiteral("disk full"), TRUE));
    EXPECT_FALSE(m_list.IsExcluded(PLATFORM_SYSLOG, QStringLiteral("abc"), TRUE));
}

TEST_F(CExclusionListDlgGuiTest, SwitchingTheMatchAloneKeepsTextAndChecksum)
{
    // The checksum is taken before the edit, to show that changing only the match leaves it as it
    // was.
    const DWORD dwChecksum = m_list.GetAt(3).m_dwChecksum;
    CExclusionListDlg dlg;
    dlg.SetEntryDialogRunner([](CExclusionEntryDlg& entry) {
        entry.GetContainsButton()->setChecked(true);
        entry.accept();
        return IDOK;
    });
    dlg.show();
    Select(dlg, {3});
    dlg.OnEdit();
    dlg.GetOkButton()->click();
    const CExclusionEntry& entry = m_list.GetAt(3);
    EXPECT_FALSE(entry.m_bExact);
    // The edit shows line breaks as line feeds; the CR LF of the record's text must survive.
    EXPECT_EQ(entry.m_strText, "line one\r\nline two");
    EXPECT_EQ(entry.m_dwChecksum, dwChecksum);
    // As a contains entry, the unchanged CR LF text now matches a longer record that holds it.
    EXPECT_TRUE(m_list.IsExcluded(PLATFORM_SNMP, QStringLiteral("x line one\r\nline two x"), TRUE));
}

TEST_F(CExclusionListDlgGuiTest, EntryDialogNeedsAText)
{
    // With FALSE and an empty text, the dialog opens on Contains with nothing to accept.
    CExclusionEntryDlg dlg(nullptr, FALSE, QString());
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Edit Exclusion Entry");
    EXPECT_TRUE(dlg.GetContainsButton()->isChecked());
    EXPECT_FALSE(dlg.GetOkButton()->isEnabled());
    QTest::keyClicks(dlg.GetTextEdit(), QStringLiteral("kernel"));
    EXPECT_TRUE(dlg.GetOkButton()->isEnabled());
    Screenshot(&dlg);
    dlg.GetTextEdit()->clear();
    EXPECT_FALSE(dlg.GetOkButton()->isEnabled());
    // accept() with an empty text is refused, so the result stays other than Accepted.
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    QTest::keyClicks(dlg.GetTextEdit(), QStringLiteral("kernel"));
    dlg.GetOkButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.IsExact());
    EXPECT_EQ(dlg.m_strText, "kernel");
}

TEST_F(CExclusionListDlgGuiTest, FailedSaveIsToldAndTheListStillChanges)
{
    QFile::remove(CExclusionList::GetFilePath());
    // A directory at the list's path makes the save fail.
    ASSERT_TRUE(QDir().mkpath(CExclusionList::GetFilePath()));
    CExclusionListDlg dlg;
    dlg.show();
    Select(dlg, {0});
    dlg.OnDelete();
    dlg.GetOkButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The failure is told to the user once, through the prompter.
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_TRUE(Prompter().Prompts()[0].strText.startsWith("The exclusion list could not be saved"));
    // The deletion still reaches the shared list (four entries down to three), and the Changed
    // notice is still sent once.
    EXPECT_EQ(m_list.GetSize(), 3);
    EXPECT_EQ(m_anNotices.size(), 1);
}

} // namespace
