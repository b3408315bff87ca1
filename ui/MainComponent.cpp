/*
 * Builds the main window from a header, a left navigation column and the page area. The
 * constructor creates every page and its navigation button up front, one pair per table row.
 * showPage picks the one visible page and its toggled button, and raises the mode if the page
 * needs it. uiModeChanged hides the buttons of pages the current mode does not offer. A 41 ms
 * timer calls refresh, which ticks the showing page and, on every eighth call, rebuilds the status
 * text from the engine status.
 */
#include "ui/MainComponent.h"

#include "translation/Translation.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"
#include "ui/pages/DashboardPage.h"
#include "ui/pages/DevicesPage.h"
#include "ui/pages/DynamicsPage.h"
#include "ui/pages/EnhancePage.h"
#include "ui/pages/EqPage.h"
#include "ui/pages/PresetsPage.h"
#include "ui/pages/SettingsPage.h"
#include "ui/pages/SignalChainPage.h"
#include "ui/pages/VirtualMicPage.h"

namespace vrn::ui
{

// Row order is the page index used by makePage, isPageAvailable, showPage and the hard-coded 11 of
// the update button. Titles stay German here and are translated where they are drawn.
const std::array<PageInfo, pageCount> pageTable = {{
    {"Dashboard", "dashboard"},
    {"Mikrofon & Geräte", "geraete"},
    {"Auto-Kalibrierung", "kalibrierung"},
    {"Equalizer", "equalizer"},
    {"Kompressor & Dynamik", "dynamik"},
    {"Rauschen & Klang", "klang"},
    {"Aufnahme & Vergleich", "aufnahme"},
    {"Presets", "presets"},
    {"Virtuelles Mikrofon", "virtuelles-mikrofon"},
    {"Signalweg", "signalweg"},
    {"Einstellungen", "einstellungen"},
    {"Konto", "konto"},
}};

// ---------------------------------------------------------------------------------------------

std::unique_ptr<Page> MainComponent::makePage(int index)
{
    // Indexes 2, 6 and 11 have no case and fall to default, which gives a PendingPage showing the
    // table title. The default indexes the table, so index must lie in 0..pageCount-1.
    switch (index)
    {
        case 0: return std::make_unique<DashboardPage>(state);
        case 1: return std::make_unique<DevicesPage>(state);
        case 3: return std::make_unique<EqPage>(state);
        case 4: return std::make_unique<DynamicsPage>(state);
        case 5: return std::make_unique<EnhancePage>(state);
        case 7: return std::make_unique<PresetsPage>(state);
        case 8: return std::make_unique<VirtualMicPage>(state);
        case 9: return std::make_unique<SignalChainPage>(state);
        case 10: return std::make_unique<SettingsPage>(state);
        default:
            // Pages still to come show their title.
            return std::make_unique<PendingPage>(state, juce::String::fromUTF8(pageTable[static_cast<size_t>(index)].title));
    }
}

// ---------------------------------------------------------------------------------------------

class MainComponent::NavButton : public juce::Button
{
public:
    // The button text stays German and goes through tr at every paint, so a change of language
    // shows on the next repaint. The accessibility title is translated only once, here.
    explicit NavButton(const juce::String& title) : juce::Button(title) { setTitle(tr(title)); }

    void paintButton(juce::Graphics& g, bool over, bool) override
    {
        const auto& p = palette();
        // The background is inset 8 px left and right and 2 px top and bottom. Both sizes are
        // clamped at zero so a tiny button draws empty shapes instead of negative ones.
        const float w = std::max(0.0f, static_cast<float>(getWidth()) - 16.0f);
        const float h = std::max(0.0f, static_cast<float>(getHeight()) - 4.0f);
        const bool selected = getToggleState();
        if (selected || over)
        {
            // A selected button uses the accent at alpha 0x2E. A button that is only hovered uses
            // the control colour at 60 %.
            g.setColour(selected ? p.accent.withAlpha(static_cast<juce::uint8>(0x2E)) : p.control.withAlpha(0.6f));
            g.fillRoundedRectangle(8.0f, 2.0f, w, h, 8.0f);
        }
        if (selected)
        {
            g.setColour(p.accent);
            // The selection marker is a 3 px bar starting at y 10, 16 px shorter than the
            // background. On the 42 px row from resized, h is 38, so the bar is 22 px high.
            g.fillRoundedRectangle(8.0f, 10.0f, 3.0f, std::max(0.0f, h - 16.0f), 1.5f);
        }
        if (hasKeyboardFocus(false))
        {
            g.setColour(p.accent);
            // The focus ring sits half a pixel inside the background so the 1.5 px stroke lines up
            // with its edge.
            g.drawRoundedRectangle(8.5f, 2.5f, std::max(0.0f, w - 1.0f), std::max(0.0f, h - 1.0f), 8.0f, 1.5f);
        }
        g.setColour(selected ? p.text : p.textDim);
        g.setFont(uiFont(14.5f, selected));
        // The text runs from x 24 to the background's right edge (8 + w), on one line, shrunk to
        // fit.
        g.drawFittedText(tr(getButtonText()), juce::Rectangle<float>(24.0f, 2.0f, std::max(0.0f, w + 8.0f - 24.0f), h).toNearestInt(),
                         juce::Justification::centredLeft, 1);
    }
};

class MainComponent::ModeSwitch : public juce::Component
{
public:
    explicit ModeSwitch(AppState& appState) : state(appState)
    {
        setTitle(tr("Modus"));
        setWantsKeyboardFocus(true);
    }

    // Left and right arrows choose the neighbouring mode.
    bool keyPressed(const juce::KeyPress& key) override
    {
        // Any key other than the left or right arrow returns false, so the parent's Ctrl+M
        // handling still receives it.
        const int step = key == juce::KeyPress::leftKey ? -1 : key == juce::KeyPress::rightKey ? 1 : 0;
        if (step == 0)
            return false;
        // The stored mode is clamped before stepping, so an out-of-range value cannot step further
        // out. At either end the key is still consumed but leaves the mode unchanged.
        state.setUiMode(std::clamp(std::clamp(state.getUiMode(), 0, 2) + step, 0, 2));
        repaint();
        return true;
    }

    void focusGained(FocusChangeType) override { repaint(); }
    void focusLost(FocusChangeType) override { repaint(); }

    void paint(juce::Graphics& g) override
    {
        static const char* labels[] = {"Einfach", "Erweitert", "Studio"};
        const auto& p = palette();
        g.setColour(p.control);
        g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);
        if (hasKeyboardFocus(false))
        {
            g.setColour(p.accent);
            g.drawRoundedRectangle(getLocalBounds().toFloat().reduced(0.75f), 8.0f, 1.5f);
        }
        // The switch is split into three equal segments, each inset 3 px. With the 270 px width
        // from resized, each third is 90 px and each segment is drawn 84 px wide.
        const float third = static_cast<float>(getWidth()) / 3.0f;
        const int mode = std::clamp(state.getUiMode(), 0, 2);
        for (int i = 0; i < 3; ++i)
        {
            const juce::Rectangle<float> segment(static_cast<float>(i) * third + 3.0f, 3.0f, third - 6.0f,
                                                 static_cast<float>(getHeight()) - 6.0f);
            if (i == mode)
            {
                g.setColour(p.accent);
                g.fillRoundedRectangle(segment, 6.0f);
            }
            g.setColour(i == mode ? juce::Colours::white : p.textDim);
            g.setFont(uiFont(13.0f, i == mode));
            g.drawText(tr(labels[i]), segment, juce::Justification::centred, false);
        }
    }

    void mouseUp(const juce::MouseEvent& e) override
    {
        if (getWidth() <= 0)
            return;
        // The click's x divided by a third of the width picks the segment. For example, x 200 on
        // 270 px gives 2.22, so mode 2. The clamp maps releases past either edge to 0 or 2, and
        // the early return for width zero avoids dividing by zero.
        const int mode = std::clamp(static_cast<int>(static_cast<float>(e.x) / (static_cast<float>(getWidth()) / 3.0f)), 0, 2);
        state.setUiMode(mode);
        repaint();
    }

private:
    AppState& state;
};

// ---------------------------------------------------------------------------------------------

juce::Image makeLogo()
{
    const auto& p = palette();
    // The image starts fully transparent. All coordinates are fractions of 64, e.g. 2.56 is 4 % of
    // the side.
    juce::Image image(juce::Image::ARGB, 64, 64, true);
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(p.accent, 0.0f, 0.0f, p.accent2, 64.0f, 64.0f, false));
    g.fillRoundedRectangle(2.56f, 2.56f, 58.88f, 58.88f, 14.08f);
    g.setColour(p.background);
    g.fillRoundedRectangle(7.04f, 7.04f, 49.92f, 49.92f, 10.88f);
    // Nine bars, symmetric around the middle one, form the waveform. Each bar's colour moves from
    // accent to accent2 in steps of 1/8, so the last bar is pure accent2.
    const float heights[] = {0.18f, 0.32f, 0.52f, 0.74f, 0.92f, 0.74f, 0.52f, 0.32f, 0.18f};
    for (int i = 0; i < 9; ++i)
    {
        // h is half a bar's height in pixels. The tallest bar is 0.92 × 64 × 0.27 ≈ 15.9, so it is
        // drawn 31.8 px high, centred on y 32.
        const float h = heights[i] * 64.0f * 0.27f;
        g.setColour(p.accent.interpolatedWith(p.accent2, static_cast<float>(i) * 0.125f));
        g.fillRoundedRectangle(11.04f + 4.864f * static_cast<float>(i), 32.0f - h, 3.008f, 2.0f * h, 1.504f);
    }
    return image;
}

MainComponent::MainComponent(AppState& appState) : state(appState)
{
    // The button is added hidden (addChildComponent), and clicking it shows page 11. paint
    // reserves more width for it only while it is visible.
    updateButton.setButtonText(juce::String::fromUTF8("Update verfügbar"));
    updateButton.setTitle(tr(updateButton.getButtonText()));
    updateButton.setColour(juce::TextButton::buttonColourId, palette().accent2);
    addChildComponent(updateButton);
    updateButton.onClick = [this] { showPage(11); };

    modeSwitch = std::make_unique<ModeSwitch>(state);
    addAndMakeVisible(*modeSwitch);

    // The button keeps its German text and gets a translated title. onClick writes the toggled
    // state into the parameters. updateStatus later mirrors the parameter back without
    // notification, so the button also follows Ctrl+M.
    muteButton.setButtonText("Stumm");
    muteButton.setTitle(tr("Stumm"));
    muteButton.setClickingTogglesState(true);
    muteButton.setColour(juce::TextButton::buttonOnColourId, palette().red);
    muteButton.setTooltip(tr("Mikrofon stummschalten (Strg+M)"));
    muteButton.onClick = [this] {
        const bool on = muteButton.getToggleState();
        state.editParams([on](ChainParams& params) { params.input.mute = on; });
    };
    addAndMakeVisible(muteButton);

    // Page i and button i are created together for the same index. Both the button and the page's
    // onNavigate route through showPage, so mode raising applies to every kind of navigation.
    // Pages start hidden.
    for (int i = 0; i < pageCount; ++i)
    {
        pages[static_cast<size_t>(i)] = makePage(i);
        auto& button = navButtons[static_cast<size_t>(i)];
        button = std::make_unique<NavButton>(juce::String::fromUTF8(pageTable[static_cast<size_t>(i)].title));
        button->onClick = [this, i] { showPage(i); };
        addAndMakeVisible(*button);
        pages[static_cast<size_t>(i)]->onNavigate = [this](int index) { showPage(index); };
        addChildComponent(*pages[static_cast<size_t>(i)]);
    }
    logo = makeLogo();
    statusColour = palette().textFaint;

    // Listening starts before the first showPage, so any mode change it triggers reaches
    // uiModeChanged. Button visibility is set before setSize, because resized stacks only visible
    // buttons.
    state.addListener(this);
    setWantsKeyboardFocus(true);
    updateNavigationVisibility();
    showPage(0);
    setSize(1320, 860);
    startTimer(41);
}

MainComponent::~MainComponent()
{
    // The timer is stopped and the listener removed first, so neither callback can reach members
    // that are being destroyed.
    stopTimer();
    state.removeListener(this);
}

// Mode 0 hides pages 3, 4, 5 and 9, and mode 1 hides only page 9. Mode 2, or any other value,
// shows every page, and page 11 shows in every mode.
bool MainComponent::isPageAvailable(int index, int mode)
{
    if (index == 11)
        return true;
    if (mode == 0)
        return index != 3 && index != 4 && index != 5 && index != 9;
    if (mode == 1)
        return index != 9;
    return true;
}

void MainComponent::showPage(int index)
{
    // If the page is not offered in the current mode, the mode is raised to 1 when that suffices,
    // otherwise to 2. For example, page 9 requested in mode 0 goes straight to mode 2. The old
    // currentPage stays available in the higher mode, so uiModeChanged does not jump to the
    // dashboard here.
    index = std::clamp(index, 0, pageCount - 1);
    if (!isPageAvailable(index))
        state.setUiMode(isPageAvailable(index, 1) ? 1 : 2);  // notifies: navigation follows
    currentPage = index;
    for (int i = 0; i < pageCount; ++i)
    {
        pages[static_cast<size_t>(i)]->setVisible(i == index);
        navButtons[static_cast<size_t>(i)]->setToggleState(i == index, juce::dontSendNotification);
    }
    // The newly shown page runs its bindings before it is seen, and resized lays out again for any
    // changed button visibility.
    pages[static_cast<size_t>(index)]->stateChanged();
    resized();
}

void MainComponent::updateNavigationVisibility()
{
    for (int i = 0; i < pageCount; ++i)
        navButtons[static_cast<size_t>(i)]->setVisible(isPageAvailable(i));
}

void MainComponent::uiModeChanged()
{
    updateNavigationVisibility();
    // After the mode was lowered, a current page that is no longer offered is replaced by the
    // dashboard.
    if (!isPageAvailable(currentPage))
        showPage(0);
    modeSwitch->repaint();
    resized();
}

void MainComponent::stateChanged()
{
    // Only the 56 px header strip is repainted on a general state change.
    repaint(0, 0, getWidth(), std::min(getHeight(), 56));
}

void MainComponent::refresh(bool forceStatus, bool forcePage)
{
    auto& page = *pages[static_cast<size_t>(currentPage)];
    // The page ticks only while both this component and the page are on screen, unless forcePage
    // is set. The status is recomputed on a forced call or every eighth call, about every 328 ms
    // at 41 ms.
    if ((isShowing() && page.isShowing()) || forcePage)
        page.tick();
    if (forceStatus || ticks % 8 == 0)
        updateStatus();
    ++ticks;
}

void MainComponent::updateStatus()
{
    const auto& p = palette();
    // Cases are checked in priority order: running and muted (amber), running (green only when
    // cable routing is on and the cable runs, else amber), input lost (red), and otherwise no
    // microphone (red).
    const auto status = state.getEngine().getStatus();
    const bool muted = state.getParams().input.mute;
    const auto arrow = juce::String::fromUTF8("  \xe2\x86\x92  ");
    juce::String text;
    juce::Colour colour;
    if (status.inputRunning && muted)
    {
        text = "Mikrofon stumm geschaltet";
        colour = p.amber;
    }
    else if (status.inputRunning)
    {
        // The device name is cut at its first "(" and trimmed, so "USB Mic (2- Audio)" becomes
        // "USB Mic". Then the arrow and the preset name follow.
        text = status.inputDeviceName.upToFirstOccurrenceOf("(", false, false).trim() + arrow + state.getPresetName();
        if (state.isCableRouting() && status.cableRunning)
        {
            text << arrow << tr("virtuelles Mikrofon") << " (" << juce::roundToInt(status.latencyMs) << " ms)";
            colour = p.green;
        }
        else
        {
            text << juce::String::fromUTF8("  \xc2\xb7  ") << tr("virtuelles Mikrofon nicht verbunden");
            colour = p.amber;
        }
    }
    else if (status.inputLost)
    {
        text = juce::String::fromUTF8("Mikrofon getrennt \xe2\x80\x93 warte auf Wiederverbindung");
        colour = p.red;
    }
    else
    {
        text = "Kein Mikrofon aktiv";
        colour = p.red;
    }
    // The header is repainted only when the text or colour changed, so the periodic poll does not
    // repaint an unchanged header.
    if (text != statusText || colour != statusColour)
    {
        statusText = text;
        statusColour = colour;
        repaint(0, 0, getWidth(), std::min(getHeight(), 56));
    }
    // dontSendNotification keeps this mirror from firing onClick and writing the value back.
    muteButton.setToggleState(muted, juce::dontSendNotification);
}

void MainComponent::paint(juce::Graphics& g)
{
    const auto& p = palette();
    const int w = getWidth();
    const int h = getHeight();
    g.fillAll(p.background);
    g.setColour(p.sidebar);
    // The 236 px sidebar and 56 px header are the same constants resized uses. Pages start at 237
    // and 57, after the 1 px border lines drawn below.
    g.fillRect(0, 0, 236, h);
    g.fillRect(0, 0, w, 56);
    g.setColour(p.border.withAlpha(0.6f));
    g.fillRect(0, 56, w, 1);
    g.fillRect(236, 56, 1, h - 56);

    g.drawImage(logo, juce::Rectangle<float>(16.0f, 12.0f, 32.0f, 32.0f));
    g.setColour(p.text);
    g.setFont(uiFont(18.0f, true));
    g.drawText("Varanel Pro", 58, 10, 200, 22, juce::Justification::centredLeft, false);
    g.setColour(p.textFaint);
    g.setFont(uiFont(11.5f));
    g.drawText(tr("Virtuelles Tonstudio"), 58, 30, 200, 16, juce::Justification::centredLeft, false);

    g.setColour(statusColour);
    g.fillEllipse(260.0f, 23.0f, 10.0f, 10.0f);
    g.setColour(p.textDim);
    g.setFont(uiFont(13.5f));
    // The status text spans from x 278 to the controls at the right edge. 420 px are reserved for
    // the mode switch and mute button, and 600 px when the update button (starting at w - 580) is
    // visible.
    const int right = updateButton.isVisible() ? 600 : 420;
    g.drawText(tr(statusText), 278, 8, std::max(0, w - 278 - right), 40, juce::Justification::centredLeft, true);
}

void MainComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The header controls are placed from the right edge: update button at w-580..w-410, mode
    // switch at w-400..w-130, mute button at w-116..w-16.
    modeSwitch->setBounds(w - 400, 12, 270, 32);
    updateButton.setBounds(w - 580, 12, 170, 32);
    muteButton.setBounds(w - 116, 12, 100, 32);
    // Only visible buttons are stacked, from y 72 at a 44 px pitch (42 px plus a 2 px gap), so
    // hidden pages leave no holes.
    int y = 72;
    for (auto& button : navButtons)
    {
        if (!button->isVisible())
            continue;
        button->setBounds(0, y, 236, 42);
        y += 44;
    }
    // Every page, hidden ones included, gets the same bounds, so switching pages needs no new
    // layout of its own.
    for (auto& page : pages)
        page->setBounds(237, 57, std::max(0, w - 237), std::max(0, h - 57));
}

bool MainComponent::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress('m', juce::ModifierKeys::ctrlModifier, 0))
    {
        toggleMute();
        return true;
    }
    return false;
}

void MainComponent::toggleMute()
{
    // Mute is toggled from the parameter's own value, not from the button. The button catches up
    // at the next updateStatus.
    state.editParams([](ChainParams& params) { params.input.mute = !params.input.mute; });
}

}  // namespace vrn::ui
