/*
 * Holds the table of the eight smart controls and turns their positions into changes on a copy of
 * the base record. Each position becomes a deflection of -1 to 1, which scales offsets and factors
 * on several stages. applyMacros reads positions by index, so the table's order must match the
 * indices it uses.
 */
#include "dsp/SmartControls.h"

#include <algorithm>
#include <cmath>

namespace vrn
{

const std::array<SmartControl, numSmartControls>& smartControls()
{
    static const std::array<SmartControl, numSmartControls> table{{
        {&MacroParams::warmth, "macros.warmth", "Wärme", "Mehr Grundton und sanfte Sättigung"},
        {&MacroParams::bass, "macros.bass", "Bass", "Tiefen-Shelf und tiefer liegender Hochpass"},
        {&MacroParams::clarity, "macros.clarity", "Klarheit", "Weniger Mulm, mehr Brillanz und Obertöne"},
        {&MacroParams::presence, "macros.presence", "Präsenz", "Präsenzband um 4 kHz, De-Esser greift mit"},
        {&MacroParams::compression, "macros.compression", "Kompression", "Threshold, Ratio und Makeup gemeinsam"},
        {&MacroParams::noise, "macros.noise", "Rauschunterdr.", "Stufe der Rauschunterdrückung und Gate-Tiefe"},
        {&MacroParams::naturalness, "macros.naturalness", "Natürlichkeit", "Höher = insgesamt zurückhaltendere Bearbeitung"},
        {&MacroParams::output, "macros.output", "Ausgang", "Lautstärke des virtuellen Mikrofons (Limiter schützt weiter)"},
    }};
    return table;
}

MacroPositions macroPositions(const ChainParams& params)
{
    MacroPositions m{};
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = params.macros.*smartControls()[i].position;
    return m;
}

namespace
{
// -1 .. 1 around the neutral middle; NaN counts as the bottom of the range.
float deflection(float position)
{
    if (std::isnan(position))
        return -1.0f;
    // Positions 0, 50, 75 and 100 give -1, 0, 0.5 and 1; values outside 0 .. 100 are clamped.
    return std::clamp((position - 50.0f) / 50.0f, -1.0f, 1.0f);
}
}  // namespace

ChainParams applyMacros(const ChainParams& base, const MacroPositions& positions)
{
    ChainParams p = base;
    for (size_t i = 0; i < positions.size(); ++i)
        p.macros.*smartControls()[i].position = positions[i];

    const float warmth = deflection(positions[0]);
    const float bass = deflection(positions[1]);
    const float clarity = deflection(positions[2]);
    const float presence = deflection(positions[3]);
    const float compression = deflection(positions[4]);
    const float noise = deflection(positions[5]);
    const float natural = deflection(positions[6]);
    const float output = deflection(positions[7]);

    p.enhancer.warmthDb += 4.0f * warmth;
    p.enhancer.saturation += 0.25f * std::max(warmth, 0.0f);

    p.enhancer.bassDb += 5.0f * bass;
    // At full bass the factor is 2^-0.6, about 0.66: 80 Hz becomes about 53 Hz, kept within 40 ..
    // 200 Hz.
    p.highPass.freq = std::clamp(p.highPass.freq * std::exp2(-0.6f * bass), 40.0f, 200.0f);

    p.enhancer.warmthDb -= 2.0f * clarity;
    p.enhancer.airDb += 3.0f * clarity;
    p.enhancer.exciter += 0.3f * std::max(clarity, 0.0f);

    p.enhancer.presenceDb += 4.0f * presence;
    p.deEsser.thresholdDb -= 3.0f * std::max(presence, 0.0f);

    p.comp.thresholdDb -= 10.0f * compression;
    // At full compression a ratio of 3 becomes 4.8; the ratio never drops below 1.
    p.comp.ratio = std::max(p.comp.ratio * std::pow(1.6f, compression), 1.0f);
    p.comp.makeupDb += 3.0f * compression;

    // Steps in whole levels: positions up to 20 lower the level by two, up to 40 by one; from 60
    // they raise it by one and from 80 by two.
    int level = p.noise.level;
    if (noise <= -0.6f)
        level -= 2;
    else if (noise <= -0.2f)
        level -= 1;
    if (noise >= 0.6f)
        level += 2;
    else if (noise >= 0.2f)
        level += 1;
    p.noise.level = std::clamp(level, 0, 3);
    p.gate.thresholdDb += 6.0f * noise;
    p.gate.rangeDb *= 1.0f + 0.6f * noise;

    // This runs after the warmth and clarity terms, so positive naturalness also scales back the
    // exciter and saturation they added, both to zero at full.
    if (natural > 0.0f)
    {
        p.gate.ratio = 1.0f + (p.gate.ratio - 1.0f) * (1.0f - 0.5f * natural);
        p.enhancer.exciter *= 1.0f - natural;
        p.enhancer.saturation *= 1.0f - natural;
        p.comp.ratio = 1.0f + (p.comp.ratio - 1.0f) * (1.0f - 0.4f * natural);
        // Above position 80 the level drops by one, but only from 2 or 3, so a level of 1 is kept.
        if (natural > 0.6f && p.noise.level > 1)
            p.noise.level -= 1;
    }
    else
    {
        // natural is negative here, so both lines increase: up to 0.2 more exciter and a ratio up
        // to 1.3 times larger.
        p.enhancer.exciter -= 0.2f * natural;
        p.comp.ratio *= 1.0f - 0.3f * natural;
    }

    p.output.gainDb += 10.0f * output;

    p.sanitize();
    return p;
}

}  // namespace vrn
