/*
 * Looks up font faces by family name and bold and italic traits, and compares the path, names and
 * traits that come back. The fixture directs the font layer to a single folder before each lookup
 * test and passes null afterwards to end that, so the expected files do not vary with the machine.
 * The fallback list needs no folder and is tested without the fixture.
 */
#include "PlatformDependent/iPhonePlayer/SystemFonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Platform/CoreText/CTFontDescriptor.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"

namespace SystemFontsTestsDetail
{
namespace fs = std::filesystem;
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

// The DejaVu folder as the only installed fonts, whatever else the machine has.
class SystemFontsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp also skips the test body, so the lookup tests can rely on this folder
        // being in use.
        if (!fs::exists(kDejaVu / "DejaVuSans.ttf"))
            GTEST_SKIP() << "the DejaVu fonts are not installed";
        CTFontSetFontFolder(kDejaVu.c_str());
    }
    void TearDown() override { CTFontSetFontFolder(nullptr); }
};

TEST_F(SystemFontsTest, FacesMatchByFamilyAndTraits)
{
    const struct
    {
        const char* family;
        bool bold, italic;
        const char* file;
        const char* fullName;
        const char* style;
        bool boldOut, italicOut;
    } kCases[] = {
        {"DejaVu Sans", false, false, "DejaVuSans.ttf", "DejaVu Sans", "Book", false, false},
        {"DejaVu Sans", true, false, "DejaVuSans-Bold.ttf", "DejaVu Sans Bold", "Bold", true, false},
        {"DejaVu Sans", false, true, "DejaVuSans-Oblique.ttf", "DejaVu Sans Oblique", "Oblique", false, true},
        {"dejavu sans", true, true, "DejaVuSans-BoldOblique.ttf", "DejaVu Sans Bold Oblique", "Bold Oblique", true, true},
    };
    for (const auto& c : kCases)
    {
        const SystemFontInfo info = FindSystemFont(c.family, c.bold, c.italic);
        EXPECT_EQ(info.path, (kDejaVu / c.file).c_str()) << c.file;
        // The last case asks for "dejavu sans": case is ignored in matching, and the answer
        // carries the font's own spelling.
        EXPECT_EQ(info.familyName, "DejaVu Sans") << c.file;
        EXPECT_EQ(info.name, c.fullName) << c.file;
        EXPECT_EQ(info.styleName, c.style) << c.file;
        EXPECT_EQ(info.bold, c.boldOut) << c.file;
        EXPECT_EQ(info.italic, c.italicOut) << c.file;
    }
    // A family without a bold face answers the face it has, not bold.
    const SystemFontInfo light = FindSystemFont("DejaVu Sans Light", true, false);
    // The traits describe the face that was found, not the one asked for, so bold stays false.
    EXPECT_EQ(light.path, (kDejaVu / "DejaVuSans-ExtraLight.ttf").c_str());
    EXPECT_FALSE(light.bold);
    EXPECT_FALSE(light.italic);
}

TEST_F(SystemFontsTest, UnknownFamiliesAndLongPathsAnswerEmpty)
{
    // "Sans" is part of an installed family name, which shows that a partial name does not match.
    for (const char* family : {"No Such Family", "", "Sans"})
    {
        const SystemFontInfo info = FindSystemFont(family, true, true);
        EXPECT_EQ(info.path, "") << family;
        EXPECT_EQ(info.familyName, "") << family;
        EXPECT_EQ(info.name, "") << family;
        EXPECT_EQ(info.styleName, "") << family;
        EXPECT_FALSE(info.bold) << family;
        EXPECT_FALSE(info.italic) << family;
    }

    // The same face under a folder path of more than 256 bytes: found, but without its path.
    fs::path deep = fs::temp_directory_path() / ("fonts-" + std::to_string(::getpid()));
    // Taken before deep grows, so that the removal at the end covers the whole tree.
    const fs::path root = deep;
    // Adds folders of 40 characters until the folder path alone is over 256 bytes; the file name
    // comes on top.
    while (deep.string().size() <= 256)
        deep /= std::string(40, 'd');
    fs::create_directories(deep);
    fs::copy_file(kDejaVu / "DejaVuSans.ttf", deep / "DejaVuSans.ttf");
    CTFontSetFontFolder(deep.c_str());
    const SystemFontInfo info = FindSystemFont("DejaVu Sans", false, false);
    EXPECT_EQ(info.name, "DejaVu Sans");
    // An empty path alone therefore does not mean that no face was found; the name is still filled
    // in.
    EXPECT_EQ(info.path, "");
    fs::remove_all(root);
}

TEST(SystemFonts, FallbackNamesAreTheShellsList)
{
    EXPECT_EQ(GetSystemFallbackFontNames(), GetFontFallbackList());
    EXPECT_STREQ(GetSystemFallbackFontNames()[0], GetFontFallbackList()[0]);
}
} // namespace SystemFontsTestsDetail
