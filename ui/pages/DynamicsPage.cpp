/*
 * Builds five sections (noise gate, de-esser, compressor, vocal leveller and limiter), each with
 * an enable switch bound to ChainParams. Their knobs and choices are built from KnobRow tables
 * through parts. Extra bindings keep derived controls, the gate mode box and the gate timing
 * knobs, in step with the parameters whenever the state changes. tick copies the four
 * gain-reduction meters and feeds the compressor curve an estimated input level. pageStateChanged
 * gives the curve the effective compressor settings and stores the input gain that this estimate
 * adds.
 */
#include "ui/pages/DynamicsPage.h"

#include "dsp/SmartControls.h"
#include "translation/Translation.h"

#include <cmath>

namespace vrn::ui
{
DynamicsPage::DynamicsPage(AppState& appState)
    : Page(appState),
      gate("Mikrofon-Aktivierung / Noise Gate",
           german("Sprachaktivierung: unter der Schwelle ist das Mikro komplett stumm, kurze Klicks öffnen es nicht. Sanft: Pausen "
              "werden nur abgesenkt."),
           true),
      deEsser("De-Esser", german("Reduziert scharfe S-, Sch- und Zischlaute nur dann, wenn sie zu laut werden."), true),
      compressor("Kompressor", german("Gleicht Lautstärkeschwankungen aus und macht die Stimme dichter und präsenter."), true),
      leveler("Auto-Pegel (Vocal Leveler)", german("Regelt die Sprachlautstärke langsam nach – nur während du sprichst, ohne Pumpen."), true),
      limiter("Limiter / Clipping-Schutz",
              german("Lookahead-Limiter: verhindert Übersteuerung, bevor sie entsteht. Sollte immer aktiv sein."), true)
{
    // -90 dB stands for no input until the first tick supplies a level.
    curve.setInputLevel(-90.0f);

    // Voice activation / gate.
    bindToggle(*this, *gate.enableSwitch(), [](ChainParams& p) -> bool& { return p.gate.enabled; });
    gate.setSide(&gateGr, 40);
    // Kept as a member because its handler and binding read it later. Item 1 is hard voice
    // activation and item 2 the soft expander.
    gateMode = &parts.choice(gate, "Modus", {"Sprachaktivierung (hart)", "Sanfter Expander"}, 210);
    gateMode->onChange = [this] {
        const int id = gateMode->getSelectedId();
        // An id below 1 means no item is selected, so nothing is written.
        if (id < 1)
            return;
        state.editParams([id](ChainParams& p) { p.gate.setVoiceActivation(id == 1); });
    };
    // Mode 1 maps to item 1 and every other mode to item 2.
    addBinding([this] { gateMode->setSelectedId(state.getParams().gate.mode == 1 ? 1 : 2, juce::dontSendNotification); });
    // With the AI engine the network's voice detection can open the gate: no click-filter wait
    // and no lookahead (10 ms less delay); the two knobs then have nothing to do.
    voiceKey = &parts.toggle(gate, "KI-Spracherkennung", "öffnet das Gate", 200);
    voiceKey->setTooltip(german("Mit der KI-Rauschunterdrückung öffnet das Gate nur, wenn die KI Sprache hört – Klicks bleiben draußen, "
                                "ohne Klickfilter-Wartezeit und Vorlauf (10 ms weniger Verzögerung)."));
    bindToggle(*this, *voiceKey, [](ChainParams& p) -> bool& { return p.gate.voiceKey; });
    const KnobRow gateKnobs[] = {
        {"Schwelle", [](ChainParams& p) -> float& { return p.gate.thresholdDb; }, -90, 0, 0.5, " dB", 0, 1, 84, false,
         "Aktivierungsschwelle: erst darüber geht das Mikro auf"},
        {"Tiefe", [](ChainParams& p) -> float& { return p.gate.rangeDb; }, 0, 80, 0.5, " dB", 0, 1, 84},
        {"Hold", [](ChainParams& p) -> float& { return p.gate.holdMs; }, 0, 1000, 1, " ms", 150, 0, 84, false,
         "So lange bleibt das Mikro nach dem letzten Wort offen"},
        {"Release", [](ChainParams& p) -> float& { return p.gate.releaseMs; }, 5, 2000, 1, " ms", 200, 0, 84},
        {"Klickfilter", [](ChainParams& p) -> float& { return p.gate.minOpenMs; }, 0, 60, 1, " ms", 0, 0, 84, false,
         "So lange muss der Pegel über der Schwelle liegen – kurze Tastatur-/Mausklicks werden ignoriert"},
        {"Vorlauf", [](ChainParams& p) -> float& { return p.gate.lookaheadMs; }, 0, 30, 1, " ms", 0, 0, 84, false,
         "Verzögert das Signal minimal, damit Wortanfänge trotz Klickfilter nicht abgeschnitten werden"},
        {"Attack", [](ChainParams& p) -> float& { return p.gate.attackMs; }, 0.1, 50, 0.1, " ms", 5, 1, 84},
        {"Verhältnis", [](ChainParams& p) -> float& { return p.gate.ratio; }, 1, 20, 0.1, ":1", 4, 1, 84},
        {"Hysterese", [](ChainParams& p) -> float& { return p.gate.hysteresisDb; }, 0, 12, 0.5, " dB", 0, 1, 84},
    };
    // The indices 4 and 5 refer to positions in gateKnobs, so reordering that table means updating
    // them.
    for (size_t i = 0; i < std::size(gateKnobs); ++i)
    {
        auto& knob = parts.knob(gate, gateKnobs[i]);
        if (i == 4 || i == 5)  // "Klickfilter" and "Vorlauf"
            timingKnobs.push_back(&knob);
    }
    addBinding([this] {
        const auto& p = state.getParams();
        // The timing knobs are disabled only when all four hold: voiceKey on, mode 1, noise level
        // above 0 and noise engine 1. With voiceKey on but mode 2 they stay enabled.
        const bool keyed = p.gate.voiceKey && p.gate.mode == 1 && p.noise.level > 0 && p.noise.engine == 1;
        for (auto* knob : timingKnobs)
            knob->setEnabled(!keyed);
    });

    // De-esser.
    bindToggle(*this, *deEsser.enableSwitch(), [](ChainParams& p) -> bool& { return p.deEsser.enabled; });
    deEsser.setSide(&deEsserGr, 40);
    auto& deEsserMode = parts.choice(deEsser, "Modus", {"Frequenzselektiv", "Breitband"}, 170);
    bindCombo(*this, deEsserMode, [](const ChainParams& p) { return p.deEsser.mode; }, [](ChainParams& p, int v) { p.deEsser.mode = v; });
    const KnobRow deEsserKnobs[] = {
        {"Frequenz", [](ChainParams& p) -> float& { return p.deEsser.freq; }, 2000, 12000, 10, "", 6000, 0, 84, true},
        {"Schwelle", [](ChainParams& p) -> float& { return p.deEsser.thresholdDb; }, -60, 0, 0.5, " dB", 0, 1, 84},
        {"Intensität", [](ChainParams& p) -> float& { return p.deEsser.maxReductionDb; }, 0, 18, 0.5, " dB", 0, 1, 84},
    };
    for (const auto& row : deEsserKnobs)
        parts.knob(deEsser, row);

    // Compressor.
    bindToggle(*this, *compressor.enableSwitch(), [](ChainParams& p) -> bool& { return p.comp.enabled; });
    // The compressor's side shows the transfer curve at 230 px, while the other sections carry 40
    // px meters there.
    compressor.setSide(&curve, 230);
    auto& style = parts.choice(compressor, "Klangcharakter",
                               {"Transparent", "Broadcast", "Vocal", "Schnell (FET-Stil)", "Weich (Opto-Stil)", "Vintage-Charakter"}, 190);
    bindCombo(*this, style, [](const ChainParams& p) { return p.comp.style; }, [](ChainParams& p, int v) { p.comp.style = v; });
    const KnobRow compKnobs[] = {
        {"Threshold", [](ChainParams& p) -> float& { return p.comp.thresholdDb; }, -60, 0, 0.5, " dB", 0, 1, 84},
        {"Ratio", [](ChainParams& p) -> float& { return p.comp.ratio; }, 1, 20, 0.1, ":1", 4, 1, 84},
        {"Attack", [](ChainParams& p) -> float& { return p.comp.attackMs; }, 0.05, 200, 0.05, " ms", 10, 1, 84},
        {"Release", [](ChainParams& p) -> float& { return p.comp.releaseMs; }, 5, 2000, 1, " ms", 150, 0, 84},
        {"Knee", [](ChainParams& p) -> float& { return p.comp.kneeDb; }, 0, 24, 0.5, " dB", 0, 1, 84},
        {"Makeup", [](ChainParams& p) -> float& { return p.comp.makeupDb; }, -12, 24, 0.1, " dB", 0, 1, 84},
    };
    for (const auto& row : compKnobs)
        parts.knob(compressor, row);
    auto& autoMakeup = parts.toggle(compressor, "Makeup", "Automatisch", 130);
    bindToggle(*this, autoMakeup, [](ChainParams& p) -> bool& { return p.comp.autoMakeup; });
    // The compressor's gain-reduction meter goes among the controls because the side is taken by
    // the curve.
    compressor.addControl(compMeter, 40);

    // Vocal leveller.
    bindToggle(*this, *leveler.enableSwitch(), [](ChainParams& p) -> bool& { return p.leveler.enabled; });
    // The leveller has neither a side meter nor a mode choice, only its two knobs.
    parts.knob(leveler, {"Zielpegel", [](ChainParams& p) -> float& { return p.leveler.targetDb; }, -40, -6, 0.5, " dB", 0, 1, 84});
    parts.knob(leveler, {"Max. Korrektur", [](ChainParams& p) -> float& { return p.leveler.maxGainDb; }, 0, 18, 0.5, " dB", 0, 1, 110});

    // Limiter.
    bindToggle(*this, *limiter.enableSwitch(), [](ChainParams& p) -> bool& { return p.limiter.enabled; });
    limiter.setSide(&limiterGr, 40);
    const KnobRow limiterKnobs[] = {
        {"Obergrenze", [](ChainParams& p) -> float& { return p.limiter.ceilingDb; }, -12, 0, 0.1, " dBFS", 0, 1, 84},
        {"Release", [](ChainParams& p) -> float& { return p.limiter.releaseMs; }, 5, 1000, 1, " ms", 80, 0, 84},
        {"Lookahead", [](ChainParams& p) -> float& { return p.limiter.lookaheadMs; }, 0.1, 5, 0.1, " ms", 0, 1, 84},
    };
    for (const auto& row : limiterKnobs)
        parts.knob(limiter, row);

    // Sections are added once filled, and stateChanged then brings every bound control to the
    // current parameters.
    for (auto* section : {&gate, &deEsser, &compressor, &leveler, &limiter})
        content().addAndMakeVisible(*section);
    stateChanged();
}

void DynamicsPage::tick()
{
    auto& meters = state.getEngine().meters();
    gateGr.setGainReduction(meters.gateGainDb.load(std::memory_order_relaxed));
    deEsserGr.setGainReduction(meters.deEsserGainDb.load(std::memory_order_relaxed));
    // compReductionDb is negated before display, while the other three readings are passed as
    // read.
    compMeter.setGainReduction(-meters.compReductionDb.load(std::memory_order_relaxed));
    limiterGr.setGainReduction(meters.limiterGainDb.load(std::memory_order_relaxed));

    const float outputRms = meters.outputRms.load(std::memory_order_relaxed);
    const float inputRms = meters.inputRms.load(std::memory_order_relaxed);
    const float outputDb = amplitudeToMeterDb(outputRms);
    // The estimate is made only while the output is above -90 dB; otherwise it stays at -90.
    // 10·log10(rms²) equals 20·log10(rms), and the 1e-9 floor limits it to -90 dB. Example: rms
    // 0.1 with 6 dB input gain gives -20 + 6 + 3 = -11 dB.
    inputLevelDb = outputDb > -90.0f ? 10.0f * std::log10(std::max(inputRms * inputRms, 1e-9f)) + inputGainDb + 3.0f : -90.0f;
    curve.setInputLevel(inputLevelDb);
}

void DynamicsPage::pageStateChanged()
{
    // The curve and the input gain the chain runs with, smart controls included.
    const auto effective = state.effectiveParams();
    curve.setParams(effective.comp);
    inputGainDb = effective.input.gainDb;
}

int DynamicsPage::layoutContent(int w)
{
    // The sections are placed in layoutOrder's order by layoutColumns, whose result is returned as
    // the content height.
    return layoutColumns({layoutOrder.begin(), layoutOrder.end()}, w, 20, 1);
}

}  // namespace vrn::ui
