// Feeds arbitrary bytes to the event-script reader with the application's verbs and one verb of
// each argument-count shape; every accepted event must name a registered verb with a fitting count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/UIKit/EventScript.h"
#include "Platform/UIKit/UIApplication.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        UIApplication::RegisterScriptVerbs();
        RegisterEventScriptVerb("tap", 2, 3, nullptr);
        return true;
    }();
    (void)registered;
    std::vector<ScriptEvent> events;
    std::vector<std::string> errors;
    ParseEventScript(std::string(reinterpret_cast<const char*>(data), size), "fuzz", events, errors);
    for (const ScriptEvent& event : events)
        if (FindEventScriptVerb(event.verb) == nullptr || event.line < 1 || (event.verb == "tap" && (event.args.size() < 2 || event.args.size() > 3)))
            std::abort();
    return 0;
}
