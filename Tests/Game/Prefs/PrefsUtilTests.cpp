// The preference helpers over the shell's preferences stand-in (a file in a temporary library
// folder): the boolean reading rule, the save flag, accessors that share a key, a refused write,
// odd keys and kinds, and values that survive a restart of the runtime and the store.
#include <string>

#include "Game/Prefs/PrefsUtil.h"
#include "Tests/Game/Save/SaveTestSupport.h"

namespace
{
using Brelloq::PrefsUtil;
using OndrelEngine::PlayerPrefs;
using SaveTestSupport::Text;

class PrefsUtilTest : public SaveTestSupport::SaveTest
{
protected:
    static inline int s_Saves = 0;
    static void CountSave() { ++s_Saves; }
    static bool RefuseInt(mr::String, int32_t) { return false; }
    void SetUp() override
    {
        SaveTest::SetUp();
        s_Saves = 0;
    }
};

TEST_F(PrefsUtilTest, BooleansAndTheSaveFlag)
{
    ScriptingTestHarness::FakeInternalCall save{"OndrelEngine.PlayerPrefs::Save()", &PrefsUtilTest::CountSave};
    // Only a stored 1 reads as true; a missing key gives the default unchanged.
    const struct
    {
        int32_t stored;
        bool read;
    } stored[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const auto& row : stored)
    {
        PlayerPrefs::SetInt(u"flag"_ms, row.stored);
        EXPECT_EQ(PrefsUtil::GetBool(u"flag"_ms, true), row.read) << row.stored;
    }
    EXPECT_TRUE(PrefsUtil::GetBool(u"missing"_ms, true));
    EXPECT_FALSE(PrefsUtil::GetBool(u"missing"_ms, false));
    EXPECT_FALSE(PrefsUtil::HasKey(u"missing"_ms));

    // A write without the flag reads back before any save; with it, exactly one Save follows.
    PrefsUtil::SetBool(u"fresh"_ms, true, false);
    EXPECT_TRUE(PrefsUtil::GetBool(u"fresh"_ms, false));
    EXPECT_EQ(PlayerPrefs::GetInt(u"fresh"_ms, 7), 1);
    EXPECT_EQ(s_Saves, 0);
    PrefsUtil::SetInt(u"count"_ms, 3, true);
    EXPECT_EQ(s_Saves, 1);
    PrefsUtil::SetFloat(u"ratio"_ms, 0.25f, false);
    PrefsUtil::SetString(u"name"_ms, u"Ada"_ms, true);
    PrefsUtil::SaveIf(false);
    EXPECT_EQ(s_Saves, 2);
    EXPECT_EQ(PlayerPrefs::GetFloat(u"ratio"_ms, 0.0f), 0.25f);
    EXPECT_EQ(PrefsUtil::GetString(u"name"_ms, u"x"_ms).ToUtf8(), "Ada");
    EXPECT_EQ(PrefsUtil::GetString(u"unnamed"_ms, u"x"_ms).ToUtf8(), "x");
}

TEST_F(PrefsUtilTest, AccessorsReadAndWriteTheStoreEachTime)
{
    ScriptingTestHarness::FakeInternalCall save{"OndrelEngine.PlayerPrefs::Save()", &PrefsUtilTest::CountSave};
    mr::Ref<Brelloq::ValueAccessor<bool>> first = PrefsUtil::CreateBoolPreference(u"shared"_ms, true, false);
    mr::Ref<Brelloq::ValueAccessor<bool>> second = PrefsUtil::CreateBoolPreference(u"shared"_ms, false, true);
    EXPECT_TRUE(first->get_Value());
    EXPECT_FALSE(second->get_Value()); // each reads with its own default
    first->set_Value(false);
    EXPECT_FALSE(second->get_Value());
    EXPECT_EQ(s_Saves, 0);
    second->set_Value(true);
    EXPECT_TRUE(first->get_Value());
    EXPECT_EQ(s_Saves, 1);
    PlayerPrefs::SetInt(u"shared"_ms, 2); // written past the helpers: seen at the next read
    EXPECT_FALSE(first->get_Value());

    mr::Ref<Brelloq::ValueAccessor<int32_t>> counter = PrefsUtil::CreateIntPreference(u"n"_ms, 5, false);
    mr::Ref<Brelloq::ValueAccessor<float>> ratio = PrefsUtil::CreateFloatPreference(u"r"_ms, 0.5f, false);
    mr::Ref<Brelloq::ValueAccessor<mr::String>> label = PrefsUtil::CreateStringPreference(u"s"_ms, nullptr, false);
    EXPECT_EQ(counter->get_Value(), 5);
    EXPECT_EQ(ratio->get_Value(), 0.5f);
    EXPECT_EQ(label->get_Value().ToUtf8(), ""); // the store reads a null default as empty
    counter->set_Value(9);
    ratio->set_Value(1.5f);
    label->set_Value(u"kept"_ms);
    EXPECT_EQ(PrefsUtil::CreateIntPreference(u"n"_ms, 0, false)->get_Value(), 9);
    EXPECT_EQ(PlayerPrefs::GetFloat(u"r"_ms, 0.0f), 1.5f);
    EXPECT_EQ(PrefsUtil::GetString(u"s"_ms, nullptr).ToUtf8(), "kept");
}

TEST_F(PrefsUtilTest, ARefusedWriteReachesTheCallerAndSkipsTheSave)
{
    ScriptingTestHarness::FakeInternalCall save{"OndrelEngine.PlayerPrefs::Save()", &PrefsUtilTest::CountSave};
    ScriptingTestHarness::FakeInternalCall refuse{"OndrelEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)", &PrefsUtilTest::RefuseInt};
    mr::Ref<Brelloq::ValueAccessor<bool>> flag = PrefsUtil::CreateBoolPreference(u"full"_ms, false, true);
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        bool raised = false;
        try
        {
            if (attempt == 0)
                PrefsUtil::SetBool(u"full"_ms, true, true);
            else if (attempt == 1)
                PrefsUtil::SetInt(u"full"_ms, 4, true);
            else
                flag->set_Value(true);
        }
        catch (const mr::MirrakExceptionWrapper& e)
        {
            raised = e.Is<OndrelEngine::PreferencesWriteException>();
        }
        EXPECT_TRUE(raised) << attempt;
    }
    EXPECT_EQ(s_Saves, 0);
    EXPECT_FALSE(PrefsUtil::HasKey(u"full"_ms));
}

TEST_F(PrefsUtilTest, OddKeysAndKindsArePassedOn)
{
    // Another kind under the key: the store answers the default for the int read.
    PrefsUtil::SetString(u"text"_ms, u"1"_ms, false);
    EXPECT_TRUE(PrefsUtil::GetBool(u"text"_ms, true));
    EXPECT_FALSE(PrefsUtil::GetBool(u"text"_ms, false));
    PrefsUtil::SetFloat(u"real"_ms, 1.0f, false);
    EXPECT_FALSE(PrefsUtil::GetBool(u"real"_ms, false));

    // A null key goes to the store unchanged, which reads it as the empty key.
    EXPECT_TRUE(PrefsUtil::GetBool(nullptr, true));
    EXPECT_FALSE(PrefsUtil::HasKey(nullptr));

    // The empty key and a key of 100,000 characters are keys like any other.
    const std::string huge(100000, 'k');
    for (const std::string& key : {std::string(), huge})
    {
        PrefsUtil::SetBool(Text(key), true, false);
        EXPECT_TRUE(PrefsUtil::GetBool(Text(key), false)) << key.size();
        EXPECT_TRUE(PrefsUtil::HasKey(Text(key))) << key.size();
    }
    EXPECT_TRUE(PrefsUtil::HasKey(nullptr));
    EXPECT_TRUE(PrefsUtil::GetBool(nullptr, false));
}

// Values written through the factories (save set) are read back after the runtime's object model
// and the preferences stand-in are torn down and started again over the same folder.
TEST(PrefsUtilRestart, ValuesSurviveARestart)
{
    TemporaryFolder folder;
    std::filesystem::create_directories(folder / "Bundle");
    folder.Write("Bundle/Info.plist", "<plist><dict><key>CFBundleIdentifier</key><string>com.example.brelloq</string></dict></plist>");
    SetBundlePath((folder / "Bundle").c_str());
    PlatformSetUserLibraryFolder((folder / "Library").c_str());
    auto restartStore = [] {
        NSUserDefaults::ResetStandardUserDefaults();
        NSBundle::ResetMainBundle();
    };
    restartStore();
    {
        ScriptHarness::Harness first{{"Game.dll"}};
        PrefsUtil::CreateBoolPreference(u"tutorial.seen"_ms, false, true)->set_Value(true);
        PrefsUtil::CreateIntPreference(u"level.reached"_ms, 1, true)->set_Value(12);
    }
    restartStore();
    {
        ScriptHarness::Harness second{{"Game.dll"}};
        EXPECT_TRUE(PrefsUtil::CreateBoolPreference(u"tutorial.seen"_ms, false, false)->get_Value());
        EXPECT_EQ(PrefsUtil::CreateIntPreference(u"level.reached"_ms, 1, false)->get_Value(), 12);
    }
    restartStore();
    PlatformSetUserLibraryFolder(nullptr);
    SetBundlePath(nullptr);
}
} // namespace
