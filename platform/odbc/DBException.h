// The exception of the database classes: every failure of a connection, statement or recordset
// operation is thrown as one, carrying what the driver said.
#pragma once

#include <QString>

#include <exception>
#include <string>

class CDBException : public std::exception
{
public:
    // Return codes of our own, for failures that the driver did not report (a recordset used
    // against its state). Driver failures carry the ODBC return code (SQL_ERROR is -1).
    enum : short
    {
        DB_ERROR_NO_CONNECTION = 1001,
        DB_ERROR_FIELD_SCHEMA_MISMATCH = 1004,
        DB_ERROR_ILLEGAL_MODE = 1005,
        DB_ERROR_MULTIPLE_ROWS_AFFECTED = 1006,
        DB_ERROR_NO_CURRENT_RECORD = 1007,
        DB_ERROR_NO_ROWS_AFFECTED = 1008,
        DB_ERROR_RECORDSET_READONLY = 1009,
        DB_ERROR_NO_DATA_FOUND = 1016,
        DB_ERROR_NOT_UPDATABLE = 1020,
    };

    CDBException(short nRetCode, QString strError, QString strStateNativeOrigin = {},
                 QString strSqlState = {});

    // The message of every diagnostic record without its "[vendor]" prefixes, one per line.
    QString m_strError;
    // One line "State:%s,Native:%d,Origin:%s" per diagnostic record; the origin is the
    // message's "[vendor][component]" prefix.
    QString m_strStateNativeOrigin;
    // The ODBC return code (SQL_ERROR, SQL_INVALID_HANDLE ...) or one of the codes above.
    short m_nRetCode;

    // The five-character SQLSTATE of the first diagnostic record; empty for our own codes.
    const QString& GetSqlState() const { return m_strSqlState; }
    // The error message as it fits a buffer of nMaxError characters with its terminating zero.
    QString GetErrorMessage(int nMaxError = 512) const;

    const char* what() const noexcept override { return m_strWhat.c_str(); }

private:
    QString m_strSqlState;
    std::string m_strWhat;
};
