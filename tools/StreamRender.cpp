#include "tools/StreamRender.h"

#include "dsp/Resampler.h"
#include "dsp/VoiceChain.h"
#include "state/TextFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>

namespace vrn
{

namespace
{

constexpr int readFrames = 16384;  // frames read from the file at a time
constexpr size_t chainBlock = VoiceChain::offlineBlock;  // the chain runs in these blocks, as for a whole recording

// How many whole sample frames of the data chunk the file really holds: the framework maps
// the data chunk only as far as the file goes.
juce::int64 framesPresent(juce::WavAudioFormat& wav, const juce::File& file)
{
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped(wav.createMemoryMappedReader(file));
    if (mapped == nullptr || !mapped->mapEntireFile())
        return 0;
    return mapped->getMappedSection().getLength();
}

// Peak and RMS of a stream, in dBFS.
class LevelMeter
{
public:
    void add(const float* x, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
        {
            peak = std::max(peak, static_cast<double>(std::fabs(x[i])));
            squares += static_cast<double>(x[i]) * x[i];
        }
        count += n;
    }
    Levels levels() const
    {
        const double rms = count == 0 ? 0.0 : std::sqrt(squares / static_cast<double>(count));
        auto db = [](double v) { return v > 1e-10 ? 20.0 * std::log10(v) : -200.0; };
        return {db(peak), db(rms)};
    }

private:
    double peak = 0.0, squares = 0.0;
    size_t count = 0;
};

// The chain over a stream: gathers the input into the chain's blocks, runs them, drops the
// first latency samples of the result and hands on the rest; finish feeds the silence that
// brings out the delayed end.
class ChainStream
{
public:
    ChainStream(const ChainParams& params, double rate, std::function<bool(const float*, size_t)> sink)
        : write(std::move(sink))
    {
        chain = std::make_unique<VoiceChain>();
        chain->setParams(params);
        chain->prepare(rate, static_cast<int>(chainBlock));
        latency = static_cast<size_t>(chain->latencySamples());
        toSkip = latency;
        block.reserve(chainBlock);
    }

    int latencySamples() const { return static_cast<int>(latency); }

    bool add(const float* x, size_t n)
    {
        while (n > 0)
        {
            const size_t take = std::min(n, chainBlock - block.size());
            block.insert(block.end(), x, x + take);
            added += take;
            x += take;
            n -= take;
            if (block.size() == chainBlock && !runBlock())
                return false;
        }
        return true;
    }

    bool finish()
    {
        // The delayed end comes out of the latency's worth of silence; the last block is filled
        // up with more, whose output is not written (the chain takes whole blocks only).
        owed = added;  // as long as the input
        const std::vector<float> silence(latency, 0.0f);
        if (!add(silence.data(), silence.size()))
            return false;
        if (block.empty())
            return true;
        block.resize(chainBlock, 0.0f);
        return runBlock();
    }

private:
    bool runBlock()
    {
        chain->process(block.data(), static_cast<int>(block.size()));
        const size_t skip = std::min(toSkip, block.size());
        toSkip -= skip;
        const size_t n = std::min(block.size() - skip, owed - written);
        written += n;
        const bool ok = write(block.data() + skip, n);
        block.clear();
        return ok;
    }

    std::unique_ptr<VoiceChain> chain;
    std::function<bool(const float*, size_t)> write;
    std::vector<float> block;
    size_t latency = 0;
    size_t toSkip = 0;
    size_t added = 0;    // samples taken in: the input, then the silence finish adds
    size_t written = 0;  // samples handed on
    size_t owed = std::numeric_limits<size_t>::max();  // the output's length, once finish knows it
};

}  // namespace

RenderError renderFile(const juce::File& input, const juce::File& output, const ChainParams& params,
                       std::optional<double> rate, RenderReport& report, const std::function<void(double)>& progress)
{
    using Kind = RenderError::Kind;
    if (!input.existsAsFile())
        return {Kind::BadInput, "file not found"};
    juce::WavAudioFormat wav;
    auto stream = input.createInputStream();
    if (stream == nullptr)
        return {Kind::BadInput, "cannot be opened"};
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(stream.release(), true));
    if (reader == nullptr)
        return {Kind::BadInput, "not a WAV file"};
    if (reader->numChannels < 1 || reader->sampleRate <= 0.0)
        return {Kind::BadInput, "WAV file without audio channels or sample rate"};
    if (reader->lengthInSamples <= 0)
        return {Kind::BadInput, "the recording is empty (0 samples)"};
    // The reader fills whatever lies beyond the end of the file with silence; read only what is there.
    const auto present = std::min(framesPresent(wav, input), reader->lengthInSamples);
    if (present <= 0)
        return {Kind::BadInput, "file is cut short: it holds no audio data"};
    report.inputRate = reader->sampleRate;
    report.outputRate = rate.value_or(reader->sampleRate);
    report.warning = {};
    if (present < reader->lengthInSamples)
        report.warning = "file is cut short: " + juce::String(static_cast<double>(present) / reader->sampleRate, 2) + " of "
                         + juce::String(static_cast<double>(reader->lengthInSamples) / reader->sampleRate, 2) + " s";

    Resampler resampler(report.inputRate, report.outputRate);
    if (!resampler.ok())
        return {Kind::BadInput, "cannot convert " + juce::String(report.inputRate) + " Hz to " + juce::String(report.outputRate) + " Hz"};

    juce::TemporaryFile temp(output, juce::TemporaryFile::useHiddenFile);
    auto out = temp.getFile().createOutputStream();
    if (out == nullptr)
        return {Kind::WriteFailed, "cannot be written"};
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(out.get(), report.outputRate, 1, 24, {}, 0));
    if (writer == nullptr)
        return {Kind::WriteFailed, "WAV writer refused the format"};
    out.release();  // the writer owns it now

    LevelMeter inMeter, outMeter;
    bool written = true;
    ChainStream chain(params, report.outputRate, [&](const float* x, size_t n) {
        outMeter.add(x, n);
        const float* channels[] = {x};
        written = written && writer->writeFromFloatArrays(channels, 1, static_cast<int>(n));
        return written;
    });
    report.latencySamples = chain.latencySamples();

    // Flush-to-zero, as in the live callbacks: the network has states of its own that would
    // sink into subnormal numbers in silence.
    const juce::ScopedNoDenormals noDenormals;
    const int channels = static_cast<int>(reader->numChannels);
    juce::AudioBuffer<float> buffer(channels, readFrames);
    std::vector<float> mono(readFrames), converted;
    size_t convertedTotal = 0;
    auto toChain = [&] {
        inMeter.add(converted.data(), converted.size());
        convertedTotal += converted.size();
        const bool ok = chain.add(converted.data(), converted.size());
        converted.clear();
        return ok;
    };
    for (juce::int64 position = 0; position < present; position += readFrames)
    {
        const int n = static_cast<int>(std::min<juce::int64>(readFrames, present - position));
        if (!reader->read(&buffer, 0, n, position, true, true))
            return {Kind::BadInput, "cannot read the audio data"};
        std::fill(mono.begin(), mono.begin() + n, 0.0f);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::add(mono.data(), buffer.getReadPointer(c), n);
        if (channels > 1)
            juce::FloatVectorOperations::multiply(mono.data(), 1.0f / static_cast<float>(channels), n);
        resampler.process(mono.data(), static_cast<size_t>(n), converted);
        if (!toChain())
            return {Kind::WriteFailed, "writing the audio data failed"};
        if (progress)
            progress(static_cast<double>(position + n) / static_cast<double>(present));
    }
    resampler.finish(converted);
    if (!toChain() || !chain.finish())
        return {Kind::WriteFailed, "writing the audio data failed"};
    writer.reset();  // completes the file's header

    if (!temp.overwriteTargetFileWithTemporary())
        return {Kind::WriteFailed, "cannot be replaced"};
    syncFolder(output.getParentDirectory());
    report.seconds = static_cast<double>(convertedTotal) / report.outputRate;
    report.input = inMeter.levels();
    report.output = outMeter.levels();
    return {};
}

}  // namespace vrn
