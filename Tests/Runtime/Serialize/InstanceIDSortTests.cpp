/*
 * Compares InstanceIDSort::Sort with std::sort over id sets chosen by size, order and by which
 * bits differ. Helpers build the ids, shuffle them with a fixed seed and turn them into records,
 * and one loop sorts two copies of each case and compares them element by element. No case repeats
 * an id, so there is exactly one right order and stability plays no part.
 */
#include "Runtime/Serialize/InstanceIDSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
struct SortRecord
{
    int32_t id;
    uint32_t payload; // travels with its id
};

// The payload is a function of the id, so a record whose halves were separated while being moved
// shows up as a payload mismatch even where the ids are in order.
std::vector<SortRecord> Records(const std::vector<int32_t>& ids)
{
    std::vector<SortRecord> records;
    for (int32_t id : ids)
        records.push_back({id, static_cast<uint32_t>(id) * 2654435761u});
    return records;
}

std::vector<int32_t> Shuffled(std::vector<int32_t> ids, unsigned seed)
{
    std::mt19937 random(seed);
    std::shuffle(ids.begin(), ids.end(), random);
    return ids;
}

std::vector<int32_t> Range(int32_t first, int32_t step, size_t count)
{
    std::vector<int32_t> ids;
    for (size_t i = 0; i < count; ++i)
        ids.push_back(first + step * static_cast<int32_t>(i));
    return ids;
}
}

// Small batches take the comparison sort, large ones the radix passes (skipping the digits all
// ids share, with an odd or even number of passes left); both must give the comparison order.
TEST(InstanceIDSort, SortsLikeAComparisonSortAtEverySize)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> ids;
    };
    std::vector<int32_t> descending = Range(2, 2, 10000);
    std::reverse(descending.begin(), descending.end());
    // Covers -5000 to 4998 in steps of two, so the two extremes added below are not duplicates.
    // Ordering by raw unsigned bits would put the negative ids last.
    std::vector<int32_t> mixedSigns = Range(-5000, 2, 5000);
    mixedSigns.push_back(INT32_MIN);
    mixedSigns.push_back(INT32_MAX);
    // The ranges control which bits vary: 0 to 255 differ in the lowest byte alone, 60000 ids from
    // 1 << 20 stay within the low 16 bits, and steps of 1 << 20 from 3 leave the low 20 bits
    // equal.
    const Case cases[] = {
        {"empty", {}},
        {"one", {7}},
        {"small, shuffled", Shuffled(Range(2, 2, 100), 1)},
        {"just below the radix size", Shuffled(Range(2, 2, InstanceIDSort::kRadixMinimum - 1), 2)},
        {"at the radix size", Shuffled(Range(2, 2, InstanceIDSort::kRadixMinimum), 3)},
        {"sorted already", Range(2, 2, 10000)},
        {"descending", descending},
        {"one low digit only (one pass)", Shuffled(Range(0, 1, 256), 4)},
        {"two low digits (two passes)", Shuffled(Range(1 << 20, 1, 60000), 5)},
        {"negative and positive, extremes", Shuffled(mixedSigns, 6)},
        {"sparse high bits", Shuffled(Range(3, 1 << 20, 1000), 7)},
    };
    for (const Case& c : cases)
    {
        std::vector<SortRecord> records = Records(c.ids);
        std::vector<SortRecord> expected = records;
        std::sort(expected.begin(), expected.end(), [](const SortRecord& a, const SortRecord& b) { return a.id < b.id; });
        InstanceIDSort::Sort(records.data(), records.size(), [](const SortRecord& r) { return r.id; });
        ASSERT_EQ(records.size(), expected.size()) << c.name;
        for (size_t i = 0; i < records.size(); ++i)
        {
            ASSERT_EQ(records[i].id, expected[i].id) << c.name << " at " << i;
            ASSERT_EQ(records[i].payload, expected[i].payload) << c.name << " at " << i;
        }
    }
}
