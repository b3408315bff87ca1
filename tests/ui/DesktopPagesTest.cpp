// The devices, virtual-microphone, presets, signal-chain and settings pages off screen with a real
// state and engine (the demo voice drives the chain; the desktop's default microphone and file
// dialogs replaced by stand-ins): what their controls do, what they show, and pictures of each
// in both themes and languages (tests/page-shots beside this program) for people to look at.

#include "ui/pages/DashboardPage.h"
#include "ui/pages/DevicesPage.h"
#include "ui/pages/PresetsPage.h"
#include "ui/pages/SettingsPage.h"
#include "ui/pages/SignalChainPage.h"
#include "ui/pages/VirtualMicPage.h"

#include "engine/AudioEngine.h"
#include "tests/support/ShotsFolder.h"
#include "tests/support/TempFolder.h"
#include "translation/Translation.h"
#include "ui/AppHooks.h"
#include "ui/MessageBox.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

#include <gtest/gtest.h>

namespace vrn::ui
{
namespace
{

class DesktopPages : public testing::Test
{
protected:
    DesktopPages()
    {
        state.desktopForTests().defaultMicrophoneName = [this] { return defaultMicrophone; };
        state.desktopForTests().defaultMicrophoneId = [] { return juce::String("usb-mic"); };
        messageBoxCatcher() = [this](MessageBoxRequest box) { boxes.push_back(std::move(box)); };
    }
    ~DesktopPages() override { messageBoxCatcher() = nullptr; }

    template <typename PageType>
    std::unique_ptr<PageType> makePage(int width = 1083)
    {
        auto page = std::make_unique<PageType>(state);
        page->setSize(width, 800);
        page->setSize(width, contentHeight(*page));
        return page;
    }

    static int contentHeight(Page& page)
    {
        for (auto* child : page.getChildren())
            if (auto* viewport = dynamic_cast<juce::Viewport*>(child))
                return viewport->getViewedComponent()->getHeight();
        return 0;
    }

    static void pump(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

    int openBoxes() const { return static_cast<int>(boxes.size()); }

    juce::ScopedJuceInitialiser_GUI gui;
    test::TempFolder root;
    AppPaths paths = AppPaths::under(root.file());
    AudioEngine engine;
    AppState state{engine, paths};
    juce::String defaultMicrophone = "USB Mikrofon";
    std::vector<MessageBoxRequest> boxes;  // the message boxes the pages showed
};

juce::Image snapshot(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(palette().background);
    component.paintEntireComponent(g, true);
    return image;
}

// Every text the page shows through its labels, buttons and boxes, as they are drawn.
juce::StringArray shownTexts(juce::Component& root)
{
    juce::StringArray texts;
    std::function<void(juce::Component&)> walk = [&](juce::Component& c) {
        if (!c.isVisible())
            return;
        if (auto* label = dynamic_cast<juce::Label*>(&c))
        {
            const bool asIs = label->isEditable() || static_cast<bool>(label->getProperties().getWithDefault(shownAsIsProperty, false));
            texts.add(asIs ? label->getText() : tr(label->getText()));
        }
        else if (auto* button = dynamic_cast<juce::Button*>(&c))
            texts.add(tr(button->getButtonText()));
        else if (auto* box = dynamic_cast<juce::ComboBox*>(&c); box != nullptr && box->getSelectedId() == 0)
            texts.add(tr(box->getTextWhenNothingSelected()));
        for (auto* child : c.getChildren())
            walk(*child);
    };
    walk(root);
    texts.removeEmptyStrings();
    return texts;
}

// A German text left in an English page: umlauts or common German words.
bool looksGerman(const juce::String& text)
{
    if (text.containsAnyOf(juce::String::fromUTF8("äöüÄÖÜß")))
        return true;
    for (const char* word : {" und ", " der ", " die ", " das ", " nicht ", " mit ", " wird ", "Einstellungen", "Mikrofon ", "wählen"})
        if ((" " + text + " ").contains(word))
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Devices page

TEST_F(DesktopPages, TheTestRecordingPlaysBothTakesLoudnessMatchedAndEndsWhenAnotherCaptureStarts)
{
    auto page = makePage<DevicesPage>();
    page->testButton().triggerClick();
    pump(20);
    EXPECT_EQ(page->testLabel().getText(), "Kein Mikrofon aktiv.");  // nothing open: nothing changes
    EXPECT_FALSE(page->isTestRunning());

    engine.runDemoFeed(0.2);
    page->testButton().triggerClick();
    pump(20);
    ASSERT_TRUE(page->isTestRunning());
    EXPECT_FALSE(page->testButton().isEnabled());
    engine.runDemoFeed(2.0);
    page->tick();
    EXPECT_TRUE(page->testLabel().getText().startsWith(juce::String::fromUTF8("Aufnahme läuft ... 4"))) << page->testLabel().getText();
    engine.runDemoFeed(3.1);
    page->tick();
    for (int i = 0; i < 300 && page->isRendering(); ++i)
        pump(10);
    ASSERT_FALSE(page->isRendering());
    EXPECT_TRUE(page->testButton().isEnabled());
    EXPECT_TRUE(page->playAButton().isEnabled());
    EXPECT_TRUE(page->playBButton().isEnabled());
    // A is played at B's loudness: its gain is B's level above A's, B's is 1.
    auto& preview = engine.previewPlayer();
    EXPECT_GT(preview.getGainA(), 0.0f);
    EXPECT_EQ(preview.getGainB(), 1.0f);

    // The calibration takes the capture meanwhile: this page's test ends, nothing is played.
    preview.stop();
    page->testButton().triggerClick();
    pump(20);
    ASSERT_TRUE(page->isTestRunning());
    engine.startCapture(10.0);
    page->tick();
    EXPECT_FALSE(page->isTestRunning());
    EXPECT_TRUE(page->testButton().isEnabled());
    EXPECT_FALSE(preview.isPlaying());
}

TEST_F(DesktopPages, TheMonitorLabelAsksForHeadphonesAndWarnsOfSpeakers)
{
    auto page = makePage<DevicesPage>();
    page->tick();
    EXPECT_EQ(page->monitorLabel().getText(), juce::String::fromUTF8("Wähle zuerst ein Ausgabegerät (Kopfhörer)."));
    EXPECT_EQ(page->monitorBox().getTextWhenNothingSelected(), juce::String::fromUTF8("Kopfhörer wählen ..."));

    struct Case
    {
        const char* device;
        bool warned;
    };
    for (const Case c : {Case{"Lautsprecher (Realtek)", true}, Case{"Kopfhörer (Realtek)", false}})
    {
        state.settings().setValue("monitorDevice", juce::String::fromUTF8(c.device));
        engine.setMonitoring(true);
        state.setMonitoring(true);
        page->tick();
        EXPECT_EQ(page->monitorLabel().getText().endsWith("Kopfhörer verwenden!"), c.warned) << c.device;
        EXPECT_EQ(page->monitorLabel().findColour(juce::Label::textColourId) == palette().amber, c.warned) << c.device;
    }
}

// ---------------------------------------------------------------------------------------------
// Virtual microphone page

TEST_F(DesktopPages, TheDefaultMicrophoneAndTheRestoreButtonFollowTheDesktop)
{
    auto page = makePage<VirtualMicPage>();
    // The reading comes from the worker thread; the page never waits for it.
    for (int i = 0; i < 100 && page->defaultMicrophoneLabel().getText().isEmpty(); ++i)
    {
        pump(10);
        page->tick();
    }
    EXPECT_EQ(page->defaultMicrophoneLabel().getText(), tr("Standardmikrofon: ") + "USB Mikrofon");
    EXPECT_FALSE(page->restoreButton().isEnabled());

    // Within 15 refreshes (0.6 s) a remembered microphone enables the restore.
    state.settings().setValue("prevDefaultMicId", "usb-mic");
    for (int i = 0; i < 15; ++i)
        page->tick();
    EXPECT_TRUE(page->restoreButton().isEnabled());
}

TEST_F(DesktopPages, WithoutACableConnectingOffersToMakeItAndChangesNoSetting)
{
    auto page = makePage<VirtualMicPage>();
    page->tick();
    EXPECT_EQ(page->tile(0).getValue(), juce::String::fromUTF8("Nein – bitte anlegen"));
    EXPECT_TRUE(page->createButton().isEnabled());
    EXPECT_FALSE(page->removeButton().isEnabled());
    const auto before = state.settings().getAllProperties();
    page->connectAutomatically();
    pump(50);
    ASSERT_EQ(openBoxes(), 1);
    EXPECT_EQ(boxes[0].message, juce::String::fromUTF8("Kein virtuelles Kabel gefunden. Soll Varanel Pro es jetzt anlegen?"));
    boxes[0].done(0);  // "Abbrechen"
    EXPECT_EQ(state.settings().getAllProperties(), before);

    // With the demo's cable running, the tiles say so.
    engine.runDemoFeed(0.2);
    page->tick();
    EXPECT_EQ(page->tile(0).getValue(), "Ja");
    EXPECT_EQ(page->tile(1).getValue(), "Aktiv");
    EXPECT_FALSE(page->createButton().isEnabled());
    EXPECT_TRUE(page->removeButton().isEnabled());
}

// ---------------------------------------------------------------------------------------------
// Presets page

TEST_F(DesktopPages, APresetExportedAndImportedAgainIsTheSameAndDeletingAFactoryPresetDoesNothing)
{
    auto page = makePage<PresetsPage>();
    juce::File chosen;
    page->requestFile = [&](const juce::String&, bool, const juce::File&, const juce::String&, std::function<void(const juce::File&)> done) {
        done(chosen);
    };
    page->selectPreset("Gaming Pro");
    const auto details = page->detailsLabel().getText();
    EXPECT_TRUE(details.contains("Kompressor ")) << details;
    EXPECT_TRUE(details.contains("Hochpass ")) << details;

    // A factory preset cannot be deleted: the button does nothing, no question is asked.
    page->deleteSelected();
    pump(20);
    EXPECT_EQ(openBoxes(), 0);

    chosen = root / "Gaming.vrnpreset";
    page->exportSelected();
    ASSERT_TRUE(chosen.existsAsFile());
    const auto* exported = page->selectedPreset();
    ASSERT_NE(exported, nullptr);
    const auto params = toParamMap(exported->params);
    page->importFile();
    const auto& listed = page->shownPresets();
    const auto imported = std::find_if(listed.begin(), listed.end(), [](const Preset& p) { return !p.isFactory && p.name == "Gaming Pro"; });
    ASSERT_NE(imported, listed.end());
    EXPECT_EQ(toParamMap(imported->params), params);

    // A backup is no preset: the failure is shown in words, nothing is added.
    chosen = root / "backup.json";
    ASSERT_TRUE(state.createBackup(chosen).isEmpty());
    const auto count = page->shownPresets().size();
    page->importFile();
    ASSERT_EQ(openBoxes(), 1);
    EXPECT_EQ(boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ(boxes[0].message, juce::String::fromUTF8("Keine gültige Varanel-Pro-Presetdatei."));
    EXPECT_EQ(page->shownPresets().size(), count);
}

TEST_F(DesktopPages, APastedShareCodeIsAddedAndApplied)
{
    auto page = makePage<PresetsPage>();
    Preset radio;
    ASSERT_TRUE(findPreset(paths.presetsFolder(), "Radio Host", radio));
    const auto code = makeShareCode(radio);
    page->addSharedCode(code);
    EXPECT_EQ(state.getPresetName(), "Radio Host (geteilt)");  // a factory name gets " (geteilt)"
    EXPECT_EQ(toParamMap(state.getParams()).at("comp.ratio"), toParamMap(radio.params).at("comp.ratio"));
    pump(20);
    ASSERT_EQ(openBoxes(), 1);
    EXPECT_EQ(boxes[0].message, juce::String::fromUTF8("\"Radio Host (geteilt)\" wurde hinzugefügt und ist jetzt aktiv."));
    boxes.clear();

    // A damaged code changes nothing and says why.
    const auto before = state.getPresetName();
    page->addSharedCode("VRN1-kaputt");
    EXPECT_EQ(state.getPresetName(), before);
    pump(20);
    EXPECT_EQ(openBoxes(), 1);
}

TEST_F(DesktopPages, RulesChangedElsewhereAreNotOverwrittenByStaleRows)
{
    auto page = makePage<PresetsPage>();
    auto& rules = page->rules();
    state.saveRules({{true, "obs", "Voiceover"}});
    page->stateChanged();
    // Restored from a backup (or the cloud): the rows follow before the next change in a row.
    const std::vector<AppRule> restored{{true, "discord", "Gaming Pro"}, {false, "steam", "Radio Host"}};
    state.saveRules(restored);
    page->stateChanged();
    EXPECT_EQ(rules.programBox(0).getText(), "discord");
    rules.rowSwitch(1).triggerClick();
    pump(10);
    const auto stored = state.loadRules();
    ASSERT_GE(stored.size(), 2u);
    EXPECT_EQ(stored[0], restored[0]);
    EXPECT_EQ(stored[1], (AppRule{true, "steam", "Radio Host"}));

    // A program chosen from the menu is written in, switched on and saved.
    rules.chooseProgram(2, "teamspeak");
    EXPECT_EQ(state.loadRules()[2].process, "teamspeak");
    EXPECT_TRUE(state.loadRules()[2].enabled);
    EXPECT_EQ(rules.statusText(), tr("Automatisches Umschalten ist aus."));
}

// ---------------------------------------------------------------------------------------------
// Signal chain page

TEST_F(DesktopPages, BlocksSwitchTheirStagesAndShowTheirReduction)
{
    state.editParams([](ChainParams& p) {
        p.noise.level = 3;
        for (auto& band : p.eq.band)
        {
            band.enabled = true;
            band.gainDb = 0.0f;
        }
    });
    auto page = makePage<SignalChainPage>(600);
    // Two columns and seven rows at the narrowest content width.
    EXPECT_EQ(page->block(1).getX(), 20 + 224);
    EXPECT_EQ(page->block(12).getY(), 20 + 6 * 88);
    EXPECT_EQ(makePage<SignalChainPage>(1146 + 10)->block(4).getY(), 20);  // five columns at 1146 (the page is 10 wider)

    page->tick();
    EXPECT_EQ(page->block(6).getDetail(), juce::String::fromUTF8("0 Bänder wirksam"));
    page->block(3).onClick();
    EXPECT_EQ(state.getParams().noise.level, 0);
    page->block(3).onClick();
    EXPECT_EQ(state.getParams().noise.level, 2);  // "Ausgeglichen", not back to "Stark"

    page->block(0).onClick();
    page->tick();
    EXPECT_TRUE(state.getParams().input.mute);
    EXPECT_FALSE(page->block(0).isActive());

    // Reduction bar: 6 dB fills 30 % of the bar's width; 0.1 dB draws none.
    page->block(8).setBlock(true, "x", -6.0f);
    EXPECT_NEAR(page->block(8).barWidth(), 0.3f * (210.0f - 4.0f - 20.0f), 0.01f);
    EXPECT_FALSE(page->block(8).setBlock(true, "x", -6.05f));  // within 0.1 dB: no repaint
    page->block(8).setBlock(true, "x", -0.1f);
    EXPECT_EQ(page->block(8).barWidth(), 0.0f);

    // With routing off the virtual microphone is bypassed; a click changes nothing but counts.
    state.setCableRouting(false);
    page->tick();
    EXPECT_FALSE(page->block(12).isActive());
    const auto before = toParamMap(state.getParams());
    page->block(12).onClick();
    EXPECT_EQ(toParamMap(state.getParams()), before);
    EXPECT_TRUE(state.isModified());
}

// ---------------------------------------------------------------------------------------------
// Settings page

TEST_F(DesktopPages, AccentSwatchesModeAndAudioBoxesFollowTheSettings)
{
    int rebuilds = 0;
    appHooks().rebuildUi = [&] { ++rebuilds; };
    state.setAccentColour("#16A34A");
    auto page = makePage<SettingsPage>();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(page->swatch(i).isSelected(), i == 3) << i;

    // The colour call-out closed without a choice leaves the accent as it was.
    page->customColourClosed(juce::Colour(0xFF16A34Au), juce::Colour(0xFF16A34Au));
    pump(20);
    EXPECT_EQ(state.getAccentColour(), "#16A34A");
    EXPECT_EQ(rebuilds, 0);
    page->customColourClosed(juce::Colour(0xFF16A34Au), juce::Colour(0x80123456u));
    pump(20);
    EXPECT_EQ(state.getAccentColour(), "#123456");  // made opaque
    page->setAccentColour(0);
    EXPECT_EQ(state.getAccentColour(), "");
    EXPECT_EQ(rebuilds, 2);

    // A mode chosen in the header shows here.
    state.setUiMode(1);
    EXPECT_EQ(page->modeBox().getSelectedId(), 2);

    // Rate and block size go together: one alone changes nothing.
    page->rateBox().setSelectedId(0, juce::dontSendNotification);
    page->bufferBox().setSelectedId(480, juce::sendNotificationSync);
    EXPECT_EQ(state.settings().getValue("bufferSize"), "");
    page->rateBox().setSelectedId(44100, juce::sendNotificationSync);
    EXPECT_EQ(state.settings().getIntValue("sampleRate"), 44100);
    EXPECT_EQ(state.settings().getIntValue("bufferSize"), 480);
    appHooks() = {};
}

TEST_F(DesktopPages, ARestoreThatNamesAnotherServerAsksFirst)
{
    auto page = makePage<SettingsPage>();
    const auto backup = root / "Sicherung.json";
    backup.replaceWithText(R"({"format": "VaranelPro-Backup", "settings": {"serverUrl": "https://other.example", "uiMode": "2"}})");
    page->restoreFrom(backup);
    ASSERT_EQ(openBoxes(), 1);  // the question; nothing restored yet
    EXPECT_TRUE(boxes[0].message.contains("https://other.example"));
    EXPECT_EQ(state.settings().getValue("uiMode"), "");
    boxes[0].done(0);  // "Beibehalten": restored, the address kept
    EXPECT_EQ(state.settings().getValue("uiMode"), "2");
    EXPECT_EQ(state.settings().getValue("serverUrl"), "");

    boxes.clear();
    page->restoreFrom(backup);
    ASSERT_EQ(openBoxes(), 1);
    boxes[0].done(1);  // "Übernehmen"
    EXPECT_EQ(state.settings().getValue("serverUrl"), "https://other.example");

    const auto plain = root / "Plain.json";
    plain.replaceWithText(R"({"format": "VaranelPro-Backup", "settings": {"uiMode": "1"}})");
    boxes.clear();
    page->restoreFrom(plain);
    EXPECT_EQ(state.settings().getValue("uiMode"), "1");
    EXPECT_EQ(page->backupLabel().getText(), juce::String::fromUTF8("Wiederhergestellt. Bitte Varanel Pro neu starten."));
}

// ---------------------------------------------------------------------------------------------
// All of them

TEST_F(DesktopPages, EveryTextOfTheNewPagesIsEnglishInEnglish)
{
    engine.runDemoFeed(0.5);
    setLanguage("en");
    std::vector<std::pair<juce::String, std::unique_ptr<Page>>> pages;
    pages.emplace_back("devices", makePage<DevicesPage>());
    pages.emplace_back("virtual microphone", makePage<VirtualMicPage>());
    pages.emplace_back("presets", makePage<PresetsPage>());
    pages.emplace_back("signal chain", makePage<SignalChainPage>());
    pages.emplace_back("settings", makePage<SettingsPage>());
    for (auto& [name, page] : pages)
    {
        page->tick();
        for (const auto& text : shownTexts(*page))
            EXPECT_FALSE(looksGerman(text)) << name << ": " << text;
    }
    setLanguage("de");
}

TEST_F(DesktopPages, TheDashboardsButtonsNeverCoverThePresetChooser)
{
    // Every width from the narrowest window's to where the overlap used to end, then wider ones.
    auto page = std::make_unique<DashboardPage>(state);
    for (int width = 773; width <= 1600; width += width < 1120 ? 1 : 40)
    {
        page->setSize(width + 10, 900);
        ASSERT_LE(page->presetChooser().getRight(), page->monitoringButton().getX() - 8) << width;
    }
}

// A picture maker, not a test: it writes the pages for people to look at.
TEST_F(DesktopPages, PictureMakerTheDesktopPagesInBothThemesAndLanguages)
{
    const auto folder = test::shotsFolder("page-shots");
    engine.runDemoFeed(1.0);
    state.settings().setValue("cableDevice", "CABLE Input (VB-Audio Virtual Cable)");
    for (const bool dark : {false, true})
        for (const char* language : {"de", "en"})
        {
            setPalette(dark, {});
            VaranelLookAndFeel look;
            juce::LookAndFeel::setDefaultLookAndFeel(&look);
            setLanguage(language);
            const auto suffix = juce::String(dark ? "dark" : "light") + "-" + language;
            auto shoot = [&](Page& page, const juce::String& name) {
                for (int i = 0; i < 12; ++i)
                {
                    engine.runDemoFeed(0.05);
                    page.tick();
                }
                juce::PNGImageFormat png;
                const auto file = folder.getChildFile(name + "-" + suffix + ".png");
                file.deleteFile();
                juce::FileOutputStream out(file);
                png.writeImageToStream(snapshot(page), out);
            };
            shoot(*makePage<DashboardPage>(773), "dashboard-narrow");
            shoot(*makePage<DevicesPage>(), "devices");
            shoot(*makePage<DevicesPage>(773), "devices-narrow");
            shoot(*makePage<VirtualMicPage>(), "virtual-mic");
            shoot(*makePage<VirtualMicPage>(773), "virtual-mic-narrow");
            auto presets = makePage<PresetsPage>();
            presets->selectPreset("Podcast Professional");
            shoot(*presets, "presets");
            shoot(*makePage<PresetsPage>(773), "presets-narrow");
            shoot(*makePage<SignalChainPage>(), "signal-chain");
            shoot(*makePage<SettingsPage>(), "settings");
            shoot(*makePage<SettingsPage>(773), "settings-narrow");
            juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        }
    setLanguage("de");
    setPalette(false, {});
}

}  // namespace
}  // namespace vrn::ui
