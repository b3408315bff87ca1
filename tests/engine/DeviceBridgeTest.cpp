#include "engine/DeviceBridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <random>
#include <thread>

namespace vrn
{
namespace
{

// Samples whose value is their own index, so an output tells where it was read from.
std::vector<float> ramp(size_t from, int n)
{
    std::vector<float> x(static_cast<size_t>(n));
    std::iota(x.begin(), x.end(), static_cast<float>(from));
    return x;
}

std::vector<float> readBlock(DeviceBridge& bridge, int n, double now)
{
    std::vector<float> out(static_cast<size_t>(n), -1.0f);
    bridge.read(out.data(), n, now);
    return out;
}

bool allZero(const std::vector<float>& x)
{
    return std::all_of(x.begin(), x.end(), [](float v) { return v == 0.0f; });
}

TEST(DeviceBridge, MarginIsAtLeastSixtyFourSamples)
{
    DeviceBridge bridge;
    bridge.configure(48000, 48000, 3);
    EXPECT_DOUBLE_EQ(bridge.targetFill(), 144.0);
    bridge.configure(21333, 48000, 3);
    EXPECT_DOUBLE_EQ(bridge.targetFill(), 64.0);
    bridge.configure(32000, 48000, 2);
    EXPECT_DOUBLE_EQ(bridge.targetFill(), 64.0);
    bridge.configure(8000, 48000, 2);
    EXPECT_DOUBLE_EQ(bridge.targetFill(), 64.0);
}

TEST(DeviceBridge, ConsumerWaitsInSilenceUntilTheRequiredFill)
{
    auto bridge = std::make_unique<DeviceBridge>();
    bridge->configure(48000, 48000, 3);
    EXPECT_TRUE(allZero(readBlock(*bridge, 256, 0.0)));  // nothing delivered yet

    // Required fill m = 256 (one output block) + 144 (margin) + 128 (one producer block) = 528.
    size_t written = 0;
    for (int block = 0; block < 4; ++block)
    {
        bridge->write(ramp(written, 128).data(), 128, 0.01);
        written += 128;
    }
    EXPECT_TRUE(allZero(readBlock(*bridge, 256, 0.01)));  // 512 < 528
    bridge->write(ramp(written, 128).data(), 128, 0.01);
    written += 128;
    const auto out = readBlock(*bridge, 256, 0.01);
    EXPECT_EQ(out[0], 0.0f);  // the ring was re-centred while empty: playing starts at the first sample
    EXPECT_NEAR(out[2], 2.0f, 0.02f);
}

TEST(DeviceBridge, RecentringLeavesExactlyTheRequiredFillUnread)
{
    auto bridge = std::make_unique<DeviceBridge>();
    bridge->configure(48000, 48000, 3);
    readBlock(*bridge, 256, 0.0);
    bridge->write(ramp(0, 4000).data(), 4000, 0.0);
    bridge->configure(48000, 48000, 3);  // a device restarted
    const auto out = readBlock(*bridge, 256, 0.0);
    // m = 256 + 144 + 4000 (the producer's last block): 4000 - trunc(m) is nothing to skip
    EXPECT_EQ(out[0], 0.0f);

    bridge->write(ramp(4000, 16).data(), 16, 0.0);  // now m = 256 + 144 + 16 = 416
    bridge->configure(48000, 48000, 3);
    const auto again = readBlock(*bridge, 256, 0.0);
    EXPECT_EQ(again[0], 4016.0f - 416.0f);
    EXPECT_NEAR(again[1], again[0] + 1.0f, 1e-3f);
}

TEST(DeviceBridge, StalledProducerGivesOneUnderrunThenSilenceUntilRefilled)
{
    auto bridge = std::make_unique<DeviceBridge>();
    bridge->configure(48000, 48000, 3);
    size_t written = 0;
    for (int block = 0; block < 10; ++block)
    {
        bridge->write(ramp(written, 128).data(), 128, 0.0);
        written += 128;
    }
    auto out = readBlock(*bridge, 256, 0.0);  // re-centres to 528 unread, plays 256
    EXPECT_GT(out[255], 0.0f);
    out = readBlock(*bridge, 256, 0.0);  // plays 256 more; about 16 remain
    EXPECT_GT(out[255], 0.0f);
    out = readBlock(*bridge, 256, 0.0);  // runs dry part way through
    EXPECT_EQ(bridge->underruns(), 1);
    EXPECT_GT(out[0], 0.0f);
    EXPECT_EQ(out[255], 0.0f);
    EXPECT_TRUE(allZero(readBlock(*bridge, 256, 0.0)));
    EXPECT_EQ(bridge->underruns(), 1);  // waiting is not another underrun

    for (int block = 0; block < 5; ++block)
    {
        bridge->write(ramp(written, 128).data(), 128, 0.0);
        written += 128;
    }
    EXPECT_GT(readBlock(*bridge, 256, 0.0)[0], 0.0f);
}

TEST(DeviceBridge, FullRingDropsTheRestAndTheNextReadRecentres)
{
    auto bridge = std::make_unique<DeviceBridge>();
    bridge->configure(48000, 48000, 3);
    bridge->write(ramp(0, 100).data(), 100, 0.0);
    readBlock(*bridge, 64, 0.0);  // first read: re-centre and wait... 100 < m, so it waits
    std::vector<float> chunk(16384, 1.0f);
    for (int i = 0; i < 5; ++i)
        bridge->write(chunk.data(), static_cast<int>(chunk.size()), 0.0);  // more than the ring holds
    const auto huge = ramp(100000, 64);
    bridge->write(huge.data(), 64, 0.0);  // dropped: the ring is full
    const auto out = readBlock(*bridge, 64, 0.0);
    EXPECT_EQ(out[0], 1.0f);  // re-centred onto the newest samples that fit
    EXPECT_EQ(bridge->underruns(), 0);
}

TEST(DeviceBridge, RateConversionStepsByTheNominalRatioWithinOnePercent)
{
    auto bridge = std::make_unique<DeviceBridge>();
    bridge->configure(44100, 48000, 3);
    size_t written = 0;
    double now = 0.0;
    std::vector<double> steps;
    for (int round = 0; round < 2000; ++round)
    {
        // 512 source samples for every 512 x 48/44.1 output samples, read in blocks of 480.
        bridge->write(ramp(written % 8192, 512).data(), 512, now);  // small values keep the steps exact
        written += 512;
        if (round % 2 == 0)
            for (int b = 0; b < 2; ++b)
            {
                const auto out = readBlock(*bridge, 480, now);
                for (size_t i = 1; i < out.size(); ++i)
                    if (out[i - 1] > 10.0f && out[i] < 8180.0f && out[i] > out[i - 1])  // away from the wrap
                        steps.push_back(out[i] - out[i - 1]);
            }
        now += 512.0 / 44100.0;
    }
    ASSERT_FALSE(steps.empty());
    for (double s : steps)
    {
        ASSERT_GE(s, 0.91875 * 0.99 - 1e-3);
        ASSERT_LE(s, 0.91875 * 1.01 + 1e-3);
    }
}

TEST(DeviceBridge, LargeStepsNeverReadPastTheWritePosition)
{
    // 192 kHz into 44.1 kHz: more than four source samples per output sample, with a producer
    // that keeps stalling. A read allowed past the write position would go on past the end
    // without an underrun and then, once the ring re-centres, play the last samples again.
    // The samples are numbered, so any repetition shows as the output going backwards.
    std::mt19937 random(23);
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        auto bridge = std::make_unique<DeviceBridge>();
        bridge->configure(192000, 44100, 3);
        size_t written = 1;
        float highest = 0.0f;
        for (int step = 0; step < 3000; ++step)
        {
            const bool stalled = (step / 200) % 2 == 1;
            if (!stalled && random() % 3 != 0)
            {
                const int n = 16 + static_cast<int>(random() % 48);
                bridge->write(ramp(written, n).data(), n, 0.0);
                written += static_cast<size_t>(n);
            }
            for (float v : readBlock(*bridge, 1 + static_cast<int>(random() % 16), 0.0))
            {
                if (v == 0.0f)
                    continue;  // silence while the ring is dry
                ASSERT_GE(v, highest - 8.0f) << "step " << step;
                highest = std::max(highest, v);
            }
        }
        EXPECT_GE(bridge->underruns(), 7);  // the ring runs dry in every stall
    }
}

TEST(DeviceBridge, ABlockThatCanNeverFitPlaysSilenceAndLeavesThePlaybackAlone)
{
    // 192 kHz into 44.1 kHz, playing ordinary blocks of 64. One block of 16,384 output samples
    // would need about 71,000 source samples, more than the ring holds: it plays silence and
    // neither uses up what is buffered nor stops the playback to wait for a fill it can never reach.
    auto bridge = std::make_unique<DeviceBridge>();
    bridge->configure(192000, 44100, 3);
    size_t written = 1;
    for (; written < 4000; written += 64)
        bridge->write(ramp(written, 64).data(), 64, 0.0);
    readBlock(*bridge, 64, 0.0);  // re-centres, then waits for a little more
    bridge->write(ramp(written, 64).data(), 64, 0.0);
    const auto before = readBlock(*bridge, 64, 0.0);
    ASSERT_GT(before[63], 0.0f);

    EXPECT_TRUE(allZero(readBlock(*bridge, 16384, 0.0)));
    EXPECT_EQ(bridge->underruns(), 0);

    const auto after = readBlock(*bridge, 64, 0.0);
    EXPECT_NEAR(after[0] - before[63], 192000.0 / 44100.0, 0.05);  // continues where it stopped
}

TEST(DeviceBridge, ZeroTargetRateIsTreatedAsOneHertz)
{
    // At 1 Hz one output sample spans 48,000 source samples, so a ring of 64,000 still plays
    // single samples; the same bridge at 0 Hz must do exactly that rather than stay silent.
    auto zero = std::make_unique<DeviceBridge>();
    auto oneHertz = std::make_unique<DeviceBridge>();
    zero->configure(48000, 0, 3);
    oneHertz->configure(48000, 1, 3);
    for (size_t written = 1; written < 64000; written += 64)
    {
        zero->write(ramp(written, 64).data(), 64, 0.0);
        oneHertz->write(ramp(written, 64).data(), 64, 0.0);
    }
    std::vector<float> atZero, atOneHertz;
    for (int read = 0; read < 3; ++read)
    {
        atZero.push_back(readBlock(*zero, 1, 0.0)[0]);
        atOneHertz.push_back(readBlock(*oneHertz, 1, 0.0)[0]);
    }
    EXPECT_GT(atOneHertz[0], 0.0f);
    EXPECT_EQ(atZero, atOneHertz);
    EXPECT_EQ(zero->underruns(), oneHertz->underruns());
}

// Ten simulated minutes of a 44.1 kHz producer (512-sample blocks) feeding a 48 kHz consumer
// (480-sample blocks) whose clocks disagree, with callbacks arriving up to 2 ms late.
void simulateDrift(double producerClockError, double consumerClockError)
{
    auto bridge = std::make_unique<DeviceBridge>();
    bridge->configure(44100, 48000, 3);
    std::mt19937 random(17);
    std::uniform_real_distribution<double> jitter(0.0, 0.002);

    const double producerPeriod = 512.0 / 44100.0 * (1.0 + producerClockError);
    const double consumerPeriod = 480.0 / 48000.0 * (1.0 + consumerClockError);
    std::vector<float> block(512, 0.25f), out(480);
    long producerCount = 0, consumerCount = 0;
    int underrunsAfterStart = -1;
    double fillAtEnd = 0.0;
    const double seconds = 600.0;
    double producerNext = 0.0, consumerNext = 0.002;
    double producerDue = jitter(random), consumerDue = consumerNext + jitter(random);

    while (std::min(producerNext, consumerNext) < seconds)
    {
        if (producerDue <= consumerDue)
        {
            bridge->write(block.data(), 512, producerDue);
            ++producerCount;
            producerNext = producerCount * producerPeriod;
            producerDue = producerNext + jitter(random);
        }
        else
        {
            bridge->read(out.data(), 480, consumerDue);
            ++consumerCount;
            if (underrunsAfterStart < 0 && out[479] != 0.0f)
                underrunsAfterStart = bridge->underruns();  // the first fill is done
            consumerNext = 0.002 + consumerCount * consumerPeriod;
            consumerDue = consumerNext + jitter(random);
            fillAtEnd = bridge->fillSamples();
        }
    }
    ASSERT_GE(underrunsAfterStart, 0);
    EXPECT_EQ(bridge->underruns(), underrunsAfterStart) << "drift " << producerClockError << " / " << consumerClockError;
    // The controller settles the fill near the required level: 441 + 144 + 512 source samples.
    const double required = 480.0 * 44100.0 / 48000.0 + bridge->targetFill() + 512.0;
    EXPECT_NEAR(fillAtEnd, required, 0.04 * required) << "drift " << producerClockError << " / " << consumerClockError;
}

TEST(DeviceBridge, AbsorbsClockDriftAndJitterForTenMinutes)
{
    simulateDrift(+0.001, -0.001);  // the producer's clock 0.1 % slow, the consumer's 0.1 % fast
    simulateDrift(-0.001, +0.001);
    simulateDrift(+0.001, 0.0);
    simulateDrift(0.0, 0.0);
}

TEST(DeviceBridge, ProducerAndConsumerThreadsShareTheRingSafely)
{
    // Both sides at the same pace, five times faster than real time, until the ring has been
    // filled and emptied several times over: every slot is written again after the consumer
    // has read it, which the thread sanitizer checks for a proper hand-back.
    auto bridge = std::make_unique<DeviceBridge>();
    bridge->configure(48000, 48000, 3);
    constexpr int block = 128;
    constexpr size_t total = 6 * (DeviceBridge::capacity + 1);
    const auto period = std::chrono::microseconds(533);
    std::atomic<bool> done{false};
    const auto start = std::chrono::steady_clock::now();
    auto clock = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };

    std::thread producer([&] {
        for (size_t written = 0; written < total; written += block)
        {
            const auto x = ramp(written, block);
            bridge->write(x.data(), block, clock());
            std::this_thread::sleep_for(period);
        }
        done.store(true);
    });
    std::vector<float> out(block);
    float previous = 0.0f;
    int nonMonotonic = 0;
    size_t played = 0;
    while (!done.load())
    {
        bridge->read(out.data(), block, clock());
        for (float v : out)
        {
            if (v == 0.0f)
                continue;  // silence while the ring is dry
            nonMonotonic += v < previous ? 1 : 0;
            previous = v;
            ++played;
        }
        std::this_thread::sleep_for(period);
    }
    producer.join();
    EXPECT_EQ(nonMonotonic, 0);
    EXPECT_GT(played, 4 * DeviceBridge::capacity);  // the read position went round the ring
}

}  // namespace
}  // namespace vrn
