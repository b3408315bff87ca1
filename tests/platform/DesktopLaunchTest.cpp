// Desktop programs started without a shell: a stand-in xdg-open first on PATH writes down the
// arguments it got; a name with quotes, blanks and "$(…)" arrives as one argument and runs
// nothing, and no child is left behind as a zombie.

#include "platform/DesktopLaunch.h"

#include "tests/support/LiveStack.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace vrn
{
namespace
{

// The process's children that have ended but were not reaped.
int zombieChildren()
{
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator(juce::File("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile("stat").loadFileAsString();
        // pid (comm) state ppid ...: the fields after the last ")".
        const auto fields = juce::StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false), " ", {});
        if (fields.size() > 2 && fields[0] == "Z" && fields[1].getIntValue() == getpid())
            ++count;
    }
    return count;
}

class DesktopLaunch : public testing::Test
{
protected:
    DesktopLaunch()
    {
        const auto stub = bin / "xdg-open";
        bin.file().createDirectory();
        stub.replaceWithText("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + (bin / "argv.txt").getFullPathName() + ".part\"\n"
                             "mv \"" + (bin / "argv.txt").getFullPathName() + ".part\" \"" + (bin / "argv.txt").getFullPathName() + "\"\n",
                             false, false, "\n");
        stub.setExecutePermission(true);
        oldPath = std::getenv("PATH");
        setenv("PATH", (bin.file().getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }
    ~DesktopLaunch() override { setenv("PATH", oldPath.toRawUTF8(), 1); }

    test::TempFolder bin;
    juce::String oldPath;
};

TEST_F(DesktopLaunch, ANameWithShellCharactersIsOneArgumentAndRunsNothing)
{
    const auto marker = bin / "INJECTED";
    const auto folder = bin / ("Aufnahmen $(touch " + marker.getFullPathName() + ") \"x\" `id` ;ls");
    EXPECT_TRUE(openWithDesktop(folder.getFullPathName()));
    const auto written = bin / "argv.txt";
    ASSERT_TRUE(test::waitUntil([&] { return written.existsAsFile(); }, 10000));
    juce::StringArray lines;
    written.readLines(lines);
    lines.removeEmptyStrings();
    EXPECT_EQ(lines, juce::StringArray(folder.getFullPathName()));
    EXPECT_FALSE(marker.exists());
    EXPECT_TRUE(test::waitUntil([] { return zombieChildren() == 0; }, 5000));
}

TEST_F(DesktopLaunch, AProgramThatIsNotInstalledIsReportedNotStarted)
{
    EXPECT_FALSE(launchDetached({"varanel-no-such-program"}));
    EXPECT_FALSE(launchDetached({}));
    EXPECT_FALSE(openWithDesktop({}));
    EXPECT_TRUE(isProgramInstalled("xdg-open"));
    EXPECT_FALSE(isProgramInstalled("varanel-no-such-program"));
    setenv("PATH", bin.file().getFullPathName().toRawUTF8(), 1);  // no pavucontrol here
    EXPECT_FALSE(soundSettingsInstalled());
    EXPECT_FALSE(openSoundSettings());
}

}  // namespace
}  // namespace vrn
