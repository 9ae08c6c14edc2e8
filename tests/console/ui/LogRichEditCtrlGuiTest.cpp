/*
 * Drives one CLogRichEditCtrl per test and reads back what it recorded: Lines() gives the plain
 * text and Pictures() the picture number of each line, one entry per line in order. The fixture
 * calls InitFormats before any line is added. The save test answers the file prompt through
 * Prompter() before calling SaveToFile, so the answer decides whether a file is written and noted.
 */
#include "console/ui/LogRichEditCtrl.h"

#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QFile>

namespace {

class CLogRichEditCtrlGuiTest : public CGuiTest
{
protected:
    CLogRichEditCtrlGuiTest() { m_log.InitFormats(); }

    CLogRichEditCtrl m_log;
};

TEST_F(CLogRichEditCtrlGuiTest, LinesKeepTheirTextAndShowThePictureOfEveryType)
{
    // LogType(42) is not one of the named types; the expected pictures show it gets the same
    // picture as LOG_INFO.
    const LogType anTypes[] = {LOG_INFO,  LOG_WARNING,  LOG_ERROR,    LOG_SEPARATOR, LOG_HIGHLIGHT,
                               LOG_SAVED, LOG_COMPUTER, LOG_REGISTRY, LOG_ALARM,     LogType(42)};
    for (LogType nType : anTypes)
        m_log.AddLine(nType, "Type %u: two     words", unsigned(nType));
    // The argument is full of % sequences. Passing it through "%s" checks that it is shown as
    // written and not read as a format.
    m_log.AddLineBold(LOG_HIGHLIGHT, "%s", QStringLiteral("100% %s %n"));

    QStringList astrExpected;
    for (LogType nType : anTypes)
        astrExpected.append(Format("Type %u: two     words", unsigned(nType)));
    astrExpected.append(QStringLiteral("100% %s %n"));
    EXPECT_EQ(m_log.Lines(), astrExpected) << "blanks are kept, a text argument is shown as written";
    // Eleven pictures in all: ten for the loop and the last for the bold line.
    EXPECT_EQ(m_log.Pictures(), QList<unsigned>({161, 181, 162, 640, 641, 642, 643, 648, 649, 161, 641}))
        << "the computer picture for computer lines, information for an unknown type";

    // The size and show are for the screenshot only; none of the checks above depend on them.
    m_log.resize(420, 260);
    m_log.show();
    Screenshot(&m_log);
}

TEST_F(CLogRichEditCtrlGuiTest, SaveWritesRichTextAndNotesItThenEraseStartsAfresh)
{
    m_log.AddLine(LOG_COMPUTER, "Polling %s", QStringLiteral("host-7"));
    m_log.AddLineBold(LOG_ERROR, "No answer");
    const QString strPath = Root().FilePath(QStringLiteral("agents.rtf"));
    // The path is queued as the answer to the save dialog, so SaveToFile writes without anyone
    // choosing a file.
    Prompter().AnswerFile(strPath);
    m_log.SaveToFile();
    QFile file(strPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.contains("Polling host-7"));
    EXPECT_TRUE(rtf.contains("\\b No answer")) << "the bold line stays bold";
    EXPECT_TRUE(rtf.contains("\\pngblip"));
    // Saving adds two lines after the two logged ones, an empty one and one naming the path, so
    // mid(2) holds exactly those.
    EXPECT_EQ(m_log.Lines().mid(2), QStringList({"", "Saved to: " + strPath}));
    EXPECT_EQ(m_log.Pictures().mid(2), QList<unsigned>({640, 642}));

    // A cancelled save writes nothing and notes nothing.
    const QStringList astrBefore = m_log.Lines();
    // nullopt is the answer of a cancelled file dialog.
    Prompter().AnswerFile(std::nullopt);
    m_log.SaveToFile();
    EXPECT_EQ(m_log.Lines(), astrBefore);

    // Erasing drops every line, then logs one line of its own with the information picture.
    m_log.OnErase();
    EXPECT_EQ(m_log.Lines(), QStringList({"Logfile erased"}));
    EXPECT_EQ(m_log.Pictures(), QList<unsigned>({161}));
}

} // namespace
