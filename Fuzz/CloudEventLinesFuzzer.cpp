// Feeds arbitrary bytes to the reader of archived "e" files: the first byte picks the read chunk
// size. Every line given out is non-empty, holds no line feed and stays under the limit; the
// lines do not depend on how the bytes were cut into chunks; and a record written from what a line
// gave reads back the same (for texts that do not themselves begin with a parenthesis).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Modules/OndrelWebRequest/CloudWebService/EventFormats.h"

namespace
{
constexpr size_t kMaxLine = 64;

std::vector<std::string> Lines(const char* data, size_t size, size_t chunk)
{
    OndrelEngine::CloudWebService::EventLineReader reader(kMaxLine);
    std::vector<std::string> lines;
    for (size_t at = 0; at < size; at += chunk)
        reader.Feed(data + at, chunk < size - at ? chunk : size - at, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace OndrelEngine::CloudWebService;
    if (size == 0)
        return 0;
    const size_t chunk = data[0] % 32 + 1;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const std::vector<std::string> lines = Lines(text, size - 1, chunk);
    if (lines != Lines(text, size - 1, size))
        std::abort();
    for (const std::string& line : lines)
    {
        if (line.empty() || line.size() > kMaxLine || line.find('\n') != std::string::npos)
            std::abort();
        uint32_t flags = 0;
        std::string_view body;
        ParseEventRecord(line, flags, body);
        if (!body.empty() && body.front() == '(')
            continue; // "(1)" written with flags 0 reads back as flags: the format cannot tell
        core::string record;
        AppendEventRecord(record, flags, body);
        if (record.size() == 0 || record[record.size() - 1] != '\n')
            std::abort();
        uint32_t again = 0;
        std::string_view bodyAgain;
        ParseEventRecord(std::string_view(record.c_str(), record.size() - 1), again, bodyAgain);
        if (again != flags || bodyAgain != body)
            std::abort();
    }
    return 0;
}
