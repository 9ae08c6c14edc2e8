// The driver's catalog as recordsets: the data types it knows (SQLGetTypeInfo), its tables
// (SQLTables) and their privileges (SQLTablePrivileges). Each runs its catalog function where an
// ordinary recordset runs its SELECT, and copies every row into lists at once, in the driver's
// order.
#pragma once

#include "platform/odbc/Recordset.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class CODBCTypeInfo : public CRecordset
{
public:
    explicit CODBCTypeInfo(CDatabase* pDatabase);

    // Empties the lists and appends every row from the current one to the end. A NULL in
    // AUTO_INCREMENT, MAXIMUM_SCALE, MINIMUM_SCALE or UNSIGNED_ATTRIBUTE becomes -1. Returns
    // the end-of-rows state.
    BOOL ReadAll();

    const QStringList& GetCreateParamsList() const { return m_astrCreateParams; }
    const QStringList& GetTypeNameList() const { return m_astrTypeName; }
    const QList<int>& GetDataTypeList() const { return m_anDataType; }

    // Texts of the values, for showing the type information.
    // "SQL_VARCHAR" and the other names of the SQL type codes, else "Unknown (%d)".
    static QString TypeText(int nSqlType);
    static QString SearchableText(int nValue);
    static QString NullableText(int nValue);
    // -1 (no value) empty, 0 "No", 1 "Yes", else "Unknown (%d)".
    static QString YesNoText(int nValue);
    // -1 (no value) empty, else the number.
    static QString NumberText(int nValue);
    // -1 (no value) empty, 0 "No", any other "Yes".
    static QString FlagText(int nValue);

    // The fields of the current row.
    QString m_strCreateParams;
    QString m_strLiteralPrefix;
    QString m_strLiteralSuffix;
    QString m_strLocalTypeName;
    QString m_strTypeName;
    int m_nAutoIncrement = 0;
    int m_nCaseSensitive = 0;
    int m_nDataType = 0;
    int m_nMaximumScale = 0;
    int m_nMinimumScale = 0;
    int m_nMoney = 0;
    int m_nNullable = 0;
    int m_nSearchable = 0;
    int m_nUnsignedAttribute = 0;
    int m_nPrecision = 0;
    // The SQL type asked for before opening; 0 lists every type.
    short m_nRequestedType = 0;

    // One entry per row read, in the order of the fields above.
    QStringList m_astrCreateParams;
    QStringList m_astrLiteralPrefix;
    QStringList m_astrLiteralSuffix;
    QStringList m_astrLocalTypeName;
    QStringList m_astrTypeName;
    QList<int> m_anAutoIncrement;
    QList<int> m_anCaseSensitive;
    QList<int> m_anDataType;
    QList<int> m_anMaximumScale;
    QList<int> m_anMinimumScale;
    QList<int> m_anMoney;
    QList<int> m_anNullable;
    QList<int> m_anSearchable;
    QList<int> m_anUnsignedAttribute;
    QList<int> m_anPrecision;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
    void ExecuteStatement(CBackendStatement& statement) override;
};

class CODBCTableList : public CRecordset
{
public:
    explicit CODBCTableList(CDatabase* pDatabase);

    // Lists the tables (of every type) whose names match the pattern, every table without one.
    // FALSE when the driver has no SQLTables; a failure of the driver throws CDBException.
    BOOL QueryTables(const std::optional<QString>& strPattern, unsigned nOpenType = forwardOnly);
    // Empties the lists and appends every row.
    void ReadAll();
    // Every table of the connection into the lists.
    void OpenAll();
    // The tables that match the name into the lists; when none does, those that match it in lower
    // case.
    void OpenTable(const QString& strTable);
    // Whether a listed table has the name. Letter case does not count: PostgreSQL keeps the
    // names of tables created without quotes in lower case.
    BOOL TableExists(const QString& strName) const;
    // Appends the lines that describe one listed table, and a line "-".
    void DescribeRow(qsizetype nIndex, QStringList& astrLines) const;

    QString m_strTableQualifier;
    QString m_strTableOwner;
    QString m_strTableName;
    QString m_strTableType;
    QString m_strRemarks;

    QStringList m_astrNames;
    QStringList m_astrTypes;
    QStringList m_astrQualifiers;
    QStringList m_astrOwners;
    QStringList m_astrRemarks;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
    void ExecuteStatement(CBackendStatement& statement) override;

private:
    std::optional<QString> m_strPattern;
};

class CODBCTablePrivileges : public CRecordset
{
public:
    explicit CODBCTablePrivileges(CDatabase* pDatabase);

    // Lists the privileges on the tables that the patterns match (none: every one). FALSE when
    // the driver has no SQLTablePrivileges; a failure of the driver throws CDBException.
    BOOL QueryPrivileges(const std::optional<QString>& strQualifier, const std::optional<QString>& strOwner,
                         const std::optional<QString>& strTable, unsigned nOpenType = forwardOnly);
    // Every privilege of the connection into the lists (emptied first). 0 when the driver cannot
    // list them, else the end-of-rows state.
    BOOL ReadAll();

    QString m_strTableQualifier;
    QString m_strTableOwner;
    QString m_strTableName;
    QString m_strGrantor;
    QString m_strGrantee;
    QString m_strPrivilege;
    QString m_strIsGrantable;

    QStringList m_astrTableQualifier;
    QStringList m_astrTableOwner;
    QStringList m_astrTableName;
    QStringList m_astrGrantor;
    QStringList m_astrGrantee;
    QStringList m_astrPrivilege;
    QStringList m_astrIsGrantable;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
    void ExecuteStatement(CBackendStatement& statement) override;

private:
    std::optional<QString> m_strQualifier;
    std::optional<QString> m_strOwner;
    std::optional<QString> m_strTable;
};
