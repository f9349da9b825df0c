/*
 * Pins down how program arguments split into options and values, and how the result steers run
 * mode, stack trace settings and the memory manager. The parser keeps the caller's pointers, so an
 * Args object owns the texts and has to outlive the parse made from it. Matching and value rules
 * are tested on local CommandLine objects. The last two tests use the process-wide parse and clear
 * it before their Args go away.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Allocator/DebugAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
// Keeps the argument texts alive for the parser, which does not copy them.
struct Args
{
    // Pointers are taken only once all the texts are in place, since a growing vector could move
    // the strings and leave them dangling. For the same reason a copied Args would still point
    // into the original's texts.
    Args(std::initializer_list<const char*> list) : texts(list.begin(), list.end())
    {
        for (const std::string& t : texts)
            pointers.push_back(t.c_str());
    }
    int argc() const { return static_cast<int>(pointers.size()); }
    const char* const* argv() const { return pointers.data(); }
    std::vector<std::string> texts;
    std::vector<const char*> pointers;
};

std::string Values(const CommandLine& line, const char* name)
{
    std::string joined;
    for (const core::string& v : line.GetValues(name))
        joined += std::string(v.c_str()) + "|";
    return joined;
}
} // namespace

TEST(CommandLine, WholeArgumentCaseInsensitiveMatching)
{
    // Names are looked up without their dash, and exactly one dash is taken off the argument, so
    // "--batchmode" does not match. Nor does "-batchmode=1", since the equals sign is not a
    // separator here.
    const struct { Args args; const char* name; bool present; } rows[] = {
        {{"prog", "-BATCHMODE"}, "batchmode", true},
        {{"prog", "--batchmode"}, "batchmode", false},
        {{"prog", "-batchmode=1"}, "batchmode", false},
        {{"-something", "x"}, "something", true}, // the program path is an argument like any other
        {{"prog", "-\xC4opt"}, "\xC4OPT", true},
        {{"prog", "-\xC4opt"}, "\xE4opt", false},  // no folding outside ASCII
    };
    for (const auto& row : rows)
    {
        CommandLine line;
        line.Parse(row.args.argc(), row.args.argv());
        EXPECT_EQ(line.HasArgument(row.name), row.present) << row.args.texts.back();
    }
}

TEST(CommandLine, ValueRules)
{
    // A dash followed by a digit, or standing alone, is a value; any other dash starts a new
    // option. So -5 and x belong to debugallocator, and -y ends its list.
    Args args{"prog", "-debugallocator", "-5", "x", "-y", "-opt", "a", "-", "-0.25", "", "b", "-opt", "c", "-last"};
    CommandLine line;
    line.Parse(args.argc(), args.argv());
    EXPECT_EQ(Values(line, "debugallocator"), "-5|x|");
    EXPECT_EQ(Values(line, "opt"), "a|-|-0.25|"); // empty argument ends the list; later occurrences ignored
    EXPECT_EQ(Values(line, "last"), "");
    EXPECT_EQ(Values(line, "absent"), "");
    EXPECT_EQ(line.GetValue("debugallocator"), "-5");
    // An option without values gives an empty text.
    EXPECT_EQ(line.GetValue("y"), "");
    EXPECT_TRUE(CommandLine::IsValue("-5"));
    EXPECT_FALSE(CommandLine::IsValue("-x"));
    EXPECT_FALSE(CommandLine::IsValue("-\x80"));
}

TEST(CommandLine, RunModeFlags)
{
    CommandLine empty;
    EXPECT_FALSE(empty.HasArgument("batchmode"));
    EXPECT_TRUE(empty.IsNotAutomated());
    // Any one of these four is enough to make a run count as automated.
    for (const char* option : {"-batchmode", "-automated", "-runTests", "-runEditorTests"})
    {
        Args args{"prog", option};
        CommandLine line;
        line.Parse(args.argc(), args.argv());
        EXPECT_FALSE(line.IsNotAutomated()) << option;
    }
    Args tests{"prog", "-runEditorTests"};
    CommandLine line;
    line.Parse(tests.argc(), tests.argv());
    EXPECT_TRUE(line.IsRunningTests());
    // A test run is automated without being in batch mode; the two are separate answers.
    EXPECT_FALSE(line.IsBatchMode());
    line.SetBatchMode(true);
    EXPECT_TRUE(line.IsBatchMode());
}

TEST(CommandLine, StackTraceLogTypeIsCaseSensitive)
{
    // An expected value of -1 means the setting must stay as it was. The option's name ignores
    // case, but its value does not.
    const struct { Args args; int expected; } rows[] = {
        {{"prog", "-stackTraceLogType", "Full"}, 2},
        {{"prog", "-stacktracelogtype", "None"}, 0},
        {{"prog", "-stackTraceLogType", "ScriptOnly"}, 1},
        {{"prog", "-stackTraceLogType", "full"}, -1},
        {{"prog", "-stackTraceLogType"}, -1},
        {{"prog", "-stackTraceLogType", "-x"}, -1},
    };
    for (const auto& row : rows)
    {
        // 7 is not a value the option can set, so finding it afterwards shows that Parse left the
        // type alone. It is planted again for each row because the settings are process-wide.
        SetStackTraceLogTypeForAll(7);
        CommandLine line;
        line.Parse(row.args.argc(), row.args.argv());
        for (int type = 0; type < LogType_NumLevels; ++type)
            EXPECT_EQ(GetStackTraceLogType(LogType(type)), row.expected < 0 ? 7 : row.expected) << row.args.texts.back();
    }
    // Indexed by log type, so it needs an entry for each level up to LogType_NumLevels.
    const int defaults[] = {1, 1, 1, 0, 1, 1};
    for (int type = 0; type < LogType_NumLevels; ++type)
        SetStackTraceLogType(LogType(type), defaults[type]);
}

TEST(CommandLine, ProcessWideParseFeedsTheMemoryManager)
{
    Args args{"prog", "-debugallocator", "1"};
    ParseCommandLine(args.argc(), args.argv());
    EXPECT_TRUE(HasCommandLineArgument(core::string("DebugAllocator")));
    EXPECT_EQ(GetCommandLineArgumentValue(core::string("debugallocator")), "1");
    const char* value = nullptr;
    EXPECT_TRUE(CommandLineOptionQuery("debugallocator", &value));
    EXPECT_STREQ(value, "1");
    ParseCommandLine(0, nullptr); // the vector is not copied: forget it before it goes away
}

TEST(CommandLine, DebugAllocatorOptionReachesTheMemoryManagersSetUp)
{
    Args args{"prog", "-DEBUGALLOCATOR", "1"};
    ParseCommandLine(args.argc(), args.argv());
    {
        auto manager = std::make_unique<MemoryManager>();
        // The query goes in before ThreadInitialize, so that the option can be read while the
        // manager sets itself up. The upper-case argument is found because the lookup ignores
        // case.
        manager->SetOptionQuery(&CommandLineOptionQuery);
        manager->ThreadInitialize(MemoryManager::kMainThreadTempBlockSize);
        EXPECT_TRUE(manager->IsDebugMode());
        ASSERT_GT(manager->GetAllocatorCount(), 0);
        // The cast relies on the first allocator being a DebugAllocator in debug mode. Its guard
        // mode is the option's value, 1.
        EXPECT_EQ(static_cast<DebugAllocator*>(manager->GetAllocatorAt(0))->GetGuardMode(), 1);
        manager->ThreadCleanup();
    }
    // The manager, which holds the query, is already gone when the arguments are dropped.
    ParseCommandLine(0, nullptr);
}
