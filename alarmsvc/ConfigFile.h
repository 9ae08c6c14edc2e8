// The alarms service's configuration file: "<program name>.cfg" in the service's data folder
// (Sentrova.cfg). Lines "KEY = value": the key is folded to lower case and split from the value at
// the first " = " (blank, equals sign, blank); "#" lines, empty lines and lines without " = " are
// skipped; a later line with the same key wins. The one key the service uses is MESSAGE_PORT,
// the listener's TCP port (default "7261").
#pragma once

#include <QHash>
#include <QString>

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
    // The value of the key (folded to lower case first), or the default.
    QString GetValue(const QString& strKey, const QString& strDefault) const;

    const QString& GetPath() const { return m_strPath; }

    // "<name>.cfg" for a program file name: the part from its last "." replaced, or ".cfg"
    // appended to a name without one.
    static QString FileNameFor(const QString& strProgramName);

    static constexpr int MAX_LINE = 511;

private:
    QString m_strPath;
    QHash<QString, QString> m_values;
};
