/*
 * Builds the key table that ties each parameter key to a getter and a setter on ChainParams, and
 * uses it to enforce ranges and to convert records to and from key-value maps. buildFields creates
 * the rows from pointer-to-member templates, and fields() keeps them in a function-local static
 * that every other function here walks. Setters only convert a double to the field's type. Ranges
 * are enforced afterwards by sanitize, so fromParamMap writes the raw values first and sanitizes
 * the whole record last. standardParams fills in the default ten-band equaliser layout.
 */
#include "dsp/ChainParams.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace vrn
{
namespace
{

// A double that does not fit a float lands on the float's limit on its own side, so that
// sanitize then takes it to the nearer end of the range instead of the far one.
float narrowToFloat(double value)
{
    // Casting a double outside the float range is undefined, so it is saturated first; e.g. 1e300
    // becomes FLT_MAX, which sanitize then clamps to the field's upper bound.
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(value);
}

enum class IntConversion
{
    Round,    // nearest, halves away from zero
    Truncate  // toward zero
};

// Converts without undefined behaviour: NaN takes the range's lower bound, huge values saturate.
int narrowToInt(double value, IntConversion conversion, double lower)
{
    // NaN has no integer value; returning the lower bound keeps it inside the row's range, e.g. a
    // NaN for input.channel becomes 0.
    if (std::isnan(value))
        return static_cast<int>(lower);
    const double whole = conversion == IntConversion::Round ? std::round(value) : std::trunc(value);
    // Clamping in double before the cast keeps the conversion defined: 1e12 becomes INT_MAX, which
    // sanitize then brings down to the row's upper bound.
    return static_cast<int>(std::clamp(whole, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Group points to a ChainParams sub-record and Member to a float inside it. The getter reads
// through both pointers and widens to double, and the setter narrows through narrowToFloat. Kind
// may be set to Choice for floats with only two valid values.
template <auto Group, auto Member>
Field floatField(std::string key, double lower, double upper, Field::Kind kind = Field::Kind::Float)
{
    return {std::move(key), kind, lower, upper,
            [](const ChainParams& p) { return static_cast<double>((p.*Group).*Member); },
            [](ChainParams& p, double v) { (p.*Group).*Member = narrowToFloat(v); }};
}

template <auto Group, auto Member>
Field intField(std::string key, double lower, double upper, IntConversion conversion)
{
    return {std::move(key), Field::Kind::Int, lower, upper,
            [](const ChainParams& p) { return static_cast<double>((p.*Group).*Member); },
            [conversion, lower](ChainParams& p, double v) { (p.*Group).*Member = narrowToInt(v, conversion, lower); }};
}

// The getter reads the field as 1 or 0. Any written value of 0.5 or more becomes true, and a NaN
// fails the comparison and becomes false.
template <auto Group, auto Member>
Field boolField(std::string key)
{
    return {std::move(key), Field::Kind::Bool, 0.0, 1.0,
            [](const ChainParams& p) { return (p.*Group).*Member ? 1.0 : 0.0; },
            [](ChainParams& p, double v) { (p.*Group).*Member = v >= 0.5; }};
}

// Indexes the band array with the captured band number and builds keys such as eq.band3.freq. The
// band must lie in 0 .. numEqBands - 1, which the loop in buildFields keeps.
template <auto Member>
Field bandFloatField(int band, const char* suffix, double lower, double upper)
{
    return {"eq.band" + std::to_string(band) + "." + suffix, Field::Kind::Float, lower, upper,
            [band](const ChainParams& p) { return static_cast<double>(p.eq.band[band].*Member); },
            [band](ChainParams& p, double v) { p.eq.band[band].*Member = narrowToFloat(v); }};
}

std::vector<Field> buildFields()
{
    using P = ChainParams;
    constexpr auto R = IntConversion::Round;
    constexpr auto T = IntConversion::Truncate;

    std::vector<Field> f;
    // reserve only avoids reallocation while the rows are pushed; the table holds exactly the rows
    // pushed below.
    f.reserve(111);

    f.push_back(floatField<&P::input, &InputParams::gainDb>("input.gainDb", -24, 36));
    f.push_back(intField<&P::input, &InputParams::channel>("input.channel", 0, 2, R));
    f.push_back(boolField<&P::input, &InputParams::mute>("input.mute"));

    f.push_back(boolField<&P::highPass, &HighPassParams::enabled>("highPass.enabled"));
    f.push_back(floatField<&P::highPass, &HighPassParams::freq>("highPass.freq", 20, 400));
    f.push_back(intField<&P::highPass, &HighPassParams::slope>("highPass.slope", 1, 2, T));

    f.push_back(boolField<&P::hum, &HumParams::enabled>("hum.enabled"));
    // A Choice row: sanitize moves any stored value to 50 or 60, whichever is nearer.
    f.push_back(floatField<&P::hum, &HumParams::baseFreq>("hum.baseFreq", 50, 60, Field::Kind::Choice));
    f.push_back(intField<&P::hum, &HumParams::harmonics>("hum.harmonics", 1, 6, T));

    f.push_back(intField<&P::noise, &NoiseParams::level>("noise.level", 0, 3, R));
    f.push_back(intField<&P::noise, &NoiseParams::engine>("noise.engine", 0, 1, R));

    f.push_back(boolField<&P::gate, &GateParams::enabled>("gate.enabled"));
    f.push_back(floatField<&P::gate, &GateParams::thresholdDb>("gate.thresholdDb", -90, 0));
    f.push_back(floatField<&P::gate, &GateParams::hysteresisDb>("gate.hysteresisDb", 0, 12));
    f.push_back(floatField<&P::gate, &GateParams::attackMs>("gate.attackMs", 0.1, 50));
    f.push_back(floatField<&P::gate, &GateParams::holdMs>("gate.holdMs", 0, 1000));
    f.push_back(floatField<&P::gate, &GateParams::releaseMs>("gate.releaseMs", 5, 2000));
    f.push_back(floatField<&P::gate, &GateParams::rangeDb>("gate.rangeDb", 0, 90));
    f.push_back(floatField<&P::gate, &GateParams::ratio>("gate.ratio", 1, 20));
    f.push_back(intField<&P::gate, &GateParams::mode>("gate.mode", 0, 1, R));
    f.push_back(floatField<&P::gate, &GateParams::minOpenMs>("gate.minOpenMs", 0, 60));
    f.push_back(floatField<&P::gate, &GateParams::lookaheadMs>("gate.lookaheadMs", 0, 30));

    f.push_back(boolField<&P::eq, &EqParams::enabled>("eq.enabled"));

    f.push_back(boolField<&P::deEsser, &DeEsserParams::enabled>("deEsser.enabled"));
    f.push_back(intField<&P::deEsser, &DeEsserParams::mode>("deEsser.mode", 0, 1, R));
    f.push_back(floatField<&P::deEsser, &DeEsserParams::freq>("deEsser.freq", 2000, 12000));
    f.push_back(floatField<&P::deEsser, &DeEsserParams::thresholdDb>("deEsser.thresholdDb", -60, 0));
    f.push_back(floatField<&P::deEsser, &DeEsserParams::maxReductionDb>("deEsser.maxReductionDb", 0, 18));

    f.push_back(boolField<&P::comp, &CompParams::enabled>("comp.enabled"));
    f.push_back(intField<&P::comp, &CompParams::style>("comp.style", 0, 5, R));
    f.push_back(floatField<&P::comp, &CompParams::thresholdDb>("comp.thresholdDb", -60, 0));
    f.push_back(floatField<&P::comp, &CompParams::ratio>("comp.ratio", 1, 20));
    f.push_back(floatField<&P::comp, &CompParams::attackMs>("comp.attackMs", 0.05, 200));
    f.push_back(floatField<&P::comp, &CompParams::releaseMs>("comp.releaseMs", 5, 2000));
    f.push_back(floatField<&P::comp, &CompParams::kneeDb>("comp.kneeDb", 0, 24));
    f.push_back(floatField<&P::comp, &CompParams::makeupDb>("comp.makeupDb", -12, 24));
    f.push_back(boolField<&P::comp, &CompParams::autoMakeup>("comp.autoMakeup"));

    f.push_back(boolField<&P::enhancer, &EnhancerParams::enabled>("enhancer.enabled"));
    f.push_back(floatField<&P::enhancer, &EnhancerParams::presenceDb>("enhancer.presenceDb", -12, 12));
    f.push_back(floatField<&P::enhancer, &EnhancerParams::warmthDb>("enhancer.warmthDb", -12, 12));
    f.push_back(floatField<&P::enhancer, &EnhancerParams::bassDb>("enhancer.bassDb", -12, 12));
    f.push_back(floatField<&P::enhancer, &EnhancerParams::airDb>("enhancer.airDb", -12, 12));
    f.push_back(floatField<&P::enhancer, &EnhancerParams::exciter>("enhancer.exciter", 0, 1));
    f.push_back(floatField<&P::enhancer, &EnhancerParams::saturation>("enhancer.saturation", 0, 1));
    f.push_back(intField<&P::enhancer, &EnhancerParams::satType>("enhancer.satType", 0, 1, R));

    f.push_back(boolField<&P::leveler, &LevelerParams::enabled>("leveler.enabled"));
    f.push_back(floatField<&P::leveler, &LevelerParams::targetDb>("leveler.targetDb", -40, -6));
    f.push_back(floatField<&P::leveler, &LevelerParams::maxGainDb>("leveler.maxGainDb", 0, 18));

    f.push_back(boolField<&P::limiter, &LimiterParams::enabled>("limiter.enabled"));
    f.push_back(floatField<&P::limiter, &LimiterParams::ceilingDb>("limiter.ceilingDb", -12, 0));
    f.push_back(floatField<&P::limiter, &LimiterParams::releaseMs>("limiter.releaseMs", 5, 1000));
    f.push_back(floatField<&P::limiter, &LimiterParams::lookaheadMs>("limiter.lookaheadMs", 0.1, 5));

    f.push_back(floatField<&P::output, &OutputParams::gainDb>("output.gainDb", -24, 24));

    f.push_back(floatField<&P::macros, &MacroParams::warmth>("macros.warmth", 0, 100));
    f.push_back(floatField<&P::macros, &MacroParams::bass>("macros.bass", 0, 100));
    f.push_back(floatField<&P::macros, &MacroParams::clarity>("macros.clarity", 0, 100));
    f.push_back(floatField<&P::macros, &MacroParams::presence>("macros.presence", 0, 100));
    f.push_back(floatField<&P::macros, &MacroParams::compression>("macros.compression", 0, 100));
    f.push_back(floatField<&P::macros, &MacroParams::noise>("macros.noise", 0, 100));
    f.push_back(floatField<&P::macros, &MacroParams::naturalness>("macros.naturalness", 0, 100));
    f.push_back(floatField<&P::macros, &MacroParams::output>("macros.output", 0, 100));

    // Pushes five rows per band, in band order, all prefixed eq.bandN. The enabled and type rows
    // are written inline; type is rounded, and a NaN becomes 0 (Bell).
    for (int b = 0; b < numEqBands; ++b)
    {
        const std::string prefix = "eq.band" + std::to_string(b) + ".";
        f.push_back({prefix + "enabled", Field::Kind::Bool, 0, 1,
                     [b](const ChainParams& p) { return p.eq.band[b].enabled ? 1.0 : 0.0; },
                     [b](ChainParams& p, double v) { p.eq.band[b].enabled = v >= 0.5; }});
        f.push_back({prefix + "type", Field::Kind::Int, 0, 6,
                     [b](const ChainParams& p) { return static_cast<double>(p.eq.band[b].type); },
                     [b](ChainParams& p, double v) { p.eq.band[b].type = narrowToInt(v, IntConversion::Round, 0); }});
        f.push_back(bandFloatField<&EqBand::freq>(b, "freq", 20, 20000));
        f.push_back(bandFloatField<&EqBand::gainDb>(b, "gainDb", -18, 18));
        f.push_back(bandFloatField<&EqBand::q>(b, "q", 0.1, 18));
    }
    // Rows added later go at the end: the stored order of the rows before them stays.
    f.push_back(boolField<&P::gate, &GateParams::voiceKey>("gate.voiceKey"));
    return f;
}

}  // namespace

const std::vector<Field>& fields()
{
    // The static is initialised once, on the first call, and C++11 makes that initialisation
    // thread-safe. Every caller then shares the same rows, and the returned reference stays valid
    // for the life of the program.
    static const std::vector<Field> table = buildFields();
    return table;
}

void ChainParams::sanitize()
{
    // Each row reads its field, applies its kind's rule and writes the result back through the
    // row's setter, which also converts it back to the field's type.
    for (const auto& field : fields())
    {
        const double value = field.get(*this);
        switch (field.kind)
        {
            case Field::Kind::Float:
                // A NaN or infinite value takes the lower bound; e.g. 50 on output.gainDb becomes
                // 24.
                field.set(*this, std::isfinite(value) ? std::clamp(value, field.lower, field.upper) : field.lower);
                break;
            // For example, hum.baseFreq has the midpoint 55, so 55 becomes 60 and 54.9 becomes 50.
            // A NaN fails the comparison and becomes 50.
            case Field::Kind::Choice:
                // Only the two bounds are valid; the nearer one wins, the midpoint and above go up.
                field.set(*this, value >= 0.5 * (field.lower + field.upper) ? field.upper : field.lower);
                break;
            case Field::Kind::Int:
                // A stored int is exact in double, so only the clamp acts here; e.g. comp.style 9
                // becomes 5. Rounding or truncation matters only for fractional values, such as
                // those written by fromParamMap.
                field.set(*this, std::clamp(value, field.lower, field.upper));
                break;
            // Nothing to do: the bool setter has already mapped every written value to true or
            // false.
            case Field::Kind::Bool:
                break;
        }
    }
}

ChainParams standardParams()
{
    struct Layout
    {
        EqFilterType type;
        float freq;
        float q;
    };
    // The band order matches the keys eq.band0 .. eq.band9: a low shelf at 100 Hz, eight bells
    // from 200 Hz to 8 kHz, and a high shelf at 12 kHz.
    static constexpr std::array<Layout, numEqBands> layout{{
        {EqFilterType::LowShelf, 100.0f, 0.7f},
        {EqFilterType::Bell, 200.0f, 1.0f},
        {EqFilterType::Bell, 350.0f, 1.2f},
        {EqFilterType::Bell, 500.0f, 1.2f},
        {EqFilterType::Bell, 800.0f, 1.2f},
        {EqFilterType::Bell, 1500.0f, 1.2f},
        {EqFilterType::Bell, 3000.0f, 1.2f},
        {EqFilterType::Bell, 5000.0f, 1.2f},
        {EqFilterType::Bell, 8000.0f, 1.2f},
        {EqFilterType::HighShelf, 12000.0f, 0.7f},
    }};

    ChainParams p;
    for (int b = 0; b < numEqBands; ++b)
        p.eq.band[b] = {true, static_cast<int>(layout[b].type), layout[b].freq, 0.0f, layout[b].q};
    return p;
}

ParamMap toParamMap(const ChainParams& params)
{
    // Writes one entry per row, with bools as 0 or 1. The result is a std::map, so its entries are
    // ordered by key, not by row.
    ParamMap map;
    for (const auto& field : fields())
        map[field.key] = field.get(params);
    return map;
}

ChainParams fromParamMap(const ParamMap& map, const ChainParams& base)
{
    // Keys missing from map, keys not in the table, and NaN or infinite values all leave base's
    // value. For example, {comp.ratio: 50} is written as 50, and sanitize then clamps it to 20.
    ChainParams result = base;
    for (const auto& field : fields())
        if (const auto it = map.find(field.key); it != map.end() && std::isfinite(it->second))
            field.set(result, it->second);
    // Sanitizing last also clamps the fields taken over from base, so an out-of-range base value
    // cannot pass through.
    result.sanitize();
    return result;
}

}  // namespace vrn
