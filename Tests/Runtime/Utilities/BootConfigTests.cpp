/*
 * Feeds config text, command-line arguments and whole files to the boot configuration and checks
 * what its keys then hold. Most checks go through Values, which flattens a key's list into one
 * string, so that order, empty values and missing values show in a single comparison. Text and
 * arguments are parsed together, and an argument's values replace the text's values for the same
 * key. The startup test works one level up, with a temporary bundle folder and its
 * Data/boot.config.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Folders/BundlePath.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"

namespace
{
// Puts a bar after each value: 1 and 2 give "1|2|", one empty value gives "|" and no value gives
// "". An absent key also gives "", so the tests ask HasKey separately. The loop ends at the first
// index for which GetValue returns null.
std::string Values(const BootConfigData& config, const char* key)
{
    std::string joined;
    for (size_t i = 0; const char* v = config.GetValue(key, i); ++i)
        joined += std::string(v) + "|";
    return joined;
}

// The arguments start with the first real one, with no program name before it. The length is
// passed explicitly, so the text may contain a null byte.
void Parse(BootConfigData& config, const std::string& text, std::vector<const char*> args = {})
{
    config.ParseText(text.data(), text.size(), args.data(), static_cast<int>(args.size()));
}

struct TempFolder
{
    TempFolder()
    {
        // mkdtemp writes the final name into this buffer, so it has to be a writable array.
        char pattern[] = "/tmp/bootconfig-XXXXXX";
        path = mkdtemp(pattern);
        std::filesystem::create_directories(path + "/Data");
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    void Write(const std::string& text) const
    {
        FILE* f = std::fopen((path + "/Data/boot.config").c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    std::string path;
};
} // namespace

TEST(BootConfig, LineTable)
{
    // A line without an equals sign makes a key with no values, while "empty=" makes a key with
    // one empty value. Only the first equals sign splits, so "v=w" survives as a value. The
    // explicit length 15 keeps the null byte in the text (6 + 1 + 8 characters), and parsing stops
    // there.
    const struct { std::string text; const char* key; const char* values; bool hasKey; } rows[] = {
        {"a  =  b c  \n", "a", "b c|", true},
        {"a=1\na=2\n", "a", "1|2|", true},
        {"in ner key\t = v=w\n", "in ner key", "v=w|", true},
        {"flag\n\n\n", "flag", "", true},
        {"empty=\n", "empty", "|", true},
        {"=value", "", "value|", true},
        {"# not a comment = x", "# not a comment", "x|", true},
        {"Key=1", "key", "", false},
        {std::string("cut=ab\0hidden=1", 15), "hidden", "", false},
        {"cr=1\r\nnext=2", "next", "2|", true},
    };
    for (const auto& row : rows)
    {
        BootConfigData config;
        Parse(config, row.text);
        EXPECT_EQ(config.HasKey(row.key), row.hasKey) << row.text;
        EXPECT_EQ(Values(config, row.key), row.values) << row.text;
    }
    BootConfigData config;
    Parse(config, "a=1\na=2\n");
    EXPECT_STREQ(config.GetValue("a", 1), "2");
    EXPECT_EQ(config.GetValue("a", 2), nullptr);
}

TEST(BootConfig, CommandLineMerge)
{
    BootConfigData config;
    // "x" comes before any option and lands under the empty key. "-3" and the lone "-" count as
    // values of y, whose value from the text is dropped, while "-flag" opens a new key.
    Parse(config, "y=from file\nkeep=1\n\n   \n", {"x", "-y", "-3", "z", "-", "-flag"});
    EXPECT_EQ(Values(config, ""), "x|");
    EXPECT_EQ(Values(config, "y"), "-3|z|-|");
    EXPECT_EQ(Values(config, "keep"), "1|");
    EXPECT_TRUE(config.HasKey("flag"));

    BootConfigData onlyKeys;
    // The temporary vector lives until the end of this statement, which is long enough for the
    // call.
    onlyKeys.InitFromArgs(std::vector<const char*>{"-a"}.data(), 1);
    EXPECT_FALSE(onlyKeys.HasKey(""));
}

TEST(BootConfig, ParseBoolAndParameters)
{
    // Null means a key without a value and reads as true. Text that is not recognised, the empty
    // string included, gives the default, so "maybe" is tried with both.
    const struct { const char* text; bool defaultValue; bool expected; } rows[] = {
        {nullptr, false, true}, {"true", false, true}, {"YES", false, true}, {"1", false, true},
        {"false", true, false}, {"No", true, false}, {"0", true, false}, {"maybe", true, true},
        {"maybe", false, false}, {"", true, true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(BootConfigData::ParseBool(row.text, row.defaultValue), row.expected) << (row.text ? row.text : "null");

    const struct { std::string text; bool expected; } parameters[] = {
        {"", false}, {"wait-for-native-debugger\n", true}, {"wait-for-native-debugger=0", false},
        {"wait-for-native-debugger=word", false},
    };
    for (const auto& row : parameters)
    {
        BootConfigData config;
        Parse(config, row.text);
        EXPECT_EQ(BootConfigParameter("wait-for-native-debugger", false, &config).Get(), row.expected) << row.text;
    }
    EXPECT_STREQ(kWaitForNativeDebugger.GetKey(), "wait-for-native-debugger");
    EXPECT_STREQ(kWaitForManagedDebugger.GetKey(), "wait-for-managed-debugger");
}

TEST(BootConfig, StartupReadsTheBundleFileOrWarns)
{
    TempFolder folder;
    // Here the program name comes first and is part of the count of 3.
    const char* argv[] = {"prog", "-wait-for-managed-debugger", "0"};
    {
        ConsoleCapture capture;
        BootConfigData config;
        EXPECT_FALSE(InitializeBootConfig(folder.path.c_str(), 3, argv, config));
        EXPECT_NE(capture.console.find("no boot config - using default values"), std::string::npos);
        ASSERT_FALSE(capture.printerTypes.empty());
        EXPECT_EQ(capture.printerTypes.back(), 2); // printed as a warning
        // The arguments are taken over even though no file was found and the call returned false.
        EXPECT_EQ(Values(config, "wait-for-managed-debugger"), "0|");
    }
    std::filesystem::create_directory(folder.path + "/Data/boot.config"); // unreadable: a folder
    {
        ConsoleCapture capture;
        BootConfigData config;
        EXPECT_FALSE(InitializeBootConfig(folder.path.c_str(), 3, argv, config));
        EXPECT_NE(capture.console.find("no boot config - using default values"), std::string::npos);
    }
    // The folder has to go first, or Write could not open a file of that name.
    std::filesystem::remove(folder.path + "/Data/boot.config");
    // The file says 1 and the argument 0, and the argument wins. The 5000-character value would
    // show any cut to a smaller fixed buffer.
    folder.Write("wait-for-managed-debugger=1\nbig=" + std::string(5000, 'v') + "\n");
    BootConfigData config;
    EXPECT_TRUE(InitializeBootConfig(folder.path.c_str(), 3, argv, config));
    EXPECT_EQ(Values(config, "wait-for-managed-debugger"), "0|");
    EXPECT_EQ(std::string(config.GetValue("big")).size(), 5000u);

    SetBundlePath(folder.path.c_str());
    EXPECT_EQ(std::string(GetBundlePath()), folder.path);
    // Null drops the path set above, so later tests don't get a folder that is deleted when this
    // test ends.
    SetBundlePath(nullptr);
    EXPECT_NE(std::string(GetBundlePath()), folder.path);
}
