#pragma once

// The one record that describes everything the voice chain does, and its key table.
// A plain, trivially copyable value: the audio thread receives whole copies of it. All
// persistence goes through fields(), never through the record's memory layout.

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vrn
{

enum class EqFilterType : int
{
    Bell = 0,
    LowShelf = 1,
    HighShelf = 2,
    HighPass = 3,
    LowPass = 4,
    BandPass = 5,
    Notch = 6
};

struct InputParams
{
    float gainDb = 0.0f;
    int channel = 0;  // 0 average of both, 1 first channel, 2 second channel
    bool mute = false;
};

struct HighPassParams
{
    bool enabled = true;
    float freq = 80.0f;
    int slope = 2;  // 1 = 12 dB/octave, 2 = 24 dB/octave
};

struct HumParams
{
    bool enabled = false;
    float baseFreq = 50.0f;
    int harmonics = 4;
};

struct NoiseParams
{
    int level = 2;   // 0 off, 1 light, 2 balanced, 3 strong
    int engine = 1;  // 0 classic, 1 AI
};

struct GateParams
{
    bool enabled = true;
    int mode = 1;  // 1 hard voice activation, 0 soft expander
    float minOpenMs = 10.0f;
    float lookaheadMs = 10.0f;
    float thresholdDb = -45.0f;
    float hysteresisDb = 4.0f;
    float attackMs = 1.0f;
    float holdMs = 250.0f;
    float releaseMs = 120.0f;
    float rangeDb = 90.0f;
    float ratio = 2.5f;
    // Voice activation keyed by the AI engine's voice probability (used while the AI engine
    // runs): no click-filter wait, no lookahead.
    bool voiceKey = true;

    // Voice activation (hard) mutes fully below the threshold, 90 dB; the gentle expander
    // lowers pauses by at most 18 dB.
    void setVoiceActivation(bool on)
    {
        mode = on ? 1 : 0;
        rangeDb = on ? 90.0f : std::min(rangeDb, 18.0f);
    }
};

struct EqBand
{
    bool enabled = false;
    int type = static_cast<int>(EqFilterType::Bell);
    float freq = 1000.0f;
    float gainDb = 0.0f;
    float q = 1.0f;

    bool operator==(const EqBand&) const = default;
};

inline constexpr int numEqBands = 10;

struct EqParams
{
    bool enabled = true;
    std::array<EqBand, numEqBands> band{};

    bool operator==(const EqParams&) const = default;
};

struct DeEsserParams
{
    bool enabled = true;
    int mode = 0;  // 0 frequency-selective, 1 broadband
    float freq = 6500.0f;
    float thresholdDb = -30.0f;
    float maxReductionDb = 8.0f;
};

struct CompParams
{
    bool enabled = true;
    int style = 2;
    float thresholdDb = -22.0f;
    float ratio = 3.0f;
    float attackMs = 8.0f;
    float releaseMs = 120.0f;
    float kneeDb = 6.0f;
    float makeupDb = 3.0f;
    bool autoMakeup = false;
};

struct EnhancerParams
{
    bool enabled = true;
    float presenceDb = 1.5f;
    float warmthDb = 1.0f;
    float bassDb = 0.0f;
    float airDb = 1.0f;
    float exciter = 0.0f;
    float saturation = 0.0f;
    int satType = 0;  // 0 tube, 1 tape

    bool operator==(const EnhancerParams&) const = default;
};

struct LevelerParams
{
    bool enabled = false;
    float targetDb = -20.0f;
    float maxGainDb = 9.0f;
};

struct LimiterParams
{
    bool enabled = true;
    float ceilingDb = -1.0f;
    float releaseMs = 60.0f;
    float lookaheadMs = 1.5f;
};

struct OutputParams
{
    float gainDb = 0.0f;
};

// Positions of the eight smart controls in percent; 50 is neutral. The chain never reads them.
struct MacroParams
{
    float warmth = 50.0f;
    float bass = 50.0f;
    float clarity = 50.0f;
    float presence = 50.0f;
    float compression = 50.0f;
    float noise = 50.0f;
    float naturalness = 50.0f;
    float output = 50.0f;
};

struct ChainParams
{
    InputParams input;
    HighPassParams highPass;
    HumParams hum;
    NoiseParams noise;
    GateParams gate;
    EqParams eq;
    DeEsserParams deEsser;
    CompParams comp;
    EnhancerParams enhancer;
    LevelerParams leveler;
    LimiterParams limiter;
    OutputParams output;
    MacroParams macros;

    // Clamps every field to its range (the ranges live in fields()).
    void sanitize();
};

// One row of the key table.
struct Field
{
    enum class Kind
    {
        Float,
        Choice,  // a float that takes only its lower or its upper bound
        Int,
        Bool
    };

    std::string key;
    Kind kind;
    double lower;  // range enforced by sanitize; unused for Bool
    double upper;
    std::function<double(const ChainParams&)> get;
    std::function<void(ChainParams&, double)> set;  // converts, never clamps to the range
};

using ParamMap = std::map<std::string, double>;

// The process-wide table of all 111 parameter keys, built once on first use.
const std::vector<Field>& fields();

// A default record with the standard ten-band equaliser layout.
ChainParams standardParams();

ParamMap toParamMap(const ChainParams& params);

// Starts from base, takes every finite value whose key is in the table, then sanitizes.
ChainParams fromParamMap(const ParamMap& map, const ChainParams& base);

}  // namespace vrn
