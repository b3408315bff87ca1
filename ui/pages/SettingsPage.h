#pragma once

// The settings page: interface mode and language, theme and accent colour, starting with the
// desktop session and closing to the tray, the audio engine's device type, rate and block size,
// backup and restore, and the log and data folders. Nothing on it is a chain parameter.
// Message thread only.

#include "ui/Page.h"
#include "ui/components/Section.h"

#include <array>
#include <functional>
#include <memory>

namespace vrn::ui
{

class SettingsPage : public Page
{
public:
    class Swatch : public juce::Button
    {
    public:
        Swatch(juce::uint32 argb, const juce::String& storedAccent);
        juce::uint32 colour() const { return argb; }
        bool isSelected() const { return selected; }
        void paintButton(juce::Graphics& g, bool over, bool down) override;

    private:
        juce::uint32 argb;
        bool selected;
    };

    static constexpr std::array<juce::uint32, 8> swatchColours = {0xFF6D4AFF, 0xFF2F7CF6, 0xFF0EA5A4, 0xFF16A34A,
                                                                   0xFFE8A317, 0xFFF2552C, 0xFFE0336E, 0xFF111827};

    explicit SettingsPage(AppState& state);
    ~SettingsPage() override;

    void uiModeChanged() override;

    // "#RRGGBB" from a colour with alpha, the empty text (the theme's own) without; then the
    // interface is built anew.
    void setAccentColour(juce::uint32 argb);
    // What the custom-colour call-out does when it closes: a colour other than the one it
    // started with becomes the accent; closing it unchanged changes nothing.
    void customColourClosed(juce::Colour start, juce::Colour chosen);
    void refreshAudioBoxes();

    // The backup dialogs ask for files through this (the framework's chooser by default).
    using FileRequest = std::function<void(const juce::String& title, bool save, const juce::File& proposed,
                                           const juce::String& pattern, std::function<void(const juce::File&)> done)>;
    FileRequest requestFile;
    void createBackup();
    void restoreBackup();
    // After the file was chosen: asks about a differing server address, then restores.
    void restoreFrom(const juce::File& file);

    juce::ComboBox& modeBox() { return mode; }
    juce::ComboBox& languageBox() { return language; }
    juce::ComboBox& themeBox() { return theme; }
    juce::ComboBox& typeBox() { return deviceType; }
    juce::ComboBox& rateBox() { return rate; }
    juce::ComboBox& bufferBox() { return buffer; }
    juce::ToggleButton& autostartSwitch() { return autostart; }
    juce::ToggleButton& closeToTraySwitch() { return closeToTray; }
    Swatch& swatch(int index) { return *swatches[static_cast<size_t>(index)]; }
    juce::TextButton& customColourButton() { return customColour; }
    juce::TextButton& defaultColourButton() { return defaultColour; }
    const juce::Label& aboutLabel() const { return about; }
    const juce::Label& backupLabel() const { return backupText; }

protected:
    int layoutContent(int width) override;

private:
    void chooseAudioSettings();
    void openCustomColour();
    void defaultFileRequest(const juce::String& title, bool save, const juce::File& proposed, const juce::String& pattern,
                            std::function<void(const juce::File&)> done);

    Section controls, appearance, desktop, audio, data;
    juce::ComboBox mode, language, theme, deviceType, rate, buffer;
    std::array<std::unique_ptr<Swatch>, 8> swatches;
    juce::TextButton customColour, defaultColour;
    juce::Label accentText, typeCaption, rateCaption, bufferCaption, about, backupText;
    juce::ToggleButton autostart, closeToTray;
    juce::TextButton backup, restore, logFolder, dataFolder;
    std::unique_ptr<juce::FileChooser> chooser;
};

}  // namespace vrn::ui
