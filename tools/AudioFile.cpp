/*
 * Reads a WAV file of any channel count into mono floats and writes mono 24-bit WAV files,
 * returning an empty string on success or a short English message. Reading asks a memory-mapped
 * reader how many frames the file really holds, reads only those, and averages the channels.
 * Writing goes to a hidden temporary file whose writer is destroyed before that file replaces the
 * target. isSameFile compares two paths through std::filesystem.
 */
#include "tools/AudioFile.h"

#include "state/TextFile.h"

#include <filesystem>

namespace vrn
{

namespace
{

// How many whole sample frames of the data chunk the file really holds: the framework maps
// the data chunk only as far as the file goes.
juce::int64 framesPresent(juce::WavAudioFormat& wav, const juce::File& file)
{
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped(wav.createMemoryMappedReader(file));
    // A reader that cannot be created or mapped yields 0, which readMonoWav reports as a file
    // without audio data.
    if (mapped == nullptr || !mapped->mapEntireFile())
        return 0;
    return mapped->getMappedSection().getLength();
}

}  // namespace

juce::String readMonoWav(const juce::File& file, MonoAudio& out)
{
    if (!file.existsAsFile())
        return "file not found";

    juce::WavAudioFormat wav;
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return "cannot be opened";
    // Passing true hands the released stream to the reader, which deletes it itself if opening
    // fails.
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(stream.release(), true));
    if (reader == nullptr)
        return "not a WAV file";
    if (reader->numChannels < 1 || reader->sampleRate <= 0.0)
        return "WAV file without audio channels or sample rate";
    if (reader->lengthInSamples <= 0)
        return "the recording is empty (0 samples)";
    // The length must fit an int, because the buffer and the read calls below take int sample
    // counts.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        return "WAV file too long";

    // The reader fills whatever lies beyond the end of the file with silence; read only what is there.
    const auto present = std::min(framesPresent(wav, file), reader->lengthInSamples);
    if (present <= 0)
        return "file is cut short: it holds no audio data";
    // Fits an int because present never exceeds lengthInSamples, which was checked above.
    const int length = static_cast<int>(present);
    const int channels = static_cast<int>(reader->numChannels);
    juce::AudioBuffer<float> buffer(channels, length);
    if (!reader->read(&buffer, 0, length, 0, true, true))
        return "cannot read the audio data";

    out.sampleRate = reader->sampleRate;
    // Clears any warning left in out by an earlier call.
    out.warning = {};
    // For example, 33075 frames present of 44100 announced at 44100 Hz give a warning of 0.75 of 1
    // s, with two decimals.
    if (present < reader->lengthInSamples)
        out.warning = "file is cut short: " + juce::String(static_cast<double>(present) / out.sampleRate, 2) + " of "
                      + juce::String(static_cast<double>(reader->lengthInSamples) / out.sampleRate, 2) + " s";
    // Zeroes the vector first so the channels can be summed into it and then scaled by 1/channels:
    // stereo samples 0.2 and 0.4 give 0.3.
    out.samples.assign(static_cast<size_t>(length), 0.0f);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::add(out.samples.data(), buffer.getReadPointer(c), length);
    if (channels > 1)
        juce::FloatVectorOperations::multiply(out.samples.data(), 1.0f / static_cast<float>(channels), length);
    return {};
}

juce::String writeMonoWav24(const juce::File& file, const MonoAudio& audio)
{
    juce::TemporaryFile temp(file, juce::TemporaryFile::useHiddenFile);
    {
        auto stream = temp.getFile().createOutputStream();
        if (stream == nullptr)
            return "cannot be written";
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), audio.sampleRate, 1, 24, {}, 0));
        if (writer == nullptr)
            return "WAV writer refused the format";
        stream.release();  // the writer owns it now
        const float* channels[] = {audio.samples.data()};
        if (!writer->writeFromFloatArrays(channels, 1, static_cast<int>(audio.samples.size())))
            return "writing the audio data failed";
    }
    // On any early return the temporary file is deleted with temp, so the target is left
    // untouched.
    if (!temp.overwriteTargetFileWithTemporary())
        return "cannot be replaced";
    syncFolder(file.getParentDirectory());
    return {};
}

bool isSameFile(const juce::File& a, const juce::File& b)
{
    std::error_code error;
    // The error_code overload reports a missing file or any other failure as false instead of
    // throwing.
    return std::filesystem::equivalent(a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error);
}

}  // namespace vrn
