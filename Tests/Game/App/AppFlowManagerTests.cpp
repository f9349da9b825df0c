// The application flow manager: the start-up's calls in order (once per process) with the device
// table, the scene set-up's order on a fixture scene (at the end of the frame after Start), the
// shared click cue, the scene-ready event, a scene without a screen host, the interaction lock
// table and its reset, the plane and axis queries and the debug time scale.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Game/Audio/AudioCueManager.h"
#include "Game/Config/GameConfig.h"
#include "Game/Services/CloudSyncController.h"
#include "Game/Services/EventTracker.h"
#include "Game/Services/ServiceState.h"
#include "Game/UI/ScreenHost.h"
#include "Game/World/Carrier.h"
#include "Game/Pieces/ConnectablePiece.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/PersistentObjects.h"
#include "Game/Geometry/GeometryUtil.h"
#include "Managed/OndrelEngine/UI/Controls/CheckToggle.h"
#include "Managed/OndrelEngine/UI/Controls/PushButton.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Game/App/FlowTestSupport.h"
#include "Tests/Support/Managed/GameFixture/PieceFixture.h"

namespace
{
using Brelloq::AppFlowManager;
using Brelloq::AppHelpers;
using FlowTestSupport::FakeInternalCall;
using FlowTestSupport::TakeCalls;
using OndrelEngine::Vector3;
using Calls = std::vector<std::string>;

class AppFlowTest : public FlowTestSupport::FlowTest
{
protected:
    mr::Ref<Brelloq::GameConfig> Config()
    {
        mr::Ref<Brelloq::GameConfig> config = LoadConfig();
        config->versionName = u"0_9"_ms;
        config->buildNumber = 42;
        config->servicePairs = mr::New<Brelloq::ServicePairs>();
        config->servicePairs->first = mr::New<Brelloq::ServicePair>();
        config->servicePairs->second = mr::New<Brelloq::ServicePair>();
        return config;
    }
    mr::Ref<AppFlowManager> Manager()
    {
        return Add<AppFlowManager>(harness.NewGameObject("Flow"));
    }
};

// Steps 2 to 16 in order, through the fakes of the device and settings calls and the least forms
// of the collaborators; the objects the start-up ensures exist; a second call does nothing.
TEST_F(AppFlowTest, StartupRunsItsStepsInOrderOncePerProcess)
{
    Config();
    AppHelpers::RunStartup();
    EXPECT_EQ(TakeCalls(), (Calls{"Time.timeScale 1.0", "SettingsPanel.ApplyFrameRate false", "Application.targetFrameRate 60",
                               "LocalizationManager.Initialize", "Screen.orientation 1", "Screen.sleepTimeout 60", "PlatformServices.Initialize",
                               "Gyroscope.enabled false", "Application.runInBackground false", "WorldInteractionInit.Run",
                               "CloudSyncController.StartListeners", "CloudSyncController.StartProgress", "AnalyticsConfig.buildName 0.9.42"}));
    EXPECT_TRUE(AppHelpers::get_StartupDone());
    EXPECT_TRUE(Brelloq::ServiceState::SingletonExists());
    EXPECT_TRUE(Brelloq::CloudSyncController::SingletonExists());
    EXPECT_TRUE(Brelloq::EventTracker::SingletonExists());
    // The scene's UI event system and the persistent prefab come from the resources: none here,
    // so the loader reports each, in step order.
    const std::vector<ScriptingTestHarness::LogEntryCapture::Entry> log = harness.Log().Entries();
    std::vector<std::string> errors;
    for (const auto& entry : log)
        if (entry.type == LogType_Error)
            errors.push_back(entry.message);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Nothing to instantiate at the resource path App/EventSystem");
    EXPECT_EQ(errors[1], "Nothing to instantiate at the resource path App/Persistent");
    // One pair of hidden scratch transforms, kept across scene loads, the frame helper under the pivot.
    Brelloq::GeometryUtil::Statics& helpers = Brelloq::GeometryUtil::StaticsStorage();
    ASSERT_TRUE(Brelloq::IsLive(helpers.frameHelper) && Brelloq::IsLive(helpers.pivotHelper));
    EXPECT_EQ(helpers.frameHelper->get_parent(), helpers.pivotHelper);
    EXPECT_EQ(helpers.pivotHelper->get_name().ToUtf8(), "GeometryUtil.PivotHelper");
    EXPECT_TRUE(Brelloq::PersistentObjects::Holds(helpers.pivotHelper->get_gameObject()));
    const mr::Ref<OndrelEngine::Transform> frame = helpers.frameHelper;

    AppHelpers::RunStartup();
    EXPECT_TRUE(TakeCalls().empty());
    // The start-up once more (the flag put back): its step only triggers the class initialiser,
    // which has run, so the pair is the same.
    AppHelpers::StaticsStorage().startupDone = false;
    AppHelpers::RunStartup();
    EXPECT_EQ(helpers.frameHelper, frame);
}

TEST_F(AppFlowTest, DeviceTypeGivesTheOrientationAndAMissingGyroscopeOnlyAnError)
{
    Config();
    const struct
    {
        int32_t deviceType;
        bool gyroscope;
        const char* orientation;
        const char* gyroCall; // the call noted after the platform services, or the next step's
        int errors;           // beside the two resource reports
    } rows[] = {
        {3, true, "Screen.orientation 3", "Gyroscope.enabled false", 0},
        {1, true, "Screen.orientation 1", "Gyroscope.enabled false", 0},
        {0, true, "Screen.orientation 1", "Gyroscope.enabled false", 1},
        {1, false, "Screen.orientation 1", "Application.runInBackground false", 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.deviceType * 10 + row.gyroscope);
        AppHelpers::StaticsStorage().startupDone = false;
        s_DeviceType = row.deviceType;
        s_HasGyroscope = row.gyroscope;
        harness.Log().Clear();
        AppHelpers::RunStartup();
        const Calls calls = TakeCalls();
        ASSERT_GE(calls.size(), 9u);
        EXPECT_EQ(calls[4], row.orientation);
        EXPECT_EQ(calls[7], row.gyroCall);
        EXPECT_EQ(calls.back(), "AnalyticsConfig.buildName 0.9.42") << "the start-up goes on to its end";
        EXPECT_EQ(CountLogOfType(LogType_Error), 2 + row.errors);
        EXPECT_EQ(CountLog("the device type is unknown; model Model9,9"), row.deviceType == 0 ? 1 : 0);
        EXPECT_EQ(CountLog("the device has no gyroscope"), row.gyroscope ? 0 : 1);
    }
}

// The fixture scene of the set-up: a screen host with a root screen and a closed screen, the scene's
// screen root, two walkers (only B an ownership node), a button, a toggle, a carrier of one piece,
// a carrier whose member list was never made, a stepped-value group of one piece, a start step and
// one object of each preparation pass.
class SetUpTest : public AppFlowTest
{
protected:
    void SetUp() override
    {
        AppFlowTest::SetUp();
        Config();
        AppHelpers::StaticsStorage().startupDone = true; // the start-up has its own test
        manager = Manager();
        manager->proximityLinker = mr::New<GameFixture::RecordingLinker>();
        GameObject& host = harness.NewGameObject("Canvas");
        hostObject = &host;
        Add<Brelloq::ScreenHost>(host);
        GameObject& home = harness.NewGameObject("Home");
        home.QueryTransform()->SetParent(host.QueryTransform());
        homeScreen = Add<Brelloq::UiScreenManager>(home);
        Add<GameFixture::ScreenListenerProbe>(home);
        GameObject& options = harness.NewGameObject("Options");
        options.QueryTransform()->SetParent(host.QueryTransform());
        Add<Brelloq::UiScreenManager>(options)->openAtStart = false;
        Add<GameFixture::StateProbe>(options);
        Add<Brelloq::ScreenRoot>(harness.NewGameObject("ScreenRoot"))->rootScreen = homeScreen;
        // The engine's search finds the later object first: items are [WalkerA, WalkerB].
        Add<GameFixture::LinkedWalker>(harness.NewGameObject("WalkerB"));
        Add<GameFixture::NotingWalker>(harness.NewGameObject("WalkerA"));
        button = Add<OndrelEngine::UI::PushButton>(harness.NewGameObject("Button"));
        toggle = Add<OndrelEngine::UI::CheckToggle>(harness.NewGameObject("Toggle"));
        GameObject& carrier = harness.NewGameObject("Carrier");
        Add<Brelloq::Carrier>(carrier);
        GameObject& piece = harness.NewGameObject("Piece");
        piece.QueryTransform()->SetParent(carrier.QueryTransform());
        Add<Brelloq::ConnectablePiece>(piece);
        Add<Brelloq::Carrier>(harness.NewGameObject("BareCarrier"))->initialized = true;
        GameObject& turntable = harness.NewGameObject("Turntable");
        Add<Brelloq::SteppedValueAnimator>(turntable);
        GameObject& turntablePiece = harness.NewGameObject("TurntablePiece");
        turntablePiece.QueryTransform()->SetParent(turntable.QueryTransform());
        Add<Brelloq::ConnectablePiece>(turntablePiece);
        manager->startStep = Add<GameFixture::StartStepProbe>(harness.NewGameObject("Intro"));
        Add<GameFixture::PreparedScale>(harness.NewGameObject("Scaler"));
        Add<GameFixture::PreparedLabel>(harness.NewGameObject("Label"));
        manager->add_SceneReady(mr::New<System::Action<>>(mr::FromLambda([]() { FlowTestSupport::Note("SceneReady"); })));
        TakeCalls();
    }
    GameObject* hostObject = nullptr;
    mr::Ref<AppFlowManager> manager;
    mr::Ref<Brelloq::UiScreenManager> homeScreen;
    mr::Ref<OndrelEngine::UI::PushButton> button;
    mr::Ref<OndrelEngine::UI::CheckToggle> toggle;
};

TEST_F(SetUpTest, RunsAtTheEndOfTheFrameAfterStartInItsOrder)
{
    harness.Step(1.0f / 60.0f); // Start's frame
    EXPECT_TRUE(TakeCalls().empty()) << "the set-up waits for the end of the next frame";
    harness.Step(1.0f / 60.0f);
    EXPECT_EQ(TakeCalls(), (Calls{"PointerSelection.SetGroups 2", "Scaler.Prepare", "Home.OnScreenInit", "Options.State true",
                               "Label.Prepare", "PointerSelection.LinkGroups 1", "PointerSelection.LinkGroups 1",
                               "PointerSelection.LinkAll", "WaypointWalker.WakeUp WalkerB", "WaypointWalker.WakeUp WalkerA", "SceneReady",
                               "Intro.Activate", "Home.OnScreenOpenChanged true"}));
    EXPECT_EQ(Brelloq::SteppedValueAnimator::S().all->get_Count(), 1) << "the turntable's start-up ran";
    // The carrier without a member list is named as the error's context.
    int carrierErrors = 0;
    for (const auto& entry : harness.Log().Entries())
        carrierErrors += entry.message == "AppFlowManager: the carrier has no member list" && entry.instanceID != 0 ? 1 : 0;
    EXPECT_EQ(carrierErrors, 1);
    EXPECT_EQ(CountLog("Carrier: initialised twice"), 1);
    // The closed screen was deactivated, the root screen opened first.
    EXPECT_EQ(Brelloq::UiScreenManager::Top(), homeScreen);
    mr::Array<mr::Ref<Brelloq::WaypointWalker>> items = manager->get_Items();
    ASSERT_EQ(items.get_Length(), 2);
    EXPECT_EQ(items[0].Get()->get_name().ToUtf8(), "WalkerA") << "B is woken first although A comes first";

    // The scene-ready event was raised once; a handler added now is never called.
    manager->add_SceneReady(mr::New<System::Action<>>(mr::FromLambda([]() { FlowTestSupport::Note("late SceneReady"); })));
    Steps(3);
    for (const std::string& call : TakeCalls())
        EXPECT_EQ(call.find("SceneReady"), std::string::npos) << call;
}

TEST_F(SetUpTest, EveryButtonPressAndToggleChangePlaysTheClickCueOnce)
{
    int ownClicks = 0;
    button->get_onClick()->AddListener(mr::New<OndrelEngine::Events::ActionDelegate>(mr::FromLambda([&ownClicks]() { ++ownClicks; })));
    Steps(2);
    Brelloq::AudioCueManager::Statics& audio = Brelloq::AudioCueManager::StaticsStorage();
    const int32_t before = audio.cueRequests;
    button->get_onClick()->Invoke();
    EXPECT_EQ(audio.cueRequests, before + 1);
    EXPECT_EQ(ownClicks, 1) << "the button's own listeners still run";
    toggle->set_isChecked(true);
    toggle->set_isChecked(false);
    EXPECT_EQ(audio.cueRequests, before + 3) << "whatever the new value";
}

TEST_F(SetUpTest, WithoutAScreenHostOnlyTheSceneEntryStillBegins)
{
    harness.Destroy(*hostObject);
    mr::Ref<Brelloq::SceneEntry> entry = mr::New<Brelloq::SceneEntry>();
    entry->id = u"01.0.Level"_ms;
    Brelloq::SceneEntry::set_Current(entry);
    Brelloq::SceneEntry::set_IsLoading(true);
    Steps(2);
    EXPECT_EQ(CountLog("the scene has no screen host"), 1);
    EXPECT_EQ(TakeCalls(), (Calls{"PointerSelection.SetGroups 2"})) << "nothing of steps 3 to 15";
    EXPECT_GE(entry->startTime, 0.0f) << "the entry began";
    harness.UseTimeManager();
    Steps(40, 0.02f);
    EXPECT_FALSE(Brelloq::SceneEntry::get_IsLoading()) << "so loading ends";
}

// The nesting counter: each row is a sequence of writes, then the flag and the count.
TEST_F(AppFlowTest, LockTable)
{
    const struct
    {
        std::vector<bool> writes;
        bool enabled;
        int32_t count;
        int warnings;
    } rows[] = {
        {{false, false, true}, false, 1, 0},
        {{false, false, true, true}, true, 0, 0},
        {{true}, true, -1, 1},
        {{true, false}, true, 0, 1},
        {{true, false, false}, false, 1, 1},
    };
    mr::Ref<AppFlowManager> manager = Manager();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.writes.size());
        AppFlowManager::StaticsStorage().disabledCount = 0;
        manager->interactionEnabled->set_Value(true);
        harness.Log().Clear();
        for (bool write : row.writes)
            AppFlowManager::SetInteractionEnabled(write);
        EXPECT_EQ(AppFlowManager::IsInteractionEnabled(), row.enabled);
        EXPECT_EQ(AppFlowManager::S().disabledCount, row.count);
        EXPECT_EQ(CountLogOfType(LogType_Warning), row.warnings);
    }
    // The reset: the stack emptied, the groups reset, the count zeroed; the flag stays.
    AppFlowManager::StaticsStorage().disabledCount = 0;
    AppFlowManager::SetInteractionEnabled(false);
    AppFlowManager::SetInteractionEnabled(false);
    Brelloq::UiScreenManager::S().openScreens->Add(Add<Brelloq::UiScreenManager>(harness.NewGameObject("Open")));
    mr::Ref<Brelloq::SteppedValueAnimator> group = Add<Brelloq::SteppedValueAnimator>(harness.NewGameObject("Group"));
    Brelloq::SteppedValueAnimator::S().all->Add(group);
    Brelloq::SteppedValueAnimator::S().current = group;
    TakeCalls();
    AppFlowManager::ResetInteractionLock();
    EXPECT_EQ(Brelloq::UiScreenManager::get_Count(), 0);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(Brelloq::SteppedValueAnimator::S().current, nullptr);
    EXPECT_EQ(Brelloq::SteppedValueAnimator::S().all->get_Count(), 0) << "the groups reset";
    EXPECT_EQ(AppFlowManager::S().disabledCount, 0);
    EXPECT_FALSE(AppFlowManager::IsInteractionEnabled());
    // The link version moves on once per attach and once per release.
    manager->NotifyGroupAttached();
    manager->NotifyGroupDetached();
    EXPECT_EQ(manager->linkVersion, 2);
}

// Placeables by name at their positions; the queries keep those within the placement tolerance.
TEST_F(AppFlowTest, PlaneAndAxisQueriesKeepThePlaceablesWithinTheTolerance)
{
    mr::Ref<AppFlowManager> manager = Manager();
    const struct
    {
        const char* name;
        Vector3 position;
    } placed[] = {
        {"onPlane", {5, 0.19f, -3}},   {"abovePlane", {0, 0.21f, 0}}, {"r3.95", {std::sqrt(3.95f), 0, 0}}, {"r3.97", {0, 0, std::sqrt(3.97f)}},
        {"r4.03", {-std::sqrt(4.03f - 0.0025f), 0.05f, 0}}, {"r4.05", {0, 0, -std::sqrt(4.05f)}}, {"onAxis", {7, 0.1f, 0.1f}},
    };
    std::vector<mr::Ref<Brelloq::Placeable>> placeables;
    for (const auto& p : placed)
    {
        GameObject& gameObject = harness.NewGameObject(p.name);
        gameObject.QueryTransform()->SetPosition(Vector3f(p.position.x, p.position.y, p.position.z));
        placeables.push_back(Add<Brelloq::Placeable>(gameObject));
    }
    manager->placeables = mr::Array<mr::Ref<Brelloq::Placeable>>::New(static_cast<int32_t>(placeables.size()));
    for (size_t i = 0; i < placeables.size(); ++i)
        manager->placeables[static_cast<int32_t>(i)] = placeables[i];
    auto names = [](mr::Ref<AppFlowManager::PlaceableSequence> found) {
        std::string text;
        for (mr::Ref<Brelloq::Placeable> p : mr::Foreach(found))
            text += (text.empty() ? "" : " ") + p->get_name().ToUtf8();
        return text;
    };
    const Vector3 up(0, 1, 0), origin(0, 0, 0), right(1, 0, 0);
    EXPECT_EQ(names(manager->FindOnPlane(up, origin, 0.0f)), "onPlane r3.95 r3.97 r4.03 r4.05 onAxis");
    EXPECT_EQ(names(manager->FindOnPlane(up, origin, 2.0f)), "r3.97 r4.03");
    EXPECT_EQ(names(manager->FindOnAxis(origin, right, 0.0f)), "r3.95 r4.03 onAxis");
    EXPECT_EQ(names(manager->FindOnAxis(origin, right, 2.0f)), "r4.03");
    // Lazy: the positions are read while the sequence is walked.
    mr::Ref<AppFlowManager::PlaceableSequence> later = manager->FindOnPlane(up, origin, 2.0f);
    static_cast<GameObject*>(GameTestSupport::NativeOf(placeables[1]->get_gameObject()))->QueryTransform()->SetPosition(Vector3f(2, 0, 0));
    EXPECT_EQ(names(later), "abovePlane r3.97 r4.03");
    // And a placeable the caller moves while it holds the one before is seen where it now is.
    std::string seen;
    for (mr::Ref<Brelloq::Placeable> p : mr::Foreach(manager->FindOnPlane(up, origin, 2.0f)))
    {
        seen += (seen.empty() ? "" : " ") + p->get_name().ToUtf8();
        if (p.ObjectStart() == placeables[1].ObjectStart())
            static_cast<GameObject*>(GameTestSupport::NativeOf(placeables[5]->get_gameObject()))->QueryTransform()->SetPosition(Vector3f(0, 0, -2));
    }
    EXPECT_EQ(seen, "abovePlane r3.97 r4.03 r4.05");
    // Walked again (also after a walk broken off), a query is a fresh walk with the same arguments;
    // a filter of the caller's own goes through its projector's interface to the same answer.
    mr::Ref<AppFlowManager::PlaceableSequence> twice = manager->FindOnPlane(up, origin, 2.0f);
    for (mr::Ref<Brelloq::Placeable> p : mr::Foreach(twice))
    {
        (void)p;
        break;
    }
    EXPECT_EQ(names(twice), "abovePlane r3.97 r4.03 r4.05");
    EXPECT_EQ(names(twice), "abovePlane r3.97 r4.03 r4.05");
    mr::Ref<Brelloq::ProximityFilter> own =
        mr::New<Brelloq::ProximityFilter>(mr::Ref<Brelloq::IPointProjector>(mr::New<Brelloq::AxisProjector>(origin, right)), 2.0f, origin);
    EXPECT_EQ(names(manager->FilterPlaceables(own)), names(manager->FindOnAxis(origin, right, 2.0f)));
}

// Many placeables, some destroyed (with their objects or alone), some under a turned parent: the
// query keeps exactly those a plain loop over their world positions keeps, in order.
TEST_F(AppFlowTest, PlaneQueryOverManyPlaceablesMatchesAPlainLoop)
{
    mr::Ref<AppFlowManager> manager = Manager();
    GameObject& turned = harness.NewGameObject("Turned");
    turned.QueryTransform()->SetPosition(Vector3f(0, 1, 0));
    turned.QueryTransform()->SetRotation(Quaternionf(0, 0.7071068f, 0, 0.7071068f));
    constexpr int32_t kCount = 700;
    manager->placeables = mr::Array<mr::Ref<Brelloq::Placeable>>::New(kCount);
    std::vector<Vector3f> world;
    for (int32_t i = 0; i < kCount; ++i)
    {
        GameObject& gameObject = harness.NewGameObject("P");
        Transform& transform = *gameObject.QueryTransform();
        const float angle = static_cast<float>(i) * 0.37f;
        const float r = i % 9 == 0 ? 2.0f : 0.5f + static_cast<float>(i % 5);
        if (i % 4 == 0)
        {
            // Below the parent one unit up: the local height -1 puts it on the plane.
            transform.SetParent(turned.QueryTransform(), Transform::kLocalPositionStays);
            transform.SetLocalPosition(Vector3f(r * std::cos(angle), i % 3 == 0 ? -1.0f : 0.0f, r * std::sin(angle)));
        }
        else
            transform.SetPosition(Vector3f(r * std::cos(angle), i % 3 == 0 ? 0.0f : 0.5f, r * std::sin(angle)));
        manager->placeables[i] = Add<Brelloq::Placeable>(gameObject);
        world.push_back(transform.GetPosition());
    }
    for (int32_t destroyed : {9, 18, 255, 256, 513})
        harness.Destroy(*static_cast<GameObject*>(GameTestSupport::NativeOf(manager->placeables[destroyed]->get_gameObject())));
    // A placeable destroyed on its own, its object and transform left: passed over too.
    OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(mr::Ref<Brelloq::Placeable>(manager->placeables[27])));
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < kCount; ++i)
    {
        const Vector3f& p = world[static_cast<size_t>(i)];
        const bool live = i != 9 && i != 18 && i != 27 && i != 255 && i != 256 && i != 513;
        if (live && p.y * p.y < 0.04f && std::fabs(p.x * p.x + p.y * p.y + p.z * p.z - 4.0f) < 0.04f)
            expected.push_back(i);
    }
    std::vector<int32_t> found;
    for (mr::Ref<Brelloq::Placeable> p : mr::Foreach(manager->FindOnPlane(Vector3(0, 1, 0), Vector3(0, 0, 0), 2.0f)))
        for (int32_t i = 0; i < kCount; ++i)
            if (mr::Ref<Brelloq::Placeable>(manager->placeables[i]).ObjectStart() == p.ObjectStart())
                found.push_back(i);
    EXPECT_GT(expected.size(), 20u);
    EXPECT_EQ(found, expected);
}

// The plane query's own walk against the same plane and filter through the projector's interface
// (the scalar projection), on points crowded about both tolerance edges so that a sum taken in
// another order or a lane mixed up would change an answer; with a tilted, unnormalised normal, a
// plane point off the origin, radius 0, odd counts and a NaN, an infinity and a signed zero.
TEST_F(AppFlowTest, PlaneQueryKeepsWhatTheScalarFilterKeepsAtTheToleranceEdges)
{
    mr::Ref<AppFlowManager> manager = Manager();
    const struct
    {
        Vector3 normal, point;
        float radius;
        int32_t count;
    } planes[] = {
        {{0, 1, 0}, {0, 0, 0}, 2.0f, 301},
        {{0.3f, 2.0f, -0.7f}, {1.5f, -0.25f, 3.0f}, 1.25f, 257},
        {{-1, 0.5f, 0.25f}, {-2, 1, 0.5f}, 0.0f, 129},
    };
    uint32_t seed = 7u;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) - 0.5f; // [-0.5, 0.5)
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const auto& plane : planes)
    {
        const Vector3 unit = Vector3::Normalize(plane.normal);
        // The projection offsets by the unnormalised normal's dot product: a point at height h
        // along the unit normal is |normal| h from its projection.
        const float length = std::sqrt(Vector3::SqrMagnitude(plane.normal));
        Vector3 side = Vector3::Cross(unit, Vector3(0.6f, 0.0f, 0.8f));
        side = side * (1.0f / std::sqrt(Vector3::SqrMagnitude(side)));
        manager->placeables = mr::Array<mr::Ref<Brelloq::Placeable>>::New(plane.count);
        for (int32_t i = 0; i < plane.count; ++i)
        {
            // Height within a hair of 0.2 either way, distance from the point within a hair of
            // the tolerance band's edges about the radius.
            const float height = (i % 2 ? 0.2f : -0.2f) * (1.0f + next() * 2e-6f) * (i % 5 == 0 ? 0.5f : 1.0f) / length;
            const float band = plane.radius * plane.radius + (i % 3 == 0 ? 0.04f : -0.04f) * (1.0f + next() * 4e-6f);
            const float across = std::sqrt(std::max(band - height * height, 0.0f));
            Vector3 p = plane.point + unit * height + side * across;
            if (i == 17)
                p.y = std::numeric_limits<float>::quiet_NaN();
            else if (i == 18)
                p.x = inf;
            else if (i == 19)
                p = plane.point + Vector3(-0.0f, 0.0f, -0.0f);
            GameObject& gameObject = harness.NewGameObject("P");
            gameObject.QueryTransform()->SetPosition(Vector3f(p.x, p.y, p.z));
            manager->placeables[i] = Add<Brelloq::Placeable>(gameObject);
        }
        auto indices = [&](mr::Ref<AppFlowManager::PlaceableSequence> found) {
            std::vector<int32_t> kept;
            for (mr::Ref<Brelloq::Placeable> p : mr::Foreach(found))
                for (int32_t i = 0; i < plane.count; ++i)
                    if (mr::Ref<Brelloq::Placeable>(manager->placeables[i]).ObjectStart() == p.ObjectStart())
                        kept.push_back(i);
            return kept;
        };
        mr::Ref<Brelloq::ProximityFilter> scalar = mr::New<Brelloq::ProximityFilter>(
            mr::Ref<Brelloq::IPointProjector>(mr::New<Brelloq::PlaneProjector>(plane.normal, plane.point)), plane.radius, plane.point);
        const std::vector<int32_t> expected = indices(manager->FilterPlaceables(scalar));
        EXPECT_EQ(indices(manager->FindOnPlane(plane.normal, plane.point, plane.radius)), expected) << "count " << plane.count;
        EXPECT_GT(expected.size(), static_cast<size_t>(plane.count) / 8) << "count " << plane.count;
        EXPECT_LT(expected.size(), static_cast<size_t>(plane.count) * 7 / 8) << "count " << plane.count;
    }
}

TEST_F(AppFlowTest, DebugTimeScaleIsClampedLoggedOnChangeAndReleaseBuildsLeaveIt)
{
    mr::Ref<Brelloq::GameConfig> config = Config();
    FakeInternalCall platform{"OndrelEngine.Application::get_platform", +[]() { return 8; }};
    const struct
    {
        bool release;
        float scale;
        const char* noted; // the time-scale write, or "" for none
        int infoLines;
    } rows[] = {
        {false, 10.0f, "Time.timeScale 5.0", 1},
        {false, 0.0f, "Time.timeScale 0.1", 1},
        {false, 0.05f, "", 0}, // clamped to the scale it already has
        {false, std::numeric_limits<float>::quiet_NaN(), "", 0},
        {true, 3.0f, "", 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.scale);
        config->releaseMode = row.release;
        harness.Log().Clear();
        AppFlowManager::SetTimeScale(row.scale);
        const Calls calls = TakeCalls();
        EXPECT_EQ(calls, row.noted[0] ? Calls{row.noted} : Calls{});
        EXPECT_EQ(CountLog("AppFlowManager: time scale "), row.infoLines);
        EXPECT_EQ(CountLog("not a number"), std::isnan(row.scale) ? 1 : 0);
    }
    EXPECT_FLOAT_EQ(s_TimeScale, 0.1f);
}
} // namespace
