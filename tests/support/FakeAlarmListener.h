// An alarms-service stand-in on a loopback port for tests. It accepts one connection after the
// other, reads framed messages by the length in their header (in chunks of at most 32,768 bytes,
// as the service does), records every frame and answers each one as the test says: with the
// acknowledgement, or not. Frames that arrive together are read together, and their
// acknowledgements go out together. Runs on its own thread.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CFakeAlarmListener
{
public:
    enum class Answer
    {
        Ack,            // the 20-byte acknowledgement
        SplitAck,       // the acknowledgement in two pieces of 10 bytes, a moment apart
        ShortAck,       // 12 bytes of it, then the connection is closed
        Close,          // the frame is read, then the connection is closed without a word
        ResetOnArrival, // closed as soon as a frame begins to arrive, unread (the peer sees a reset)
        Gone,           // as Close, and the listening ends too: the service has gone away
        Hold,           // acknowledged only together with a later frame that is answered Ack
        AckThenClose,   // acknowledged, then the connection is closed in order while it waits
        AckThenReset,   // acknowledged, then the connection is reset while it waits
    };

    CFakeAlarmListener() = default;
    ~CFakeAlarmListener();
    CFakeAlarmListener(const CFakeAlarmListener&) = delete;
    CFakeAlarmListener& operator=(const CFakeAlarmListener&) = delete;

    // Set before Start: the receive buffer of the connections, so that a sender cannot hand
    // the whole of a large frame to the system before the listener answers.
    void SetReceiveBuffer(int nBytes) { m_nReceiveBuffer = nBytes; }

    // Set before Start: the queue of connections not yet accepted holds one, and a connection of
    // the listener's own fills it, so that the system drops every connection request unanswered
    // (as when another program floods a service), until MakeRoom.
    void SetQueueFull() { m_bQueueFull = true; }
    // Takes the connection that fills the queue, and accepts from then on.
    void MakeRoom();
    // Listens on 127.0.0.1, on the given port or (0) a free one.
    bool Start(std::uint16_t nPort = 0);
    // Stops listening and drops the connection being served.
    void Stop();
    std::uint16_t Port() const { return m_nPort; }

    // How the frames from now on are answered; Ack until set.
    void SetAnswer(Answer answer) { m_answer = answer; }
    // How one frame is answered, whatever SetAnswer says: the one with that number, counted from 1
    // over every connection (FrameCount() + 1 is the next).
    void SetAnswerFor(int nFrame, Answer answer);
    // The next nConnections connections are reset when a frame has begun to arrive, unread,
    // whatever the answers say (a service that refuses them): at once, or after that long (a
    // service that lets a connection wait for a place before it refuses it).
    void SetResetsOnArrival(int nConnections, std::chrono::milliseconds after = {})
    {
        m_resetAfter = after;
        m_nResets = nConnections;
    }
    // The next nConnections connections are reset as soon as they are accepted, before anything
    // has come (a service that has no place for them).
    void SetResetsOnAccept(int nConnections) { m_nAcceptResets = nConnections; }
    // Every frame read is answered (acknowledged, closed...) that long after it has come.
    void SetAnswerDelay(std::chrono::milliseconds delay) { m_answerDelay = delay; }
    // Whether frames are kept for Frames() and Records() (true until set) or only counted, as a
    // benchmark that sends many wants.
    void SetKeepFrames(bool bKeep) { m_bKeepFrames = bKeep; }
    // Frames read so far, kept or not.
    int FrameCount() const;

    // Every frame read, whole, in order.
    QList<QByteArray> Frames() const;
    // The text lines of each frame: the UTF-16LE multi-string at offset 28, up to its empty string.
    QList<QStringList> Records() const;
    // Connections accepted so far, and those of them closed again.
    int Connections() const;
    int ClosedConnections() const;
    // Waits until that many frames have been read (at most a generous guard time).
    bool WaitForFrames(int nCount);

    // A loopback port that nobody listens on right now.
    static std::uint16_t UnusedPort();
    // This system's connection requests to the loopback port that have had no answer yet.
    static int UnansweredRequests(std::uint16_t nPort);
    // The lines of a text frame's multi-string.
    static QStringList RecordLines(const QByteArray& frame);

private:
    void Run();
    // False when the listening is to end (Gone).
    bool Serve(int nSocket);
    // The answer to the frame with that number.
    Answer AnswerFor(int nFrame) const;

    int m_nReceiveBuffer = 0;
    bool m_bQueueFull = false;
    std::atomic<bool> m_bRoom{true};
    int m_nFiller = -1;
    int m_nListener = -1;
    std::uint16_t m_nPort = 0;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<Answer> m_answer{Answer::Ack};
    std::atomic<bool> m_bKeepFrames{true};
    std::atomic<int> m_nResets{0};
    std::atomic<int> m_nAcceptResets{0};
    std::atomic<std::chrono::milliseconds> m_resetAfter{};
    std::atomic<std::chrono::milliseconds> m_answerDelay{};

    mutable std::mutex m_mutex;
    std::condition_variable m_frameRead;
    QList<QByteArray> m_frames;
    QHash<int, Answer> m_answersFor;
    int m_nConnections = 0;
    int m_nClosed = 0;
    int m_nFrames = 0;
};
