/*
 * Checks that the list from RuntimeBuiltParts has a first entry.
 */
#include "Runtime/BuildInfo.h"
#include <gtest/gtest.h>

TEST(BuildInfo, ListsAtLeastTheBuildSystem)
{
    const char* const* parts = RuntimeBuiltParts();
    ASSERT_NE(parts, nullptr);
    ASSERT_NE(parts[0], nullptr);
}
