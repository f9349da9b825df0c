#include <string>

#include <gtest/gtest.h>

#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"

namespace
{
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(ShellInterface, UnsetEntriesAnswerTheirDefaultAndSayItOnce)
{
    // The quitting child is a fresh run of the program, not a fork: a fork keeps only this thread,
    // so the records of the program's other threads (the collector's finalizer) would look leaked
    // to the leak checker at the child's exit and turn its exit code into a failure.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ShellInterface saved = GetShellInterface();
    SetShellInterface(ShellInterface());
    {
        ConsoleCapture capture;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(Shell::OndrelSelectedRenderingAPI(), 0);
            EXPECT_EQ(Shell::GetEAGLContext(), nullptr);
            Shell::NotifyFramerateChange(30);
            Shell::DestroyAppDisplayLink();
        }
        EXPECT_EQ(Occurrences(capture.console, "The shell does not provide OndrelSelectedRenderingAPI; no rendering interface is selected."), 1u)
            << capture.console;
        EXPECT_EQ(Occurrences(capture.console, "The shell does not provide GetEAGLContext"), 1u);
        EXPECT_EQ(Occurrences(capture.console, "The shell does not provide NotifyFramerateChange"), 1u);
        EXPECT_EQ(Occurrences(capture.console, "The shell does not provide DestroyAppDisplayLink"), 1u);
    }
    EXPECT_EXIT(Shell::QuitApplication(), testing::ExitedWithCode(0), "");

    // Set entries are called, with their arguments.
    static int rate = 0;
    ShellInterface shell;
    shell.OndrelSelectedRenderingAPI = [] { return 3; };
    shell.NotifyFramerateChange = [](int framesPerSecond) { rate = framesPerSecond; };
    SetShellInterface(shell);
    EXPECT_EQ(Shell::OndrelSelectedRenderingAPI(), 3);
    Shell::NotifyFramerateChange(45);
    EXPECT_EQ(rate, 45);
    SetShellInterface(saved);
}
} // namespace
