/*
 * Pins the fixed answers of the platform queries, through the plain functions and
 * PlatformInfoBindings alike, and the mapping from a language number to its text code.
 */
#include "Runtime/Misc/PlatformInfo.h"

#include <gtest/gtest.h>

TEST(PlatformInfo, ConstantAnswers)
{
    // Asking twice shows that the first call leaves nothing behind that changes the second answer.
    for (int call = 0; call < 2; ++call)
    {
        EXPECT_EQ(GetRuntimePlatform(), 8);
        EXPECT_EQ(GetOperatingSystemFamily(), 0);
        EXPECT_EQ(PlatformInfoBindings::Application_Get_Platform(), 8);
        EXPECT_EQ(PlatformInfoBindings::SystemInfo_Get_OperatingSystemFamily(), 0);
    }
    EXPECT_EQ(GetPlatformName(), "iPhonePlayer");
    EXPECT_TRUE(GetPlatformCapabilityBit1());
    EXPECT_TRUE(GetPlatformCapabilityBit2());
}

TEST(PlatformInfo, SystemLanguageCodes)
{
    // Numbers outside the table, such as 42, -1 and INT32_MIN, give an empty string.
    const std::pair<int, const char*> kCodes[] = {{0, "af"}, {1, "ar"}, {6, "zh"}, {10, "en"}, {17, "he"}, {26, "no"}, {31, "hr"},
        {39, "vi"}, {40, "zh-hant"}, {41, "zh-hans"}, {42, ""}, {-1, ""}, {100, ""}, {INT32_MIN, ""}};
    for (const auto& [language, code] : kCodes)
        EXPECT_EQ(SystemLanguageToCode(language), code) << language;
    // Every language of the table has a two-letter code, apart from the two script variants.
    for (int language = 0; language < kSystemLanguageUnknown; ++language)
        EXPECT_EQ(SystemLanguageToCode(language).size(), language >= 40 ? 7u : 2u) << language;
}
