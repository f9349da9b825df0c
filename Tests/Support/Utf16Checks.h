// Checks on UTF-16 text that tests and fuzz targets of text editing share.
#pragma once

#include <cstddef>
#include <string_view>

namespace TestUtf16
{
// True when a high surrogate is not followed by a low one, or a low one stands alone: the text
// was split inside a character.
inline bool HasLoneSurrogate(std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return true;
            ++i;
        }
        else if (c >= 0xDC00 && c <= 0xDFFF)
            return true;
    }
    return false;
}
} // namespace TestUtf16
