// A remote agent on a loopback port for tests: it reads one request per connection, remembers
// it (decrypting the text of the encrypted requests) and answers as the test says. Its frames and
// its cipher (OpenSSL's EVP Blowfish from the legacy provider) are its own, not the console's, so
// that a test compares two independent readings of the protocol. Runs on its own thread.
//
// Every frame: 8 magic bytes C0 DE FE ED C0 DE FE ED, the total length, the byte sum of the
// frame taken with this field 0, the type word (bit 31: encrypted from byte 20), then the text
// flag, the result and the NUL-terminated text. Requests of types 4 and 7 are encrypted from
// byte 28. The key of a type is the 11-character key text and the type as "%08X".
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CFakeAgent
{
public:
    enum class Behaviour
    {
        Answer,      // sends the reply at once and keeps the connection until the console closes it
        AnswerBytes, // sends the reply one byte at a time, a moment apart
        AnswerOnCue, // sends one byte of the reply for each Cue, so that a test says how fast
        Silent,      // reads the request and says nothing until the console gives up
        Close,       // sends the reply, which may be empty or cut short, and closes the connection
    };

    // What arrived on one connection.
    struct Request
    {
        QByteArray frame;
        std::uint32_t nLength = 0;
        std::uint32_t nType = 0; // the whole type word
        bool bChecksumOk = false;
        bool bMagicOk = false;
        // The text area after decryption (types 4 and 7) or as sent (others), padding included.
        QByteArray textArea;
        // Its UTF-16 text up to the NUL.
        QString strText;
    };

    // The agents' built-in secrets.
    static QByteArray DefaultKeyText();
    static std::array<std::uint8_t, 8> DefaultIV();

    CFakeAgent() = default;
    ~CFakeAgent();
    CFakeAgent(const CFakeAgent&) = delete;
    CFakeAgent& operator=(const CFakeAgent&) = delete;

    // The secrets of an agent configured otherwise; set before Start.
    void SetSecrets(const QByteArray& keyText, const std::array<std::uint8_t, 8>& iv);

    // Listens on 127.0.0.1 on a free port.
    bool Start();
    void Stop();
    std::uint16_t Port() const { return m_nPort; }
    QString PortText() const { return QString::number(m_nPort); }

    void SetBehaviour(Behaviour behaviour) { m_behaviour = behaviour; }
    // The bytes sent in answer to every request from now on.
    void SetReply(const QByteArray& reply);
    // Lets the agent send one more byte when it answers on cue; cues given ahead are kept.
    void Cue();
    // The bytes sent on cue so far.
    int BytesSentOnCue() const;

    // A reply frame: text flag, result, the text bytes as given; encrypted from byte 20 (and
    // zero-padded to whole blocks first) when asked.
    QByteArray ReplyFrame(std::uint32_t nType, bool bEncrypted, std::uint32_t nTextFlag,
                          std::uint32_t nResult, const QByteArray& text) const;
    // UTF-16LE bytes of the text and its NUL.
    static QByteArray Utf16(const QString& strText);

    // Blowfish-CBC with the key of a type; the length must be a whole number of blocks.
    QByteArray Encrypt(std::uint32_t nType, const QByteArray& data) const;
    QByteArray Decrypt(std::uint32_t nType, const QByteArray& data) const;

    QList<Request> Requests() const;
    int Connections() const;

private:
    void Run();
    void Serve(int nSocket);
    // Waits for a cue, then sends the byte; false when the agent stops or the console has gone.
    bool SendOnCue(int nSocket, char c);
    Request Decode(const QByteArray& frame) const;
    QByteArray Cipher(std::uint32_t nType, const QByteArray& data, bool bEncrypt) const;

    QByteArray m_keyText = DefaultKeyText();
    std::array<std::uint8_t, 8> m_iv = DefaultIV();
    int m_nListener = -1;
    std::uint16_t m_nPort = 0;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<Behaviour> m_behaviour{Behaviour::Answer};

    mutable std::mutex m_mutex;
    QByteArray m_reply;
    QList<Request> m_requests;
    int m_nConnections = 0;
    int m_nCues = 0;
    int m_nBytesSent = 0;
    std::condition_variable m_cued;
};
