// Scripted system events: one event per line, "frame N verb args" (after the N-th display-link
// tick) or "t SECONDS verb args" (SECONDS after the application started, on the run loop's
// clock). Blank lines and lines starting with "#" are ignored; an argument in double quotes may
// hold spaces. Verbs are registered by name with the argument counts they take, so each
// subsystem adds its own. Registration: main thread, before scripts are read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ScriptEvent
{
    enum class Trigger { kFrame, kTime };
    Trigger trigger = Trigger::kFrame;
    uint64_t frame = 0;
    double seconds = 0.0;
    std::string verb;
    std::vector<std::string> args;
    int line = 0;
};

using EventScriptHandler = std::function<void(const std::vector<std::string>& args)>;
/// Checks a line's arguments when the script is read: false, with the reason, skips the line.
using EventScriptValidator = std::function<bool(const std::vector<std::string>& args, std::string& reason)>;

/// Adds (or replaces) a verb taking minArgs to maxArgs arguments, with an optional validator.
void RegisterEventScriptVerb(const std::string& verb, int minArgs, int maxArgs, EventScriptHandler handler,
    EventScriptValidator validator = nullptr);
void UnregisterEventScriptVerb(const std::string& verb);
/// The verb's handler, or null when no such verb is registered.
const EventScriptHandler* FindEventScriptVerb(const std::string& verb);

/// Reads script text. Lines that are malformed, name an unknown verb, give it the wrong number
/// of arguments or arguments its validator refuses are reported in `errors` as "<file>:<line>: <reason>" and skipped. The
/// events come out in file order.
void ParseEventScript(const std::string& text, const char* fileName, std::vector<ScriptEvent>& events, std::vector<std::string>& errors);
/// A script argument that is a whole finite number (no NaN, no infinity, nothing after it).
bool ParseScriptNumber(const std::string& text, double& value);
/// The first `count` arguments as finite numbers; false, with the reason, when one is not.
bool ParseScriptNumbers(const std::vector<std::string>& args, size_t count, double* values, std::string& reason);

/// Reads a script file; false (with one error) when it cannot be read.
bool LoadEventScript(const char* path, std::vector<ScriptEvent>& events, std::vector<std::string>& errors);
