// A secret value removed from a hive leaves no copy of its text in the hive file (its free pages
// included) or in its write-ahead log, also while another connection keeps the hive open, as the
// alarm service does. A secret never reaches a hive file in plain, and its changes are made at once
// while another account holds a read of the hive.
#include "platform/files/SharedFiles.h"
#include "platform/registry/RegKey.h"

#include "tests/support/HiveFile.h"
#include "tests/support/MachineKey.h"
#include "tests/support/TempRoot.h"
#include "tests/support/Tools.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <optional>
#include <thread>

namespace {

const QString PARENT = QStringLiteral("SOFTWARE\\Tarvex AG\\Alarms");
const QString SECRET_NAME = QStringLiteral("SMTP_Password");

// The text as a REG_SZ stores it (UTF-16, without its terminator) or as single bytes. Another
// process reads the file: closing a descriptor of it here would drop every lock this process holds
// on it (POSIX locks belong to the process), SQLite's hold on the hive among them.
bool FileHolds(const QString& strFile, const QString& strText)
{
    QProcess cat;
    cat.start(QStringLiteral("cat"), {strFile});
    EXPECT_TRUE(cat.waitForFinished(60000)) << strFile.toStdString();
    const QByteArray data = cat.readAllStandardOutput(); // nothing when the file is gone
    return data.contains(RegData::FromString(strText).chopped(2)) || data.contains(strText.toLatin1());
}

// A connection of another thread to the machine hive, open from construction to destruction.
class CHiveHolder
{
public:
    CHiveHolder()
    {
        std::promise<void> opened;
        std::future<void> isOpen = opened.get_future();
        m_thread = std::thread([opened = std::move(opened), release = m_release.get_future()]() mutable {
            QStringList astr;
            CRegKey::LocalMachine().EnumSubKeys(astr);
            opened.set_value();
            release.wait();
            CRegKey::CloseThreadHives();
        });
        isOpen.wait();
    }
    ~CHiveHolder()
    {
        m_release.set_value();
        m_thread.join();
    }
    CHiveHolder(const CHiveHolder&) = delete;
    CHiveHolder& operator=(const CHiveHolder&) = delete;

private:
    std::promise<void> m_release;
    std::thread m_thread;
};

void RunRegTool(const QStringList& astrArgs)
{
    const ToolResult result = RunTool(QStringLiteral("tarvex-reg"), QStringList{"machine"} + astrArgs);
    EXPECT_EQ(result.nExitCode, 0) << result.strErr.toStdString();
}

class SecretValueTest : public ::testing::Test
{
protected:
    CTempRoot m_root;
};

} // namespace

TEST_F(SecretValueTest, ARemovedSecretLeavesNoCopyInTheHiveOrItsLog)
{
    // Each removal gets the parent key and the name of the secret's key below it.
    struct Case
    {
        const char* pWhat;
        std::function<DWORD(CRegKey&, const QString&)> remove;
    };
    const Case cases[] = {
        {"the value deleted",
         [](CRegKey& parent, const QString& strKey) {
             CRegKey key;
             const DWORD nError = key.Open(parent, strKey, KEY_ALL_ACCESS);
             return nError ? nError : key.DeleteValue(SECRET_NAME);
         }},
        {"its key deleted", [](CRegKey& parent, const QString& strKey) { return parent.DeleteTree(strKey); }},
        {"its key deleted in a batch",
         [](CRegKey& parent, const QString& strKey) {
             CRegistryBatch batch(parent);
             const DWORD nError = parent.DeleteTree(strKey);
             return nError ? nError : batch.Commit();
         }},
        {"everything below its key deleted",
         [](CRegKey& parent, const QString& strKey) {
             CRegKey key;
             const DWORD nError = key.Open(parent, strKey, KEY_ALL_ACCESS);
             return nError ? nError : key.DeleteTree({});
         }},
        // As tarvex-reg did it while the alarm service (here this process) kept the hive open.
        {"the value deleted by tarvex-reg",
         [](CRegKey&, const QString& strKey) {
             RunRegTool({"delete", PARENT + u'\\' + strKey, SECRET_NAME});
             return DWORD(ERROR_SUCCESS);
         }},
        {"its key deleted by tarvex-reg",
         [](CRegKey&, const QString& strKey) {
             RunRegTool({"delete", PARENT + u'\\' + strKey});
             return DWORD(ERROR_SUCCESS);
         }},
    };
    const QString strHive = Hive::Path(RegHive::Machine);
    CRegKey parent;
    ASSERT_EQ(parent.Create(CRegKey::LocalMachine(), PARENT), ERROR_SUCCESS);
    int nCase = 0;
    for (const bool bHeldElsewhere : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.pWhat) + (bHeldElsewhere ? ", another connection open" : ""));
            const QString strKey = QStringLiteral("COptions%1").arg(nCase);
            const QString strSecret = QStringLiteral("Mail-Secret-%1-4711").arg(nCase++);
            CRegKey key;
            ASSERT_EQ(key.Create(parent, strKey), ERROR_SUCCESS);
            ASSERT_EQ(key.SetValue(u"SMTP_Server", REG_SZ, RegData::FromString(u"mail.example.org")),
                      ERROR_SUCCESS);
            // In plain, as a hive written before secrets were protected holds it: in the hive file,
            // and in its log with the page that a later value changed.
            PlantPlainValue(strHive, PARENT + u'\\' + strKey, SECRET_NAME, strSecret);
            ASSERT_EQ(key.Flush(), ERROR_SUCCESS);
            ASSERT_EQ(key.SetValue(u"SMTP_Port", REG_DWORD, RegData::FromDword(25)), ERROR_SUCCESS);
            ASSERT_TRUE(FileHolds(strHive, strSecret) && FileHolds(strHive + "-wal", strSecret));

            std::optional<CHiveHolder> holder;
            if (bHeldElsewhere)
                holder.emplace();
            ASSERT_EQ(c.remove(parent, strKey), ERROR_SUCCESS);

            EXPECT_FALSE(FileHolds(strHive, strSecret));
            EXPECT_FALSE(FileHolds(strHive + "-wal", strSecret));
            RegValue value;
            EXPECT_NE(key.QueryValue(SECRET_NAME, value), ERROR_SUCCESS);
        }
    }
}

TEST_F(SecretValueTest, ASecretChangedWhileAnotherAccountReadsTheHiveIsMadeAtOnceAndNeverInPlain)
{
    // Sets the secret, or deletes it (no text): through the registry as the console and the service
    // do, and through tarvex-reg.
    struct Writer
    {
        const char* pWhat;
        std::function<DWORD(const QString& strName, const std::optional<QString>& strValue)> write;
    };
    const Writer writers[] = {
        {"CRegKey",
         [](const QString& strName, const std::optional<QString>& strValue) {
             CRegKey key;
             if (const DWORD nError = key.Create(CRegKey::LocalMachine(), PARENT))
                 return nError;
             return strValue ? key.SetValue(strName, REG_SZ, RegData::FromString(*strValue))
                             : key.DeleteValue(strName);
         }},
        {"tarvex-reg",
         [](const QString& strName, const std::optional<QString>& strValue) {
             const QStringList astrArgs = strValue ? QStringList{"set", PARENT, strName, "sz", *strValue}
                                                   : QStringList{"delete", PARENT, strName};
             const ToolResult result =
                 RunTool(QStringLiteral("tarvex-reg"), QStringList{"machine"} + astrArgs);
             EXPECT_EQ(result.nExitCode, 0) << result.strErr.toStdString();
             return result.nExitCode == 0 ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_BUSY);
         }},
    };
    const QString NAME = QStringLiteral("COptions::SMTP_Password");
    const QString strHive = Hive::Path(RegHive::Machine);
    CRegKey key;
    ASSERT_EQ(key.Create(CRegKey::LocalMachine(), PARENT), ERROR_SUCCESS);
    ASSERT_EQ(key.SetValue(u"SMTP_Server", REG_SZ, RegData::FromString(u"mail.example.org")), ERROR_SUCCESS);
    const auto timed = [](const std::function<DWORD()>& change) {
        QElapsedTimer timer;
        timer.start();
        const DWORD nResult = change();
        // A change that waited for the reader would take the whole busy time-out.
        EXPECT_LT(timer.elapsed(), SharedFiles::STORE_BUSY_TIMEOUT_MS);
        return nResult;
    };
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.pWhat);
        const QStringList astrSecrets{QStringLiteral("First-%1-Secret-4711").arg(writer.pWhat),
                                      QStringLiteral("Second-%1-Secret-4711").arg(writer.pWhat)};
        // What the hive's rows held for the secret: protected copies, to be dropped later.
        QList<QByteArray> storedCopies;
        const auto expectNoPlainCopy = [&]() {
            for (const QString& strSecret : astrSecrets) {
                for (const QByteArray& plain : PlainForms(strSecret))
                    EXPECT_EQ(HiveFilesHolding(strHive, plain).join(u' '), QString())
                        << strSecret.toStdString();
            }
        };
        {
            CHiveReadHolder reader(strHive);
            ASSERT_TRUE(reader.IsHolding());
            for (const QString& strSecret : astrSecrets) {
                ASSERT_EQ(timed([&] { return writer.write(NAME, strSecret); }), ERROR_SUCCESS);
                RegValue value;
                ASSERT_EQ(key.QueryValue(NAME, value), ERROR_SUCCESS);
                EXPECT_EQ(value.nType, DWORD{REG_SZ});
                EXPECT_EQ(RegData::ToString(value.data), strSecret);
                storedCopies.append(HiveRows(strHive).value(NAME.toUpper()));
                ASSERT_FALSE(storedCopies.last().isEmpty());
                expectNoPlainCopy();
            }
            ASSERT_EQ(timed([&] { return writer.write(NAME, std::nullopt); }), ERROR_SUCCESS);
            RegValue value;
            EXPECT_EQ(key.QueryValue(NAME, value), ERROR_FILE_NOT_FOUND);
            expectNoPlainCopy();
        }
        // Once the reader has let go, the next write of the hive drops the older copies.
        ASSERT_EQ(key.SetValue(u"SMTP_Port", REG_DWORD, RegData::FromDword(25)), ERROR_SUCCESS);
        expectNoPlainCopy();
        for (const QByteArray& stored : std::as_const(storedCopies))
            EXPECT_EQ(HiveFilesHolding(strHive, stored).join(u' '), QString());
    }
}

// A secret whose machine key is gone or replaced is reported as a value that cannot be opened,
// never as no value or an empty one, and the key's other values stay readable beside it. A plain
// row of an older hive needs no key and says that it is plain.
TEST_F(SecretValueTest, ASecretThatCannotBeOpenedIsToldFromNoValueAndHidesNoOtherValue)
{
    const QString NAME = QStringLiteral("COptions::SMTP_Password");
    const QString OLD_NAME = QStringLiteral("COptions::Old_Password");
    int nCase = 0;
    for (const MACHINE_KEY_LOSS& loss : MACHINE_KEY_LOSSES) {
        SCOPED_TRACE(loss.pWhat);
        const QString strPath = PARENT + QStringLiteral("\\Lost%1").arg(nCase++);
        CRegKey key;
        ASSERT_EQ(key.Create(CRegKey::LocalMachine(), strPath), ERROR_SUCCESS);
        ASSERT_EQ(key.SetValue(u"SMTP_Server", REG_SZ, RegData::FromString(u"mail.example.org")),
                  ERROR_SUCCESS);
        ASSERT_EQ(key.SetValue(NAME, REG_SZ, RegData::FromString(u"Lost-Secret-4711")), ERROR_SUCCESS);
        PlantPlainValue(Hive::Path(RegHive::Machine), strPath, OLD_NAME, QStringLiteral("Old-Plain-4711"));
        ASSERT_EQ(key.SetValue(u"SMTP_Port", REG_DWORD, RegData::FromDword(25)), ERROR_SUCCESS);
        RegValue value;
        ASSERT_EQ(key.QueryValue(NAME, value), ERROR_SUCCESS);
        EXPECT_TRUE(value.bProtected);
        loss.lose();

        value = RegValue();
        EXPECT_EQ(key.QueryValue(NAME, value), ERROR_INVALID_DATA);
        EXPECT_EQ(value.nOpenError, DWORD{ERROR_INVALID_DATA});
        EXPECT_EQ(value.strName, NAME);
        EXPECT_EQ(value.nType, DWORD{REG_SZ});
        EXPECT_TRUE(value.bProtected);
        EXPECT_TRUE(value.data.isEmpty());
        DWORD cbData = 0;
        EXPECT_EQ(key.QueryValue(NAME, nullptr, nullptr, &cbData), ERROR_INVALID_DATA);

        QList<RegValue> values;
        ASSERT_EQ(key.EnumValues(values), ERROR_SUCCESS);
        ASSERT_EQ(values.size(), 4);
        EXPECT_EQ(values[0].data, RegData::FromString(u"mail.example.org"));
        EXPECT_EQ(values[1].strName, NAME);
        EXPECT_EQ(values[1].nOpenError, DWORD{ERROR_INVALID_DATA});
        EXPECT_TRUE(values[1].data.isEmpty());
        EXPECT_EQ(values[2].strName, OLD_NAME);
        EXPECT_FALSE(values[2].bProtected);
        EXPECT_EQ(values[2].nOpenError, DWORD{ERROR_SUCCESS});
        EXPECT_EQ(values[2].data, RegData::FromString(u"Old-Plain-4711"));
        EXPECT_EQ(values[3].data, RegData::FromDword(25));
        for (const RegValue& listed : std::as_const(values))
            EXPECT_EQ(listed.bProtected, listed.strName == NAME) << listed.strName.toStdString();
    }
}

// An empty secret tells nothing: it is stored as it is, so a machine key lost later leaves it
// readable. One that an older build stored protected reads as empty too, since the protected form
// keeps the length and a text is never shorter than its NUL; a one-character secret still cannot
// be opened without the key.
TEST_F(SecretValueTest, AnEmptySecretIsReadAsEmptyWithoutTheMachineKey)
{
    constexpr qint64 PROTECTED_ROW = qint64{1} << 32;
    const QString strHive = Hive::Path(RegHive::Machine);
    int nCase = 0;
    for (const MACHINE_KEY_LOSS& loss : MACHINE_KEY_LOSSES) {
        SCOPED_TRACE(loss.pWhat);
        const QString strPath = PARENT + QStringLiteral("\\Empty%1").arg(nCase++);
        CRegKey key;
        ASSERT_EQ(key.Create(CRegKey::LocalMachine(), strPath), ERROR_SUCCESS);
        ASSERT_EQ(key.SetValue(u"FTP_Password", REG_SZ, RegData::FromString(u"")), ERROR_SUCCESS);
        ASSERT_EQ(key.SetValue(u"One_Password", REG_SZ, RegData::FromString(u"x")), ERROR_SUCCESS);
        QByteArray oldEmpty;
        ASSERT_TRUE(CryptProtectData(RegData::FromString(u""),
                                     CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE, oldEmpty));
        PlantRow(strHive, strPath, QStringLiteral("Old_Password"), REG_SZ | PROTECTED_ROW, oldEmpty);
        EXPECT_EQ(HiveRows(strHive).value(QStringLiteral("FTP_PASSWORD")), RegData::FromString(u""));
        loss.lose();

        for (const char16_t* pName : {u"FTP_Password", u"Old_Password"}) {
            RegValue value;
            EXPECT_EQ(key.QueryValue(pName, value), ERROR_SUCCESS) << QString::fromUtf16(pName).toStdString();
            EXPECT_EQ(value.nOpenError, DWORD{ERROR_SUCCESS});
            EXPECT_EQ(value.nType, DWORD{REG_SZ});
            EXPECT_EQ(value.data, RegData::FromString(u""));
        }
        RegValue one;
        EXPECT_EQ(key.QueryValue(u"One_Password", one), ERROR_INVALID_DATA);
        EXPECT_EQ(one.nOpenError, DWORD{ERROR_INVALID_DATA});
    }
}
