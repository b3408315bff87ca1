/*
 * Holds the twelve factory presets as a fixed table, each one a small set of changes on top of
 * standardParams(). getFactoryPresets turns the table into FactoryPreset values on first use and
 * keeps them for the rest of the program's run. isFactoryName and the preset and share-code code
 * read that one list. The list order is the table order, and listPresets depends on the factory
 * presets coming first: it finds where the user presets start by taking the size of this list.
 */
#include "state/Presets.h"

namespace vrn
{
namespace
{

// One catalogue row. Only the parameters that differ from standardParams() are listed.
struct Entry
{
    // The stable key that findPreset matches, ignoring case, before it looks at any display name.
    const char* identifier;
    // The display name. A shared preset carrying one of these names is stored with " (geteilt)"
    // appended, and isFactoryName compares against it.
    const char* name;
    const char* description;  // UTF-8
    // Keys use the dotted parameter names of the parameter map; switches such as "leveler.enabled"
    // take 1 or 0.
    ParamMap changes;         // from standardParams(); band 2 is the 350 Hz band
};

// Row order is the order the presets are listed in. Changing an identifier breaks every lookup
// that uses the old one.
const Entry entries[] = {
    {"natural-studio", "Natural Studio", "Klar, ausgewogen und natürlich.",
     {{"noise.level", 2}, {"gate.thresholdDb", -48}, {"comp.thresholdDb", -20}, {"comp.ratio", 2.5},
      {"comp.makeupDb", 2.5}, {"enhancer.presenceDb", 1.0}, {"enhancer.warmthDb", 0.5}, {"enhancer.airDb", 1.0}}},
    {"deep-broadcast", "Deep Broadcast", "Voll, warm, kräftig und radiotauglich.",
     {{"highPass.freq", 70}, {"eq.band2.gainDb", -2.0}, {"eq.band2.q", 1.2}, {"deEsser.thresholdDb", -32},
      {"comp.style", 1}, {"comp.thresholdDb", -24}, {"comp.ratio", 4.0}, {"comp.attackMs", 5.0},
      {"comp.releaseMs", 150}, {"comp.makeupDb", 5.0}, {"enhancer.presenceDb", 2.0}, {"enhancer.warmthDb", 2.5},
      {"enhancer.bassDb", 3.0}, {"enhancer.saturation", 0.2}, {"enhancer.satType", 0}}},
    {"podcast-pro", "Podcast Professional", "Konstante Lautstärke und hohe Verständlichkeit.",
     {{"eq.band2.gainDb", -1.5}, {"deEsser.maxReductionDb", 8.0}, {"comp.thresholdDb", -24}, {"comp.ratio", 3.5},
      {"comp.makeupDb", 4.0}, {"enhancer.presenceDb", 2.0}, {"leveler.enabled", 1}, {"leveler.targetDb", -20}}},
    {"gaming-pro", "Gaming Pro", "Deutlich, direkt, ohne starke Nebengeräusche.",
     {{"highPass.freq", 120}, {"noise.level", 3}, {"gate.minOpenMs", 18}, {"gate.thresholdDb", -40},
      {"comp.style", 3}, {"comp.thresholdDb", -20}, {"comp.ratio", 4.0}, {"comp.makeupDb", 4.0},
      {"enhancer.presenceDb", 3.0}, {"enhancer.warmthDb", 0.0}, {"enhancer.bassDb", -2.0}, {"enhancer.airDb", 0.5}}},
    {"streaming-studio", "Streaming Studio", "Präsente Stimme für Livestreams.",
     {{"comp.style", 1}, {"comp.thresholdDb", -22}, {"comp.ratio", 3.5}, {"comp.makeupDb", 4.0},
      {"enhancer.presenceDb", 2.5}, {"enhancer.airDb", 2.0}, {"enhancer.exciter", 0.3}, {"leveler.enabled", 1}}},
    {"warm-voice", "Warm Voice", "Mehr Wärme und Körper.",
     {{"deEsser.thresholdDb", -34}, {"comp.style", 4}, {"comp.thresholdDb", -22}, {"comp.ratio", 3.0},
      {"enhancer.presenceDb", 0.5}, {"enhancer.warmthDb", 3.5}, {"enhancer.bassDb", 2.0}, {"enhancer.airDb", 0.0},
      {"enhancer.saturation", 0.3}, {"enhancer.satType", 1}}},
    {"crystal-clear", "Crystal Clear", "Besonders deutliche Artikulation.",
     {{"highPass.freq", 100}, {"eq.band2.gainDb", -2.5}, {"eq.band2.q", 1.0}, {"deEsser.thresholdDb", -32},
      {"deEsser.maxReductionDb", 9.0}, {"comp.thresholdDb", -20}, {"comp.ratio", 3.0}, {"enhancer.presenceDb", 3.5},
      {"enhancer.warmthDb", 0.0}, {"enhancer.airDb", 3.0}, {"enhancer.exciter", 0.4}}},
    {"radio-host", "Radio Host", "Verdichteter Broadcast-Sound.",
     {{"comp.style", 1}, {"comp.thresholdDb", -28}, {"comp.ratio", 6.0}, {"comp.attackMs", 3.0},
      {"comp.releaseMs", 100}, {"comp.kneeDb", 4.0}, {"comp.makeupDb", 7.0}, {"enhancer.presenceDb", 2.5},
      {"enhancer.warmthDb", 1.5}, {"enhancer.bassDb", 2.5}, {"enhancer.airDb", 1.5}, {"enhancer.saturation", 0.15},
      {"leveler.enabled", 1}}},
    {"voiceover", "Voiceover", "Natürlich, sauber und professionell.",
     {{"highPass.freq", 75}, {"noise.level", 2}, {"gate.thresholdDb", -50}, {"eq.band2.gainDb", -1.0},
      {"comp.style", 0}, {"comp.thresholdDb", -22}, {"comp.ratio", 2.5}, {"enhancer.presenceDb", 1.5},
      {"enhancer.airDb", 1.5}}},
    {"quiet-room", "Quiet Room", "Stärkere Geräuschreduzierung für laute Umgebungen.",
     {{"highPass.freq", 110}, {"hum.enabled", 1}, {"noise.level", 3}, {"gate.minOpenMs", 20},
      {"gate.thresholdDb", -38}, {"gate.holdMs", 220}}},
    {"soft-vocal", "Soft Vocal", "Sanfte, wenig aggressive Dynamikbearbeitung.",
     {{"gate.thresholdDb", -50}, {"gate.holdMs", 320}, {"deEsser.maxReductionDb", 5.0}, {"comp.style", 4},
      {"comp.thresholdDb", -18}, {"comp.ratio", 2.0}, {"comp.attackMs", 15}, {"comp.releaseMs", 250},
      {"comp.kneeDb", 10}, {"comp.makeupDb", 2.0}, {"enhancer.presenceDb", 0.5}, {"enhancer.warmthDb", 1.5},
      {"enhancer.airDb", 0.5}}},
    {"custom-studio", "Custom Studio", "Ausgangspunkt für dein eigenes Profil.", {}},
};

}  // namespace

const std::vector<FactoryPreset>& getFactoryPresets()
{
    // A function-local static is initialised once, in a thread-safe way, and the returned
    // reference stays valid until the program exits.
    static const std::vector<FactoryPreset> catalogue = [] {
        std::vector<FactoryPreset> list;
        // The defaults are computed once and reused as the base for every row.
        const ChainParams base = standardParams();
        for (const auto& entry : entries)
            list.push_back({entry.identifier, entry.name, juce::String::fromUTF8(entry.description),
                            fromParamMap(entry.changes, base)});
        return list;
    }();
    return catalogue;
}

bool isFactoryName(const juce::String& name)
{
    // A linear scan with no trimming: " Warm Voice" does not match "Warm Voice".
    for (const auto& preset : getFactoryPresets())
        if (preset.name.equalsIgnoreCase(name))
            return true;
    return false;
}

}  // namespace vrn
