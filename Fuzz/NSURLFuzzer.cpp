// The framework stand-in's URL parser on arbitrary text, as URLs arrive from web answers,
// redirects and the application's own strings: a URL it accepts gives every part, reads back
// from its own text to the same URL, and shows its loggable form; a file URL made from a path
// gives that path back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/Foundation/NSURL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (NSRef<NSURL> url = NSURL::URLWithString(text))
    {
        url->User();
        url->Password();
        url->FilePath();
        const std::string loggable = url->LoggableString();
        NSRef<NSURL> again = NSURL::URLWithString(url->AbsoluteString());
        if (!again || again->AbsoluteString() != url->AbsoluteString() || again->Scheme() != url->Scheme() || again->Host() != url->Host() ||
            again->Path() != url->Path() || again->Port() != url->Port() || again->Query() != url->Query() || again->Fragment() != url->Fragment())
            std::abort();
        if (loggable.find('@') != std::string::npos && url->HasUser() && !NSURL::URLWithString(loggable))
            std::abort();
    }
    if (NSRef<NSURL> file = NSURL::FileURLWithPath(text))
    {
        if (!file->IsFileURL() || file->FilePath() != text)
            std::abort();
    }
    PercentDecode(text);
    return 0;
}
