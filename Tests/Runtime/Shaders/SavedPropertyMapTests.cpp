// The saved-property map against the standard ordered map: the same answers, order and entries
// after any sequence of insertions, overwrites and erasures, on both sides of its search's switch
// from comparing keys four at a time to halving.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "Runtime/Shaders/SavedPropertyMap.h"

TEST(SavedPropertyMap, BehavesAsTheOrderedMap)
{
    std::mt19937 random(7);
    for (int keyRange : {6, 40, 300})
        for (int round = 0; round < 200; ++round)
        {
            SavedPropertyMap<float> map;
            std::map<int32_t, float> expected;
            const int steps = static_cast<int>(random() % 200);
            for (int step = 0; step < steps; ++step)
            {
                const int32_t key = static_cast<int32_t>(random() % static_cast<uint32_t>(keyRange)) - keyRange / 2;
                const float value = static_cast<float>(step);
                switch (random() % 4)
                {
                case 0: ASSERT_EQ(map.emplace(key, value).second, expected.emplace(key, value).second); break;
                case 1: map[key] = value, expected[key] = value; break;
                case 2: ASSERT_EQ(map.erase(key), expected.erase(key)); break;
                default:
                    if (auto found = map.find(key); found != map.end())
                        found->second = value, expected.at(key) = value;
                    break;
                }
            }
            ASSERT_EQ(map.size(), expected.size());
            auto next = expected.begin();
            for (const auto& [key, value] : map)
            {
                ASSERT_EQ(key, next->first);
                ASSERT_EQ(value, next->second);
                ++next;
            }
            for (int32_t key = -keyRange; key < keyRange; ++key)
                ASSERT_EQ(map.count(key), expected.count(key)) << key;
        }
    // A repeated key keeps its first value; a missing one is refused by at.
    const SavedPropertyMap<float> listed{{3, 1.0f}, {-2, 2.0f}, {3, 5.0f}};
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed.at(3), 1.0f);
    EXPECT_EQ(listed.begin()->first, -2);
    EXPECT_THROW(listed.at(4), std::out_of_range);
}
