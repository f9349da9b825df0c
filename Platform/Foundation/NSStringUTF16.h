// Text as the framework stand-in's strings hold it: UTF-16 code units, with strict UTF-8
// conversions (invalid UTF-8 is refused, never guessed) and the composed character sequences
// that selections and editing step over. Pure; any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

/// False (and `out` cleared) when `text` is not valid UTF-8 (overlong forms, surrogates and
/// code points above U+10FFFF included).
bool UTF8ToUTF16String(std::string_view text, std::u16string& out);
/// Unpaired surrogates become U+FFFD.
std::string UTF16ToUTF8String(std::u16string_view units);

/// Each composed character sequence, in order, as (start, length) in code units: a base code
/// point with its following combining marks, variation selectors, keycap and zero-width-joined
/// code points.
void EnumerateComposedCharacterSequences(std::u16string_view units, const std::function<void(size_t start, size_t length)>& visit);
/// The sequence that ends at `end` begins here (`end` itself when it is 0).
size_t StartOfComposedCharacterSequenceBefore(std::u16string_view units, size_t end);
