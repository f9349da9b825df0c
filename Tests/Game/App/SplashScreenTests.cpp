// The start-up splash screen: when its hide routine starts (the third update by default, the
// first with framesBeforeStart 0), the start-up and the scene flow it runs, and when it destroys
// its object: framesBeforeHide frames later without the alternative picture, after the rest of the
// minimum time (real time measured, scaled time waited) with it; a missing picture is the asset
// check's error and the default splash stays.
#include <string>

#include "Game/App/SplashScreen.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/AsyncOperation.h"
#include "Managed/OndrelEngine/CoreModule/Sprite.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Tests/Game/App/FlowTestSupport.h"

namespace
{
using Brelloq::AppHelpers;
using Brelloq::SplashScreen;
using FlowTestSupport::FakeInternalCall;
using FlowTestSupport::Note;

class SplashTest : public FlowTestSupport::FlowTest
{
protected:
    static inline float s_RealTime = 0.0f;
    static inline mr::Object* s_Picture = nullptr;
    FakeInternalCall realTime{"OndrelEngine.Time::get_realtimeSinceStartup", +[]() { return s_RealTime; }};
    FakeInternalCall load{"OndrelEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
        +[](mr::String name, int32_t, bool, bool) -> mr::Ref<OndrelEngine::AsyncOperation> {
            Note("LoadSceneAsync " + name.ToUtf8());
            return mr::New<OndrelEngine::AsyncOperation>();
        }};
    FakeInternalCall resources{"OndrelEngine.Resources::Load",
        +[](mr::String path, mr::Ref<System::Type>) -> mr::Ref<OndrelEngine::Object> {
            return path.ToUtf8() == "Splash/Alternate" ? mr::Ref<OndrelEngine::Object>::FromObject(s_Picture) : nullptr;
        }};

    void SetUp() override
    {
        FlowTest::SetUp();
        s_RealTime = 0.0f;
        s_Picture = nullptr;
        config = LoadConfig();
        config->servicePairs = mr::New<Brelloq::ServicePairs>();
        config->servicePairs->second = mr::New<Brelloq::ServicePair>();
        // The first chapter of the scene flow's catalogue: one level.
        catalog = OndrelEngine::ScriptableObject::CreateInstance<Brelloq::LevelCatalog>();
        Brelloq::AssetSingleton<Brelloq::LevelCatalog>::StaticsStorage().instance = catalog;
        for (const char* scene : {"Menu", "Level1"})
        {
            mr::Ref<Brelloq::LevelGroup> group = mr::New<Brelloq::LevelGroup>();
            mr::Ref<Brelloq::SceneEntry> entry = mr::New<Brelloq::SceneEntry>();
            entry->sceneName = mr::String::FromUtf8(scene);
            group->levels->Add(entry);
            catalog->groups->Add(group);
        }
    }
    void TearDown() override
    {
        OndrelEngine::Object::DestroyImmediate(catalog);
        FlowTest::TearDown();
    }
    mr::Ref<SplashScreen> Splash(int32_t framesBeforeStart = 2)
    {
        GameObject& gameObject = harness.NewGameObject("Splash");
        mr::Ref<SplashScreen> splash = Add<SplashScreen>(gameObject);
        splash->framesBeforeStart = framesBeforeStart;
        splash->objectToHide = GameTestSupport::Wrap<OndrelEngine::GameObject>(harness.NewGameObject("Logo"));
        return splash;
    }
    // The updates until the start-up has run (the hide routine's first step), counted from 1.
    int UpdatesUntilStartup()
    {
        for (int update = 1; update <= 10; ++update)
        {
            harness.Step(1.0f / 60.0f);
            if (AppHelpers::get_StartupDone())
                return update;
        }
        return -1;
    }

    mr::Ref<Brelloq::GameConfig> config;
    mr::Ref<Brelloq::LevelCatalog> catalog;
};

TEST_F(SplashTest, TheHideRoutineStartsAfterFramesBeforeStartUpdates)
{
    mr::Ref<SplashScreen> splash = Splash();
    EXPECT_EQ(UpdatesUntilStartup(), 3);
    EXPECT_FALSE(splash->get_enabled()) << "the update stops";
    EXPECT_EQ(Brelloq::SceneEntry::get_Current(), Brelloq::LevelGroup::FirstLevel(catalog->groups->get_Item(1)))
        << "no last played entry: the first chapter";
    harness.Step(1.0f / 60.0f);
    EXPECT_EQ(FlowTestSupport::TakeCalls().back(), "LoadSceneAsync Level1");
    harness.DestroyAllObjects();
    FlowTestSupport::ResetFlowStatics();
    Brelloq::AssetSingleton<Brelloq::LevelCatalog>::StaticsStorage().instance = catalog;
    Splash(0);
    EXPECT_EQ(UpdatesUntilStartup(), 1);
}

// Without the alternative picture the splash goes framesBeforeHide frames after the start-up,
// whatever time has passed; with it, the rest of the minimum time (measured in real time) is waited
// on the game clock; past the minimum there is no wait.
TEST_F(SplashTest, DestroyedAfterItsFramesAndTheRestOfTheMinimumTime)
{
    harness.UseTimeManager();
    const struct
    {
        const char* name;
        int32_t variant;
        bool picture;
        float realElapsed; // real seconds between the routine's start and its check
        float waited;      // the game seconds it then waits
    } rows[] = {
        {"variant 2", 2, true, 0.5f, 0.0f},
        {"variant 4, 0.5 s shown", 4, true, 0.5f, 1.5f},
        {"variant 4, 2.5 s shown", 4, true, 2.5f, 0.0f},
        {"variant 4 without the picture", 4, false, 0.5f, 0.0f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        FlowTestSupport::ResetFlowStatics();
        Brelloq::AssetSingleton<Brelloq::LevelCatalog>::StaticsStorage().instance = catalog;
        config->variant = row.variant;
        mr::Ref<OndrelEngine::Sprite> picture = standIns.Make<OndrelEngine::Sprite>();
        s_Picture = row.picture ? picture.ObjectStart() : nullptr;
        harness.Log().Clear();
        mr::Ref<SplashScreen> splash = Splash();
        s_RealTime = 10.0f;
        ASSERT_EQ(UpdatesUntilStartup(), 3);
        EXPECT_EQ(splash->alternateShown, row.variant == 4 && row.picture);
        EXPECT_EQ(splash->objectToHide->get_activeSelf(), !splash->alternateShown);
        EXPECT_EQ(CountLog("A reference is not assigned in the scene"), row.variant == 4 && !row.picture ? 1 : 0);
        s_RealTime = 10.0f + row.realElapsed;
        harness.Step(1.0f / 60.0f);
        EXPECT_TRUE(Brelloq::IsLive(splash)) << "one frame after the start-up";
        harness.Step(1.0f / 60.0f);
        const float checked = OndrelEngine::Time::get_time();
        float destroyedAt = Brelloq::IsLive(splash) ? -1.0f : checked;
        for (int frame = 0; frame < 200 && destroyedAt < 0.0f; ++frame)
        {
            harness.Step(1.0f / 60.0f);
            if (!Brelloq::IsLive(splash))
                destroyedAt = OndrelEngine::Time::get_time();
        }
        ASSERT_GE(destroyedAt, 0.0f);
        EXPECT_GE(destroyedAt - checked, row.waited - 1e-4f);
        EXPECT_LT(destroyedAt - checked, row.waited + 0.04f);
        harness.DestroyAllObjects();
    }
}
} // namespace
