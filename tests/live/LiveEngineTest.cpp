#include "engine/AudioEngine.h"
#include "tests/support/Correlation.h"
#include "tests/live/LiveSupport.h"
#include "tests/support/Signals.h"
#include "tests/support/Speech.h"
#include "tools/AudioFile.h"

#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <cstdio>
#include <mutex>
#include <sys/resource.h>
#include <thread>

namespace vrn
{
namespace
{

class LiveEngine : public LiveStackTest
{
protected:
    void SetUp() override
    {
        LiveStackTest::SetUp();
        juce::Logger::setCurrentLogger(&logger);
    }
    void TearDown() override
    {
        juce::Logger::setCurrentLogger(nullptr);
        LiveStackTest::TearDown();
    }

    // An engine on the microphone stand-in and the cable, with the given parameters, and a
    // count of its watchdog's ticks; returns once the status reports both devices running (the
    // status follows the watchdog's ticks).
    std::unique_ptr<AudioEngine> openEngine(const ChainParams& params, int blockSize = 256)
    {
        auto engine = std::make_unique<AudioEngine>();
        ticks = std::make_unique<WatchdogTicks>();
        EXPECT_EQ(engine->getDeviceType(), "PipeWire");
        engine->setParams(params);
        engine->setAudioSettings(48000.0, blockSize);
        EXPECT_EQ(engine->setInputDevice("Test Mikrofon"), "");
        EXPECT_EQ(engine->setCableDevice("CABLE Input"), "");
        EXPECT_TRUE(statusShows(*engine, [](const EngineStatus& s) { return s.inputRunning && s.cableRunning; }))
            << "the status did not report the microphone and the cable running";
        return engine;
    }

    // Plays mono audio into the microphone while recording the cable; returns the recording.
    std::vector<float> playAndRecordCable(const std::vector<float>& mono)
    {
        const auto out = stack->folder().getChildFile("cable.wav");
        return recordWhilePlaying(stack->record("cable-output", out), out, mono, 0.5);
    }

    CollectingLogger logger;
    std::unique_ptr<WatchdogTicks> ticks;  // of the engine made by openEngine
};

ChainParams plainChain()
{
    ChainParams p = standardParams();
    p.noise.level = 0;
    p.gate.enabled = false;
    return p;
}

TEST_F(LiveEngine, ProcessedVoiceArrivesOnTheCableAsRenderedOffline)
{
    auto speech = test::spokenSentences(48000.0);
    ASSERT_FALSE(speech.empty());
    speech.resize(4 * 48000);
    const ChainParams params = plainChain();
    auto engine = openEngine(params);
    ASSERT_TRUE(engine->getStatus().inputRunning);

    const auto recorded = playAndRecordCable(speech);
    const auto offline = VoiceChain::renderOffline(params, speech, 48000.0);
    ASSERT_GT(recorded.size(), offline.size());
    const long lag = test::bestLag(offline, recorded, 0, static_cast<long>(recorded.size() - offline.size()));

    // Compared piece by piece, each aligned on its own within 25 ms of the piece before, so that
    // the bridge's gentle rate steering and an occasional glitch of the test server's graph (the
    // bridge then refills, which shifts what follows) do not hide how closely the rest matches.
    constexpr size_t piece = 12000;
    std::vector<double> correlations;
    double energyLive = 0.0, energyOffline = 0.0;
    long drift = 0;  // follows the shift from piece to piece
    for (size_t start = 0; start + piece <= offline.size(); start += piece)
    {
        const std::vector<float> expected(offline.begin() + static_cast<long>(start), offline.begin() + static_cast<long>(start + piece));
        double bestCorrelation = -1.0;
        long bestShift = drift;
        for (long shift = drift - 1200; shift <= drift + 1200; ++shift)
        {
            const long from = lag + static_cast<long>(start) + shift;
            if (from < 0 || from + static_cast<long>(piece) > static_cast<long>(recorded.size()))
                continue;
            double cross = 0.0, live2 = 0.0, off2 = 0.0;
            for (size_t i = 0; i < piece; ++i)
            {
                const double live = recorded[static_cast<size_t>(from) + i];
                cross += live * expected[i];
                live2 += live * live;
                off2 += static_cast<double>(expected[i]) * expected[i];
            }
            if (off2 < 1e-6)
                break;  // a quiet piece says nothing
            const double c = cross / std::sqrt(std::max(live2 * off2, 1e-30));
            if (c > bestCorrelation)
            {
                bestCorrelation = c;
                bestShift = shift;
            }
        }
        if (bestCorrelation > -1.0)
        {
            correlations.push_back(bestCorrelation);
            if (bestCorrelation > 0.9)
                drift = bestShift;
        }
    }
    for (size_t i = 0; i < offline.size(); ++i)
    {
        energyLive += static_cast<double>(recorded[static_cast<size_t>(lag) + i]) * recorded[static_cast<size_t>(lag) + i];
        energyOffline += static_cast<double>(offline[i]) * offline[i];
    }
    ASSERT_GE(correlations.size(), 8u);
    std::vector<double> sorted = correlations;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const auto good = std::count_if(sorted.begin(), sorted.end(), [](double c) { return c > 0.95; });
    const double levelDb = 10.0 * std::log10(energyLive / energyOffline);
    const auto status = engine->getStatus();
    std::printf("live against offline: median correlation %.4f over %zu pieces (%ld above 0.95), level %+.2f dB, "
                "dropouts %d, xruns %d\n",
                median, sorted.size(), static_cast<long>(good), levelDb, status.dropouts, status.xruns);
    EXPECT_GT(median, 0.98);
    // Most pieces match closely; a few may be spoilt by dropouts or graph glitches of the test
    // server on this shared machine (these are reported above). Under the address sanitizer a
    // block that runs the network takes many times longer than the others and the cable's delay
    // swings within a piece: there half the pieces must match.
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_GE(good, static_cast<long>(sorted.size() / 2));
#else
    EXPECT_GE(good, static_cast<long>(sorted.size() * 7 / 10));
#endif
    EXPECT_NEAR(levelDb, 0.0, 1.0);
}

// The standard chain (AI noise suppression, voice-keyed gate, limiter) at 48 kHz, with
// 256-sample blocks, with blocks of one noise-suppression frame (480), where the network's frame
// of buffering goes, and with 512: microphone to cable and microphone to headphones (monitoring
// the processed voice), each pair recorded by one probe on the server's time line. The delay
// reported is the delay measured, and the outputs, run in the microphone's own cycle, add
// nothing to the chain's delay here (virtual devices have none of their own).
TEST_F(LiveEngine, ReportedLatencyIsTheMeasuredDelayToCableAndHeadphones)
{
#if defined(__SANITIZE_ADDRESS__)
    // Under the address sanitizer a block that runs the network takes many times longer than
    // the others: the server's cycles overrun. The optimised build measures the delays.
    GTEST_SKIP() << "delays are measured in the optimised build";
#endif
    auto speech = test::spokenSentences(48000.0);
    ASSERT_FALSE(speech.empty());
    speech.resize(3 * 48000);
    const auto headphones = juce::String::fromUTF8("Test Kopfhörer");
    std::map<int, EngineStatus> seen;
    for (const int block : {256, 480, 512})
    {
        SCOPED_TRACE(block);
        auto engine = openEngine(standardParams(), block);
        engine->setMonitoring(true);
        engine->setMonitorVolume(1.0f);
        ASSERT_EQ(engine->setMonitorDevice(headphones), "");
        ASSERT_TRUE(statusShows(*engine, [](const EngineStatus& s) { return s.monitorRunning; }));

        // The server's loopback module, which stands in for the cable, now and then hands its
        // input on one cycle later for a whole run (the headphones, run in the same cycle by the
        // same input, then measure in time): such a measurement is made again, at most twice.
        EngineStatus status;
        int dropoutsBefore = 0;
        double monitorPortMs = 0.0, cableMs = 0.0, phonesMs = 0.0, cableReported = 0.0, phonesReported = 0.0;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            engine->setMonitoring(true);
            dropoutsBefore = engine->getStatus().dropouts;
            ASSERT_TRUE(stack->createProbe("test-probe", "cable-output:capture_FL"));
            ASSERT_TRUE(stack->createProbe("test-probe-phones", "test-headphones:monitor_FL"));
            const auto cableFile = stack->folder().getChildFile("probe-cable.wav");
            const auto phonesFile = stack->folder().getChildFile("probe-phones.wav");
            auto cableRecorder = stack->recordSink("test-probe", cableFile);
            auto phonesRecorder = stack->recordSink("test-probe-phones", phonesFile);
            ASSERT_TRUE(cableRecorder.running() && phonesRecorder.running()) << "the probes' recorders did not start";
            double reportedCable = 0.0, reportedPhones = 0.0;
            int looks = 0;
            ASSERT_TRUE(playIntoMicrophone(speech, "speech.wav", [&] {
                const auto now = engine->getStatus();
                reportedCable += now.latencyMs;
                reportedPhones += now.monitorLatencyMs;
                ++looks;
            }));
            status = engine->getStatus();
            EXPECT_TRUE(test::LiveStack::waitForRecorded(cableFile, 0.3));
            EXPECT_TRUE(test::LiveStack::waitForRecorded(phonesFile, 0.3));
            cableRecorder.stop(SIGINT);
            phonesRecorder.stop(SIGINT);

            // The headphones' stand-in (a virtual sink) may drive the server's cycle: it then
            // plays what it got one cycle later and does not say so (hardware reports its buffer
            // as delay). That delay of its own is measured on a direct link from the microphone,
            // without the program's voice on it.
            engine->setMonitoring(false);
            test::runCommand({"pw-link", "test-microphone:capture_FL", "test-headphones:playback_FL"});
            const auto referenceFile = stack->folder().getChildFile("probe-reference.wav");
            {
                auto referenceRecorder = stack->recordSink("test-probe-phones", referenceFile);
                ASSERT_TRUE(referenceRecorder.running());
                ASSERT_TRUE(playIntoMicrophone(speech, "speech.wav"));
                EXPECT_TRUE(test::LiveStack::waitForRecorded(referenceFile, 0.3));
                referenceRecorder.stop(SIGINT);
            }
            test::runCommand({"pw-link", "-d", "test-microphone:capture_FL", "test-headphones:playback_FL"});
            stack->removeProbe("test-probe");
            stack->removeProbe("test-probe-phones");
            ASSERT_GT(looks, 10);

            auto measure = [&](const juce::File& file) {
                juce::WavAudioFormat wav;
                std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(file.createInputStream().release(), true));
                if (reader == nullptr || reader->numChannels != 2)
                    return -1.0;
                juce::AudioBuffer<float> both(2, static_cast<int>(reader->lengthInSamples));
                reader->read(&both, 0, both.getNumSamples(), 0, true, true);
                const std::vector<float> microphone(both.getReadPointer(0), both.getReadPointer(0) + both.getNumSamples());
                const std::vector<float> output(both.getReadPointer(1), both.getReadPointer(1) + both.getNumSamples());
                return test::bestLag(microphone, output, 0, 9600) / 48.0;
            };
            monitorPortMs = measure(referenceFile);
            cableMs = measure(cableFile);
            phonesMs = measure(phonesFile) - monitorPortMs;
            cableReported = reportedCable / looks;
            phonesReported = reportedPhones / looks;
            std::printf("blocks of %d (device block %d): microphone to cable measured %.1f ms, reported %.1f ms; to headphones "
                        "measured %.1f ms (the stand-in's own %.1f ms taken out), reported %.1f ms (chain %.1f ms, dropouts %d)\n",
                        block, status.inputBufferSize, cableMs, cableReported, phonesMs, monitorPortMs, phonesReported,
                        status.processingLatencyMs, status.dropouts - dropoutsBefore);
            EXPECT_GE(monitorPortMs, 0.0) << "the direct link's recording was not usable";
            if (std::abs(cableReported - cableMs) <= 2.0 && std::abs(phonesReported - phonesMs) <= 2.0)
                break;
            std::printf("blocks of %d: measured and reported differ; again\n", block);
        }
        EXPECT_EQ(status.inputBufferSize, block) << "the server runs another quantum";
        EXPECT_EQ(status.dropouts, dropoutsBefore);
        EXPECT_EQ(status.cableBufferMs, 0.0f) << "the cable read a bridge instead of following the microphone";
        EXPECT_GE(cableMs, status.processingLatencyMs - 0.1);
        EXPECT_GE(phonesMs, status.processingLatencyMs - 0.1);
        EXPECT_NEAR(cableReported, cableMs, 2.0);
        EXPECT_NEAR(phonesReported, phonesMs, 2.0);
        seen[block] = status;
    }
    // Whole frames: the chain's own delay is 10 ms shorter (512 samples run the buffered path).
    EXPECT_NEAR(seen[256].processingLatencyMs - seen[480].processingLatencyMs, 10.0, 0.01);
    EXPECT_NEAR(seen[512].processingLatencyMs, seen[256].processingLatencyMs, 0.01);
}

TEST_F(LiveEngine, LosingTheMicrophoneSilencesTheCableAndItIsReopenedWhenItReturns)
{
    auto engine = openEngine(plainChain());
    ASSERT_TRUE(engine->getStatus().inputRunning);

    ASSERT_TRUE(stack->removeMicrophone());
    ASSERT_TRUE(test::waitUntil([&] { return !engine->isInputRunning(); })) << "the input stream did not stop with its node";
    // The status reports it within one watchdog tick of the stream stopping.
    const int lostAfter = ticks->until([&] { return engine->getStatus().inputLost; });
    ASSERT_NE(lostAfter, -1) << "the lost microphone was never reported";
    EXPECT_LE(lostAfter, 1) << "watchdog ticks until the lost microphone was reported";
    EXPECT_FALSE(engine->getStatus().inputRunning);

    // A second of the cable, on the server's clock, is silence.
    const auto out = stack->folder().getChildFile("lost.wav");
    {
        auto recorder = stack->record("cable-output", out);
        ASSERT_TRUE(recorder.running()) << "the recorder of the cable did not start";
        EXPECT_TRUE(test::LiveStack::waitForRecorded(out, 1.0));
        recorder.stop(SIGINT);
    }
    MonoAudio recorded;
    ASSERT_EQ(readMonoWav(out, recorded), "");
    ASSERT_GE(recorded.samples.size(), 48000u);
    for (float v : recorded.samples)
        ASSERT_EQ(v, 0.0f);

    // Its name is listed again: the input is retried on every second tick, and the status
    // follows at the next tick.
    ASSERT_TRUE(stack->createMicrophone());
    const auto reopened = juce::String::fromUTF8("Mikrofon wieder verfügbar – verbinde neu: Test Mikrofon");
    const int reopenedAfter = ticks->until([&] { return logger.contains(reopened); });
    ASSERT_NE(reopenedAfter, -1) << "the microphone was not reopened";
    EXPECT_LE(reopenedAfter, 2) << "watchdog ticks until the microphone was reopened";
    const int reportedAfter = ticks->until([&] {
        const auto status = engine->getStatus();
        return status.inputRunning && !status.inputLost;
    });
    ASSERT_NE(reportedAfter, -1) << "the reopened microphone was not reported running";
    EXPECT_LE(reportedAfter, 1) << "watchdog ticks until the reopened microphone was reported running";
    std::printf("microphone lost: reported after %d watchdog ticks; back: reopened after %d, reported after %d more\n",
                lostAfter, reopenedAfter, reportedAfter);
}

TEST_F(LiveEngine, ProcessedAudioNeverMovesToAnotherSinkWhenTheCableGoes)
{
    ASSERT_TRUE(stack->createSink("test-cable", "Test Kabel"));
    auto engine = std::make_unique<AudioEngine>();
    engine->setParams(plainChain());
    ASSERT_EQ(engine->setInputDevice("Test Mikrofon"), "");
    ASSERT_EQ(engine->setCableDevice("Test Kabel"), "");
    ASSERT_TRUE(statusShows(*engine, [](const EngineStatus& s) { return s.inputRunning && s.cableRunning; }));

    ASSERT_TRUE(stack->removeNode("test-cable"));
    EXPECT_TRUE(statusShows(*engine, [](const EngineStatus& s) { return !s.cableRunning; }))
        << "the cable was still reported running after its node went";

    // With the cable gone, a tone on the microphone must not be heard on any other sink.
    const juce::File heardOnPhones = stack->folder().getChildFile("phones.wav");
    const juce::File heardOnCable = stack->folder().getChildFile("cable-sink.wav");
    const auto tone = test::sine(300.0, 48000.0, 1.5, 0.3);
    {
        auto phones = stack->recordSink("test-headphones", heardOnPhones);
        auto cable = stack->recordSink("cable-input", heardOnCable);
        ASSERT_TRUE(phones.running() && cable.running()) << "the recorders did not start";
        EXPECT_TRUE(playIntoMicrophone(tone, "tone.wav"));
        EXPECT_TRUE(test::LiveStack::waitForRecorded(heardOnPhones, 0.3));
        EXPECT_TRUE(test::LiveStack::waitForRecorded(heardOnCable, 0.3));
        phones.stop(SIGINT);
        cable.stop(SIGINT);
    }
    for (const auto& file : {heardOnPhones, heardOnCable})
    {
        MonoAudio heard;
        ASSERT_EQ(readMonoWav(file, heard), "") << file.getFileName();
        ASSERT_GE(heard.samples.size(), tone.size()) << file.getFileName();  // it was recording all along
        for (float v : heard.samples)
            ASSERT_EQ(v, 0.0f) << file.getFileName();
    }
    EXPECT_TRUE(engine->getStatus().inputRunning);  // the microphone side carries on
}

// The outputs run in the microphone's cycle; when the microphone goes (or is switched), nothing
// runs them until they are opened again on their own schedule. Meanwhile they must not hold up
// the server's cycle: the headphones, and every program on them, carry on without a gap.
TEST_F(LiveEngine, AMicrophoneThatGoesNeverHoldsUpTheHeadphones)
{
    auto engine = openEngine(plainChain());
    engine->setMonitoring(true);
    ASSERT_EQ(engine->setMonitorDevice(juce::String::fromUTF8("Test Kopfhörer")), "");
    ASSERT_TRUE(statusShows(*engine, [](const EngineStatus& s) { return s.monitorRunning; }));

    const auto out = stack->folder().getChildFile("headphones.wav");
    auto recorder = stack->recordSink("test-headphones", out);
    ASSERT_TRUE(recorder.running());
    ASSERT_TRUE(test::LiveStack::waitForRecorded(out, 0.5));

    // What the headphones' recorder gets over a second and a half of the wall clock, across the
    // microphone's removal and across a switch of the microphone.
    constexpr double bytesPerSecond = test::LiveStack::recordRate * test::LiveStack::recordChannels * sizeof(float);
    auto recordedAcross = [&](const std::function<void()>& change) {
        const auto before = out.getSize();
        const double start = juce::Time::getMillisecondCounterHiRes();
        change();
        test::waitUntil([&] { return juce::Time::getMillisecondCounterHiRes() - start > 1500.0; });
        const double wall = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        return static_cast<double>(out.getSize() - before) / bytesPerSecond - wall;
    };
    const double removed = recordedAcross([&] { ASSERT_TRUE(stack->removeMicrophone()); });
    ASSERT_TRUE(stack->createMicrophone());
    ASSERT_TRUE(statusShows(*engine, [](const EngineStatus& s) { return s.inputRunning && s.monitorRunning; }));
    ASSERT_TRUE(stack->createSource("test-microphone-2", "Test Mikrofon 2"));
    const double switched = recordedAcross([&] { EXPECT_EQ(engine->setInputDevice("Test Mikrofon 2"), ""); });
    recorder.stop(SIGINT);
    std::printf("headphones recorded against the wall clock: %+.3f s across the removal, %+.3f s across the switch\n",
                removed, switched);
    // Recording runs in blocks: a few blocks either way, never a stalled stretch.
    EXPECT_GT(removed, -0.25);
    EXPECT_GT(switched, -0.25);
}

TEST_F(LiveEngine, StalledInputIsReopenedAfterThreeSeconds)
{
    auto engine = openEngine(plainChain());
    ASSERT_TRUE(engine->getStatus().inputRunning);

    // The server stops calling our capture stream back while it stays connected. The first tick
    // after that still finds the callbacks made before it; the watchdog reopens the input at the
    // third tick after that one without callbacks: the fourth tick after the pause (the fifth
    // when the pause takes hold only after a tick). The pause is sent half a tick after a tick,
    // away from both timers, so that the count is the engine's own (see WatchdogTicks).
    const int tick = ticks->count();
    ASSERT_NE(ticks->until([&] { return ticks->count() > tick; }), -1);
    pump(0.5);
    stack->sendNodeCommand("varanel-capture", "Pause");
    const auto reopening = juce::String::fromUTF8("Eingang reagiert nicht – Gerät wird neu geöffnet.");
    const int reopenedAfter = ticks->until([&] { return logger.contains(reopening); });
    ASSERT_NE(reopenedAfter, -1) << "the stalled input was not reopened";
    EXPECT_GE(reopenedAfter, 4) << "reopened before three watchdog ticks without callbacks";
    EXPECT_LE(reopenedAfter, 5) << "watchdog ticks until the stalled input was reopened";
    std::printf("stalled input: reopened after %d watchdog ticks\n", reopenedAfter);
    EXPECT_TRUE(statusShows(*engine, [](const EngineStatus& s) { return s.inputRunning; }));

    // And it delivers again: a tone reaches the cable.
    const auto recorded = playAndRecordCable(test::sine(300.0, 48000.0, 1.0, 0.3));
    float peak = 0.0f;
    for (float v : recorded)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.1f);
}

// Where the signal first becomes loud; the size when it never does.
size_t onsetOf(const std::vector<float>& x)
{
    size_t start = 0;
    while (start < x.size() && std::fabs(x[start]) < 0.05f)
        ++start;
    return start;
}

// The number of silent 10 ms windows in the given time from where the signal first becomes
// loud (0: continuous); -1 when the recording is shorter than that or holds no signal.
int gapsWithin(const std::vector<float>& x, double rate, double seconds)
{
    size_t start = onsetOf(x);
    if (rate <= 0.0 || start == x.size())
        return -1;
    start += static_cast<size_t>(0.2 * rate);  // past the onset
    const auto window = static_cast<size_t>(0.01 * rate);
    const auto end = start + static_cast<size_t>(seconds * rate);
    if (end > x.size())
        return -1;
    int gaps = 0;
    for (size_t from = start; from + window <= end; from += window)
    {
        double energy = 0.0;
        for (size_t i = from; i < from + window; ++i)
            energy += static_cast<double>(x[i]) * x[i];
        if (std::sqrt(energy / static_cast<double>(window)) < 0.05)
            ++gaps;
    }
    return gaps;
}

// A recorded tone measured in 50 ms windows over the given time from 0.2 s past its onset: the
// medians of its frequency (from its rising zero crossings) and of its amplitude at the
// expected frequency. Medians, because a rare glitch of the test server's graph on a loaded
// machine shifts the phase of everything after it, which a single long window would take for
// a wrong pitch; a wrong rate conversion shifts every window. Zero when no such tone is there.
struct ToneMeasure
{
    double frequency = 0.0, amplitude = 0.0;
};

ToneMeasure measureTone(const std::vector<float>& x, double rate, double expectedHz, double seconds)
{
    const size_t onset = onsetOf(x);
    if (rate <= 0.0 || onset == x.size())
        return {};
    const auto window = static_cast<size_t>(0.05 * rate);
    const size_t from = onset + static_cast<size_t>(0.2 * rate);
    const size_t to = std::min(x.size(), from + static_cast<size_t>(seconds * rate));
    std::vector<double> frequencies, amplitudes;
    for (size_t start = from; start + window <= to; start += window)
    {
        double first = -1.0, last = -1.0;
        int crossings = 0;
        for (size_t i = start; i + 1 < start + window; ++i)
            if (x[i] < 0.0f && x[i + 1] >= 0.0f)
            {
                const double at = static_cast<double>(i) + x[i] / (x[i] - x[i + 1]);
                first = first < 0.0 ? at : first;
                last = at;
                ++crossings;
            }
        if (crossings >= 2)
            frequencies.push_back((crossings - 1) * rate / (last - first));
        const std::vector<float> part(x.begin() + static_cast<long>(start), x.begin() + static_cast<long>(start + window));
        amplitudes.push_back(test::amplitudeAt(part, expectedHz, rate, 0));
    }
    auto median = [](std::vector<double> v) {
        if (v.empty())
            return 0.0;
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    return {median(frequencies), median(amplitudes)};
}

// The 300 Hz test tone came through at its pitch: the bridges steer their rate by at most 1 %,
// a wrong conversion between the rates in use (44.1, 48 and 96 kHz) misses by 8 % or more.
void expectTheTone(const MonoAudio& recorded, const char* where)
{
    const auto tone = measureTone(recorded.samples, recorded.sampleRate, 300.0, 2.3);
    std::printf("%s: tone %.2f Hz, amplitude %.3f\n", where, tone.frequency, tone.amplitude);
    EXPECT_NEAR(tone.frequency, 300.0, 4.5) << where;
    EXPECT_GT(tone.amplitude, 0.1) << where;
}

// Plays a 3 s tone into the microphone while recording the cable and a headphones sink.
struct BothOutputs
{
    MonoAudio cable, headphones;
    int cableGaps, headphonesGaps;  // silent 10 ms windows within 2.3 s of tone (-1: too short)
};

// cableSide: "output" records "CABLE Output" as a chat program does; "input" records what the
// engine plays into "CABLE Input" (the sink's monitor), leaving the cable's own forwarding out.
BothOutputs recordBothOutputs(test::LiveStack& stack, const juce::String& headphonesNode,
                              const std::function<bool(const std::vector<float>&, const char*)>& play,
                              const char* cableSide = "output")
{
    const auto cableFile = stack.folder().getChildFile("both-cable.wav");
    const auto phonesFile = stack.folder().getChildFile("both-phones.wav");
    {
        auto cable = juce::String(cableSide) == "input" ? stack.recordSink("cable-input", cableFile)
                                                        : stack.record("cable-output", cableFile);
        auto phones = stack.recordSink(headphonesNode, phonesFile);
        EXPECT_TRUE(cable.running()) << "the recorder of the cable did not start";
        EXPECT_TRUE(phones.running()) << "the recorder of the headphones did not start";
        if (cable.running() && phones.running())
        {
            EXPECT_TRUE(play(test::sine(300.0, 48000.0, 3.0, 0.3), "both-tone.wav")) << "the player was not linked";
            // The recorders are linked and running: from here on the server's graph must feed them.
            EXPECT_TRUE(test::LiveStack::waitForRecorded(cableFile, 0.3)) << "the recorder of the cable received no audio";
            EXPECT_TRUE(test::LiveStack::waitForRecorded(phonesFile, 0.3)) << "the recorder of the headphones received no audio";
        }
        cable.stop(SIGINT);
        phones.stop(SIGINT);
    }
    BothOutputs both;
    EXPECT_EQ(readMonoWav(cableFile, both.cable), "");
    EXPECT_EQ(readMonoWav(phonesFile, both.headphones), "");
    both.cableGaps = gapsWithin(both.cable.samples, both.cable.sampleRate, 2.3);
    both.headphonesGaps = gapsWithin(both.headphones.samples, both.headphones.sampleRate, 2.3);
    // Continuous but for at most a rare dropout (10 ms) on this shared machine.
    EXPECT_TRUE(both.cableGaps >= 0 && both.cableGaps <= 2) << "cable: " << both.cableGaps;
    EXPECT_TRUE(both.headphonesGaps >= 0 && both.headphonesGaps <= 2) << "headphones: " << both.headphonesGaps;
    return both;
}

TEST_F(LiveEngine, CableAndHeadphonesStayContinuousAtEveryRate)
{
    // The server converts each stream to the rate it asks for, so the three devices run at the
    // engine's rate; the bridges' conversion between different rates has its own tests. The cable
    // is recorded where the engine writes it: at 96 kHz the test cable's loopback module now and
    // then stops forwarding to "CABLE Output" (the server's part); what programs hear on "CABLE
    // Output" is tested at the standard rate.
    const auto headphones = juce::String::fromUTF8("Test Kopfhörer");
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(std::to_string(static_cast<int>(rate)) + " Hz");
        auto engine = std::make_unique<AudioEngine>();
        engine->setParams(plainChain());
        engine->setMonitoring(true);
        engine->setAudioSettings(rate, 256);
        ASSERT_EQ(engine->setInputDevice("Test Mikrofon"), "");
        ASSERT_EQ(engine->setCableDevice("CABLE Input"), "");
        ASSERT_EQ(engine->setMonitorDevice(headphones), "");
        ASSERT_TRUE(statusShows(*engine, [](const EngineStatus& s) { return s.inputRunning && s.cableRunning && s.monitorRunning; }));
        const auto status = engine->getStatus();
        EXPECT_EQ(status.inputSampleRate, rate);
        EXPECT_EQ(status.cableSampleRate, rate);
        EXPECT_EQ(status.monitorSampleRate, rate);

        const auto both = recordBothOutputs(*stack, "test-headphones", [this](const auto& tone, const char* name) {
            return playIntoMicrophone(tone, name);
        }, "input");
        std::printf("%.0f Hz: dropouts %d, latency %.1f ms, monitor latency %.1f ms\n", rate,
                    engine->getStatus().dropouts, engine->getStatus().latencyMs, engine->getStatus().monitorLatencyMs);
    }
}

TEST_F(LiveEngine, DevicesAtDifferentRatesKeepBothOutputsContinuous)
{
    struct Case
    {
        int microphone, headphones;
    };
    // Nodes with their own rates, as hardware has; the cable runs at the server's 48 kHz.
    for (const Case c : {Case{44100, 96000}, Case{96000, 44100}})
    {
        SCOPED_TRACE("microphone " + std::to_string(c.microphone) + " Hz, headphones " + std::to_string(c.headphones) + " Hz");
        stack->removeMicrophone();
        ASSERT_TRUE(stack->createMicrophone(c.microphone));
        ASSERT_TRUE(stack->createSink("test-phones-rate", "Test Phones", c.headphones));

        auto engine = std::make_unique<AudioEngine>();
        engine->setParams(plainChain());
        engine->setMonitoring(true);
        ASSERT_EQ(engine->setInputDevice("Test Mikrofon"), "");
        ASSERT_EQ(engine->setCableDevice("CABLE Input"), "");
        ASSERT_EQ(engine->setMonitorDevice("Test Phones"), "");
        ASSERT_TRUE(statusShows(*engine, [](const EngineStatus& s) { return s.inputRunning && s.cableRunning && s.monitorRunning; }));
        const auto status = engine->getStatus();
        EXPECT_EQ(status.inputSampleRate, c.microphone);
        EXPECT_EQ(status.monitorSampleRate, c.headphones);

        const auto both = recordBothOutputs(*stack, "test-phones-rate", [this](const auto& tone, const char* name) {
            return playIntoMicrophone(tone, name);
        });
        // The tone keeps its pitch through both bridges' rate conversion.
        expectTheTone(both.cable, "cable");
        expectTheTone(both.headphones, "headphones");
        std::printf("microphone %d Hz, headphones %d Hz: dropouts %d, silent 10 ms windows: cable %d, headphones %d\n",
                    c.microphone, c.headphones, engine->getStatus().dropouts, both.cableGaps, both.headphonesGaps);
        engine.reset();
        stack->removeNode("test-phones-rate");
    }
}

TEST_F(LiveEngine, ARestartOfTheSoundServerIsSurvived)
{
    auto engine = openEngine(plainChain());
    engine->setMonitoring(true);
    const auto headphones = juce::String::fromUTF8("Test Kopfhörer");
    ASSERT_EQ(engine->setMonitorDevice(headphones), "");
    ASSERT_TRUE(statusShows(*engine, [](const EngineStatus& s) { return s.inputRunning && s.cableRunning && s.monitorRunning; }));
    auto status = engine->getStatus();

    // The desktop stops the server and starts it again once the engine's status shows the
    // devices gone (or after five watchdog ticks without), while this thread keeps asking for
    // the status, as the window does every 41 ms.
    std::atomic<bool> stopped{false}, startAgain{false}, restarted{false};
    juce::String restartError;
    std::thread restarter([&] {
        stack->stopServer();
        stopped.store(true);
        while (!startAgain.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        restartError = stack->startServer();
        if (restartError.isEmpty() && !stack->createMicrophone())
            restartError = "no microphone stand-in after the restart";
        restarted.store(true);
    });
    // Each status call is timed, and the thread's context switches counted around it: a call
    // that slept for milliseconds waited for something (a server round trip); one that slept
    // briefly met the memory allocator's lock, which the sound server's threads share (seen once
    // in many runs, 0.06 ms at most); one that was preempted (the machine is busy) says nothing
    // about its own duration.
    double slowestStatusMs = 0.0;
    int sleepingCalls = 0;
    bool seenDown = false;
    int stoppedAt = -1, serverBackAt = -1, allBackAt = -1;
    const double began = juce::Time::getMillisecondCounterHiRes();
    while (allBackAt < 0 && juce::Time::getMillisecondCounterHiRes() - began < 120000.0)
    {
        rusage before{}, after{};
        getrusage(RUSAGE_THREAD, &before);
        const double start = juce::Time::getMillisecondCounterHiRes();
        status = engine->getStatus();
        const double took = juce::Time::getMillisecondCounterHiRes() - start;
        getrusage(RUSAGE_THREAD, &after);
        if (after.ru_nvcsw != before.ru_nvcsw && took > 2.0)
            ++sleepingCalls;
        else if (after.ru_nivcsw == before.ru_nivcsw)
            slowestStatusMs = std::max(slowestStatusMs, took);

        if (stopped.load() && stoppedAt < 0)
            stoppedAt = ticks->count();
        seenDown = seenDown || (stoppedAt >= 0 && !status.inputRunning);
        if (stoppedAt >= 0 && (seenDown || ticks->count() - stoppedAt > 5))
            startAgain.store(true);
        if (restarted.load() && serverBackAt < 0)
            serverBackAt = ticks->count();
        if (serverBackAt >= 0 && status.inputRunning && status.cableRunning && status.monitorRunning)
            allBackAt = ticks->count();
        pump(0.041);
    }
    startAgain.store(true);
    restarter.join();
    ASSERT_EQ(restartError, "");
    if (allBackAt >= 0)
        std::printf("server restart: devices back %d watchdog ticks after the server, slowest status %.2f ms\n",
                    allBackAt - serverBackAt, slowestStatusMs);
    EXPECT_TRUE(seenDown) << "the devices of the stopped server were reported as running";
    ASSERT_GE(allBackAt, 0) << "input, cable and monitor were not reopened on the new server";
    EXPECT_LE(allBackAt - serverBackAt, 5) << "watchdog ticks until input, cable and monitor were back";
    // A copy of figures, never a wait on the server.
    EXPECT_EQ(sleepingCalls, 0) << "status calls that waited over 2 ms";
    EXPECT_LT(slowestStatusMs, 10.0);

    // The processed voice is back on the cable, and on the headphones.
    const auto both = recordBothOutputs(*stack, "test-headphones", [this](const auto& tone, const char* name) {
        return playIntoMicrophone(tone, name);
    });
    expectTheTone(both.cable, "cable");
}

TEST_F(LiveEngine, DemoFeedClosesARunningInputOnEveryCall)
{
    // The demo runs the input callback on this thread: a real input running beside it would
    // run the same chain on its own thread, also one opened after the demo began.
    auto engine = openEngine(plainChain());
    for (int call = 0; call < 2; ++call)
    {
        SCOPED_TRACE("call " + std::to_string(call + 1));
        ASSERT_TRUE(stack->nodeExists("varanel-capture"));
        engine->runDemoFeed(0.1);
        EXPECT_TRUE(test::waitUntil([&] { return !stack->nodeExists("varanel-capture"); }))
            << "the real input stayed open beside the demo";
        EXPECT_TRUE(engine->getStatus().inputRunning);  // the demo's own input
        ASSERT_EQ(engine->setInputDevice("Test Mikrofon"), "");
        ASSERT_TRUE(test::waitUntil([&] { return stack->nodeExists("varanel-capture"); }));
    }
}

TEST_F(LiveEngine, LearntNoiseProfileIsInstalledAgainAfterADeviceRestart)
{
    // The classic engine with a learnt, very quiet room lets a steady tone through; a fresh
    // estimate would take the tone itself for noise and lower it. The input restarts while
    // the tone plays: after the restart the tone must still come through.
    ChainParams params = plainChain();
    params.noise.level = 2;
    params.noise.engine = 0;
    const std::vector<float> quietRoom(257, 1e-10f);
    auto engine = std::make_unique<AudioEngine>();
    engine->setParams(params);
    engine->setNoiseProfile(quietRoom.data(), static_cast<int>(quietRoom.size()));
    ASSERT_EQ(engine->setInputDevice("Test Mikrofon"), "");
    ASSERT_EQ(engine->setCableDevice("CABLE Input"), "");
    ASSERT_TRUE(statusShows(*engine, [](const EngineStatus& s) { return s.inputRunning && s.cableRunning; }));

    const auto out = stack->folder().getChildFile("restart.wav");
    auto recorder = stack->record("cable-output", out);
    ASSERT_TRUE(recorder.running()) << "the recorder of the cable did not start";
    // Longer than the test needs however slowly the restart goes; stopped once it is recorded.
    const auto tone = writeStereoWav(stack->folder().getChildFile("long-tone.wav"), test::sine(700.0, 48000.0, 10.0, 0.3));
    auto player = stack->playIntoMicrophone(tone);
    ASSERT_TRUE(player.running()) << "the player was not linked";
    ASSERT_TRUE(test::LiveStack::waitForRecorded(out, 1.5));  // the tone before the restart
    // The restart is marked in the recording by the cable falling silent for over a quarter of
    // a second before it, far longer than any dropout.
    engine->setCableRouting(false);
    ASSERT_TRUE(test::LiveStack::waitForRecorded(out, 0.35));
    ASSERT_EQ(engine->setInputDevice("Test Mikrofon"), "");  // a restart prepares the chain again
    engine->meters().takeInputPeak();
    engine->setCableRouting(true);
    // Once the restarted input hears the tone, the recording takes the part measured after it.
    ASSERT_TRUE(test::waitUntil([&] { return engine->meters().takeInputPeak() > 0.1f; })) << "the restarted input hears nothing";
    ASSERT_TRUE(test::LiveStack::waitForRecorded(out, 0.6));
    player.stop(SIGINT);
    recorder.stop(SIGINT);

    MonoAudio recorded;
    ASSERT_EQ(readMonoWav(out, recorded), "");
    const auto& x = recorded.samples;
    size_t start = 0;
    while (start < x.size() && std::fabs(x[start]) < 0.01f)
        ++start;
    // The marked silence in the middle of the tone.
    size_t gapEnd = 0, zeros = 0;
    for (size_t i = start + 24000; i < x.size() && gapEnd == 0; ++i)
    {
        zeros = x[i] == 0.0f ? zeros + 1 : 0;
        if (zeros >= 12000)
        {
            while (i < x.size() && x[i] == 0.0f)
                ++i;
            gapEnd = i;
        }
    }
    ASSERT_GT(gapEnd, 0u) << "no restart found in the recording";
    const double before = test::rms(x, start + 12000, start + 24000);
    const double after = test::rms(x, gapEnd + 4800, gapEnd + 19200);
    std::printf("tone before the restart %.3f, after %.3f\n", before, after);
    EXPECT_GT(after, 0.6 * before);
}

}  // namespace
}  // namespace vrn
