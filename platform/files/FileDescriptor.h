// A file descriptor that is closed when its owner goes, for the code that works on POSIX
// descriptors directly (pipes of child processes, lock files). Used inside platform/ only.
#pragma once

#include <unistd.h>

class CFileDescriptor
{
public:
    CFileDescriptor() = default;
    ~CFileDescriptor() { Close(); }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;

    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;
};
