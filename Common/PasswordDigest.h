// The stored form of a log-on password. New and changed passwords are kept as
// "$pbkdf2-sha256$<iterations>$<salt>$<key>" (salt and key in base64): PBKDF2-HMAC-SHA256 over
// the UTF-8 password with a random salt per password, so equal passwords never look alike and a
// stolen file costs a guesser the full iteration count per try. Files of older versions hold the
// salted MD5 text of CMD5::DigestPassword; it is still recognised so that such an account can log
// on once and be given the new form.
#pragma once

#include <QString>

class CPasswordDigest
{
public:
    static constexpr int ITERATIONS = 600000;
    static constexpr int SALT_SIZE = 16;
    static constexpr int KEY_SIZE = 32;

    enum class Match
    {
        None,
        Current, // the stored text is of the current form and the password fits
        OldForm, // the password fits an older digest: store Make(password) in its place
    };

    // The current form of the password with a fresh random salt; empty only when the system
    // cannot give random bytes.
    static QString Make(const QString& strPassword);
    // Whether the password fits the stored text. A stored text of neither form (such as a
    // password kept in the clear) never matches, and neither does offering the stored text itself.
    // Compared in constant time.
    static Match Verify(const QString& strStored, const QString& strPassword);

    static bool IsCurrentForm(const QString& strStored);
    // "%04X-" eight times, the last without the dash: 39 characters.
    static bool IsOldForm(const QString& strStored);
};
