#pragma once

// The dynamics page: compressor with its curve, voice activation / gate, de-esser, limiter and
// the vocal leveller, each with its switch, knobs and gain-reduction meter. Message thread only.

#include "ui/Page.h"
#include "ui/components/CompCurveView.h"
#include "ui/components/LevelMeter.h"
#include "ui/pages/PageParts.h"

namespace vrn::ui
{

class DynamicsPage : public Page
{
public:
    explicit DynamicsPage(AppState& state);

    void tick() override;

    juce::ComboBox& gateModeBox() { return *gateMode; }
    CompCurveView& curveView() { return curve; }
    LevelMeter& compressorMeter() { return compMeter; }
    LevelMeter& gateMeter() { return gateGr; }
    Section& section(int index) { return *layoutOrder[static_cast<size_t>(index)]; }
    float operatingPoint() const { return inputLevelDb; }

protected:
    int layoutContent(int width) override;
    void pageStateChanged() override;

private:
    Section gate, deEsser, compressor, leveler, limiter;
    std::array<Section*, 5> layoutOrder{&compressor, &gate, &deEsser, &limiter, &leveler};
    LevelMeter gateGr{{}, LevelMeter::Mode::GainReduction}, deEsserGr{{}, LevelMeter::Mode::GainReduction},
        compMeter{{}, LevelMeter::Mode::GainReduction}, limiterGr{{}, LevelMeter::Mode::GainReduction};
    CompCurveView curve;
    PageParts parts{*this};
    juce::ComboBox* gateMode = nullptr;
    juce::ToggleButton* voiceKey = nullptr;
    std::vector<Knob*> timingKnobs;  // the click filter and the lookahead, idle while the network keys the gate
    float inputLevelDb = -90.0f;
    float inputGainDb = 0.0f;  // the effective input gain, for the operating point
};

}  // namespace vrn::ui
