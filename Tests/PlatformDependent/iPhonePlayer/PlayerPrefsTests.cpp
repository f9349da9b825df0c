/*
 * Checks integer, float and string preferences stored in a property list named after the bundle
 * identifier. Each test runs against a temporary bundle and library folder; values go through
 * PlayerPrefs into the standard user defaults, reach the file on Sync, and are read back after a
 * simulated restart. The defaults and the main bundle are cached for the process, so they have to
 * be reset whenever the paths change. One test hands the written file to Python to confirm that
 * another reader understands it.
 */
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Folders/BundlePath.h"
#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"

namespace
{
// Preferences of a bundle "com.example.prefs" under a temporary library folder.
class PlayerPrefsTest : public ::testing::Test
{
protected:
    // The property list and both paths must be in place before the restart, because the identifier
    // found there decides which preferences file is used.
    void SetUp() override
    {
        m_Folder.Write("Bundle/Info.plist",
            "<plist><dict><key>CFBundleIdentifier</key><string>com.example.prefs</string></dict></plist>");
        SetBundlePath((m_Folder / "Bundle").c_str());
        PlatformSetUserLibraryFolder((m_Folder / "Library").c_str());
        Restart();
    }
    // The cached defaults and bundle were made from the temporary paths, so they are dropped
    // before the paths are cleared. The folder object itself lasts until the fixture is destroyed.
    void TearDown() override
    {
        NSUserDefaults::ResetStandardUserDefaults();
        NSBundle::ResetMainBundle();
        PlatformSetUserLibraryFolder(nullptr);
        SetBundlePath(nullptr);
    }
    // As a new process would: the store is read from its file again.
    static void Restart()
    {
        NSUserDefaults::ResetStandardUserDefaults();
        NSBundle::ResetMainBundle();
    }
    std::string PrefsFile() const { return m_Folder / "Library/Preferences/com.example.prefs.plist"; }

    TemporaryFolder m_Folder;
};

// A getter answers with its default when the stored value is of another kind, with no conversion:
// the integer 7 is not readable as a float, nor 2.5 as an integer.
TEST_F(PlayerPrefsTest, GettersAnswerOnlyTheirOwnTypes)
{
    ASSERT_TRUE(PlayerPrefs::SetInt("int", 7));
    ASSERT_TRUE(PlayerPrefs::SetFloat("float", 2.5f));
    ASSERT_TRUE(PlayerPrefs::SetString("string", "text"));
    // The double, the boolean and the wide integer are written past PlayerPrefs, straight into the
    // store it reads from.
    NSUserDefaults& defaults = NSUserDefaults::StandardUserDefaults();
    ASSERT_TRUE(defaults.SetDouble("double", 0.125));
    ASSERT_TRUE(defaults.SetBool("bool", true));
    // This is 4294967296 + 2, too large for an int, and the table expects 2 from it.
    ASSERT_TRUE(defaults.SetInteger("wide", 0x100000002ll));

    // Each row reads one key through all three getters. The defaults -1, -1.0 and "d" are not
    // stored under any key, so seeing one means that the getter refused the value or found none.
    const struct
    {
        const char* key;
        int asInt;     // GetInt with default -1
        float asFloat; // GetFloat with default -1
        const char* asString; // GetString with default "d"
    } rows[] = {
        {"int", 7, -1.0f, "d"},
        {"float", -1, 2.5f, "d"},
        {"double", -1, 0.125f, "d"},
        {"string", -1, -1.0f, "text"},
        {"bool", 1, -1.0f, "d"}, // a boolean is a char-encoded number: 0 or 1
        {"wide", 2, -1.0f, "d"}, // a 64-bit integer read as int keeps its low 32 bits
        {"missing", -1, -1.0f, "d"},
    };
    // The first pass reads values just set in this process. The second shows that the kinds
    // survive the file as well, so that a float does not come back as an integer or a string.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto& row : rows)
        {
            EXPECT_EQ(PlayerPrefs::GetInt(row.key, -1), row.asInt) << row.key << " pass " << pass;
            EXPECT_EQ(PlayerPrefs::GetFloat(row.key, -1.0f), row.asFloat) << row.key << " pass " << pass;
            EXPECT_STREQ(PlayerPrefs::GetString(row.key, "d").c_str(), row.asString) << row.key << " pass " << pass;
        }
        // The second pass reads everything back from the file a new process would find.
        ASSERT_TRUE(PlayerPrefs::Sync());
        Restart();
    }
    // Without a given default, a missing string is empty.
    EXPECT_STREQ(PlayerPrefs::GetString("missing").c_str(), "");
}

// Both characters lead to the same stored key. Setting through one spelling overwrites the value
// set through the other, 3 becoming 4, and one delete removes it for both.
TEST_F(PlayerPrefsTest, AtAndUnderscoreNameOneEntry)
{
    ASSERT_TRUE(PlayerPrefs::SetInt("user@example", 3));
    EXPECT_TRUE(PlayerPrefs::HasKey("user_example"));
    EXPECT_TRUE(PlayerPrefs::HasKey("user@example"));
    EXPECT_EQ(PlayerPrefs::GetInt("user_example"), 3);
    ASSERT_TRUE(PlayerPrefs::SetInt("user_example", 4));
    EXPECT_EQ(PlayerPrefs::GetInt("user@example"), 4);
    PlayerPrefs::DeleteKey("user@example");
    EXPECT_FALSE(PlayerPrefs::HasKey("user_example"));
    // Deleting an absent key is allowed and does not create it.
    PlayerPrefs::DeleteKey("never there");
    EXPECT_FALSE(PlayerPrefs::HasKey("never there"));
}

TEST_F(PlayerPrefsTest, TextTheFileCannotHoldIsRefusedWithAnError)
{
    // Three kinds of bad text: an embedded nul, whose explicit length of 10 keeps the part behind
    // it; a control character that XML 1.0 cannot carry; and a UTF-8 lead byte without its second
    // byte.
    const core::string bad[] = {core::string("nul\0inside", 10), "bell\x07", "\xC3"};
    for (const core::string& text : bad)
    {
        ConsoleCapture capture;
        // The bad text is tried once as a key and once as a value. Both are refused, and the reads
        // below show that neither left an entry behind.
        EXPECT_FALSE(PlayerPrefs::SetInt(text, 1));
        EXPECT_FALSE(PlayerPrefs::SetString("key", text));
        EXPECT_NE(capture.console.find("PlayerPrefs: the key or text holds invalid UTF-8"), std::string::npos) << capture.console;
        EXPECT_EQ(PlayerPrefs::GetInt(text, 9), 9);
        EXPECT_STREQ(PlayerPrefs::GetString("key", "default").c_str(), "default");
        EXPECT_FALSE(PlayerPrefs::HasKey(text));
    }
    // Refusing at the setter keeps the store writable: one bad string let in would put the whole
    // file at risk, not only its own entry.
    EXPECT_TRUE(PlayerPrefs::Sync());
}

TEST_F(PlayerPrefsTest, TheFileIsAPropertyListPythonReads)
{
    ASSERT_TRUE(PlayerPrefs::SetInt("level@2", -12));
    ASSERT_TRUE(PlayerPrefs::SetFloat("volume", 0.1f));
    // The text mixes non-ASCII letters, markup characters, quotes and a carriage return. XML
    // parsers turn a bare carriage return and line feed into a single line feed, so the pair
    // survives only if the writer escapes it.
    ASSERT_TRUE(PlayerPrefs::SetString("name", "Zo\xC3\xAB <&> \"q\"\r\n"));
    ASSERT_TRUE(PlayerPrefs::Sync());

    const std::string script = m_Folder / "read.py";
    // Prints key, type and value in key order. Floats are rounded to seven digits first, because
    // 0.1f widened to a double is about 0.10000000149 and would not print as 0.1.
    m_Folder.Write("read.py",
        "import plistlib, sys\n"
        "with open(sys.argv[1], 'rb') as f:\n"
        "    d = plistlib.load(f)\n"
        "for k in sorted(d):\n"
        "    v = d[k]\n"
        "    print(k, type(v).__name__, repr(v) if not isinstance(v, float) else repr(float('%.7g' % v)))\n");
    const std::string command = "python3 " + script + " " + PrefsFile();
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        output += buffer;
    const int status = pclose(pipe);
    // A shell exits with 127 when it cannot find the command, so this skips only for a missing
    // interpreter. Any other failure, such as a file that Python cannot parse, fails the test
    // below.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(status, 0) << output;
    // The key set as "level@2" appears in the file as "level_2", so the replacement happens on
    // writing and not only on lookup.
    EXPECT_EQ(output,
        "level_2 int -12\n"
        "name str 'Zoë <&> \"q\"\\r\\n'\n"
        "volume float 0.1\n");
}
} // namespace
