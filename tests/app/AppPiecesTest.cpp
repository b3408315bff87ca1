// The application's pieces that need no display: the command line, the start-up language, the
// autostart entry and the single-instance lock with its hand-over.

#include "app/Autostart.h"
#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "app/SystemLanguage.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <map>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vrn
{
namespace
{

// Each line is parsed by CommandLine and its screenshot folder resolved against work: "shots"
// becomes /home/u/work/shots and "../shots" becomes /home/u/shots. An empty value, a pair of empty
// quotes, or no such option at all gives no folder. Quotes are removed both when they enclose the
// whole argument and when they enclose only the value.
TEST(CommandLineTest, ScreenshotFolderLosesQuotesAndIsTakenFromTheWorkingFolder)
{
    const juce::File work("/home/u/work");
    struct Case
    {
        const char* line;
        const char* folder;  // empty: none
    };
    const Case cases[] = {
        {"--screenshots=/tmp/shots", "/tmp/shots"},
        {"--screenshots=/tmp/shots --lang=en", "/tmp/shots"},
        {"--theme=dark --screenshots=/tmp/shots --lang=en", "/tmp/shots"},
        // The framework quotes an argument with a blank in it.
        {"\"--screenshots=/tmp/my shots\" --lang=en", "/tmp/my shots"},
        {"--screenshots=\"/tmp/my shots\" --lang=en", "/tmp/my shots"},
        {"--screenshots=shots", "/home/u/work/shots"},
        {"--screenshots=../shots --theme=dark", "/home/u/shots"},
        {"--screenshots=", ""},
        {"--screenshots=\"\" --lang=en", ""},
        {"--minimized", ""},
    };
    for (const auto& c : cases)
    {
        // The cases run in one loop, so the trace puts the failing command line into the failure
        // message.
        SCOPED_TRACE(c.line);
        const auto folder = CommandLine{c.line}.screenshotFolder(work);
        // value_or gives an empty File when there is no folder, so a case that expected one fails
        // its comparison instead of throwing on the empty optional.
        if (juce::String(c.folder).isEmpty())
            EXPECT_FALSE(folder.has_value());
        else
            EXPECT_EQ(folder.value_or(juce::File()).getFullPathName(), c.folder);
    }
}

// Each flag must be matched as a whole option wherever it stands: "--update-failed" does not set
// updated, "--updated" does not set updateFailed, and "--theme=dark" is still found after two
// other options.
TEST(CommandLineTest, OptionsAreFoundAnywhereAndNeverTakenForEachOther)
{
    const CommandLine updated{"--minimized --updated"};
    EXPECT_TRUE(updated.minimized());
    EXPECT_TRUE(updated.updated());
    EXPECT_FALSE(updated.updateFailed());
    const CommandLine failed{"--update-failed"};
    EXPECT_FALSE(failed.updated());
    EXPECT_TRUE(failed.updateFailed());
    EXPECT_FALSE(CommandLine{"--screenshots=x"}.english());
    EXPECT_TRUE(CommandLine{"--lang=en --screenshots=x --theme=dark"}.darkTheme());
}

// systemLanguage gets a lookup function instead of the real environment. LC_ALL outranks
// LC_MESSAGES, which outranks LANG. Case matters not: "DE_ch" still gives "de". A language other
// than German, such as fr_FR, falls back to "en".
TEST(SystemLanguageTest, TheLocaleTheUserChoseDecides)
{
    using Env = std::map<std::string, juce::String>;
    struct Case
    {
        Env env;
        const char* language;
    };
    const Case cases[] = {
        {{}, "en"},
        {{{"LANG", "de_DE.UTF-8"}}, "de"},
        {{{"LANG", "de_AT@euro"}}, "de"},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, "de"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "en_GB.UTF-8"}}, "en"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", ""}}, "de"},  // an empty variable counts as unset
        {{{"LANGUAGE", "de:en"}, {"LANG", "en_US.UTF-8"}}, "de"},
        {{{"LANGUAGE", "de"}, {"LANG", "C"}}, "en"},  // LANGUAGE counts only with a real locale
        {{{"LANGUAGE", "de"}, {"LANG", "C.UTF-8"}}, "en"},
        {{{"LANG", "DE_ch.UTF-8"}}, "de"},
        {{{"LANG", "fr_FR.UTF-8"}}, "en"},
    };
    for (const auto& c : cases)
    {
        // A name missing from the case's map reads as an empty String, the same as a variable that
        // is set but empty.
        const auto language = systemLanguage([&c](const char* name) {
            const auto found = c.env.find(name);
            return found != c.env.end() ? found->second : juce::String();
        });
        // count() guards at(), which would throw for a case without LANG.
        EXPECT_EQ(language, c.language) << "LANG=" << (c.env.count("LANG") ? c.env.at("LANG") : "");
    }
}

// execValue quotes the path and doubles '%'. In the entry, each $, backquote and double quote gets
// two backslashes in front, and a backslash becomes four. The expected values are C++ literals, so
// each "\\\\" in them stands for two backslashes in the file.
TEST(AutostartTest, TheEntryRunsExactlyThisProgramMinimisedAndValidates)
{
    test::TempFolder folder;
    struct Case
    {
        juce::String path;
        const char* exec;
    };
    const Case cases[] = {
        {"/opt/varanel/varanel-pro", "\"/opt/varanel/varanel-pro\" --minimized"},
        {"/home/a b/bin/varanel-pro", "\"/home/a b/bin/varanel-pro\" --minimized"},
        {"/home/u/100%/vp", "\"/home/u/100%%/vp\" --minimized"},
        {"/home/u/$HOME/`x`/vp", "\"/home/u/\\\\$HOME/\\\\`x\\\\`/vp\" --minimized"},
        {"/home/u/\"q\"/back\\slash", "\"/home/u/\\\\\"q\\\\\"/back\\\\\\\\slash\" --minimized"},
    };
    // Validation runs only where desktop-file-validate is installed; exit code 0 means the entry
    // passed.
    const auto validator = juce::File("/usr/bin/desktop-file-validate");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(autostart::execValue(juce::File(c.path)), c.exec);
        const auto entry = folder / "autostart" / "varanel-pro.desktop";
        ASSERT_TRUE(autostart::setEnabled(true, juce::File(c.path), entry));
        EXPECT_TRUE(autostart::isEnabled(entry));
        // Desktop entries are written with line feeds only, the crlf = false case of
        // writeTextFileAtomically.
        EXPECT_FALSE(entry.loadFileAsString().contains("\r"));
        if (validator.existsAsFile())
        {
            juce::ChildProcess validate;
            ASSERT_TRUE(validate.start(juce::StringArray{validator.getFullPathName(), entry.getFullPathName()}));
            const auto output = validate.readAllProcessOutput();
            EXPECT_EQ(validate.getExitCode(), 0u) << output;
        }
    }
}

// Switching off deletes the entry, and switching off again while it is absent still reports
// success. The loop then checks the two ways a desktop marks an entry off.
TEST(AutostartTest, SwitchedOffByUsOrByTheDesktopCountsAsOff)
{
    test::TempFolder folder;
    const auto entry = folder / "autostart" / "varanel-pro.desktop";
    EXPECT_FALSE(autostart::isEnabled(entry));
    ASSERT_TRUE(autostart::setEnabled(true, juce::File("/usr/bin/varanel-pro"), entry));
    EXPECT_TRUE(autostart::isEnabled(entry));
    ASSERT_TRUE(autostart::setEnabled(false, {}, entry));
    EXPECT_FALSE(entry.exists());
    EXPECT_TRUE(autostart::setEnabled(false, {}, entry));  // already off

    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"})
    {
        ASSERT_TRUE(autostart::setEnabled(true, juce::File("/usr/bin/varanel-pro"), entry));
        // The entry's own "enabled=true" line is removed so that the appended line is the only one
        // for its key.
        const auto text = entry.loadFileAsString().replace("X-GNOME-Autostart-enabled=true\n", "");
        ASSERT_TRUE(entry.replaceWithText(text + line + "\n"));
        EXPECT_FALSE(autostart::isEnabled(entry)) << line;
    }
    // A path with a line break cannot be written into an entry.
    EXPECT_FALSE(autostart::setEnabled(true, juce::File("/tmp/a\nb"), entry));
}

// ---------------------------------------------------------------------------------------------

bool pumpUntil(const std::function<bool()>& condition, int milliseconds = 5000)
{
    // The deadline comes from the millisecond counter. Each wait runs the message loop for 10 ms,
    // so callbacks posted to the message thread, such as listen's, are delivered while waiting.
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

// The folder is made private (0700) because SingleInstance refuses a folder others can enter. The
// MessageManager is created up front so that pumpUntil can dispatch.
class SingleInstanceTest : public testing::Test
{
protected:
    SingleInstanceTest()
    {
        ::chmod(folder.file().getFullPathName().toRawUTF8(), 0700);
        juce::MessageManager::getInstance();
    }
    test::TempFolder folder;
};

// Three second starts each hand their line to the first: "--updated", an empty line, and 20000
// two-byte "ä", which is about 40 KB that must arrive whole.
TEST_F(SingleInstanceTest, ASecondStartHandsItsCommandLineToTheFirst)
{
    SingleInstance first(folder.file());
    ASSERT_EQ(first.start("--minimized"), SingleInstance::Outcome::first);
    juce::StringArray received;
    first.listen([&](const juce::String& line) { received.add(line); });

    const auto longLine = "--x=" + juce::String::repeatedString(juce::String::fromUTF8("ä"), 20000);
    for (const auto& line : {juce::String("--updated"), juce::String(), longLine})
    {
        SingleInstance second(folder.file());
        EXPECT_EQ(second.start(line), SingleInstance::Outcome::handedOver);
    }
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 3; }));
    // The arrival order is not fixed, so the lines are sorted: the empty line comes first, and
    // "--updated" comes before "--x=" because 'u' sorts before 'x'.
    received.sort(false);
    EXPECT_EQ(received[0], "");
    EXPECT_EQ(received[1], "--updated");
    EXPECT_EQ(received[2], longLine);

    // The socket and the lock are the user's alone.
    struct stat info {};
    ASSERT_EQ(::stat((folder / "varanel-pro.socket").getFullPathName().toRawUTF8(), &info), 0);
    // Masking with 0077 keeps only the group and other permission bits, so zero means only the
    // owner has access.
    EXPECT_EQ(info.st_mode & 0077, 0u);
}

TEST_F(SingleInstanceTest, ACrashedFirstIsTakenOverAndItsSocketReplaced)
{
    // A child takes the lock, leaves a socket file, and is killed.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The pipe lets the child report whether it won the lock. pause() keeps the lock held until
    // SIGKILL.
    const pid_t child = ::fork();
    if (child == 0)
    {
        SingleInstance crashed(folder.file());
        const char ok = crashed.start("") == SingleInstance::Outcome::first ? 1 : 0;
        [[maybe_unused]] auto written = ::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    // The parent blocks until the child has written its one byte, so the lock is certainly taken
    // before the next start.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    {
        SingleInstance blocked(folder.file());
        // While the child lives, its lock holds: a start hands over (the kernel queues the line).
        EXPECT_EQ(blocked.start("--x"), SingleInstance::Outcome::handedOver);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The killed child left its socket file behind, so the next start has to replace a stale
    // socket.
    EXPECT_TRUE((folder / "varanel-pro.socket").exists());

    SingleInstance next(folder.file());
    // The new first instance must take over the lock and listen on a fresh socket, which the later
    // hand-over then proves.
    ASSERT_EQ(next.start(""), SingleInstance::Outcome::first);
    juce::String received;
    next.listen([&](const juce::String& line) { received = line; });
    SingleInstance later(folder.file());
    EXPECT_EQ(later.start("--hello"), SingleInstance::Outcome::handedOver);
    EXPECT_TRUE(pumpUntil([&] { return received == "--hello"; }));
}

// A folder with mode 0755 fails with an error naming it not private.
TEST_F(SingleInstanceTest, AFolderOthersCanEnterIsRefused)
{
    ::chmod(folder.file().getFullPathName().toRawUTF8(), 0755);
    SingleInstance instance(folder.file());
    EXPECT_EQ(instance.start(""), SingleInstance::Outcome::failed);
    EXPECT_TRUE(instance.error().contains("not private"));

    ::chmod(folder.file().getFullPathName().toRawUTF8(), 0700);
    const auto link = folder / "link";
    ASSERT_TRUE((folder / "real").createDirectory());
    ::chmod((folder / "real").getFullPathName().toRawUTF8(), 0700);
    ASSERT_EQ(::symlink((folder / "real").getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    // A symbolic link to a folder that is itself 0700 is still refused.
    SingleInstance throughLink(link);
    EXPECT_EQ(throughLink.start(""), SingleInstance::Outcome::failed);
}

}  // namespace
}  // namespace vrn
