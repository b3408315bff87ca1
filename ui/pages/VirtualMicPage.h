#pragma once

// The virtual microphone page: whether the virtual cable is there and fed, which cable, the
// cable as the desktop's default microphone, the cable made or removed by the program, and
// how to choose it in other programs. Message thread only.

#include "ui/Page.h"
#include "ui/components/Section.h"
#include "ui/components/StatusTile.h"

#include <array>
#include <memory>

namespace vrn::ui
{

class VirtualMicPage : public Page
{
public:
    explicit VirtualMicPage(AppState& state);

    void tick() override;
    void devicesChanged() override;

    // Tiles in layout order: cable present, output, format, latency.
    StatusTile& tile(int index) { return *tiles[static_cast<size_t>(index)]; }
    juce::ComboBox& cableBox() { return cable; }
    juce::ToggleButton& routingSwitch() { return routing; }
    juce::TextButton& makeDefaultButton() { return makeDefault; }
    juce::TextButton& restoreButton() { return restore; }
    juce::TextButton& connectButton() { return connect; }
    juce::TextButton& createButton() { return create; }
    juce::TextButton& removeButton() { return remove; }
    juce::TextButton& soundSettingsButton() { return soundSettings; }
    const juce::Label& defaultMicrophoneLabel() const { return defaultMic; }
    const juce::Label& workLabel() const { return working; }

    // "Automatisch verbinden" as a click does it (asks to make a missing cable).
    void connectAutomatically();

protected:
    int layoutContent(int width) override;

private:
    void makeCableNow();
    void removeCableNow();
    void setWorking(const juce::String& text);

    Section status, setup, programs;
    std::array<std::unique_ptr<StatusTile>, 4> tiles;
    juce::ToggleButton routing;
    juce::ComboBox cable;
    juce::TextButton makeDefault, restore, connect, create, remove, soundSettings;
    juce::Label defaultMic, working, setupText, programsText;
    int ticks = 0;
    bool cableThere = false;
};

}  // namespace vrn::ui
