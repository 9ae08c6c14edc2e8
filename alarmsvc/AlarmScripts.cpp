/*
 * Keeps named alarm scripts read from a file in the service's data folder, fills the constants of
 * a script's value block with an alarm's field values, and runs a script through a host program
 * from a temporary file. Parse builds the name-to-text map from numbered field lines, closing each
 * script at an end line. BuildScriptWithValues takes a script from that map, fills it and stores
 * the filled text back under the same name. RunScriptHost writes the script out, runs the host on
 * it and frames the output between start and end markers, and RunAlarmScript cuts the output back
 * to the part between them.
 */
#include "alarmsvc/AlarmScripts.h"

#include "Common/AnsiCodePage.h"
#include "Common/AppPaths.h"
#include "Common/Format.h"
#include "alarmsvc/ServiceFolders.h"
#include "platform/services/ServiceControl.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>

namespace {

// A character that a stored script text may not hold on its one line, and the token that stands
// for it in the file.
struct ESCAPE
{
    QChar ch;
    QStringView strEscape;
};

// In this order both ways.
constexpr ESCAPE ESCAPES[] = {
    {u'\f', u"{{-\\f-}}"},
    {u'\n', u"{{-\\n-}}"},
    {u'\r', u"{{-\\r-}}"},
    {u'\t', u"{{-\\t-}}"},
};

// Field numbers of the file's lines that give a script's name and its text.
constexpr int KEY_NAME = 100;
constexpr int KEY_TEXT = 101;

// Whether the character may stand as it is inside a VBScript string: a printable Latin-1 character
// other than the double quote and DEL.
bool IsLiteral(QChar ch)
{
    const char16_t c = ch.unicode();
    return c >= 0x20 && c != 0x7F && c != u'"' && c <= 0xFF;
}

} // namespace

QString CAlarmScripts::DefaultPath()
{
    return ServiceFolders::DataFile(FILE_NAME.toString());
}

BOOL CAlarmScripts::Load()
{
    return LoadFile(DefaultPath());
}

BOOL CAlarmScripts::LoadFile(const QString& strPath)
{
    if (!ServiceFolders::MayRead(strPath, QStringLiteral("alarm scripts file ") + strPath))
        return FALSE;
    QStringList astrLines;
    ReadFile(strPath, astrLines);
    Parse(astrLines);
    // True when the file gave any lines; a file that gave none leaves the scripts already loaded
    // in place.
    return !astrLines.isEmpty();
}

void CAlarmScripts::Parse(const QStringList& astrLines)
{
    // An empty list keeps the scripts as they are; any other list replaces them all.
    if (astrLines.isEmpty())
        return;
    m_scripts.clear();
    QString strName;
    QString strText;
    for (const QString& strLine : astrLines) {
        // The end line stores the name and text seen since the previous end line; a script whose
        // end line never comes is not stored.
        if (strLine == SCRIPT_END) {
            m_scripts.insert(strName, strText);
            strName.clear();
            strText.clear();
            continue;
        }
        switch (GetFieldNumber(strLine)) {
        case KEY_NAME:
            strName = EscapeText(GetFieldValue(strLine), false);
            break;
        case KEY_TEXT:
            strText = EscapeText(GetFieldValue(strLine), false);
            break;
        default:
            break;
        }
    }
}

// Escaping turns each listed control character into its token and unescaping turns the tokens
// back, so a line break in a script's text becomes {{-\n-}} and the text fits on one line of the
// file.
QString CAlarmScripts::EscapeText(const QString& strText, bool bEscape)
{
    QString strOut = strText;
    for (const ESCAPE& escape : ESCAPES) {
        if (bEscape)
            strOut.replace(escape.ch, escape.strEscape.toString());
        else
            strOut.replace(escape.strEscape.toString(), QString(escape.ch));
    }
    return strOut;
}

void CAlarmScripts::Rename(const QString& strOldName, const QString& strNewName, const QString& strText)
{
    m_scripts.remove(strOldName);
    m_scripts.insert(strNewName, strText);
}

// For example, a"b followed by a tab gives "a" & Chr(34) & "b" & Chr(9) & "", and a character
// above 0xFF goes through ChrW with its code.
QString CAlarmScripts::QuoteValue(const QString& strValue)
{
    // VBScript has no escapes inside a string: whatever may not stand in one is joined in.
    QString strQuoted = QStringLiteral("\"");
    for (const QChar ch : strValue) {
        if (IsLiteral(ch))
            strQuoted += ch;
        else if (ch.unicode() <= 0xFF)
            strQuoted += Format("\" & Chr(%u) & \"", static_cast<unsigned>(ch.unicode()));
        else
            strQuoted += Format("\" & ChrW(%u) & \"", static_cast<unsigned>(ch.unicode()));
    }
    return strQuoted + u'"';
}

QString CAlarmScripts::BuildScriptWithValues(const QString& strName, const QList<unsigned>& anFieldIds,
                                             const QStringList& astrValues, QStringList& astrVariables)
{
    astrVariables.clear();
    QString strText = Lookup(strName);
    strText.remove(u'\r');
    QStringList astrLines = strText.split(u'\n');

    // Only lines after the one starting with BLOCK_BEGIN and before the one starting with
    // BLOCK_END are filled; without a begin line nothing is filled.
    bool bInBlock = false;
    for (QString& strLine : astrLines) {
        if (!bInBlock) {
            bInBlock = strLine.startsWith(BLOCK_BEGIN);
            continue;
        }
        if (strLine.startsWith(BLOCK_END))
            break;
        // Field ids and values pair by position, and the extra entries on the longer side are
        // ignored.
        const qsizetype nFields = std::min(anFieldIds.size(), astrValues.size());
        for (qsizetype i = 0; i < nFields; ++i) {
            if (!strLine.startsWith(Format("Const str%u", anFieldIds[i])))
                continue;
            // Every "" on the line becomes the quoted value, cut to MAX_VALUE characters; only the
            // first field whose prefix the line starts with fills it.
            strLine.replace(QStringLiteral("\"\""), QuoteValue(astrValues[i].left(MAX_VALUE)));
            astrVariables.append(Format("str%u", anFieldIds[i]));
            break;
        }
    }
    const QString strScript = astrLines.join(QStringLiteral("\r\n"));
    // The filled text replaces the stored one, so a later build under this name starts from the
    // filled script.
    SetAt(strName, strScript);
    return strScript;
}

QString CAlarmScripts::BuildScript(const QString& strName, const QList<unsigned>& anFieldIds,
                                   const QStringList& astrValues)
{
    QStringList astrVariables;
    return BuildScriptWithValues(strName, anFieldIds, astrValues, astrVariables);
}

void RunAlarmScript(const QString& strScript, QStringList& astrOutput, const ACTION_PROGRAM& host)
{
    QString strText = strScript;
    strText.remove(u'\r');
    astrOutput.clear();
    RunScriptHost(host, true, strText.split(u'\n'), astrOutput);
}

void RunScriptHost(const ACTION_PROGRAM& host, bool bCutOutput, const QStringList& astrScript,
                   QStringList& astrOutput)
{
    astrOutput.clear();
    const QString strFolder = CAppPaths::GetInstance().GetTempCompanyFolder();
    // A name of its own for every run (made with the user's modes only, 0600), so that runs never
    // share a file and nobody else can read or replace the script; deleted when the run is over.
    QTemporaryFile scriptFile(strFolder + QStringLiteral("/TarvexScript-XXXXXX.vbs"));
    QStringList astrRun;
    ACTION_PROGRAM_OUTPUT run;
    if (!scriptFile.open()) {
        run.astrErrors.append(Format("Error writing the script file %s - %s", scriptFile.fileTemplate(),
                                     scriptFile.errorString()));
    } else {
        QByteArray bytes;
        for (const QString& strLine : astrScript)
            bytes += ToAnsi(strLine) + "\r\n";
        if (scriptFile.write(bytes) != bytes.size() || !scriptFile.flush()) {
            run.astrErrors.append(Format("Error writing the script file %s - %s", scriptFile.fileName(),
                                         scriptFile.errorString()));
        } else {
            // Closed before the run so that the host can open the file.
            scriptFile.close();
            RunActionProgram(host, {scriptFile.fileName()}, true, run);
        }
    }

    const QString strScriptName = QFileInfo(scriptFile.fileName()).fileName();
    // The listing gives the temp folder to change to and the host's command with the script's bare
    // name; the run's output and errors, including any error from writing the file, stand between
    // the two markers.
    astrOutput << QStringLiteral("#++") << QStringLiteral("#")
               << Format("#   TARVEX DOS Command file to run VBS script %s", strScriptName)
               << QStringLiteral("#") << QStringLiteral("#   Change Directory") << QStringLiteral("#")
               << strFolder << QStringLiteral("#") << QStringLiteral("#   Command") << QStringLiteral("#")
               << u'"' + QuoteCommand(host.astrCommand + QStringList{strScriptName}) + u'"'
               << SCRIPT_START_MARKER.toString();
    astrOutput += run.astrOutput;
    astrOutput += run.astrErrors;
    astrOutput << SCRIPT_END_MARKER.toString() << QStringLiteral("#") << QStringLiteral("#   Finished")
               << QStringLiteral("#") << QStringLiteral("#--");

    if (!bCutOutput)
        return;
    // The cut keeps the lines after the first one containing the start marker, up to the first one
    // containing the end marker; when no lines lie between them, the whole listing stays.
    QStringList astrCut;
    bool bInside = false;
    for (const QString& strLine : astrOutput) {
        if (!bInside) {
            bInside = strLine.contains(SCRIPT_START_MARKER);
            continue;
        }
        if (strLine.contains(SCRIPT_END_MARKER))
            break;
        astrCut.append(strLine);
    }
    if (!astrCut.isEmpty())
        astrOutput = astrCut;
}
