/*
 * Finds options in the process's argument vector and derives the run-mode flags from them. Lookups
 * go through FindOption, a linear scan for the first match, and an option's values are the
 * arguments right after it for as long as IsValue accepts them. The free functions forward to one
 * shared instance, which answers as if no option were given until ParseCommandLine has run.
 */
#include "Runtime/Utilities/CommandLine.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace
{
// "-" + name, compared without building the text.
bool MatchesOption(const char* argument, const char* name)
{
    // Only one dash is skipped, so "--automated" is compared as "-automated" and does not match
    // "automated".
    return argument != nullptr && argument[0] == '-' && StrICmp(argument + 1, name) == 0;
}
} // namespace

bool CommandLineOptionQuery(const char* name, const char** value)
{
    bool present = false;
    *value = GetCommandLine().FindFirstValue(name, &present);
    return present;
}

bool CommandLine::IsValue(const char* argument)
{
    if (argument == nullptr || argument[0] == 0)
        return false;
    if (argument[0] != '-')
        return true;
    const char second = argument[1];
    // A lone "-" and negative numbers such as "-5" are values, while "-.5" counts as an option
    // because a point is no digit.
    return second == 0 || (second >= '0' && second <= '9');
}

void CommandLine::Parse(int argc, const char* const* argv)
{
    // A null vector or a count below one becomes zero arguments, so the scans never read m_Argv.
    m_Argc = argv != nullptr && argc > 0 ? argc : 0;
    m_Argv = argv;
    SetBatchMode(HasArgument("batchmode"));
    m_RunningTests = HasArgument("runTests") || HasArgument("runEditorTests");
    m_Automated = HasArgument("automated");
    if (HasArgument("stackTraceLogType"))
    {
        bool present = false;
        const char* value = FindFirstValue("stackTraceLogType", &present);
        // The value is matched in its exact case, unlike the option name; a missing or unknown one
        // leaves the log setting as it was.
        if (value != nullptr)
        {
            if (std::strcmp(value, "None") == 0)
                SetStackTraceLogTypeForAll(StackTraceLogType_None);
            else if (std::strcmp(value, "ScriptOnly") == 0)
                SetStackTraceLogTypeForAll(StackTraceLogType_ScriptOnly);
            else if (std::strcmp(value, "Full") == 0)
                SetStackTraceLogTypeForAll(StackTraceLogType_Full);
        }
    }
}

int CommandLine::FindOption(const char* name) const
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < m_Argc; ++i)
        if (MatchesOption(m_Argv[i], name))
            return i;
    return -1;
}

bool CommandLine::HasArgument(const char* name) const
{
    return FindOption(name) >= 0;
}

const char* CommandLine::FindFirstValue(const char* name, bool* present) const
{
    const int at = FindOption(name);
    *present = at >= 0;
    if (at < 0 || at + 1 >= m_Argc || !IsValue(m_Argv[at + 1]))
        return nullptr;
    return m_Argv[at + 1];
}

dynamic_array<core::string> CommandLine::GetValues(const char* name) const
{
    dynamic_array<core::string> values(kMemString);
    const int at = FindOption(name);
    if (at < 0)
        return values;
    // For "-scenes a b -automated", asking for "scenes" gives a and b: the dash word ends the run.
    for (int i = at + 1; i < m_Argc && IsValue(m_Argv[i]); ++i)
        values.push_back(core::string(m_Argv[i], kMemString));
    return values;
}

core::string CommandLine::GetValue(const char* name) const
{
    bool present = false;
    const char* value = FindFirstValue(name, &present);
    return core::string(value != nullptr ? value : "", kMemString);
}

CommandLine& GetCommandLine()
{
    static CommandLine commandLine;
    return commandLine;
}

void ParseCommandLine(int argc, const char* const* argv)
{
    GetCommandLine().Parse(argc, argv);
    // Registered after the parse, so a query made through it finds the arguments in place.
    GetMemoryManager().SetOptionQuery(&CommandLineOptionQuery);
}

bool HasCommandLineArgument(const core::string& name)
{
    return GetCommandLine().HasArgument(name.c_str());
}

dynamic_array<core::string> GetCommandLineArgumentValues(const core::string& name)
{
    return GetCommandLine().GetValues(name.c_str());
}

core::string GetCommandLineArgumentValue(const core::string& name)
{
    return GetCommandLine().GetValue(name.c_str());
}

bool IsBatchMode()
{
    return GetCommandLine().IsBatchMode();
}

void SetBatchMode(bool value)
{
    GetCommandLine().SetBatchMode(value);
}

bool IsNotAutomated()
{
    return GetCommandLine().IsNotAutomated();
}
