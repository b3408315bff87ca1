/*
 * Wraps a libsoxr converter for one mono float stream. process feeds pieces through run, and
 * finish drains the converter, then pads or trims the output to the exact duration counted from
 * all input. Equal rates keep no converter and copy samples through.
 */
#include "dsp/Resampler.h"

#include <soxr.h>

#include <cmath>

namespace vrn
{

Resampler::Resampler(double fromRate, double toRate) : ratio(toRate / fromRate)
{
    if (fromRate == toRate)
        return;
    soxr_error_t error = nullptr;
    const auto io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto quality = soxr_quality_spec(SOXR_HQ, 0);
    state = soxr_create(fromRate, toRate, 1, &error, &io, &quality, nullptr);
    // A failure is kept as text; process and finish then do nothing, so resample returns an empty
    // vector.
    if (error != nullptr || state == nullptr)
        failed = error != nullptr ? error : "no converter";
}

Resampler::~Resampler()
{
    if (state != nullptr)
        soxr_delete(state);
}

void Resampler::process(const float* input, size_t count, std::vector<float>& out)
{
    if (failed != nullptr)
        return;
    consumed += count;
    if (state == nullptr)
    {
        out.insert(out.end(), input, input + count);
        produced += count;
        return;
    }
    run(input, count, out);
}

void Resampler::finish(std::vector<float>& out)
{
    if (state == nullptr || failed != nullptr)
        return;
    run(nullptr, 0, out);  // no more input: the converter gives what it still holds
    // The converter's last output may miss or exceed the exact duration by a sample.
    const auto wanted = static_cast<size_t>(std::llround(static_cast<double>(consumed) * ratio));
    if (produced < wanted)
        out.insert(out.end(), wanted - produced, 0.0f);
    else if (produced > wanted)
        out.resize(out.size() - (produced - wanted));
    produced = wanted;
}

void Resampler::run(const float* input, size_t count, std::vector<float>& out)
{
    size_t offset = 0;
    for (;;)
    {
        // Room for the remaining input at the new rate plus slack: 480 samples at ratio 0.5 give
        // 496. A call that fills all of it may have more ready, so the loop goes on.
        const size_t room = static_cast<size_t>(std::ceil(static_cast<double>(count - offset) * ratio)) + 256;
        const size_t start = out.size();
        out.resize(start + room);
        size_t taken = 0, given = 0;
        soxr_process(state, input != nullptr ? input + offset : nullptr, count - offset, &taken, out.data() + start, room,
                     &given);
        out.resize(start + given);
        produced += given;
        offset += taken;
        // Input: until all is taken. End of input: until the converter has nothing left.
        if (input != nullptr ? offset >= count && given < room : given == 0)
            break;
    }
}

std::vector<float> resample(const std::vector<float>& input, double fromRate, double toRate)
{
    Resampler resampler(fromRate, toRate);
    std::vector<float> out;
    // The reserve is only an estimate; finish may still add or drop a sample.
    out.reserve(static_cast<size_t>(static_cast<double>(input.size()) * toRate / fromRate) + 16);
    resampler.process(input.data(), input.size(), out);
    resampler.finish(out);
    return out;
}

}  // namespace vrn
