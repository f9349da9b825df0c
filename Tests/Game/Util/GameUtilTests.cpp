// GameUtil: the platform and screen helpers over scripted screen and touch natives, the wrap
// table, the text conversions, the version texts, the resource copies across a scene load, the
// ray helpers over a scripted physics query, the connectivity check's timelines on the harness
// clock with scripted downloads and once against the loopback server, and the prefixed flags
// across a restart of the preferences.
#include <gc/gc.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Ondrel/WWWConnection.h"
#include "Game/Config/GameConfig.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/PersistentObjects.h"
#include "Game/Util/PrefixedFlags.h"
#include "Game/Util/WebRequestDownload.h"
#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Managed/OndrelEngine/CoreModule/PlayerPrefs.h"
#include "Modules/OndrelWebRequest/OndrelWebRequestManager.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Tests/Game/Save/SaveTestSupport.h"
#include "Tests/Game/Util/UtilTestSupport.h"
#include "Tests/Support/WWWTestServer.h"

namespace
{
using Brelloq::GameUtil;
using GameTestSupport::Utf8;
using OndrelEngine::Vector3;
using namespace UtilTestSupport;
using Fake = ScriptingTestHarness::FakeInternalCall;

// The length is passed along with the units, so lone surrogates and other units reach the managed
// string unchanged.
mr::String Units(std::u16string_view units)
{
    return mr::String::FromUtf16(units.data(), units.size());
}

class GameUtilTest : public GameTestSupport::GameTest
{
};

TEST_F(GameUtilTest, PlatformAndScreen)
{
    // This is static because the fake is a plain function pointer without captures. It is set
    // again below, since a static keeps its value if the test is repeated in one process.
    static bool playing = false;
    Fake isPlaying{"OndrelEngine.Application::get_isPlaying()", +[]() { return playing; }};
    Fake platform{"OndrelEngine.Application::get_platform()", +[]() { return int32_t(31); }};
    playing = false;
    // Outside play the scripted platform number is not used: the answer is 8, although the native
    // says 31.
    EXPECT_EQ(GameUtil::GetPlatform(), 8);
    playing = true;
    EXPECT_EQ(GameUtil::GetPlatform(), 31);

    // The aspect is height over width: 768 / 1024 = 0.75.
    FakeScreen screen(1024, 768);
    EXPECT_FLOAT_EQ(GameUtil::GetScreenAspect(), 0.75f);
    EXPECT_EQ(GameUtil::GetScreenSize().x, 1024.0f);
    EXPECT_EQ(GameUtil::GetScreenSizePixels().height, 768);

    static mr::Array<OndrelEngine::Resolution> resolutions;
    Fake listed{"OndrelEngine.Screen::get_resolutions()", +[]() { return resolutions; }};
    // An empty list is valid input and gives a zeroed resolution instead of a read past the end.
    resolutions = mr::Array<OndrelEngine::Resolution>::New(0);
    const OndrelEngine::Resolution none = GameUtil::GetLargestResolution();
    EXPECT_EQ(none.m_Width + none.m_Height + none.m_RefreshRate, 0);
    // The larger entry comes second, so returning the first one would fail the check.
    resolutions = mr::Array<OndrelEngine::Resolution>::New(2);
    resolutions[0] = OndrelEngine::Resolution{640, 480, 60};
    resolutions[1] = OndrelEngine::Resolution{2048, 1536, 60};
    EXPECT_EQ(GameUtil::GetLargestResolution().m_Width, 2048);
    // The static would otherwise hold on to the managed array after the test.
    resolutions = nullptr;

    static std::vector<std::string> set;
    Fake fullScreen{"OndrelEngine.Screen::get_fullScreen()", +[]() { return true; }};
    // The fake records all four arguments as one line. The resolutions passed below ask for a rate
    // of 30, yet 0 is expected: the size is handed on and the refresh rate is not. The call
    // without a second argument ends up full screen, and false gives a window.
    Fake setResolution{"OndrelEngine.Screen::SetResolution", +[](int32_t w, int32_t h, bool full, int32_t rate) {
        set.push_back(std::to_string(w) + "x" + std::to_string(h) + (full ? " full " : " window ") + std::to_string(rate));
    }};
    set.clear();
    GameUtil::SetResolution(OndrelEngine::Resolution{800, 600, 30});
    GameUtil::SetResolution(OndrelEngine::Resolution{800, 600, 30}, false);
    EXPECT_EQ(set, (std::vector<std::string>{"800x600 full 0", "800x600 window 0"}));
}

TEST_F(GameUtilTest, SingleTapEndedTable)
{
    // Count and touch are scripted separately, so a row can report no touch while a valid one lies
    // ready.
    static int32_t count = 0;
    static OndrelEngine::Touch touch{};
    Fake touchCount{"OndrelEngine.Input::get_touchCount()", +[]() { return count; }};
    // The index is ignored, and any finger gets the same touch.
    Fake getTouch{"OndrelEngine.Input::INTERNAL_CALL_GetTouch", +[](int32_t, OndrelEngine::Touch& value) { value = touch; }};
    using Phase = OndrelEngine::TouchPhase;
    const struct
    {
        const char* name;
        int32_t count, taps;
        Phase phase;
        bool ended;
    } cases[] = {
        {"no touch", 0, 1, Phase::Ended, false},
        {"a single tap ends", 1, 1, Phase::Ended, true},
        {"still down", 1, 1, Phase::Stationary, false},
        {"a double tap", 1, 2, Phase::Ended, false},
    };
    for (const auto& row : cases)
    {
        count = row.count;
        // The touch is reset for each row, so no field from the row before can leak in.
        touch = OndrelEngine::Touch{};
        touch.m_TapCount = row.taps;
        touch.m_Phase = row.phase;
        EXPECT_EQ(GameUtil::IsSingleTapEnded(), row.ended) << row.name;
    }
}

// Width is counted in UTF-16 units, and every finished line, the last one too, ends in a line
// feed. For "aaaaa bbbbb" at width 8, both words with the space need 11 units, so the break falls
// at the space, which the line feed replaces.
TEST_F(GameUtilTest, WrapTable)
{
    const struct
    {
        const char* name;
        std::u16string text;
        int32_t width;
        // In "a\U0001F600b" at width 2 the pair takes two units: after "a" just one is left, so
        // the line ends early and the pair fills the next line alone. At width 1 a pair cannot fit
        // at all and is written whole, so a line may be wider than asked rather than hold half a
        // character.
        std::u16string wrapped;
    } cases[] = {
        {"two words", u"aaaaa bbbbb", 8, u"aaaaa\nbbbbb\n"},
        {"one line gets its line feed", u"abc", 5, u"abc\n"},
        {"empty", u"", 5, u""},
        {"width 0 keeps the input", u"abc def", 0, u"abc def"},
        {"a long word is cut at the width", u"abcdefghijkl", 5, u"abcde\nfghij\nkl\n"},
        {"empty lines stay", u"a\n\nb", 5, u"a\n\nb\n"},
        {"width 1", u"a b c", 1, u"a\nb\nc\n"},
        {"the white-space run at a break goes", u"aa  bb", 3, u"aa\nbb\n"},
        {"Unicode white space breaks", u"a\u3000b", 2, u"a\nb\n"},
        {"a surrogate pair is never split", u"a\U0001F600b", 2, u"a\n\U0001F600\nb\n"},
        {"a pair wider than the width stays whole", u"\U0001F600\U0001F600", 1, u"\U0001F600\n\U0001F600\n"},
        {"a lone surrogate is a unit like any other", u"ab\xD83D", 2, u"ab\n\xD83D\n"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(GameUtil::WrapText(Units(row.text), row.width).View(), std::u16string_view(row.wrapped)) << row.name;

    // Bad input of downloaded tables: a mebibyte without a space, at width 1 and 40.
    const std::u16string megabyte(1 << 20, u'x');
    // At width 1 each of the 2^20 units gets a line feed of its own, which doubles the length.
    EXPECT_EQ(GameUtil::WrapText(Units(megabyte), 1).get_Length(), 2 << 20);
    // 1048576 / 40 gives 26214 full lines and a rest of 16 units, which form one more line. That
    // makes 26215 line feeds, hence the added 1.
    EXPECT_EQ(GameUtil::WrapText(Units(megabyte), 40).get_Length(), (1 << 20) + (1 << 20) / 40 + 1);
}

TEST_F(GameUtilTest, TextConversions)
{
    // A default mr::String is the null string, which differs from an empty one.
    const mr::String none;
    EXPECT_EQ(GameUtil::CompareOrdinal(none, none), 0);
    // Null sorts before any text and equals itself, so the comparison can order lists with gaps.
    EXPECT_EQ(GameUtil::CompareOrdinal(none, u"a"_ms), -1);
    EXPECT_EQ(GameUtil::CompareOrdinal(u"a"_ms, none), 1);
    // The comparison goes by code unit and not by alphabet: "B" is 66 and "a" is 97, so the
    // capital comes first.
    EXPECT_LT(GameUtil::CompareOrdinal(u"B"_ms, u"a"_ms), 0);
    EXPECT_EQ(GameUtil::CompareOrdinal(u"a"_ms, u"a"_ms), 0);

    // Zero needs its own digit: dropping the leading zeros without an exception would leave an
    // empty text.
    EXPECT_EQ(Utf8(GameUtil::ToBinaryText(0)), "0");
    EXPECT_EQ(Utf8(GameUtil::ToBinaryText(5)), "101");
    // Negative numbers are written as their 32-bit two's complement, so they have 32 digits and no
    // minus sign.
    EXPECT_EQ(Utf8(GameUtil::ToBinaryText(-1)), std::string(32, '1'));
    EXPECT_EQ(Utf8(GameUtil::ToBinaryText(INT32_MIN)), "1" + std::string(31, '0'));

    // The managed array is copied into a vector so that it can be compared as a whole and printed
    // on failure.
    auto bytes = [](mr::Array<uint8_t> array) { return std::vector<uint8_t>(array.Data(), array.Data() + array.get_Length()); };
    // 63 is the question mark, which replaces what ASCII cannot hold.
    EXPECT_EQ(bytes(GameUtil::ToAsciiBytes(u"é"_ms)), (std::vector<uint8_t>{63}));
    EXPECT_EQ(bytes(GameUtil::ToAsciiBytes(Units(u"a\U0001F600"))), (std::vector<uint8_t>{97, 63, 63})); // one 63 per unit

    // The byte 0xFF cannot occur in UTF-8. It is replaced by U+FFFD, its neighbours survive, and
    // no error is logged.
    mr::Array<uint8_t> invalid = mr::Array<uint8_t>::New(3);
    invalid[0] = 'a';
    invalid[1] = 0xFF;
    invalid[2] = 'b';
    EXPECT_EQ(GameUtil::BytesToText(invalid).View(), std::u16string_view(u"a\uFFFDb"));
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
    // Empty and null arrays both give an empty text, and each logs one error, which makes the two
    // counted below.
    EXPECT_EQ(Utf8(GameUtil::BytesToText(mr::Array<uint8_t>::New(0))), "");
    EXPECT_EQ(Utf8(GameUtil::BytesToText(nullptr)), "");
    EXPECT_EQ(CountLogOfType(LogType_Error), 2);

    // The value with the smaller magnitude is returned with its sign kept. On a tie the second
    // argument wins, so -2 and 2 give 2.
    EXPECT_EQ(GameUtil::AbsMin(-2.0f, 2.0f), 2.0f);
    EXPECT_EQ(GameUtil::AbsMin(-1.0f, 2.0f), -1.0f);
    // Both ends of the range belong to it.
    EXPECT_TRUE(GameUtil::IsInRange(1.0f, 1.0f, 2.0f));
    EXPECT_TRUE(GameUtil::IsInRange(2.0f, 1.0f, 2.0f));
    EXPECT_FALSE(GameUtil::IsInRange(2.5f, 1.0f, 2.0f));
    EXPECT_EQ(Utf8(GameUtil::Truncate(u"abcdef"_ms, 3)), "abc");
    EXPECT_EQ(Utf8(GameUtil::Truncate(u"ab"_ms, 3)), "ab");
    // The plus sign has to be encoded, since many servers read a bare "+" in a query as a space.
    EXPECT_EQ(Utf8(GameUtil::ApplyUrlSubstitutions(u"a b+c"_ms)), "a%20b%2Bc");
    EXPECT_EQ(Utf8(GameUtil::EmptyText()), "");

    // The accessor's two lambdas refer to this local, so it has to outlive their last use. Toggle
    // reads through the getter and writes the opposite through the setter.
    bool stored = false;
    auto accessor = mr::New<Brelloq::ValueAccessor<bool>>(mr::New<System::Func<bool>>(mr::FromLambda([&stored]() { return stored; })),
        mr::New<System::Action<bool>>(mr::FromLambda([&stored](bool value) { stored = value; })));
    GameUtil::Toggle(accessor);
    EXPECT_TRUE(stored);
    GameUtil::Toggle(accessor);
    EXPECT_FALSE(stored);
}

TEST_F(GameUtilTest, VersionTextTable)
{
    const struct
    {
        // A std::string and not a literal pointer, because two rows build texts of ten thousand
        // characters.
        std::string text;
        bool parses;
        // A build of -1 is how System::Version marks a part that was not given. The numbers of
        // rows that do not parse are not read.
        int32_t major, minor, build;
    } cases[] = {
        {"1.2", true, 1, 2, -1},
        {"v1.10.3", true, 1, 10, 3},
        {"Version 2.0.1 ", true, 2, 0, 1},
        {"1.2.3.4", true, 1, 2, 3},
        {"", false, 0, 0, 0},
        {"1", false, 0, 0, 0},
        {"x", false, 0, 0, 0},
        {"1.2.3.4.5", false, 0, 0, 0},
        {"1.2-beta", false, 0, 0, 0},
        {"99999999999.1", false, 0, 0, 0},
        {"1.-2", false, 0, 0, 0},
        {std::string(10000, '.'), false, 0, 0, 0},
        {"1." + std::string(10000, '9'), false, 0, 0, 0},
    };
    for (const auto& row : cases)
    {
        // The label is cut to 20 characters so that the very long rows do not flood the output.
        SCOPED_TRACE(row.text.substr(0, 20));
        // The version starts as 9.9 so that a failed parse has something to clear: the reference
        // must come back null and may not keep the old value.
        mr::Ref<System::Version> version = mr::New<System::Version>(u"9.9"_ms);
        EXPECT_EQ(GameUtil::TryParseVersion(mr::String::FromUtf8(row.text.c_str()), version), row.parses);
        // ASSERT protects the reads below from a null version.
        ASSERT_EQ(static_cast<bool>(version), row.parses);
        if (row.parses)
        {
            EXPECT_EQ(version->get_Major(), row.major);
            EXPECT_EQ(version->get_Minor(), row.minor);
            EXPECT_EQ(version->get_Build(), row.build);
        }
    }
    mr::Ref<System::Version> version;
    EXPECT_FALSE(GameUtil::TryParseVersion(nullptr, version));
    // The parts compare as numbers, so 1.2 is less than 1.10, although as text "1.2" would sort
    // after "1.10".
    mr::Ref<System::Version> low, high;
    ASSERT_TRUE(GameUtil::TryParseVersion(u"1.2"_ms, low));
    ASSERT_TRUE(GameUtil::TryParseVersion(u"1.10"_ms, high));
    EXPECT_TRUE(System::Version::op_LessThan(low, high));
    EXPECT_EQ(Utf8(GameUtil::StripVersionText(u"v1.2"_ms)), "1.2");
    // Null text passes through as null.
    EXPECT_EQ(GameUtil::StripVersionText(nullptr).ObjectStart(), nullptr);
}

// Resources.Load over a table of paths to loaded objects.
struct ScriptedResources
{
    // The table is static because the fake cannot capture. It also keeps the loaded objects
    // referenced while a test runs.
    static inline std::map<std::string, mr::Ref<OndrelEngine::Object>> loaded;
    // The requested type is ignored, and an unknown path answers null, as a missing resource does.
    Fake load{"OndrelEngine.Resources::Load", +[](mr::String path, mr::Ref<System::Type>) -> mr::Ref<OndrelEngine::Object> {
        auto found = loaded.find(path.ToUtf8());
        return found != loaded.end() ? found->second : nullptr;
    }};
    // Without this the static table would still refer to this test's objects when the next test
    // starts.
    ~ScriptedResources() { loaded.clear(); }
};

TEST_F(GameUtilTest, LoadedCopiesAreKeptAcrossASceneLoadWhenAsked)
{
    ScriptedResources resources;
    ScriptedResources::loaded["Props/Lamp"] = MakeObject("Lamp")->get_gameObject();
    // The config object serves as a resource that is not a game object.
    ScriptedResources::loaded["Settings"] = LoadConfig();

    // A missing path gives null and one error that names the path, even when keeping was asked
    // for.
    EXPECT_EQ(GameUtil::LoadAndInstantiate(u"Props/Missing"_ms, true).ObjectStart(), nullptr);
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    EXPECT_EQ(CountLog("Props/Missing"), 1);

    // Both come from the same loaded object, and only the flag differs, so the unload further down
    // separates them by that alone.
    mr::Ref<OndrelEngine::GameObject> kept = GameUtil::LoadGameObject(u"Props/Lamp"_ms, true);
    mr::Ref<OndrelEngine::GameObject> plain = GameUtil::LoadGameObject(u"Props/Lamp"_ms, false);
    ASSERT_TRUE(kept);
    ASSERT_TRUE(plain);
    // The result has to be a copy; handing out the loaded object itself would let a caller change
    // the resource.
    EXPECT_NE(kept, ScriptedResources::loaded["Props/Lamp"]);
    EXPECT_TRUE(Brelloq::PersistentObjects::IsKept(kept));
    EXPECT_FALSE(Brelloq::PersistentObjects::IsKept(plain));

    // A copy that is no game object is returned, and its keeping refused with an error.
    mr::Ref<OndrelEngine::Object> settings = GameUtil::LoadAndInstantiate(u"Settings"_ms, true);
    EXPECT_TRUE(mr::As<Brelloq::GameConfig>(mr::Ref<mr::Object>(settings)));
    // The count includes the error from the missing path above, so the refused keeping added
    // exactly one.
    EXPECT_EQ(CountLogOfType(LogType_Error), 2);
    // LoadGameObject answers null when the resource has another type, whereas LoadAndInstantiate
    // hands such a copy back.
    EXPECT_EQ(GameUtil::LoadGameObject(u"Settings"_ms, false).ObjectStart(), nullptr);
    // The test owns this copy and removes it before the scene goes.
    OndrelEngine::Object::DestroyImmediate(settings);

    harness.UnloadScene();
    // op_Implicit asks whether the engine object is still alive. The reference "plain" is itself
    // not null after the unload, so a bare null check would not notice that its object is gone.
    EXPECT_TRUE(OndrelEngine::Object::op_Implicit(kept));
    EXPECT_TRUE(Brelloq::PersistentObjects::IsKept(kept));
    EXPECT_FALSE(OndrelEngine::Object::op_Implicit(plain));
    EXPECT_FALSE(Brelloq::PersistentObjects::IsKept(plain));
    EXPECT_TRUE(GameUtil::CheckAssigned(kept));
    EXPECT_FALSE(GameUtil::CheckAssigned(plain));
    EXPECT_FALSE(GameUtil::CheckAssigned(nullptr));
    // Two lines, one for the destroyed object and one for null; the living one logs nothing.
    EXPECT_EQ(CountLog("A reference is not assigned in the scene"), 2);
}

// A physics query that answers the scripted hits; each hit's collider is a wrapper whose
// transform the test chooses.
struct ScriptedPhysics
{
    // The scripted state is static because the fakes below cannot capture. The destructor empties
    // it for the next test.
    static inline std::vector<OndrelEngine::RaycastHit> hits;
    static inline std::map<mr::Object*, mr::Object*> transforms; // collider -> transform
    static inline mr::Array<OndrelEngine::RaycastHit> reused;     // what a query answering one array hands back
    static inline mr::Ref<OndrelEngine::Transform> (*realTransform)(mr::Ref<OndrelEngine::Component>) = nullptr;

    // This member exists for its initializer. Members are initialized in the order of declaration,
    // so the real function is looked up before the fake "transform" below replaces it. Placed
    // after that fake, it would fetch the replacement, which would then call itself without end
    // for any component not in the table.
    bool saved = [] {
        realTransform = reinterpret_cast<mr::Ref<OndrelEngine::Transform> (*)(mr::Ref<OndrelEngine::Component>)>(ScriptingTestHarness::RegisteredInternalCall("OndrelEngine.Component::get_transform()"));
        return true;
    }();
    Fake all{"OndrelEngine.Physics::INTERNAL_CALL_RaycastAll", +[](Vector3&, Vector3&, float, int32_t, int32_t) {
        mr::Array<OndrelEngine::RaycastHit> array = mr::Array<OndrelEngine::RaycastHit>::New(static_cast<int64_t>(hits.size()));
        // The hits are handed over in the order in which the test listed them, so any sorting seen
        // later comes from GameUtil.
        for (size_t i = 0; i < hits.size(); ++i)
            array[static_cast<int64_t>(i)] = hits[i];
        return array;
    }};
    // A hit's transform asks for the collider's body first; the stand-ins have none.
    Fake body{"OndrelEngine.Collider::get_attachedRigidbody", +[](mr::Ref<OndrelEngine::Collider>) { return mr::Ref<OndrelEngine::Rigidbody>(); }};
    // Colliders from HitAt get their scripted transform, and every other component still gets its
    // real one.
    Fake transform{"OndrelEngine.Component::get_transform()", +[](mr::Ref<OndrelEngine::Component> self) -> mr::Ref<OndrelEngine::Transform> {
        auto found = transforms.find(self.ObjectStart());
        return found != transforms.end() ? mr::Ref<OndrelEngine::Transform>::FromObject(found->second) : realTransform(self);
    }};

    StandIns standIns;
    // A hit at (0, 0, z) on a collider on transform `on`.
    OndrelEngine::RaycastHit HitAt(float z, TransformRef on)
    {
        mr::Ref<OndrelEngine::Collider> collider = standIns.Make<OndrelEngine::BoxCollider>();
        transforms[collider.ObjectStart()] = on.ObjectStart();
        OndrelEngine::RaycastHit hit{};
        hit.m_Point = Vector3(0, 0, z);
        hit.m_Distance = z;
        hit.m_Collider = collider;
        return hit;
    }
    // The statics would otherwise carry hits and object addresses into the next test.
    ~ScriptedPhysics()
    {
        hits.clear();
        transforms.clear();
        reused = nullptr;
    }
};

TEST_F(GameUtilTest, TheFirstHitPassesOverRejectedOnesInDistanceOrder)
{
    ScriptedPhysics physics;
    TransformRef near = MakeObject("near"), middle = MakeObject("middle"), far = MakeObject("far");
    // The distances are listed as 9, 1, 5, so neither the given order nor its reverse is the
    // sorted one.
    ScriptedPhysics::hits = {physics.HitAt(9, far), physics.HitAt(1, near), physics.HitAt(5, middle)};
    const OndrelEngine::Ray ray(Vector3(0, 0, 0), Vector3(0, 0, 1));

    mr::Array<OndrelEngine::RaycastHit> sorted = GameUtil::RaycastAllByCameraDistance(ray, -1, 100.0f);
    ASSERT_EQ(sorted.get_Length(), 3);
    EXPECT_EQ(sorted[0].get_transform(), near);
    EXPECT_EQ(sorted[2].get_transform(), far);

    OndrelEngine::RaycastHit hit{};
    // Without a skip test no hit is rejected, and the nearest wins.
    ASSERT_TRUE(GameUtil::RaycastFirst(nullptr, ray, hit, -1, 100.0f));
    EXPECT_EQ(hit.get_transform(), near);
    // The skip test returns true for a hit to pass over, so rejecting "near" at 1 leaves "middle"
    // at 5 as the next one.
    auto skipNear = mr::New<GameUtil::HitSkipTest>(mr::FromLambda([near](OndrelEngine::RaycastHit h) { return h.get_transform() == near; }));
    ASSERT_TRUE(GameUtil::RaycastFirst(skipNear, ray, hit, -1, 100.0f));
    EXPECT_EQ(hit.get_transform(), middle);
    auto skipAll = mr::New<GameUtil::HitSkipTest>(mr::FromLambda([](OndrelEngine::RaycastHit) { return true; }));
    EXPECT_FALSE(GameUtil::RaycastFirst(skipAll, ray, hit, -1, 100.0f));
    // On failure the output is cleared: it held the hit on "middle" from the call before, and its
    // collider is now null.
    EXPECT_EQ(hit.get_collider().ObjectStart(), nullptr);

    // Over a query that hands back one array every time, sorting allocates nothing: its comparer
    // is made once, not per call.
    ScriptedPhysics::reused = GameUtil::RaycastAllByCameraDistance(ray, -1, 100.0f);
    {
        Fake same{"OndrelEngine.Physics::INTERNAL_CALL_RaycastAll", +[](Vector3&, Vector3&, float, int32_t, int32_t) { return ScriptedPhysics::reused; }};
        // One call ahead of the measurement takes the allocations that happen just once, such as
        // making the comparer, out of the count.
        GameUtil::RaycastAllByCameraDistance(ray, -1, 100.0f);
        // This counter is the total allocated since the start and does not fall when memory is
        // collected, so a single allocation in the 1000 calls would show in the difference.
        const size_t before = GC_get_total_bytes();
        for (int i = 0; i < 1000; ++i)
            GameUtil::RaycastAllByCameraDistance(ray, -1, 100.0f);
        EXPECT_EQ(GC_get_total_bytes() - before, 0u);
        EXPECT_EQ(GameUtil::RaycastAllByCameraDistance(ray, -1, 100.0f)[0].get_transform(), near);
    }

    // The comparer is an order: one transform, or one distance, compares equal both ways.
    mr::Ref<GameUtil::HitDistanceComparer> comparer = mr::New<GameUtil::HitDistanceComparer>(Vector3(0, 0, 0));
    // a and b share the distance 3 on different transforms, while a and c share the transform at
    // distances 3 and 8.
    const OndrelEngine::RaycastHit a = physics.HitAt(3, near), b = physics.HitAt(3, far), c = physics.HitAt(8, near);
    EXPECT_EQ(comparer->Compare(a, b), 0);
    EXPECT_EQ(comparer->Compare(b, a), 0);
    // The shared transform decides here, so the distances 3 and 8 are not compared.
    EXPECT_EQ(comparer->Compare(a, c), 0);
    // Nearer comes first: 3 against 8 gives -1, and swapping the arguments gives 1.
    EXPECT_EQ(comparer->Compare(b, c), -1);
    EXPECT_EQ(comparer->Compare(c, b), 1);
}

// The fixture runs the connectivity check on the harness clock, with scripted random numbers and,
// if asked, scripted downloads. Reports go through ScriptFixture::Record, which Timeline
// intercepts to note the game time of each.
class UrlCheckTest : public GameTestSupport::GameTest
{
protected:
    // An eighth of a second is exact in binary, so adding up frames does not round: eight frames
    // make one second.
    static constexpr float kFrame = 0.125f;
    static inline float draw = 0.5f;
    Fake random{"OndrelEngine.Random::Range(System.Single,System.Single)", +[](float, float) { return draw; }};
    // The downloads are kept in the order of the CheckUrl calls, so a test steers each one by its
    // index.
    std::vector<mr::Ref<GameFixture::ScriptedDownload>> opened;

    void SetUp() override
    {
        GameTest::SetUp();
        harness.UseTimeManager();
        // A few frames run first, so a check does not begin in the very first frame of the clock.
        Steps(3, kFrame);
    }
    void TearDown() override
    {
        // The opener is stored statically in GameUtil, and its lambda holds this fixture's
        // address, so it has to be removed before the fixture goes.
        GameUtil::SetDownloadOpener(nullptr);
        GameTest::TearDown();
    }
    void OpenScriptedDownloads()
    {
        // The address is ignored: the outcome is whatever the test later writes into the download.
        GameUtil::SetDownloadOpener(mr::New<GameUtil::DownloadOpener>(mr::FromLambda([this](mr::String url) -> mr::Ref<Brelloq::IDownload> {
            mr::Ref<GameFixture::ScriptedDownload> download = mr::New<GameFixture::ScriptedDownload>();
            opened.push_back(download);
            return download;
        })));
    }
    static mr::Ref<System::Action<bool>> Reporting()
    {
        return mr::New<System::Action<bool>>(mr::FromLambda([](bool reachable) { ScriptFixture::Record(reachable ? "true" : "false"); }));
    }
    struct Report
    {
        double after; // seconds of game time after the check
        std::string answer;
    };
    std::vector<Report> Timeline(int frames)
    {
        const double start = harness.GetTime()->GetCurTime();
        std::vector<Report> seen;
        // The hook refers to locals of this function, so the previous one must be put back before
        // returning. While it is in place, reports do not reach the earlier hook.
        auto previous = harness.onRecord;
        harness.onRecord = [&](const std::string& tag) { seen.push_back({harness.GetTime()->GetCurTime() - start, tag}); };
        Steps(frames, kFrame);
        harness.onRecord = previous;
        return seen;
    }
    // One report, in the frame at which the simulated check's second has passed.
    static void ExpectOneSecondLater(const std::vector<Report>& reports, const char* answer)
    {
        // ASSERT, because the lines below read reports[0].
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].answer, answer);
        // The report may come no sooner than one second after the check and no later than one
        // frame beyond that, up to 1.125 s, with a small allowance for rounding.
        EXPECT_GE(reports[0].after, 1.0 - 1e-4);
        EXPECT_LT(reports[0].after, 1.0 + kFrame + 1e-4);
    }
};

TEST_F(UrlCheckTest, WithoutTheSwitchTheCheckIsSimulatedAfterOneSecond)
{
    GameUtil::CheckUrl(u"http://127.0.0.1:1/"_ms, Reporting(), false, 5.0f);
    // Twelve frames of 0.125 s are 1.5 s, which leaves room for the report and would reveal a
    // second one.
    draw = 0.5f;
    ExpectOneSecondLater(Timeline(12), "true");
    // The random draw decides the simulated answer: 0.5 gave true, and 0.05 gives false.
    draw = 0.05f;
    LoadConfig()->checkUrlsOnline = false;
    GameUtil::CheckUrl(u"http://127.0.0.1:1/"_ms, Reporting(), true, 5.0f);
    ExpectOneSecondLater(Timeline(12), "false");

    // No callback: nothing starts.
    const int runners = OndrelEngine::Object::FindObjectsOfType<Brelloq::TaskManager>().get_Length();
    GameUtil::CheckUrl(u"http://127.0.0.1:1/"_ms, nullptr, false, 5.0f);
    EXPECT_TRUE(Timeline(12).empty());
    EXPECT_EQ(OndrelEngine::Object::FindObjectsOfType<Brelloq::TaskManager>().get_Length(), runners);
}

TEST_F(UrlCheckTest, WithTheSwitchADownloadAnswersAtPriorityZero)
{
    LoadConfig()->checkUrlsOnline = true;
    OpenScriptedDownloads();
    const mr::Ref<System::Action<bool>> report = Reporting();
    GameUtil::CheckUrl(u"http://127.0.0.1/ok"_ms, report, false, 2.0f);
    GameUtil::CheckUrl(u"http://127.0.0.1/missing"_ms, report, false, 2.0f);
    GameUtil::CheckUrl(u"http://127.0.0.1/slow"_ms, report, true, 1.0f);
    // No frame has run yet, so each download is opened inside the CheckUrl call itself.
    ASSERT_EQ(opened.size(), 3u);
    for (const auto& download : opened)
        EXPECT_EQ(download->priority, 0);
    // The first download succeeds, the second is done with an error, and the third is left
    // unfinished so that its time-out of one second has to end it.
    opened[0]->done = true;
    opened[1]->done = true;
    opened[1]->error = u"404 Not Found"_ms;
    // Sixteen frames are two seconds, enough for the third check to time out.
    std::vector<Report> timeline = Timeline(16);
    ASSERT_EQ(timeline.size(), 3u);
    EXPECT_EQ(timeline[0].answer, "true");
    EXPECT_LT(timeline[0].after, 0.5);
    EXPECT_EQ(timeline[1].answer, "false");
    EXPECT_EQ(timeline[2].answer, "false"); // timed out
    EXPECT_GT(timeline[2].after, 1.0);
    // An unreachable address is an ordinary answer, so neither the HTTP error nor the time-out is
    // logged as an error.
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
    // Each download is given back once its check has answered, the timed-out one too.
    for (const auto& download : opened)
        EXPECT_EQ(download->disposals, 1);

    // No download could be opened: false at once, with an error.
    GameUtil::SetDownloadOpener(mr::New<GameUtil::DownloadOpener>(mr::FromLambda([](mr::String) { return mr::Ref<Brelloq::IDownload>(); })));
    GameUtil::CheckUrl(u"http://127.0.0.1/ok"_ms, report, false, 2.0f);
    // The recorded line begins with the current frame number although no step was made, which
    // shows that the callback ran inside the CheckUrl call.
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{std::to_string(harness.Clock().frameCount) + " false"}));
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
}

// The engine's web requests over the shell's real connections, as the player runs them: the job
// system, the connections in the shell table and the request manager, given back at the end.
class LoopbackWeb
{
public:
    // The order matters: the job system has to exist and the connection entries have to be in the
    // shell table before the request manager starts to work with them.
    LoopbackWeb()
    {
        CreateJobSystem();
        m_SavedShell = GetShellInterface();
        // The entries go into a copy, so the saved table stays as it was and can be put back at
        // the end.
        ShellInterface shell = m_SavedShell;
        InstallWWWConnectionShellEntries(shell);
        SetShellInterface(shell);
        GetOrCreateOndrelWebRequestManager().Start();
    }
    ~LoopbackWeb()
    {
        // A finished request leaves the manager once its last step has run on the background
        // queue, which can be a moment after the check saw it done.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The limit turns a request that never finishes into a failed expectation below instead of
        // a test that hangs.
        while (GetOndrelWebRequestManager()->GetLiveRequestCount() != 0 && std::chrono::steady_clock::now() < deadline)
        {
            // Pumping is part of the waiting: the main thread's share of the work has to run for
            // the count to fall.
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(GetOndrelWebRequestManager()->GetLiveRequestCount(), 0u) << "a request outlived its check";
        // Shutdown is followed by one more pump for callbacks that are still queued. The manager
        // is destroyed only after the job system has stopped, and Pump must not be called after
        // that, since it uses the manager without a check.
        GetOndrelWebRequestManager()->Shutdown();
        Pump();
        ShutdownJobSystem();
        DestroyJobSystem();
        DestroyOndrelWebRequestManager();
        SetShellInterface(m_SavedShell);
    }
    // The destructor takes down global systems, so a copy would take them down twice.
    LoopbackWeb(const LoopbackWeb&) = delete;
    LoopbackWeb& operator=(const LoopbackWeb&) = delete;

    // The main thread's share of the requests: the callbacks the connection threads queued and
    // the manager's tick.
    static void Pump()
    {
        // Without a queue there are no callbacks to run, and just the manager's tick remains.
        if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
            queue->ExecuteMainThreadJobs();
        GetOndrelWebRequestManager()->Tick();
    }

private:
    ShellInterface m_SavedShell;
};

class UrlCheckOnlineTest : public UrlCheckTest
{
protected:
    // Held by pointer so that the fixture decides when it starts and ends, instead of the member's
    // own construction and destruction.
    std::unique_ptr<LoopbackWeb> web;
    void SetUp() override
    {
        UrlCheckTest::SetUp();
        web = std::make_unique<LoopbackWeb>();
    }
    void TearDown() override
    {
        // The base goes down first, while the web is still running, and the web is released after
        // it.
        UrlCheckTest::TearDown();
        web.reset();
    }
    // Frames (and the web's main-thread work) until `done`, with a limit of 15 s of real time.
    bool RunUntil(const std::function<bool()>& done)
    {
        // Real time is used because the connections run on their own threads and do not follow the
        // harness clock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // The condition is tested before any work, so one that already holds costs no frame.
        while (!done())
        {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            // The web's callbacks run before the frame, so the frame's scripts can see their
            // results at once.
            LoopbackWeb::Pump();
            harness.Step(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

TEST_F(UrlCheckOnlineTest, AGetToTheLoopbackServerAnswersTrueAndARefusedPortFalse)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    // A server is started and destroyed just to learn its port. The port was valid a moment ago
    // and nobody listens on it now, so a connection to it is refused.
    int closedPort = 0;
    {
        WWWTestServer gone;
        closedPort = gone.Port();
    }
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort) + "/echo";

    // The download's error texts: none on success, the status first for an HTTP error, the
    // request's text for a network error.
    const std::pair<std::string, std::string> downloads[] = {{server.URL("/echo"), "(null)"},
        {server.URL("/nowhere"), "404 " + Utf8(OndrelEngine::Networking::OndrelWebRequest::GetWebErrorString(10))},
        {refused, Utf8(OndrelEngine::Networking::OndrelWebRequest::GetWebErrorString(8))}};
    // "(null)" is how Utf8 prints a null string, so success means that there is no error text at
    // all and not an empty one.
    for (const auto& [url, error] : downloads)
    {
        mr::Ref<Brelloq::IDownload> download = Brelloq::WebRequestDownload::Open(mr::String::FromUtf8(url.c_str()));
        ASSERT_TRUE(download);
        ASSERT_TRUE(RunUntil([&] { return download->get_isDone(); })) << url;
        EXPECT_EQ(Utf8(download->get_error()), error) << url;
        // The test opened this download directly, so it has to give it back itself; LoopbackWeb
        // waits at the end for all requests to be gone.
        download->Dispose();
    }

    // The check itself, with a time-out far beyond the answer.
    LoadConfig()->checkUrlsOnline = true;
    for (const auto& [url, answer] : {std::pair<std::string, std::string>{server.URL("/echo"), "true"}, {refused, "false"}})
    {
        // Each turn of RunUntil sleeps at least 1 ms but moves the game clock by 1/60 s, so game
        // time runs ahead of real time. At most about 15000 turns fit into its 15 s, which is 250
        // s of game time, still well below the 600 s given here.
        GameUtil::CheckUrl(mr::String::FromUtf8(url.c_str()), Reporting(), false, 600.0f);
        ASSERT_TRUE(RunUntil([&] { return !frames.empty(); })) << url;
        const std::vector<std::string> reports = TakeFrames();
        ASSERT_EQ(reports.size(), 1u) << url;
        // A report reads "frame answer", and the frame number depends on the network, so just the
        // part after the space is compared.
        EXPECT_EQ(reports[0].substr(reports[0].find(' ') + 1), answer) << url;
    }
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}

class PrefixedFlagsTest : public SaveTestSupport::SaveTest
{
};

TEST_F(PrefixedFlagsTest, FlagsUseTheirPrefixAndAreSavedAtOnce)
{
    // Flags are integers in the player preferences under the prefix, an underscore and the name.
    mr::Ref<Brelloq::PrefixedFlags> flags = mr::New<Brelloq::PrefixedFlags>(u"p"_ms);
    EXPECT_EQ(Utf8(flags->MakeKey(u"x"_ms)), "p_x");
    // The flag has not been stored yet, so the caller's default comes back, whichever it is.
    EXPECT_TRUE(flags->GetFlag(u"x"_ms, true));
    EXPECT_FALSE(flags->GetFlag(u"x"_ms, false));
    flags->SetFlag(u"x"_ms, true);
    // Written past PrefixedFlags to put a value other than 0 and 1 under one of its keys.
    OndrelEngine::PlayerPrefs::SetInt(u"p_two"_ms, 2);
    OndrelEngine::PlayerPrefs::Save();
    OndrelEngine::PlayerPrefs::SetInt(u"p_unsaved"_ms, 1); // a plain write waits for a save

    Restart(); // a new run reads the preferences file again
    flags = mr::New<Brelloq::PrefixedFlags>(u"p"_ms);
    // The default is the opposite of the stored value, so true can come only from the file.
    EXPECT_TRUE(flags->GetFlag(u"x"_ms, false));
    EXPECT_FALSE(flags->GetFlag(u"two"_ms, true)); // only 1 reads as true
    EXPECT_FALSE(OndrelEngine::PlayerPrefs::HasKey(u"p_unsaved"_ms));
    // No Save follows this call, so the value found after the restart was written out by SetFlag
    // itself.
    flags->SetFlag(u"x"_ms, false);
    Restart();
    // A stored false has to win over the default true, which shows that a cleared flag is kept as
    // a value and not treated as missing.
    EXPECT_FALSE(mr::New<Brelloq::PrefixedFlags>(u"p"_ms)->GetFlag(u"x"_ms, true));
}
} // namespace
