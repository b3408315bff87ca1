/*
 * Builds the noise-and-tone page. The constructor wires the level buttons, engine box, hum filter
 * and enhancer so that each edit goes through state.editParams, then calls stateChanged once.
 * pageStateChanged reads the parameters back into the buttons, the engine box and the explanation,
 * using the input sample rate to decide whether the AI engine can run. tick polls the reduction
 * meter and the analyser. layoutContent places the noise section by hand, then the hum and
 * enhancer columns, then status and spectrum below them, and returns the total height.
 */
#include "ui/pages/EnhancePage.h"

#include "dsp/NoiseSuppressor.h"
#include "translation/Translation.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

#include <cmath>

namespace vrn::ui
{
namespace
{

// What the chosen noise suppression does, for the level and engine in force.
juce::String explain(int level, int engine, bool aiReady)
{
    // Level 0 or below is off whatever the engine is.
    if (level <= 0)
        return german("Aus: keine Rauschunterdrückung, keine zusätzliche Latenz.");
    // The AI texts appear only when engine 1 is chosen and aiReady holds; pageStateChanged passes
    // aiReady already combined with engine 1.
    if (engine == 1 && aiReady)
    {
        if (level == 1)
            return german("KI · Leicht: entfernt Geräusche, lässt etwas Raumklang drin. Zusätzliche Latenz ca. 20 ms.");
        if (level == 2)
            return german("KI · Ausgeglichen: entfernt Tastatur, Lüfter und Hintergrund; Pausen ohne Sprache werden zusätzlich um "
                      "30 dB abgesenkt. Zusätzliche Latenz ca. 20 ms.");
        // Level 3, and any level above 2, gets the strong AI text.
        return german("KI · Stark: maximale Unterdrückung – KI + klassischer Filter, Pausen komplett stumm. Kann sehr leise Silben "
                  "und Atmer dämpfen. Zusätzliche Latenz ca. 31 ms.");
    }
    // Level 3 gets the strong classic text; levels 1 and 2 share the latency text.
    const auto base = level == 3 ? german("Klassisch · Stark: bis -42 dB, kann die Stimme leicht \"wässrig\" klingen lassen.")
                                 : german("Klassisch: zusätzliche Latenz ca. 10,7 ms.");
    // Any engine other than 1 means the classic filter was chosen, so no notice is added.
    if (engine != 1)
        return base;
    // Reached only when engine 1 is chosen but aiReady is false, so the sample-rate notice is put
    // in front of the classic text.
    return german("Hinweis: Das Mikrofon läuft nicht mit 48 kHz – die KI ist nicht verfügbar, es wird der klassische Filter verwendet "
              "(Einstellungen > Abtastrate 48000 Hz). ") +
           base;
}

}  // namespace

EnhancePage::EnhancePage(AppState& appState)
    : Page(appState),
      noise(german("Rauschunterdrückung"), german("Entfernt Lüfter, Rauschen und Umgebungsgeräusche – lokal und in Echtzeit, ohne Cloud."), false),
      hum("Brummfilter", german("Entfernt elektrisches Brummen (50 Hz in Europa, 60 Hz in Nordamerika) samt Oberwellen."), true),
      enhancer("Studio-Enhancer", german("Präsenz, Wärme, Bass, Brillanz, Obertöne und sanfte Sättigung – sparsam eingesetzt am "
                                     "wirkungsvollsten."),
               true),
      status(german("Status der Sprachfunktionen"), {}, false),
      spectrum(analyser)
{
    // Noise suppression: the page places these itself.
    const char* levelNames[] = {"Aus", "Leicht", "Ausgeglichen", "Stark"};
    // Index i is the level value written, from 0 (off) to 3 (strong).
    for (int i = 0; i < 4; ++i)
    {
        auto& button = levels[static_cast<size_t>(i)];
        button.setButtonText(levelNames[i]);
        // In JUCE, radio group 0 means no group, so the one-lit-button look comes only from
        // pageStateChanged setting each toggle state.
        button.setRadioGroupId(0);
        // The click writes only the level; the buttons do not toggle themselves, and their lit
        // state is set in pageStateChanged.
        button.onClick = [this, i] { state.editParams([i](ChainParams& p) { p.noise.level = i; }); };
        noise.addAndMakeVisible(button);
    }
    // Box ID 1 stores engine value 1, and box ID 2 stores 0.
    engine.addItem(german("KI (RNNoise) – beste Wirkung gegen Tastatur & Hintergrund"), 1);
    engine.addItem(german("Klassisch (DSP) – geringere Latenz"), 2);
    engine.onChange = [this] {
        const int id = engine.getSelectedId();
        // getSelectedId is 0 when nothing is selected, so that case writes nothing.
        if (id >= 1)
            state.editParams([id](ChainParams& p) { p.noise.engine = id == 1 ? 1 : 0; });
    };
    noise.addAndMakeVisible(engine);
    // Starts empty; pageStateChanged sets the text and colour.
    styleHintLabel(explanation, {});  // text and colour follow the state
    noise.addAndMakeVisible(explanation);
    noise.addAndMakeVisible(reduction);

    // Hum filter.
    bindToggle(*this, *hum.enableSwitch(), [](ChainParams& p) -> bool& { return p.hum.enabled; });
    // The items get IDs 1 (50 Hz) and 2 (60 Hz).
    mains = &parts.choice(hum, "Netzfrequenz", {"50 Hz (Europa)", "60 Hz (Nordamerika)"}, 190);
    mains->onChange = [this] {
        const int id = mains->getSelectedId();
        if (id >= 1)
            state.editParams([id](ChainParams& p) { p.hum.baseFreq = id == 2 ? 60.0f : 50.0f; });
    };
    // Any stored frequency of 55 Hz or more shows as 60 Hz, for example 59.5 gives ID 2 and 50
    // gives ID 1; without notification, so onChange does not write back.
    addBinding([this] { mains->setSelectedId(state.getParams().hum.baseFreq >= 55.0f ? 2 : 1, juce::dontSendNotification); });
    // Built straight from Options and written through its own onValueChange, which truncates to
    // int (3.0 becomes 3); pageStateChanged refreshes its display.
    Knob::Options harmonicsOptions;
    harmonicsOptions.title = "Oberwellen";
    harmonicsOptions.minimum = 1.0;
    harmonicsOptions.maximum = 6.0;
    harmonicsOptions.step = 1.0;
    harmonicsOptions.decimals = 0;
    harmonics = &parts.own(std::make_unique<Knob>(harmonicsOptions));
    harmonics->slider().onValueChange = [this] {
        const int value = static_cast<int>(harmonics->slider().getValue());
        state.editParams([value](ChainParams& p) { p.hum.harmonics = value; });
    };
    hum.addControl(*harmonics, 84);

    // Studio enhancer.
    bindToggle(*this, *enhancer.enableSwitch(), [](ChainParams& p) -> bool& { return p.enhancer.enabled; });
    // Columns follow KnobRow: title, field, minimum, maximum, step, suffix, midpoint, decimals,
    // width.
    const KnobRow enhancerKnobs[] = {
        {"Präsenz", [](ChainParams& p) -> float& { return p.enhancer.presenceDb; }, -12, 12, 0.1, " dB", 0, 1, 84},
        {"Wärme", [](ChainParams& p) -> float& { return p.enhancer.warmthDb; }, -12, 12, 0.1, " dB", 0, 1, 84},
        {"Bass", [](ChainParams& p) -> float& { return p.enhancer.bassDb; }, -12, 12, 0.1, " dB", 0, 1, 84},
        {"Brillanz", [](ChainParams& p) -> float& { return p.enhancer.airDb; }, -12, 12, 0.1, " dB", 0, 1, 84},
        {"Exciter", [](ChainParams& p) -> float& { return p.enhancer.exciter; }, 0, 1, 0.01, "", 0, 2, 84},
        {"Sättigung", [](ChainParams& p) -> float& { return p.enhancer.saturation; }, 0, 1, 0.01, "", 0, 2, 84},
    };
    for (const auto& row : enhancerKnobs)
        parts.knob(enhancer, row);
    auto& satType = parts.choice(enhancer, "Sättigungsart", {"Röhre (warm)", "Band (weich)"}, 150);
    bindCombo(*this, satType, [](const ChainParams& p) { return p.enhancer.satType; }, [](ChainParams& p, int v) { p.enhancer.satType = v; });

    // What the voice features can do; each line is translated on its own.
    const char* statusLines[] = {
        "Verfügbar (lokal, Echtzeit, ohne Cloud):  KI-Rauschunterdrückung RNNoise (neuronales Netz von Xiph.Org) mit "
        "Sprach-Isolation, klassischer Wiener-Filter, Sprachaktivierung mit Klickfilter (Kompressor & Dynamik), Auto-Pegel, "
        "Brummfilter.",
        "Tipp für maximale Ruhe:  KI · Stark + Sprachaktivierung. Zwischen deinen Sätzen ist das Mikro dann komplett stumm; "
        "während du sprichst, entfernt die KI Tastatur und Hintergrund.",
        "Die KI arbeitet nur mit 48 kHz – bei anderen Abtastraten wird automatisch der klassische Filter verwendet.",
        "Geplant:  Raumhall-Reduktion und Echounterdrückung (WebRTC AEC3).",
    };
    juce::StringArray lines;
    for (const char* line : statusLines)
        lines.add(german(line));
    // The separately translated lines become one label, one line each.
    styleHintLabel(statusText, lines.joinIntoString("\n"));
    status.addAndMakeVisible(statusText);

    for (auto* section : {&noise, &hum, &enhancer, &status})
        content().addAndMakeVisible(*section);
    content().addAndMakeVisible(spectrum);
    // Sets every control to the current state once at construction.
    stateChanged();
}

void EnhancePage::pageStateChanged()
{
    // Level and engine for the buttons and the explanation come from effectiveParams; the engine
    // box and the harmonics knob read getParams.
    const auto effective = state.effectiveParams();
    const int level = effective.noise.level, engineChoice = effective.noise.engine;
    for (int i = 0; i < 4; ++i)
        levels[static_cast<size_t>(i)].setToggleState(i == level, juce::dontSendNotification);
    // A stored engine of 1 selects ID 1; any other value selects ID 2.
    engine.setSelectedId(state.getParams().noise.engine == 1 ? 1 : 2, juce::dontSendNotification);

    const double rate = state.getEngine().getStatus().inputSampleRate;
    const bool aiReady = engineChoice == 1 && NoiseSuppressor::aiRate(rate);
    explanation.setText(explain(level, engineChoice, aiReady), juce::dontSendNotification);
    const auto& p = palette();
    // Amber for the strong level or for AI chosen but unavailable, dim text otherwise.
    explanation.setColour(juce::Label::textColourId, level == 3 || (engineChoice == 1 && !aiReady) ? p.amber : p.textDim);
    // Without notification, so its onValueChange does not write the value back.
    harmonics->slider().setValue(state.getParams().hum.harmonics, juce::dontSendNotification);
}

void EnhancePage::tick()
{
    // A relaxed load is enough because only the latest meter value is shown.
    reduction.setGainReduction(state.getEngine().meters().noiseReductionDb.load(std::memory_order_relaxed));
    analyser.update(state.getEngine(), state.getEngine().getStatus().inputSampleRate);
    spectrum.repaint();
}

int EnhancePage::layoutContent(int w)
{
    constexpr int noiseHeight = 260;
    noise.setBounds(20, 20, w - 40, noiseHeight);
    const auto inner = noise.innerArea();
    // y is the next free row, r the height left, and f the width left for everything but the
    // meter.
    int y = inner.getY(), r = inner.getHeight();
    int f = inner.getWidth();
    // The meter takes up to 44 px on the right; with an inner width of 600, m is 44, f is 556 and
    // the meter sits at x 572.
    const int m = std::min(f, 44);
    f -= m;
    reduction.setBounds(16 + f, y, m, r);

    const int c = std::min(r, 30);
    // For f under 540 the box is f minus 20 wide, otherwise 520; with f 300 that is 280, and max
    // keeps it from going negative.
    engine.setBounds(16, y, std::max(0, f < 540 ? f - 20 : 520), c);
    // The gap after the box is at most 8 px and never more than the height left, so r stays at
    // zero or above.
    const int afterBox = c + std::min(r - c, 8);
    y += afterBox;
    r -= afterBox;

    const int rowHeight = std::min(r, 36);
    int left = f, x = 16;
    // Buttons run left to right, each up to 140 px with 8 px gaps, all clipped to the width left;
    // with f 556 the fourth button shrinks to 112.
    for (size_t i = 0; i < levels.size(); ++i)
    {
        if (i > 0)
        {
            const int gap = std::min(left, 8);
            x += gap;
            left -= gap;
        }
        const int bw = std::min(left, 140);
        levels[i].setBounds(x, y, bw, rowHeight);
        x += bw;
        left -= bw;
    }
    const int afterRow = rowHeight + std::min(r - rowHeight, 8);
    y += afterRow;
    r -= afterRow;
    // The explanation takes all the height that is left.
    explanation.setBounds(16, y, std::max(0, f - 20), r);

    // The hum and enhancer columns start 16 px below the noise section; u is the first free y
    // below them.
    const int u = layoutColumns({&hum, &enhancer}, w, 20 + noiseHeight + 16);
    status.setBounds(20, u, w - 40, 180);
    statusText.setBounds(status.innerArea());
    spectrum.setBounds(20, u + 180 + 16, w - 40, 220);
    // The content height is the bottom of the spectrum plus a 20 px margin.
    return spectrum.getBottom() + 20;
}

}  // namespace vrn::ui
