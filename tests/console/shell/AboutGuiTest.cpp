/*
 * GUI tests for the About box, the splash window and the customise help page. The expected version
 * and build strings come from the test executable's own version block. The test prompter records
 * the web addresses that buttons open and the message boxes shown. A switch on the prompter makes
 * opening fail, which exercises the error path. The splash test also covers its one-at-a-time rule
 * and that it deletes itself once hidden.
 */
#include "console/shell/AboutDlg.h"
#include "console/shell/CustomisePageHelp.h"
#include "console/shell/HelpLinks.h"
#include "console/shell/SplashWnd.h"

#include "Common/VersionInfo.h"
#include "console/ui/ControlIds.h"
#include "console/ui/OwnRichEditCtrl.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

namespace {

// This executable's version block: see tests/console/shell/CMakeLists.txt.
class CAboutGuiTest : public CGuiTest
{
};

// Looks up a child by control id. When the id is missing or is not a label, the returned text
// names the id, so a failed comparison shows which id lacked a label.
QString LabelText(const QWidget& parent, int nID)
{
    const auto* pLabel = qobject_cast<const QLabel*>(ControlId::Find(&parent, nID));
    return pLabel ? pLabel->text() : QStringLiteral("<no label %1>").arg(nID);
}

TEST_F(CAboutGuiTest, AboutBoxShowsTheVersionInformationAndOpensTheMakersSite)
{
    CAboutDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Tarvex Console v3.2.1 Beta 2 build 77");
    EXPECT_EQ(LabelText(dlg, CAboutDlg::IDC_BUILD_DATE),
              QStringLiteral("Build date: ") + CVersionInfo().GetBuildDate());
    EXPECT_TRUE(CVersionInfo().GetBuildDate().contains(" at "));
    EXPECT_EQ(LabelText(dlg, CAboutDlg::IDC_COPYRIGHT), "Copyright (c) 2026 Tarvex AG");
    EXPECT_FALSE(LabelText(dlg, CAboutDlg::IDC_WARNING).isEmpty());
    Screenshot(&dlg);

    // The address constant is UTF-16, so it is converted before being compared with what the
    // prompter recorded.
    const QString strSite = QString::fromUtf16(WebAddresses::HOME_PAGE);
    dlg.GetWebsiteButton()->click();
    EXPECT_EQ(Prompter().Opened(), QStringList{strSite});
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
    EXPECT_TRUE(dlg.isVisible()) << "the box stays open";

    // Nothing on the desktop opens web addresses: the user is told, over the About box.
    Prompter().SetOpenResult(false);
    // With opening switched off, the same click must raise one error prompt. Its text starts with
    // the quoted address and a dash, and the reason follows.
    dlg.GetWebsiteButton()->click();
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Error");
    EXPECT_TRUE(Prompter().Prompts()[0].strText.startsWith("Error opening \"" + strSite + "\" -\n \n"))
        << Prompter().Prompts()[0].strText.toStdString();
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(CAboutGuiTest, SplashStaysThroughClicksAndKeysUntilItsTimeAndOnlyOneShows)
{
    QWidget frame;
    frame.resize(640, 480);
    frame.show();
    // The splash must be enabled before ShowSplashScreen, or no window is created; the end of this
    // test shows that case.
    CSplashWnd::EnableSplashScreen(true);
    CSplashWnd::ShowSplashScreen(&frame);
    QPointer<CSplashWnd> pSplash = CSplashWnd::GetCurrent();
    ASSERT_TRUE(pSplash);
    EXPECT_TRUE(pSplash->isVisible());
    EXPECT_EQ(pSplash->size(), QSize(400, 240));
    EXPECT_EQ(CSplashWnd::VersionLine(), "Version 3.2.1 build 77 (Beta 2)");

    // A second show while one is up reuses the current window: GetCurrent is unchanged and the
    // frame has one splash child.
    CSplashWnd::ShowSplashScreen(&frame);
    EXPECT_EQ(CSplashWnd::GetCurrent(), pSplash.data());
    EXPECT_EQ(frame.findChildren<CSplashWnd*>().size(), 1);

    const QPointF at(20, 20);
    QMouseEvent press(QEvent::MouseButtonPress, at, pSplash->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, pSplash->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The events go straight to the splash: a click followed by Escape, neither of which may close
    // it.
    QApplication::sendEvent(pSplash, &press);
    QApplication::sendEvent(pSplash, &release);
    QApplication::sendEvent(pSplash, &escape);
    // Posted events are handled first, so a close that the events had queued would already have
    // taken effect before the visibility check.
    ProcessPostedEvents();
    ASSERT_TRUE(pSplash);
    EXPECT_TRUE(pSplash->isVisible());
    Screenshot(pSplash);

    pSplash->HideSplashScreen();
    ProcessPostedEvents();
    // deleteLater runs only when DeferredDelete events are delivered. Delivering them here lets
    // the QPointer turn null if the splash deleted itself.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(pSplash) << "the splash deletes itself when it goes";
    EXPECT_EQ(CSplashWnd::GetCurrent(), nullptr);

    // A start for automation shows none.
    CSplashWnd::EnableSplashScreen(false);
    CSplashWnd::ShowSplashScreen(&frame);
    EXPECT_EQ(CSplashWnd::GetCurrent(), nullptr);
    // The enabled flag is shared by all splash calls, so it is set back to true for later tests in
    // this process.
    CSplashWnd::EnableSplashScreen(true);
}

TEST_F(CAboutGuiTest, HelpPageShowsItsTextAndTheTransparentColour)
{
    // The colour's three components appear in decimal, separated by commas.
    EXPECT_EQ(CCustomisePageHelp::TransparentText(QColor(192, 192, 192)), "Transparent RGB = 192,192,192");
    CCustomisePageHelp page;
    page.resize(460, 320);
    page.show();
    EXPECT_TRUE(page.GetText()->toPlainText().contains("right-click"));
    // The help text must not show the "-#-EOF-#-" marker.
    EXPECT_FALSE(page.GetText()->toPlainText().contains("-#-EOF-#-"));
    // The label shows the page palette's button colour, so the expected text is built from that
    // same colour.
    EXPECT_EQ(LabelText(page, CCustomisePageHelp::IDC_TRANSPARENT),
              CCustomisePageHelp::TransparentText(page.palette().color(QPalette::Button)));
    Screenshot(&page);
}

} // namespace
