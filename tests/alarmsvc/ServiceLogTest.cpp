/*
 * Tests the CServiceLog singleton: its dated file name, its single-byte CRLF-ended lines, trace
 * filtering by level and falling back to the console when the file cannot be opened. Further tests
 * cover socket error lines, cutting long lines and keeping lines whole across threads. The fixture
 * ServiceLogFolderTest opens the log in a private folder and checks results through lstat and the
 * event log of a fresh root. It checks that links at the log's name are refused, that the file and
 * folder get narrowed modes, and that a folder writable by others and owned by another account
 * gets no file. Since the log is one shared instance, each test sets its folder before Open and
 * TearDown closes it.
 */
#include "alarmsvc/ServiceLog.h"

#include "Common/EventSource.h"
#include "Common/SocketError.h"
#include "alarmsvc/ServiceFolders.h"
#include "platform/files/SharedFiles.h"
#include "platform/net/Socket.h"

#include "tests/alarmsvc/LogCapture.h"
#include "tests/support/EventLogs.h"
#include "tests/support/FakeClock.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Log folder under the root named by an environment variable, created on each call so Open can
// write there.
QString Folder()
{
    const QString strFolder = qEnvironmentVariable("TARVEX_ROOT") + QStringLiteral("/logs");
    QDir().mkpath(strFolder);
    return strFolder;
}

} // namespace

TEST(ServiceLog, TheDatedFileGetsTimedAnsiLinesWithCrLf)
{
    CFakeClock clock(QDateTime(QDate(2026, 1, 15), QTime(9, 5, 7)));
    CServiceLog& log = CServiceLog::GetInstance();
    log.SetFolder(Folder());
    // Given a base name and an extension, the file is named base, dash, the clock's day as
    // year-month-day, then the extension.
    log.Open(false, true, false, {}, QStringLiteral("SentrovaLogfile"), QStringLiteral(".txt"));
    EXPECT_EQ(log.GetFilePath(), Folder() + QStringLiteral("/SentrovaLogfile-2026-01-15.txt"));
    EXPECT_TRUE(log.IsFileOutput());
    EXPECT_FALSE(log.IsConsoleOutput());
    // Text is written in a single-byte code page: the expected bytes hold ö as F6 and € as 80.
    log.Log("Hello %s", QStringLiteral("W\u00F6rld \u20AC"));
    // An empty message gives a line of one blank with no time prefix.
    log.Log("");
    log.Close();

    // Reopened, it appends; a service running over midnight keeps its start day's file.
    clock.AdvanceSeconds(86400);
    log.Open(false, true, false, {}, QStringLiteral("SentrovaLogfile"), QStringLiteral(".txt"));
    log.Log("Again");
    log.Close();
    QFile file(Folder() + QStringLiteral("/SentrovaLogfile-2026-01-15.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first day's file holds only the two first-run lines; 'Again', logged after the clock
    // moved a day, went to the next day's file, found below.
    EXPECT_EQ(file.readAll(), QByteArray("09:05:07> Hello W\xF6rld \x80\r\n \r\n"));
    EXPECT_TRUE(QFile::exists(Folder() + QStringLiteral("/SentrovaLogfile-2026-01-16.txt")));
}

TEST(ServiceLog, TraceLinesPassOnlyUpToTheFilterLevel)
{
    // A trace passes when its level is at most the filter level, so level 0 passes none; each
    // passing line is prefixed 'TRACE (n) : '.
    const std::pair<int, QStringList> cases[] = {
        {0, {}},
        {1, {"TRACE (1) : framework"}},
        {4, {"TRACE (1) : framework", "TRACE (4) : sockets"}},
        {9, {"TRACE (1) : framework", "TRACE (4) : sockets", "TRACE (9) : alarms 9"}},
    };
    for (const auto& [nFilter, astrExpected] : cases) {
        CLogCapture capture(nFilter);
        CServiceLog& log = CServiceLog::GetInstance();
        log.Trace(1, "framework");
        log.Trace(4, "sockets");
        log.Trace(9, "alarms %d", 9);
        EXPECT_EQ(capture.Texts(), astrExpected) << nFilter;
    }
}

TEST(ServiceLog, AFileThatCannotBeOpenedTurnsTheLogOverToTheConsole)
{
    CServiceLog& log = CServiceLog::GetInstance();
    // The folder does not exist, so the file cannot be opened and output moves to the console,
    // where lines end in a bare newline and still carry the time.
    log.SetFolder(Folder() + QStringLiteral("/missing/folder"));
    log.Open(false, true, true, QStringLiteral("log.txt"), {}, {});
    EXPECT_TRUE(log.IsConsoleOutput());
    EXPECT_FALSE(log.IsFileOutput());
    testing::internal::CaptureStdout();
    log.Log("to the console");
    const std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(QString::fromStdString(strOut).contains(
        QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d> to the console\n$"))))
        << strOut;
}

TEST(ServiceLog, SocketErrorsComeWithTheirCodeAndText)
{
    CLogCapture capture;
    // LogWsaError reads the socket error code set here and writes the message, the code and the
    // code's text as three lines.
    WSASetLastError(10061);
    CServiceLog::GetInstance().LogWsaError("connect to %s failed", "localhost");
    EXPECT_EQ(capture.Texts(), (QStringList{
                                   "WSAError : connect to localhost failed",
                                   "WSAError : Error code = 10061",
                                   "WSAError : Error text = " + CSocketError(10061).GetText(),
                               }));
}

TEST(ServiceLog, LinesAreCutAt4095CharactersAndStayWholeAcrossThreads)
{
    CLogCapture capture(1);
    CServiceLog& log = CServiceLog::GetInstance();
    log.Log("%s", QString(5000, u'x'));
    std::vector<std::thread> threads;
    for (int nThread = 0; nThread < 4; ++nThread) {
        threads.emplace_back([&log, nThread] {
            for (int i = 0; i < 200; ++i) {
                // Odd iterations trace and even ones log, so both paths run at the same time.
                if (i % 2)
                    log.Trace(1, "thread %d line %d", nThread, i);
                else
                    log.Log("thread %d line %d", nThread, i);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const QStringList astrTexts = capture.Texts();
    // One long line plus 4 threads of 200 lines gives 801. Every line after the first must match
    // the pattern whole, so no two writes were mixed within a line.
    ASSERT_EQ(astrTexts.size(), 801);
    EXPECT_EQ(astrTexts[0], QString(4095, u'x'));
    const QRegularExpression whole(QStringLiteral("^(TRACE \\(1\\) : )?thread \\d line \\d+$"));
    for (qsizetype i = 1; i < astrTexts.size(); ++i)
        EXPECT_TRUE(whole.match(astrTexts[i]).hasMatch()) << astrTexts[i].toStdString();
}

// ---- Where the log may be written ---------------------------------------------------------------

namespace {

// lstat describes a link itself rather than its target, so a planted link is seen as a link.
struct stat Stat(const QString& strPath)
{
    struct stat st = {};
    EXPECT_EQ(::lstat(QFile::encodeName(strPath).constData(), &st), 0) << strPath.toStdString();
    return st;
}

void SetMode(const QString& strPath, mode_t nMode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(strPath).constData(), nMode), 0) << strPath.toStdString();
}

// Makes a second directory entry for the same file; true when it was made.
bool HardLink(const QString& strTarget, const QString& strAt)
{
    return ::link(QFile::encodeName(strTarget).constData(), QFile::encodeName(strAt).constData()) == 0;
}

// The service's files are the admin group's where the system has it, else their owner's alone.
mode_t AdminMode(mode_t nWithGroup, mode_t nWithoutGroup)
{
    // AdminGroupId yields a group id only where such a group exists.
    return AdminGroupId() ? nWithGroup : nWithoutGroup;
}

// A log folder of its own in a fresh root, and the service's entries in that root's event log.
class ServiceLogFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The current event source is kept for TearDown, and the alarms source is set so Events
        // can pick out the service's entries.
        m_strPreviousSource = CEventSource::GetProgramSource();
        CEventSource::SetProgramSource(QString::fromUtf16(EVENT_SOURCE_ALARMS));
        AddComputerWithLogs(QStringLiteral("."), {QStringLiteral("Application")});
        m_strFolder = m_root.FilePath(QStringLiteral("logs"));
        ASSERT_TRUE(QDir().mkpath(m_strFolder));
        // The folder starts at 0755, writable by its owner alone, so it needs no putting right.
        SetMode(m_strFolder, 0755);
        m_strLog = m_strFolder + QStringLiteral("/log.txt");
    }
    void TearDown() override
    {
        // The shared log is closed so one test's file or console state does not reach the next.
        CServiceLog::GetInstance().Close();
        // Clears any account a test made the service take as its own.
        SharedFiles::SetOwnAccountForTests(std::nullopt);
        CEventSource::SetProgramSource(m_strPreviousSource);
    }

    // Opens the log as the service does, with the plain name "log.txt".
    void Open()
    {
        CServiceLog& log = CServiceLog::GetInstance();
        log.SetFolder(m_strFolder);
        log.Open(false, true, true, QStringLiteral("log.txt"), {}, {});
    }

    // The texts of the service's entries with the event id.
    QStringList Events(unsigned nEventId) const
    {
        QStringList astrTexts;
        for (const EventLogRecord& record :
             ReadEventLog(QStringLiteral("."), QStringLiteral("Application"))) {
            // Only entries of the alarms source with the asked id count; each entry's strings are
            // joined with '|' into one text.
            if (record.strSource == QString::fromUtf16(EVENT_SOURCE_ALARMS) && record.nEventId == nEventId)
                astrTexts.append(record.astrStrings.join(u'|'));
        }
        return astrTexts;
    }

    static QByteArray Content(const QString& strPath)
    {
        QFile file(strPath);
        // A file that cannot be opened reads as '(missing)', which matches no expected content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    CTempRoot m_root;
    QString m_strPreviousSource;
    QString m_strFolder;
    QString m_strLog;
};

} // namespace

TEST_F(ServiceLogFolderTest, APlantedLinkAtTheLogsNameIsNeverFollowed)
{
    const QString strVictim = m_root.FilePath(QStringLiteral("victim.txt"));
    const QString strMissing = m_root.FilePath(QStringLiteral("made-through-a-link.txt"));
    const struct
    {
        const char* pszWhat;
        std::function<bool(const QString&)> plant;
        const char* pszProblem;
    } cases[] = {
        {"a link to a file", [&](const QString& strAt) { return QFile::link(strVictim, strAt); },
         " is a link"},
        {"a link to nothing", [&](const QString& strAt) { return QFile::link(strMissing, strAt); },
         " is a link"},
        // Another name of the victim itself: only the number of its names shows it.
        {"a hard link", [&](const QString& strAt) { return HardLink(strVictim, strAt); },
         " has other names (hard links)"},
    };
    // The event log keeps entries across cases, so after the n-th case exactly n not-opened
    // entries must exist.
    qsizetype nCase = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.pszWhat);
        QFile victim(strVictim);
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly | QIODevice::Truncate));
        victim.write("untouched\n");
        victim.close();
        SetMode(strVictim, 0600);
        // Removes what the previous case planted so the new link can be made at the log's name.
        QFile::remove(m_strLog);
        ASSERT_TRUE(test.plant(m_strLog));

        testing::internal::CaptureStdout();
        Open();
        CServiceLog& log = CServiceLog::GetInstance();
        EXPECT_FALSE(log.IsFileOutput());
        EXPECT_TRUE(log.IsConsoleOutput());
        log.Log("secret recipient");
        log.Close();
        const QString strConsole = QString::fromStdString(testing::internal::GetCapturedStdout());

        // Neither the victim's content nor its mode changed, and the dangling link did not create
        // its target.
        EXPECT_EQ(Content(strVictim), "untouched\n");
        EXPECT_EQ(Stat(strVictim).st_mode & 07777, 0600u);
        EXPECT_FALSE(QFile::exists(strMissing));
        // The message names the path twice: once as the log, once as the entry found wrong,
        // followed by this case's reason.
        const QString strSaid = "The service log " + m_strLog + " is not opened: " + m_strLog +
                                QString::fromLatin1(test.pszProblem);
        EXPECT_TRUE(strConsole.contains("> " + strSaid + "\n")) << strConsole.toStdString();
        const QStringList astrEvents = Events(ServiceFolders::LOG_NOT_OPENED_EVENT_ID);
        ASSERT_EQ(astrEvents.size(), ++nCase);
        EXPECT_EQ(astrEvents.last(), strSaid);
    }
}

TEST_F(ServiceLogFolderTest, TheLogIsTheAdminGroupsToReadAndNobodyElses)
{
    // With an admin group, that group may read the log (0640); without one, only the owner may
    // (0600).
    const mode_t nLogMode = AdminMode(0640, 0600);
    // A new log, and one that an earlier version left readable by everybody.
    for (const bool bExisting : {false, true}) {
        SCOPED_TRACE(bExisting ? "existing" : "new");
        QFile::remove(m_strLog);
        if (bExisting) {
            QFile old(m_strLog);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old line\r\n");
            old.close();
            // An existing log readable by everybody must be narrowed to nLogMode, keeping its old
            // content and appending after it.
            SetMode(m_strLog, 0644);
        }
        Open();
        ASSERT_TRUE(CServiceLog::GetInstance().IsFileOutput());
        CServiceLog::GetInstance().Log("to ops@example.net");
        CServiceLog::GetInstance().Close();

        const struct stat st = Stat(m_strLog);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, nLogMode);
        if (const std::optional<gid_t> group = AdminGroupId()) {
            EXPECT_EQ(st.st_gid, *group);
        }
        EXPECT_TRUE(Content(m_strLog).startsWith(bExisting ? "old line\r\n" : ""));
        EXPECT_TRUE(Content(m_strLog).endsWith("> to ops@example.net\r\n"));
    }
    // Both opens reached the file, so no not-opened entry was written.
    EXPECT_EQ(Events(ServiceFolders::LOG_NOT_OPENED_EVENT_ID), QStringList{});
}

TEST_F(ServiceLogFolderTest, AFolderOfTheServicesOwnThatOthersMayWriteIsPutRight)
{
    // The corrected mode keeps setgid when there is an admin group, so files made in the folder
    // take the folder's group.
    const mode_t nFolderMode = AdminMode(02775, 0755);
    // The folder's group is the test's own, which is not the admin group.
    const struct
    {
        mode_t nBefore;
        bool bPutRight;
    } cases[] = {
        {0777, true}, {01777, true}, {0775, true}, {0757, true}, {0755, false}, {0700, false},
    };
    // Folders writable by group or others are put right; 0755 and 0700 already shut others out and
    // stay as they are.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.nBefore);
        // Each case has its own folder named by the mode in octal, such as logs-777, so its events
        // can be filtered by path.
        m_strFolder = m_root.FilePath(QStringLiteral("logs-%1").arg(test.nBefore, 0, 8));
        m_strLog = m_strFolder + QStringLiteral("/log.txt");
        ASSERT_TRUE(QDir().mkpath(m_strFolder));
        SetMode(m_strFolder, test.nBefore);

        Open();
        EXPECT_TRUE(CServiceLog::GetInstance().IsFileOutput());
        CServiceLog::GetInstance().Close();
        // A second open must neither change the corrected folder nor add a second put-right entry.
        Open();
        CServiceLog::GetInstance().Close();

        EXPECT_EQ(Stat(m_strFolder).st_mode & 07777, test.bPutRight ? nFolderMode : test.nBefore);
        EXPECT_TRUE(QFile::exists(m_strLog));
        // Said once, however often the log is opened.
        const QStringList astrEvents = Events(ServiceFolders::FOLDER_PUT_RIGHT_EVENT_ID).filter(m_strFolder);
        if (test.bPutRight) {
            ASSERT_EQ(astrEvents.size(), 1);
            EXPECT_TRUE(astrEvents[0].startsWith(m_strFolder + " may be written by "));
            EXPECT_TRUE(astrEvents[0].endsWith(": the service has closed it to others"));
        } else {
            EXPECT_EQ(astrEvents, QStringList{});
        }
    }
}

TEST_F(ServiceLogFolderTest, AFolderOfSomebodyElseThatOthersMayWriteGetsNoFile)
{
    // Writable by everybody, and after the change below not the service's own.
    SetMode(m_strFolder, 0777);
    // Root gives the folder to "nobody"; an ordinary user cannot, and makes the service take
    // another account for its own instead, so that the folder is not the service's either way.
    const bool bRoot = ::geteuid() == 0;
    if (bRoot)
        ASSERT_EQ(::chown(QFile::encodeName(m_strFolder).constData(), 65534, 65534), 0);
    else
        SharedFiles::SetOwnAccountForTests(::geteuid() + 1);

    // Both opens fall back to the console, yet only one refused entry is written.
    for (int i = 0; i < 2; ++i) {
        Open();
        EXPECT_FALSE(CServiceLog::GetInstance().IsFileOutput());
        EXPECT_TRUE(CServiceLog::GetInstance().IsConsoleOutput());
        CServiceLog::GetInstance().Close();
    }
    // The folder stays empty, with mode and owner untouched: the service makes nothing in a folder
    // it refuses.
    EXPECT_EQ(QDir(m_strFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList{});
    const struct stat st = Stat(m_strFolder);
    EXPECT_EQ(st.st_mode & 07777, 0777u);
    EXPECT_EQ(st.st_uid, bRoot ? 65534u : ::geteuid());

    const QStringList astrEvents = Events(ServiceFolders::FOLDER_REFUSED_EVENT_ID);
    ASSERT_EQ(astrEvents.size(), 1);
    EXPECT_TRUE(astrEvents[0].startsWith("The service writes no file in " + m_strFolder + ": " + m_strFolder +
                                         " may be written by everybody"))
        << astrEvents[0].toStdString();
    if (bRoot) {
        EXPECT_TRUE(astrEvents[0].contains("belongs to user 65534")) << astrEvents[0].toStdString();
    }
    // The refusal is the whole story: no second entry about the log itself.
    EXPECT_EQ(Events(ServiceFolders::LOG_NOT_OPENED_EVENT_ID), QStringList{});
}
