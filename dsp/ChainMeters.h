#pragma once

// Level and gain-reduction readouts of a VoiceChain. Written by the audio thread at the end of
// every process call, read by the interface without locks; all values are relaxed atomics,
// so a reader may see a block late but never a torn value.

#include <atomic>

namespace vrn
{

struct ChainMeters
{
    std::atomic<float> inputPeak{0.0f};   // merged by maximum; take with takeInputPeak
    std::atomic<float> inputRms{0.0f};
    std::atomic<float> outputPeak{0.0f};  // merged by maximum; take with takeOutputPeak
    std::atomic<float> outputRms{0.0f};
    std::atomic<float> gateGainDb{0.0f};
    std::atomic<float> deEsserGainDb{0.0f};
    std::atomic<float> compReductionDb{0.0f};
    std::atomic<float> limiterGainDb{0.0f};
    std::atomic<float> levelerGainDb{0.0f};
    std::atomic<float> noiseFloorDb{-70.0f};       // after noise suppression (the voice detector's)
    std::atomic<float> inputNoiseFloorDb{-70.0f};  // after the input gain, before any filter
    std::atomic<float> noiseReductionDb{0.0f};
    std::atomic<bool> voiceActive{false};
    std::atomic<bool> gateOpen{true};
    std::atomic<int> inputClipCount{0};
    std::atomic<float> gateLevelDb{-120.0f};
    std::atomic<float> gateThresholdDb{0.0f};
    std::atomic<int> limiterClipCount{0};

    // The largest peak since the last take; resets it to 0.
    float takeInputPeak() { return inputPeak.exchange(0.0f); }
    float takeOutputPeak() { return outputPeak.exchange(0.0f); }
};

}  // namespace vrn
