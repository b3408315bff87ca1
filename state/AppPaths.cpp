#include "state/AppPaths.h"

namespace vrn
{

AppPaths AppPaths::standard()
{
    return {juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile("Varanel Pro"),
            juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)};
}

AppPaths AppPaths::under(const juce::File& root)
{
    return {root.getChildFile("Varanel Pro"), root.getChildFile("Documents")};
}

}  // namespace vrn
