/*
 * Runs the tarvex-reg tool as a child process and checks it against this process's CRegKey and
 * protected-data classes, in both directions, with a fresh CTempRoot for each test. The tests
 * cover how each value type is printed, every hive name, exact error output, and the refusals
 * given when the hive file or an account's rights block access. They also cover writes racing
 * between processes and threads, and secrets passed on standard input. The tests that need another
 * account either skip without root or, through RunToolAsOtherAccount, open the temporary folders
 * and the hive's group so that a child dropped to user 65534 reaches the hive but not the machine
 * key.
 */
#include "platform/Locations.h"
#include "platform/crypto/ProtectedData.h"
#include "platform/files/SharedFiles.h"
#include "platform/registry/RegKey.h"

#include "tests/support/MachineKey.h"
#include "tests/support/TempRoot.h"
#include "tests/support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <memory>
#include <thread>
#include <vector>

namespace {

// The key path most tests write under; tool arguments may spell it in other case, as the lowercase
// lookups below show.
const QString PRODUCT = QStringLiteral("SOFTWARE\\Tarvex AG\\Corvane");

ToolResult Reg(const QStringList& astrArgs)
{
    // Runs as the current account; RunToolAsOtherAccount is the variant with a dropped identity.
    return RunTool("tarvex-reg", astrArgs);
}

// tarvex-reg run by "nobody" (65534), let into the machine hive as an administrator lets an account
// in (the hive's group, read only) but not to the machine key, as when the key was made before the
// admin group existed. The test's temporary folders on the way to the root (the environment's own
// among them) are opened to others.
ToolResult RunToolAsOtherAccount(const CTempRoot& root, const QStringList& astrArgs)
{
    // Walks from the test root up toward "/", adding read and search for others (0005) to each
    // folder. It stops at the first folder it cannot stat, that another account owns, or that has
    // the sticky bit set, and leaves that folder and everything above it unchanged.
    for (QDir folder(root.Path()); !folder.isRoot(); folder.cdUp()) {
        struct stat st = {};
        const QByteArray path = QFile::encodeName(folder.absolutePath());
        if (::stat(path.constData(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & S_ISVTX) != 0)
            break;
        EXPECT_EQ(::chmod(path.constData(), (st.st_mode & 07777) | 0005), 0) << path.constData();
    }
    // The hive's folder, the hive file and its "-wal" and "-shm" companions are each handed to
    // group 65534 with group read, plus group search (0050) for the folder. That group matches the
    // one the child takes below.
    const QString strHive = Hive::Path(RegHive::Machine);
    for (const QString& strFile :
         {QFileInfo(strHive).absolutePath(), strHive, strHive + "-wal", strHive + "-shm"}) {
        const QByteArray path = QFile::encodeName(strFile);
        struct stat st = {};
        if (::stat(path.constData(), &st) != 0) {
            ADD_FAILURE() << "no " << path.constData();
            continue;
        }
        // An owner of -1 leaves the owner unchanged, so only the group is set.
        EXPECT_EQ(::chown(path.constData(), static_cast<uid_t>(-1), 65534), 0) << path.constData();
        EXPECT_EQ(::chmod(path.constData(), (st.st_mode & 07777) | (S_ISDIR(st.st_mode) ? 0050 : 0040)), 0)
            << path.constData();
    }
    QProcess process;
    // Runs in the child between fork and exec. Supplementary groups and the group are dropped
    // before the user, because after setuid the process may no longer change its groups. Any
    // failure exits with 125 before the tool starts.
    process.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(125);
    });
    process.start(ToolPath("tarvex-reg"), astrArgs);
    ToolResult result;
    // On a timeout or an abnormal end the ToolResult is returned without an exit code or output
    // from the child.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.nExitCode = process.exitCode();
    result.strOut = QString::fromUtf8(process.readAllStandardOutput());
    result.strErr = QString::fromUtf8(process.readAllStandardError());
    return result;
}

class TarvexRegTest : public ::testing::Test
{
protected:
    CTempRoot m_root;
};

} // namespace

TEST_F(TarvexRegTest, ASecondProcessReadsWhatTheFirstWrote)
{
    CRegKey key;
    // Create makes the product key and the keys above it in the machine hive, as listing the
    // parent below shows.
    ASSERT_EQ(key.Create(CRegKey::LocalMachine(), PRODUCT), ERROR_SUCCESS);
    struct Case
    {
        const char* pName;
        DWORD nType;
        QByteArray data;
        const char* pPrinted;
    };
    // Each case writes a value in this process and reads it back through the tool. A dword prints
    // in decimal, strings print as text with non-ASCII letters kept, binary prints as lowercase
    // hex and a multi-string prints joined with "|". A one-byte REG_DWORD is too short to be a
    // dword and prints as hex.
    const Case cases[] = {
        {"Hours", REG_DWORD, RegData::FromDword(4294967295u), "4294967295"},
        {"Name", REG_SZ, RegData::FromString(u"Gr\u00FC\u00DFe"), "Gr\u00FC\u00DFe"},
        {"Path", REG_EXPAND_SZ, RegData::FromString(u"%TEMP%"), "%TEMP%"},
        {"Block", REG_BINARY, QByteArray("\x00\xAB", 2), "00ab"},
        {"List", REG_MULTI_SZ, RegData::FromMultiString({"a", "b c"}), "a|b c"},
        {"Short", REG_DWORD, QByteArray("\x01", 1), "01"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(key.SetValue(QString::fromLatin1(c.pName), c.nType, c.data), ERROR_SUCCESS);
        // The name is lowercased to check that the tool finds value names without regard to case.
        const ToolResult result = Reg({"machine", "get", PRODUCT, QString::fromLatin1(c.pName).toLower()});
        EXPECT_EQ(result.nExitCode, 0) << c.pName << " " << result.strErr.toStdString();
        EXPECT_EQ(result.strOut, QString::fromUtf8(c.pPrinted) + "\n") << c.pName;
    }
    const ToolResult list = Reg({"machine", "list", "software\\tarvex ag"});
    // Listing the parent shows its subkey with a trailing backslash.
    EXPECT_EQ(list.strOut, "Corvane\\\n");

    // And the other way round: what the tool writes, this process reads.
    const QString strAlarms = QStringLiteral("SOFTWARE\\Tarvex AG\\Alarms");
    ASSERT_EQ(Reg({"machine", "set", strAlarms, "AlarmPort", "dword", "7261"}).nExitCode, 0);
    ASSERT_EQ(Reg({"machine", "set", strAlarms, "AlarmAddress", "sz", "localhost"}).nExitCode, 0);
    // "0x10" is read as hex and stored as 16; hex digits for binary may be mixed case.
    ASSERT_EQ(Reg({"machine", "set", strAlarms, "Mask", "dword", "0x10"}).nExitCode, 0);
    ASSERT_EQ(Reg({"machine", "set", strAlarms, "Raw", "binary", "0aFF"}).nExitCode, 0);
    ASSERT_EQ(Reg({"machine", "set", strAlarms, "Targets", "multi_sz", "x|y"}).nExitCode, 0);
    ASSERT_EQ(key.Open(CRegKey::LocalMachine(), strAlarms), ERROR_SUCCESS);
    QList<RegValue> values;
    ASSERT_EQ(key.EnumValues(values), ERROR_SUCCESS);
    // The index checks rely on EnumValues returning the values in the order the tool wrote them.
    ASSERT_EQ(values.size(), 5);
    EXPECT_EQ(values[0].data, RegData::FromDword(7261));
    EXPECT_EQ(values[1].data, RegData::FromString(u"localhost"));
    EXPECT_EQ(values[2].data, RegData::FromDword(16));
    EXPECT_EQ(values[3].data, QByteArray("\x0a\xff", 2));
    EXPECT_EQ(values[4].data, RegData::FromMultiString({"x", "y"}));
    // list prints the name, type word and value per line; binary comes out as lowercase hex.
    EXPECT_EQ(Reg({"machine", "list", strAlarms}).strOut,
              "AlarmPort\tdword\t7261\nAlarmAddress\tsz\tlocalhost\nMask\tdword\t16\nRaw\tbinary\t0aff\n"
              "Targets\tmulti_sz\tx|y\n");

    ASSERT_EQ(Reg({"machine", "delete", strAlarms, "Raw"}).nExitCode, 0);
    // With a value name, delete removes only that value; without one it removes the key, and the
    // key still open here then answers ERROR_KEY_DELETED.
    ASSERT_EQ(Reg({"machine", "delete", strAlarms}).nExitCode, 0);
    EXPECT_EQ(key.QueryValue(u"AlarmPort", values[0]), ERROR_KEY_DELETED);
}

TEST_F(TarvexRegTest, EachHiveIsReachable)
{
    // The folder of the host hive pc1 is made before the tool writes there.
    ASSERT_TRUE(Locations::EnsureFolder(Hive::HostFolder("pc1")));
    // Each hive gets a value whose data is the hive's own name, and it is read back with the key
    // path in different case.
    for (const char* pHive : {"user", "volatile", "host:pc1"}) {
        ASSERT_EQ(Reg({pHive, "set", "Software\\X", "V", "sz", pHive}).nExitCode, 0) << pHive;
        EXPECT_EQ(Reg({pHive, "get", "SOFTWARE\\X", "V"}).strOut, QString::fromLatin1(pHive) + "\n");
    }
    CRegKey key;
    EXPECT_EQ(key.Open(CRegKey::CurrentUser(), u"Software\\X"), ERROR_SUCCESS);
    EXPECT_EQ(key.Open(CRegKey::Computer("PC1"), u"Software\\X"), ERROR_SUCCESS);
    EXPECT_EQ(key.Open(CRegKey::HiveRoot(RegHive::Volatile), u"Software\\X"), ERROR_SUCCESS);
    // user reaches CurrentUser, host:pc1 reaches Computer("PC1") and volatile reaches the Volatile
    // root. The machine hive was never written, so the key is absent there.
    EXPECT_EQ(key.Open(CRegKey::HiveRoot(RegHive::Machine), u"Software\\X"), ERROR_FILE_NOT_FOUND);
}

TEST_F(TarvexRegTest, FailuresEndWithTheWin32TextOrTheUsage)
{
    // Hours exists so the cases can tell a missing value from a missing key.
    ASSERT_EQ(Reg({"machine", "set", PRODUCT, "Hours", "dword", "24"}).nExitCode, 0);
    struct Case
    {
        QStringList astrArgs;
        int nExitCode;
        const char* pErr; // the whole error output, or null for the usage
    };
    // Exit 1 covers a missing value, a missing key, a missing delete target and an unknown or
    // malformed host, each with only the Win32 text. Exit 2 quotes bad dword or binary data; an
    // unknown type, a missing argument, an unknown hive name or an unknown command prints the
    // usage.
    const Case cases[] = {
        {{"machine", "get", PRODUCT, "Missing"}, 1, "The system cannot find the file specified.\n"},
        {{"machine", "get", PRODUCT + "\\Missing", "Hours"},
         1,
         "The system cannot find the file specified.\n"},
        {{"machine", "delete", PRODUCT, "Missing"}, 1, "The system cannot find the file specified.\n"},
        {{"host:nowhere", "list", ""}, 1, "The network path was not found.\n"},
        {{"host:../x", "list", ""}, 1, "The format of the specified computer name is invalid.\n"},
        {{"machine", "set", PRODUCT, "Hours", "dword", "24h"}, 2, "tarvex-reg: not a dword value: 24h\n"},
        {{"machine", "set", PRODUCT, "Raw", "binary", "abc"}, 2, "tarvex-reg: not a binary value: abc\n"},
        {{"machine", "set", PRODUCT, "Hours", "qword", "1"}, 2, nullptr},
        {{"machine", "get", PRODUCT}, 2, nullptr},
        {{"hklm", "list", ""}, 2, nullptr},
        {{"machine", "rename", PRODUCT}, 2, nullptr},
    };
    for (const Case& c : cases) {
        const ToolResult result = Reg(c.astrArgs);
        const std::string strWhat = c.astrArgs.join(' ').toStdString();
        EXPECT_EQ(result.nExitCode, c.nExitCode) << strWhat;
        // No failure writes anything to standard output.
        EXPECT_EQ(result.strOut, "") << strWhat;
        if (c.pErr)
            EXPECT_EQ(result.strErr, c.pErr) << strWhat;
        else
            EXPECT_TRUE(result.strErr.startsWith("usage: tarvex-reg")) << strWhat;
    }

    // A hive made read-only says so, and how to undo it.
    const QString strHive = Hive::Path(RegHive::Machine);
    // Mode 0444 takes writing away from the owner as well. The expected advice names ug+rw when
    // AdminGroupId finds the admin group and u+rw otherwise, and reading still works afterwards.
    ASSERT_EQ(::chmod(QFile::encodeName(strHive).constData(), 0444), 0);
    const ToolResult denied = Reg({"machine", "set", PRODUCT, "Hours", "dword", "1"});
    EXPECT_EQ(denied.nExitCode, 1);
    EXPECT_EQ(denied.strErr, "You may not change the machine settings in " + strHive +
                                 ": its permission bits refuse that to everybody, root too (an administrator "
                                 "allows it with chmod " +
                                 (AdminGroupId() ? "ug+rw" : "u+rw") + " '" + strHive + "'*).\n");
    EXPECT_EQ(Reg({"machine", "get", PRODUCT, "Hours"}).strOut, "24\n");
}

TEST_F(TarvexRegTest, AnAccountOutsideTheAdminGroupIsToldHowToBeLetIn)
{
    // Changing to another user in the child needs root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "another account needs a child that root can make another user";
    ASSERT_EQ(Reg({"machine", "set", PRODUCT, "Hours", "dword", "24"}).nExitCode, 0);
    // The way to the hive is open, as to /var/lib/tarvex (the test's temporary folders are the
    // root's alone): the file alone keeps the account out.
    for (QString strFolder = m_root.Path(); strFolder.contains(u"/tarvex-test-");
         strFolder = QFileInfo(strFolder).absolutePath()) {
        // Every folder from the test root up to the last one whose path still contains
        // "/tarvex-test-" gets read and search for group and others (0055), so only the hive
        // file's own mode keeps the other account out.
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(strFolder).constData(), &st), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(strFolder).constData(), (st.st_mode & 07777) | 0055), 0);
    }
    const QString strHive = Hive::Path(RegHive::Machine);
    // The advice depends on whether the admin group exists: join it and log in again, or create it
    // first.
    const QString strRefusal = "You may not read the machine settings in " + strHive +
                               ": ask an administrator to " +
                               (AdminGroupId() ? "add your account to the group tarvex and log in again"
                                               : "create the group tarvex and add your account to it") +
                               " (or run as root).\n";
    // A get and a set must each fail with exit 1, print nothing on standard output and give the
    // same refusal to read.
    for (const QStringList& astrArgs : {QStringList{"machine", "get", PRODUCT, "Hours"},
                                        QStringList{"machine", "set", PRODUCT, "Hours", "dword", "1"}}) {
        QProcess process;
        // The same identity drop as in RunToolAsOtherAccount, exiting with 99 if it fails.
        process.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(99);
        });
        process.start(ToolPath("tarvex-reg"), astrArgs);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 1) << astrArgs.join(' ').toStdString();
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), "");
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()), strRefusal);
    }
    // The refused set left the value as it was.
    EXPECT_EQ(Reg({"machine", "get", PRODUCT, "Hours"}).strOut, "24\n");
}

TEST_F(TarvexRegTest, ConcurrentWritersLoseNoWrite)
{
    // Several processes and threads write into one hive that none of them has created yet.
    constexpr int PROCESSES = 6;
    constexpr int PROCESS_WRITES = 15;
    constexpr int THREADS = 2;
    constexpr int THREAD_WRITES = 60;
    const QString strKey = PRODUCT + "\\Concurrent";
    // Each shell loop runs the tool PROCESS_WRITES times, with the tool path as $0, the key as $1
    // and the process index as $2, giving names P0-1 to P5-15. The loop ends with exit 1 at the
    // first failed write, which the exit-code check below catches.
    const QString strLoop = QStringLiteral("i=0; while [ $i -lt %1 ]; do i=$((i+1)); "
                                           "\"$0\" machine set \"$1\" \"P$2-$i\" dword $i || exit 1; done")
                                .arg(PROCESS_WRITES);
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int p = 0; p < PROCESSES; ++p) {
        auto pProcess = std::make_unique<QProcess>();
        pProcess->start("/bin/sh", {"-c", strLoop, ToolPath("tarvex-reg"), strKey, QString::number(p)});
        processes.push_back(std::move(pProcess));
    }
    std::vector<std::thread> threads;
    // One failure list per thread, each written only by its own thread and read only after join,
    // so no lock is needed.
    std::vector<std::vector<DWORD>> threadFailures(THREADS);
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t, strKey, &failures = threadFailures[t]] {
            for (int i = 1; i <= THREAD_WRITES; ++i) {
                CRegKey key;
                // Create runs on every iteration, so the threads also race the processes to create
                // the key.
                DWORD nResult = key.Create(CRegKey::LocalMachine(), strKey);
                if (nResult == ERROR_SUCCESS)
                    nResult = key.SetValue(QString("T%1-%2").arg(t).arg(i), REG_DWORD, RegData::FromDword(i));
                if (nResult != ERROR_SUCCESS)
                    failures.push_back(nResult);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::vector<DWORD>& failures : threadFailures)
        EXPECT_TRUE(failures.empty()) << "first failure: " << failures.front() << " of " << failures.size();
    for (const auto& pProcess : processes) {
        ASSERT_TRUE(pProcess->waitForFinished(120000));
        EXPECT_EQ(pProcess->exitCode(), 0) << pProcess->readAllStandardError().constData();
    }

    CRegKey key;
    ASSERT_EQ(key.Open(CRegKey::LocalMachine(), strKey), ERROR_SUCCESS);
    QList<RegValue> values;
    ASSERT_EQ(key.EnumValues(values), ERROR_SUCCESS);
    // 6 × 15 + 2 × 60 = 210 distinct names; fewer values would mean a write was lost.
    EXPECT_EQ(values.size(), PROCESSES * PROCESS_WRITES + THREADS * THREAD_WRITES);
    RegValue value;
    // The last write of the last process stores its loop counter, 15.
    ASSERT_EQ(key.QueryValue(u"P5-15", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, RegData::FromDword(15));
}

TEST_F(TarvexRegTest, AProtectedValueComesFromStandardInputAndIsStoredProtected)
{
    const QString ALARMS = QStringLiteral("SOFTWARE\\Tarvex AG\\Alarms");
    QProcess process;
    process.start(ToolPath("tarvex-reg"),
                  {"machine", "set", ALARMS, "COptions::SMTP_Password", "protected", "-"});
    ASSERT_TRUE(process.waitForStarted());
    // Per the plaintext checked below, only the first line is stored and its CR LF ending is
    // dropped; the second line is never read.
    process.write("s3cret word\r\nnot read\n");
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();

    CRegKey key;
    ASSERT_EQ(key.Open(CRegKey::LocalMachine(), ALARMS, KEY_READ), ERROR_SUCCESS);
    RegValue value;
    ASSERT_EQ(key.QueryValue(QStringLiteral("COptions::SMTP_Password"), value), ERROR_SUCCESS);
    // A protected value is stored as REG_BINARY and does not hold the plain text.
    EXPECT_EQ(value.nType, DWORD{REG_BINARY});
    EXPECT_FALSE(value.data.contains("s3cret"));
    QByteArray plain;
    // Decrypting with the local-machine scope gives back the first line exactly.
    ASSERT_TRUE(
        CryptUnprotectData(value.data, CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE, plain));
    EXPECT_EQ(plain, QByteArray("s3cret word"));

    // The secret never goes on the command line.
    const ToolResult result =
        Reg({"machine", "set", ALARMS, "COptions::SMTP_Password", "protected", "s3cret"});
    // A secret written as an argument instead of "-" is refused as a usage error (2).
    EXPECT_EQ(result.nExitCode, 2);
    EXPECT_TRUE(result.strErr.startsWith("usage: tarvex-reg"));
}

// A key with secrets that cannot be opened here, beside two ordinary values, as the tester met it:
// one secret set with "sz", one with "protected -", then the machine key gone or replaced, or the
// list run by an account that may not read the key. Every value is shown, each secret is named with
// the reason in its place, and the exit code says that something could not be shown; get names
// them too.
TEST_F(TarvexRegTest, ASecretThatCannotBeOpenedIsNamedAndEveryOtherValueListed)
{
    struct Case
    {
        const char* pWhat;
        // lose damages the machine key after the values are written; bOtherAccount sends every
        // tool call through RunToolAsOtherAccount instead.
        void (*lose)();
        bool bOtherAccount;
        QString strReason; // in the list's line
        const char* pSaid; // on standard error
    };
    const QString strKeyPath = ProtectedData::KeyPath();
    // The first two cases take their name, damage and standard-error text from MACHINE_KEY_LOSSES;
    // per their reasons, one leaves the key file missing and the other leaves a key that does not
    // open these values.
    const Case cases[] = {
        {MACHINE_KEY_LOSSES[0].pWhat, MACHINE_KEY_LOSSES[0].lose, false,
         "the machine key " + strKeyPath + " is missing", MACHINE_KEY_LOSSES[0].pSaid},
        {MACHINE_KEY_LOSSES[1].pWhat, MACHINE_KEY_LOSSES[1].lose, false,
         "not a protected value of this machine (The data is invalid.)", MACHINE_KEY_LOSSES[1].pSaid},
        {"another account", [] {}, true,
         "this account may not read the machine key " + strKeyPath + " (Access is denied.)",
         "cannot be opened: this account may not read the machine key"},
    };
    // Writes a protected value through standard input; true only if the tool finishes within the
    // timeout with exit code 0.
    const auto setProtected = [](const QString& strKey, const QString& strName, const QByteArray& secret) {
        QProcess process;
        process.start(ToolPath("tarvex-reg"), {"machine", "set", strKey, strName, "protected", "-"});
        process.write(secret + "\n");
        process.closeWriteChannel();
        return process.waitForFinished(60000) && process.exitCode() == 0;
    };
    const QString SECRET = QStringLiteral("Tool-Secret-4711");
    // Counts only the cases that run, giving each its own Alarms key.
    int nCase = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // A printed note instead of GTEST_SKIP, so the remaining cases of the loop still run.
        if (c.bOtherAccount && ::geteuid() != 0) {
            std::printf("skipped: %s needs root to run the tool as another account\n", c.pWhat);
            continue;
        }
        const QString strKey = QStringLiteral("SOFTWARE\\Tarvex AG\\Alarms%1").arg(nCase++);
        ASSERT_EQ(
            Reg({"machine", "set", strKey, "COptions::SMTP_Server", "sz", "mail.example.org"}).nExitCode, 0);
        // Stored as plain sz and read back as plain text here; the list below nevertheless shows
        // this name as a secret, while the sz server value stays plain.
        ASSERT_EQ(Reg({"machine", "set", strKey, "COptions::SMTP_Password", "sz", SECRET}).nExitCode, 0);
        ASSERT_TRUE(setProtected(strKey, "Upload_Password", SECRET.toUtf8()));
        ASSERT_EQ(Reg({"machine", "set", strKey, "SMTP_Port", "dword", "25"}).nExitCode, 0);
        ASSERT_EQ(Reg({"machine", "get", strKey, "COptions::SMTP_Password"}).strOut, SECRET + "\n");
        // The damage comes after all four values exist, so only reading them afterwards is
        // affected.
        c.lose();

        const auto run = [&](const QStringList& astrArgs) {
            return c.bOtherAccount ? RunToolAsOtherAccount(m_root, astrArgs) : Reg(astrArgs);
        };
        const ToolResult list = run({"machine", "list", strKey});
        // list exits 1 but still prints every value in order. Both secrets, the sz one and the
        // binary one, show the same reason in place of their data.
        EXPECT_EQ(list.nExitCode, 1) << list.strErr.toStdString();
        EXPECT_EQ(list.strOut, "COptions::SMTP_Server\tsz\tmail.example.org\n"
                               "COptions::SMTP_Password\tsz\t(secret, cannot be opened: " +
                                   c.strReason +
                                   ")\n"
                                   "Upload_Password\tbinary\t(secret, cannot be opened: " +
                                   c.strReason + ")\nSMTP_Port\tdword\t25\n");
        // Standard error holds exactly one line per secret, in listing order, each naming its
        // value and containing the case's reason.
        const QStringList astrSaid = list.strErr.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(astrSaid.size(), 2) << list.strErr.toStdString();
        EXPECT_TRUE(astrSaid[0].startsWith("tarvex-reg: COptions::SMTP_Password "))
            << list.strErr.toStdString();
        EXPECT_TRUE(astrSaid[1].startsWith("tarvex-reg: Upload_Password ")) << list.strErr.toStdString();
        for (const QString& strSaid : astrSaid)
            EXPECT_TRUE(strSaid.contains(QString::fromLatin1(c.pSaid))) << strSaid.toStdString();

        // get on each secret exits 1, prints nothing on standard output and repeats on standard
        // error exactly the line list gave for that value.
        for (int i = 0; i < 2; ++i) {
            const QString strName = i == 0 ? "COptions::SMTP_Password" : "Upload_Password";
            const ToolResult get = run({"machine", "get", strKey, strName});
            EXPECT_EQ(get.nExitCode, 1);
            EXPECT_EQ(get.strOut, QString());
            EXPECT_EQ(get.strErr, astrSaid[i] + "\n");
            EXPECT_FALSE(get.strErr.contains(SECRET));
        }
        // The secret's text appears in neither the list's output nor its error.
        EXPECT_FALSE((list.strOut + list.strErr).contains(SECRET));
    }
}
