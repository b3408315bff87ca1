#pragma once

// A small energy-based voice detector on the noise-suppressed signal: voice is present while
// the smoothed power stays 9 dB above a slowly tracked noise floor, held for 300 ms.
// Drives the leveller and the interface. Audio thread, except prepare.

#include "dsp/DspMath.h"

#include <cmath>

namespace vrn
{

class VoiceDetector
{
public:
    void prepare(double sampleRate)
    {
        powerCoeff = static_cast<float>(std::exp(-1.0 / (0.03 * sampleRate)));
        floorRise = static_cast<float>(std::pow(10.0, 0.05 / sampleRate));
        holdLength = static_cast<int>(std::floor(0.3 * sampleRate));
        power = 0.0f;
        noiseFloor = 1e-7f;
        holdCounter = 0;
        voiceActive = false;
    }

    void process(float y)
    {
        power = flushTiny((1.0f - powerCoeff) * y * y + powerCoeff * power);
        if (noiseFloor > power)
            noiseFloor = 0.999f * noiseFloor + 0.001f * power;
        else
            noiseFloor *= floorRise;
        noiseFloor = noiseFloor < 1e-12f ? 1e-12f : (noiseFloor > 1.0f ? 1.0f : noiseFloor);

        if (power > 8.0f * noiseFloor && power > 1e-8f)
        {
            holdCounter = holdLength;
            voiceActive = true;
        }
        else if (holdCounter > 0)
        {
            --holdCounter;
        }
        else
        {
            voiceActive = false;
        }
    }

    bool active() const { return voiceActive; }
    float floorPower() const { return noiseFloor; }

private:
    float power = 0.0f;
    float noiseFloor = 1e-7f;
    float powerCoeff = 0.0f;
    float floorRise = 1.0f;
    int holdCounter = 0;
    int holdLength = 0;
    bool voiceActive = false;
};

}  // namespace vrn
