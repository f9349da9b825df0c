// Feeds arbitrary bytes to the web-request header check: the input splits at its first NUL into
// a name and a value. A header that passes must never hold a line break a server could read as
// a new line (only folded lines: CR LF then a space or a tab).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Modules/OndrelWebRequest/HeaderHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string_view name = input.substr(0, split);
    const std::string_view value = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    HeaderHelper headers;
    const int32_t code = headers.SetChecked(name, value);
    if (code != 0 && code != 32 && code != 33 && code != 34)
        std::abort();
    if (code != 0)
        return 0;
    const core::string* stored = headers.Find(name);
    if (stored == nullptr || stored->size() != value.size())
        std::abort();
    for (size_t i = 0; i < value.size(); ++i)
    {
        if (value[i] == '\n' && (i == 0 || value[i - 1] != '\r'))
            std::abort();
        if (value[i] == '\r' && (i + 2 >= value.size() || value[i + 1] != '\n' || (value[i + 2] != ' ' && value[i + 2] != '\t')))
            std::abort();
    }
    return 0;
}
