// The raw capture of the unprocessed microphone and the preview player, measured on signals:
// exact lengths, what a capture holds when taken early, the loudness gains, playback at the
// takes' own rate on a device of another rate, looping and the end of a take.

#include "engine/AudioEngine.h"
#include "engine/PreviewPlayer.h"
#include "engine/RawCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace vrn
{
namespace
{

std::vector<float> ramp(int n)
{
    std::vector<float> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), 0.0f);
    return v;
}

TEST(RawCapture, HoldsExactlyItsLengthAndWhatCameBeforeItWasTaken)
{
    RawCapture capture;
    const int first = capture.start(240000);  // 5 s at 48 kHz
    const auto input = ramp(1000);
    for (int written = 0; written < 240000; written += 1000)
        capture.write(input.data(), 1000);
    EXPECT_FALSE(capture.isCapturing());  // full: it ended by itself
    EXPECT_FLOAT_EQ(capture.progress(), 1.0f);
    capture.write(input.data(), 1000);  // nothing more goes in
    EXPECT_EQ(capture.take().size(), 240000u);

    // Taken before it is full: only the filled part, and the capture has ended.
    const int second = capture.start(1000);
    EXPECT_NE(first, second);
    EXPECT_EQ(capture.generation(), second);
    capture.write(input.data(), 300);
    EXPECT_NEAR(capture.progress(), 0.3f, 1e-6f);
    const auto taken = capture.take();
    ASSERT_EQ(taken.size(), 300u);
    EXPECT_EQ(taken[299], 299.0f);
    EXPECT_FALSE(capture.isCapturing());
}

TEST(PreviewPlayer, PlaysEachTakeWithItsGainAndStopsAtTheEnd)
{
    PreviewPlayer player;
    std::vector<float> out(100);
    EXPECT_FALSE(player.render(out.data(), 100, 48000.0, 1.0f));  // not playing: the live signal runs

    player.setGains(std::pow(10.0f, 6.0f / 20.0f), 1.0f);  // A matched to a B 6 dB louder
    player.load(std::vector<float>(150, 0.25f), std::vector<float>(150, 0.5f), 48000.0);
    player.setSource(PreviewSource::original);
    player.start(false);
    ASSERT_TRUE(player.render(out.data(), 100, 48000.0, 0.5f));
    EXPECT_NEAR(out[10], 0.25f * 1.9953f * 0.5f, 1e-4f);
    player.setSource(PreviewSource::processed);
    ASSERT_TRUE(player.render(out.data(), 100, 48000.0, 1.0f));
    EXPECT_NEAR(out[10], 0.5f, 1e-6f);
    EXPECT_EQ(out[60], 0.0f);  // past the end: silent, and the player has stopped
    EXPECT_FALSE(player.isPlaying());
    EXPECT_DOUBLE_EQ(player.position(), 1.0);

    // Played again (the A/B buttons): from the beginning, not silently from the end.
    player.setSource(PreviewSource::original);
    player.start(false);
    ASSERT_TRUE(player.render(out.data(), 100, 48000.0, 1.0f));
    EXPECT_NEAR(out[0], 0.25f * 1.9953f, 1e-4f);
}

TEST(PreviewPlayer, TakesAt48kHzPlayAtTheRightSpeedOnA44kHzDevice)
{
    PreviewPlayer player;
    player.load(ramp(48000), {}, 48000.0);  // B empty: A is played for it
    player.start(false);
    std::vector<float> out(441);
    ASSERT_TRUE(player.render(out.data(), 441, 44100.0, 1.0f));
    // Each output sample moves 48000 / 44100 samples on; the ramp reads the position back.
    EXPECT_NEAR(out[440], 440.0f * 48000.0f / 44100.0f, 1e-3f);
    EXPECT_NEAR(player.position(), 441.0 * 48000.0 / 44100.0 / 48000.0, 1e-9);
}

TEST(PreviewPlayer, ALoopStartsAgainAndASeekMovesThePlayPosition)
{
    PreviewPlayer player;
    player.load(ramp(100), ramp(100), 48000.0);
    player.start(true);
    std::vector<float> out(150);
    ASSERT_TRUE(player.render(out.data(), 150, 48000.0, 1.0f));
    EXPECT_EQ(out[99], 99.0f);
    EXPECT_EQ(out[100], 0.0f);  // back at the start
    EXPECT_EQ(out[149], 49.0f);
    EXPECT_TRUE(player.isPlaying());
    player.seek(0.5);
    ASSERT_TRUE(player.render(out.data(), 1, 48000.0, 1.0f));
    EXPECT_EQ(out[0], 50.0f);
}

}  // namespace
}  // namespace vrn
