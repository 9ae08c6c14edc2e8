#include "platform/sync/NamedMutex.h"

#include "platform/Locations.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CNamedMutex::~CNamedMutex()
{
    Close();
}

QString CNamedMutex::LockPath(const QString& strName)
{
    return Locations::RuntimeRoot() + QStringLiteral("/lock/") + strName;
}

bool CNamedMutex::Create(const QString& strName, bool bInitialOwner)
{
    Close();
    if (strName.isEmpty() || strName.contains(u'/') || strName == u"." || strName == u"..")
        return false;
    const QString strPath = LockPath(strName);
    Locations::EnsureFolder(Locations::RuntimeRoot() + QStringLiteral("/lock"));
    const QByteArray path = QFile::encodeName(strPath);
    // Everybody may take the lock, so every user's programs see the same mutex. A lock file that
    // someone else made and that we may not write is locked through a read-only descriptor.
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_fd < 0 && errno == EACCES)
        m_fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    if (bInitialOwner)
        TryLock();
    return true;
}

bool CNamedMutex::TryLock()
{
    if (m_fd < 0)
        return false;
    if (!m_bOwner) {
        int nResult;
        do {
            nResult = ::flock(m_fd, LOCK_EX | LOCK_NB);
        } while (nResult != 0 && errno == EINTR);
        m_bOwner = nResult == 0;
    }
    return m_bOwner;
}

void CNamedMutex::Release()
{
    if (m_fd >= 0 && m_bOwner)
        ::flock(m_fd, LOCK_UN);
    m_bOwner = false;
}

void CNamedMutex::Close()
{
    Release();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
