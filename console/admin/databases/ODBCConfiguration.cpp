/*
 * Moves the database dialog's choices between the settings and the dialog. Load reads the three
 * data sources, plus the hours and update flags of Primary and Secondary. CheckDistinct rejects an
 * empty or repeated choice. Save writes the choices back and then checks each database's
 * structure.
 */
#include "console/admin/databases/ODBCConfiguration.h"

#include "console/database/DSNParameters.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/LogDatabase.h"

DATABASE_CHOICES CODBCConfiguration::Load(CDatabaseSettings& settings)
{
    DATABASE_CHOICES choices;
    for (int nIndex = CDatabaseSettings::PRIMARY; nIndex <= CDatabaseSettings::COMPLETE; ++nIndex)
        choices.astrDsn[nIndex] = settings.GetConfiguredDsn(nIndex);
    choices.anHours = {settings.GetPrimaryHours(), settings.GetSecondaryHours()};
    choices.abUpdate = {settings.GetPrimaryUpdate(), settings.GetSecondaryUpdate()};
    return choices;
}

std::optional<QString> CODBCConfiguration::CheckDistinct(const DATABASE_CHOICES& choices)
{
    for (size_t i = 0; i < choices.astrDsn.size(); ++i) {
        if (choices.astrDsn[i].isEmpty())
            return QStringLiteral("Choose an ODBC DSN for each database.");
        for (size_t j = i + 1; j < choices.astrDsn.size(); ++j) {
            // Names are compared ignoring case, so "Logs" and "logs" count as the same data
            // source. An empty entry is reported when the outer loop reaches it, so a duplicate
            // pair earlier in the list is reported first.
            if (choices.astrDsn[i].compare(choices.astrDsn[j], Qt::CaseInsensitive) == 0)
                return QString::fromUtf16(DUPLICATE_TEXT);
        }
    }
    return std::nullopt;
}

void CODBCConfiguration::Save(const DATABASE_CHOICES& choices, CDSNParameters& workingCopy,
                              CDatabaseSettings& settings, CDSNParameters& shared)
{
    for (int nIndex = CDatabaseSettings::PRIMARY; nIndex <= CDatabaseSettings::COMPLETE; ++nIndex)
        settings.SetDsn(nIndex, choices.astrDsn[nIndex]);
    for (int nIndex = CDatabaseSettings::PRIMARY; nIndex <= CDatabaseSettings::SECONDARY; ++nIndex) {
        settings.SetHours(nIndex, choices.anHours[nIndex]);
        settings.SetUpdate(nIndex, choices.abUpdate[nIndex]);
    }
    // The shared parameters are reloaded only after the working copy is saved, and only when it
    // was modified.
    if (workingCopy.IsModified()) {
        workingCopy.Save();
        shared.Load();
    }
    // Runs after the settings are written, for all three chosen data sources.
    CLogDatabase db;
    for (const QString& strDsn : choices.astrDsn)
        db.CheckDatabaseStructure(strDsn);
}
