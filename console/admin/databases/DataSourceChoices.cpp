/*
 * Turns the driver manager's data-source names and the archive periods into the entries of the
 * database dialogs, and picks the entry that stands for a stored value.
 */
#include "console/admin/databases/DataSourceChoices.h"

#include "console/database/DatabaseSettings.h"
#include "platform/odbc/OdbcInstaller.h"

#include <algorithm>

namespace DataSourceChoices {

QStringList ListDataSources()
{
    // A failed query to the driver manager yields an empty list.
    return SortedNames(OdbcInstaller::DataSourceNames().value_or(QStringList()));
}

QStringList SortedNames(const QStringList& astrNames)
{
    QStringList astrSorted = astrNames;
    // Sorts ignoring case and breaks ties by exact order, so names that differ only in case end up
    // adjacent. For example, "b", "a", "A" sorts to "A", "a", "b".
    std::sort(astrSorted.begin(), astrSorted.end(), [](const QString& strA, const QString& strB) {
        const int nOrder = strA.compare(strB, Qt::CaseInsensitive);
        return nOrder != 0 ? nOrder < 0 : strA < strB;
    });
    // A name defined as a user and as a system data source is listed twice.
    astrSorted.erase(std::unique(astrSorted.begin(), astrSorted.end()), astrSorted.end());
    return astrSorted;
}

int FindListed(const QStringList& astrListed, const QString& strName)
{
    if (strName.isEmpty())
        return -1;
    // The exact spelling wins over a case-only match. Among case-only matches, the first one
    // listed is taken.
    const qsizetype nExact = astrListed.indexOf(strName);
    if (nExact >= 0)
        return static_cast<int>(nExact);
    for (qsizetype i = 0; i < astrListed.size(); ++i) {
        if (astrListed[i].compare(strName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

QList<DSN_CHOICE> ForStoredName(const QStringList& astrListed, const QString& strStored, int& nSelected)
{
    QList<DSN_CHOICE> choices;
    const int nListed = FindListed(astrListed, strStored);
    const bool bMissing = nListed < 0 && !strStored.isEmpty();
    if (bMissing)
        choices.append({strStored, false});
    for (const QString& strName : astrListed)
        choices.append({strName, true});
    // nSelected is an index into choices. A prepended unlisted entry sits at 0 and shifts the
    // listed ones by one, so the found index is used only when nothing was prepended.
    if (bMissing)
        nSelected = 0;
    else
        nSelected = nListed >= 0 ? nListed : (choices.isEmpty() ? -1 : 0);
    return choices;
}

QString EntryText(const DSN_CHOICE& choice)
{
    return choice.bListed ? choice.strName : choice.strName + QStringLiteral(" (not found)");
}

QList<PERIOD_CHOICE> PeriodsKeeping(DWORD nKeep, int& nSelected)
{
    if (nKeep == CDatabaseSettings::LEGACY_FIVE_YEARS_HOURS)
        nKeep = CDatabaseSettings::FIVE_YEARS_HOURS;
    QList<PERIOD_CHOICE> rows;
    for (const ARCHIVE_PERIOD& period : CDatabaseSettings::GetArchivePeriods())
        rows.append({QString::fromUtf16(period.pszText), period.nHours});
    // Finds the first period with at least nKeep hours. An equal one means nKeep is already
    // offered. A larger one, or none, means a row for nKeep goes in there, before that period or
    // at the end; for example, 36 goes between 24 and 48.
    auto it = std::find_if(rows.begin(), rows.end(),
                           [nKeep](const PERIOD_CHOICE& row) { return row.nHours >= nKeep; });
    if (it == rows.end() || it->nHours != nKeep)
        it = rows.insert(it, {CDatabaseSettings::GetHoursText(nKeep), nKeep});
    nSelected = static_cast<int>(it - rows.begin());
    return rows;
}

} // namespace DataSourceChoices
