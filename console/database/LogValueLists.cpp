// The value lists of the report side bar's quick filters: the distinct values of one column,
// computed by the server, and the distinct prefixes of the Windows event texts.
#include "console/database/LogValueLists.h"

#include "console/database/ConnectString.h"

#include <QSet>

#include <functional>

namespace {

enum class ColumnRead
{
    NotOpened, // the data source did not open (logged by OpenDatabase)
    Failed,    // reading failed (logged)
    Done,
};

// Runs the statement (its identifiers come from the schema) on a connection of its own and hands
// every row's value to take.
ColumnRead ReadColumn(CLogConnection& db, const QString& strDsn, QStringView strTable, QStringView strColumn,
                      const QString& strSQL, const std::function<void(const QString&)>& take)
{
    CDatabase database;
    if (!db.OpenDatabase(database, strDsn, FALSE))
        return ColumnRead::NotOpened;
    CValueListRecordset rs(&database, strTable, strColumn);
    try {
        rs.m_strFilter.clear();
        rs.m_strSort.clear();
        rs.Open(CRecordset::dynaset, strSQL, CRecordset::readOnly);
        for (; !rs.IsEOF(); rs.MoveNext())
            take(rs.m_strValue);
        rs.Close();
        return ColumnRead::Done;
    } catch (const CDBException& e) {
        db.LogError("Error opening DSN .: %s", ConnectString::MaskPasswords(strDsn));
        db.LogError("Sort  ...: %s", rs.m_strSort);
        db.LogError("Filter ..: %s", rs.m_strFilter);
        db.LogError("Table ...: %s", rs.GetDefaultSQL());
        db.LogError("Error ...: %s", e.GetErrorMessage(CDatabaseBase::MAX_ERROR_MESSAGE));
        return ColumnRead::Failed;
    }
}

BOOL ReadDistinct(CLogConnection& db, const QString& strDsn, QStringView strTable, QStringView strColumn,
                  QStringList& astrValues)
{
    astrValues.clear();
    const auto take = [&astrValues](const QString& strValue) {
        if (!strValue.isEmpty())
            astrValues.append(strValue);
    };
    const QString strSQL = Format("SELECT DISTINCT %s FROM %s", strColumn, strTable);
    return ReadColumn(db, strDsn, strTable, strColumn, strSQL, take) == ColumnRead::Done;
}

} // namespace

BOOL CLogValueLists::GetDistinctValues(const QString& strDsn, QStringView strTable, QStringView strColumn,
                                       QStringList& astrValues)
{
    return ReadDistinct(*this, strDsn, strTable, strColumn, astrValues);
}

BOOL CLogValueLists::GetDistinctWindowsTextPrefixes(const QString& strDsn, QStringList& astrPrefixes)
{
    astrPrefixes.clear();
    // Every row's text (its first 255 characters) crosses the connection; the duplicates go here.
    QSet<QString> prefixes;
    const ColumnRead read = ReadColumn(*this, strDsn, TAB_WINDOWS_001, FLD_TEXT,
                                       Format("SELECT %s FROM %s", FLD_TEXT, TAB_WINDOWS_001),
                                       [&prefixes](const QString& strText) {
                                           const qsizetype nColon = strText.indexOf(u':');
                                           if (nColon > 0)
                                               prefixes.insert(strText.left(nColon));
                                       });
    // A failure while reading keeps what was gathered.
    if (read == ColumnRead::NotOpened)
        return FALSE;
    astrPrefixes.reserve(prefixes.size());
    for (const QString& strPrefix : prefixes)
        astrPrefixes.append(strPrefix);
    return TRUE;
}
