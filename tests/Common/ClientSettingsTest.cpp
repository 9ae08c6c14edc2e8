/*
 * Tests CClientSettings, which keeps a user's settings as values in one registry section of the
 * user profile. Two fixture helpers read and write that section directly with CRegKey, so tests
 * can check stored types and bytes and can feed in hand-edited data. Integers and booleans are
 * stored as DWORDs, and strings and integer lists as text. Rectangles are stored as text under a "
 * rect" suffix, and string lists as binary under a "W" suffix.
 */
#include "Common/ClientSettings.h"

#include "platform/registry/RegKey.h"

#include "tests/support/TempRoot.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class ClientSettingsTest : public ::testing::Test
{
protected:
    // The value as stored in the profile section, looked at from outside the store.
    std::optional<RegValue> Stored(const QString& strName)
    {
        CRegKey key;
        RegValue value;
        // Returns nullopt when the section or the value is missing, so the tests can tell an
        // absent value from an empty one.
        if (key.Open(CRegKey::CurrentUser(), CClientSettings::SectionPath()) != ERROR_SUCCESS ||
            key.QueryValue(strName, value) != ERROR_SUCCESS)
            return std::nullopt;
        return value;
    }
    void Store(const QString& strName, DWORD nType, const QByteArray& data)
    {
        CRegKey key;
        ASSERT_EQ(key.Create(CRegKey::CurrentUser(), CClientSettings::SectionPath()), ERROR_SUCCESS);
        ASSERT_EQ(key.SetValue(strName, nType, data), ERROR_SUCCESS);
    }

    CTempRoot m_root;
    // m_root is declared first, so it is constructed before the shared instance is fetched.
    CClientSettings& m_settings = *CClientSettings::GetInstance();
};

} // namespace

TEST_F(ClientSettingsTest, ValuesLiveInTheClientSectionOfTheProfile)
{
    EXPECT_EQ(CClientSettings::SectionPath(), "Software\\TARVEX AG\\Quendra\\VantrelConsole\\Client");
    m_settings.SetInt("CPollEvents::m_nSeconds", -5);
    m_settings.SetBool("CPollEvents::m_bDebug", TRUE);
    m_settings.SetString("CReportView::m_strQuery", "All records");
    // -5 is stored as its two's-complement DWORD 0xFFFFFFFB and read back as -5.
    EXPECT_EQ(Stored("CPollEvents::m_nSeconds")->data, RegData::FromDword(0xFFFFFFFB));
    EXPECT_EQ(Stored("CPollEvents::m_bDebug")->nType, REG_DWORD);
    EXPECT_EQ(Stored("CReportView::m_strQuery")->data, RegData::FromString(u"All records"));

    EXPECT_EQ(m_settings.GetInt("CPollEvents::m_nSeconds", 0), -5);
    EXPECT_EQ(m_settings.GetBool("CPollEvents::m_bDebug", FALSE), TRUE);
    EXPECT_EQ(m_settings.GetString("CReportView::m_strQuery"), "All records");
    // Dialog settings are keyed by dialog and control id: 128 and 1001 give "Dialog 128 Control
    // 1001".
    EXPECT_EQ(CClientSettings::MakeDialogKey(128, 1001), "Dialog 128 Control 1001");
    m_settings.SetDialogInt(128, 1001, 3);
    m_settings.SetDialogString(128, 1002, "text");
    EXPECT_EQ(m_settings.GetDialogInt(128, 1001, 0), 3);
    EXPECT_EQ(m_settings.GetDialogString(128, 1002), "text");
    EXPECT_EQ(Stored("Dialog 128 Control 1001")->data, RegData::FromDword(3));
}

TEST_F(ClientSettingsTest, MissingOrUnreadableValuesGiveTheDefault)
{
    Store("Two", REG_DWORD, RegData::FromDword(2));
    Store("Text", REG_SZ, RegData::FromString(u"12"));
    Store("Number", REG_DWORD, RegData::FromDword(7));
    EXPECT_EQ(m_settings.GetInt("Missing", 42), 42);
    // A value of the wrong type counts as missing. The REG_SZ "12" is not parsed as a number, so
    // the default 42 comes back.
    EXPECT_EQ(m_settings.GetInt("Text", 42), 42);
    // A stored 2 reads as FALSE, neither TRUE nor the default.
    EXPECT_EQ(m_settings.GetBool("Two", TRUE), FALSE);
    EXPECT_EQ(m_settings.GetBool("Missing", TRUE), TRUE);
    EXPECT_EQ(m_settings.GetString("Missing", "dflt"), "dflt");
    EXPECT_EQ(m_settings.GetString("Number", "dflt"), "dflt");
    // The arrays start non-empty to show that a missing value clears them rather than leaving
    // their old contents.
    CUIntArray an{9};
    m_settings.GetIntArray("Missing", an);
    EXPECT_TRUE(an.isEmpty());
    QStringList astr{"x"};
    m_settings.GetStringArray("Missing", astr);
    EXPECT_TRUE(astr.isEmpty());
}

TEST_F(ClientSettingsTest, IntegerListsAreCommaSeparatedText)
{
    m_settings.SetIntArray("Widths", {1, 2, 3});
    EXPECT_EQ(Stored("Widths")->nType, REG_SZ);
    EXPECT_EQ(Stored("Widths")->data, RegData::FromString(u"1,2,3"));
    // Entries are unsigned but written as signed numbers, so static_cast<quint32>(-1) is stored as
    // "-1".
    m_settings.SetIntArray("Signed", {static_cast<quint32>(-1), 0});
    EXPECT_EQ(Stored("Signed")->data, RegData::FromString(u"-1,0"));
    m_settings.SetIntArray("None", {});
    EXPECT_EQ(Stored("None")->data, RegData::FromString(u""));

    struct Case
    {
        const char16_t* pText;
        CUIntArray anExpected;
    };
    // Parsing is lenient: an empty or non-numeric field becomes 0, and empty text gives an empty
    // list. For example, "x,5" gives {0, 5}.
    const Case cases[] = {
        {u"1,2,3", {1, 2, 3}},
        {u"1,,2", {1, 0, 2}},
        {u"x,5", {0, 5}},
        {u"-1", {static_cast<quint32>(-1)}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        Store("List", REG_SZ, RegData::FromString(c.pText));
        CUIntArray an;
        m_settings.GetIntArray("List", an);
        EXPECT_EQ(an, c.anExpected) << QString::fromUtf16(c.pText).toStdString();
    }
}

TEST_F(ClientSettingsTest, RectanglesAreStoredTopBottomLeftRight)
{
    // left 10, top 20, right 30, bottom 40 as Windows counts them
    const QRect rc(QPoint(10, 20), QPoint(29, 39));
    // QRect's right and bottom are inclusive, so 29 and 39 correspond to Windows' exclusive 30 and
    // 40. The text order is top, bottom, left, right, giving "20,40,10,30".
    m_settings.SetRect("Main Frame Size", rc);
    EXPECT_EQ(Stored("Main Frame Size rect")->data, RegData::FromString(u"20,40,10,30"));
    EXPECT_EQ(m_settings.GetRect("Main Frame Size", QRect()), rc);

    const QRect rcDefault(1, 2, 3, 4);
    // Texts with fewer or more than four fields, or with none, fall back to the default rectangle.
    for (const char16_t* pText : {u"1,2,3", u"1,2,3,4,5", u""}) {
        Store("Odd rect", REG_SZ, RegData::FromString(pText));
        EXPECT_EQ(m_settings.GetRect("Odd", rcDefault), rcDefault) << QString::fromUtf16(pText).toStdString();
    }
}

TEST_F(ClientSettingsTest, StringListsAreBlocksOfTerminatedStrings)
{
    m_settings.SetStringArray("CVantrelConsoleApp::Agents", {"ab", "", "c"});
    const std::optional<RegValue> value = Stored("CVantrelConsoleApp::AgentsW");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->nType, REG_BINARY);
    // Each string is written as little-endian UTF-16 units plus a two-byte terminator, so "ab", ""
    // and "c" take 6 + 2 + 4 = 12 bytes.
    EXPECT_EQ(value->data, QByteArray("a\0b\0\0\0\0\0c\0\0\0", 12));
    QStringList astr;
    m_settings.GetStringArray("CVantrelConsoleApp::Agents", astr);
    EXPECT_EQ(astr, (QStringList{"ab", "", "c"}));

    m_settings.SetStringArray("Empty", {});
    // An empty list is stored as an empty block, with no terminator at all.
    EXPECT_EQ(Stored("EmptyW")->data.size(), 0);
    astr = QStringList{"x"};
    m_settings.GetStringArray("Empty", astr);
    EXPECT_TRUE(astr.isEmpty());

    // Edited by hand: the last string without its NUL, and an odd size, end with the block.
    struct Case
    {
        QByteArray block;
        QStringList astrExpected;
    };
    // The first block lacks its final terminator yet still gives "cd". In the second, the odd
    // trailing byte is dropped, leaving only "ab". A lone terminator gives one empty string.
    const Case cases[] = {
        {QByteArray("a\0b\0\0\0c\0d\0", 10), {"ab", "cd"}},
        {QByteArray("a\0b\0\0\0c", 7), {"ab"}},
        {QByteArray("\0\0", 2), {""}},
    };
    for (const Case& c : cases) {
        Store("HandW", REG_BINARY, c.block);
        m_settings.GetStringArray("Hand", astr);
        EXPECT_EQ(astr, c.astrExpected) << c.block.toHex().constData();
    }
}

TEST_F(ClientSettingsTest, AProfileThatCannotBeWrittenKeepsItsValues)
{
    m_settings.SetInt("Kept", 1);
    // Mode 0400 makes the user's hive read-only, so the later writes fail.
    ASSERT_EQ(::chmod(QFile::encodeName(Hive::Path(RegHive::User)).constData(), 0400), 0);
    m_settings.SetInt("Kept", 2);
    m_settings.SetString("New", "x");
    EXPECT_EQ(m_settings.GetInt("Kept", 0), 1);
    // The failed writes change nothing: the old 1 stays and the new name reads as missing.
    EXPECT_EQ(m_settings.GetString("New", "dflt"), "dflt");
}
