// Copy of one record to the clipboard: the report view puts the texts of every column of its kind
// that the column table marks as copied (shown or not, in column-table order) into the product's
// record block, with the kind's class code. The texts are the view's cell texts. The comparison of
// two records in a diff tool writes the same columns, one file per record.
#pragma once

#include "console/records/ColumnCodes.h"

#include <QString>
#include <QStringList>

#include <functional>

// A cell text of the record being copied, by column code.
using CellTextSource = std::function<QString(ColumnCode nCode)>;

namespace RecordCopy {

// The class code of the record block: the alarm class of the kind, with 5 for Other; 0 for a
// number without a kind.
unsigned ClassCode(int nPlatform);

// The titles and texts of the kind's copied columns. The Other kind has no columns: both stay
// empty.
void Fields(int nPlatform, const CellTextSource& cellText, QStringList& astrNames, QStringList& astrValues);

// The lines of a record's comparison file: for each copied column its title and a colon, then
// each line of its full text indented by four blanks (carriage returns dropped; an empty text is
// one line of four blanks), then an empty line.
QStringList DiffLines(int nPlatform, const CellTextSource& fullText);

} // namespace RecordCopy
