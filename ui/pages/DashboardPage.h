#pragma once

// The overview the program opens with: calibration, preset, monitoring and mute at the top;
// live level and gain-reduction meters beside the spectrum; eight status tiles; voice
// activation with its meter and the noise suppression choice; the eight smart tone controls;
// and the health check's findings. Message thread only.

#include "diagnostics/Diagnostics.h"
#include "ui/Page.h"
#include "ui/components/ActivationMeter.h"
#include "ui/components/Knob.h"
#include "ui/components/LevelMeter.h"
#include "ui/components/FrequencyView.h"
#include "ui/components/StatusTile.h"

#include <array>
#include <memory>

namespace vrn::ui
{

class DashboardPage : public Page
{
public:
    explicit DashboardPage(AppState& state);

    void tick() override;
    void pageStateChanged() override;
    void devicesChanged() override;
    void visibilityChanged() override;

    // The tiles in layout order: microphone, virtual microphone, latency, audio load, active
    // preset, noise floor, voice activity, dropouts.
    static constexpr int tileCount = 8;
    StatusTile& tile(int index) { return *tiles[static_cast<size_t>(index)]; }
    LevelMeter& inputMeter() { return input; }
    LevelMeter& outputMeter() { return output; }
    ActivationMeter& activationMeter() { return activation; }
    juce::ComboBox& noiseChooser() { return noise; }
    juce::ComboBox& presetChooser() { return presets; }
    juce::ToggleButton& voiceActivationSwitch() { return voiceSwitch; }
    juce::TextButton& muteButton() { return mute; }
    juce::TextButton& monitoringButton() { return monitor; }
    Knob& smartKnob(int index) { return *knobs[static_cast<size_t>(index)]; }
    const juce::String& diagnosticsText() const { return diagnosticsShown; }
    // How often the preset chooser was filled from a fresh listing of the preset folder.
    int presetListReads() const { return listReads; }

protected:
    int layoutContent(int width) override;

private:
    void refillPresets(bool readFolder);
    void applyChosenPreset();
    void chooseNoise();
    void toggleMonitoring();

    LevelMeter input{"Eingang", LevelMeter::Mode::Level}, output{"Ausgang", LevelMeter::Mode::Level};
    LevelMeter gateMeter{"Gate", LevelMeter::Mode::GainReduction}, deEsserMeter{"De-Ess", LevelMeter::Mode::GainReduction},
        compMeter{"Komp.", LevelMeter::Mode::GainReduction}, limiterMeter{"Limit", LevelMeter::Mode::GainReduction};
    FrequencyAnalyser analyser;
    FrequencyView spectrum;
    std::array<std::unique_ptr<StatusTile>, tileCount> tiles;
    juce::TextButton calibrate, mute, monitor;
    juce::ComboBox presets;
    juce::Label smartHeading, diagnosticsHeading, activationHeading, hint;
    juce::ToggleButton voiceSwitch;
    ActivationMeter activation;
    juce::ComboBox noise;
    juce::TextEditor diagnosticsBox;
    std::array<std::unique_ptr<Knob>, 8> knobs;

    DiagnosticTracker tracker;
    juce::String diagnosticsShown;
    std::vector<Preset> shownPresets;  // what the chooser lists, item id = index + 1
    int presetsVersionShown = -1;
    int listReads = 0;
    int ticks = 0;
    float inputPeakHeld = 0.0f, outputPeakHeld = 0.0f;
};

}  // namespace vrn::ui
