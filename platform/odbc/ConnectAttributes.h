// Private to platform/odbc: the attributes of a connect string and of a data source, as the driver
// manager and the drivers read them, for the connections that open a data source without its
// driver.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace ConnectAttributes {

struct ATTRIBUTE
{
    QString strKey;
    QString strValue;
    // Where the attribute lies in the connect string, its ";" included.
    qsizetype nStart = 0;
    qsizetype nEnd = 0;
};

// "key=value" separated by ";"; a value in braces may hold ";" and a doubled "}".
QList<ATTRIBUTE> Parse(const QString& strConnect);
// The value of the first attribute with the key (letter case does not count); empty when none.
QString Value(const QList<ATTRIBUTE>& attributes, QStringView strKey);
// The connect string without the attributes of the key, the others as they were written.
QString Without(const QString& strConnect, QStringView strKey);

// An entry of a data source in odbc.ini: the user's data source of the name, else the system's.
QString DataSourceValue(const QString& strDsn, QStringView strKey);
// Every key that the data source's section holds.
QStringList DataSourceKeys(const QString& strDsn);
// The library file of a driver named by its section in odbcinst.ini or by its path.
QString DriverLibrary(const QString& strDriver);

// The connect string as a driver can read it. The drivers read "DSN=" up to the next ";" and take
// no notice of braces, so a data source whose name holds ";", "=", a brace or blanks at its ends
// would open some other data source. Such a name is replaced by the data source's own entries
// from odbc.ini, its driver first; an attribute that the string sets itself stays and wins.
QString ForDriver(const QString& strConnect);

} // namespace ConnectAttributes
