/*
 * GUI tests for the activity log window. Lines go in through CActivityLog or straight into
 * CLogfileForm. A form that is created later takes over the lines held until then, and each shown
 * line gets the current time of a fake clock starting at 09:15:30. The tests cover each type's
 * picture, one-line text, the MAX_LINES cap, erasing, saving as RTF through the prompter's file
 * dialog, and a log window that is closed, hidden or brought to front within the full
 * application's MDI area, together with its forwarded commands.
 */
#include "console/shell/LogfileForm.h"

#include "console/shell/MainFrame.h"
#include "console/shell/VantrelConsoleApp.h"

#include "Common/AppPaths.h"
#include "console/ui/ResourceImages.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"
#include "tests/support/OfficeText.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTimer>

namespace {

// Every test starts its clock at 09:15:30 on the same date, and AdvanceSeconds moves it forward to
// give later stamps.
class CLogfileFormGuiTest : public CGuiTest
{
protected:
    // Lines held back by earlier tests of this process are not this test's.
    CLogfileFormGuiTest() { CCapturedLog::DiscardHeld(); }

    CFakeClock m_clock{QDateTime(QDate(2026, 3, 2), QTime(9, 15, 30))};
};

// Every named type plus LogType(99), a value that none of them covers.
const LogType ALL_TYPES[] = {LOG_INFO,  LOG_WARNING,  LOG_ERROR,    LOG_SEPARATOR, LOG_HIGHLIGHT,
                             LOG_SAVED, LOG_COMPUTER, LOG_REGISTRY, LOG_ALARM,     LogType(99)};

TEST_F(CLogfileFormGuiTest, HeldLinesAppearInOrderWithTheirPicturesAndTheTimeOfShowing)
{
    // No form exists yet, so these lines are held. The form built after the clock moves 75 seconds
    // stamps them 09:15:30 + 75 s = 09:16:45.
    for (LogType nType : ALL_TYPES)
        CActivityLog::AddLine(nType, Format("Line of type %u", unsigned(nType)));
    m_clock.AdvanceSeconds(75);

    CLogfileForm form;
    QStringList astrExpected;
    QStringList astrShown;
    for (LogType nType : ALL_TYPES) {
        astrExpected.append(Format("Line of type %u", unsigned(nType)));
        astrShown.append(Format("09:16:45> Line of type %u", unsigned(nType)));
    }
    EXPECT_EQ(form.Lines(), astrExpected);
    EXPECT_EQ(form.ShownLines(), astrShown) << "held lines take the time they are shown";
    EXPECT_EQ(form.Types(), QList<LogType>(std::begin(ALL_TYPES), std::end(ALL_TYPES)));

    // Every line carries the picture of its type; the window shows the information picture for a
    // computer line and for a type it does not know.
    const unsigned anBitmaps[] = {161, 181, 162, 640, 641, 642, 161, 648, 649, 161};
    for (int i = 0; i < form.count(); ++i) {
        // Expected and shown pictures are both converted to ARGB32, so the comparison is pixel by
        // pixel whatever format each came in.
        const QImage expected = MaskedImage(LoadBitmapResource(anBitmaps[i]), COLORREF(0x00FFFFFF))
                                    .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(expected.isNull()) << anBitmaps[i];
        const QImage shown =
            form.item(i)->icon().pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown, expected) << "line " << i;
    }
    // Asking with true gives a computer line a picture different from the one used in the list
    // above.
    EXPECT_EQ(CLogfileForm::BitmapOf(LOG_COMPUTER, true), 643u) << "the log controls show the computer";

    form.resize(420, 260);
    form.show();
    Screenshot(&form);
}

// Newlines, tabs, carriage returns and runs of blanks each become a single space, and percent
// signs are never read as format codes.
TEST_F(CLogfileFormGuiTest, LineTextIsShownAsWrittenOnOneLine)
{
    CLogfileForm form;
    struct CASE
    {
        QString strWritten;
        QString strShown;
    } const cases[] = {
        {QStringLiteral("one\ntwo\tthree"), QStringLiteral("one two three")},
        {QStringLiteral("two     words"), QStringLiteral("two words")},
        {QStringLiteral("a\r\n\t b"), QStringLiteral("a b")},
        // A line is text, never a format.
        {QStringLiteral("100% %s %n %08X"), QStringLiteral("100% %s %n %08X")},
    };
    for (const CASE& c : cases) {
        CActivityLog::AddLine(LOG_INFO, c.strWritten);
        EXPECT_EQ(form.Lines().last(), c.strShown);
        // The clock has not moved, so every line is stamped 09:15:30.
        EXPECT_EQ(form.ShownLines().last(), "09:15:30> " + c.strShown);
    }
}

// Writing MAX_LINES + 3 lines drops the first three, so "3" is the oldest left. One more line then
// drops "3" and leaves "4" first.
TEST_F(CLogfileFormGuiTest, LongRunDropsTheOldestLines)
{
    CLogfileForm form;
    const int nOver = 3;
    for (int i = 0; i < CLogfileForm::MAX_LINES + nOver; ++i)
        form.AddLine(LOG_INFO, QString::number(i));
    ASSERT_EQ(form.count(), CLogfileForm::MAX_LINES);
    EXPECT_EQ(form.Lines().first(), QString::number(nOver));
    form.AddLine(LOG_ERROR, QStringLiteral("newest"));
    EXPECT_EQ(form.count(), CLogfileForm::MAX_LINES);
    EXPECT_EQ(form.Lines().last(), "newest") << "a full log still takes new lines";
    EXPECT_EQ(form.Lines().first(), QString::number(nOver + 1));
}

// Both held lines go. Erasing writes its own info line, stamped one second on at 09:15:31.
TEST_F(CLogfileFormGuiTest, EraseLeavesOnlyItsOwnLine)
{
    CLogfileForm form;
    CActivityLog::AddLine(LOG_ERROR, QStringLiteral("old"));
    CActivityLog::AddLine(LOG_INFO, QStringLiteral("older"));
    m_clock.AdvanceSeconds(1);
    form.OnEraseLogfile();
    EXPECT_EQ(form.ShownLines(), QStringList({"09:15:31> Logfile erased"}));
    EXPECT_EQ(form.Types(), QList<LogType>({LOG_INFO}));
}

// The prompter answers the file dialog with a path in the test root. The first dialog proposes the
// fixed file name in the documents folder, and the saved file is checked as RTF with embedded PNG
// pictures.
TEST_F(CLogfileFormGuiTest, SavedRichTextReadsBackWithItsLines)
{
    CLogfileForm form;
    CActivityLog::AddLine(LOG_HIGHLIGHT, QStringLiteral("Started"));
    CActivityLog::AddLine(LOG_ERROR, QStringLiteral("Cannot open the database \"Main\""));
    CActivityLog::AddLine(LOG_INFO, QStringLiteral("Grüße, 100% done"));

    const QString strPath = Root().FilePath(QStringLiteral("saved.rtf"));
    Prompter().AnswerFile(strPath);
    form.OnSaveToFile();
    ASSERT_EQ(Prompter().FileDialogs().size(), 1);
    EXPECT_EQ(QDir::cleanPath(Prompter().FileDialogs().first().dialog.strPath),
              QDir::cleanPath(QDir(CAppPaths::GetInstance().GetDocumentsFolder())
                                  .filePath(QStringLiteral("TarvexVantrelLogfile.rtf"))));
    EXPECT_EQ(form.GetFileName(), strPath);
    QFile file(strPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.contains("\\pngblip")) << "the pictures go with the lines";

    // OfficeText reads the saved RTF back as plain text, so each stamped line can be found in it,
    // non-ASCII letters included.
    const QString strText = OfficeText(strPath);
    for (const char* pszLine :
         {"09:15:30> Started", "09:15:30> Cannot open the database \"Main\"", "09:15:30> Grüße, 100% done"})
        EXPECT_TRUE(strText.contains(QString::fromUtf8(pszLine))) << pszLine << "\n" << strText.toStdString();

    // The next save proposes the last file; a cancelled one writes nothing.
    file.close();
    // The file is removed so that the check on the last line can prove the cancelled save wrote
    // nothing.
    QFile::remove(strPath);
    // An empty answer cancels the dialog, which still proposes the last path used.
    Prompter().AnswerFile(std::nullopt);
    form.OnSaveToFile();
    EXPECT_EQ(Prompter().FileDialogs().last().dialog.strPath, strPath);
    EXPECT_FALSE(QFile::exists(strPath));
}

TEST_F(CLogfileFormGuiTest, SaveThatCannotWriteSaysSoInTheLog)
{
    CLogfileForm form;
    // The folder does not exist, so the write fails, and the failure is reported as an error line
    // in the same log.
    const QString strPath = Root().FilePath(QStringLiteral("no such folder/saved.rtf"));
    Prompter().AnswerFile(strPath);
    form.OnSaveToFile();
    EXPECT_EQ(form.Types().last(), LOG_ERROR);
    EXPECT_TRUE(form.Lines().last().startsWith("Cannot write the logfile to " + strPath))
        << form.Lines().last().toStdString();
}

TEST_F(CLogfileFormGuiTest, ClosedWindowKeepsTakingLines)
{
    QMdiArea area;
    auto* pFrame = new CLogfileFrame;
    auto* pForm = new CLogfileForm;
    pFrame->setWidget(pForm);
    area.addSubWindow(pFrame);
    area.show();
    pFrame->show();
    // close returns false: the frame refuses to close and only hides, so the form stays alive and
    // keeps taking lines.
    EXPECT_FALSE(pFrame->close());
    EXPECT_FALSE(pFrame->isVisible());
    CActivityLog::AddLine(LOG_INFO, QStringLiteral("while hidden"));
    EXPECT_EQ(pForm->Lines().last(), "while hidden");
}

TEST_F(CLogfileFormGuiTest, DisplayLogfileMovesAwayFromTheLogInFrontAndBringsItBack)
{
    // The full application creates the main frame, its log window and a report window, which the
    // window checks below need.
    CVantrelConsoleApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* pFrame = app.GetMainFrame();
    ASSERT_NE(pFrame, nullptr);
    QMdiArea* pArea = pFrame->GetMdiArea();
    ASSERT_NE(pFrame->GetLogfileForm(), nullptr);
    QMdiSubWindow* pLog = qobject_cast<QMdiSubWindow*>(pFrame->GetLogfileForm()->parentWidget());
    ASSERT_NE(pLog, nullptr);
    ASSERT_GE(pArea->subWindowList().size(), 2) << "the start opens a report window too";

    // The same command brings the log to the front, moves on from it when it is already in front,
    // and brings it back again.
    auto display = [pFrame] { pFrame->GetCommands().Action(ID_VIEW_LOGFILE)->trigger(); };
    display();
    EXPECT_EQ(pArea->activeSubWindow(), pLog);
    display();
    EXPECT_NE(pArea->activeSubWindow(), pLog) << "pressed over the log in front, it moves on";
    display();
    EXPECT_EQ(pArea->activeSubWindow(), pLog);

    // Closed, the log keeps its lines and takes new ones; displayed again, they are all there.
    const qsizetype nLines = pFrame->GetLogfileForm()->count();
    // The log is only hidden by closing, so its line count and new lines survive until it is
    // displayed again.
    pLog->close();
    EXPECT_FALSE(pLog->isVisible());
    CActivityLog::AddLine(LOG_ALARM, QStringLiteral("while closed"));
    display();
    EXPECT_TRUE(pLog->isVisible());
    EXPECT_EQ(pArea->activeSubWindow(), pLog);
    EXPECT_EQ(pFrame->GetLogfileForm()->count(), nLines + 1);
    EXPECT_EQ(pFrame->GetLogfileForm()->Lines().last(), "while closed");
}

// The main menu's Logfile popup holds the window's own commands and is its context menu; they
// reach the log while it is the window in front, and only then.
TEST_F(CLogfileFormGuiTest, TheLogfileMenuIsTheContextMenuAndItsCommandsReachTheLogInFront)
{
    CVantrelConsoleApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* pFrame = app.GetMainFrame();
    CLogfileForm* pForm = pFrame->GetLogfileForm();
    ASSERT_NE(pForm, nullptr);
    QMenu* pLogfile = nullptr;
    // The Logfile popup is found by its text, mnemonic included.
    for (const QAction* pMenu : pFrame->menuBar()->actions()) {
        if (pMenu->text() == "&Logfile")
            pLogfile = pMenu->menu();
    }
    ASSERT_NE(pLogfile, nullptr);
    QStringList astrItems;
    for (const QAction* pItem : pLogfile->actions()) {
        if (!pItem->isSeparator())
            astrItems.append(pItem->text());
    }
    EXPECT_EQ(astrItems,
              QStringList({"&Display", "&Erase", "&Save to File...", "Registry &Updates", "Re&fresh"}));

    CCommandRegistry& commands = pFrame->GetCommands();
    // Update has to run before reading isEnabled, because the action's enabled state is set only
    // when the command is updated.
    const auto enabled = [&](quint32 nID) {
        commands.Update(nID);
        return commands.Action(nID)->isEnabled();
    };
    const quint32 anForwarded[] = {ID_LOGFILE_ERASE, ID_LOGFILE_SAVE, ID_LOGFILE_REFRESH};
    for (const quint32 nID : anForwarded)
        ASSERT_NE(commands.Action(nID), nullptr) << nID;
    // A report window is in front after the start.
    for (const quint32 nID : anForwarded)
        EXPECT_FALSE(enabled(nID)) << nID;
    commands.Action(ID_VIEW_LOGFILE)->trigger();
    for (const quint32 nID : anForwarded)
        EXPECT_TRUE(enabled(nID)) << nID;

    CActivityLog::AddLine(LOG_INFO, QStringLiteral("before"));
    m_clock.AdvanceSeconds(1);
    // With the log in front, the erase command reaches the form, leaving only its own line stamped
    // 09:15:31.
    commands.Action(ID_LOGFILE_ERASE)->trigger();
    EXPECT_EQ(pForm->ShownLines(), QStringList({"09:15:31> Logfile erased"}));

    // The context menu is that same menu.
    QWidget* pShown = nullptr;
    // The zero-time timer fires once events are handled, which here is while the popup raised by
    // the context-menu event is showing. It records the popup, takes the screenshot and closes the
    // popup so sendEvent can return.
    QTimer::singleShot(0, [&] {
        pShown = QApplication::activePopupWidget();
        if (!pShown)
            return;
        Screenshot(pFrame, pShown, QStringLiteral("ContextMenu"));
        pShown->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(10, 10), pForm->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(pForm, &event);
    EXPECT_EQ(pShown, pLogfile);
}

TEST_F(CLogfileFormGuiTest, ClosingTheLogLeavesTheTabsAsTheyWereAndMakesTheNextOneCurrent)
{
    CVantrelConsoleApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* pFrame = app.GetMainFrame();
    QMdiArea* pArea = pFrame->GetMdiArea();
    QMdiSubWindow* pLog = qobject_cast<QMdiSubWindow*>(pFrame->GetLogfileForm()->parentWidget());
    ASSERT_NE(pLog, nullptr);
    pFrame->GetCommands().Action(ID_VIEW_LOGFILE)->trigger();
    ASSERT_EQ(pArea->currentSubWindow(), pLog);

    auto* pTabBar = pArea->findChild<QTabBar*>();
    ASSERT_NE(pTabBar, nullptr);
    // The tab index is taken to be the window's position in the sub-window list.
    const int nLogTab = int(pArea->subWindowList().indexOf(pLog));
    pLog->close();
    // Posted events are handled so the area has updated its tabs and current window before the
    // checks.
    ProcessPostedEvents();
    EXPECT_FALSE(pLog->isVisible());
    EXPECT_FALSE(pTabBar->isTabVisible(nLogTab)) << "a hidden window has no tab";
    QMdiSubWindow* pReport = pArea->currentSubWindow();
    ASSERT_NE(pReport, pLog);
    ASSERT_NE(pReport, nullptr);
    EXPECT_TRUE(pReport->isMaximized());
    pFrame->GetCommands().Update(32780);
    EXPECT_TRUE(pFrame->GetCommands().Action(32780)->isEnabled()) << "the report commands go to it";

    // A new report window opens as a tab.
    QMdiSubWindow* pNew = pFrame->OnNewReport();
    ProcessPostedEvents();
    EXPECT_EQ(pArea->currentSubWindow(), pNew);
    EXPECT_TRUE(pNew->isMaximized());
    Screenshot(pFrame);

    // Displayed again, the log is a tab like the others.
    pFrame->GetCommands().Action(ID_VIEW_LOGFILE)->trigger();
    EXPECT_EQ(pArea->currentSubWindow(), pLog);
    EXPECT_TRUE(pLog->isMaximized());
    EXPECT_TRUE(pTabBar->isTabEnabled(nLogTab));
    EXPECT_TRUE(pTabBar->isTabVisible(nLogTab));
}

} // namespace
