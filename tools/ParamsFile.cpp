/*
 * Assembles the chain parameters for the command-line tools and lists the presets. Parameters
 * start from the standard record or a preset found by name, an optional JSON file is read over
 * them, and the smart-control positions they hold are applied last. Errors come back as one-line
 * messages, and texts from the parameter and preset code pass through tr.
 */
#include "tools/ParamsFile.h"

#include "dsp/SmartControls.h"
#include "state/AppPaths.h"
#include "state/Presets.h"
#include "translation/Translation.h"

namespace vrn
{

juce::String loadParamsFile(const juce::File& file, ChainParams& out, const ChainParams& base)
{
    if (!file.existsAsFile())
        return file.getFullPathName() + ": file not found";
    // The parser's message is passed through tr, so it reaches the user in English when the tools
    // have selected English.
    if (const auto error = paramsFromJsonText(file.loadFileAsString(), base, out); error.isNotEmpty())
        return file.getFullPathName() + ": " + tr(error);
    return {};
}

juce::String loadToolParams(const std::optional<juce::String>& preset, const std::optional<juce::File>& paramsFile,
                            ChainParams& out)
{
    ChainParams params = standardParams();
    if (preset)
    {
        Preset found;
        if (!findPreset(AppPaths::standard().presetsFolder(), *preset, found))
            return "no preset called \"" + *preset + "\" (--list-presets shows them)";
        params = found.params;
    }
    if (paramsFile)
        if (auto error = loadParamsFile(*paramsFile, params, params); error.isNotEmpty())
            return error;
    // The macros are applied only after the file is read, so positions set by either the preset or
    // the file take effect.
    out = applyMacros(params, macroPositions(params));
    return {};
}

juce::String presetListing()
{
    juce::String text;
    for (const auto& factory : getFactoryPresets())
        text << factory.identifier.paddedRight(' ', 18) << factory.name.paddedRight(' ', 22) << tr(factory.description)
             << "\n";
    for (const auto& preset : listPresets(AppPaths::standard().presetsFolder()))
        if (!preset.isFactory)
            text << juce::String("(user)").paddedRight(' ', 18) << preset.name.paddedRight(' ', 22)
                 << preset.file.getFullPathName() << "\n";
    return text;
}

}  // namespace vrn
