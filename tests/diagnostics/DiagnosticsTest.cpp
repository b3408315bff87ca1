// The health check's rules on fixtures of measured facts, its presentation in both languages,
// and the memories the dashboard keeps between refreshes.

#include "diagnostics/Diagnostics.h"
#include "dsp/VoiceChain.h"
#include "engine/AudioEngine.h"
#include "state/AppState.h"
#include "tests/support/MessageManagerEnvironment.h"
#include "tests/support/TempFolder.h"
#include "translation/Translation.h"

#include <random>

#include <gtest/gtest.h>

namespace vrn
{
namespace
{

// Registered once for the whole test binary before any test runs; gtest owns the environment
// object, and the pointer is kept only so the registration runs during static initialisation.
const auto* const environment = testing::AddGlobalTestEnvironment(new test::MessageManagerEnvironment);

// A healthy setup: microphone open, cable active, nothing recent.
DiagnosticInput healthy()
{
    // Fields not set here keep their defaults. The "healthy" case expects no issues, so the
    // defaults plus these values raise nothing, and each case below changes only what it names.
    DiagnosticInput in;
    in.inputOpen = true;
    in.cablePresent = true;
    in.cableActive = true;
    // A voice at -20 and a floor at -70 sit well clear of the thresholds the cases probe: -36 dB
    // for a quiet voice and -45 dB for a noisy room.
    in.voiceLevel = -20.0f;
    in.noiseFloor = -70.0f;
    in.cpuLoad = 0.2f;
    return in;
}

// Keeps the order diagnose returned the issues in, so comparing whole lists checks the order as
// well as which rules fired.
juce::StringArray ids(const std::vector<DiagnosticIssue>& issues)
{
    juce::StringArray list;
    for (const auto& i : issues)
        list.add(i.id);
    return list;
}

TEST(Diagnose, EachRuleFiresOnItsFactsAndTheElseBranchesExcludeEachOther)
{
    struct Case
    {
        const char* name;
        std::function<void(DiagnosticInput&)> change;
        juce::StringArray expected;
    };
    // The boundary rows pin strict comparisons. A voice at -36.5 is too quiet but -36.0 is not. A
    // floor of -44.9 is noisy but -45.0 is not. With calibration at -60, a floor of -51.9 (8.1 dB
    // louder) asks for recalibration but -52 (exactly 8 dB) does not. Pairs such as lost/closed,
    // missing/idle and loop/feedback each yield only one id.
    const Case cases[] = {
        {"healthy", [](DiagnosticInput&) {}, {}},
        {"lost, not closed", [](DiagnosticInput& i) { i.inputLost = true; i.inputOpen = false; }, {"input-lost"}},
        {"closed with an open error", [](DiagnosticInput& i) { i.inputOpen = false; i.formatError = true; }, {"input-closed", "format"}},
        {"no cable", [](DiagnosticInput& i) { i.cablePresent = false; i.cableActive = false; }, {"cable-missing"}},
        {"cable idle", [](DiagnosticInput& i) { i.cableActive = false; }, {"cable-idle"}},
        {"monitor on the cable, named as speakers", [](DiagnosticInput& i) { i.monitorIsCable = true; i.monitoringOn = true; i.monitorOnSpeakers = true; }, {"loop"}},
        {"monitor on speakers", [](DiagnosticInput& i) { i.monitoringOn = true; i.monitorOnSpeakers = true; }, {"feedback"}},
        {"speakers, monitoring off", [](DiagnosticInput& i) { i.monitorOnSpeakers = true; }, {}},
        {"clipping", [](DiagnosticInput& i) { i.clipRecent = true; }, {"clip"}},
        {"digital silence, quiet and noisy", [](DiagnosticInput& i) { i.digitalSilence = true; i.voiceRecent = true; i.voiceLevel = -50.0f; i.noiseFloor = -40.0f; }, {"digital-silence", "noisy"}},
        {"too quiet", [](DiagnosticInput& i) { i.voiceRecent = true; i.voiceLevel = -36.5f; }, {"too-quiet"}},
        {"exactly -36 is not too quiet", [](DiagnosticInput& i) { i.voiceRecent = true; i.voiceLevel = -36.0f; }, {}},
        {"quiet without recent voice", [](DiagnosticInput& i) { i.voiceLevel = -60.0f; }, {}},
        {"noisy", [](DiagnosticInput& i) { i.noiseFloor = -44.9f; }, {"noisy"}},
        {"exactly -45 is not noisy", [](DiagnosticInput& i) { i.noiseFloor = -45.0f; }, {}},
        {"no calibration, loud room", [](DiagnosticInput& i) { i.noiseFloor = -46.0f; }, {}},
        {"calibrated -60, floor -52", [](DiagnosticInput& i) { i.calibrationNoiseFloor = -60.0f; i.noiseFloor = -52.0f; }, {}},
        {"calibrated -60, floor -51.9", [](DiagnosticInput& i) { i.calibrationNoiseFloor = -60.0f; i.noiseFloor = -51.9f; }, {"recalibrate"}},
        {"closed: no input rules", [](DiagnosticInput& i) { i.inputOpen = false; i.digitalSilence = true; i.noiseFloor = -20.0f; i.calibrationNoiseFloor = -60.0f; }, {"input-closed"}},
        {"dropouts", [](DiagnosticInput& i) { i.underrunRecent = true; }, {"underrun"}},
        {"exactly 0.7 load", [](DiagnosticInput& i) { i.cpuLoad = 0.7f; }, {}},
        {"load above 0.7", [](DiagnosticInput& i) { i.cpuLoad = 0.71f; }, {"cpu"}},
        {"everything, in order", [](DiagnosticInput& i) {
             // Facts from every group at once; the expected list fixes the order of the ids. It
             // also shows that a lost input suppresses "input-closed" and that a missing cable
             // makes the idle state and the monitor checks other than the loop yield nothing.
             i.inputOpen = false; i.inputLost = true; i.formatError = true; i.cablePresent = false; i.monitorIsCable = true;
             i.clipRecent = true; i.underrunRecent = true; i.cpuLoad = 0.9f; },
         {"input-lost", "format", "cable-missing", "loop", "clip", "underrun", "cpu"}},
    };
    for (const auto& c : cases)
    {
        // Each case starts from a fresh healthy fixture, so one case's changes never leak into the
        // next.
        auto in = healthy();
        c.change(in);
        EXPECT_EQ(ids(diagnose(in)), c.expected) << c.name;
    }
}

TEST(Diagnose, SeverityAndTextsFollowTheRules)
{
    auto in = healthy();
    in.inputLost = true;
    in.inputOpen = false;
    // The calibration is set but the healthy floor of -70 lies below it, so "recalibrate" stays
    // silent and exactly two issues remain.
    in.calibrationNoiseFloor = -60.0f;
    in.underrunRecent = true;
    const auto issues = diagnose(in);
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].severity, 2);
    EXPECT_EQ(issues[0].title, juce::String::fromUTF8("Mikrofonverbindung verloren"));
    EXPECT_EQ(issues[1].severity, 1);
    EXPECT_EQ(issues[1].title, "Audioaussetzer");
    in = healthy();
    in.calibrationNoiseFloor = -60.0f;
    // -50 is 10 dB above the calibrated -60, so "recalibrate" is the only issue, and it carries
    // the lowest severity seen here, 0.
    in.noiseFloor = -50.0f;
    EXPECT_EQ(diagnose(in).front().severity, 0);
}

TEST(Diagnose, ThePresentationInBothLanguages)
{
    auto in = healthy();
    in.cableActive = false;
    in.calibrationNoiseFloor = -60.0f;
    in.noiseFloor = -50.0f;
    // Yields "cable-idle" and then "recalibrate". Each issue is presented as its severity label,
    // two spaces and the title on one line, then the text indented by four spaces, each line
    // ending in a newline.
    const auto issues = diagnose(in);
    const auto german = juce::String::fromUTF8(
        "WARNUNG  Virtuelles Mikrofon nicht verbunden\n"
        "    Das virtuelle Kabel ist vorhanden, aber die Ausgabe ist nicht aktiv. Klicke auf der Seite \"Virtuelles "
        "Mikrofon\" auf \"Automatisch verbinden\".\n"
        "HINWEIS  Neue Kalibrierung empfohlen\n"
        "    Die Umgebung ist deutlich lauter als bei der letzten Kalibrierung. Eine erneute Kalibrierung passt die "
        "Einstellungen an.\n");
    EXPECT_EQ(presentIssues(issues), german);
    // The empty list gives a single sentence with no trailing newline.
    EXPECT_EQ(presentIssues({}), juce::String::fromUTF8("Alles in Ordnung – keine Probleme erkannt."));

    // The language is global state; it is set back to "de" at the end so later tests that compare
    // German texts still match.
    setLanguage("en");
    const auto english = presentIssues(issues);
    EXPECT_TRUE(english.startsWith("WARNING  ")) << english;
    EXPECT_TRUE(english.contains("\nNOTE  ")) << english;
    EXPECT_FALSE(english.contains("Kalibrierung")) << english;  // every title and text has its English row
    EXPECT_EQ(presentIssues({}), juce::String::fromUTF8("All good – no problems found."));
    auto everything = healthy();
    everything.inputOpen = false;
    everything.inputLost = true;
    everything.formatError = true;
    everything.cablePresent = false;
    everything.monitorIsCable = true;
    everything.clipRecent = true;
    everything.underrunRecent = true;
    everything.cpuLoad = 1.0f;
    const auto quiet = [] {
        auto i = healthy();
        i.inputOpen = true;
        i.voiceRecent = true;
        i.voiceLevel = -50.0f;
        i.noiseFloor = -30.0f;
        i.cableActive = false;
        i.monitoringOn = true;
        i.monitorOnSpeakers = true;
        return i;
    }();
    auto silent = healthy();
    silent.digitalSilence = true;
    auto closed = healthy();
    closed.inputOpen = false;
    // Together the four fixtures raise thirteen ids: the seven of "everything", plus too-quiet,
    // noisy, cable-idle and feedback from "quiet", digital-silence from "silent" and input-closed
    // from "closed". "recalibrate" is covered by the English check above.
    for (const auto& fixture : {everything, quiet, silent, closed})
        for (const auto& i : diagnose(fixture))
        {
            // tr must return something other than its argument, so each title and text raised here
            // has an English row.
            EXPECT_NE(tr(i.title), i.title) << i.id;
            EXPECT_NE(tr(i.text), i.text) << i.id;
            // What a Linux desktop has: no Windows dialog, no driver to install.
            for (const char* windowsThing : {"Windows", "VB-CABLE", "Datenschutz", "Installiere"})
                EXPECT_FALSE(i.text.contains(windowsThing)) << i.id << ": " << i.text;
        }
    setLanguage("de");
}

TEST(Diagnose, SpeakersAreNamedAsSpeakersAndNotAsHeadphones)
{
    // The cases expect a match on "Lautsprecher" or "speaker" regardless of case, no match when
    // the name also mentions headphones in either language, and false for an empty name.
    const std::pair<const char*, bool> names[] = {
        {"Lautsprecher (Realtek)", true}, {"Speakers (USB Audio)", true}, {"SPEAKER", true},
        {"Lautsprecher/Headphone combo", false}, {"Kopfhörer-Lautsprecher", false}, {"Built-in Audio Analog Stereo", false},
        {"", false}};
    for (const auto& [name, speakers] : names)
        EXPECT_EQ(namesSpeakers(juce::String::fromUTF8(name)), speakers) << name;
}

// ---------------------------------------------------------------------------------------------
// The memories between refreshes

DiagnosticReadings running()
{
    // Readings of a setup where everything runs. A peak of 0.3 is about -10.5 dBFS, far from
    // quiet, and a floor of -70 is far from noisy.
    DiagnosticReadings r;
    r.inputRunning = true;
    r.cableInstalled = r.cableRunning = r.cableRouting = true;
    r.inputPeak = 0.3f;
    r.inputNoiseFloorDb = -70.0f;
    return r;
}

TEST(DiagnosticTracker, CountsSeenBeforeItWasMadeAreNoNews)
{
    // The counts passed in are treated as already seen; only later increases above them count as
    // news.
    DiagnosticTracker tracker(5, 3);  // a dashboard rebuilt after 5 clips and 3 dropouts
    auto r = running();
    r.clipCount = 5;
    r.dropouts = 3;
    EXPECT_TRUE(tracker.refresh(r).empty());
}

TEST(DiagnosticTracker, AClipIsListedForNinetyRefreshesAndAFurtherOneRestartsTheHold)
{
    DiagnosticTracker tracker(0, 0);
    auto r = running();
    r.clipCount = 1;
    int listed = 0;
    // The count rises only on the first refresh, so one hold starts there and "clip" shows in 90
    // of the 200 refreshes.
    for (int i = 0; i < 200; ++i)
        listed += ids(tracker.refresh(r)).contains("clip") ? 1 : 0;
    EXPECT_EQ(listed, 90);

    r.clipCount = 2;
    for (int i = 0; i < 60; ++i)
        tracker.refresh(r);
    // The rise to 3 starts a new hold of 90 instead of letting the 30 refreshes left from the rise
    // to 2 run out.
    r.clipCount = 3;  // another clip 60 refreshes later: 90 more from here
    listed = 0;
    for (int i = 0; i < 200; ++i)
        listed += ids(tracker.refresh(r)).contains("clip") ? 1 : 0;
    EXPECT_EQ(listed, 90);
}

TEST(DiagnosticTracker, DropoutsAreListedForOneHundredFiftyRefreshes)
{
    DiagnosticTracker tracker(0, 0);
    auto r = running();
    // A jump of four dropouts in one refresh gives one hold of 150 refreshes, not four holds.
    r.dropouts = 4;
    int listed = 0;
    for (int i = 0; i < 300; ++i)
        listed += ids(tracker.refresh(r)).contains("underrun") ? 1 : 0;
    EXPECT_EQ(listed, 150);
}

TEST(DiagnosticTracker, AQuietVoiceIsJudgedOnItsHeldPeakWhileVoiceWasHeardRecently)
{
    DiagnosticTracker tracker(0, 0);
    auto r = running();
    r.voiceActive = true;
    // 20·log10(0.01) = -40 dB, below the -36 threshold, so "too-quiet" fires while voice is
    // active.
    r.inputPeak = 0.01f;  // -40 dBFS
    EXPECT_TRUE(ids(tracker.refresh(r)).contains("too-quiet"));
    EXPECT_NEAR(tracker.lastInput().voiceLevel, -40.0f, 0.01f);

    // A loud word, then quiet: the held peak falls 0.3 dB a refresh, so it stays loud enough for a while.
    r.inputPeak = 0.5f;  // about -6 dBFS
    tracker.refresh(r);
    r.inputPeak = 0.0f;
    r.voiceActive = false;
    // The held peak decays from about -6.02 dB by 0.3 dB per refresh, so after 9 refreshes it is
    // about -8.72 dB, still far above -36.
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(ids(tracker.refresh(r)).contains("too-quiet"));
    EXPECT_NEAR(tracker.lastInput().voiceLevel, -6.02f - 2.7f, 0.05f);
    // Voice no longer heard for 10 refreshes: no verdict on the level.
    for (int i = 0; i < 200; ++i)
        EXPECT_FALSE(ids(tracker.refresh(r)).contains("too-quiet"));
}

TEST(DiagnosticTracker, FactsComeFromTheReadings)
{
    DiagnosticTracker tracker(0, 0);
    auto r = running();
    r.inputRunning = false;
    // A non-empty error raises "format" alongside "input-closed". A monitor device named the same
    // as the cable device raises "loop", and a load of 3.0 raises "cpu".
    r.inputError = "Abtastrate nicht unterstützt";
    r.monitoring = true;
    r.monitorDevice = "CABLE Input";
    r.cableDevice = "CABLE Input";
    r.cpuLoad = 3.0f;
    EXPECT_EQ(ids(tracker.refresh(r)), juce::StringArray({"input-closed", "format", "loop", "cpu"}));
    // The load reaches the facts clamped to 1.0.
    EXPECT_EQ(tracker.lastInput().cpuLoad, 1.0f);

    r = running();
    // Installed and running but not routing means "cable-idle"; a silent input means
    // "digital-silence"; a floor of -50 against a calibration of -60 means "recalibrate".
    r.cableRouting = false;
    r.inputSilent = true;
    r.calibrationNoiseFloor = -60.0f;
    r.inputNoiseFloorDb = -50.0f;
    EXPECT_EQ(ids(tracker.refresh(r)), juce::StringArray({"cable-idle", "digital-silence", "recalibrate"}));
}

// The room's floor is judged before noise suppression, as the calibration measured it: with the
// network at its usual level the floor after suppression says nothing about the room.
TEST(DiagnosticTracker, ARoomTenDecibelsLouderThanAtCalibrationIsNoticedWithTheNetworkOn)
{
    // The engine's input callback hears a minute of -50 dBFS noise through the standard chain
    // (the network at level 2); the health check reads it through readDiagnostics, as the
    // dashboard does.
    test::TempFolder root;
    AudioEngine engine;
    AppState state(engine, AppPaths::under(root.file()));
    CalibrationReport calibrated;
    calibrated.valid = true;
    calibrated.params = standardParams();
    calibrated.noiseFloorDb = -60.0f;  // the room at the calibration
    state.applyCalibration(calibrated);
    engine.runDemoFeed(0.01);  // the demo input is open; from here on the test feeds it

    // A fixed seed makes the noise, and so the measured floor, the same on every run.
    std::minstd_rand random(3);
    // A standard deviation of 10^(-50/20), about 0.00316, gives noise whose RMS level is -50 dBFS.
    std::normal_distribution<float> gaussian(0.0f, std::pow(10.0f, -50.0f / 20.0f));
    std::vector<float> block(480), silence(480);
    const float* in[] = {block.data()};
    float* out[] = {silence.data()};
    // 6000 blocks of 480 samples, 100 blocks per second for the minute named above.
    for (int i = 0; i < 100 * 60; ++i)
    {
        for (auto& x : block)
            x = gaussian(random);
        engine.inputCallbackForTests().audioDeviceIOCallbackWithContext(in, 1, out, 1, 480, {});
    }

    const auto readings = readDiagnostics(state, engine.getStatus(), 0.0f);
    EXPECT_NEAR(readings.inputNoiseFloorDb, -50.0f, 3.0f);               // the room before the suppression
    EXPECT_LT(engine.meters().noiseFloorDb.load(), -60.0f);              // what the suppressed signal says
    EXPECT_FLOAT_EQ(readings.calibrationNoiseFloor, -60.0f);
    DiagnosticTracker tracker(0, 0);
    // The room measures 10 dB above the calibrated -60, beyond the 8 dB margin the rule table
    // pins.
    EXPECT_TRUE(ids(tracker.refresh(readings)).contains("recalibrate"));
}

}  // namespace
}  // namespace vrn
