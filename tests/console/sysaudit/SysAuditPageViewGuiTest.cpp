// The embedded browser of the system-audit windows on its own: what it runs and loads with and
// without the engine's sandbox (as root, as CI runs, it has none), and what the user sees when the
// engine cannot show a page.
#include "console/sysaudit/ui/SysAuditPageView.h"

#include "SysAuditGuiTest.h"

#include "Common/TextFile.h"
#include "console/ui/WebEngineSandbox.h"
#include "platform/hosts/HostModel.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QHostAddress>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <signal.h>

namespace {

// A page as ours are made: a closed section that the "show/hide" mark opens with the page's
// toggle(), and a script of the page that leaves a mark when it runs.
const QStringList SECTION_PAGE = {
    "<!DOCTYPE html>",
    "<html><head><meta charset=\"utf-8\"><title>Accounts</title></head><body>",
    "<script type=\"text/javascript\">",
    "function toggle(id) {",
    "    var e = document.getElementById(id);",
    "    if (e) e.style.display = (e.style.display == 'none') ? 'block' : 'none';",
    "}",
    "document.documentElement.setAttribute('data-page-script', 'ran');",
    "</script>",
    "<h1>Accounts of PC1</h1>",
    "<h2>Users<br> <span class=\"toggle\" onclick=\"toggle('div1');\">show/hide (1)</span></h2>",
    "<div id=\"div1\" style=\"display: none;\"><p>alice</p></div>",
    "</body></html>",
};

class CSysAuditPageViewGuiTest : public CSysAuditGuiTest
{
protected:
    CSysAuditPageViewGuiTest()
    {
        auto* pLayout = new QVBoxLayout(&m_window);
        m_pView = CSysAuditPageView::AddTo(&m_window, pLayout, 1444);
        m_window.resize(700, 500);
        m_window.show();
    }
    // The view goes before the browser profile that its parent owns.
    ~CSysAuditPageViewGuiTest() override { delete m_pView; }

    QString WritePage(const QString& strName, const QStringList& astrLines) const
    {
        const QString strPath = QDir(Root().Path()).filePath(strName);
        EXPECT_TRUE(CTextFile(strPath).WriteLines(astrLines));
        return strPath;
    }

    void Show(const QString& strPath)
    {
        m_pView->ShowFile(strPath);
        ASSERT_TRUE(WaitForEvents([this] { return m_pView->IsPageLoaded(); }));
    }

    // Runs a script in the view's own world, which runs whether the page's scripts do or not.
    QVariant Evaluate(const QString& strScript)
    {
        auto pResult = std::make_shared<std::optional<QVariant>>();
        m_pView->page()->runJavaScript(strScript, QWebEngineScript::ApplicationWorld,
                                       [pResult](const QVariant& value) { *pResult = value; });
        EXPECT_TRUE(WaitForEvents([pResult] { return pResult->has_value(); })) << strScript.toStdString();
        return pResult->value_or(QVariant());
    }

    QString SectionDisplay() { return Evaluate("document.getElementById('div1').style.display").toString(); }

    // Clicks the "show/hide" mark with the mouse, as the user does.
    void ClickToggle()
    {
        const QJsonObject rect =
            QJsonDocument::fromJson(
                Evaluate("JSON.stringify(document.querySelector('span.toggle').getBoundingClientRect())")
                    .toString()
                    .toUtf8())
                .object();
        const QPoint centre(int(rect["x"].toDouble() + rect["width"].toDouble() / 2),
                            int(rect["y"].toDouble() + rect["height"].toDouble() / 2));
        ASSERT_NE(m_pView->focusProxy(), nullptr);
        QTest::mouseClick(m_pView->focusProxy(), Qt::LeftButton, {}, centre);
    }

    QWidget m_window;
    CSysAuditPageView* m_pView = nullptr;
};

TEST_F(CSysAuditPageViewGuiTest, WithoutTheSandboxThePageRunsNoScriptsAndItsSectionsStillOpenAndClose)
{
    if (Hosts::RunsAsSuperUser())
        EXPECT_TRUE(WebEngineSandbox::IsOff());
    const bool bScripts = !WebEngineSandbox::IsOff();
    const QWebEngineSettings* pSettings = m_pView->page()->settings();
    EXPECT_EQ(pSettings->testAttribute(QWebEngineSettings::JavascriptEnabled), bScripts);
    EXPECT_FALSE(pSettings->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
    EXPECT_FALSE(pSettings->testAttribute(QWebEngineSettings::PluginsEnabled));

    Show(WritePage("sections.html", SECTION_PAGE));
    EXPECT_EQ(Evaluate("document.documentElement.getAttribute('data-page-script')").toString(),
              bScripts ? "ran" : "");

    // The page's toggle() or, without page scripts, the view's own handler.
    EXPECT_EQ(SectionDisplay(), "none");
    const QImage closed = m_pView->grab().toImage();
    ClickToggle();
    EXPECT_TRUE(WaitForEvents([this] { return SectionDisplay() == "block"; }));
    // Drawn open as well, for the picture.
    EXPECT_TRUE(WaitForEvents([&] { return m_pView->grab().toImage() != closed; }));
    Screenshot(&m_window);
    ClickToggle();
    EXPECT_TRUE(WaitForEvents([this] { return SectionDisplay() == "none"; }));
}

TEST_F(CSysAuditPageViewGuiTest, APageFetchesNothingFromTheNetwork)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString strRemote = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
    // The server never answers: a request that got through would hold the page's load open.
    Show(WritePage("remote.html", {
                                      "<!DOCTYPE html><html><head>",
                                      "<link rel=\"stylesheet\" href=\"" + strRemote + "style.css\">",
                                      "<script src=\"" + strRemote + "script.js\"></script>",
                                      "</head><body><h1>Remote</h1>",
                                      "<img src=\"" + strRemote + "picture.png\">",
                                      "<iframe src=\"" + strRemote + "frame.html\"></iframe>",
                                      "</body></html>",
                                  }));
    ProcessPostedEvents();
    EXPECT_FALSE(server.hasPendingConnections());
}

TEST_F(CSysAuditPageViewGuiTest, AnEndedPageProcessIsReportedOnceAndThePageShownAsText)
{
    const QString strPage = WritePage("sections.html", SECTION_PAGE);
    Show(strPage);
    const qint64 nPid = m_pView->page()->renderProcessPid();
    ASSERT_GT(nPid, 0);
    ASSERT_EQ(::kill(pid_t(nPid), SIGKILL), 0);

    ASSERT_TRUE(WaitForEvents([this] { return !Prompter().Prompts().isEmpty(); }));
    ProcessPostedEvents();
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    const PromptRecord& prompt = Prompter().Prompts()[0];
    EXPECT_EQ(prompt.strText, "The embedded browser could not show the report page (the page process was "
                              "killed).\n\nThe page is shown as text in its place; \"Browser\" opens it in "
                              "the web browser.");
    EXPECT_EQ(prompt.strCaption, "Error");
    EXPECT_EQ(prompt.nType, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_FALSE(m_pView->IsPageLoaded());
    QTextBrowser* pFallback = m_pView->GetFallback();
    ASSERT_NE(pFallback, nullptr);
    EXPECT_TRUE(pFallback->isVisible());
    EXPECT_EQ(pFallback->geometry(), m_pView->rect());
    EXPECT_TRUE(pFallback->toPlainText().contains("Accounts of PC1"))
        << pFallback->toPlainText().toStdString();
    Screenshot(&m_window);

    // The next page starts a new page process and takes the browser's place again.
    Show(strPage);
    EXPECT_FALSE(pFallback->isVisible());
    EXPECT_EQ(Prompter().Prompts().size(), 1);
}

TEST_F(CSysAuditPageViewGuiTest, OnlyAPageThatCannotLoadIsReported)
{
    // Rebuilt quickly, as a burst of clicks does: each load cuts the one before short.
    const QString strPage = WritePage("sections.html", SECTION_PAGE);
    const QString strOther = WritePage("other.html", SECTION_PAGE);
    for (const QString& strPath : {strPage, strOther, strPage, strPage})
        m_pView->ShowFile(strPath);
    ASSERT_TRUE(WaitForEvents([this] { return m_pView->IsPageLoaded(); }));
    ProcessPostedEvents();
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
    EXPECT_EQ(m_pView->GetFallback(), nullptr);

    const QString strMissing = QDir(Root().Path()).filePath("gone.html");
    m_pView->ShowFile(strMissing);
    ASSERT_TRUE(WaitForEvents([this] { return !Prompter().Prompts().isEmpty(); }));
    ProcessPostedEvents();
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_TRUE(Prompter().Prompts()[0].strText.contains(strMissing))
        << Prompter().Prompts()[0].strText.toStdString();
    EXPECT_FALSE(m_pView->IsPageLoaded());
    ASSERT_NE(m_pView->GetFallback(), nullptr);
    EXPECT_EQ(m_pView->GetFallback()->toPlainText(), "The page file " + strMissing + " cannot be read.");
}

} // namespace
