#pragma once

// A linear gain that fades to each new target over a fixed number of samples, so gain
// and mute changes never click. Audio thread.

namespace vrn
{

class GainRamp
{
public:
    void setLength(int samples) { rampLength = samples < 1 ? 1 : samples; }

    // Jumps to the target at once, cancelling a fade in progress.
    void jumpTo(float newTarget)
    {
        current = target = newTarget;
        remaining = 0;
    }

    // Starts a fade; a change smaller than 1e-9 is ignored.
    void fadeTo(float newTarget)
    {
        const float difference = newTarget - target;
        if (difference < 1e-9f && difference > -1e-9f)
            return;
        target = newTarget;
        remaining = rampLength;
        step = (target - current) / static_cast<float>(rampLength);
    }

    float next()
    {
        if (remaining > 0)
        {
            current += step;
            if (--remaining == 0)
                current = target;
        }
        return current;
    }

    float value() const { return current; }
    float targetValue() const { return target; }

private:
    float current = 1.0f;
    float target = 1.0f;
    float step = 0.0f;
    int rampLength = 1;
    int remaining = 0;
};

}  // namespace vrn
