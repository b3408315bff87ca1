#pragma once

// The presets page: factory and user presets to load, save, rename, delete, import, export and
// share as codes, and the rules that switch presets by running program. Every failure is shown
// in words. Message thread only.

#include "ui/Page.h"
#include "ui/components/Section.h"
#include "ui/pages/AppRulesEditor.h"

#include <functional>
#include <memory>

namespace vrn::ui
{

class PresetsPage : public Page, private juce::ListBoxModel
{
public:
    explicit PresetsPage(AppState& state);
    ~PresetsPage() override;

    void tick() override;
    void pageStateChanged() override;
    void visibilityChanged() override;

    // Asks the user for a file (title German; save or open; a proposed file; the pattern) and
    // hands the choice to done, or an empty file when cancelled. The framework's chooser by
    // default; the tests put their own in.
    using FileRequest = std::function<void(const juce::String& title, bool save, const juce::File& proposed,
                                           const juce::String& pattern, std::function<void(const juce::File&)> done)>;
    FileRequest requestFile;

    // The actions behind the buttons.
    void loadSelected();
    void saveAs();
    void deleteSelected();
    void importFile();
    void exportSelected();
    void shareSelected();
    void pasteCode();
    // What "Hinzufügen & laden" does with a pasted code.
    void addSharedCode(const juce::String& code);

    void selectPreset(const juce::String& name);
    const Preset* selectedPreset() const;
    const std::vector<Preset>& shownPresets() const { return presets; }
    juce::ListBox& list() { return listBox; }
    const juce::Label& detailsLabel() const { return details; }
    const juce::Label& activeLabel() const { return active; }
    AppRulesEditor& rules() { return rulesEditor; }
    juce::TextButton& button(const char* germanText);
    int presetListReads() const { return listReads; }

protected:
    int layoutContent(int width) override;

private:
    // ListBoxModel
    int getNumRows() override { return static_cast<int>(presets.size()); }
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent&) override;

    void reload(bool readFolder);
    void updateDetails();
    void updateActiveLine();
    void defaultFileRequest(const juce::String& title, bool save, const juce::File& proposed, const juce::String& pattern,
                            std::function<void(const juce::File&)> done);

    Section presetSection;
    AppRulesEditor rulesEditor;
    juce::ListBox listBox;
    juce::Label active, details;
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    std::unique_ptr<juce::FileChooser> chooser;

    std::vector<Preset> presets;
    int presetsVersionShown = -1;
    int listReads = 0;
    juce::String activeShown;
};

}  // namespace vrn::ui
