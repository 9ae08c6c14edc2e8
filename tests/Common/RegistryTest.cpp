/*
 * Tests CRegistry, which opens a product key and its volatile subkey and reads and writes typed
 * values. It queues message, warning and error lines that callers take with GetMessages,
 * GetWarnings and GetErrors, or that go to the activity log once that is switched on. Each test
 * runs on fresh hives under a temporary root. The fixture opens the key as the console does and
 * clears Open's lines, so each test sees only the lines its own calls produce. Values are also
 * stored and read behind CRegistry's back through CRegKey to check what really reaches the hive.
 * Two tests run another process or hold the hive file open to show sharing across processes.
 */
#include "Common/Registry.h"

#include "Common/Win32Error.h"
#include "platform/Locations.h"
#include "platform/files/SharedFiles.h"

#include "tests/support/CapturedLog.h"
#include "tests/support/HiveFile.h"
#include "tests/support/MachineKey.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempRoot.h"
#include "tests/support/Tools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace {

const QString PRODUCT = QStringLiteral("SOFTWARE\\Tarvex AG\\Corvane");

// Gives the system text for an error code, which the registry lines put after " - ", so
// expectations follow that text whatever it is.
QString Text(DWORD nError)
{
    return CWin32Error(nError).GetText();
}

// A product key opened as the console opens it, on fresh hives, with the lines of Open taken.
class RegistryTest : public ::testing::Test
{
protected:
    // Held log lines from earlier tests are dropped first, so a later CCapturedLog sees only this
    // test's lines.
    void SetUp() override
    {
        CCapturedLog::DiscardHeld();
        m_registry.Open(CRegKey::LocalMachine(), PRODUCT, "Volatile");
        // Open reports its path as a message; taking the lines here leaves the lists empty for the
        // test.
        Take();
    }

    // Sets a value behind the store's back, as the collector service or an administrator would.
    void Store(const QString& strKey, const QString& strName, DWORD nType, const QByteArray& data)
    {
        CRegKey key;
        // ASSERT_ in a void helper only leaves the helper; the test records the failure and goes
        // on.
        ASSERT_EQ(key.Create(CRegKey::LocalMachine(), strKey, REG_OPTION_VOLATILE), ERROR_SUCCESS);
        ASSERT_EQ(key.SetValue(strName, nType, data), ERROR_SUCCESS);
    }
    void Store(const QString& strName, DWORD nType, const QByteArray& data)
    {
        Store(PRODUCT, strName, nType, data);
    }

    // Reads the raw stored type and bytes through a separate CRegKey; a missing key or value gives
    // an empty optional instead of a failure.
    std::optional<RegValue> Stored(const QString& strKey, const QString& strName)
    {
        CRegKey key;
        RegValue value;
        if (key.Open(CRegKey::LocalMachine(), strKey) != ERROR_SUCCESS ||
            key.QueryValue(strName, value) != ERROR_SUCCESS)
            return std::nullopt;
        return value;
    }

    // The pending lines, all three lists in one, each marked with its list.
    QStringList Take()
    {
        QStringList astrErrors, astrMessages, astrWarnings, astrAll;
        m_registry.GetErrors(astrErrors);
        m_registry.GetMessages(astrMessages);
        m_registry.GetWarnings(astrWarnings);
        // Messages, then warnings, then errors are listed, whatever order the lines were given in,
        // so the tests compare one list.
        for (const QString& str : astrMessages)
            astrAll.append("message: " + str);
        for (const QString& str : astrWarnings)
            astrAll.append("warning: " + str);
        for (const QString& str : astrErrors)
            astrAll.append("error: " + str);
        return astrAll;
    }

    // m_root is declared before m_registry, so it is built first and destroyed last, after the
    // registry has let go of the hives.
    CTempRoot m_root;
    CRegistry m_registry;
};

} // namespace

TEST_F(RegistryTest, ReadsGiveTheDefaultOnMissingValuesSilentlyAndReportOtherFailures)
{
    // "24" as REG_SZ is six bytes in UTF-16 with its terminator, more than a DWORD's four.
    Store("Hours", REG_SZ, RegData::FromString(u"24"));
    Store("Flag2", REG_DWORD, RegData::FromDword(2));
    Store("Flag1", REG_DWORD, RegData::FromDword(1));
    Store("Short", REG_BINARY, QByteArray("\x07", 1));
    // Five bytes: "a", "b" and a stray odd byte, with no terminator.
    Store("Unterminated", REG_SZ, QByteArray("a\0b\0c", 5));
    Store("Name", REG_SZ, RegData::FromString(u"Primary"));
    Store("Block", REG_BINARY, QByteArray("\0\1\2", 3));
    Store(PRODUCT + "\\Volatile", "Text", REG_SZ, RegData::FromString(u"running"));
    Store(PRODUCT + "\\Volatile", "Long", REG_SZ, RegData::FromString(u"12345"));

    struct Case
    {
        const char* pWhat;
        std::function<QString()> read;
        QString strExpected;
        QStringList astrLines;
    };
    CRegistry& r = m_registry;
    const auto number = [](DWORD n) { return QString::number(n); };
    const auto typed = [&](const char* pName) {
        const std::optional<RegValue> value = r.GetValue(QString::fromLatin1(pName));
        return value ? QString::number(value->nType) + u':' + QString::fromLatin1(value->data.toHex())
                     : QStringLiteral("none");
    };
    const Case cases[] = {
        {"missing number", [&] { return number(r.GetDWORD("Missing", 24)); }, "24", {}},
        {"number stored as a longer text",
         [&] { return number(r.GetDWORD("Hours", 24)); },
         "24",
         {"error: Error reading registry value Hours  - " + Text(ERROR_MORE_DATA)}},
        {"short value read as a number", [&] { return number(r.GetDWORD("Short", 24)); }, "7", {}},
        {"flag stored as 2", [&] { return number(r.GetBool("Flag2", TRUE)); }, "0", {}},
        {"flag stored as 1", [&] { return number(r.GetBool("Flag1", FALSE)); }, "1", {}},
        {"missing flag", [&] { return number(r.GetBool("Missing", TRUE)); }, "1", {}},
        {"missing text without default", [&] { return r.GetString(QStringLiteral("Missing")); }, "", {}},
        {"missing text", [&] { return r.GetString(QStringLiteral("Missing"), "dflt"); }, "dflt", {}},
        {"text", [&] { return r.GetString(QStringLiteral("Name")); }, "Primary", {}},
        {"text without terminator and of odd size",
         [&] { return r.GetString(QStringLiteral("Unterminated")); },
         "ab",
         {}},
        {"volatile text", [&] { return r.GetVolatileString("Text"); }, "running", {}},
        {"volatile number stored as a text",
         [&] { return number(r.GetVolatileDWORD("Long", 5)); },
         "5",
         {"error: Error reading volatile registry value Long  - " + Text(ERROR_MORE_DATA)}},
        {"missing volatile number", [&] { return number(r.GetVolatileDWORD("Missing", 5)); }, "5", {}},
        {"binary",
         [&] { return QString::fromLatin1(r.GetBinary(QStringLiteral("Block")).value_or("none").toHex()); },
         "000102",
         {}},
        {"missing binary",
         [&] { return QString::fromLatin1(r.GetBinary(QStringLiteral("Missing")).value_or("none")); },
         "none",
         {}},
        {"binary with its type", [&] { return typed("Block"); }, "3:000102", {}},
        {"text with its type", [&] { return typed("Hours"); }, "1:320034000000", {}},
        {"missing value with its type", [&] { return typed("Missing"); }, "none", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.read(), c.strExpected) << c.pWhat;
        // After each read the pending lines are taken, so each case's lines are checked on their
        // own.
        EXPECT_EQ(Take(), c.astrLines) << c.pWhat;
    }
}

// A secret that the machine key no longer opens is reported as the key's failure, with the reason
// its readers give, never as a registry value that could not be read.
TEST_F(RegistryTest, ASecretThatCannotBeOpenedIsReportedAsTheMachineKeysFailure)
{
    const QString NAME = QStringLiteral("COptions::SMTP_Password");
    // Each entry of MACHINE_KEY_LOSSES removes the machine key in its own way and gives the ending
    // its readers report.
    for (const MACHINE_KEY_LOSS& loss : MACHINE_KEY_LOSSES) {
        SCOPED_TRACE(loss.pWhat);
        // A fresh secret is stored each round, so every loss starts from a value the key could
        // open.
        ASSERT_TRUE(m_registry.SetString(NAME, QStringLiteral("Lost-Secret-4711"), TRUE));
        loss.lose();
        // Lines from the set are taken before the read, so only the read's error is left to check.
        Take();
        RegValue value;
        EXPECT_NE(m_registry.QueryValue(NAME, value), DWORD{ERROR_SUCCESS});
        // value.nOpenError carries the machine key's failure, and ReadErrorText builds the line
        // from it rather than from the registry result.
        const QString strSaid = CRegistry::ReadErrorText(NAME, value.nOpenError, value);
        EXPECT_TRUE(strSaid.endsWith(QString::fromLatin1(loss.pSaid))) << strSaid.toStdString();
        EXPECT_EQ(Take(), QStringList{"error: " + strSaid});
    }
}

TEST_F(RegistryTest, WritesStoreTypedValuesAndReportEachChange)
{
    struct Case
    {
        const char* pWhat;
        std::function<BOOL()> write;
        QString strKey;
        QString strName;
        DWORD nType;
        QByteArray data;
        QStringList astrLines;
    };
    CRegistry& r = m_registry;
    const QString strVolatile = PRODUCT + "\\Volatile";
    const Case cases[] = {
        {"number",
         [&] { return r.SetDWORD("Hours", 255); },
         PRODUCT,
         "Hours",
         REG_DWORD,
         RegData::FromDword(255),
         {"message: Registry value 'Hours' set to 255 (0x000000FF)"}},
        {"quiet number",
         [&] { return r.SetDWORD("Quiet", 1, TRUE); },
         PRODUCT,
         "Quiet",
         REG_DWORD,
         RegData::FromDword(1),
         {}},
        {"flag stored as given",
         [&] { return r.SetBool("Flag", 2); },
         PRODUCT,
         "Flag",
         REG_DWORD,
         RegData::FromDword(2),
         {"message: Registry value 'Flag' set to 2 (0x00000002)"}},
        {"volatile number",
         [&] { return r.SetVolatileDWORD("Count", 16); },
         strVolatile,
         "Count",
         REG_DWORD,
         RegData::FromDword(16),
         {"message: Volatile registry value 'Count' set to 16 (0x00000010)"}},
        {"text",
         [&] { return r.SetString(QStringLiteral("DSN"), "Primary"); },
         PRODUCT,
         "DSN",
         REG_SZ,
         RegData::FromString(u"Primary"),
         {"message: Registry value 'DSN' set to 'Primary'"}},
        {"volatile text",
         [&] { return r.SetVolatileString("Last", "now"); },
         strVolatile,
         "Last",
         REG_SZ,
         RegData::FromString(u"now"),
         {"message: Registry value 'Last' set to 'now'"}},
        {"binary",
         [&] { return r.SetBinary(QStringLiteral("Blob"), QByteArray("\x01\x02", 2)); },
         PRODUCT,
         "Blob",
         REG_BINARY,
         QByteArray("\x01\x02", 2),
         {"message: Registry value 'Blob' set."}},
        {"ANSI name",
         [&] { return r.SetString("Caf\xE9", "x"); },
         PRODUCT,
         QString::fromUtf16(u"Caf\u00E9"),
         REG_SZ,
         RegData::FromString(u"x"),
         {QString::fromUtf16(u"message: Registry value 'Caf\u00E9' set to 'x'")}},
        // A secret is stored, but only its name is reported.
        {"password",
         [&] { return r.SetString(QStringLiteral("SMTP Password"), "hunter2"); },
         PRODUCT,
         "SMTP Password",
         REG_SZ,
         RegData::FromString(u"hunter2"),
         {"message: Registry value 'SMTP Password' set."}},
        {"connection parameters",
         [&] { return r.SetBinary(QStringLiteral("DSN Parameters"), QByteArray("pw")); },
         PRODUCT,
         "DSN Parameters",
         REG_BINARY,
         QByteArray("pw"),
         {"message: Registry value 'DSN Parameters' set."}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.write()) << c.pWhat;
        // Each value is read back through a separate key, proving type and bytes reached the hive,
        // not just CRegistry's view.
        const std::optional<RegValue> value = Stored(c.strKey, c.strName);
        ASSERT_TRUE(value) << c.pWhat;
        EXPECT_EQ(value->nType, c.nType) << c.pWhat;
        EXPECT_EQ(value->data, c.data) << c.pWhat;
        EXPECT_EQ(Take(), c.astrLines) << c.pWhat;
    }
    // The ANSI reader finds what the ANSI writer wrote.
    EXPECT_EQ(r.GetString("caf\xC9"), "x");
}

TEST_F(RegistryTest, EveryAccessFailsWithAnInvalidHandleBeforeOpen)
{
    // A CRegistry never opened: each call fails with ERROR_INVALID_HANDLE, reads give their
    // defaults, writes give FALSE, and every call adds an error line.
    CRegistry r;
    const QString strHandle = Text(ERROR_INVALID_HANDLE);
    EXPECT_EQ(r.GetDWORD("Hours", 24), 24u);
    EXPECT_EQ(r.GetVolatileDWORD("Count", 3), 3u);
    EXPECT_EQ(r.GetString(QStringLiteral("Name"), "d"), "d");
    EXPECT_EQ(r.GetVolatileString("Name", "d"), "d");
    // A failed binary read gives no value, never something that could pass for stored data.
    EXPECT_FALSE(r.GetBinary(QStringLiteral("Blob")));
    EXPECT_FALSE(r.GetValue(QStringLiteral("Blob")));
    EXPECT_FALSE(r.SetDWORD("Hours", 255));
    EXPECT_FALSE(r.SetVolatileDWORD("Count", 1, TRUE));
    EXPECT_FALSE(r.SetString(QStringLiteral("Name"), "x", TRUE));
    EXPECT_FALSE(r.SetString(QStringLiteral("FTP Password"), "hunter2"));
    EXPECT_FALSE(r.SetBinary(QStringLiteral("Blob"), QByteArray("x")));
    QStringList astrErrors;
    r.GetErrors(astrErrors);
    // A read names its value and a write also gives the value, its number in hex without 0x.
    // Secret and binary writes leave the value out.
    EXPECT_EQ(astrErrors, (QStringList{
                              "Error reading registry value Hours  - " + strHandle,
                              "Error reading volatile registry value Count  - " + strHandle,
                              "Error reading registry value Name  - " + strHandle,
                              "Error reading registry value Name  - " + strHandle,
                              "Error reading registry value Blob  - " + strHandle,
                              "Error reading registry value Blob  - " + strHandle,
                              "Error setting registry value Hours to 255 (000000FF) - " + strHandle,
                              "Error setting volatile registry value Count to 1 (00000001) - " + strHandle,
                              "Error setting registry value Name to x - " + strHandle,
                              "Error setting registry value FTP Password - " + strHandle,
                              "Error setting registry value Blob - " + strHandle,
                          }));
}

TEST_F(RegistryTest, OpenCreatesTheLowerKeysAndTheVolatileSubkey)
{
    const QString strAlarms = QStringLiteral("SOFTWARE\\Tarvex AG\\Alarms");
    CRegistry r;
    r.Open(CRegKey::LocalMachine(), strAlarms, "Volatile");
    QStringList astrMessages;
    r.GetMessages(astrMessages);
    // Open's single message shows the full path under HKEY_LOCAL_MACHINE.
    EXPECT_EQ(astrMessages,
              QStringList{"Registry path set to HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvex AG\\Alarms"});
    EXPECT_EQ(r.GetOpenError(), DWORD{ERROR_SUCCESS});

    // The volatile subkey lives in the volatile hive, the key itself in the machine hive.
    CRegKey key;
    EXPECT_EQ(key.Open(CRegKey::HiveRoot(RegHive::Machine), strAlarms), ERROR_SUCCESS);
    EXPECT_EQ(key.Open(CRegKey::HiveRoot(RegHive::Volatile), strAlarms + "\\Volatile"), ERROR_SUCCESS);
    // The volatile subkey does not appear in the machine hive, so the two hives hold different
    // parts of one path.
    EXPECT_EQ(key.Open(CRegKey::HiveRoot(RegHive::Machine), strAlarms + "\\Volatile"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, AVolatileSubkeyThatExistsAsAnOrdinaryKeyIsUsedAsItIs)
{
    const QString strKey = QStringLiteral("SOFTWARE\\Other");
    CRegKey ordinary;
    // The subkey already exists in the machine hive as an ordinary key before Open runs.
    ASSERT_EQ(ordinary.Create(CRegKey::LocalMachine(), strKey + "\\Volatile"), ERROR_SUCCESS);
    CRegistry r;
    r.Open(CRegKey::LocalMachine(), strKey, "Volatile");
    ASSERT_TRUE(r.SetVolatileDWORD("Count", 4));
    RegValue value;
    // The volatile write lands in that ordinary key, which Open used instead of making a new one.
    EXPECT_EQ(ordinary.QueryValue(u"Count", value), ERROR_SUCCESS);
}

// The volatile subkey that Open could not make, below a main key that it opened: its reads give
// their defaults without a line each as well, and the main key works.
TEST_F(RegistryTest, AVolatileSubkeyThatCouldNotBeMadeIsToldOnceAndReadsGiveTheirDefaults)
{
    const QString strVolatile = Hive::Path(RegHive::Volatile);
    ASSERT_TRUE(QFile::exists(strVolatile));
    // Open hives are closed so that Open has to open the file again; a file already open is not
    // affected by a later chmod.
    CRegKey::CloseThreadHives();
    // Mode 0 refuses every access to the volatile hive file, while the machine hive stays usable.
    ASSERT_EQ(::chmod(QFile::encodeName(strVolatile).constData(), 0), 0);
    CRegistry r;
    r.Open(CRegKey::LocalMachine(), PRODUCT, "Volatile");
    QStringList astrErrors;
    r.GetErrors(astrErrors);
    // One line tells the failure and a second tells its cause; nothing more follows for the reads
    // below.
    ASSERT_EQ(astrErrors.size(), 2) << astrErrors.join(u'\n').toStdString();
    EXPECT_TRUE(astrErrors[0].startsWith("Error initialising volatile registry path to "))
        << astrErrors[0].toStdString();
    EXPECT_TRUE(astrErrors[1].startsWith("You may not ")) << astrErrors[1].toStdString();
    // Repeated volatile reads give their defaults and add no line each time.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.GetVolatileDWORD("ServiceMessageCount", 3), 3u);
        EXPECT_EQ(r.GetVolatileString("ServiceLastMessage", "d"), "d");
    }
    // The main key still works, and this quiet write adds no line, so the error list below stays
    // empty.
    EXPECT_TRUE(r.SetDWORD("Hours", 5, TRUE));
    EXPECT_EQ(r.GetDWORD("Hours", 24), 5u);
    r.GetErrors(astrErrors);
    EXPECT_EQ(astrErrors, QStringList());
}

// A key that Open could not open stays shut: its failure is told once, by Open; reads give their
// defaults without a line each (the console's timers read several values a second), and a write
// says why the key is shut.
TEST_F(RegistryTest, OpenFailuresAreToldOnceAndReadsGiveTheirDefaultsSilently)
{
    struct Case
    {
        const char* pWhat;
        std::function<void()> prepare;
        QString strPath;
        DWORD nError;
        QString strCause; // the line that says which file keeps the account out, and what to do
    };
    const QString strMachine = Hive::Path(RegHive::Machine);
    // The advice names the machine hive file and a chmod that grants access; the group is included
    // only when an admin group exists.
    const QString strAllow = QStringLiteral(": its permission bits refuse that to everybody, root too (an "
                                            "administrator allows it with chmod %1 '%2'*).")
                                 .arg(AdminGroupId() ? "ug+rw" : "u+rw", strMachine);
    const Case cases[] = {
        {"first component missing", [] {}, "NOPE\\Tarvex AG", ERROR_FILE_NOT_FOUND, {}},
        // The machine hive may only be written by the admin group; here nobody may.
        {"no write access", [&] { ::chmod(QFile::encodeName(strMachine).constData(), 0444); }, PRODUCT,
         ERROR_ACCESS_DENIED, "You may not change the machine settings in " + strMachine + strAllow},
        {"no read access", [&] { ::chmod(QFile::encodeName(strMachine).constData(), 0); }, PRODUCT,
         ERROR_ACCESS_DENIED, "You may not read the machine settings in " + strMachine + strAllow},
    };
    for (const Case& c : cases) {
        // Each case changes the hive's mode before a fresh CRegistry opens it; the cases run in
        // order on the same file.
        c.prepare();
        CRegistry r;
        r.Open(CRegKey::LocalMachine(), c.strPath, "Volatile");
        QStringList astrErrors, astrMessages;
        r.GetErrors(astrErrors);
        r.GetMessages(astrMessages);
        // Open gives one line with the path and the error's text, and a second with the cause
        // where one is known.
        QStringList astrExpected{"Error initialising registry path to " + c.strPath + "  - " +
                                 Text(c.nError)};
        if (!c.strCause.isEmpty())
            astrExpected.append(c.strCause);
        EXPECT_EQ(astrErrors, astrExpected) << c.pWhat;
        EXPECT_EQ(r.GetOpenError(), c.nError) << c.pWhat;
        // GetOpenProblem gives the cause line when there is one, else the error text without its
        // surrounding white space.
        EXPECT_EQ(r.GetOpenProblem(), c.strCause.isEmpty() ? Text(c.nError).trimmed() : c.strCause)
            << c.pWhat;
        EXPECT_TRUE(astrMessages.isEmpty()) << c.pWhat;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r.GetDWORD("Hours", 24), 24u) << c.pWhat;
            EXPECT_EQ(r.GetVolatileDWORD("Count", 3), 3u) << c.pWhat;
            EXPECT_EQ(r.GetString(QStringLiteral("Name"), "d"), "d") << c.pWhat;
            EXPECT_EQ(r.GetVolatileString("Name", "d"), "d") << c.pWhat;
            EXPECT_FALSE(r.GetBinary(QStringLiteral("Blob"))) << c.pWhat;
        }
        r.GetErrors(astrErrors);
        EXPECT_EQ(astrErrors, QStringList()) << c.pWhat;
        // A write on the shut key fails, and its line carries the error Open met, not an invalid
        // handle.
        EXPECT_FALSE(r.SetDWORD("Hours", 255)) << c.pWhat;
        r.GetErrors(astrErrors);
        EXPECT_EQ(astrErrors,
                  QStringList{"Error setting registry value Hours to 255 (000000FF) - " + Text(c.nError)})
            << c.pWhat;
    }
}

TEST_F(RegistryTest, PendingLinesComeOutInOrderOnce)
{
    // The same warning given twice is kept once; "Older" is a different text, so it stays.
    m_registry.ReportWarning("Value %s is obsolete", QStringLiteral("Old"));
    m_registry.SetDWORD("A", 1);
    m_registry.ReportWarning("Value %s is obsolete", QStringLiteral("Old"));
    m_registry.ReportError("first %d", 1);
    m_registry.SetDWORD("B", 2);
    m_registry.ReportWarning("Value %s is obsolete", QStringLiteral("Older"));
    m_registry.ReportError("second %d", 2);

    EXPECT_EQ(Take(), (QStringList{
                          "message: Registry value 'A' set to 1 (0x00000001)",
                          "message: Registry value 'B' set to 2 (0x00000002)",
                          "warning: Value Old is obsolete",
                          "warning: Value Older is obsolete",
                          "error: first 1",
                          "error: second 2",
                      }));
    // Taking the lines empties the lists, so nothing comes out a second time.
    EXPECT_TRUE(Take().isEmpty());
}

TEST_F(RegistryTest, RegistryLinesReachTheActivityLogInOrder)
{
    m_registry.SetDWORD("Before", 1);
    m_registry.ReportWarning("careful");
    m_registry.ReportError("broken");
    m_registry.SetDWORD("Before2", 2);

    // The start-up: the main frame shows what is pending, then every line goes straight on.
    m_registry.ShowPendingInActivityLog(TRUE);
    m_registry.SetDWORD("After", 3);
    // A warning already given is dropped, even though it was given before the log was switched on.
    m_registry.ReportWarning("careful"); // given before: dropped
    m_registry.ReportWarning("again");
    m_registry.GetDWORD("Missing", 0); // silent

    // "Registry updates" switched off: errors still go to the log, messages to the list.
    m_registry.SetLogMessages(FALSE);
    m_registry.SetDWORD("Unlogged", 4);
    m_registry.ReportError("late");

    // A log created only now still receives the held lines first, in their order.
    CCapturedLog log; // the logfile window opens: the held lines come first, in order
    EXPECT_EQ(log.Lines(), (QList<LoggedLine>{
                               {LOG_REGISTRY, "Registry value 'Before' set to 1 (0x00000001)"},
                               {LOG_REGISTRY, "Registry value 'Before2' set to 2 (0x00000002)"},
                               {LOG_REGISTRY, "Warning: careful"},
                               {LOG_ERROR, "broken"},
                               {LOG_REGISTRY, "Registry value 'After' set to 3 (0x00000003)"},
                               {LOG_REGISTRY, "Warning: again"},
                               {LOG_ERROR, "late"},
                           }));
    EXPECT_EQ(Take(), QStringList{"message: Registry value 'Unlogged' set to 4 (0x00000004)"});
}

TEST_F(RegistryTest, SecretsNeverReachALine)
{
    CCapturedLog log;
    m_registry.ShowPendingInActivityLog(TRUE);
    m_registry.SetString(QStringLiteral("Mail Password"), "s3cret");
    m_registry.SetBinary(QStringLiteral("DSN Parameters"), QByteArray("s3cret"));
    // Both writes are logged, one line each, but neither line holds the secret, which the read
    // below shows was stored.
    ASSERT_EQ(log.Lines().size(), 2);
    for (const QString& strLine : log.Texts())
        EXPECT_FALSE(strLine.contains("s3cret")) << strLine.toStdString();
    EXPECT_EQ(m_registry.GetString(QStringLiteral("Mail Password")), "s3cret");
}

TEST_F(RegistryTest, ASecretSetWhileAnotherProcessReadsTheHiveIsSetAtOnceNeverInPlainAndTheCopiesNoted)
{
    // The console's and the service's secrets come as texts and as binary blocks.
    struct Case
    {
        const char* pName;
        std::function<BOOL(CRegistry&, const QString&)> set;
        std::function<QString(CRegistry&)> get;
    };
    const Case cases[] = {
        {"Mail Password", [](CRegistry& r, const QString& str) { return r.SetString("Mail Password", str); },
         [](CRegistry& r) { return r.GetString("Mail Password"); }},
        {"DSN Parameters",
         [](CRegistry& r, const QString& str) { return r.SetBinary("DSN Parameters", str.toUtf8()); },
         [](CRegistry& r) {
             return QString::fromUtf8(r.GetBinary("DSN Parameters").value_or(QByteArray()));
         }},
    };
    const QString strHive = Hive::Path(RegHive::Machine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        const QString strEarlier = QStringLiteral("Earlier-%1-4711").arg(c.pName);
        const QString strSecret = QStringLiteral("Later-%1-4711").arg(c.pName);
        ASSERT_TRUE(c.set(m_registry, strEarlier));
        // The lines from the first set are taken so the warning counted later belongs to the
        // second.
        Take();
        {
            // While this holder reads the hive file as another process would, the set below must
            // not wait for it.
            CHiveReadHolder reader(strHive);
            ASSERT_TRUE(reader.IsHolding());
            QElapsedTimer timer;
            timer.start();
            EXPECT_TRUE(c.set(m_registry, strSecret));
            // A set that waited for the reader would take the whole busy time-out.
            EXPECT_LT(timer.elapsed(), SharedFiles::STORE_BUSY_TIMEOUT_MS);
            EXPECT_EQ(c.get(m_registry), strSecret);
            const QStringList astrLines = Take();
            // The set warns once that older copies of the value stay in the hive's log.
            EXPECT_EQ(astrLines
                          .filter("warning: Registry value " + QString::fromLatin1(c.pName) +
                                  " was set, but older copies of it stay in the hive's log")
                          .size(),
                      1)
                << astrLines.join(u'\n').toStdString();
            for (const QString& str : {strEarlier, strSecret}) {
                // PlainForms gives the encodings a secret could appear in; no file of the hive may
                // hold any of them, for the earlier or the later secret.
                for (const QByteArray& plain : PlainForms(str))
                    EXPECT_EQ(HiveFilesHolding(strHive, plain).join(u' '), QString()) << str.toStdString();
            }
        }
    }
}

TEST_F(RegistryTest, TheCollectorsVolatileValuesReachTheConsoleUntilTheRuntimeFolderIsWiped)
{
    // The collector service, another process, writes its counters into the volatile subkey.
    const QString strVolatile = PRODUCT + "\\Volatile";
    // Another process, the command-line registry tool, writes the collector's counters into the
    // volatile subkey.
    ASSERT_EQ(RunTool("tarvex-reg", {"volatile", "set", strVolatile, "ServiceMessageCount", "dword", "1234"})
                  .nExitCode,
              0);
    ASSERT_EQ(RunTool("tarvex-reg", {"volatile", "set", strVolatile, "ServiceLastMessage", "sz", "12:00:01"})
                  .nExitCode,
              0);
    EXPECT_EQ(m_registry.GetVolatileDWORD("ServiceMessageCount", 0), 1234u);
    EXPECT_EQ(m_registry.GetVolatileString("ServiceLastMessage"), "12:00:01");

    // Removing the runtime folder takes the volatile hive with it, as a reboot would.
    ASSERT_TRUE(QDir(Locations::RuntimeRoot()).removeRecursively()); // as at a reboot
    // Both reads give their defaults and report ERROR_KEY_DELETED, since the subkey CRegistry had
    // open is gone.
    EXPECT_EQ(m_registry.GetVolatileDWORD("ServiceMessageCount", 0), 0u);
    EXPECT_EQ(m_registry.GetVolatileString("ServiceLastMessage"), "");
    // The subkey went with the folder; the console notes it and goes on with defaults.
    EXPECT_EQ(
        Take(),
        (QStringList{
            "error: Error reading volatile registry value ServiceMessageCount  - " + Text(ERROR_KEY_DELETED),
            "error: Error reading registry value ServiceLastMessage  - " + Text(ERROR_KEY_DELETED),
        }));
    // The tool lists nothing under the volatile root, which confirms the subkey is really gone.
    const ToolResult list = RunTool("tarvex-reg", {"volatile", "list", ""});
    EXPECT_EQ(list.nExitCode, 0);
    EXPECT_EQ(list.strOut, "");
}
