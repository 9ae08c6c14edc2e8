// Speaks a text with the espeak-ng speech engine, on the sound output or into a sample sink.
// One object serves one Speech action: it takes the engine, speaks, and waits for the speech to
// end when it is destroyed. The engine is one per process: it starts with the first object and
// stays up until the process ends, because this engine cannot be started again once shut down.
// An object holds the engine for its whole life; an object on another thread waits for it.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class CTextToSpeech
{
public:
    // Receives the synthesised samples (16-bit mono at GetSampleRate()) in place of the sound
    // output.
    using SampleSink = std::function<void(const std::int16_t* pSamples, int nCount)>;

    // Speaks on the sound output.
    CTextToSpeech();
    // Speaks into the sink. strDataPath: the engine's data folder (empty: the system's); it
    // counts only for the object that starts the engine.
    explicit CTextToSpeech(SampleSink sink, const QString& strDataPath = {});
    ~CTextToSpeech();
    CTextToSpeech(const CTextToSpeech&) = delete;
    CTextToSpeech& operator=(const CTextToSpeech&) = delete;

    // Does nothing without a voice. The text may hold SSML markup; a "<" that is no markup is
    // the engine's business. Asynchronous: returns at once, the destructor waits for the end.
    void Speak(const QString& strText, bool bAsynchronous);

    // The engine is running (there may still be no voice).
    bool IsStarted() const { return m_bStarted; }
    bool HasVoice() const { return m_bVoice; }
    bool IsError() const { return m_bError; }
    // Lines separated by "\n"; empty without an error.
    const QString& GetErrorText() const { return m_strError; }
    int GetSampleRate() const { return m_nSampleRate; }
    // Whether an earlier object has started the engine in this process.
    static bool IsEngineRunning();
    // A RIFF wave file of the samples (16-bit mono PCM at nSampleRate), as sound players take it.
    static QByteArray WaveFile(const std::vector<std::int16_t>& anSamples, int nSampleRate);

private:
    void Initialize(const QString& strDataPath);
    void SetError(int nStatus);

    std::unique_lock<std::mutex> m_engineLock;
    SampleSink m_sink;
    bool m_bStarted = false;
    bool m_bVoice = false;
    bool m_bError = false;
    QString m_strError;
    int m_nSampleRate = 0;
};
