// Feeds regular expressions and inputs to the class library's Regex: the first byte picks the
// options, the text up to the first newline is the pattern, the rest the input. Only managed
// exceptions may come out (a refused pattern, the backtracking limit); Escape must read back
// through Unescape, and an escaped text must match itself. A compiled pattern is native memory
// freed by its object's finalizer, and the collected heap is not scanned by the leak check, so
// each input ends with a collection and the finalizers it makes ready.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/Support/ManagedFuzzStart.h"
#include "Platform/ManagedRuntime/Corlib/RegularExpressions/Regex.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

namespace {

using System::Text::RegularExpressions::Regex;
using System::Text::RegularExpressions::RegexOptions;

// Not inlined, so that no reference to what it made stays in the caller's frame.
__attribute__((noinline)) void ManagedRegexFuzzOne(const uint8_t* data, size_t size)
{
    // Options without RightToLeft and ECMAScript (refused outright).
    auto options = static_cast<RegexOptions>((data[0] & 0x3F) & ~0x40);
    const char* text = reinterpret_cast<const char*>(data + 1);
    size_t length = size - 1;
    size_t split = 0;
    while (split < length && text[split] != '\n')
        ++split;
    mr::String pattern = mr::String::FromUtf8(text, split);
    mr::String input = split < length ? mr::String::FromUtf8(text + split + 1, length - split - 1) : mr::String::Empty();
    try {
        auto regex = mr::New<Regex>(pattern, options);
        regex->IsMatch(input);
        auto matches = regex->Matches(input);
        int32_t count = matches->get_Count();
        for (int32_t i = 0; i < count && i < 64; ++i) {
            auto m = matches->get_Item(i);
            auto groups = m->get_Groups();
            for (int32_t g = 0; g < groups->get_Count(); ++g)
                groups->get_Item(g)->get_Value();
        }
        regex->Replace(input, u"[$1${name}$$$0]"_ms);
        regex->Split(input);
    } catch (const mr::MirrakExceptionWrapper&) {
    }
    mr::String escaped = Regex::Escape(input);
    if (!(Regex::Unescape(escaped) == input))
        std::abort();
    try {
        if (!mr::New<Regex>(escaped)->IsMatch(input))
            std::abort();
    } catch (const mr::MirrakExceptionWrapper&) {
        // An unpaired surrogate cannot be part of a pattern.
    }
    try {
        Regex::Unescape(input);
    } catch (const mr::MirrakExceptionWrapper&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartManagedRuntimeForFuzzing();
    if (size < 1 || size > 1 << 16)
        return 0;
    ManagedRegexFuzzOne(data, size);
    CollectManagedGarbageForFuzzing();
    return 0;
}
