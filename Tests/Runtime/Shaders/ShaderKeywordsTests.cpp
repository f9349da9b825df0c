/*
 * Checks how shader keyword names become indices, how sets of those indices convert to and from
 * text, and how the best variant for a requested set is chosen. The table tests each use a table
 * of their own, while the string test goes through the global table that InitShaderKeywords sets
 * up. The scoring test needs no table, because it works on bare indices.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

TEST(ShaderKeywordTable, BuiltinsFirstThenNewNames)
{
    // A lookup also registers: an unknown name takes the next free index, so the order of these
    // calls fixes the numbers 33 and 34.
    ShaderKeywordTable table;
    EXPECT_EQ(table.GetIndex("SPOT"), 0);
    EXPECT_EQ(table.GetIndex("SHADOWS_SCREEN"), 6);
    EXPECT_EQ(table.GetIndex("FOG_LINEAR"), 17);
    EXPECT_EQ(table.GetIndex("EDITOR_VISUALIZATION"), 32);
    EXPECT_EQ(table.GetIndex("MY_KEYWORD"), 33);
    EXPECT_EQ(table.GetIndex("fog_linear"), 34); // names are case-sensitive
    EXPECT_EQ(table.GetIndex("MY_KEYWORD"), 33);
    EXPECT_EQ(table.GetCount(), 35);
    EXPECT_STREQ(table.GetName(20), "_EMISSION");
    EXPECT_STREQ(table.GetName(34), "fog_linear");
    // 35 is the first unused index, 256 lies past the capacity and -1 is the failed lookup; each
    // gives an empty string, not null.
    for (int index : {35, 200, 256, -1})
        EXPECT_STREQ(table.GetName(index), "") << index;
}

TEST(ShaderKeywordTable, TheNameAfterTheLastIndexIsIgnoredWithOneReport)
{
    RegisterRuntimeInitializeAndCleanup::RunInitializations(); // the log-once set
    ShaderKeywordTable table;
    // Starts after the 33 built-in names, so K33 to K255 fill the table and each name carries its
    // own index.
    for (int i = table.GetCount(); i < kMaxShaderKeywords; ++i)
        ASSERT_EQ(table.GetIndex(("K" + std::to_string(i)).c_str()), i);
    LogCapture log;
    EXPECT_EQ(table.GetIndex("ONE_TOO_MANY"), -1);
    EXPECT_EQ(table.GetIndex("ONE_TOO_MANY"), -1);
    EXPECT_EQ(table.GetCount(), kMaxShaderKeywords);
    ASSERT_EQ(log.Entries().size(), 1u);
    const std::string& message = log.Entries()[0].message;
    EXPECT_EQ(log.Entries()[0].mode, 0x100);
    const std::string head = "Maximum number (256) of shader keywords exceeded, keyword ONE_TOO_MANY will be ignored.\n"
                             "You will have to delete some shaders or make them use less keywords.\n"
                             "Keywords used in project now:";
    ASSERT_EQ(message.compare(0, head.size(), head), 0) << message;
    // Every name, in byte order ("DIRECTIONAL" < "K100" < "SPOT" < "_EMISSION").
    const size_t directional = message.find(" DIRECTIONAL ");
    const size_t k100 = message.find(" K100 ");
    const size_t spot = message.find(" SPOT ");
    const size_t emission = message.find(" _EMISSION");
    EXPECT_TRUE(directional < k100 && k100 < spot && spot < emission) << message;
    // One space stands before each of the 256 names and none after the last, so the count shows
    // that no name is missing.
    size_t spaces = 0;
    for (size_t i = head.size(); i < message.size(); ++i)
        spaces += message[i] == ' ';
    EXPECT_EQ(spaces, 256u);

    // The -1 of a failed lookup can be passed straight to a set, which ignores it.
    ShaderKeywordSet set;
    set.Enable(-1);
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_FALSE(set.IsEnabled(-1));
    EXPECT_FALSE(set.IsEnabled(256));
}

TEST(ShaderKeywordSet, StringsAndNames)
{
    InitShaderKeywords();
    const int a = GetShaderKeywordIndex("KW_TEST_A");
    const int b = GetShaderKeywordIndex("KW_TEST_B");
    ShaderKeywordSet set;
    set.Enable(kKeywordSpot);
    // Replaces the whole set, so SPOT is gone, and the extra spaces produce no keyword.
    set.SetFromString("  KW_TEST_A  KW_TEST_B ");
    ShaderKeywordSet expected;
    expected.Enable(a);
    expected.Enable(b);
    EXPECT_EQ(set, expected);
    set.SetFromString("");
    EXPECT_TRUE(set.IsEmpty());

    core::string text;
    set.ToString(text);
    EXPECT_EQ(text, "");
    // Enabled in the reverse of the expected text: the output order does not depend on the order
    // of enabling.
    set.Enable(kKeywordEmission);
    set.Enable(kKeywordFogLinear);
    set.ToString(text);
    EXPECT_EQ(text, "FOG_LINEAR _EMISSION");

    dynamic_array<core::string> names;
    names.push_back(core::string(""));
    names.push_back(core::string("X"));
    names.push_back(core::string(""));
    names.push_back(core::string("Y"));
    JoinWithSpaces(names, text);
    EXPECT_EQ(text, "X  Y"); // no space while the output is still empty
}

TEST(ShaderKeywordSet, ScoresAndTheBestVariant)
{
    const int A = 40, B = 41, C = 42;
    auto set = [](std::initializer_list<int> indices) {
        ShaderKeywordSet s;
        for (int i : indices)
            s.Enable(i);
        return s;
    };
    const ShaderKeywordSet requested = set({A, B});
    struct ScoreCase
    {
        ShaderKeywordSet variant;
        int score;
    };
    // A requested keyword in the variant adds 1, an unrequested one costs 16, and a requested one
    // it lacks costs nothing: {A, C} gives 1 - 16 = -15.
    for (const ScoreCase& c : {ScoreCase{set({}), 0}, ScoreCase{set({A}), 1}, ScoreCase{set({A, B}), 2}, ScoreCase{set({A, C}), -15},
             ScoreCase{set({C, 200}), -32}})
        EXPECT_EQ(ShaderKeywordSet::MatchScore(c.variant, requested), c.score);

    // The scores are 0, 1 and -15, so index 1 wins; with {A} excluded below, 0 beats -15 and index
    // 0 wins.
    const ShaderKeywordSet three[] = {set({}), set({A}), set({A, C})};
    EXPECT_EQ(FindBestMatchingKeywordSet(three, 3, requested), 1);
    // Both score 1, and the earlier index wins a tie.
    const ShaderKeywordSet tie[] = {set({A}), set({B})};
    EXPECT_EQ(FindBestMatchingKeywordSet(tie, 2, requested), 0);
    const ShaderKeywordSet excludedA[] = {set({A})};
    EXPECT_EQ(FindBestMatchingKeywordSet(three, 3, requested, excludedA, 1), 0);
    EXPECT_EQ(FindBestMatchingKeywordSet(tie, 2, requested, excludedA, 1), 1);
    const ShaderKeywordSet excludedBoth[] = {set({A}), set({B})};
    EXPECT_EQ(FindBestMatchingKeywordSet(tie, 2, requested, excludedBoth, 2), -1);
    EXPECT_EQ(FindBestMatchingKeywordSet(three, 0, requested), -1);
}
