// The device page with the engine on a private sound server: a microphone chosen in its list is
// the one the engine opens, and the test recording is played back on the headphones only, never
// on the cable.

#include "tests/live/LiveSupport.h"
#include "tests/support/Speech.h"
#include "tests/support/TempFolder.h"
#include "ui/MessageBox.h"
#include "ui/pages/DevicesPage.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vrn
{
namespace
{

// The framework's interface parts for the whole program (the pages are drawn off screen).
class GuiEnvironment : public testing::Environment
{
public:
    void SetUp() override { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { gui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};
const auto* const environment = testing::AddGlobalTestEnvironment(new GuiEnvironment);

class LivePages : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        stack = new test::LiveStack;
        startError = stack->start();
    }
    static void TearDownTestSuite()
    {
        delete stack;
        stack = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ(startError, "");
        ASSERT_TRUE(stack->createMicrophone());
        ui::messageBoxCatcher() = [](ui::MessageBoxRequest) {};
    }
    void TearDown() override
    {
        ui::messageBoxCatcher() = nullptr;
        stack->removeMicrophone();
    }

    static inline test::LiveStack* stack = nullptr;
    static inline juce::String startError;
    test::TempFolder root;
    AppPaths paths = AppPaths::under(root.file());
};

float peakOf(const juce::File& wav)
{
    MonoAudio heard;
    if (readMonoWav(wav, heard).isNotEmpty())
        return -1.0f;
    float peak = 0.0f;
    for (float v : heard.samples)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

TEST_F(LivePages, TheChosenMicrophoneIsOpenedAndTheTestRecordingPlaysOnTheHeadphonesOnly)
{
    ASSERT_TRUE(stack->createSource("usb-microphone", "USB Mikrofon"));
    AudioEngine engine;
    AppState state(engine, paths);
    state.applyStartupDevices();
    state.setMonitorDevice(juce::String::fromUTF8("Test Kopfhörer"));
    ui::DevicesPage page(state);
    page.setSize(1093, 900);

    // Choosing in the list reaches the engine.
    page.refreshDeviceLists(true);
    auto& inputs = page.inputBox();
    int usb = 0;
    for (int i = 0; i < inputs.getNumItems(); ++i)
        if (inputs.getItemText(i) == "USB Mikrofon")
            usb = inputs.getItemId(i);
    ASSERT_GT(usb, 0) << "the second microphone is not listed";
    inputs.setSelectedId(usb, juce::sendNotificationSync);
    EXPECT_TRUE(statusShows(engine, [](const EngineStatus& s) { return s.inputRunning && s.inputDeviceName == "USB Mikrofon"; }));
    for (int i = 0; i < inputs.getNumItems(); ++i)
        if (inputs.getItemText(i) == "Test Mikrofon")
            inputs.setSelectedId(inputs.getItemId(i), juce::sendNotificationSync);
    ASSERT_TRUE(statusShows(engine, [](const EngineStatus& s) { return s.inputRunning && s.inputDeviceName == "Test Mikrofon"; }));
    ASSERT_TRUE(statusShows(engine, [](const EngineStatus& s) { return s.cableRunning; }));

    // Five seconds of speech recorded by the page.
    auto speech = test::spokenSentences(48000.0);
    ASSERT_FALSE(speech.empty());
    speech.resize(10 * 48000);  // the stand-in delivers samples only while something plays into it
    page.testButton().triggerClick();
    test::waitUntil([&] { return page.isTestRunning(); }, 5000);
    ASSERT_TRUE(page.isTestRunning());
    const auto voice = writeStereoWav(stack->folder().getChildFile("speech.wav"), speech);
    auto player = stack->playIntoMicrophone(voice);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            page.tick();
            return !page.isTestRunning() && !page.isRendering();
        },
        60000))
        << page.testLabel().getText() << " / capturing " << engine.rawCapture().isCapturing() << " " << engine.rawCapture().progress();
    test::waitUntil([&] { return player.hasExited(); }, 30000);

    // While the microphone is quiet, the take plays: heard on the headphones, not on the cable.
    const auto phones = stack->folder().getChildFile("phones.wav");
    const auto cableOut = stack->folder().getChildFile("cable.wav");
    {
        auto phonesRecorder = stack->recordSink("test-headphones", phones);
        auto cableRecorder = stack->record("cable-output", cableOut);
        ASSERT_TRUE(phonesRecorder.running() && cableRecorder.running());
        ASSERT_EQ(state.playPreview(PreviewSource::processed, false), "");
        test::waitUntil([&] { return !engine.previewPlayer().isPlaying(); }, 20000);
        test::LiveStack::waitForRecorded(phones, 0.2);
        test::LiveStack::waitForRecorded(cableOut, 0.2);
        phonesRecorder.stop(SIGINT);
        cableRecorder.stop(SIGINT);
    }
    EXPECT_GT(peakOf(phones), 0.05f) << "the take was not heard on the headphones";
    EXPECT_GE(peakOf(cableOut), 0.0f);
    EXPECT_LT(peakOf(cableOut), 0.001f) << "the take reached the cable";
    stack->removeNode("usb-microphone");
}


TEST_F(LivePages, ATestRecordingWhoseMicrophoneGoesEndsAndSaysSo)
{
    AudioEngine engine;
    AppState state(engine, paths);
    state.applyStartupDevices();
    ASSERT_TRUE(statusShows(engine, [](const EngineStatus& s) { return s.inputRunning; }));
    ui::DevicesPage page(state);
    page.setSize(1093, 900);
    page.testButton().triggerClick();
    test::waitUntil([&] { return page.isTestRunning(); }, 5000);
    ASSERT_TRUE(page.isTestRunning());

    // The capture would never fill: within a few of the engine's ticks the test ends by itself.
    ASSERT_TRUE(stack->removeMicrophone());
    WatchdogTicks ticks;
    EXPECT_NE(ticks.until(
                  [&] {
                      page.tick();
                      return !page.isTestRunning();
                  },
                  4),
              -1);
    EXPECT_TRUE(page.testButton().isEnabled());
    EXPECT_EQ(page.testLabel().getText(), "Kein Mikrofon aktiv.");
    ASSERT_TRUE(stack->createMicrophone());  // for the fixture's tear-down
}

}  // namespace
}  // namespace vrn
