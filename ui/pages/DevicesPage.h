#pragma once

// The microphone and devices page: the microphone with its channel, digital gain and level,
// monitoring on headphones, and a five-second test recording played back as original and
// processed voice. Message thread only.

#include "ui/Page.h"
#include "ui/components/Knob.h"
#include "ui/components/LevelMeter.h"
#include "ui/components/Section.h"
#include "ui/components/WheelScroll.h"

#include <vector>

namespace vrn::ui
{

class DevicesPage : public Page
{
public:
    explicit DevicesPage(AppState& state);
    ~DevicesPage() override;

    void tick() override;
    void devicesChanged() override;

    // Fills the microphone and monitoring lists from the engine's device type ("Geräte neu
    // suchen" asks the sound server first; otherwise what it has announced is used).
    void refreshDeviceLists(bool scan);

    juce::ComboBox& inputBox() { return input; }
    juce::ComboBox& monitorBox() { return monitor; }
    juce::ComboBox& channelBox() { return channel; }
    juce::ToggleButton& monitoringSwitch() { return monitorOn; }
    juce::TextButton& testButton() { return test; }
    juce::TextButton& playAButton() { return playA; }
    juce::TextButton& playBButton() { return playB; }
    const juce::Label& deviceLabel() const { return device; }
    const juce::Label& monitorLabel() const { return monitorText; }
    const juce::Label& testLabel() const { return testText; }
    bool isTestRunning() const { return testRunning; }
    bool isRendering() const { return rendering; }

protected:
    int layoutContent(int width) override;

private:
    void startTest();
    void finishTest(std::vector<float> original, double rate);
    void play(PreviewSource source);
    void updateDeviceLabel(const EngineStatus& status);
    void updateMonitorLabel(const EngineStatus& status);

    Section micSection, monitorSection, testSection;
    juce::ComboBox input, channel, monitor;
    juce::TextButton rescan, test, playA, playB, stop;
    juce::ToggleButton mute, monitorOn, processed;
    Knob gain;
    LevelMeter level{"Pegel", LevelMeter::Mode::Level};
    juce::Label device, hint, monitorText, testText;
    PageSlider volume{juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight};

    juce::String typeListed;  // the device type the lists were made for
    bool testRunning = false;
    bool rendering = false;
    int testGeneration = 0;
};

}  // namespace vrn::ui
