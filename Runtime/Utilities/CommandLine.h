// The process's command line: whether an option (a single-dash word, matched without regard to
// ASCII case) is present and which values follow it, plus the run-mode flags derived from it.
// Parsed once on the main thread before the engine starts (before InitializeMemory: nothing here
// allocates until values are asked for); read from any thread afterwards.
#pragma once

#include <atomic>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

class CommandLine
{
public:
    CommandLine() = default;

    /// Keeps the vector (not copied: it must outlive the process's use of it) and derives the flags.
    void Parse(int argc, const char* const* argv);

    bool HasArgument(const char* name) const;
    /// The values after the first occurrence of the option, up to the next option or empty argument.
    dynamic_array<core::string> GetValues(const char* name) const;
    /// The first value, or an empty string.
    core::string GetValue(const char* name) const;
    /// The first value as the process's own text (null when there is none); no allocation.
    const char* FindFirstValue(const char* name, bool* present) const;

    bool IsBatchMode() const { return m_BatchMode.load(std::memory_order_relaxed); }
    void SetBatchMode(bool value) { m_BatchMode.store(value, std::memory_order_relaxed); }
    bool IsRunningTests() const { return m_RunningTests; }
    bool IsAutomated() const { return m_Automated; }
    /// False as soon as batch mode, an automated run or a test run is set.
    bool IsNotAutomated() const { return !IsBatchMode() && !m_Automated && !m_RunningTests; }

    /// A value unless empty, or a dash followed by something other than the end or a digit.
    static bool IsValue(const char* argument);

private:
    int FindOption(const char* name) const;

    int m_Argc = 0;
    const char* const* m_Argv = nullptr;
    std::atomic<bool> m_BatchMode{false};
    bool m_RunningTests = false;
    bool m_Automated = false;
};

/// The process-wide command line.
CommandLine& GetCommandLine();

/// Parses into the process-wide command line and lets the memory manager's set-up read its
/// options (e.g. "debugallocator") from it.
void ParseCommandLine(int argc, const char* const* argv);
/// The memory manager's option query: presence of an option and its first value.
bool CommandLineOptionQuery(const char* name, const char** value);
bool HasCommandLineArgument(const core::string& name);
dynamic_array<core::string> GetCommandLineArgumentValues(const core::string& name);
core::string GetCommandLineArgumentValue(const core::string& name);
bool IsBatchMode();
void SetBatchMode(bool value);
bool IsNotAutomated();
