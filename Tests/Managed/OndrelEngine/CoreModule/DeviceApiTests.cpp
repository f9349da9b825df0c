// PlayerPrefs, Random, SystemInfo, Screen, Display and Cursor through the script harness, over the
// shell's preference store, device profile, screen manager and display list.
#include <bit>
#include <climits>

#include "Managed/OndrelEngine/CoreModule/Display.h"
#include "Managed/OndrelEngine/CoreModule/PlayerPrefs.h"
#include "Managed/OndrelEngine/CoreModule/Random.h"
#include "Managed/OndrelEngine/CoreModule/Screen.h"
#include "Managed/OndrelEngine/CoreModule/SystemClock.h"
#include "Managed/OndrelEngine/CoreModule/SystemInfo.h"
#include "Platform/Folders/BundlePath.h"
#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/DisplayList.h"
#include "PlatformDependent/iPhonePlayer/PlayerEngineEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Scripting/RandomBindings.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"

namespace
{
using namespace ObjectModelTestSupport;
using OndrelEngine::PlayerPrefs;

// Reads up to the terminator, so a string with a NUL inside has to be built with the sized
// overload instead.
mr::String ManagedText(const char* text)
{
    return mr::String::FromUtf8(text);
}

// Preferences of a bundle "com.example.scripts" under a temporary library folder.
class ScriptPlayerPrefsTest : public ObjectModelTest
{
protected:
    // Restart comes last, so that the bundle and the preference store are built anew from the two
    // folders just set and not from objects cached by an earlier test.
    void SetUp() override
    {
        m_Folder.Write("Bundle/Info.plist",
            "<plist><dict><key>CFBundleIdentifier</key><string>com.example.scripts</string></dict></plist>");
        SetBundlePath((m_Folder / "Bundle").c_str());
        PlatformSetUserLibraryFolder((m_Folder / "Library").c_str());
        Restart();
    }
    // Drops the cached store and bundle and clears both paths, so nothing built on the temporary
    // folder reaches a later test. The folder itself is a member and outlives this method.
    void TearDown() override
    {
        NSUserDefaults::ResetStandardUserDefaults();
        NSBundle::ResetMainBundle();
        PlatformSetUserLibraryFolder(nullptr);
        SetBundlePath(nullptr);
        ObjectModelTest::TearDown();
    }
    // As a new process would: the store is read from its file again.
    static void Restart()
    {
        // Both cached objects have to go: the store holds the values, and the bundle supplies the
        // identifier that names the file.
        NSUserDefaults::ResetStandardUserDefaults();
        NSBundle::ResetMainBundle();
    }
    // The file name is the bundle identifier that SetUp writes into Info.plist.
    std::string PrefsFile() const { return m_Folder / "Library/Preferences/com.example.scripts.plist"; }

    TemporaryFolder m_Folder;
};

TEST_F(ScriptPlayerPrefsTest, EachGetterAnswersOnlyItsKindAcrossARestart)
{
    PlayerPrefs::SetInt(ManagedText("int"), 7);
    PlayerPrefs::SetFloat(ManagedText("float"), 2.5f);
    PlayerPrefs::SetString(ManagedText("string"), ManagedText("text"));
    // The character @ is stored as an underscore. The row user_name below finds this value, and so
    // does the original spelling in the last check, because reading converts the key in the same
    // way.
    PlayerPrefs::SetInt(ManagedText("user@name"), 3);
    // Three values are written straight into the store, to see how the getters treat kinds that
    // did not come from a PlayerPrefs setter.
    NSUserDefaults& defaults = NSUserDefaults::StandardUserDefaults();
    ASSERT_TRUE(defaults.SetBool("bool", true));
    ASSERT_TRUE(defaults.SetInteger("wide", 0x100000009ll));
    ASSERT_TRUE(defaults.SetDouble("double", 0.125));

    // The defaults 5, 2.25 and "d" differ from every value stored above, so a getter that falls
    // back can be told from one that converts a value of another kind.
    const struct
    {
        const char* key;
        int32_t asInt;    // default 5
        float asFloat;    // default 2.25
        const char* asString; // default "d"
    } rows[] = {
        {"int", 7, 2.25f, "d"},
        {"float", 5, 2.5f, "d"},
        {"double", 5, 0.125f, "d"},
        {"string", 5, 2.25f, "text"},
        {"bool", 1, 2.25f, "d"},
        {"wide", 9, 2.25f, "d"}, // the low 32 bits
        {"user_name", 3, 2.25f, "d"},
        {"missing", 5, 2.25f, "d"},
    };
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto& row : rows)
        {
            EXPECT_EQ(PlayerPrefs::GetInt(ManagedText(row.key), 5), row.asInt) << row.key;
            EXPECT_EQ(PlayerPrefs::GetFloat(ManagedText(row.key), 2.25f), row.asFloat) << row.key;
            EXPECT_EQ(PlayerPrefs::GetString(ManagedText(row.key), ManagedText("d")).ToUtf8(), row.asString) << row.key;
            // HasKey does not look at the kind, so it is true for every row but the missing one,
            // even where two of the getters fall back.
            EXPECT_EQ(PlayerPrefs::HasKey(ManagedText(row.key)), std::string(row.key) != "missing") << row.key;
        }
        // The second pass reads what a restarted process finds after Save.
        PlayerPrefs::Save();
        // This also runs after the second pass, so the checks below the loop read from the file as
        // well.
        Restart();
    }
    // A null default comes back as the empty string, the same answer as with no default given.
    EXPECT_EQ(PlayerPrefs::GetString(ManagedText("missing"), nullptr).ToUtf8(), "");
    EXPECT_EQ(PlayerPrefs::GetString(ManagedText("missing")).ToUtf8(), "");
    EXPECT_EQ(PlayerPrefs::GetInt(ManagedText("user@name")), 3);
}

TEST_F(ScriptPlayerPrefsTest, WritesReplaceOtherKindsAndNullsAreEmpty)
{
    PlayerPrefs::SetInt(ManagedText("wide"), 5);
    PlayerPrefs::SetString(ManagedText("wide"), ManagedText("now text"));
    // The answer -1 shows that the integer 5 is gone and that the text is not read as a number:
    // one key holds one value of one kind.
    EXPECT_EQ(PlayerPrefs::GetInt(ManagedText("wide"), -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString(ManagedText("wide")).ToUtf8(), "now text");
    PlayerPrefs::DeleteKey(ManagedText("wide"));
    // Deleting a key that does not exist is accepted without an exception.
    PlayerPrefs::DeleteKey(ManagedText("never there"));
    EXPECT_FALSE(PlayerPrefs::HasKey(ManagedText("wide")));
    // Null keys and values are the empty string.
    PlayerPrefs::SetString(nullptr, nullptr);
    EXPECT_TRUE(PlayerPrefs::HasKey(ManagedText("")));
    // The entry exists and holds an empty string, so the default "d" is not used.
    EXPECT_EQ(PlayerPrefs::GetString(nullptr, ManagedText("d")).ToUtf8(), "");
}

TEST_F(ScriptPlayerPrefsTest, RefusedWritesThrowAndStoreNothing)
{
    // Has no terminator, so sizeof gives exactly the three characters, with the NUL in the middle.
    const char withNul[] = {'a', '\0', 'b'};
    mr::String nul = mr::String::FromUtf8(withNul, sizeof(withNul));
    // A NUL is refused in a value here and in a key below, whichever setter is used.
    EXPECT_EQ(ThrownClass([&] { PlayerPrefs::SetString(ManagedText("key"), nul); }), "PreferencesWriteException");
    EXPECT_EQ(ThrownClass([&] { PlayerPrefs::SetInt(nul, 1); }), "PreferencesWriteException");
    EXPECT_EQ(ThrownClass([&] { PlayerPrefs::SetFloat(nul, 1.0f); }), "PreferencesWriteException");
    EXPECT_FALSE(PlayerPrefs::HasKey(ManagedText("key")));
    // A refusal leaves the store usable: an ordinary write afterwards raises nothing.
    EXPECT_EQ(ThrownClass([&] { PlayerPrefs::SetInt(ManagedText("fine"), 1); }), "none");
}

TEST_F(ScriptPlayerPrefsTest, SaveReplacesTheFileWholeAndACorruptFileGivesDefaults)
{
    // Saved once before the hook is set, so the second save has an existing file to replace.
    PlayerPrefs::SetInt(ManagedText("kept"), 1);
    PlayerPrefs::Save();
    std::vector<NSUserDefaults::SaveStage> stages;
    // The hook lambda captures nothing, so it reaches the local vector through this static
    // pointer.
    static std::vector<NSUserDefaults::SaveStage>* s_Stages = nullptr;
    s_Stages = &stages;
    NSUserDefaults::SetSaveStageHook([](NSUserDefaults::SaveStage stage) { s_Stages->push_back(stage); });
    PlayerPrefs::SetInt(ManagedText("kept"), 2);
    PlayerPrefs::Save();
    // Removed before the vector goes out of scope, as a later save would otherwise write through a
    // dangling pointer.
    NSUserDefaults::SetSaveStageHook(nullptr);
    using Stage = NSUserDefaults::SaveStage;
    // The new content is written to a temporary file first and then renamed over the old one, so
    // up to the rename the old file is still complete.
    EXPECT_EQ(stages, (std::vector<Stage>{Stage::kBeforeWrite, Stage::kMidWrite, Stage::kBeforeRename, Stage::kAfterRename}));
    EXPECT_FALSE(std::filesystem::exists(PrefsFile() + ".tmp"));
    Restart();
    EXPECT_EQ(PlayerPrefs::GetInt(ManagedText("kept")), 2);

    // Cut off in the middle of the integer. The parser must reject the whole file, so the getters
    // answer neither 3 from the fragment nor the 2 saved before.
    m_Folder.Write("Library/Preferences/com.example.scripts.plist", "<plist><dict><key>kept</key><integer>3");
    Restart();
    EXPECT_EQ(PlayerPrefs::GetInt(ManagedText("kept"), -1), -1);
    EXPECT_EQ(PlayerPrefs::GetFloat(ManagedText("kept"), -1.0f), -1.0f);
    EXPECT_EQ(PlayerPrefs::GetString(ManagedText("kept"), ManagedText("d")).ToUtf8(), "d");
    // The failed load is not silent: the store keeps a report that says so.
    EXPECT_NE(NSUserDefaults::StandardUserDefaults().LoadReport(), "");
}

// ---- Random ----------------------------------------------------------------------------------

class ScriptRandomTest : public ObjectModelTest
{
protected:
    // The generator is one global object shared with the engine. Its state is copied here and put
    // back in TearDown, so these tests do not shift the sequence seen by others.
    void SetUp() override { m_Saved = GetGlobalRand(); }
    void TearDown() override
    {
        GetGlobalRand() = m_Saved;
        ObjectModelTest::TearDown();
    }
    // Sets all four state words, which fixes the whole sequence. The first value drawn from this
    // state is 3701687786 and the second is 458299110, the two numbers the range tests build on.
    static void UseKnownState()
    {
        Rand& r = GetGlobalRand();
        r.x = 123456789u;
        r.y = 362436069u;
        r.z = 521288629u;
        r.w = 88675123u;
    }
    Rand m_Saved;
};

TEST_F(ScriptRandomTest, StepsFromAKnownStateAndTheFloatMapping)
{
    UseKnownState();
    const uint32_t expected[] = {3701687786u, 458299110u, 2500872618u, 3633119408u, 516391518u};
    for (uint32_t value : expected)
        EXPECT_EQ(GetGlobalRand().Get(), value);

    // Range draws once and maps f = (v & 0x7FFFFF) × 0x34000001's float onto f·min + (1 − f)·max.
    UseKnownState();
    // Slightly more than 2 to the power -23. With the exact power the largest 23-bit value would
    // give just under 1; with this factor the product rounds to 1, so f covers 0 to 1 with both
    // ends included.
    const float scale = std::bit_cast<float>(0x34000001u);
    const float f = static_cast<float>(3701687786u & 0x7FFFFFu) * scale;
    // The factor f weights the minimum, so a larger draw gives a result nearer to the minimum.
    EXPECT_EQ(OndrelEngine::Random::Range(2.0f, 10.0f), f * 2.0f + (1.0f - f) * 10.0f);
    EXPECT_EQ(GetGlobalRand().Get(), 458299110u) << "Range took exactly one step";
    // All 23 low bits are set, so f is 1 and the result is exactly the minimum.
    EXPECT_EQ(RandomBindings::RangeFromValue(0x7FFFFFu, 0.0f, 1.0f), 0.0f);
    // The low 23 bits are zero and the upper ones are masked away, so f is 0 and the result is the
    // maximum.
    EXPECT_EQ(RandomBindings::RangeFromValue(0xFF800000u, 0.0f, 1.0f), 1.0f);
    // Reversed bounds are not sorted: f is 1 again and gives the first argument, which is now the
    // larger.
    EXPECT_EQ(RandomBindings::RangeFromValue(0x7FFFFFu, 1.0f, 0.0f), 1.0f);

    UseKnownState();
    EXPECT_EQ(OndrelEngine::Random::Range(5.0f, 5.0f), 5.0f);
    // The second value of the sequence comes next, so one step was taken although the result was
    // already settled. The integer version below behaves differently.
    EXPECT_EQ(GetGlobalRand().Get(), 458299110u) << "equal float bounds still draw";
}

TEST_F(ScriptRandomTest, IntegerRangesByUnsignedDifference)
{
    // The first draw v is 3701687786 in every case. If the next raw value is the second of the
    // sequence, the call drew once; if it is still the first, the call drew nothing.
    const struct
    {
        int32_t min, max, expected;
        uint32_t nextRaw; // the generator's next value after the call
    } cases[] = {
        {0, 1, 0, 458299110u},
        {1, 0, 1, 458299110u},
        {3, 3, 3, 3701687786u},                           // no draw
        {INT_MIN, INT_MAX, 1554204138, 458299110u},       // INT_MIN + v mod 4294967295
        {10, 3, 4, 458299110u},                           // 10 − v mod 7
        {-5, 2, -5 + static_cast<int32_t>(3701687786u % 7u), 458299110u},
    };
    for (const auto& c : cases)
    {
        UseKnownState();
        // The width is the unsigned distance between the bounds, and v modulo the width is added
        // to min, or taken from it when max is smaller. For 10 and 3 the width is 7, v mod 7 is 6
        // and the result is 4. The second bound is excluded in both directions.
        EXPECT_EQ(OndrelEngine::Random::Range(c.min, c.max), c.expected) << c.min << "," << c.max;
        EXPECT_EQ(GetGlobalRand().Get(), c.nextRaw) << c.min << "," << c.max;
    }
    // The state is not reset in this loop, so the checks run over many different draws.
    for (int i = 0; i < 200; ++i)
    {
        const int32_t value = OndrelEngine::Random::RandomRangeInt(INT_MIN, INT_MAX);
        // The widest possible range still leaves out its upper bound.
        EXPECT_LT(value, INT_MAX);
        // A width of 1 leaves only the remainder 0, so the first bound comes back whatever was
        // drawn, in either direction.
        EXPECT_EQ(OndrelEngine::Random::RandomRangeInt(0, 1), 0);
        EXPECT_EQ(OndrelEngine::Random::RandomRangeInt(1, 0), 1);
    }
    // The end is start plus length and wraps around: INT_MAX + 1 becomes INT_MIN rather than being
    // limited.
    EXPECT_EQ((OndrelEngine::RangeInt{INT_MAX, 1}).get_end(), INT_MIN);
    EXPECT_EQ((OndrelEngine::RangeInt{3, 4}).get_end(), 7);
}

// ---- SystemInfo ------------------------------------------------------------------------------

class ScriptSystemInfoTest : public ObjectModelTest
{
protected:
    // The capabilities are one global record that the test below overwrites. The three fields it
    // changes are saved here and restored in TearDown; a test that changes another field has to
    // add it to both.
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps().supportsRenderTextureFormat[3];
        m_SavedShaderCaps = GetGraphicsCaps().shaderCaps;
        m_SavedNpot = GetGraphicsCaps().npotRenderTextureSupport;
    }
    void TearDown() override
    {
        GetGraphicsCaps().supportsRenderTextureFormat[3] = m_SavedCaps;
        GetGraphicsCaps().shaderCaps = m_SavedShaderCaps;
        GetGraphicsCaps().npotRenderTextureSupport = m_SavedNpot;
        ResetDeviceProfile();
        // Device facts are cached from the profile, so the caches are cleared after the profile is
        // reset, or values of the fake device would remain.
        ResetDeviceInfoCaches();
        ObjectModelTest::TearDown();
    }
    bool m_SavedCaps = false;
    uint32_t m_SavedShaderCaps = 0;
    int32_t m_SavedNpot = 0;
};

TEST_F(ScriptSystemInfoTest, DeviceFactsAndGraphicsCapabilities)
{
    using OndrelEngine::SystemInfo;
    DeviceProfile profile = DeviceProfile::Defaults();
    profile.systemName = "iOS";
    profile.systemVersion = "12.1";
    profile.model = "iPhone10,6";
    SetDeviceProfile(profile);
    // Needed after every change of profile, as a value cached earlier would be returned otherwise.
    ResetDeviceInfoCaches();
    EXPECT_EQ(SystemInfo::get_operatingSystem().ToUtf8(), "iOS 12.1");
    EXPECT_EQ(SystemInfo::get_deviceModel().ToUtf8(), "iPhone10,6");
    EXPECT_EQ(SystemInfo::get_operatingSystemFamily(), 0);
    EXPECT_EQ(SystemInfo::get_deviceType(), 1);
    const std::string identifier = SystemInfo::get_deviceUniqueIdentifier().ToUtf8();
    EXPECT_FALSE(identifier.empty());
    // The identifier depends on the machine, so the test asks only that it is not empty and that a
    // second call repeats it.
    EXPECT_EQ(SystemInfo::get_deviceUniqueIdentifier().ToUtf8(), identifier);
    EXPECT_TRUE(SystemInfo::get_supportsRenderTextures());
    EXPECT_EQ(SystemInfo::get_graphicsDeviceName().ToUtf8(), GetGraphicsCaps().rendererString.c_str());

    GraphicsCaps& caps = GetGraphicsCaps();
    // Flags of tiers 0, 1, 2, 3 and 7.
    const std::pair<uint32_t, int32_t> levels[] = {{0x1, 20}, {0x21, 25}, {0xE3, 30}, {0xFF7, 35}, {0x3DFF7, 50}};
    for (const auto& [flags, level] : levels)
    {
        caps.shaderCaps = flags;
        EXPECT_EQ(SystemInfo::get_graphicsShaderLevel(), level) << std::hex << flags;
    }

    for (int32_t npot : {0, 1, 2})
    {
        caps.npotRenderTextureSupport = npot;
        // Any support above zero counts, so the values 1 and 2 give the same answer.
        EXPECT_EQ(SystemInfo::get_supportsImageEffects(), npot > 0) << npot;
    }
    // All bits below 0x4000 together are not enough, while 0x4000 alone is: a single flag decides
    // about compute shaders.
    caps.shaderCaps = 0x3FFF;
    EXPECT_FALSE(SystemInfo::get_supportsComputeShaders());
    caps.shaderCaps = 0x4000;
    EXPECT_TRUE(SystemInfo::get_supportsComputeShaders());

    using OndrelEngine::RenderTextureFormat;
    for (bool supported : {true, false})
    {
        // Entry 3 of the table is the one read for Shadowmap. Switching it both ways shows that
        // the answer is looked up and not fixed.
        caps.supportsRenderTextureFormat[3] = supported;
        EXPECT_EQ(SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::Shadowmap), supported);
    }
    // 27 is the last valid format and 28 the first refused. Negative values are refused as well,
    // before they can be used as an index into the table.
    EXPECT_EQ(ThrownMessage([] { SystemInfo::SupportsRenderTextureFormat(static_cast<RenderTextureFormat>(27)); }), "none");
    for (int32_t bad : {28, -1, INT_MIN})
        EXPECT_EQ(ThrownMessage([bad] { SystemInfo::SupportsRenderTextureFormat(static_cast<RenderTextureFormat>(bad)); }),
            "ArgumentException: Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat")
            << bad;
}

TEST_F(ScriptSystemInfoTest, SystemClockEpochAndNow)
{
    const System::DateTime epoch = OndrelEngine::SystemClock::Epoch();
    // Ticks are 100 nanoseconds counted from the start of year 1. The 719162 days up to 1970 times
    // 864000000000 ticks a day give this number.
    EXPECT_EQ(epoch.Ticks(), 621355968000000000ll);
    EXPECT_EQ(epoch.Kind(), System::DateTimeKind::Utc);
    // Read first, so the clock under test cannot be earlier unless it counts from another base.
    const int64_t before = System::DateTime::get_Now().Ticks();
    const int64_t now = OndrelEngine::SystemClock::get_now().Ticks();
    EXPECT_GE(now, before);
    // A minute leaves room for a slow machine, yet is far smaller than a time zone offset, which
    // would show if the two clocks used different zones.
    EXPECT_LT(now - before, 60ll * System::TimeSpan::TicksPerSecond);
}

// ---- Screen, Display, Cursor ---------------------------------------------------------------------

std::vector<void*> g_SizeQueries;

// Puts a fresh iPhone screen manager and a fake shell in place of the real ones. The display
// handles are small integers that the fake shell turns into sizes, so a test can tell from a size
// which handle reached the shell.
class ScriptScreenTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ResetScreenManagerIPhoneState();
        m_Previous = GetScreenManager();
        SetScreenManager(&m_Screen);
        m_SavedShell = GetShellInterface();
        // Starts as a copy of the current shell, so only the two size functions are replaced and
        // the other entries keep working.
        ShellInterface shell = m_SavedShell;
        // Display k of the fake shell has system size (100k, 10k) and rendering size (50k, 5k).
        shell.GetDisplaySystemSize = [](void* display, int* w, int* h) {
            // Notes which handle was asked for, so a test can also prove that the shell was not
            // called.
            g_SizeQueries.push_back(display);
            const int k = static_cast<int>(reinterpret_cast<intptr_t>(display));
            *w = 100 * k;
            *h = 10 * k;
        };
        shell.GetDisplayRenderingSize = [](void* display, int* w, int* h) {
            const int k = static_cast<int>(reinterpret_cast<intptr_t>(display));
            *w = 50 * k;
            *h = 5 * k;
        };
        SetShellInterface(shell);
        g_SizeQueries.clear();
    }
    void TearDown() override
    {
        // The placeholder main display again, for later cases of this process.
        mr::Array<mr::IntPtr> placeholder = mr::Array<mr::IntPtr>::New(1);
        // The array has one zero handle, which makes a single placeholder display. An empty array
        // would not do, as it leaves the list unchanged.
        OndrelEngine::Display::RecreateDisplayList(placeholder);
        // The handler set by a test writes through a pointer to one of its local variables, so it
        // must not survive the test.
        OndrelEngine::Display::DisplaysUpdated() = nullptr;
        ResetDisplayList();
        SetShellInterface(m_SavedShell);
        // m_Screen is a member of the fixture, so the previous manager has to be back before the
        // fixture is destroyed.
        SetScreenManager(m_Previous);
        ResetScreenManagerIPhoneState();
        ObjectModelTest::TearDown();
    }
    ScreenManagerIPhone m_Screen;
    ScreenManager* m_Previous = nullptr;
    ShellInterface m_SavedShell;
};

TEST_F(ScriptScreenTest, ScreenForwardsToTheScreenManager)
{
    using OndrelEngine::Screen;
    OnScreenOrientationChanged(640, 1136, 1);
    // The list of resolutions is empty, not null, although a current resolution exists.
    EXPECT_EQ(Screen::get_resolutions().get_Length(), 0);
    const OndrelEngine::Resolution current = Screen::get_currentResolution();
    EXPECT_EQ(current.get_width(), 640);
    EXPECT_EQ(current.get_height(), 1136);
    EXPECT_EQ(current.get_refreshRate(), 60);
    EXPECT_EQ(current.ToString().ToUtf8(), "640 x 1136 @ 60Hz");
    EXPECT_EQ(Screen::get_width(), 640);
    EXPECT_EQ(Screen::get_height(), 1136);
    EXPECT_EQ(Screen::get_dpi(), m_Screen.GetDPI());

    Screen::SetResolution(320, 568, true);
    int width = 0, height = 0;
    // Setting a resolution changes the size of the rendering surface, so the result is read there
    // and not from Screen.
    GetRenderingSurfaceSize(width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 568);

    // Automatic rotation and a fixed orientation exclude each other: asking for Portrait
    // afterwards withdraws the automatic request.
    Screen::set_orientation(OndrelEngine::ScreenOrientation::AutoRotation);
    EXPECT_TRUE(IsAutoRotationRequested());
    Screen::set_orientation(OndrelEngine::ScreenOrientation::Portrait);
    EXPECT_FALSE(IsAutoRotationRequested());
    EXPECT_EQ(GetRequestedOrientation(), 1);

    const struct
    {
        int32_t timeout;
        // Only -1 turns the idle timer off. The row -1 comes up again after -2, which shows that
        // the timer can be switched off once more after being turned back on.
        bool idleTimer;
    } sleeps[] = {{-1, false}, {-2, true}, {-1, false}, {0, true}, {30, true}};
    for (const auto& s : sleeps)
    {
        Screen::set_sleepTimeout(s.timeout);
        EXPECT_EQ(IsIdleTimerEnabled(), s.idleTimer) << s.timeout;
    }
    EXPECT_EQ(OndrelEngine::Cursor::get_lockState(), OndrelEngine::CursorLockMode::None);
}

TEST_F(ScriptScreenTest, DisplayListKeepsTheShellHandles)
{
    using OndrelEngine::Display;
    // Before the engine sends the list: one placeholder display whose sizes read 0.
    ASSERT_EQ(Display::get_displays().get_Length(), 1);
    mr::Ref<Display> placeholder = Display::get_main();
    EXPECT_EQ(placeholder->nativeDisplay.m_Value, 0);
    EXPECT_EQ(placeholder->get_systemWidth(), 0);
    EXPECT_EQ(placeholder->get_renderingHeight(), 0);
    // Odd starting values show whether the calls write anything. With a zero handle both leave the
    // variables alone and the shell is not asked.
    int32_t w = 7, h = 9;
    Display::GetSystemExtImpl(mr::IntPtr{0}, w, h);
    Display::GetRenderingExtImpl(mr::IntPtr{0}, w, h);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 9);
    EXPECT_TRUE(g_SizeQueries.empty());
    // Here it is the other way round: the call does write its outputs, so the starting 5s must
    // become 0.
    int32_t rx = 5, ry = 5;
    EXPECT_EQ(Display::RelativeMouseAtImpl(300, 200, rx, ry), 0);
    EXPECT_EQ(rx, 0);
    EXPECT_EQ(ry, 0);
    const OndrelEngine::Vector3 relative = Display::RelativeMouseAt(OndrelEngine::Vector3(300.5f, 200.0f, 0.0f));
    EXPECT_EQ(relative.x, 0.0f);
    EXPECT_EQ(relative.y, 0.0f);
    EXPECT_EQ(relative.z, 0.0f);

    // An empty list is ignored, so the main display is still the same object and scripts are not
    // left without one.
    Display::RecreateDisplayList(mr::Array<mr::IntPtr>::New(0));
    EXPECT_EQ(Display::get_main().ObjectStart(), placeholder.ObjectStart());

    // The engine's delivery of the shell's list: each element keeps its connection's handle.
    int updates = 0;
    // Static because the handler lambda captures nothing; it points to the local counter only for
    // the length of this test.
    static int* s_Updates = nullptr;
    s_Updates = &updates;
    Display::DisplaysUpdated() = mr::New<Display::DisplaysUpdatedHandler>(mr::FromLambda([] { ++*s_Updates; }));
    void* handles[] = {reinterpret_cast<void*>(intptr_t{3}), reinterpret_cast<void*>(intptr_t{4})};
    // Two steps: the first stores the handles on the engine side, the second hands them to the
    // managed Display class.
    UpdateDisplayList(handles, 2);
    SendDisplayListToScripts();
    mr::Array<mr::Ref<Display>> displays = Display::get_displays();
    ASSERT_EQ(displays.get_Length(), 2);
    // The main display is the first element itself, not a copy of it, and takes the place of the
    // earlier placeholder.
    EXPECT_EQ(Display::get_main().ObjectStart(), displays[0].Get().ObjectStart());
    for (int32_t i = 0; i < 2; ++i)
    {
        mr::Ref<Display> display = displays[i];
        EXPECT_EQ(display->nativeDisplay.m_Value, 3 + i) << i;
        // The handle 3 gives a system size of 300 by 30 and a rendering size of 150 by 15, so
        // display and handle cannot be mixed up unnoticed.
        EXPECT_EQ(display->get_systemWidth(), 100 * (3 + i)) << i;
        EXPECT_EQ(display->get_systemHeight(), 10 * (3 + i)) << i;
        EXPECT_EQ(display->get_renderingWidth(), 50 * (3 + i)) << i;
        EXPECT_EQ(display->get_renderingHeight(), 5 * (3 + i)) << i;
    }
    Display::FireDisplaysUpdated();
    // The handler was already set when the list was sent, so a count of exactly 1 also shows that
    // sending the list does not raise the event by itself.
    EXPECT_EQ(updates, 1);
}
} // namespace
