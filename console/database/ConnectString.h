// ODBC connect strings and data-source names as the database layer builds, reads and shows them.
//
// A connect string is a list of "key=value" attributes separated by ";". A value that holds a
// ";", a brace or blanks at its ends is written in braces ("{...}", a "}" inside doubled), so a
// name can never add an attribute of its own.
#pragma once

#include <QString>

namespace ConnectString {

// The longest data-source name that the driver manager keeps.
inline constexpr qsizetype MAX_DSN_LENGTH = 32;

// Whether a data source of this name may be made here: 1 to 32 characters, each an ASCII letter
// or digit, a blank, "_", "-" or "."; not starting with ".". Such a name is also a safe file name
// inside the data folder and a safe section name of odbc.ini.
bool IsValidDataSourceName(const QString& strName);

// The value as it goes into a connect string: unchanged when that is safe, else in braces.
QString QuoteValue(const QString& strValue);

// "DSN=<name>;" with the name quoted where needed.
QString ForDataSource(const QString& strDsn);

// The data source a text names: for a connect string (a text that holds "DSN=") the value of
// its first DSN attribute, braces removed; otherwise the text itself, up to its first ";".
QString DataSourceName(const QString& strText);

// The connect string with the value of every password attribute (PWD, and every key that holds
// "password", in any case) replaced by "***": the form for logs and screens.
QString MaskPasswords(const QString& strConnect);

// The edited form of a masked text with its passwords back: every password attribute whose value
// was left as "***" takes the value of the same key (in any case, the n-th such key for the n-th)
// in the stored text; a value typed over it stays as typed, and so does a "***" that the stored
// text has no password for.
QString UnmaskPasswords(const QString& strEdited, const QString& strStored);

} // namespace ConnectString
