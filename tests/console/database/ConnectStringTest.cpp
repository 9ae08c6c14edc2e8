/*
 * Checks the ConnectString helpers that handle ODBC connect strings: which data source names may
 * be created, how a name becomes a "DSN=...;" string, how the data source name is read back, and
 * how password attributes are masked for display and restored from the stored text. The cases pin
 * down the exact output text, so a change in quoting or masking shows up as a failed comparison.
 * Two round trips tie the helpers together: a braced name reads back as the same name, and a
 * masked stored string left unedited unmasks to the stored string.
 */
#include "console/database/ConnectString.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectStringTest, DataSourceNamesThatMayBeCreatedAreSafeFileAndSectionNames)
{
    struct Case
    {
        const char* pszName;
        bool bValid;
    };
    // The 32- and 33-character entries mark the length limit: 32 is accepted, one more is refused.
    // The other refused names hold a path part, a leading dot, a connect-string separator, braces,
    // '=', a line break or bytes outside ASCII.
    const Case cases[] = {
        {"Tarvex Vantrel Primary", true},
        {"a_b-c.d 9", true},
        {"12345678901234567890123456789012", true}, // 32
        {"123456789012345678901234567890123", false},
        {"", false},
        {".hidden", false},
        {"..", false},
        {"../etc/passwd", false},
        {"a/b", false},
        {"a\\b", false},
        {"x;UID=sa", false},
        {"x]\n[y", false},
        {"a{b}", false},
        {"a=b", false},
        {"Caf\xC3\xA9", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConnectString::IsValidDataSourceName(QString::fromUtf8(c.pszName)), c.bValid) << c.pszName;
}

TEST(ConnectStringTest, ValuesThatCouldAddAttributesAreBraced)
{
    // Plain names, blanks inside included, stay bare. A value holding ';' or '}', or starting with
    // a blank, is wrapped in braces with each '}' doubled, e.g. "a}b;" becomes "{a}}b;}".
    EXPECT_EQ(ConnectString::ForDataSource("X"), "DSN=X;");
    EXPECT_EQ(ConnectString::ForDataSource("Tarvex Vantrel Primary"), "DSN=Tarvex Vantrel Primary;");
    EXPECT_EQ(ConnectString::ForDataSource("x;UID=sa"), "DSN={x;UID=sa};");
    EXPECT_EQ(ConnectString::ForDataSource("a}b;"), "DSN={a}}b;};");
    EXPECT_EQ(ConnectString::ForDataSource(" padded"), "DSN={ padded};");
    // What the braces keep together is read back as one value.
    EXPECT_EQ(ConnectString::DataSourceName(ConnectString::ForDataSource("a}b;c")), "a}b;c");
}

TEST(ConnectStringTest, TheDataSourceOfAConnectStringOrOfAName)
{
    // A bare name counts up to its first ';'. Otherwise the DSN attribute is found wherever it
    // stands, also after an "ODBC;" prefix, and a braced value loses its braces.
    EXPECT_EQ(ConnectString::DataSourceName("X"), "X");
    EXPECT_EQ(ConnectString::DataSourceName("X;more"), "X");
    EXPECT_EQ(ConnectString::DataSourceName("DSN=X;UID=u"), "X");
    EXPECT_EQ(ConnectString::DataSourceName("ODBC;DSN=Name with blanks"), "Name with blanks");
    EXPECT_EQ(ConnectString::DataSourceName("UID=u;DSN={a;b};PWD=p"), "a;b");
}

TEST(ConnectStringTest, PasswordsAreMaskedWhereverTheyStand)
{
    struct Case
    {
        const char* pszIn;
        const char* pszOut;
    };
    // The key is matched without regard to case and covers PWD, Password and SSLPassword. Braced
    // and empty values become *** too, and the separators around them are kept as they were.
    const Case cases[] = {
        {"DSN=X;", "DSN=X;"},
        {"DSN=X;UID=sa;PWD=secret", "DSN=X;UID=sa;PWD=***"},
        {"DSN=X;pwd=secret;UID=sa;", "DSN=X;pwd=***;UID=sa;"},
        {"DSN=X;Password={se;cr}}et};Port=5432", "DSN=X;Password=***;Port=5432"},
        {"DSN=X;SSLPassword=k;", "DSN=X;SSLPassword=***;"},
        {"DSN=X;PWD=", "DSN=X;PWD=***"},
        {"ODBC;DSN=X;PWD=s", "ODBC;DSN=X;PWD=***"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConnectString::MaskPasswords(c.pszIn), c.pszOut) << c.pszIn;
        // Apart from the exact text, this checks that no masked value still holds the password
        // text.
        EXPECT_FALSE(ConnectString::MaskPasswords(c.pszIn).contains("secret")) << c.pszIn;
    }
}

TEST(ConnectStringTest, MaskedPasswordsLeftAsTheyAreGetTheStoredOnesBack)
{
    struct Case
    {
        const char* pszEdited;
        const char* pszStored;
        const char* pszResult;
    };
    const Case cases[] = {
        // Left as shown: the stored text.
        {"UID=sa;PWD=***;Port=5432", "UID=sa;PWD=secret;Port=5432", "UID=sa;PWD=secret;Port=5432"},
        {"UID=sa;PWD=***", "UID=sa;PWD={se;cr}}et}", "UID=sa;PWD={se;cr}}et}"},
        // Other attributes edited, the key in another case.
        {"UID=other;pwd=***;Server=db2", "UID=sa;PWD=secret", "UID=other;pwd=secret;Server=db2"},
        // A new password replaces the stored one.
        {"UID=sa;PWD=n3w", "UID=sa;PWD=secret", "UID=sa;PWD=n3w"},
        // The n-th mask takes the n-th password of its key, also when one before it was retyped.
        {"PWD=n3w;PWD=***", "PWD=first;PWD=second", "PWD=n3w;PWD=second"},
        {"Password=***;SSLPassword=***", "SSLPassword=k;Password=p", "Password=p;SSLPassword=k"},
        // Nothing stored for it: the mask is what was typed.
        {"UID=sa;PWD=***", "UID=sa", "UID=sa;PWD=***"},
        {"", "UID=sa;PWD=secret", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConnectString::UnmaskPasswords(c.pszEdited, c.pszStored), c.pszResult) << c.pszEdited;
        // What the dialog shows, left alone, gives the stored text back.
        EXPECT_EQ(ConnectString::UnmaskPasswords(ConnectString::MaskPasswords(c.pszStored), c.pszStored),
                  c.pszStored)
            << c.pszStored;
    }
}

} // namespace
