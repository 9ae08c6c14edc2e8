// Alarm scripts: VBScript texts that the alarm-editing program keeps by name in the keyed-line
// file "TarvexAlarmScripts.txt" in the service's data folder. The Script action fills the
// record's values into the constants that a script declares in its class-variables block, and
// runs it with the configured script host, with a time limit, returning what the script printed.
//
// A script in the file is the line "100 <name>", the line "101 <text>" and the line "@EOR@".
// Form feed, line feed, carriage return and tab are written as the escapes "{{-\f-}}",
// "{{-\n-}}", "{{-\r-}}" and "{{-\t-}}" (eight characters each), so that a value fits on a line.
#pragma once

#include "Common/KeyedLineFile.h"
#include "alarmsvc/ActionProgram.h"
#include "platform/win32/Win32Types.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

class CAlarmScripts : public CKeyedLineFile
{
public:
    static constexpr QStringView FILE_NAME = u"TarvexAlarmScripts.txt";
    static constexpr QStringView SCRIPT_END = u"@EOR@";
    // The lines that open and close the class-variables block (VBScript comments).
    static constexpr QStringView BLOCK_BEGIN = u"' {{CLASS_VARIABLES";
    static constexpr QStringView BLOCK_END = u"' }}CLASS_VARIABLES";
    // A value is cut to this many characters before it is filled in.
    static constexpr qsizetype MAX_VALUE = 1024;

    // The scripts file in the service's data folder.
    static QString DefaultPath();

    // Reads the scripts file. A missing, unreadable or empty file, and one that untrusted
    // accounts could change (refused with a service-log line), leave the map as it is.
    BOOL Load();
    BOOL LoadFile(const QString& strPath);
    // Replaces the map by the scripts in the lines; no lines at all change nothing. Lines after
    // the last "@EOR@" are dropped.
    void Parse(const QStringList& astrLines);

    // Turns the four characters into their escapes (bEscape) or back.
    static QString EscapeText(const QString& strText, bool bEscape);

    // The script's text; "" when there is no script of that name (names are case-sensitive).
    QString Lookup(const QString& strName) const { return m_scripts.value(strName); }
    void SetAt(const QString& strName, const QString& strText) { m_scripts.insert(strName, strText); }
    void RemoveKey(const QString& strName) { m_scripts.remove(strName); }
    void Rename(const QString& strOldName, const QString& strNewName, const QString& strText);
    int GetCount() const { return static_cast<int>(m_scripts.size()); }

    // The script with the record's values in its constants: inside the class-variables block,
    // a line that begins with "Const str<id>" for a field of the record gets the field's value
    // in place of its empty string "". Lines outside the block are never changed. anFieldIds and
    // astrValues are the record's fields in order (id 0 for a field without one). The filled
    // script also replaces the one in the map; astrVariables gets "str<id>" for each filled line.
    QString BuildScriptWithValues(const QString& strName, const QList<unsigned>& anFieldIds,
                                  const QStringList& astrValues, QStringList& astrVariables);
    QString BuildScript(const QString& strName, const QList<unsigned>& anFieldIds,
                        const QStringList& astrValues);

    // A value as a VBScript string expression that cannot end early: the value between double
    // quotes, with every double quote, control character and character beyond Latin-1 joined in
    // as Chr(n) or ChrW(n), so that no record value can close the string or the line it sits in.
    static QString QuoteValue(const QString& strValue);

private:
    QHash<QString, QString> m_scripts;
};

// The marker lines around what the script printed.
inline constexpr QStringView SCRIPT_START_MARKER = u"# {{--Script-Start--}}";
inline constexpr QStringView SCRIPT_END_MARKER = u"# {{--Script-End--}}";

// The script host (its command gets the script file as the last argument) and its time limit
// come from the configuration file.
//
// Runs a script text: carriage returns removed, split at line feeds, run with the output cut.
void RunAlarmScript(const QString& strScript, QStringList& astrOutput, const ACTION_PROGRAM& host);

// Writes the script lines into a new private file with a name of its own, runs the script host on
// it (no shell; the private temporary folder as its current folder) until it ends or its time
// limit passes, and deletes the file. The output lines are the run's report: its header, the
// command, the start marker, what the script printed (standard output and error) and the lines
// saying why the run failed, the end marker and the footer. With bCutOutput only the lines
// between the markers remain, when there is at least one.
void RunScriptHost(const ACTION_PROGRAM& host, bool bCutOutput, const QStringList& astrScript,
                   QStringList& astrOutput);
