// The alarms service's configuration file: "<program name>.cfg" in the service's data folder
// (Sentrova.cfg). Lines "KEY = value": the key is folded to lower case and split from the value at
// the first " = " (blank, equals sign, blank); "#" lines, empty lines and lines without " = " are
// skipped; a later line with the same key wins. The keys the service uses are below, each with
// the value that applies when the file does not set it.
#pragma once

#include "Common/ProductKeys.h"

#include <QFileDevice>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

struct CONFIG_KEY
{
    QStringView strKey;
    QStringView strDefault;
};

// The listener's TCP port; 0 lets the system choose a free one (the log names it).
inline constexpr CONFIG_KEY CONFIG_MESSAGE_PORT{u"MESSAGE_PORT", DEFAULT_ALARM_PORT};
// The local IPv4 address the listener binds (a dotted address or a host name); all by default.
inline constexpr CONFIG_KEY CONFIG_LISTEN_ADDRESS{u"LISTEN_ADDRESS", u"0.0.0.0"};
// The peers whose connections are accepted: dotted IPv4 addresses and ranges "address/bits",
// separated by blanks, commas or semicolons. Only this computer by default; a console on another
// computer needs its address here.
inline constexpr CONFIG_KEY CONFIG_ALLOWED_PEERS{u"ALLOWED_PEERS", u"127.0.0.0/8"};
// The connections served at one time, in all and from one peer (every loopback address is one).
// When they are full, a new connection closes the connection of the full scope that has waited
// longest for its next message, or is closed at once when every one of them is reading one.
inline constexpr CONFIG_KEY CONFIG_MAX_LINKS{u"MAX_LINKS", u"64"};
inline constexpr CONFIG_KEY CONFIG_MAX_LINKS_PER_PEER{u"MAX_LINKS_PER_PEER", u"8"};
// The programs of the actions: a command and its arguments, split at blanks (double quotes keep
// an argument with blanks together) and started without a shell. The Script action adds the
// script file, the Sound action the sound file, the Net Send action the recipient and the
// message, each as one more argument. Empty: the action reports that it has no program.
inline constexpr CONFIG_KEY CONFIG_SCRIPT_HOST{u"SCRIPT_HOST", u""};
inline constexpr CONFIG_KEY CONFIG_SOUND_PLAYER{u"SOUND_PLAYER", u"aplay -q"};
inline constexpr CONFIG_KEY CONFIG_NETSEND_COMMAND{u"NETSEND_COMMAND", u""};
// Time limits in seconds: a program still running then is killed, so that it cannot hold up
// the alarms behind it or the service's stop. A value that is no number above 0 gives the default.
inline constexpr CONFIG_KEY CONFIG_SCRIPT_TIMEOUT{u"SCRIPT_TIMEOUT", u"60"};
inline constexpr CONFIG_KEY CONFIG_SOUND_TIMEOUT{u"SOUND_TIMEOUT", u"60"};
inline constexpr CONFIG_KEY CONFIG_NETSEND_TIMEOUT{u"NETSEND_TIMEOUT", u"30"};
inline constexpr CONFIG_KEY CONFIG_SPEECH_TIMEOUT{u"SPEECH_TIMEOUT", u"60"};
// The mail server's port (0: the "mail" service's port, else 25); 1 lets the user name and
// password go over a connection without TLS; a PEM file of the certificates to trust in place of
// the system's (a relay with a certificate of its own CA, or a self-signed one).
inline constexpr CONFIG_KEY CONFIG_SMTP_PORT{u"SMTP_PORT", u"0"};
inline constexpr CONFIG_KEY CONFIG_SMTP_ALLOW_UNENCRYPTED_AUTH{u"SMTP_ALLOW_UNENCRYPTED_AUTH", u"0"};
inline constexpr CONFIG_KEY CONFIG_SMTP_CA_FILE{u"SMTP_CA_FILE", u""};

class CConfigFile
{
public:
    // The file of the running program.
    CConfigFile();
    // Another file (tests, tools).
    explicit CConfigFile(const QString& strPath) : m_strPath(strPath) {}

    // Reads the file; TRUE when it could be opened. A file that untrusted accounts could change
    // is not read (a service-log line says why) and leaves every key at its default.
    bool Load();
    // Reads the file again, as Load does, when it may have changed since it was last read: its
    // size, times, owner or permissions differ, or it was read so soon after a change that the
    // file system's time stamps could hide another one. TRUE when it was read again. A check
    // costs one stat, so that a caller can make it before every use.
    bool Refresh();
    // The value of the key (folded to lower case first), or the default.
    QString GetValue(const QString& strKey, const QString& strDefault) const;
    QString GetValue(const CONFIG_KEY& key) const;
    // A command value split into the program and its arguments.
    QStringList GetCommand(const CONFIG_KEY& key) const;
    // A number value (decimal); the default when the value is no number of at least nMinimum.
    unsigned GetNumber(const CONFIG_KEY& key, unsigned nMinimum) const;

    const QString& GetPath() const { return m_strPath; }

    // "<name>.cfg" for a program file name: the part from its last "." replaced, or ".cfg"
    // appended to a name without one.
    static QString FileNameFor(const QString& strProgramName);

    static constexpr int MAX_LINE = 511;

private:
    // What tells one version of the file from another without reading it.
    struct FILE_STAMP
    {
        bool bExists = false;
        qint64 nSize = 0;
        qint64 nModifiedMs = 0;
        qint64 nChangedMs = 0;
        uint nOwner = 0;
        uint nGroup = 0;
        QFileDevice::Permissions permissions;
        bool operator==(const FILE_STAMP&) const = default;
    };
    FILE_STAMP ReadStamp() const;

    QString m_strPath;
    QHash<QString, QString> m_values;
    // The file as it was when last read, and whether a later change would show in its stamp.
    std::optional<FILE_STAMP> m_stamp;
    bool m_bSettled = false;
};
