// The running programs as the per-program switching sees them: real processes started under
// chosen names, a native one, one whose command line names a Windows program (as Wine and Proton
// run them), one with a long name, one whose file was deleted, and one of another user.

#include "platform/RunningProcesses.h"

#include "tests/support/LiveStack.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace vrn
{
namespace
{

TEST(RunningProcesses, ANameComesFromTheExecutableOrAWindowsCommandLine)
{
    struct Case
    {
        const char* argv0;
        const char* exe;
        const char* comm;
        const char* expected;
    };
    const Case cases[] = {
        {"/usr/bin/discord", "/opt/Discord/Discord", "Discord", "discord"},       // the executable's file name
        {"C:\\Games\\OBS64.exe", "/usr/bin/wine64-preloader", "obs64.exe", "obs64.exe"},  // a Windows program
        {"Z:/games/cs2.EXE", "/usr/bin/wine64-preloader", "cs2.exe", "cs2.exe"},
        {"/opt/Discord/Discord --type=renderer", "/opt/Discord/Discord", "Discord", "discord"},  // rewritten argv
        {"/tmp/x/steam", "/tmp/x/steam (deleted)", "steam", "steam"},
        {"/usr/bin/sleep", "", "Fortniteclient-", "fortniteclient-"},  // exe unreadable: comm, cut by the kernel
        {".exe", "/usr/bin/sleep", "sleep", "sleep"},                     // ".exe" alone names nothing
        {"Über.exe", "/x", "x", "Über.exe"},                             // only ASCII letters are lowered
    };
    for (const auto& c : cases)
        EXPECT_EQ(processName(juce::String::fromUTF8(c.argv0), c.exe, c.comm), juce::String::fromUTF8(c.expected)) << c.argv0;
}

class RunningPrograms : public testing::Test
{
protected:
    // A copy of sleep under the given file name, running for a minute.
    test::Process startAs(const juce::String& fileName)
    {
        const auto copy = folder / fileName;
        EXPECT_TRUE(juce::File("/bin/sleep").copyFileTo(copy));
        copy.setExecutePermission(true);
        return test::Process({copy.getFullPathName().toStdString(), "60"});
    }

    static bool lists(const juce::String& name, ProcessScan scan = {})
    {
        return getRunningProcesses(scan).contains(name);
    }

    test::TempFolder folder;
};

TEST_F(RunningPrograms, RealProcessesAreListedByTheirProgramsNamesOnceAndSorted)
{
    const juce::String longName = "fortniteclient-win64-shipping.exe";  // 33 characters; comm keeps 15
    auto discord = startAs("Discord.exe");
    auto discordAgain = startAs("Discord.exe");
    auto native = startAs("obs");
    auto game = startAs(longName);
    // Wine's loader runs the program; its command line names the Windows file.
    test::Process wine({"bash", "-c", "exec -a 'C:\\Program Files\\OBS\\obs64.exe' sleep 60"});
    auto deleted = startAs("steam");
    ASSERT_TRUE(test::waitUntil([&] { return lists("obs64.exe") && lists("discord.exe") && lists(longName) && lists("steam"); }, 10000));
    ASSERT_TRUE((folder / "steam").deleteFile());  // only once it runs: its file must be there to start
    const auto names = getRunningProcesses();
    EXPECT_EQ(std::count(names.begin(), names.end(), juce::String("discord.exe")), 1);  // twice running, once listed
    EXPECT_TRUE(names.contains("obs"));
    EXPECT_TRUE(names.contains("steam"));  // " (deleted)" is not part of its name
    EXPECT_FALSE(names.contains("fortniteclient-"));
    auto sorted = names;
    sorted.sort(false);
    EXPECT_EQ(names, sorted);
    for (const auto& name : names)
        EXPECT_EQ(name, name.toLowerCase()) << name;

    // This very program is left out when asked (unless another copy of it runs beside it, as
    // the test runner does with tests of one program in parallel).
    const auto executable = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    const auto self = executable.getFileName().toLowerCase();
    int copies = 0;
    for (const auto& entry : juce::RangedDirectoryIterator(juce::File("/proc"), false, "*", juce::File::findDirectories))
        copies += entry.getFile().getChildFile("exe").getLinkedTarget() == executable ? 1 : 0;
    EXPECT_TRUE(lists(self));
    if (copies == 1)
    {
        EXPECT_FALSE(lists(self, ProcessScan{false, true}));
    }

    discord.stop(9);
    discordAgain.stop(9);
    EXPECT_TRUE(test::waitUntil([] { return !lists("discord.exe"); }, 5000));
}

TEST_F(RunningPrograms, AnotherUsersProgramIsLeftOutOfTheUsersOwnList)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to start a process as another user";
    const auto copy = folder / "teamspeak";
    ASSERT_TRUE(juce::File("/bin/sleep").copyFileTo(copy));
    copy.setExecutePermission(true);
    folder.file().setExecutePermission(true);
    test::Process other({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", copy.getFullPathName().toStdString(), "60"});
    ASSERT_TRUE(test::waitUntil([] { return getRunningProcesses().contains("teamspeak"); }, 10000));
    EXPECT_FALSE(getRunningProcesses(ProcessScan{true, false}).contains("teamspeak"));
}

}  // namespace
}  // namespace vrn
