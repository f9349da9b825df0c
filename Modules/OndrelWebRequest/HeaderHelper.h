// HTTP header lists of web requests: an ordered list of (name, value) pairs whose names are
// looked up without regard to ASCII case, and the checks a header set by a script must pass.
// A list belongs to its request; the owner serialises access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

class HeaderHelper
{
public:
    struct Header
    {
        core::string name{kMemWebRequest};
        core::string value{kMemWebRequest};
        uint32_t nameHash = 0; // of the name in lower case: most lookups end at a differing hash
    };
    enum SetMode
    {
        kReplace = 0,
        /// An existing value gets "," and the new value appended (no space).
        kAppend = 1,
    };

    /// Room made at the first header: most requests carry a few.
    static constexpr size_t kInitialCapacity = 16;

    HeaderHelper();

    /// Unchecked set: the engine's own headers and response headers.
    void Set(std::string_view name, std::string_view value, SetMode mode);
    /// The checked set of scripts: 0, or the code of the first failed rule (32, 33, 34).
    int32_t SetChecked(std::string_view name, std::string_view value);
    /// The value of a header (name compared without regard to ASCII case), or null.
    const core::string* Find(std::string_view name) const;
    bool Has(std::string_view name) const { return Find(name) != nullptr; }

    size_t Count() const { return m_Headers.size(); }
    const Header& At(size_t index) const { return m_Headers[index]; }
    void Clear() { m_Headers.clear(); }

    /// Name rule: non-empty, visible ASCII other than the 17 separators.
    static bool IsValidName(std::string_view name);
    /// Value rule: balanced quotes and comments, backslash only inside quotes, folded lines
    /// (CR LF then SP or TAB) only; no other control byte, no 0x7F and nothing at or above 0x80.
    static bool IsValidValue(std::string_view value, bool commentsAllowed);
    /// Names a script may not set: "sec-" and "proxy-" prefixes and the framing and identity
    /// headers the engine and transport own (ASCII case ignored).
    static bool IsForbiddenName(std::string_view name);
    /// The full check in order: 32 for the name, 33 for the value, 34 for a refused name, else 0.
    static int32_t CheckRequestHeader(std::string_view name, std::string_view value);

    /// The hash lookups compare first; equal for names that differ only in ASCII case.
    static uint32_t HashName(std::string_view name);

private:
    Header* FindHeader(std::string_view name, uint32_t hash);
    dynamic_array<Header> m_Headers;
};

/// ASCII-case-insensitive equality and prefix tests.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
