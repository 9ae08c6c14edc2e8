// A named mutex shared by the processes of this machine (CreateMutex with a name), kept as a lock
// file <runtime root>/lock/<name> that holders lock with flock. A holder that dies releases it
// with its process, as Windows abandons a mutex. Like the Windows object, opening it always gives
// a handle; ownership is a separate question.
#pragma once

#include <QString>

class CNamedMutex
{
public:
    CNamedMutex() = default;
    ~CNamedMutex();
    CNamedMutex(const CNamedMutex&) = delete;
    CNamedMutex& operator=(const CNamedMutex&) = delete;

    // Creates or opens the mutex of the name and, with bInitialOwner, takes ownership when no one
    // else holds it (without waiting). TRUE when a handle was obtained, whoever owns the mutex;
    // FALSE for a name that is empty or holds "/", or when the lock file cannot be opened.
    // An object that still has a handle closes it first.
    bool Create(const QString& strName, bool bInitialOwner);
    bool IsOpen() const { return m_fd >= 0; }
    bool IsOwner() const { return m_bOwner; }

    // Takes ownership when no one else holds it, without waiting. TRUE when owned afterwards.
    bool TryLock();
    // Gives up ownership; the handle stays open.
    void Release();
    // Gives up ownership and the handle.
    void Close();

    // The lock file of a name.
    static QString LockPath(const QString& strName);

private:
    int m_fd = -1;
    bool m_bOwner = false;
};
