#pragma once

// The noise and tone page: noise suppression level and engine with an explanation and the
// reduction meter, the hum filter, the studio enhancer, what the voice features can do, and
// the live spectrum before and after the chain. Message thread only.

#include "ui/Page.h"
#include "ui/components/LevelMeter.h"
#include "ui/components/FrequencyView.h"
#include "ui/pages/PageParts.h"

#include <array>

namespace vrn::ui
{

class EnhancePage : public Page
{
public:
    explicit EnhancePage(AppState& state);

    void tick() override;
    void pageStateChanged() override;

    juce::TextButton& levelButton(int level) { return levels[static_cast<size_t>(level)]; }
    juce::ComboBox& engineBox() { return engine; }
    juce::ComboBox& mainsBox() { return *mains; }
    Knob& harmonicsKnob() { return *harmonics; }
    const juce::Label& explanationLabel() const { return explanation; }

protected:
    int layoutContent(int width) override;

private:
    Section noise, hum, enhancer, status;
    std::array<juce::TextButton, 4> levels;
    juce::ComboBox engine;
    juce::Label explanation, statusText;
    LevelMeter reduction{"Absenkung", LevelMeter::Mode::GainReduction};
    FrequencyAnalyser analyser;
    FrequencyView spectrum;
    PageParts parts{*this};
    juce::ComboBox* mains = nullptr;
    Knob* harmonics = nullptr;
};

}  // namespace vrn::ui
