// Show Differences and the event lookups of a report view loaded from a real database, on both
// drivers: the two comparison files, the diff tool that runs on them (a recording script in its
// place), the boxes when there is no tool, no file or no start, the lookup addresses as the
// desktop receives them, and when the commands are on.
#include "console/reports/ReportView.h"

#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/reports/ReportViewRecords.h"
#include "console/ui/ReportListCtrl.h"
#include "platform/odbc/Database.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Writes the folder it ran in and its arguments, one a line, to "<script>.args".
const char RECORDING_TOOL[] = "#!/bin/sh\n"
                              "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$0.args\"\n";

// Fixture for the diff and lookup commands on Syslog and Windows tables in a real database. SetUp
// points PATH at an empty folder and TearDown restores it, so only tools a test places can run.
class CReportViewDiffLookupsGuiTest : public CGuiTest,
                                      public ::testing::WithParamInterface<TestDataSources::Backend>
{
protected:
    void SetUp() override
    {
        if (GetParam() == TestDataSources::Backend::Pg && !TestDataSources::PgServerConfigured())
            GTEST_SKIP() << "No PostgreSQL test server: run through scripts/with-test-servers.sh.";
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        CClientSettings::GetInstance()->SetBool(QStringLiteral("CReportView::m_bExclude"), FALSE);
        // No default layout source, so each view's kind comes from SetPlatform in Open.
        CReportView::SetDefaultLayoutSource({});
        // The comparison files are written into the user data folder, so it has to exist.
        CAppPaths::GetInstance().CreateUserDataFolder();
        CDatabaseSettings::Get()->SetPrimaryUpdate(TRUE);
        m_strDsn = TestDataSources::Add(GetParam());
        // The test's own connection, used by AddSyslog and AddWindows.
        ASSERT_TRUE(m_db.OpenEx("DSN=" + m_strDsn + ";", CDatabase::noOdbcDialog));
        LogTables::Create(m_db);
        CDatabaseSettings::Get()->SetPrimaryDsn(m_strDsn);
        // Log lines held from earlier tests are discarded, so each CCapturedLog here sees only its
        // own.
        CCapturedLog::DiscardHeld();
        // The tools of this machine stay out of the tests.
        m_strPath = qgetenv("PATH");
        m_strEmptyFolder = Root().FilePath(QStringLiteral("no-tools"));
        QDir().mkpath(m_strEmptyFolder);
        qputenv("PATH", m_strEmptyFolder.toLocal8Bit());
    }

    void TearDown() override
    {
        // Restored only when SetUp got as far as changing PATH. A skipped Pg run leaves
        // m_strEmptyFolder empty and PATH untouched.
        if (!m_strEmptyFolder.isEmpty())
            qputenv("PATH", m_strPath);
        CDatabaseSettings* pDatabases = CDatabaseSettings::Get();
        // The primary DSN returns to its default for the tests that follow.
        pDatabases->SetPrimaryDsn(pDatabases->GetDefaultDsn(CDatabaseSettings::PRIMARY));
    }

    // Inserts one Syslog row through plain SQL. The minute is 10 plus the key, so a higher key is
    // a later row, and the key also fills the hostname (gw0<key>) and the address (10.0.0.<key>).
    // The message goes between single quotes as given, so callers pass text with no quote in it.
    void AddSyslog(int nKey, const QString& strMessage)
    {
        m_db.ExecuteSQL(
            QStringLiteral("INSERT INTO TAB_SYSLOG_001 (FLD_PRIME_KEY, FLD_READ, FLD_TIMESTAMP, "
                           "FLD_FACILITY, FLD_SEVERITY, FLD_MESSAGE, FLD_PROCESS, FLD_HOSTNAME, "
                           "FLD_RECEIVED_ADDRESS, FLD_RECEIVED_NAME, FLD_ORIGINAL) VALUES (%1, 0, "
                           "{ts '2026-01-15 11:%2:00'}, 4, 3, '%3', 'sshd', 'gw0%1', "
                           "'10.0.0.%1', 'gateway', '')")
                .arg(nKey)
                .arg(10 + nKey)
                .arg(strMessage));
    }
    // Same timing as AddSyslog. The event ID and source are as given, the computer is PC1, and the
    // text is "text <key>".
    void AddWindows(int nKey, qint32 nEventId, const QString& strSource)
    {
        m_db.ExecuteSQL(
            QStringLiteral("INSERT INTO TAB_WINDOWS_001 (FLD_PRIME_KEY, FLD_READ, "
                           "FLD_HOST_COMPUTER_NAME, FLD_TIME_GENERATED, FLD_EVENT_ID, FLD_EVENT_TYPE, "
                           "FLD_SOURCE_NAME, FLD_TEXT) VALUES (%1, 0, 'PC1', "
                           "{ts '2026-01-15 11:%2:00'}, %3, 1, '%4', 'text %1')")
                .arg(nKey)
                .arg(10 + nKey)
                .arg(nEventId)
                .arg(strSource));
    }

    // Shows the view at a fixed size, builds it, then switches to the kind, after which its rows
    // are in the list.
    void Open(CReportView& view, ReportPlatform nPlatform)
    {
        view.resize(700, 300);
        view.show();
        view.OnInitialUpdate();
        view.SetPlatform(nPlatform);
    }
    // The list row holding the key, or -1 when no item holds it.
    static int Row(CReportView& view, DWORD dwKey)
    {
        for (int i = 0; i < view.GetList()->GetItemCount(); ++i) {
            if (view.GetList()->GetItemData(i) == dwKey)
                return i;
        }
        return -1;
    }
    // Clears the selection, then selects each key's row; an empty list leaves nothing selected.
    static void Select(CReportView& view, std::initializer_list<DWORD> keys)
    {
        view.GetList()->SelectNone();
        for (const DWORD dwKey : keys)
            view.GetList()->SelectItem(Row(view, dwKey), true);
    }
    static CCommandRegistry& Commands(CReportView& view) { return view.GetRecordCommands()->Commands(); }
    // The action's enabled state is refreshed only by Update, so Update runs first.
    static bool IsEnabled(CReportView& view, quint32 nID)
    {
        Commands(view).Update(nID);
        return Commands(view).Action(nID)->isEnabled();
    }
    // As the user picks the command: only an enabled command runs.
    static void Run(CReportView& view, quint32 nID)
    {
        Commands(view).Update(nID);
        Commands(view).Action(nID)->trigger();
    }

    // A recording tool at strPath; its record is "<strPath>.args".
    static void WriteTool(const QString& strPath)
    {
        // Writes the script and gives it owner read, write and execute; without the execute bit it
        // could not be started.
        QFile file(strPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(RECORDING_TOOL);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The working folder on the first line, then one argument per line; empty when the tool never
    // ran, since only a run writes the file.
    static QStringList Recorded(const QString& strTool)
    {
        QFile file(strTool + QStringLiteral(".args"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // Empty when the file cannot be opened.
    static QByteArray Bytes(const QString& strPath)
    {
        QFile file(strPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QString TempCompanyFolder() { return CAppPaths::GetInstance().GetTempCompanyFolder(); }

    QString m_strDsn;
    CDatabase m_db;
    // PATH as it was before SetUp, for TearDown to restore.
    QByteArray m_strPath;
    // The folder PATH points to while no tool is wanted.
    QString m_strEmptyFolder;
};

TEST_P(CReportViewDiffLookupsGuiTest, TwoRowsAreWrittenInListOrderAndTheToolGetsBothFiles)
{
    AddSyslog(1, QStringLiteral("one line"));
    // A CRLF, a bare LF and a non-ASCII letter, to check how lines split and that the text is
    // written as UTF-8.
    AddSyslog(2, QStringLiteral("first\r\nsecond\nthird \u0416"));
    AddSyslog(3, QStringLiteral("not selected"));
    CReportView view;
    Open(view, PLATFORM_SYSLOG);
    ASSERT_EQ(view.GetList()->GetItemCount(), 3);
    // Newest first: key 2 is above key 1, whatever the order of the clicks.
    Select(view, {1, 2});
    const QString strTool = Root().FilePath(QStringLiteral("record diff"));
    WriteTool(strTool);
    // The setting holds the quoted tool path and one extra argument; the space in "record diff" is
    // why the path needs quotes.
    CClientSettings::GetInstance()->SetString(CReportView::DIFF_TOOL_SETTING.toString(),
                                              "\"" + strTool + "\" -u");
    // Files of an earlier comparison are replaced, one left open to everybody.
    QFile::remove(view.GetDiffFile1());
    QFile(view.GetDiffFile2()).open(QIODevice::WriteOnly);
    ASSERT_EQ(::chmod(QFile::encodeName(view.GetDiffFile2()).constData(), 0644), 0);
    CCapturedLog log;
    log.Clear();

    Run(view, CReportView::ID_SHOW_DIFFERENCES);

    // No box means the tool was started.
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
    const QString strFile1 = QDir(CAppPaths::GetInstance().GetUserDataFolder()).filePath("Diff file 1.txt");
    const QString strFile2 = QDir(CAppPaths::GetInstance().GetUserDataFolder()).filePath("Diff file 2.txt");
    EXPECT_EQ(view.GetDiffFile1(), strFile1);
    // The tool ran in the temporary company folder and got -u, then file 1, then file 2.
    EXPECT_EQ(Recorded(strTool), QStringList({TempCompanyFolder(), "-u", strFile1, strFile2}));
    EXPECT_EQ(log.Lines(),
              QList<LoggedLine>({{LOG_INFO, QStringLiteral("Starting diff tool: \"%1\" -u \"%2\" \"%3\"")
                                                .arg(strTool, strFile1, strFile2)}}));

    // Each copied column of the kind: its title, its full text indented, an empty line; an empty
    // text is one line of four blanks.
    const auto expected = [&](int nKey, const QStringList& astrMessage) {
        // The texts that the database layer makes of the row (names of numbers, dates).
        const auto cell = [&](ColumnCode nCode) {
            QString strText, strFull;
            view.GetCellText(Row(view, DWORD(nKey)), nCode, strText, strFull);
            return strFull;
        };
        // The Syslog columns in the order the view copies them. Archived, Facility and Severity
        // are read from the view's own cell text, since the database layer turns those values into
        // dates and names.
        QStringList astrLines{"From (Address):",
                              "    10.0.0." + QString::number(nKey),
                              "",
                              "From:",
                              "    gateway",
                              "",
                              "Archived:",
                              "    " + cell(0x1A),
                              "",
                              "Hostname:",
                              "    gw0" + QString::number(nKey),
                              "",
                              "Facility:",
                              "    " + cell(0x1C),
                              "",
                              "Severity:",
                              "    " + cell(0x1D),
                              "",
                              "Process:",
                              "    sshd",
                              "",
                              "Message:"};
        // Each line of the message gets the four-blank indent; key 2 shows that CRLF and LF both
        // end a line.
        for (const QString& strLine : astrMessage)
            astrLines.append("    " + strLine);
        astrLines.append("");
        // Every line ends in CRLF, the last one too, and the bytes are UTF-8.
        return (astrLines.join("\r\n") + "\r\n").toUtf8();
    };
    // File 1 holds the upper row, key 2; file 2 holds key 1.
    EXPECT_EQ(Bytes(strFile1), expected(2, {"first", "second", "third \u0416"}));
    EXPECT_EQ(Bytes(strFile2), expected(1, {"one line"}));
    // Whole records, security texts included: the user's alone.
    for (const QString& strFile : {strFile1, strFile2}) {
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(strFile).constData(), &st), 0);
        // Only the owner's read and write bits, on file 2 as well, although it was 0644 before the
        // run.
        EXPECT_EQ(st.st_mode & 07777, 0600u) << strFile.toStdString();
    }
}

// Which tool runs: the setting, else meld or kdiff3 from PATH; without any the box names the
// setting, and a tool that does not start is logged and shown.
TEST_P(CReportViewDiffLookupsGuiTest, TheToolComesFromTheSettingOrFromPathAndEveryFailureShows)
{
    AddSyslog(1, QStringLiteral("a"));
    AddSyslog(2, QStringLiteral("b"));
    CReportView view;
    Open(view, PLATFORM_SYSLOG);
    Select(view, {1, 2});
    const QString strTools = Root().FilePath(QStringLiteral("tools"));
    QDir().mkpath(strTools);
    // Three recording scripts in one folder; the one that leaves a record is the one that ran.
    for (const char* pszName : {"kdiff3", "meld", "other"})
        WriteTool(strTools + "/" + pszName);
    const QString strSetting = CReportView::DIFF_TOOL_SETTING.toString();
    const QStringList astrFiles{view.GetDiffFile1(), view.GetDiffFile2()};

    struct CASE
    {
        const char* pszWhat;
        QString strSetting;
        QString strPath;
        // The tool that ran, or none.
        const char* pszRan;
        const char* pszBox;
    };
    // The setting wins even with an empty PATH. With no setting, PATH is searched and the script
    // named meld runs although kdiff3 is there too. With nothing found, a Not Found box. A set
    // program that does not exist gives an Error box.
    const CASE cases[] = {
        {"the setting", strTools + "/other", m_strEmptyFolder, "other", nullptr},
        {"meld before kdiff3", {}, strTools, "meld", nullptr},
        {"nothing", {}, m_strEmptyFolder, nullptr, "Not Found"},
        {"a program that is not there", "/nowhere/meld --auto", strTools, nullptr, "Error"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CClientSettings::GetInstance()->SetString(strSetting, c.strSetting);
        qputenv("PATH", c.strPath.toLocal8Bit());
        // Records from the previous case are removed, so each case sees only its own run.
        for (const char* pszName : {"kdiff3", "meld", "other"})
            QFile::remove(strTools + "/" + pszName + ".args");
        CCapturedLog log;
        log.Clear();
        // The prompts so far, so only this case's box is counted.
        const qsizetype nPrompts = Prompter().Prompts().size();

        Run(view, CReportView::ID_SHOW_DIFFERENCES);

        for (const char* pszName : {"kdiff3", "meld", "other"}) {
            const QStringList astrRecorded = Recorded(strTools + "/" + pszName);
            // The script that ran got the working folder and both files, and no other script ran.
            if (c.pszRan && qstrcmp(pszName, c.pszRan) == 0)
                EXPECT_EQ(astrRecorded, QStringList({TempCompanyFolder()}) + astrFiles);
            else
                EXPECT_TRUE(astrRecorded.isEmpty()) << pszName;
        }
        if (!c.pszBox) {
            EXPECT_EQ(Prompter().Prompts().size(), nPrompts);
            continue;
        }
        ASSERT_EQ(Prompter().Prompts().size(), nPrompts + 1);
        const PromptRecord& box = Prompter().Prompts().last();
        EXPECT_EQ(box.strCaption, c.pszBox);
        // Both kinds of box show an error icon and a single OK button.
        EXPECT_EQ(box.nType, unsigned(MB_OK | MB_ICONERROR));
        // The Not Found text gives the command that sets the tool, and nothing is logged for this
        // case.
        if (qstrcmp(c.pszBox, "Not Found") == 0) {
            EXPECT_TRUE(box.strText.startsWith("Can't find a diff tool (meld or kdiff3) - set one with\n"
                                               "tarvex-reg user set '" +
                                               CClientSettings::SectionPath() +
                                               "' CReportView::DiffTool sz "))
                << box.strText.toStdString();
            EXPECT_TRUE(log.Lines().isEmpty());
            continue;
        }
        // The command as the view builds it: the setting exactly as written, then both files
        // quoted.
        const QString strCommand =
            QStringLiteral("/nowhere/meld --auto \"%1\" \"%2\"").arg(astrFiles[0], astrFiles[1]);
        EXPECT_TRUE(box.strText.startsWith("The diff tool could not be started.\n" + strCommand + "\n"))
            << box.strText.toStdString();
        const QStringList astrLog = log.Texts();
        // Four lines: the start line, then three from the program runner, the last one logged as
        // an error.
        ASSERT_EQ(astrLog.size(), 4) << astrLog.join(u'|').toStdString();
        EXPECT_EQ(astrLog[0], "Starting diff tool: " + strCommand);
        EXPECT_EQ(astrLog[1], "COutsideProgram::RunAndWait()");
        EXPECT_EQ(astrLog[2], "  Command .....: " + strCommand);
        EXPECT_TRUE(astrLog[3].startsWith("  Error .......: The program \"/nowhere/meld\""))
            << astrLog[3].toStdString();
        EXPECT_EQ(log.Lines()[3].nType, LOG_ERROR);
    }
}

// A comparison file that cannot be written is reported, and the tool does not run on what an
// earlier comparison left.
TEST_P(CReportViewDiffLookupsGuiTest, AFileThatCannotBeWrittenIsReportedAndNothingStarts)
{
    AddSyslog(1, QStringLiteral("a"));
    AddSyslog(2, QStringLiteral("b"));
    const QString strFolder = CAppPaths::GetInstance().GetUserDataFolder();
    const QString strTool = Root().FilePath(QStringLiteral("tool"));
    WriteTool(strTool);
    // A tool that would leave a record if it ran.
    CClientSettings::GetInstance()->SetString(CReportView::DIFF_TOOL_SETTING.toString(), strTool);

    struct CASE
    {
        const char* pszWhat;
        std::function<void()> block;
        std::function<void()> unblock;
        const char* pszFile;
    };
    // Each case blocks one file. A file in place of the folder stops both writes; a folder named
    // like file 2 stops only the second. block runs after Open, and unblock runs right after the
    // command.
    const CASE cases[] = {
        // The folder is a file: nothing can go into it (root included).
        {"the folder",
         [&] {
             // A plain file where the folder was: nothing can be created under it, whoever runs
             // the test.
             QDir(strFolder).removeRecursively();
             QFile(strFolder).open(QIODevice::WriteOnly);
         },
         [&] {
             QFile::remove(strFolder);
             QDir().mkpath(strFolder);
         },
         "Diff file 1.txt"},
        // The first file is written, the second is a folder.
        {"the second file", [&] { QDir(strFolder).mkdir("Diff file 2.txt"); },
         [&] { QDir(strFolder).rmdir("Diff file 2.txt"); }, "Diff file 2.txt"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CReportView view;
        Open(view, PLATFORM_SYSLOG);
        Select(view, {1, 2});
        c.block();
        CCapturedLog log;
        log.Clear();
        const qsizetype nPrompts = Prompter().Prompts().size();

        Run(view, CReportView::ID_SHOW_DIFFERENCES);
        // Unblocked before any check, so a failing ASSERT below cannot leave the next case
        // blocked.
        c.unblock();

        // The tool did not run, not even when file 1 was written and only file 2 failed.
        EXPECT_TRUE(Recorded(strTool).isEmpty());
        // Nothing logged: the failure shows only in the box.
        EXPECT_TRUE(log.Lines().isEmpty()) << log.Texts().join(u'|').toStdString();
        ASSERT_EQ(Prompter().Prompts().size(), nPrompts + 1);
        const PromptRecord& box = Prompter().Prompts().last();
        EXPECT_EQ(box.strCaption, "Error");
        EXPECT_EQ(box.nType, unsigned(MB_OK | MB_ICONERROR));
        // The box names the file that failed, in the user data folder, then the reason, and ends
        // by saying the tool was not started.
        EXPECT_TRUE(
            box.strText.startsWith("Error writing file " + QDir(strFolder).filePath(c.pszFile) + " - "))
            << box.strText.toStdString();
        EXPECT_TRUE(box.strText.endsWith("\n\nThe diff tool was not started.")) << box.strText.toStdString();
    }
}

TEST_P(CReportViewDiffLookupsGuiTest, LookupsOpenTheSitesPageWithTheLowIdAndTheSourceAsOneValue)
{
    // 0x40000404 and 0xC0000404 share the low 16 bits, 0x0404, which is 1028, the ID both
    // addresses carry.
    AddWindows(1, 0x40000404, QStringLiteral("Service Control Manager"));
    // & and # must be encoded as %26 and %23 to stay part of the source value.
    AddWindows(2, qint32(0xC0000404), QStringLiteral("a&b #c"));
    // %, = and ? in the source become %25, %3D and %3F; the small ID 7 passes through unchanged.
    AddWindows(3, 7, QStringLiteral("100% sure=yes?"));
    CReportView view;
    Open(view, PLATFORM_WINDOWS);
    const QString strEventIdSetting = QStringLiteral("CReportView::EventIdLookupSite");
    const QString strTechNetSetting = QStringLiteral("CReportView::TechNetLookupSite");

    struct CASE
    {
        DWORD dwKey;
        quint32 nID;
        // The setting of that command's site; empty: unset.
        QString strBase;
        // The address opened; empty: a box instead.
        QString strOpened;
    };
    // The query path shared by the ID_LOOKUP_TECHNET cases; only the ID and the source vary.
    const QString strTechNetQuery =
        QStringLiteral("technet/support/ee/transform.aspx?ProdName=Windows%20Operating%20System&ProdVer=5.2&"
                       "EvtID=%1&EvtSrc=%2&LCID=1033");
    // Unset settings fall back to built-in sites. The event-ID mirror, set without a trailing
    // slash, is followed by "/display.asp"; the other base ends in "/" and is followed by the
    // query path directly.
    const CASE cases[] = {
        {1,
         CReportView::ID_LOOKUP_EVENT_ID,
         {},
         "https://www.eventid.net/display.asp?eventid=1028&source=Service%20Control%20Manager"},
        {2,
         CReportView::ID_LOOKUP_EVENT_ID,
         {},
         "https://www.eventid.net/display.asp?eventid=1028&source=a%26b%20%23c"},
        {3, CReportView::ID_LOOKUP_EVENT_ID, "http://kb.example.org/mirror",
         "http://kb.example.org/mirror/display.asp?eventid=7&source=100%25%20sure%3Dyes%3F"},
        {1,
         CReportView::ID_LOOKUP_TECHNET,
         {},
         "https://www.microsoft.com/" + strTechNetQuery.arg(1028).arg("Service%20Control%20Manager")},
        {2, CReportView::ID_LOOKUP_TECHNET, "https://intranet.example/kb/",
         "https://intranet.example/kb/" + strTechNetQuery.arg(1028).arg("a%26b%20%23c")},
        // Only web addresses: not a local file, not a script, not one whose query would swallow ours.
        {1, CReportView::ID_LOOKUP_EVENT_ID, "file:///etc/", {}},
        {1, CReportView::ID_LOOKUP_TECHNET, "javascript:alert(1)//", {}},
        {1, CReportView::ID_LOOKUP_EVENT_ID, "https://kb.example.org/?q=", {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.strBase.toStdString() + " " + std::to_string(c.dwKey) + " " + std::to_string(c.nID));
        // Each lookup command reads its own setting.
        const QString strSetting =
            c.nID == CReportView::ID_LOOKUP_TECHNET ? strTechNetSetting : strEventIdSetting;
        // Written in every case, so a base from an earlier case cannot carry over.
        CClientSettings::GetInstance()->SetString(strSetting, c.strBase);
        // Exactly one row selected, the state in which the lookups are enabled.
        Select(view, {c.dwKey});
        const qsizetype nOpened = Prompter().Opened().size();
        const qsizetype nPrompts = Prompter().Prompts().size();

        Run(view, c.nID);

        // An accepted address is opened once and no box appears.
        if (!c.strOpened.isEmpty()) {
            ASSERT_EQ(Prompter().Opened().size(), nOpened + 1);
            EXPECT_EQ(Prompter().Opened().last(), c.strOpened);
            EXPECT_EQ(Prompter().Prompts().size(), nPrompts);
            continue;
        }
        EXPECT_EQ(Prompter().Opened().size(), nOpened);
        ASSERT_EQ(Prompter().Prompts().size(), nPrompts + 1);
        // A refused base opens nothing, and the error box names both the value and the setting.
        EXPECT_EQ(Prompter().Prompts().last().strText,
                  QStringLiteral("The lookup address \"%1\" (setting %2) is not an http or https address.")
                      .arg(c.strBase, strSetting));
        EXPECT_EQ(Prompter().Prompts().last().nType, unsigned(MB_OK | MB_ICONERROR));
    }
}

TEST_P(CReportViewDiffLookupsGuiTest, DiffWantsTwoRowsAndTheLookupsOneWindowsRow)
{
    for (int nKey = 1; nKey <= 3; ++nKey) {
        AddSyslog(nKey, QStringLiteral("m"));
        AddWindows(nKey, 1000 + nKey, QStringLiteral("Source"));
    }
    CReportView view;
    // Starts on Syslog; the loop switches kind only when a case needs a different one.
    Open(view, PLATFORM_SYSLOG);
    struct CASE
    {
        ReportPlatform nPlatform;
        std::initializer_list<DWORD> keys;
        bool bDiff;
        bool bLookup;
    };
    // Show Differences needs exactly two selected rows of either kind; the two lookups need
    // exactly one Windows row; with the ALL kind and nothing selected, all three are off.
    const CASE cases[] = {
        {PLATFORM_WINDOWS, {}, false, false},    {PLATFORM_WINDOWS, {1}, false, true},
        {PLATFORM_WINDOWS, {1, 3}, true, false}, {PLATFORM_WINDOWS, {1, 2, 3}, false, false},
        {PLATFORM_SYSLOG, {}, false, false},     {PLATFORM_SYSLOG, {2}, false, false},
        {PLATFORM_SYSLOG, {2, 3}, true, false},  {PLATFORM_SYSLOG, {1, 2, 3}, false, false},
        {PLATFORM_ALL, {}, false, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(GetPlatformName(c.nPlatform).toStdString() + " " + std::to_string(c.keys.size()));
        if (view.GetPlatform() != c.nPlatform)
            view.SetPlatform(c.nPlatform);
        Select(view, c.keys);
        // Checks that every key found its row before any enabled state is read.
        ASSERT_EQ(view.GetList()->GetSelectedCount(), int(c.keys.size()));
        EXPECT_EQ(IsEnabled(view, CReportView::ID_SHOW_DIFFERENCES), c.bDiff);
        EXPECT_EQ(IsEnabled(view, CReportView::ID_LOOKUP_EVENT_ID), c.bLookup);
        EXPECT_EQ(IsEnabled(view, CReportView::ID_LOOKUP_TECHNET), c.bLookup);
    }
}

TEST_P(CReportViewDiffLookupsGuiTest, TheContextMenuOffersTheDiffAndTheLookups)
{
    AddWindows(1, 0x40000404, QStringLiteral("Service Control Manager"));
    AddWindows(2, 7036, QStringLiteral("Service Control Manager"));
    CReportView view;
    Open(view, PLATFORM_WINDOWS);
    Select(view, {2});
    // The read marks follow the selection after a moment.
    ASSERT_TRUE(WaitForEvents([&] { return IsEnabled(view, CReportViewRecords::ID_MARK_READ); }));

    // The caller owns the returned menu and deletes it at the end.
    QMenu* pMenu = view.GetRecordCommands()->CreateContextMenu(&view);
    QStringList astrEnabled;
    for (QAction* pAction : pMenu->actions()) {
        if (!pAction->isSeparator() && pAction->isEnabled())
            astrEnabled.append(pAction->text());
    }
    for (const char* pszText : {"Lookup Event ID", "Lookup using Microsoft TechNet"})
        EXPECT_TRUE(astrEnabled.contains(pszText)) << pszText;
    // With one row selected, Show Differences is not among the enabled entries.
    EXPECT_FALSE(astrEnabled.contains("Show Differences (Select 2 Entries)"));
    EXPECT_EQ(Commands(view).Action(CReportView::ID_SHOW_DIFFERENCES)->statusTip(),
              "Show differences (select two entries) using the diff tool");
    // Popped up only for the screenshot, then closed and deleted.
    pMenu->popup(view.mapToGlobal(QPoint(40, 60)));
    ASSERT_TRUE(WaitForEvents([pMenu] { return pMenu->isVisible(); }));
    Screenshot(pMenu);
    pMenu->close();
    delete pMenu;
}

TARVEX_INSTANTIATE_ODBC_TEST(CReportViewDiffLookupsGuiTest);

} // namespace
