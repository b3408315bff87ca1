// Sample-rate conversion on signals: duration, level and timing kept at common rate pairs,
// content above the new Nyquist frequency removed, and a stream fed in uneven pieces giving the
// same result as the whole recording at once.

#include "dsp/Resampler.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vrn
{
namespace
{

TEST(Resampler, KeepsDurationLevelAndTimingAtCommonRates)
{
    const std::pair<double, double> pairs[] = {{44100.0, 48000.0}, {48000.0, 44100.0}, {16000.0, 48000.0},
                                               {96000.0, 48000.0}, {22050.0, 48000.0}, {48000.0, 48000.0}};
    for (const auto& [from, to] : pairs)
    {
        SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
        const auto in = test::sine(1000.0, from, 0.5, 0.5);
        const auto out = resample(in, from, to);
        EXPECT_EQ(out.size(), static_cast<size_t>(std::llround(0.5 * to)));
        // Same tone, same level, same phase: compared with the tone made at the new rate.
        const auto reference = test::sine(1000.0, to, 0.5, 0.5);
        double worst = 0.0;
        for (size_t i = out.size() / 10; i < out.size() * 9 / 10; ++i)
            worst = std::max(worst, static_cast<double>(std::fabs(out[i] - reference[i])));
        EXPECT_LT(worst, 1e-3);
    }
}

TEST(Resampler, RemovesWhatTheNewRateCannotCarry)
{
    // 30 kHz at 96 kHz cannot exist at 48 kHz: it must not fold down to 18 kHz.
    const auto in = test::sine(30000.0, 96000.0, 0.5, 0.5);
    const auto out = resample(in, 96000.0, 48000.0);
    EXPECT_LT(test::amplitudeAt(out, 18000.0, 48000.0, 2400), 1e-4);
}

TEST(Resampler, AStreamInUnevenPiecesEqualsTheWholeRecording)
{
    const auto in = test::sine(440.0, 44100.0, 1.3, 0.4);
    const auto whole = resample(in, 44100.0, 48000.0);

    Resampler stream(44100.0, 48000.0);
    std::vector<float> out;
    const size_t pieces[] = {1, 7, 512, 3000, 16384, 5};
    for (size_t start = 0, k = 0; start < in.size(); ++k)
    {
        const size_t n = std::min(pieces[k % std::size(pieces)], in.size() - start);
        stream.process(in.data() + start, n, out);
        start += n;
    }
    stream.finish(out);
    ASSERT_EQ(out.size(), whole.size());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], whole[i], 1e-6f) << i;
}

}  // namespace
}  // namespace vrn
