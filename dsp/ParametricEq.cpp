/*
 * Keeps one biquad per band in step with the band parameters, redesigning only the bands whose
 * settings changed.
 */
#include "dsp/ParametricEq.h"

namespace vrn
{

void ParametricEq::prepare(double rate)
{
    sampleRate = rate;
    // force redesigns every band for the new rate even though its parameters are unchanged.
    applyParams(params, true);
    reset();
}

void ParametricEq::setParams(const EqParams& p)
{
    applyParams(p, false);
}

void ParametricEq::reset()
{
    for (auto& s : sections)
        s.reset();
}

void ParametricEq::applyParams(const EqParams& p, bool force)
{
    for (size_t b = 0; b < sections.size(); ++b)
    {
        const EqBand& now = p.band[b];
        const EqBand& before = params.band[b];
        // The comparison is against the stored params, so params must be replaced only after the
        // loop.
        if (!force && now == before)
            continue;
        sections[b].setCoefficients(designBiquad(now.type, sampleRate, now.freq, now.q, now.gainDb));
        // A new shape starts from silence; dragging frequency, gain or q keeps the state.
        if (now.enabled != before.enabled || now.type != before.type)
            sections[b].reset();
    }
    params = p;
}

}  // namespace vrn
