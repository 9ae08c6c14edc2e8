// What the database dialogs offer: the data sources of the driver manager and the archive periods,
// and which entry stands for a stored value.
//
// A stored value that the lists do not hold (a data source that is gone, a number of hours set by
// another tool) is offered as an entry of its own and preselected, so that confirming the dialog
// after some other change keeps it instead of quietly putting the first entry in its place.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QList>
#include <QString>
#include <QStringList>

// One entry of a data-source box.
struct DSN_CHOICE
{
    QString strName;
    // False for a stored name that the driver manager does not list (any more).
    bool bListed = true;
};

// One entry of a period box.
struct PERIOD_CHOICE
{
    QString strText;
    DWORD nHours = 0;
};

namespace DataSourceChoices {

// The data sources of the driver manager, user and system, by their full names: each name once,
// sorted alphabetically (ignoring case, then exactly). Empty when the driver manager cannot be
// asked.
QStringList ListDataSources();
// The same ordering for a list already read.
QStringList SortedNames(const QStringList& astrNames);

// The listed name that stands for strName: the one spelt the same, else the one that differs
// only in case; -1 when none does. A listed name that merely begins with strName is another
// data source.
int FindListed(const QStringList& astrListed, const QString& strName);

// The entries of a data-source box for the stored name, and in nSelected the one that stands for
// it. A stored name that is not listed comes first, marked, and is the one selected; an empty
// stored name selects the first listed one (-1 with an empty list).
QList<DSN_CHOICE> ForStoredName(const QStringList& astrListed, const QString& strStored, int& nSelected);

// The text of an entry in its box: the name, with " (not found)" for one that is not listed.
QString EntryText(const DSN_CHOICE& choice);

// The 22 archive periods and, at its place by hours, a row for nKeep when none has it; nSelected
// is the row of nKeep. The old "5 years" value is the "5 years" row.
QList<PERIOD_CHOICE> PeriodsKeeping(DWORD nKeep, int& nSelected);

} // namespace DataSourceChoices
