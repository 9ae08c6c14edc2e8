/*
 * Builds the what() text from the message plus the state lines in parentheses, and cuts the
 * message to fit a caller's buffer.
 */
#include "platform/odbc/DBException.h"

CDBException::CDBException(short nRetCode, QString strError, QString strStateNativeOrigin,
                           QString strSqlState)
    : m_strError(std::move(strError)), m_strStateNativeOrigin(std::move(strStateNativeOrigin)),
      m_nRetCode(nRetCode), m_strSqlState(std::move(strSqlState))
{
    m_strWhat = m_strError.toStdString();
    if (!m_strStateNativeOrigin.isEmpty())
        m_strWhat += " (" + m_strStateNativeOrigin.toStdString() + ")";
}

QString CDBException::GetErrorMessage(int nMaxError) const
{
    // nMaxError counts the terminating zero: 512 keeps 511 characters, 1 or less gives empty.
    return nMaxError <= 0 ? QString() : m_strError.left(nMaxError - 1);
}
