#include "tools/ParamsFile.h"

namespace vrn
{

juce::String loadParamsFile(const juce::File& file, ChainParams& out)
{
    if (!file.existsAsFile())
        return file.getFullPathName() + ": file not found";
    if (const auto error = paramsFromJsonText(file.loadFileAsString(), standardParams(), out); error.isNotEmpty())
        return file.getFullPathName() + ": " + error;
    return {};
}

}  // namespace vrn
