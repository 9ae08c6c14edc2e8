// Opening with the desktop through the console's prompter, with a stand-in xdg-open on PATH: a
// real program, run as a user's run runs it.
#include "console/ui/DesktopOpener.h"

#include "console/ui/WidgetPrompter.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Puts a temporary folder first on PATH, so a script written there under the opener's name is
// found before any other program with that name. TearDown restores the previous PATH.
class CDesktopOpenerGuiTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previousPath = qgetenv("PATH");
        // The old PATH follows after the colon, so the script can still find the utilities it
        // calls, such as dirname and sleep.
        qputenv("PATH", m_dir.path().toLocal8Bit() + ":" + m_previousPath);
    }
    void TearDown() override
    {
        // An opener that a failed test left waiting ends now.
        QFile(m_dir.filePath(QStringLiteral("release"))).open(QIODevice::WriteOnly);
        // Waiting until no opener is running keeps any process from outliving the folder and the
        // PATH it uses.
        WaitForEvents([] { return CDesktopOpener::Running() == 0; });
        qputenv("PATH", m_previousPath);
    }

    // The stand-in: writes what it was given to "opened.txt" beside it, then runs strBody.
    void WriteOpener(const QByteArray& strBody)
    {
        QFile script(m_dir.filePath(QString::fromUtf16(CDesktopOpener::OPENER)));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Each argument is printed on its own line into opened.txt, found through dirname of $0,
        // so Opened() can compare what was passed. After that, strBody decides the output and the
        // exit.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/opened.txt\"\n" + strBody +
                     "\n");
        script.close();
        // The owner execute bit is needed for the script to start as a program.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString Opened() const
    {
        QFile file(m_dir.filePath(QStringLiteral("opened.txt")));
        // A missing file gives an empty string, which the long-running test polls to see that the
        // script has started. Trimming drops printf's final line feed.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }

    QTemporaryDir m_dir;
    QByteArray m_previousPath;
    CCapturedLog m_log;
};

} // namespace

TEST_F(CDesktopOpenerGuiTest, AnOpenerThatFailsIsToldInAnErrorBoxAndTheLogfile)
{
    const QString strGuide = QStringLiteral("/usr/share/tarvex/User Guide.pdf");
    // In the browser case eight lines go to standard error, and only the last six, from warning 3
    // on, reach the reason. The killed case reports a crash instead of an exit code. A zero exit
    // reports nothing, even with output on standard error.
    const struct
    {
        const char* pName;
        QByteArray strBody;
        QString strReason; // empty: opened, nothing told
    } CASES[] = {
        {"no method", "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3",
         "xdg-open: no method available for opening '" + strGuide + "'\nxdg-open ended with exit code 3."},
        // A browser as root: its warnings first, the reason last; what came before is cut.
        {"browser as root",
         "for i in 1 2 3 4 5 6 7; do echo \"warning $i\" >&2; done\n"
         "echo 'Running as root without --no-sandbox is not supported.' >&2\nexit 4",
         "warning 3\nwarning 4\nwarning 5\nwarning 6\nwarning 7\n"
         "Running as root without --no-sandbox is not supported.\nxdg-open ended with exit code 4."},
        {"killed", "kill -KILL $$", "xdg-open ended abnormally: Process crashed"},
        {"opened", "echo 'a warning of the viewer' >&2\nexit 0", {}},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.pName);
        WriteOpener(c.strBody);
        // Each case pre-answers the box with IDOK and notes how many boxes came before, so only
        // this case's box is counted.
        Prompter().Answer(IDOK);
        // The log is cleared for each case, which must then produce exactly one error line or
        // none.
        m_log.Clear();
        const qsizetype nBoxes = Prompter().Prompts().size();

        CWidgetPrompter prompter;
        // OpenWithDesktop returns true once the opener starts; a failure is only reported later,
        // from the event loop.
        ASSERT_TRUE(prompter.OpenWithDesktop(strGuide));
        ASSERT_TRUE(WaitForEvents([] { return CDesktopOpener::Running() == 0; }));
        EXPECT_EQ(Opened(), strGuide);
        if (c.strReason.isEmpty()) {
            EXPECT_EQ(Prompter().Prompts().size(), nBoxes);
            EXPECT_TRUE(m_log.Lines().isEmpty()) << qPrintable(m_log.Texts().join(u'\n'));
            continue;
        }
        ASSERT_EQ(Prompter().Prompts().size(), nBoxes + 1);
        const PromptRecord& box = Prompter().Prompts().last();
        // The box puts a line holding one space between the heading and the reason. The log line
        // below carries the same reason with each line feed turned into a space.
        EXPECT_EQ(box.strText, "Error opening \"" + strGuide + "\" -\n \n" + c.strReason);
        EXPECT_EQ(box.strCaption, "Error");
        EXPECT_EQ(box.nType, MB_OK | MB_ICONERROR);
        ASSERT_EQ(m_log.Lines().size(), 1);
        EXPECT_EQ(m_log.Lines()[0].nType, LOG_ERROR);
        EXPECT_EQ(m_log.Lines()[0].strText,
                  "Error opening \"" + strGuide + "\" - " + QString(c.strReason).replace(u'\n', u' '));
    }
}

TEST_F(CDesktopOpenerGuiTest, TheConsoleGoesOnWhileTheOpenerRuns)
{
    // As xdg-open without a desktop session runs the viewer until it is closed, and then says
    // how it went.
    WriteOpener("i=0\nwhile [ ! -e \"$(dirname \"$0\")/release\" ] && [ $i -lt 1200 ]; do sleep 0.05; "
                "i=$((i+1)); done\necho 'the viewer failed' >&2\nexit 4");
    // A page with a space and a non-ASCII letter: the opener receives it percent-encoded as UTF-8
    // (ä becomes %C3%A4), while the error box shows it as given.
    const QString strPage = QStringLiteral("https://example.org/a page?x=1&y=ä");

    CWidgetPrompter prompter;
    ASSERT_TRUE(prompter.OpenWithDesktop(strPage));
    // A count of 1 right after the call shows that OpenWithDesktop returns without waiting for the
    // opener to end.
    EXPECT_EQ(CDesktopOpener::Running(), 1);
    ASSERT_TRUE(WaitForEvents([&] { return !Opened().isEmpty(); }));
    EXPECT_EQ(Opened(), "https://example.org/a%20page?x=1&y=%C3%A4");
    EXPECT_TRUE(Prompter().Prompts().isEmpty());

    // The release file ends the script's wait, which otherwise gives up after 1200 rounds of 0.05
    // s, about 60 s. The script then writes to standard error and exits with 4, so the box
    // appears.
    QFile(m_dir.filePath(QStringLiteral("release"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(WaitForEvents([&] { return !Prompter().Prompts().isEmpty(); }));
    EXPECT_EQ(Prompter().Prompts()[0].strText,
              "Error opening \"" + strPage + "\" -\n \nthe viewer failed\nxdg-open ended with exit code 4.");
    EXPECT_EQ(CDesktopOpener::Running(), 0);
}
