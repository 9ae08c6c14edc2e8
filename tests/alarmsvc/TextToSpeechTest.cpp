#include "alarmsvc/TextToSpeech.h"

#include "tests/support/QtPrinters.h"
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Speaks into a buffer: there is no sound device where the tests run.
struct SpokenSamples
{
    std::vector<std::int16_t> samples;
    CTextToSpeech::SampleSink Sink()
    {
        return [this](const std::int16_t* p, int n) { samples.insert(samples.end(), p, p + n); };
    }
    bool HasSound() const
    {
        for (const std::int16_t n : samples) {
            if (n != 0)
                return true;
        }
        return false;
    }
};

} // namespace

TEST(TextToSpeech, MissingEngineDataGivesTheErrorTextAndSilence)
{
    // The data folder counts only for the object that starts the engine (ctest runs each test in
    // a process of its own).
    if (CTextToSpeech::IsEngineRunning())
        GTEST_SKIP() << "the engine already runs in this process";
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("espeak-ng-data")));
    SpokenSamples spoken;
    {
        CTextToSpeech voice(spoken.Sink(), folder.path());
        EXPECT_FALSE(voice.HasVoice());
        EXPECT_TRUE(voice.IsError());
        EXPECT_EQ(voice.GetErrorText(),
                  QStringLiteral("Text-to-speech error: The system cannot find the file specified. \n \n"
                                 "For information about Text-to-speech select the \"Microsoft\" entry in the "
                                 "\"Help\" menu, then select \"Text-to-Speech\"."));
        voice.Speak(QStringLiteral("nothing to hear"), true);
    }
    EXPECT_TRUE(spoken.samples.empty());

    // The engine is one per process: a failed start leaves nothing behind for the next voice.
    SpokenSamples next;
    {
        CTextToSpeech voice(next.Sink());
        ASSERT_TRUE(voice.HasVoice()) << voice.GetErrorText().toStdString();
        voice.Speak(QStringLiteral("back again"), false);
        EXPECT_TRUE(next.HasSound());
    }
}

TEST(TextToSpeech, SpeaksTextAndMarkupIntoTheSink)
{
    // Plain text, SSML, and a "<" that is not markup, which goes to the engine as it is.
    for (const QString& strText : {QStringLiteral("disk full on web01"),
                                   QStringLiteral("<speak>disk <emphasis>full</emphasis></speak>"),
                                   QStringLiteral("load < 5 on web01")}) {
        SpokenSamples spoken;
        {
            CTextToSpeech voice(spoken.Sink());
            ASSERT_TRUE(voice.IsStarted());
            ASSERT_TRUE(voice.HasVoice()) << voice.GetErrorText().toStdString();
            EXPECT_FALSE(voice.IsError());
            EXPECT_GT(voice.GetSampleRate(), 0);
            voice.Speak(strText, true);
        } // the end of the object waits for the speech
        EXPECT_TRUE(spoken.HasSound()) << strText.toStdString();
    }
}

TEST(TextToSpeech, AWaveFileHoldsTheSamplesAsSixteenBitMonoPcm)
{
    const QByteArray wave = CTextToSpeech::WaveFile({1, -2, 0x1234}, 22050);
    const QByteArray expected = QByteArray("RIFF") + QByteArray("\x2A\x00\x00\x00", 4) + "WAVE" + "fmt " +
                                QByteArray("\x10\x00\x00\x00\x01\x00\x01\x00", 8) +
                                QByteArray("\x22\x56\x00\x00\x44\xAC\x00\x00\x02\x00\x10\x00", 12) + "data" +
                                QByteArray("\x06\x00\x00\x00\x01\x00\xFE\xFF\x34\x12", 10);
    EXPECT_EQ(wave.toHex(' '), expected.toHex(' '));
}
