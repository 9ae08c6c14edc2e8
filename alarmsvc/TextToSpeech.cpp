/*
 * Drives the one espeak-ng engine of the process for one speaking object at a time. Each
 * constructor takes the global mutex for the object's whole life. Initialize then starts the
 * engine only if no earlier object did, chooses the output mode and the default voice, and points
 * the global sink at this object's sink so the synthesis callback can pass samples on. Speak hands
 * UTF-8 text with SSML to the engine. Failing engine calls become message text through SetError.
 */
#include "alarmsvc/TextToSpeech.h"

#include "Common/Win32Error.h"
#include "platform/win32/LastError.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

namespace {

std::mutex g_engineMutex;
// Once started the engine stays up: shutting it down and starting it again hangs this engine.
bool g_bEngineStarted = false;
// The sink of the object that holds the engine, for the engine's synthesis callback.
const CTextToSpeech::SampleSink* g_pSink = nullptr;

// Returning 0 lets synthesis continue. Samples reach the sink only when one is set and the block
// is not empty.
int OnSynthesised(short* pSamples, int nCount, espeak_EVENT*)
{
    if (g_pSink && pSamples && nCount > 0)
        (*g_pSink)(pSamples, nCount);
    return 0;
}

} // namespace

// The member initializer locks g_engineMutex before the body runs, so Initialize uses the globals
// under the lock. An object on another thread blocks here until the holder is destroyed.
CTextToSpeech::CTextToSpeech() : m_engineLock(g_engineMutex)
{
    Initialize({});
}

CTextToSpeech::CTextToSpeech(SampleSink sink, const QString& strDataPath)
    : m_engineLock(g_engineMutex), m_sink(std::move(sink))
{
    Initialize(strDataPath);
}

CTextToSpeech::~CTextToSpeech()
{
    // Speech into a sink is done when Speak returns; the sound output plays on its own thread.
    if (m_bVoice && !m_sink)
        espeak_ng_Synchronize();
    // Clearing the global stops the callback from reaching m_sink, which is destroyed with this
    // object.
    g_pSink = nullptr;
}

QByteArray CTextToSpeech::WaveFile(const std::vector<std::int16_t>& anSamples, int nSampleRate)
{
    const auto le32 = [](QByteArray& bytes, quint32 n) {
        for (int nShift = 0; nShift < 32; nShift += 8)
            bytes.append(char((n >> nShift) & 0xFF));
    };
    const auto le16 = [](QByteArray& bytes, quint16 n) {
        bytes.append(char(n & 0xFF));
        bytes.append(char(n >> 8));
    };
    // Two bytes per sample. For example, 1000 samples give 2000 data bytes, and a RIFF size of
    // 2036, which is the 44-byte header plus data minus the 8 bytes of "RIFF" and the size itself.
    const quint32 nDataBytes = quint32(anSamples.size() * 2);
    QByteArray wave;
    wave.reserve(44 + qsizetype(nDataBytes));
    wave.append("RIFF");
    le32(wave, 36 + nDataBytes);
    wave.append("WAVEfmt ");
    le32(wave, 16);
    le16(wave, 1); // PCM
    le16(wave, 1); // mono
    le32(wave, quint32(nSampleRate));
    // Byte rate is the sample rate times 2 bytes; at 22050 Hz that is 44100.
    le32(wave, quint32(nSampleRate) * 2);
    le16(wave, 2);
    le16(wave, 16);
    wave.append("data");
    le32(wave, nDataBytes);
    for (const std::int16_t nSample : anSamples)
        le16(wave, quint16(nSample));
    return wave;
}

bool CTextToSpeech::IsEngineRunning()
{
    std::lock_guard lock(g_engineMutex);
    return g_bEngineStarted;
}

void CTextToSpeech::SetError(int nStatus)
{
    QString strReason;
    // Codes in the errno group carry an errno value, which is turned into a Win32 error text.
    // Other codes get espeak-ng's own message.
    if ((static_cast<unsigned>(nStatus) & ENS_GROUP_MASK) == ENS_GROUP_ERRNO) {
        strReason = CWin32Error(Win32ErrorFromErrno(nStatus)).GetText();
    } else {
        char szMessage[512] = {};
        espeak_ng_GetStatusCodeMessage(static_cast<espeak_ng_STATUS>(nStatus), szMessage, sizeof(szMessage));
        strReason = QString::fromUtf8(szMessage);
    }
    m_bError = true;
    m_strError = QStringLiteral("Text-to-speech error: ") + strReason + QStringLiteral("\n \n") +
                 QStringLiteral("For information about Text-to-speech select the \"Microsoft\" entry ") +
                 QStringLiteral("in the \"Help\" menu, then select \"Text-to-Speech\".");
}

void CTextToSpeech::Initialize(const QString& strDataPath)
{
    espeak_ng_STATUS nStatus = ENS_OK;
    // Only the first successful object initializes, so later objects ignore strDataPath. After a
    // failed start the flag stays false and the next object tries again.
    if (!g_bEngineStarted) {
        const QByteArray strPath = strDataPath.toLocal8Bit();
        espeak_ng_InitializePath(strPath.isEmpty() ? nullptr : strPath.constData());
        nStatus = espeak_ng_Initialize(nullptr);
        if (nStatus != ENS_OK) {
            SetError(nStatus);
            return;
        }
        g_bEngineStarted = true;
    }
    m_bStarted = true;

    // With a sink the engine synthesizes on the calling thread into the callback; without one it
    // plays on the sound output.
    const espeak_ng_OUTPUT_MODE mode = m_sink ? ENOUTPUT_MODE_SYNCHRONOUS : ENOUTPUT_MODE_SPEAK_AUDIO;
    nStatus = espeak_ng_InitializeOutput(mode, 0, nullptr);
    if (nStatus == ENS_OK)
        nStatus = espeak_ng_SetVoiceByName(ESPEAKNG_DEFAULT_VOICE);
    if (nStatus != ENS_OK) {
        SetError(nStatus);
        return;
    }
    g_pSink = m_sink ? &m_sink : nullptr;
    espeak_SetSynthCallback(&OnSynthesised);
    m_nSampleRate = espeak_ng_GetSampleRate();
    m_bVoice = true;
}

void CTextToSpeech::Speak(const QString& strText, bool bAsynchronous)
{
    if (!m_bVoice)
        return;
    const QByteArray strUtf8 = strText.toUtf8();
    // The length counts the terminating NUL of the UTF-8 buffer.
    espeak_ng_Synthesize(strUtf8.constData(), static_cast<size_t>(strUtf8.size()) + 1, 0, POS_CHARACTER, 0,
                         espeakCHARS_UTF8 | espeakSSML, nullptr, nullptr);
    // Into a sink, every sample has already been delivered at this point. For the sound output, a
    // synchronous call waits here for playback to end.
    if (!bAsynchronous && !m_sink)
        espeak_ng_Synchronize();
}
