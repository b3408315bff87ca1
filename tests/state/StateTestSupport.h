#pragma once

// Shared pieces of the state tests: reading a settings file from disk as a fresh start would,
// and collecting log lines.

#include "state/AppState.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace vrn::test
{

inline juce::PropertiesFile readSettingsFile(const AppPaths& paths)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return juce::PropertiesFile(paths.settingsFile(), options);
}

// Collects log lines while it lives.
class LogCapture : public juce::Logger
{
public:
    LogCapture() : previous(juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger(this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger(previous); }
    void logMessage(const juce::String& message) override { lines.add(message); }
    juce::StringArray lines;

private:
    juce::Logger* previous;
};

}  // namespace vrn::test
