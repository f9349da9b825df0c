// The plain baseline of the control-id benchmarks (native and managed): a GUI's control ids are
// handed out from a list of (hint, id) entries that is walked forward from a cursor, the
// cheapest form of the same lookup. Both benchmarks ask with the same repeated hints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PlainControlIds
{
inline int32_t HintOf(int i)
{
    return 1000 + (i % 7); // a few kinds of control, repeated, as a real GUI asks
}

struct Entry
{
    int32_t hint;
    int32_t id;
};

inline std::vector<Entry> MakeEntries(int controls)
{
    std::vector<Entry> entries;
    entries.reserve(size_t(controls));
    for (int i = 0; i < controls; ++i)
        entries.push_back(Entry{HintOf(i), i + 1});
    return entries;
}

// One pass of `controls` lookups: each finds the next entry with its hint after the cursor.
inline int64_t LookUpAll(const std::vector<Entry>& entries, int controls)
{
    size_t cursor = 0;
    int64_t sum = 0;
    for (int i = 0; i < controls; ++i)
    {
        const int32_t hint = HintOf(i);
        for (size_t k = cursor; k < entries.size(); ++k)
            if (entries[k].hint == hint)
            {
                cursor = k + 1;
                sum += entries[k].id;
                break;
            }
    }
    return sum;
}
} // namespace PlainControlIds
