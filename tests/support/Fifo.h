// A FIFO (named pipe) that nobody writes, standing where a reader expects a file: opening it
// for reading waits for a writer, so a reader that does not refuse it hangs.
#pragma once

#include <QString>

#include <functional>

class CFifo
{
public:
    // Makes the FIFO; fails the current test when it cannot.
    explicit CFifo(const QString& strPath);

    const QString& Path() const { return m_strPath; }

    // Runs read on a thread: true when it returned by itself. A read still waiting after a generous
    // while gives false; the FIFO then gets writers that come and go until the read has returned,
    // so that the test fails rather than hangs.
    bool ReturnsByItself(const std::function<void()>& read) const;

private:
    QString m_strPath;
};
