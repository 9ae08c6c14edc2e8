/*
 * Opens a path or address: when the opener program can be found it runs as a watched child whose
 * end is checked in a callback, and otherwise QDesktopServices is tried. g_nRunning counts openers
 * started and not yet ended; it is raised before the start and lowered in the end callback, or at
 * once when the start fails. Failures seen after a successful start are reported here to the
 * activity log and in a message box, with Reason building the message from the child's error
 * output and how it ended.
 */
#include "console/ui/DesktopOpener.h"

#include "Common/ActivityLog.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "console/ui/OutsideProgram.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace {

// Lines of the opener's error output shown: the reason comes last, after any warnings.
constexpr qsizetype MESSAGE_LINES = 6;

int g_nRunning = 0;

// Why the opener failed: the end of its error output, then how it ended.
QString Reason(const OUTSIDE_PROGRAM_END& end)
{
    const QString strOpener = QString::fromUtf16(CDesktopOpener::OPENER);
    QStringList astrLines;
    // Blank lines are dropped and the rest trimmed before counting, so the lines kept are the last
    // non-blank ones.
    for (const QString& strLine : end.strErrorOutput.split(u'\n')) {
        if (!strLine.trimmed().isEmpty())
            astrLines.append(strLine.trimmed());
    }
    // With ten non-blank lines, mid(max(0, 10 - 6)) = mid(4) keeps the last six; with three,
    // mid(0) keeps all of them.
    astrLines = astrLines.mid(std::max<qsizetype>(0, astrLines.size() - MESSAGE_LINES));
    if (!end.bStarted)
        astrLines.append(Format("%s could not be started: %s", strOpener, end.strError));
    else if (end.bCrashed)
        astrLines.append(Format("%s ended abnormally: %s", strOpener, end.strError));
    else
        astrLines.append(Format("%s ended with exit code %d.", strOpener, end.nExitCode));
    return astrLines.join(u'\n');
}

void Report(const QString& strTarget, const QString& strReason)
{
    // The log keeps one line per error, so the reason's line breaks become spaces there; the box
    // keeps them.
    CActivityLog::LogError("Error opening \"%s\" - %s", strTarget, QString(strReason).replace(u'\n', u' '));
    CPrompter::Get().MessageBox(QApplication::activeWindow(), CDesktopOpener::ErrorText(strTarget, strReason),
                                QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}

} // namespace

bool CDesktopOpener::Open(const QString& strFileOrAddress)
{
    // A path is a file; anything with a scheme (http:, mailto:) is an address.
    const QUrl url = QFileInfo(strFileOrAddress).isAbsolute() ? QUrl::fromLocalFile(strFileOrAddress)
                                                              : QUrl::fromUserInput(strFileOrAddress);
    const COutsideProgram opener({QString::fromUtf16(OPENER)});
    // An empty result means the opener is not installed; openUrl then decides, and it can only say
    // whether something started.
    if (opener.FindExecutable().isEmpty()) {
        if (QDesktopServices::openUrl(url))
            return true;
        CActivityLog::LogError("Error opening \"%s\" - %s is not installed, and no other program was found.",
                               strFileOrAddress, QString::fromUtf16(OPENER));
        return false;
    }
    // A local file reaches the opener as a plain path, anything else as its fully encoded address.
    const QString strTarget = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    QString strError;
    // Raised before the start; it is lowered by the end callback, or in the branch below when the
    // start fails.
    ++g_nRunning;
    const bool bStarted = opener.StartWatched(
        {strTarget}, QString(),
        [strFileOrAddress](const OUTSIDE_PROGRAM_END& end) {
            // Only a clean exit with code 0 stays silent; not starting, crashing and every other
            // exit code are reported to the user.
            if (!end.bStarted || end.bCrashed || end.nExitCode != 0)
                Report(strFileOrAddress, Reason(end));
            --g_nRunning;
        },
        strError);
    // A failed start is only logged; the false return leaves telling the user to the caller.
    if (!bStarted) {
        --g_nRunning;
        CActivityLog::LogError("Error opening \"%s\" - %s", strFileOrAddress, strError);
    }
    return bStarted;
}

int CDesktopOpener::Running()
{
    return g_nRunning;
}

QString CDesktopOpener::ErrorText(const QString& strTarget, const QString& strReason)
{
    // The reason follows the target after a line holding a single space, so the box shows the
    // heading, a near-empty line, then the reason's lines.
    return Format("Error opening \"%s\" -\n \n%s", strTarget, strReason);
}
