/*
 * Pins a sample of memory labels to fixed numbers and names, then checks the name reported for
 * identifiers outside the named range and which labels count as temporary.
 */
#include <gtest/gtest.h>

#include "Runtime/Memory/MemoryLabels.h"

TEST(MemoryLabels, NamesMatchTheirNumbers)
{
    struct Case { MemLabelId label; int number; const char* name; };
    const Case cases[] = {
        {kMemTempLabels, 0, "TempLabels"},       {kMemTempAlloc, 1, "TempAlloc"},
        {kMemTempJobAlloc, 2, "TempJobAlloc"},   {kMemTempBackgroundJobAlloc, 4, "TempBackgroundJobAlloc"},
        {kMemRegularLabels, 5, "RegularLabels"}, {kMemNewDelete, 9, "NewDelete"},
        {kMemTexture, 20, "Texture"},            {kMemPhysics, 36, "Physics"},
        {kMemBaseObject, 51, "BaseObject"},      {kMemProfiler, 58, "Profiler"},
        {kMemUTF16String, 72, "UTF16String"},    {kMemUndo, 108, "Undo"},
        {kMemOndrelConnect, 119, "OndrelConnect"}, {kMemBootstrap, 126, "Bootstrap"},
        {kMemInvalidAlloc, 135, "InvalidAlloc"}, {kMemCachingManager, 143, "CachingManager"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.label.identifier, c.number) << c.name;
        EXPECT_STREQ(GetMemLabelName(c.label), c.name);
    }
}

TEST(MemoryLabels, CustomAndInvalidLabelsAreNamedCustom)
{
    // The highest number in the table above is 143, so 144 is one past it and 144 + 511 = 655 lies
    // far beyond; neither may be used as an index into a table of names.
    EXPECT_STREQ(GetMemLabelName(MemLabelId{144}), "Custom");
    EXPECT_STREQ(GetMemLabelName(MemLabelId{144 + 511}), "Custom");
    EXPECT_STREQ(GetMemLabelName(MemLabelId{-1}), "Custom");
    EXPECT_TRUE(IsTemporaryLabel(kMemTempOverflow));
    // TempLabels (number 0) does not count as temporary in spite of its name, while TempOverflow
    // does.
    EXPECT_FALSE(IsTemporaryLabel(kMemTempLabels));
    EXPECT_FALSE(IsTemporaryLabel(kMemRegularLabels));
}
