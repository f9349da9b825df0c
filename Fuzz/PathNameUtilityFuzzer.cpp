// Feeds arbitrary text to the path text functions: three pieces split at the first two NULs.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Utilities/PathNameUtility.h"

// Each path function runs once per input and its result is thrown away, so only a crash, a hang or
// a sanitizer report can end the run badly. Bytes "ab", NUL, "c", NUL, "d" give a = "ab", b = "c"
// and c = "d". With one NUL c is empty, with none b is empty too, and further NULs stay inside c.
// SplitStringByChar gets the whole input, NULs included.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const char* end = text + size;
    const char* first = static_cast<const char*>(std::memchr(text, 0, size));
    const char* second = first ? static_cast<const char*>(std::memchr(first + 1, 0, end - first - 1)) : nullptr;
    const core::string a(text, first ? first - text : size);
    const core::string b = first ? core::string(first + 1, (second ? second : end) - first - 1) : core::string();
    const core::string c = second ? core::string(second + 1, end - second - 1) : core::string();

    (void)AppendPathName(a, b);
    (void)AppendPathNameExtension(a, b);
    (void)GetPathNameExtension(a);
    (void)DeletePathNameExtension(a);
    (void)DeleteLastPathNameComponent(a);
    (void)DeleteLastPathNameComponent(a, "/\\");
    (void)GetLastPathNameComponent(a);
    (void)DeleteFirstPathNameComponent(a);
    (void)StripLeadingSlash(a);
    (void)ReplacePathPrefix(a, b, c);
    (void)SplitStringByChar(text, size, '/');
    return 0;
}
