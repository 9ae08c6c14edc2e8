/*
 * Owns the one process-wide named mutex and closes any handle it holds before creating it again or
 * when destroyed.
 */
#include "console/database/DatabaseMutex.h"

CDatabaseMutex::~CDatabaseMutex()
{
    if (m_bHandle)
        m_mutex.Close();
}

CDatabaseMutex& CDatabaseMutex::Get()
{
    static CDatabaseMutex s_mutex;
    return s_mutex;
}

BOOL CDatabaseMutex::Create()
{
    if (m_bHandle)
        m_mutex.Close();
    m_bHandle = m_mutex.Create(QString::fromUtf16(MUTEX_NAME), true) ? TRUE : FALSE;
    return m_bHandle;
}
