// The program on a real X display (Xvfb) with a window manager and, where a test needs it,
// trayer's XEmbed tray: its window, the tray icon and menu, a second start, quitting as the
// desktop asks, autostart, the log and screenshot mode. Pictures of the window are kept in the
// build folder's desktop-shots/ for a person to look at.

#include "tests/support/DesktopSession.h"
#include "tests/support/ShotsFolder.h"
#include "tests/support/TrayHost.h"

#include <gtest/gtest.h>

#include <csignal>

namespace vrn::test
{
namespace
{

// The hint box's title, as a pattern (the search runs in the C locale).
const juce::String hintTitle = "Varanel Pro l.*uft weiter";

const juce::File shots = test::shotsFolder("desktop-shots");

class Desktop : public testing::Test
{
protected:
    // A private desktop; a second try on another display when the first does not come up.
    // False (the test is skipped) when neither does.
    bool open(DesktopSession::Options options = {})
    {
        juce::String error;
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            session = std::make_unique<DesktopSession>(options);
            if ((error = session->start()).isEmpty())
                return true;
        }
        ADD_FAILURE() << "no private desktop: " << error;
        return false;
    }

    // Starts the program and waits for its main window; empty when it never came.
    juce::String startWithWindow(Process& program, const std::vector<std::string>& arguments = {})
    {
        program = session->startProgram(arguments);
        juce::String id;
        if (waitUntil([&] { return (id = session->viewableWindow("Varanel Pro")).isNotEmpty(); }, 30000))
            juce::Thread::sleep(1000);  // the window manager's first moves and focus have settled
        return id;
    }

    bool muteStored() const
    {
        return session->setting("state").contains("\"input.mute\": 1");
    }

    // Opens the tray menu with a right click and gives it the keyboard; false when it never came.
    bool openTrayMenu(const juce::String& icon, pid_t program) const
    {
        // A click that reached the icon before the program listened to it opens nothing (seen
        // on a loaded machine with the sanitizer build): click again.
        juce::String menu;
        for (int click = 0; click < 3 && menu.isEmpty(); ++click)
        {
            session->xdotool({"mousemove", "--window", icon, "0", "0", "click", "3"});
            waitUntil([&] {
                for (const auto& id : session->searchWindows({"--onlyvisible", "--pid", juce::String(program)}))
                    if (id != icon && session->windowGeometry(id).getWidth() > 50)
                        menu = id;
                return menu.isNotEmpty();
            }, 8000);
        }
        if (menu.isNotEmpty())
            session->xdotool({"windowfocus", "--sync", menu});
        return menu.isNotEmpty();
    }

    // The header's mute button is lit (red): the program has taken the edit.
    bool muteButtonLit(const juce::String& id) const
    {
        const auto png = session->configFolder().getSiblingFile("mute-check.png");
        if (!session->capture(id, png))
            return false;
        const auto picture = juce::ImageFileFormat::loadFrom(png);
        if (!picture.isValid())
            return false;
        const auto pixel = picture.getPixelAt(picture.getWidth() - 66, 20);
        return pixel.getRed() > 180 && pixel.getGreen() < 120;
    }

    // A click on the header's mute button, and the program shows it took it. A click that
    // arrived before the window listened (seen in the sanitizer build on a loaded machine) is
    // made again; each look waits long enough for a slow program to show a click it took.
    void muteWithTheMouse(const juce::String& id) const
    {
        const auto width = session->windowGeometry(id).getWidth();
        bool lit = false;
        for (int click = 0; click < 3 && !lit; ++click)
        {
            session->xdotool({"mousemove", "--window", id, juce::String(width - 66), "28", "click", "1"});
            lit = waitUntil([&] { return muteButtonLit(id); }, 8000);
        }
        ASSERT_TRUE(lit);
    }

    // The program's main window is there, minimised.
    bool iconicWindow() const
    {
        for (const auto& window : session->searchWindows({"--name", "^Varanel Pro$"}))
            if (session->windowState(window) == "Iconic")
                return true;
        return false;
    }

    juce::String lastLogLine() const
    {
        juce::StringArray lines;
        session->logFile().readLines(lines);
        lines.removeEmptyStrings();
        return lines.isEmpty() ? juce::String() : lines[lines.size() - 1].trim();
    }

    std::unique_ptr<DesktopSession> session;
};

TEST_F(Desktop, StartsWithItsWindowAndASecondStartRaisesItAndEnds)
{
    if (!open())
        return;
    Process program;
    const auto id = startWithWindow(program);
    ASSERT_TRUE(id.isNotEmpty()) << "no window";
    shots.createDirectory();
    juce::Thread::sleep(1000);  // drawn
    EXPECT_TRUE(session->capture(id, shots.getChildFile("window-de-light.png")));
    EXPECT_EQ(session->windowGeometry(id).getWidth(), 1320);
    EXPECT_EQ(session->windowGeometry(id).getHeight(), 860);

    // First start: autostart switched on once, with this very program.
    ASSERT_TRUE(waitUntil([&] { return session->autostartEntry().existsAsFile(); }, 10000));
    EXPECT_TRUE(session->autostartEntry().loadFileAsString().contains(juce::String("Exec=\"") + VARANEL_PRO_PATH + "\" --minimized"));

    session->xdotool({"windowminimize", "--sync", id});
    ASSERT_TRUE(waitUntil([&] { return session->windowState(id) == "Iconic"; }, 10000));
    auto second = session->startProgram();
    ASSERT_TRUE(second.finishedWithin(15000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return session->viewableWindow("Varanel Pro").isNotEmpty(); }, 10000));

    // The second start wrote nothing into the first one's log.
    juce::StringArray lines;
    session->logFile().readLines(lines);
    EXPECT_EQ(lines.joinIntoString("\n").indexOf("Start: "), lines.joinIntoString("\n").lastIndexOf("Start: "));
    EXPECT_FALSE(program.hasExited());
}

TEST_F(Desktop, ClosingGoesToTheTrayWithTheHintOnceAndTheIconBringsItBack)
{
    if (!open({true, true}))
        return;
    Process program;
    const auto id = startWithWindow(program);
    ASSERT_TRUE(id.isNotEmpty());
    juce::String icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = session->dockedTrayIcon(program.id())).isNotEmpty(); }, 60000)) << "icon not docked";

    runCommand({"wmctrl", "-i", "-c", id});
    ASSERT_TRUE(waitUntil([&] { return session->viewableWindow("Varanel Pro").isEmpty(); }, 10000));
    juce::String hint;
    const bool hintShown = waitUntil([&] { return (hint = session->viewableWindow(hintTitle)).isNotEmpty(); }, 10000);
    if (!hintShown)
        session->capture("root", shots.getChildFile("tray-hint-missing.png"));
    ASSERT_TRUE(hintShown);
    session->capture(hint, shots.getChildFile("tray-hint-de.png"));
    session->xdotool({"windowactivate", "--sync", hint});
    session->xdotool({"key", "Return"});
    ASSERT_TRUE(waitUntil([&] { return session->viewableWindow(hintTitle).isEmpty(); }, 10000));
    EXPECT_TRUE(waitUntil([&] { return session->setting("trayHintShown") == "1"; }, 10000));

    // A left click on the icon opens a new window; a second close is silent.
    session->xdotool({"mousemove", "--window", icon, "0", "0", "click", "1"});
    juce::String reopened;
    ASSERT_TRUE(waitUntil([&] { return (reopened = session->viewableWindow("Varanel Pro")).isNotEmpty(); }, 10000));
    runCommand({"wmctrl", "-i", "-c", reopened});
    ASSERT_TRUE(waitUntil([&] { return session->viewableWindow("Varanel Pro").isEmpty(); }, 10000));
    juce::Thread::sleep(1500);
    EXPECT_TRUE(session->viewableWindow(hintTitle).isEmpty());
    EXPECT_FALSE(program.hasExited());
}

TEST_F(Desktop, ARestartedTrayGetsTheIconAgain)
{
    if (!open({true, true}))
        return;
    Process program = session->startProgram({"--minimized"});
    ASSERT_TRUE(waitUntil([&] { return session->dockedTrayIcon(program.id()).isNotEmpty(); }, 60000));
    session->stopTray();
    session->startTray();
    EXPECT_TRUE(waitUntil([&] { return session->dockedTrayIcon(program.id()).isNotEmpty(); }, 60000));
}

TEST_F(Desktop, ATrayThatGoesAwayBringsTheHiddenWindowBackMinimised)
{
    if (!open({true, true}))
        return;
    Process program = session->startProgram({"--minimized"});
    ASSERT_TRUE(waitUntil([&] { return session->dockedTrayIcon(program.id()).isNotEmpty(); }, 60000));
    juce::Thread::sleep(3500);  // past the moment a tray-less start would show its window
    ASSERT_TRUE(session->viewableWindow("Varanel Pro").isEmpty() && !iconicWindow());  // in the tray only

    session->stopTray();
    EXPECT_TRUE(waitUntil([&] { return iconicWindow(); }, 10000));
    EXPECT_TRUE(session->logFile().loadFileAsString().contains("Infobereich: kein Symbol"));
}

TEST_F(Desktop, TheTrayMenuActsOnTheStateAndQuits)
{
    if (!open({true, true}))
        return;
    Process program;
    program = session->startProgram({"--minimized"});
    juce::String icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = session->dockedTrayIcon(program.id())).isNotEmpty(); }, 60000));
    juce::Thread::sleep(3500);  // past the moment a tray-less start would show its window
    EXPECT_TRUE(session->viewableWindow("Varanel Pro").isEmpty());  // tray only

    // Right click: the menu; the second entry that can be chosen is "Mikrofon stumm". Keys reach
    // the menu only once it has the X input focus, which a busy machine hands over late: a menu
    // that took no key is closed and opened again (the state shows whether it took them).
    bool muted = false;
    for (int attempt = 0; attempt < 3 && !muted; ++attempt)
    {
        ASSERT_TRUE(openTrayMenu(icon, program.id()));
        if (attempt == 0)
            session->capture("root", shots.getChildFile("tray-menu-de.png"));
        session->xdotool({"key", "Down", "Down", "Return"});
        muted = waitUntil([&] { return muteStored(); }, 10000);
        if (!muted)
            session->xdotool({"key", "Escape"});
    }
    EXPECT_TRUE(muted) << session->setting("state");

    // "Beenden", the last entry, ends the program.
    bool ended = false;
    for (int attempt = 0; attempt < 3 && !ended; ++attempt)
    {
        ASSERT_TRUE(openTrayMenu(icon, program.id()));
        session->xdotool({"key", "Up", "Return"});
        ended = program.finishedWithin(8000);
        if (!ended)
            session->xdotool({"key", "Escape"});
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(lastLogLine(), "Beenden");
}

TEST_F(Desktop, AQuitWhileTheTrayMenuIsOpenEndsCleanly)
{
    if (!open({true, true}))
        return;
    Process program = session->startProgram({"--minimized"});
    juce::String icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = session->dockedTrayIcon(program.id())).isNotEmpty(); }, 60000));
    ASSERT_TRUE(openTrayMenu(icon, program.id()));
    program.signal(SIGTERM);
    ASSERT_TRUE(program.finishedWithin(15000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(lastLogLine(), "Beenden");
}

TEST_F(Desktop, ADesktopsStatusNotifierTrayShowsTheIconAndItsMenuActs)
{
    if (!open())
        return;
    PrivateSessionBus bus;
    ASSERT_EQ(bus.start(), "");
    TrayHost tray;
    ASSERT_TRUE(tray.ready());
    Process program;
    const auto id = startWithWindow(program);
    ASSERT_TRUE(id.isNotEmpty());
    EXPECT_EQ(tray.next("registered")["id"].toString(), "varanel-pro");
    EXPECT_EQ(tray.ask("tooltip", "tooltip")["tooltip"].toString(), juce::String::fromUTF8("Varanel Pro – Verarbeitung aktiv"));

    // Closing hides the window to this tray, with the hint; the tray's activation brings it back.
    runCommand({"wmctrl", "-i", "-c", id});
    ASSERT_TRUE(waitUntil([&] { return session->viewableWindow("Varanel Pro").isEmpty(); }, 10000));
    juce::String hint;
    ASSERT_TRUE(waitUntil([&] { return (hint = session->viewableWindow(hintTitle)).isNotEmpty(); }, 10000));
    session->xdotool({"windowactivate", "--sync", hint});
    session->xdotool({"key", "Return"});
    tray.ask("activate", "activated");
    EXPECT_TRUE(waitUntil([&] { return session->viewableWindow("Varanel Pro").isNotEmpty(); }, 10000));

    // The desktop's menu: "Mikrofon stumm" switches the microphone off, "Beenden" quits.
    tray.ask("abouttoshow", "abouttoshow");
    const auto layout = tray.ask("layout", "layout")["layout"];
    const int mute = test::idOf(layout, "Mikrofon stumm");
    const int quit = test::idOf(layout, "Beenden");
    ASSERT_GT(mute, 0) << juce::JSON::toString(layout);
    ASSERT_GT(quit, 0);
    tray.ask("click " + juce::String(mute), "clicked");
    EXPECT_TRUE(waitUntil([&] { return muteStored(); }, 15000)) << session->setting("state");
    tray.ask("abouttoshow", "abouttoshow");
    EXPECT_EQ(static_cast<int>(test::entry(tray.ask("layout", "layout")["layout"], "Mikrofon stumm")["props"]["toggle-state"]), 1);

    // "Mithören" with nothing to hear it on stays off and says why, as the dashboard's button.
    tray.ask("click " + juce::String(test::idOf(tray.ask("layout", "layout")["layout"], juce::String::fromUTF8("Mithören"))), "clicked");
    juce::String warning;
    EXPECT_TRUE(waitUntil([&] { return (warning = session->viewableWindow("Mith.*ren")).isNotEmpty(); }, 10000))
        << "no word on why monitoring stays off";
    tray.ask("abouttoshow", "abouttoshow");
    EXPECT_EQ(static_cast<int>(test::entry(tray.ask("layout", "layout")["layout"], juce::String::fromUTF8("Mithören"))["props"]["toggle-state"]), 0);
    if (warning.isNotEmpty())
    {
        session->xdotool({"windowactivate", "--sync", warning});
        session->xdotool({"key", "Return"});
    }

    // English from the settings page: the window is built anew, and the tray's tooltip follows.
    const auto window = session->viewableWindow("^Varanel Pro$");
    ASSERT_TRUE(window.isNotEmpty());
    session->xdotool({"mousemove", "--window", window, "100", "357", "click", "1"});  // "Einstellungen" in the simple mode
    juce::Thread::sleep(500);
    session->xdotool({"mousemove", "--window", window, "900", "133", "click", "1"});  // the language box
    juce::Thread::sleep(500);
    session->xdotool({"key", "Down", "Return"});
    EXPECT_TRUE(waitUntil([&] { return session->setting("language") == "en"; }, 10000)) << "the language box was not reached";
    EXPECT_TRUE(waitUntil([&] { return tray.ask("tooltip", "tooltip")["tooltip"].toString() == juce::String::fromUTF8("Varanel Pro – processing active"); },
                          10000));
    tray.ask("abouttoshow", "abouttoshow");
    tray.ask("click " + juce::String(test::idOf(tray.ask("layout", "layout")["layout"], "Quit")), "clicked");
    ASSERT_TRUE(program.finishedWithin(15000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(lastLogLine(), "Beenden");
}

TEST_F(Desktop, WithoutATrayClosingMinimisesAndShowsNoHint)
{
    if (!open())
        return;
    Process program;
    const auto id = startWithWindow(program);
    ASSERT_TRUE(id.isNotEmpty());
    runCommand({"wmctrl", "-i", "-c", id});
    EXPECT_TRUE(waitUntil([&] { return session->windowState(id) == "Iconic"; }, 10000));
    juce::Thread::sleep(1000);
    EXPECT_TRUE(session->viewableWindow(hintTitle).isEmpty());
    EXPECT_FALSE(program.hasExited());
    EXPECT_NE(session->setting("trayHintShown"), "1");
}

TEST_F(Desktop, AMinimisedStartWithoutATrayShowsTheWindowMinimised)
{
    if (!open())
        return;
    Process program = session->startProgram({"--minimized"});
    EXPECT_TRUE(waitUntil([&] { return iconicWindow(); }, 20000));
}

TEST_F(Desktop, TheWindowKeepsItsSizeLimitsAgainstOutsideResizes)
{
    if (!open())
        return;
    Process program;
    const auto id = startWithWindow(program);
    ASSERT_TRUE(id.isNotEmpty());
    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };
    for (const auto& c : {Case{500, 400, 1020, 680}, Case{5000, 3500, 4000, 3000}, Case{1100, 700, 1100, 700}})
    {
        session->xdotool({"windowsize", id, juce::String(c.width), juce::String(c.height)});
        EXPECT_TRUE(waitUntil([&] {
            const auto g = session->windowGeometry(id);
            return g.getWidth() == c.expectedWidth && g.getHeight() == c.expectedHeight;
        }, 10000)) << c.width << " x " << c.height << " gave " << session->windowGeometry(id).toString();
    }
}

TEST_F(Desktop, TheWindowTakesTheKeyboardAtOnceShowsItsIconAndComesBackAtItsSize)
{
    if (!open())
        return;
    Process program;
    auto id = startWithWindow(program);
    ASSERT_TRUE(id.isNotEmpty());

    // No click first: the keys reach the window from the start.
    session->xdotool({"key", "--clearmodifiers", "ctrl+m"});
    EXPECT_TRUE(waitUntil([&] { return muteButtonLit(id); }, 10000)) << "Ctrl+M did nothing before a click";

    // The window carries the program's icon (for the task bar and the window switcher).
    const auto icon = runCommand({"xprop", "-id", id, "_NET_WM_ICON"});
    EXPECT_TRUE(icon.contains("64 x 64")) << icon;
    // The autostart entry's German comment is UTF-8 once, not twice.
    EXPECT_TRUE(session->autostartEntry().loadFileAsString().contains(juce::String::fromUTF8("Comment[de]=Sprachprozessor für das virtuelle Mikrofon")));

    // A size the user chose comes back exactly, start after start.
    session->xdotool({"windowsize", id, "1234", "777"});
    ASSERT_TRUE(waitUntil([&] { return session->windowGeometry(id).getWidth() == 1234; }, 10000));
    for (int restart = 0; restart < 2; ++restart)
    {
        program.signal(SIGTERM);
        ASSERT_TRUE(program.finishedWithin(15000));
        id = startWithWindow(program);
        ASSERT_TRUE(id.isNotEmpty());
        EXPECT_EQ(session->windowGeometry(id).getWidth(), 1234) << "restart " << restart;
        EXPECT_EQ(session->windowGeometry(id).getHeight(), 777) << "restart " << restart;
    }
}

TEST_F(Desktop, ADamagedSettingsFileIsToldOnce)
{
    if (!open())
        return;
    session->dataFolder().createDirectory();
    session->settingsFile().replaceWithText("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"uiMode\"");  // cut short
    const juce::String noticeTitle = "Einstellungen zur.*ckgesetzt";
    Process program;
    ASSERT_TRUE(startWithWindow(program).isNotEmpty());
    EXPECT_TRUE(waitUntil([&] { return !session->searchWindows({"--onlyvisible", "--name", noticeTitle}).isEmpty(); }, 10000))
        << "the damaged settings were not told";
    program.signal(SIGTERM);
    ASSERT_TRUE(program.finishedWithin(15000));
    ASSERT_TRUE(startWithWindow(program).isNotEmpty());
    juce::Thread::sleep(2000);
    EXPECT_TRUE(session->searchWindows({"--onlyvisible", "--name", noticeTitle}).isEmpty()) << "told again at the next start";
    program.signal(SIGTERM);
    ASSERT_TRUE(program.finishedWithin(15000));

    // Started to the tray (there is none here) with a damaged file: told, and the window is
    // still brought within reach.
    session->settingsFile().replaceWithText("<?xml version=\"1.0\"?><PROPERTIES><VALUE");
    program = session->startProgram({"--minimized"});
    EXPECT_TRUE(waitUntil([&] { return !session->searchWindows({"--onlyvisible", "--name", noticeTitle}).isEmpty(); }, 10000));
    EXPECT_TRUE(waitUntil([&] { return iconicWindow(); }, 15000)) << "the window stayed out of reach";
}

TEST_F(Desktop, QuittingAsTheDesktopAsksSavesTheLastEdit)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
    {
        SCOPED_TRACE(signal);
        if (!open())
            return;
        Process program;
        const auto id = startWithWindow(program);
        ASSERT_TRUE(id.isNotEmpty());
        muteWithTheMouse(id);
        program.signal(signal);  // long before the settings' own save
        ASSERT_TRUE(program.finishedWithin(15000));
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(lastLogLine(), "Beenden");
        EXPECT_TRUE(muteStored()) << session->setting("state");
        session.reset();
    }
}

TEST_F(Desktop, LosingTheDisplaySavesTheLastEdit)
{
    if (!open())
        return;
    Process program;
    const auto id = startWithWindow(program);
    ASSERT_TRUE(id.isNotEmpty());
    muteWithTheMouse(id);
    session->stopDisplay();
    ASSERT_TRUE(program.finishedWithin(15000));
    EXPECT_TRUE(muteStored()) << session->setting("state");
    EXPECT_EQ(lastLogLine(), "Beenden");
}

TEST_F(Desktop, AutostartSwitchedOffStaysOff)
{
    if (!open())
        return;
    {
        Process first;
        ASSERT_TRUE(startWithWindow(first).isNotEmpty());
        ASSERT_TRUE(waitUntil([&] { return session->autostartEntry().existsAsFile(); }, 10000));
        first.stop(SIGTERM);
    }
    EXPECT_EQ(session->setting("autostartDefaultApplied"), "1");
    ASSERT_TRUE(session->autostartEntry().deleteFile());  // the user switched it off
    Process second;
    ASSERT_TRUE(startWithWindow(second).isNotEmpty());
    juce::Thread::sleep(1000);
    EXPECT_FALSE(session->autostartEntry().exists());
}

TEST_F(Desktop, ALongLogIsCutAtALineBoundaryBeforeTheStart)
{
    if (!open())
        return;
    session->dataFolder().createDirectory();
    std::string text;
    for (int i = 0; text.size() < 2 * 1024 * 1024; ++i)
        text += "line " + std::to_string(i) + " of an old log with some words in it\r\n";
    ASSERT_TRUE(session->logFile().replaceWithData(text.data(), text.size()));
    Process program;
    ASSERT_TRUE(startWithWindow(program).isNotEmpty());
    program.stop(SIGTERM);
    const auto log = session->logFile().loadFileAsString();
    EXPECT_LE(session->logFile().getSize(), 512 * 1024 + 1024);
    EXPECT_TRUE(log.trimStart().startsWith("line ")) << log.substring(0, 80);  // a whole line
    EXPECT_TRUE(log.contains("Varanel Pro 1.1.2"));
    EXPECT_TRUE(log.contains("Start: "));
}

TEST_F(Desktop, ScreenshotModeWritesEveryPageInEnglishWithoutADisplayAndLeavesTheMode)
{
    if (!open())
        return;
    session->writeSettings({{"uiMode", "1"}});
    ::unsetenv("DISPLAY");
    const auto folder = session->configFolder().getParentDirectory().getChildFile("my shots");
    auto program = session->startProgram({"--screenshots=" + folder.getFullPathName().toStdString(), "--lang=en", "--theme=dark"});
    ASSERT_TRUE(program.finishedWithin(60000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "*.png").size(), 12);
    EXPECT_EQ(session->setting("uiMode"), "1");
    EXPECT_EQ(session->setting("theme"), "dark");
    EXPECT_FALSE(session->autostartEntry().exists());  // no tray, no autostart, no window
    const auto picture = juce::ImageFileFormat::loadFrom(folder.getChildFile("dashboard.png"));
    EXPECT_EQ(picture.getWidth(), 2640);
    EXPECT_EQ(picture.getHeight(), 1720);

    // A folder that cannot be made: a failure, with its log line.
    const auto blocker = session->configFolder().getChildFile("a-file");
    ASSERT_TRUE(blocker.replaceWithText("x"));
    auto failing = session->startProgram({"--screenshots=" + blocker.getChildFile("shots").getFullPathName().toStdString()});
    ASSERT_TRUE(failing.finishedWithin(60000));
    EXPECT_NE(failing.exitCode(), 0);
    EXPECT_TRUE(session->logFile().loadFileAsString().contains("Screenshot fehlgeschlagen: " + blocker.getChildFile("shots").getFullPathName()));
    EXPECT_EQ(session->setting("uiMode"), "1");
}

}  // namespace
}  // namespace vrn::test
