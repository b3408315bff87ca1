#pragma once

// A small energy-based voice detector on the noise-suppressed signal: voice is present while
// the smoothed power stays 9 dB above a slowly tracked noise floor, held for 300 ms.
// Drives the leveller and the interface. Audio thread, except prepare.

#include "dsp/NoiseFloorTracker.h"

#include <cmath>

namespace vrn
{

class VoiceDetector
{
public:
    void prepare(double sampleRate)
    {
        tracker.prepare(sampleRate);
        holdLength = static_cast<int>(std::floor(0.3 * sampleRate));
        holdCounter = 0;
        voiceActive = false;
    }

    void process(float y)
    {
        tracker.process(y);
        const float power = tracker.power();
        if (power > 8.0f * tracker.floorPower() && power > 1e-8f)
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
    float floorPower() const { return tracker.floorPower(); }

private:
    NoiseFloorTracker tracker;
    int holdCounter = 0;
    int holdLength = 0;
    bool voiceActive = false;
};

}  // namespace vrn
