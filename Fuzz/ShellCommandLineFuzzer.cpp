// The shell's own command line: the input split at NULs is the argument vector after the
// program name, read by the launcher's option reader (options with their values, the rest kept
// for the engine). Nothing may crash; what is kept for the engine is the program name and the
// arguments that are not the launcher's, in their order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Classes/OndrelMain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 14)
        return 0;
    std::vector<std::string> words(1, "brelloq");
    const char* text = reinterpret_cast<const char*>(data);
    const char* end = text + size;
    while (text < end && words.size() < 256)
    {
        const char* stop = static_cast<const char*>(std::memchr(text, '\0', static_cast<size_t>(end - text)));
        words.emplace_back(text, stop != nullptr ? stop : end);
        text = stop != nullptr ? stop + 1 : end;
    }
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    std::vector<char*> engineArguments;
    std::string problem;
    const bool read = ReadLauncherOptions(static_cast<int>(argv.size()), argv.data(), engineArguments, problem);
    if (read != problem.empty())
        std::abort();
    if (read)
    {
        // Program name first, then a subsequence of the arguments, none of them an option.
        if (engineArguments.empty() || engineArguments[0] != argv[0])
            std::abort();
        size_t next = 1;
        for (size_t i = 1; i < engineArguments.size(); ++i)
        {
            while (next < argv.size() && argv[next] != engineArguments[i])
                ++next;
            if (next == argv.size() || std::strncmp(engineArguments[i], "--", 2) == 0)
                std::abort();
            ++next;
        }
    }
    return 0;
}
