/*
 * Drives COwnRichEditCtrl in a shown window: it loads text resources, clicks links in HTML set
 * through SetRtfText, and saves the contents as numbered RTF files in the documents folder. The
 * fixture's ClickOn turns a text match into a viewport point, so the control's own mouse handling
 * decides what a click opens. Links and files the control opens, and prompts it shows, are checked
 * through Prompter().
 */
#include "console/ui/OwnRichEditCtrl.h"

#include "Common/AppPaths.h"
#include "tests/support/GuiTest.h"
#include "tests/support/OfficeText.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QImage>
#include <QTest>
#include <QTextDocument>

class COwnRichEditCtrlGuiTest : public CGuiTest
{
protected:
    // Clicks the middle of the text's first occurrence.
    static void ClickOn(COwnRichEditCtrl& ctrl, const QString& strText)
    {
        // find returns a null cursor when the text is absent; the assert then ends only this
        // helper, so the test goes on and fails later on its own checks.
        const QTextCursor found = ctrl.document()->find(strText);
        ASSERT_FALSE(found.isNull()) << strText.toStdString();
        QTextCursor middle(ctrl.document());
        // Positions are character offsets: a match from 5 to 18 gives 11, so the click lands
        // inside the text rather than on its edge, where a neighbouring character could be hit.
        middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
        // cursorRect is in viewport coordinates, which is why the click goes to viewport() and not
        // to the control.
        const QPoint point = ctrl.cursorRect(middle).center();
        QTest::mouseClick(ctrl.viewport(), Qt::LeftButton, {}, point);
    }
};

// The resources come from tests/console/ui/data (tests/console/ui/CMakeLists.txt).
TEST_F(COwnRichEditCtrlGuiTest, ShowsHtmlResourcesUpToTheirEndMarker)
{
    COwnRichEditCtrl ctrl;
    EXPECT_FALSE(ctrl.LinksOn());
    // 70248 differs from 4712 only above the low 16 bits. Only the part before the end marker is
    // shown, and loading it turns links on.
    ctrl.LoadTextResource(0x10000 + 4712); // the low 16 bits name the resource
    EXPECT_EQ(ctrl.toPlainText(), QStringLiteral("Shown part http://example.org/page."));
    EXPECT_TRUE(ctrl.LinksOn());
    // The loaded page has a fixed warm background and no context menu; the check at the end of the
    // test shows the background survives later loads.
    EXPECT_EQ(ctrl.palette().color(QPalette::Base), QColor(255, 250, 241));
    EXPECT_EQ(ctrl.contextMenuPolicy(), Qt::NoContextMenu);
    ctrl.resize(360, 120);
    ctrl.show();
    Screenshot(&ctrl);

    // Resource 4713 begins with the marker, and a marker at the very start cuts nothing; the ü
    // comes through as non-ASCII text.
    ctrl.LoadTextResource(4713);
    EXPECT_EQ(ctrl.toPlainText(), QStringLiteral("-#-EOF-#-\nMarker first \u00FCber"));
    ctrl.LoadTextResource(4714);
    // Resource 4714 yields no text, yet the background stays as it was set.
    EXPECT_TRUE(ctrl.toPlainText().isEmpty());
    EXPECT_EQ(ctrl.palette().color(QPalette::Base), QColor(255, 250, 241));
}

TEST_F(COwnRichEditCtrlGuiTest, FoundLinksOpenThroughThePrompterAndKeepTheSelection)
{
    COwnRichEditCtrl ctrl;
    ctrl.resize(500, 200);
    // The bare mail and web addresses in the text are found as links, as well as the two anchors.
    ctrl.SetRtfText(QStringLiteral("<p>Mail mailto:ops@example.org or see https://example.org/x, or "
                                   "<a href=\"file:///etc/passwd\">this file</a> and "
                                   "<a href=\"http://example.com/a\">a page</a>.</p>"));
    ctrl.show();
    Screenshot(&ctrl);
    // Selects the first four characters, "Mail", to check that link clicks leave the selection
    // where it is.
    QTextCursor selection(ctrl.document());
    selection.setPosition(0);
    selection.setPosition(4, QTextCursor::KeepAnchor);
    ctrl.setTextCursor(selection);

    ClickOn(ctrl, QStringLiteral("example.org/x"));
    // Clicking only part of the bare mail address opens the whole mailto link.
    ClickOn(ctrl, QStringLiteral("ops@example"));
    ClickOn(ctrl, QStringLiteral("a page"));
    // Opened keeps the order of the clicks.
    EXPECT_EQ(Prompter().Opened(),
              (QStringList{QStringLiteral("https://example.org/x"), QStringLiteral("mailto:ops@example.org"),
                           QStringLiteral("http://example.com/a")}));
    EXPECT_EQ(ctrl.textCursor().selectedText(), QStringLiteral("Mail"));

    // A file link is not opened: the count stays at three, and one prompt names the link instead.
    ClickOn(ctrl, QStringLiteral("this file"));
    EXPECT_EQ(Prompter().Opened().size(), 3);
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_TRUE(Prompter().Prompts()[0].strText.contains(QStringLiteral("file:///etc/passwd")));
}

TEST_F(COwnRichEditCtrlGuiTest, SavesNumberedRichTextThatAnOfficeProgramReads)
{
    const QString strFolder = CAppPaths::GetInstance().GetDocumentsFolder();
    COwnRichEditCtrl ctrl;
    ctrl.SetRtfText(
        QStringLiteral("<p>First <b>bold</b> <i>italic</i> <span style=\"color:#c00000\">red</span> "
                       "M\u00FCller \u20AC</p><p><img src=\"chart\"/> After the chart</p>"));
    QImage chart(16, 8, QImage::Format_RGB32);
    chart.fill(Qt::blue);
    ctrl.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart")), chart);

    // Somebody else's file at the first number stays as it is.
    ASSERT_TRUE(QDir().mkpath(strFolder));
    // Occupies number 000, so the numbering must skip an existing file rather than overwrite it.
    QFile theirs(strFolder + QStringLiteral("/TarvexVantrel_000.rtf"));
    ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
    theirs.write("theirs");
    theirs.close();

    const NUMBERED_SAVE first = ctrl.SaveAsRtf();
    // Each save takes the next free number, 001 and then 002, and opens the file it wrote.
    const NUMBERED_SAVE second = ctrl.SaveAsRtf();
    ASSERT_EQ(first.nError, ERROR_SUCCESS);
    ASSERT_EQ(second.nError, ERROR_SUCCESS);
    EXPECT_EQ(first.strPath, strFolder + QStringLiteral("/TarvexVantrel_001.rtf"));
    EXPECT_EQ(second.strPath, strFolder + QStringLiteral("/TarvexVantrel_002.rtf"));
    EXPECT_EQ(Prompter().Opened(), (QStringList{first.strPath, second.strPath}));
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(theirs.readAll(), "theirs");

    QFile saved(first.strPath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray rtf = saved.readAll();
    // The colour #c00000 becomes \red192 because hex c0 is 192, and the 16 by 8 chart is embedded
    // as a PNG picture of that size.
    EXPECT_TRUE(rtf.contains("\\b bold\\b0 "));
    EXPECT_TRUE(rtf.contains("\\red192\\green0\\blue0;"));
    EXPECT_TRUE(rtf.contains("{\\pict\\pngblip\\picw16\\pich8"));

    // The saved file is also identified and read back by outside tools, which must see the umlaut
    // and the euro sign intact.
    EXPECT_TRUE(FileKind(first.strPath).startsWith(QStringLiteral("Rich Text Format")))
        << FileKind(first.strPath).toStdString();
    const QString strText = OfficeText(first.strPath);
    EXPECT_TRUE(strText.contains(QStringLiteral("First bold italic red M\u00FCller \u20AC")))
        << strText.toStdString();
    EXPECT_TRUE(strText.contains(QStringLiteral("After the chart"))) << strText.toStdString();
}

TEST_F(COwnRichEditCtrlGuiTest, AFailedSaveIsShownAndNothingIsOpened)
{
    const QString strFolder = CAppPaths::GetInstance().GetDocumentsFolder();
    // A plain file where the documents folder belongs.
    QDir(strFolder).removeRecursively();
    // A plain file at the folder's path makes creating the folder fail, and so the save fails.
    QFile blocker(strFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    COwnRichEditCtrl ctrl;
    ctrl.SetRtfText(QStringLiteral("<p>text</p>"));
    // A failed save returns a code other than success, opens nothing and shows exactly one prompt.
    EXPECT_NE(ctrl.SaveAsRtf().nError, ERROR_SUCCESS);
    EXPECT_TRUE(Prompter().Opened().isEmpty());
    EXPECT_EQ(Prompter().Prompts().size(), 1);
}
