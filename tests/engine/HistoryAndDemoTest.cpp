/*
 * Checks the history buffer and the demo voice on signals. The history reads zeros before any
 * write, and after writes spread over two calls it returns its newest readSize samples oldest
 * first, taken from the original or, with the flag set, the processed stream. The demo voice keeps
 * its voice going across restarts while only its noise starts again, holds its pitch after twenty
 * seconds and leaves a pause after each phrase.
 */
#include "engine/DemoVoice.h"
#include "engine/History.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

namespace vrn
{
namespace
{

TEST(History, EmptyBeforeAnyAudioThenTheNewestSamplesOldestFirst)
{
    auto history = std::make_unique<History>();
    // Filled with ones so that a read leaving any sample untouched fails the zero check below.
    std::vector<float> out(History::readSize, 1.0f);
    history->read(true, out.data());
    for (float v : out)
        ASSERT_EQ(v, 0.0f);

    // The processed stream is the negated ramp, so the sign of what is read back shows which
    // stream the flag chose.
    std::vector<float> original(10000), processed(10000);
    std::iota(original.begin(), original.end(), 0.0f);
    for (size_t i = 0; i < processed.size(); ++i)
        processed[i] = -original[i];
    // The 10000 samples arrive over two writes, so the read must join data from separate calls.
    history->write(original.data(), processed.data(), 3000);  // in two pieces
    history->write(original.data() + 3000, processed.data() + 3000, 7000);

    history->read(false, out.data());
    // For example, the last sample read is 9999 and the first is 10000 - readSize.
    for (int i = 0; i < History::readSize; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], static_cast<float>(10000 - History::readSize + i));
    history->read(true, out.data());
    // With the flag set, the processed stream is read, and its newest sample is -9999.
    EXPECT_EQ(out.back(), -9999.0f);
}

TEST(DemoVoice, VoiceContinuesAcrossRunsWhileTheNoiseRestarts)
{
    DemoVoice twoRuns, oneRun;
    std::vector<float> first(4800), second(4800), whole(9600);
    twoRuns.start();
    twoRuns.render(first.data(), 4800);
    twoRuns.start();
    twoRuns.render(second.data(), 4800);
    oneRun.start();
    oneRun.render(whole.data(), 9600);

    // A restarted voice begins exactly as a fresh one does, so the first run matches the
    // continuous run sample for sample.
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], whole[i]);
    // The second run differs from a continuous one only by its noise (at most 2 x 0.006).
    bool differs = false;
    for (size_t i = 0; i < second.size(); ++i)
    {
        // The bound is 2 x 0.006 plus a little margin, because each run adds its own noise.
        ASSERT_LE(std::fabs(second[i] - whole[4800 + i]), 0.0121f);
        differs = differs || second[i] != whole[4800 + i];
    }
    EXPECT_TRUE(differs);
}

TEST(DemoVoice, PitchStaysAroundOneHundredThirtyFiveHertz)
{
    // Twenty seconds in, the fundamental is still within 123 .. 147 Hz (a phase computed from
    // the moving pitch times the time would have drifted hundreds of hertz away by now).
    DemoVoice voice;
    voice.start();
    std::vector<float> x(static_cast<size_t>(22 * 48000));
    voice.render(x.data(), static_cast<int>(x.size()));
    const std::vector<float> tail(x.end() - 48000 * 2, x.end());
    // Correlates the last two seconds with sine and cosine at each whole hertz in the range and
    // returns the strongest power found.
    auto strength = [&](double low, double high) {
        double best = 0.0;
        for (double f = low; f <= high; f += 1.0)
        {
            double s = 0.0, c = 0.0;
            for (size_t i = 0; i < tail.size(); ++i)
            {
                s += tail[i] * std::sin(2.0 * 3.141592653589793 * f * static_cast<double>(i) / 48000.0);
                c += tail[i] * std::cos(2.0 * 3.141592653589793 * f * static_cast<double>(i) / 48000.0);
            }
            best = std::max(best, s * s + c * c);
        }
        return best;
    };
    // The fundamental's band must be more than four times as strong as the band from 160 to 240
    // Hz.
    EXPECT_GT(strength(120.0, 150.0), 4.0 * strength(160.0, 240.0));
}

TEST(DemoVoice, PhrasesOfTwoPointOneSecondsWithHalfSecondPauses)
{
    DemoVoice voice;
    voice.start();
    std::vector<float> x(static_cast<size_t>(2.6 * 48000));
    voice.render(x.data(), static_cast<int>(x.size()));
    float speechPeak = 0.0f, pausePeak = 0.0f;
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The first 2.1 s count as speech and the following 0.5 s as the pause.
        float& peak = i < static_cast<size_t>(2.1 * 48000) ? speechPeak : pausePeak;
        peak = std::max(peak, std::fabs(x[i]));
    }
    EXPECT_GT(speechPeak, 0.3f);
    EXPECT_LE(pausePeak, 0.0101f);  // hum and noise only
}

}  // namespace
}  // namespace vrn
