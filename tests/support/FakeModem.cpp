/*
 * Opens a pseudo-terminal pair and runs a thread that polls the master end and feeds each byte to
 * Handle. Handle builds command lines, records them and writes the answers back. Answers come from
 * the test's prefixes first, newest first, then from built-in replies, and anything unknown gets
 * ERROR. Commands and PDUs are stored under the mutex, so tests can read them while the thread
 * runs. The line buffer and PDU mode are used only by that thread.
 */
#include "tests/support/FakeModem.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

CFakeModem::CFakeModem()
{
    m_nMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // On any failure the port path stays empty and no thread starts.
    if (m_nMaster < 0 || ::grantpt(m_nMaster) != 0 || ::unlockpt(m_nMaster) != 0)
        return;
    char szName[128] = {};
    if (::ptsname_r(m_nMaster, szName, sizeof(szName)) != 0)
        return;
    m_nSlave = ::open(szName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_nSlave < 0)
        return;
    m_strPortPath = QString::fromLocal8Bit(szName);
    m_thread = std::thread([this] { Run(); });
}

CFakeModem::~CFakeModem()
{
    // The thread sees the flag within one 50 ms poll and is joined before the descriptors it reads
    // are closed.
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_nSlave >= 0)
        ::close(m_nSlave);
    if (m_nMaster >= 0)
        ::close(m_nMaster);
}

void CFakeModem::SetAnswer(const QByteArray& strPrefix, const QByteArray& strAnswer)
{
    std::lock_guard lock(m_mutex);
    // Prepending lets the latest answer for a prefix win, since AnswerFor returns the first match.
    m_answers.prepend({strPrefix, strAnswer});
}

QList<QByteArray> CFakeModem::Commands() const
{
    std::lock_guard lock(m_mutex);
    return m_astrCommands;
}

QList<QByteArray> CFakeModem::Pdus() const
{
    std::lock_guard lock(m_mutex);
    return m_astrPdus;
}

void CFakeModem::Run()
{
    while (!m_bStop) {
        pollfd entry{m_nMaster, POLLIN, 0};
        // Timeouts and errors just go round the loop again.
        if (::poll(&entry, 1, 50) <= 0 || !(entry.revents & POLLIN))
            continue;
        char buffer[256];
        const ssize_t nRead = ::read(m_nMaster, buffer, sizeof(buffer));
        for (ssize_t i = 0; i < nRead; ++i)
            Handle(buffer[i]);
    }
}

void CFakeModem::Write(const QByteArray& strData)
{
    // Silent mode drops echo and answers alike.
    if (m_bSilent || strData.isEmpty())
        return;
    qsizetype nDone = 0;
    while (nDone < strData.size()) {
        const ssize_t nWritten = ::write(m_nMaster, strData.constData() + nDone, strData.size() - nDone);
        if (nWritten < 0 && errno != EINTR)
            return;
        if (nWritten > 0)
            nDone += nWritten;
    }
}

QByteArray CFakeModem::AnswerFor(const QByteArray& strCommand)
{
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [strPrefix, strAnswer] : m_answers) {
            if (strCommand.startsWith(strPrefix))
                return strAnswer;
        }
    }
    // The pseudo-command "PDU" is the answer sent after Ctrl-Z, so SetAnswer("PDU", ...) can
    // replace it.
    if (strCommand == "PDU")
        return "\r\n+CMGS: 17\r\n\r\nOK\r\n";
    if (strCommand.startsWith("AT+CMGS="))
        return "\r\n> ";
    if (strCommand == "AT+CMGF=?")
        return "\r\n+CMGF: (0,1)\r\n\r\nOK\r\n";
    if (strCommand == "AT+CSMS=0")
        return "\r\n+CSMS: 1,1,1\r\n\r\nOK\r\n";
    if (strCommand == "ATZ" || strCommand == "AT+CMGF=0" || strCommand == "AT")
        return "\r\nOK\r\n";
    return "\r\nERROR\r\n";
}

void CFakeModem::Handle(char ch)
{
    if (m_bEcho && !m_bSilent)
        Write(QByteArray(1, ch));
    if (m_bPduMode) {
        // The PDU ends with Ctrl-Z; line ends inside it are not part of it.
        if (ch == '\x1A') {
            m_bPduMode = false;
            {
                std::lock_guard lock(m_mutex);
                m_astrPdus.append(m_strLine);
            }
            m_strLine.clear();
            Write(AnswerFor("PDU"));
        } else if (ch != '\r' && ch != '\n') {
            m_strLine += ch;
        }
        return;
    }
    // LF is dropped wherever it appears, so only CR ends a command: "AT\r\n" yields the single
    // command "AT".
    if (ch == '\n')
        return; // the LF after a CR
    if (ch != '\r') {
        m_strLine += ch;
        return;
    }
    const QByteArray strCommand = m_strLine;
    m_strLine.clear();
    if (strCommand.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_astrCommands.append(strCommand);
    }
    const QByteArray strAnswer = AnswerFor(strCommand);
    // PDU mode starts only when the answer is the prompt, so a test answer such as ERROR for
    // AT+CMGS keeps the modem reading commands.
    if (strCommand.startsWith("AT+CMGS=") && strAnswer.endsWith("> "))
        m_bPduMode = true;
    Write(strAnswer);
}
