#pragma once

// Sample-rate conversion of a mono stream with libsoxr at high quality: the output keeps the
// input's timing (the filter's delay is taken out) and, once finished, its duration. Feed the
// input in pieces of any size; the output grows as it is ready. Not for the audio thread
// (it allocates). Converting between equal rates passes the samples through unchanged.

#include <cstddef>
#include <vector>

struct soxr;

namespace vrn
{

class Resampler
{
public:
    Resampler(double fromRate, double toRate);
    // False when the converter could not be made for these rates (then it produces nothing).
    bool ok() const { return failed == nullptr; }
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Appends the output for these input samples to out.
    void process(const float* input, size_t count, std::vector<float>& out);
    // Appends the rest at the end of the input: the output then holds the input's duration at
    // the new rate (its length rounded to the nearest sample).
    void finish(std::vector<float>& out);

private:
    void run(const float* input, size_t count, std::vector<float>& out);

    soxr* state = nullptr;
    const char* failed = nullptr;
    double ratio = 1.0;
    size_t consumed = 0, produced = 0;
};

// A whole recording at a new rate (empty when the rates cannot be converted).
std::vector<float> resample(const std::vector<float>& input, double fromRate, double toRate);

}  // namespace vrn
