/*
 * Tests CPasswordDigest, which makes and verifies stored password digests. Make writes a current
 * form "$pbkdf2-sha256$600000$salt$key" with a fresh salt each time. Verify reports Current for a
 * match in that form, OldForm for a match against the older salted-MD5 stored text so it can be
 * replaced, and None otherwise. Damaged or altered stored texts, texts with fewer iterations, and
 * plain passwords never match.
 */
#include "Common/PasswordDigest.h"
#include "Common/MD5.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

QString OldDigest(const QString& strPassword)
{
    QString strDigest;
    // Builds the older stored form exactly as CMD5 writes it, to feed Verify a realistic old
    // digest.
    CMD5().DigestPassword(CMD5::PasswordBytes(strPassword).constData(), strDigest);
    return strDigest;
}

} // namespace

TEST(PasswordDigest, NewFormIsSaltedAndMatchesOnlyItsOwnPassword)
{
    const QString strPassword = QStringLiteral("Grüße\u20AC");
    const QString strFirst = CPasswordDigest::Make(strPassword);
    const QString strSecond = CPasswordDigest::Make(strPassword);
    ASSERT_TRUE(CPasswordDigest::IsCurrentForm(strFirst)) << strFirst.toStdString();
    EXPECT_TRUE(strFirst.startsWith(u"$pbkdf2-sha256$600000$"));
    // The stored text has no tab, so it can sit in a tab-separated line.
    EXPECT_FALSE(strFirst.contains(u'\t'));
    // Each call draws its own salt, so one password gives two different stored texts.
    EXPECT_NE(strFirst, strSecond) << "two accounts with one password must not look alike";

    EXPECT_EQ(CPasswordDigest::Verify(strFirst, strPassword), CPasswordDigest::Match::Current);
    EXPECT_EQ(CPasswordDigest::Verify(strSecond, strPassword), CPasswordDigest::Match::Current);
    // The whole UTF-8 text counts: the old digest's low-byte folding and case blindness are gone.
    EXPECT_EQ(CPasswordDigest::Verify(strFirst, QStringLiteral("Grüße\u21AC")), CPasswordDigest::Match::None);
    EXPECT_EQ(CPasswordDigest::Verify(strFirst, QStringLiteral("GRÜSSE\u20AC")),
              CPasswordDigest::Match::None);
    // A stored digest typed as the password does not match its own text.
    EXPECT_EQ(CPasswordDigest::Verify(strFirst, strFirst), CPasswordDigest::Match::None);
}

TEST(PasswordDigest, OldFormMatchesOnceForUpgradeButNeverItsOwnTextOrAPlainEntry)
{
    const QString strOld = OldDigest(QStringLiteral("secret"));
    ASSERT_TRUE(CPasswordDigest::IsOldForm(strOld));
    EXPECT_EQ(CPasswordDigest::Verify(strOld, QStringLiteral("secret")), CPasswordDigest::Match::OldForm);
    // The old form's hex digits are compared without regard to case, so a lowercased stored text
    // still matches.
    EXPECT_EQ(CPasswordDigest::Verify(strOld.toLower(), QStringLiteral("secret")),
              CPasswordDigest::Match::OldForm);
    EXPECT_EQ(CPasswordDigest::Verify(strOld, QStringLiteral("Secret")), CPasswordDigest::Match::None);
    EXPECT_EQ(CPasswordDigest::Verify(strOld, strOld), CPasswordDigest::Match::None);

    // A password kept in the clear is never accepted, whatever is typed.
    EXPECT_EQ(CPasswordDigest::Verify(QStringLiteral("secret"), QStringLiteral("secret")),
              CPasswordDigest::Match::None);
    EXPECT_EQ(CPasswordDigest::Verify(QString(), QString()), CPasswordDigest::Match::None);
}

TEST(PasswordDigest, DamagedOrWeakenedStoredTextsNeverMatch)
{
    const QString strGood = CPasswordDigest::Make(QStringLiteral("pw"));
    // Splitting on '$' gives an empty first field, because the text starts with '$', then the
    // scheme, iteration count, salt and key.
    const QStringList astrParts = strGood.split(u'$'); // "", "pbkdf2-sha256", count, salt, key
    ASSERT_EQ(astrParts.size(), 5);
    const struct
    {
        const char* pszWhy;
        QString strStored;
    } aCases[] = {
        {"fewer iterations than this version writes",
         QStringLiteral("$pbkdf2-sha256$1000$%1$%2").arg(astrParts[3], astrParts[4])},
        {"iterations not a number", QStringLiteral("$pbkdf2-sha256$x$%1$%2").arg(astrParts[3], astrParts[4])},
        {"key cut short",
         QStringLiteral("$pbkdf2-sha256$600000$%1$%2").arg(astrParts[3], astrParts[4].left(20))},
        {"salt not base64", QStringLiteral("$pbkdf2-sha256$600000$!!!!$%1").arg(astrParts[4])},
        {"extra field", strGood + QStringLiteral("$x")},
        {"old form one digit short", OldDigest(QStringLiteral("pw")).left(38)},
    };
    for (const auto& c : aCases) {
        EXPECT_FALSE(CPasswordDigest::IsCurrentForm(c.strStored)) << c.pszWhy;
        EXPECT_EQ(CPasswordDigest::Verify(c.strStored, QStringLiteral("pw")), CPasswordDigest::Match::None)
            << c.pszWhy;
    }
}
