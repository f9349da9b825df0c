/*
 * Keeps a table of verbs and turns script text into ScriptEvent records checked against it. Each
 * line passes through word splitting, the trigger, the verb lookup, the argument count and the
 * verb's own validator, and the first failure reports the line and drops it. A verb must therefore
 * be registered before the script that uses it is parsed. Events carry the verb's name rather than
 * its handler, so whoever runs them looks the handler up with FindEventScriptVerb. The number
 * helpers serve handlers and validators that need numeric arguments.
 */
#include "Platform/Foundation/NSData.h"
#include "Platform/UIKit/EventScript.h"

#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

namespace
{
struct EventScriptVerbEntry
{
    int minArgs;
    int maxArgs;
    EventScriptHandler handler;
    EventScriptValidator validator;
};

// A function-local static is built at its first use, so registration works even from another
// file's static initializers. The table has no lock.
std::map<std::string, EventScriptVerbEntry>& EventScriptVerbTable()
{
    static std::map<std::string, EventScriptVerbEntry> table;
    return table;
}

// Splits a line into words; a word in double quotes may hold spaces. False for an open quote.
bool SplitEventScriptWords(const std::string& line, std::vector<std::string>& words)
{
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i >= line.size())
            break;
        if (line[i] == '"')
        {
            // There is no escape character: the next quote always closes the word. An empty pair
            // of quotes still counts as a word, which lets a script pass an empty argument.
            const size_t close = line.find('"', i + 1);
            if (close == std::string::npos)
                return false;
            words.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        const size_t start = i;
        // Stops at blanks only, so a quote counts as a quote just at the start of a word: a"b c"
        // splits into a"b and c".
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        words.push_back(line.substr(start, i - start));
    }
    return true;
}
} // namespace

void RegisterEventScriptVerb(const std::string& verb, int minArgs, int maxArgs, EventScriptHandler handler, EventScriptValidator validator)
{
    EventScriptVerbTable()[verb] = EventScriptVerbEntry{minArgs, maxArgs, std::move(handler), std::move(validator)};
}

void UnregisterEventScriptVerb(const std::string& verb)
{
    EventScriptVerbTable().erase(verb);
}

// The pointer refers into the map entry. It survives other verbs being added or removed, but not
// the removal of this verb, and registering the verb again replaces the handler it points to.
const EventScriptHandler* FindEventScriptVerb(const std::string& verb)
{
    auto it = EventScriptVerbTable().find(verb);
    return it == EventScriptVerbTable().end() ? nullptr : &it->second.handler;
}

// Appends to `events` and `errors` without clearing them, so several scripts can be gathered into
// the same lists.
void ParseEventScript(const std::string& text, const char* fileName, std::vector<ScriptEvent>& events, std::vector<std::string>& errors)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        auto report = [&](const std::string& reason) {
            errors.push_back(std::string(fileName) + ":" + std::to_string(number) + ": " + reason);
        };
        std::vector<std::string> words;
        if (!SplitEventScriptWords(line, words))
        {
            report("unterminated quote");
            continue;
        }
        if (words.empty() || words[0][0] == '#')
            continue;
        // The first three words are the trigger kind, its value and the verb. This check is what
        // makes words[1], words[2] and the begin() + 3 below valid.
        if (words.size() < 3)
        {
            report("expected \"frame N verb args\" or \"t SECONDS verb args\"");
            continue;
        }
        ScriptEvent event;
        event.line = number;
        const std::string& when = words[1];
        if (words[0] == "frame")
        {
            // The target is unsigned, so "-1" does not parse, and "1.5" fails because parsing
            // stops at the dot before the end of the word.
            auto result = std::from_chars(when.data(), when.data() + when.size(), event.frame);
            if (result.ec != std::errc() || result.ptr != when.data() + when.size())
            {
                report("\"" + when + "\" is not a frame number");
                continue;
            }
        }
        else if (words[0] == "t")
        {
            event.trigger = ScriptEvent::Trigger::kTime;
            auto result = std::from_chars(when.data(), when.data() + when.size(), event.seconds);
            // std::from_chars accepts "inf" and "nan", hence the separate finite test.
            if (result.ec != std::errc() || result.ptr != when.data() + when.size() || !std::isfinite(event.seconds) || event.seconds < 0.0)
            {
                report("\"" + when + "\" is not a time in seconds");
                continue;
            }
        }
        else
        {
            report("a line starts with \"frame\" or \"t\", not \"" + words[0] + "\"");
            continue;
        }
        event.verb = words[2];
        auto it = EventScriptVerbTable().find(event.verb);
        if (it == EventScriptVerbTable().end())
        {
            report("unknown verb \"" + event.verb + "\"");
            continue;
        }
        // For "frame 10 rotate 3" the verb is "rotate" and the arguments are just "3", so `count`
        // is 1.
        event.args.assign(words.begin() + 3, words.end());
        const int count = static_cast<int>(event.args.size());
        if (count < it->second.minArgs || count > it->second.maxArgs)
        {
            report("\"" + event.verb + "\" takes " +
                   (it->second.minArgs == it->second.maxArgs ? std::to_string(it->second.minArgs)
                                                              : std::to_string(it->second.minArgs) + " to " + std::to_string(it->second.maxArgs)) +
                   " arguments, not " + std::to_string(count));
            continue;
        }
        std::string reason;
        // Runs after the count check, so a validator may index up to minArgs arguments without
        // testing the size itself.
        if (it->second.validator && !it->second.validator(event.args, reason))
        {
            report(reason);
            continue;
        }
        events.push_back(std::move(event));
    }
}

bool LoadEventScript(const char* path, std::vector<ScriptEvent>& events, std::vector<std::string>& errors)
{
    std::string text;
    if (!ReadContentsOfFile(path, text))
    {
        errors.push_back(std::string(path) + ": cannot be read");
        return false;
    }
    ParseEventScript(text, path, events, errors);
    return true;
}

// Needs the number to fill the whole text: "3.5" passes, while "3.5x", " 3" and "+3" fail. `value`
// can be changed even on false, for instance by "inf".
bool ParseScriptNumber(const std::string& text, double& value)
{
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

// `values` must have room for `count` numbers. Arguments beyond `count` are ignored, and on a bad
// one the numbers before it have already been written.
bool ParseScriptNumbers(const std::vector<std::string>& args, size_t count, double* values, std::string& reason)
{
    if (args.size() < count)
    {
        reason = "needs " + std::to_string(count) + " numbers";
        return false;
    }
    for (size_t i = 0; i < count; ++i)
        if (!ParseScriptNumber(args[i], values[i]))
        {
            reason = "\"" + args[i] + "\" is not a finite number";
            return false;
        }
    return true;
}
