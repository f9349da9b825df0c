/*
 * Checks that the build name is a non-empty C string.
 */
#include "Platform/PlatformBuildInfo.h"
#include <gtest/gtest.h>
#include <string>

TEST(PlatformBuildInfo, HasAName)
{
    EXPECT_FALSE(std::string(PlatformBuildName()).empty());
}
