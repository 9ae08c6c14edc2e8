/*
 * Checks CDSNParameters, the store that maps data source names to their connection parameter texts
 * and keeps them in the registry value "DSN Parameters". Unprotected, that value is UTF-16LE text
 * made of one name, TAB, parameters, NUL line per entry and one further NUL at the end. Save
 * writes the set and clears the modified flag. Load replaces the entries only when the value can
 * be read and unprotected, and otherwise leaves them and keeps a read error. That read error
 * blocks saving, is carried by CopyFrom, and keeps CLogDatabase from opening the data source. A
 * separate helper program shows that another process reads the same value.
 */
#include "console/database/DSNParameters.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/LogDatabase.h"
#include "platform/crypto/ProtectedData.h"
#include "tests/support/MachineKey.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedOpener.h"
#include "tests/support/Tools.h"

#include <QFile>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class DSNParametersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test opens the product key on the registry singleton, so the later GetBinary and
        // SetBinary calls by value name go there.
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
    }

    // Lists the store through GetDSNs and GetParameters together, so a listed name whose
    // parameters cannot be fetched fails the test.
    static QMap<QString, QString> Entries(const CDSNParameters& parameters)
    {
        QMap<QString, QString> entries;
        QStringList astrDsns;
        parameters.GetDSNs(astrDsns);
        for (const QString& strDsn : std::as_const(astrDsns)) {
            QString strParameters;
            EXPECT_TRUE(parameters.GetParameters(strDsn, strParameters));
            entries.insert(strDsn, strParameters);
        }
        return entries;
    }

    // The bytes stored in the registry, unprotected.
    static QByteArray StoredPlainData()
    {
        // The value is unprotected with the flags passed here. If it is missing, an empty array is
        // passed so the remaining checks still run.
        const std::optional<QByteArray> value = CRegistry::GetInstance()->GetBinary("DSN Parameters");
        EXPECT_TRUE(value.has_value());
        QByteArray plain;
        EXPECT_TRUE(CryptUnprotectData(value.value_or(QByteArray()),
                                       CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE, plain));
        return plain;
    }
};

// Each UTF-16 code unit is written low byte first, e.g. 'A' (0x0041) gives 0x41 0x00, matching the
// stored form byte for byte.
QByteArray Utf16le(const QString& str)
{
    QByteArray bytes;
    for (const QChar ch : str) {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    return bytes;
}

TEST_F(DSNParametersTest, SavedEntriesLoadBackAndTheStoredFormIsProtectedTabbedLines)
{
    CDSNParameters saved;
    saved.SetParameters("A", "x=1");
    saved.SetParameters("B", "y=2");
    // "B" and "b" stay two entries, so names are told apart by case. The TAB in the value survives
    // because only the first TAB of a line separates name from parameters.
    saved.SetParameters("b", "lower\tcase;PWD=secret"); // differs only in case; a TAB inside
    EXPECT_TRUE(saved.IsModified());
    ASSERT_TRUE(saved.Save());
    EXPECT_FALSE(saved.IsModified());

    // The registry holds no readable trace of the texts.
    const QByteArray stored = CRegistry::GetInstance()->GetBinary("DSN Parameters").value_or(QByteArray());
    // The password text is checked in both its UTF-16 and its 8-bit form.
    EXPECT_FALSE(stored.contains(Utf16le("secret")));
    EXPECT_FALSE(stored.contains("secret"));

    EXPECT_EQ(StoredPlainData(), Utf16le(QStringLiteral("A\tx=1") + QChar(0) + "B\ty=2" + QChar(0) +
                                         "b\tlower\tcase;PWD=secret" + QChar(0) + QChar(0)));

    CDSNParameters loaded;
    // The flag is set first to show that a successful Load clears it.
    loaded.SetModified(TRUE);
    ASSERT_TRUE(loaded.Load());
    EXPECT_FALSE(loaded.IsModified());
    const QMap<QString, QString> expected{{"A", "x=1"}, {"B", "y=2"}, {"b", "lower\tcase;PWD=secret"}};
    EXPECT_EQ(Entries(loaded), expected);
}

TEST_F(DSNParametersTest, AnEmptySetIsOneNulAndLoadsEmpty)
{
    CDSNParameters saved;
    ASSERT_TRUE(saved.Save());
    // An empty set is only the closing NUL, which takes two bytes in UTF-16LE.
    EXPECT_EQ(StoredPlainData(), QByteArray(2, '\0'));

    CDSNParameters loaded;
    // After loading the empty set no entries remain, so Load replaces the entries rather than
    // merging into them.
    loaded.SetParameters("Old", "kept until loaded");
    ASSERT_TRUE(loaded.Load());
    EXPECT_TRUE(Entries(loaded).isEmpty());
}

TEST_F(DSNParametersTest, AValueThatIsMissingOrCannotBeUnprotectedLeavesTheEntries)
{
    CDSNParameters parameters;
    parameters.SetParameters("Mine", "UID=me");
    EXPECT_FALSE(parameters.Load()); // no value yet
    EXPECT_EQ(Entries(parameters), (QMap<QString, QString>{{"Mine", "UID=me"}}));

    // A value from another machine, or a damaged one.
    CDSNParameters other;
    other.SetParameters("Theirs", "UID=them");
    ASSERT_TRUE(other.Save());
    QByteArray value = CRegistry::GetInstance()->GetBinary("DSN Parameters").value();
    // Flipping one bit of the last byte damages the protected data, so unprotecting it fails and
    // Load must report failure.
    value[value.size() - 1] = char(value[value.size() - 1] ^ 0x01);
    CRegistry::GetInstance()->SetBinary("DSN Parameters", value, TRUE);
    EXPECT_FALSE(parameters.Load());
    EXPECT_EQ(Entries(parameters), (QMap<QString, QString>{{"Mine", "UID=me"}}));
}

// A stored set that the machine key no longer opens is reported by name with the reason, kept
// (a save does not replace what could not be read), and no data source opens without it.
TEST_F(DSNParametersTest, ASetThatCannotBeOpenedIsReportedKeptAndOpensNoDataSource)
{
    // The global store is the process's: it reads no value again once the test is over.
    struct CForget
    {
        // The value is deleted before the global store loads again, so the store ends up empty and
        // later tests see none of this test's entries.
        ~CForget()
        {
            CRegKey key;
            if (key.Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), KEY_ALL_ACCESS) ==
                ERROR_SUCCESS)
                key.DeleteValue(u"DSN Parameters");
            CDSNParameters::Get()->Load();
        }
    } forget;
    const QString DSN = QStringLiteral("Tarvex Unopened Logs");
    // For each way of losing the machine key, pWhat labels the failure output and pSaid is the
    // reason the read error must end with.
    for (const MACHINE_KEY_LOSS& loss : MACHINE_KEY_LOSSES) {
        SCOPED_TRACE(loss.pWhat);
        CDSNParameters saved;
        saved.SetParameters(DSN, "UID=logs;PWD=Dsn-Secret-4711");
        ASSERT_TRUE(saved.Save());
        loss.lose();
        // The stored bytes are taken after the loss, to show below that a refused Save leaves them
        // untouched.
        const QByteArray stored =
            CRegistry::GetInstance()->GetBinary("DSN Parameters").value_or(QByteArray());

        CDSNParameters parameters;
        parameters.SetParameters("Mine", "UID=me");
        EXPECT_FALSE(parameters.Load());
        const QString strError = parameters.GetReadError();
        EXPECT_TRUE(strError.startsWith(QStringLiteral("DSN Parameters "))) << strError.toStdString();
        EXPECT_TRUE(strError.endsWith(QString::fromLatin1(loss.pSaid))) << strError.toStdString();
        EXPECT_EQ(Entries(parameters), (QMap<QString, QString>{{"Mine", "UID=me"}}));
        EXPECT_FALSE(parameters.Save());
        EXPECT_EQ(CRegistry::GetInstance()->GetBinary("DSN Parameters").value_or(QByteArray()), stored);
        CDSNParameters copy;
        // CopyFrom carries the read error along with the entries.
        copy.CopyFrom(parameters);
        EXPECT_EQ(copy.GetReadError(), strError);

        // The global store is loaded again so CLogDatabase sees the read error. The opener counts
        // connection attempts, and none may happen. Connect and CheckDatabaseStructure each log
        // the same message, hence the count of 2.
        CDSNParameters::Get()->Load();
        CScriptedOpener opener(0);
        CLogDatabase database;
        EXPECT_FALSE(database.Connect(DSN));
        EXPECT_FALSE(database.CheckDatabaseStructure(DSN));
        EXPECT_EQ(opener.Opens(), 0) << opener.ConnectStrings().join(u'\n').toStdString();
        const QString SAID = QStringLiteral("ODBC DSN \"") + DSN +
                             QStringLiteral("\" not opened: the connection parameters cannot be read - ") +
                             strError;
        EXPECT_EQ(database.GetMessageLog().filter(SAID).size(), 2)
            << database.GetMessageLog().join(u'\n').toStdString();
    }
}

TEST_F(DSNParametersTest, ChangesMarkTheStoreModified)
{
    CDSNParameters parameters;
    EXPECT_FALSE(parameters.IsModified());
    // Removing a name that is not present still counts as a change.
    parameters.RemoveParameters("Nobody");
    EXPECT_TRUE(parameters.IsModified());

    // Names that the stored form could not keep apart are refused.
    EXPECT_FALSE(parameters.SetParameters("with\ttab", "x"));
    EXPECT_FALSE(parameters.SetParameters("", "x"));
    EXPECT_FALSE(parameters.SetParameters("nul", QStringLiteral("a") + QChar(0) + "b"));
    EXPECT_TRUE(Entries(parameters).isEmpty());

    CDSNParameters copy;
    copy.SetParameters("Gone", "z");
    copy.SetModified(FALSE);
    parameters.SetParameters("Kept", "k");
    // CopyFrom replaces the entries ("Gone" is dropped) and marks the copy modified even though it
    // had been cleared.
    copy.CopyFrom(parameters);
    EXPECT_EQ(Entries(copy), (QMap<QString, QString>{{"Kept", "k"}}));
    EXPECT_TRUE(copy.IsModified());
}

TEST_F(DSNParametersTest, PlainDataIsReadNeverPastItsEnd)
{
    // No final NUL, an odd byte, a line without a TAB.
    const QByteArray plain = Utf16le(QStringLiteral("NoTab") + QChar(0) + "A\tx") + QByteArray("\x01", 1);
    EXPECT_EQ(CDSNParameters::FromPlainData(plain), (QMap<QString, QString>{{"A", "x"}}));
    EXPECT_TRUE(CDSNParameters::FromPlainData({}).isEmpty());
}

TEST_F(DSNParametersTest, ThreadsShareTheStore)
{
    CDSNParameters parameters;
    std::vector<std::thread> threads;
    // Four threads each cycle through 10 names (i % 10) while other threads list and read, which
    // gives 4 × 10 = 40 distinct entries if no write is lost.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&parameters, t] {
            for (int i = 0; i < 500; ++i) {
                const QString strDsn = QStringLiteral("T%1-%2").arg(t).arg(i % 10);
                parameters.SetParameters(strDsn, QString::number(i));
                QString strParameters;
                parameters.GetParameters(strDsn, strParameters);
                QStringList astrDsns;
                parameters.GetDSNs(astrDsns);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(Entries(parameters).size(), 40);
}

TEST_F(DSNParametersTest, ASecondProcessReadsWhatTheConsoleSaved)
{
    CDSNParameters saved;
    // The helper prints each entry as name, TAB, parameters, newline. Its output shows both case
    // spellings and the TAB inside the password.
    saved.SetParameters("Tarvex Alarms", "UID=alarms;PWD=p\tw");
    saved.SetParameters("tarvex alarms", "UID=other");
    ASSERT_TRUE(saved.Save());

    const ToolResult result = RunProgram(TestHelperPath("tarvex-dsn-parameters-reader"), {});
    ASSERT_EQ(result.nExitCode, 0) << result.strErr.toStdString();
    EXPECT_EQ(result.strOut, "Tarvex Alarms\tUID=alarms;PWD=p\tw\ntarvex alarms\tUID=other\n");
}

TEST_F(DSNParametersTest, ASecondProcessWithoutTheMachineKeyReadsNothing)
{
    CDSNParameters saved;
    saved.SetParameters("X", "UID=x");
    ASSERT_TRUE(saved.Save());
    // Without the key file the helper cannot unprotect the value: it exits with 1, prints nothing
    // to standard output and explains why on standard error.
    ASSERT_TRUE(QFile::remove(ProtectedData::KeyPath()));

    const ToolResult result = RunProgram(TestHelperPath("tarvex-dsn-parameters-reader"), {});
    EXPECT_EQ(result.nExitCode, 1);
    EXPECT_EQ(result.strOut, "");
    EXPECT_TRUE(result.strErr.startsWith("DSN Parameters cannot be opened: the machine key "))
        << result.strErr.toStdString();
}

} // namespace
