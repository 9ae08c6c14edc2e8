/*
 * Reads the administrator command from the client settings as a list, with the program first and
 * its arguments after it. Start runs that program detached, so the console does not wait for it.
 * When no program is set, Start fills in an error text instead of running anything.
 */
#include "console/admin/databases/OdbcAdministrator.h"

#include "Common/ClientSettings.h"

#include <QProcess>

namespace OdbcAdministrator {

QStringList Command()
{
    QStringList astrCommand;
    CClientSettings::GetInstance()->GetStringArray(QString::fromUtf16(SETTING_NAME), astrCommand);
    // A multi-string ends with an empty string.
    while (!astrCommand.isEmpty() && astrCommand.last().isEmpty())
        astrCommand.removeLast();
    // A first entry that is only blanks counts as no program at all, and the empty list tells
    // Start there is nothing to run.
    if (astrCommand.isEmpty() || astrCommand.first().trimmed().isEmpty())
        return {};
    return astrCommand;
}

bool Start(QString& strError)
{
    const QStringList astrCommand = Command();
    if (astrCommand.isEmpty()) {
        strError = QStringLiteral("No ODBC administrator program is set.");
        return false;
    }
    QProcess process;
    process.setProgram(astrCommand.first());
    process.setArguments(astrCommand.mid(1));
    // On failure the process's own error string is handed back to the caller.
    if (!process.startDetached()) {
        strError = process.errorString();
        return false;
    }
    return true;
}

} // namespace OdbcAdministrator
