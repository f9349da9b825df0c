// The singleton bases in the harness: finding, creating and replacing the one instance, the
// lookups that never create, the persistent holder across a scene load, and the configuration
// asset's lookup.
#include <string>

#include "Game/Singletons/AssetSingleton.h"
#include "Game/Singletons/PersistentSingleton.h"
#include "Game/Singletons/Singleton.h"
#include "Tests/Game/GameTestSupport.h"

namespace
{
using GameFixture::Registry;
using GameFixture::Vault;
using GameTestSupport::NativeOf;

// Checks how the singleton bases find, create, replace and lose their instance, using the fixture
// types Registry and Vault. Outcomes are read from the component returned, the name of its game
// object, the recorded wake-up calls and the log counts. The stored instance is a static that
// outlives a test, so SetUp clears it for both types. Log counts add up within a test, so later
// assertions give running totals unless the log is cleared in between.
class SingletonTest : public GameTestSupport::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        Brelloq::Singleton<Registry>::StaticsStorage().instance = nullptr;
        Brelloq::Singleton<Vault>::StaticsStorage().instance = nullptr;
    }

    // The holder's name tells where an instance came from: one made by the singleton is named
    // after its type, one placed by a test keeps the test's name. The cast is unchecked, so pass a
    // live component.
    static std::string NameOf(mr::Ref<OndrelEngine::Component> component)
    {
        return static_cast<Component*>(NativeOf(component))->GetGameObject()->GetName();
    }
};

TEST_F(SingletonTest, FirstAccessWithoutOneCreatesItsHolder)
{
    // Both lookups come before the first access because neither creates an instance.
    EXPECT_FALSE(Registry::SingletonExists());
    EXPECT_EQ(OndrelEngine::Object::FindObjectsOfType<Registry>().get_Length(), 0);

    mr::Ref<Registry> made = Registry::LockedSingletonInstance();
    ASSERT_TRUE(made);
    EXPECT_EQ(NameOf(made), "Registry");
    EXPECT_EQ(made->get_gameObject()->GetComponents<Registry>().get_Length(), 1);
    EXPECT_EQ(OndrelEngine::Object::FindObjectsOfType<Registry>().get_Length(), 1);
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    EXPECT_EQ(CountLog("none was loaded, created Registry"), 1);
    // No frame has been stepped yet, so the wake-up hook ran during the creation itself.
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"0 Registry.OnSingletonAwake"}));

    // The second access: the same component, no log.
    EXPECT_EQ(Registry::LockedSingletonInstance(), made);
    EXPECT_TRUE(Registry::SingletonExists());
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);

    // EnsureInstance(false) creates without the error.
    Brelloq::GameUtil::DestroySafe(mr::Ref<OndrelEngine::Object>(made->get_gameObject()));
    // A frame passes between the request to destroy and the check, so a destruction put off to the
    // end of the frame has happened too.
    harness.Step(0.02f);
    EXPECT_FALSE(Registry::SingletonExists());
    Registry::EnsureInstance(false);
    EXPECT_TRUE(Registry::SingletonExists());
    // Still 1, the count from the first creation: the second one was silent.
    EXPECT_EQ(CountLog("none was loaded, created Registry"), 1);
}

TEST_F(SingletonTest, SeveralLoadedKeepTheFirstAndALaterWakingOneReplacesIt)
{
    GameObject& first = harness.NewGameObject("first");
    GameObject& second = harness.NewGameObject("second");
    harness.AddScript<Registry>(first);
    harness.AddScript<Registry>(second);
    // As when the stored one is gone: the next access looks them up.
    Brelloq::Singleton<Registry>::StaticsStorage().instance = nullptr;
    mr::Array<mr::Ref<Registry>> loaded = OndrelEngine::Object::FindObjectsOfType<Registry>();
    ASSERT_EQ(loaded.get_Length(), 2);

    mr::Ref<Registry> kept = Registry::LockedSingletonInstance();
    // "First" means first in the order FindObjectsOfType returns, which is why the expected value
    // comes from that array and not from the order of creation.
    EXPECT_EQ(kept, loaded[0].Get());
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    EXPECT_EQ(CountLog("several instances are loaded, keeping the first of Registry"), 1);
    EXPECT_EQ(OndrelEngine::Object::FindObjectsOfType<Registry>().get_Length(), 2); // the other stays

    GameObject& third = harness.NewGameObject("third");
    harness.AddScript<Registry>(third);
    EXPECT_EQ(NameOf(Registry::LockedSingletonInstance()), "third");
    // The third instance takes over by waking up, which logs nothing; the one error is from the
    // lookup above.
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
}

TEST_F(SingletonTest, AfterDestructionANewOneIsFoundOrMade)
{
    GameObject& holder = harness.NewGameObject("holder");
    harness.AddScript<Registry>(holder);
    ASSERT_TRUE(Registry::SingletonExists());
    // Unlike the DestroySafe case, no frame is stepped here before the instance counts as gone.
    harness.Destroy(holder);
    EXPECT_FALSE(Registry::SingletonExists());

    // A T that wakes afterwards is stored by its wake-up.
    GameObject& other = harness.NewGameObject("other");
    harness.AddScript<Registry>(other);
    EXPECT_EQ(NameOf(Registry::LockedSingletonInstance()), "other");
    harness.Destroy(other);
    // Made: none is loaded.
    EXPECT_EQ(NameOf(Registry::LockedSingletonInstance()), "Registry");
    EXPECT_EQ(CountLog("none was loaded, created Registry"), 1);
}

TEST_F(SingletonTest, WithInstanceWarnsOnceWithoutOne)
{
    int calls = 0;
    // The lambda holds a reference to the local counter, so the action must not be invoked after
    // this test returns.
    auto action = mr::New<System::Action<mr::Ref<Registry>>>(mr::FromLambda([&calls](mr::Ref<Registry>) { ++calls; }));
    Registry::WithInstance(action, mr::Ref<mr::Object>(u"the level menu"_ms));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(CountLogOfType(LogType_Warning), 1);
    EXPECT_EQ(CountLog("no instance of GameFixture.Registry for the level menu"), 1);
    EXPECT_FALSE(Registry::SingletonExists());

    Registry::WithInstance(action, nullptr);
    // The searched text is the common beginning of both messages, so the earlier one for the level
    // menu is counted as well.
    EXPECT_EQ(CountLog("no instance of GameFixture.Registry for "), 2);

    GameObject& holder = harness.NewGameObject("holder");
    harness.AddScript<Registry>(holder);
    Registry::WithInstance(action, nullptr);
    EXPECT_EQ(calls, 1);
    // With an instance present the action runs and the total of two warnings does not grow.
    EXPECT_EQ(CountLogOfType(LogType_Warning), 2);
}

TEST_F(SingletonTest, PersistentHolderSurvivesASceneLoad)
{
    GameObject& scenery = harness.NewGameObject("scenery");
    harness.AddScript<Registry>(scenery);
    // The ID is taken beforehand because the reference to the object dangles once the scene is
    // unloaded.
    const int32_t sceneryID = scenery.GetInstanceID();

    mr::Ref<Vault> vault = Vault::LockedSingletonInstance();
    ASSERT_TRUE(vault);
    // Registry woke when it was added, Vault only on its first access, hence this order.
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"0 Registry.OnSingletonAwake", "0 Vault.OnPersistentAwake"}));
    harness.UnloadScene();
    EXPECT_EQ(Object::IDToPointer(sceneryID), nullptr);
    EXPECT_FALSE(Registry::SingletonExists());
    EXPECT_TRUE(vault);
    EXPECT_TRUE(Vault::SingletonExists());
    EXPECT_EQ(Vault::LockedSingletonInstance(), vault);
    // The one creation dates from before the load; the access after it made no second Vault.
    EXPECT_EQ(CountLog("none was loaded, created Vault"), 1);
}

TEST_F(SingletonTest, AssetLookupReportsAMissingAssetOnEveryCall)
{
    EXPECT_FALSE(GameFixture::MissingSettings::SingletonInstance());
    // A second call logs again, so a failed lookup is not remembered.
    EXPECT_FALSE(GameFixture::MissingSettings::SingletonInstance());
    EXPECT_EQ(CountLog("MissingSettings: no configuration asset is loaded under its type name"), 2);

    // A loaded asset is kept and answered without a log.
    harness.Log().Clear();
    mr::Ref<Brelloq::GameConfig> config = LoadConfig();
    EXPECT_EQ(Brelloq::GameConfig::SingletonInstance(), config);
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}
} // namespace
