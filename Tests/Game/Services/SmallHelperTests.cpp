// The small helpers: the frame-rate meter's colours, its pause and a zero-length frame, the
// device identifier (a 5-character platform id, a fresh home, a second Init), and the parent step
// relay with and without a parent step, the markers, holders and shared handlers with their
// defaults, the graphic that draws nothing, and the screen-effect placer (its size and place, its
// refusals; the demo runs its particles ahead for real).
#include <cmath>
#include <string>

#include "Game/Behaviours/DelegateSources.h"
#include "Game/Behaviours/EmptyRoutineStep.h"
#include "Game/Behaviours/MarkerBehaviours.h"
#include "Game/Behaviours/ParentStepRelay.h"
#include "Game/Behaviours/SceneMarkers.h"
#include "Game/Scenes/SceneEntry.h"
#include "Game/UI/FpsMeter.h"
#include "Game/UI/LanguageListPanel.h"
#include "Game/UI/MeshlessGraphic.h"
#include "Game/UI/ScreenEffectPlacer.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Math/Quaternion.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"
#include "Tests/Game/Services/ServicesTestSupport.h"
#include "Tests/Game/Util/UtilTestSupport.h"

namespace
{
using namespace Brelloq;
using ServicesTestSupport::ServicesTest;
using ScriptingTestHarness::FakeInternalCall;

// Exercises small behaviours, providers and UI helpers on objects built in the harness, stepping
// frames where a behaviour has to start or run, then reading back its state, text, colour or log
// entries. Engine answers that a test must control come from fake internal calls. Those fakes are
// plain functions without captures, so they reach test data through statics, which a test sets
// before the code under test asks for them. Order matters in the set-up too: companions, parents
// and tags are in place before the behaviour that looks for them starts.
class SmallHelperTest : public ServicesTest
{
protected:
    // Static because the fake below is a plain function pointer and cannot capture the fixture.
    // The value therefore outlives a single test, so one that depends on it assigns it first.
    static inline std::string s_PlatformId;
    FakeInternalCall deviceId{"OndrelEngine.SystemInfo::get_deviceUniqueIdentifier", +[]() { return mr::String::FromUtf8(s_PlatformId.c_str()); }};

    // Takes the native object and returns the managed side of the script added to it.
    template <class T>
    mr::Ref<T> Add(GameObject& object)
    {
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(harness.AddScript<T>(object)->GetInstance()));
    }
    // The text is added before the meter, because the meter looks for it on its own object. The
    // one step lets the meter start, after which label is set.
    mr::Ref<FpsMeter> Meter()
    {
        GameObject& object = harness.NewGameObject("Meter");
        GameTestSupport::Wrap<OndrelEngine::GameObject>(object)->AddComponent(mr::TypeOf<OndrelEngine::UI::TextGraphic>());
        mr::Ref<FpsMeter> meter = Add<FpsMeter>(object);
        harness.Step(0.02f);
        return meter;
    }
};

TEST_F(SmallHelperTest, TheMeterColoursItsRateAndSkipsFramesWithoutTime)
{
    // The last two rows sit on either side of a boundary: 29 is still yellow, while 30 is already
    // green.
    const struct
    {
        float rate;
        OndrelEngine::Color colour;
    } rows[] = {{9.0f, OndrelEngine::Color::get_red()}, {29.0f, OndrelEngine::Color::get_yellow()}, {30.0f, OndrelEngine::Color::get_green()}};
    for (const auto& row : rows)
    {
        // A new meter for each row, so that no average or text carries over from the rate before.
        mr::Ref<FpsMeter> meter = Meter();
        ASSERT_TRUE(OndrelEngine::Object::op_Implicit(meter->label));
        // Just under 1/rate, so that the float rate is not a rounding below the boundary.
        const float frame = std::nextafter(1.0f / row.rate, 0.0f);
        // Sixty frames last about 6.7 seconds at 9 frames a second and 2 seconds at 30, long
        // enough in every row for the meter to write its text and colour.
        for (int i = 0; i < 60; ++i)
            meter->Advance(frame, 1.0f);
        const OndrelEngine::Color shown = meter->label->get_color();
        EXPECT_TRUE(shown == row.colour) << row.rate;
        EXPECT_NE(meter->label->get_Text().ToUtf8().find("FPS"), std::string::npos);
        // A steady rate keeps the text it has (no new text each interval); a changed one replaces it.
        meter->label->set_Text(u"kept"_ms);
        for (int i = 0; i < 60; ++i)
            meter->Advance(frame, 1.0f);
        EXPECT_EQ(meter->label->get_Text().ToUtf8(), "kept") << row.rate;
        // Half the frame time doubles the rate, from 9 to about 18 for instance, so the marker
        // text has to be replaced.
        for (int i = 0; i < 60; ++i)
            meter->Advance(frame / 2.0f, 1.0f);
        EXPECT_NE(meter->label->get_Text().ToUtf8(), "kept") << row.rate;
    }
    // Paused (no frame time): nothing changes; a zero-length frame leaves the average a number.
    mr::Ref<FpsMeter> meter = Meter();
    meter->label->set_Text(u"before"_ms);
    for (int i = 0; i < 100; ++i)
        meter->Advance(0.0f, 0.0f);
    EXPECT_EQ(meter->label->get_Text().ToUtf8(), "before");
    // Paused calls are not even counted as frames, so a long pause cannot weigh on the average
    // that follows.
    EXPECT_EQ(meter->frames, 0);
    // The fourth frame has no length, and a rate taken from it would divide by zero and spoil the
    // sum with infinity. The other 29 frames last 0.58 seconds together, enough for one update of
    // the text at 50 frames a second.
    for (int i = 0; i < 30; ++i)
        meter->Advance(i == 3 ? 0.0f : 1.0f / 50.0f, 1.0f);
    EXPECT_TRUE(std::isfinite(meter->accumulated));
    EXPECT_NE(meter->label->get_Text().ToUtf8(), "before");
    EXPECT_TRUE(meter->label->get_color() == OndrelEngine::Color::get_green());
}

TEST_F(SmallHelperTest, AMeterWithoutTextSwitchesItselfOff)
{
    mr::Ref<FpsMeter> meter = Add<FpsMeter>(harness.NewGameObject("Bare"));
    // The search for a text happens when the meter starts, so a frame has to pass before the error
    // and the switched-off state can be seen.
    harness.Step(0.02f);
    EXPECT_FALSE(meter->get_enabled());
    EXPECT_EQ(CountLog("FpsMeter: the object has no text to show the frame rate in"), 1);
}

TEST_F(SmallHelperTest, TheDeviceIdIsThePlatformsWhenLongerThanFiveCharacters)
{
    DeviceIdProvider::Init();
    const std::string stored = DeviceIdProvider::StoredId().ToUtf8();
    EXPECT_EQ(stored.size(), 32u) << "a fresh home makes one";
    // A second Init in the same run must keep the identifier and not make another.
    DeviceIdProvider::Init();
    EXPECT_EQ(DeviceIdProvider::StoredId().ToUtf8(), stored);
    Restart();
    // Forgets the copy in memory, so that the next Init has to take the identifier from what the
    // first run saved.
    DeviceIdProvider::S().storedId = nullptr;
    DeviceIdProvider::Init();
    EXPECT_EQ(DeviceIdProvider::StoredId().ToUtf8(), stored) << "a second run keeps it";
    // The limit lies between the last two rows: five characters still fall back to the stored
    // identifier, six are used as they are.
    const struct
    {
        const char* platform;
        bool own;
    } rows[] = {{"", false}, {"ABCDE", false}, {"ABCDEF", true}};
    for (const auto& row : rows)
    {
        s_PlatformId = row.platform;
        // GetDeviceId follows the platform's answer from row to row, so it does not hold on to an
        // earlier result.
        EXPECT_EQ(DeviceIdProvider::GetDeviceId().ToUtf8(), row.own ? std::string(row.platform) : stored) << row.platform;
    }
}

TEST_F(SmallHelperTest, TheRelayRaisesOnItsParentsStepAndLogsWithoutOne)
{
    GameObject& lone = harness.NewGameObject("Lone");
    // The missing step is logged as soon as the relay is added; no frame has to pass.
    mr::Ref<ParentStepRelay> orphan = Add<ParentStepRelay>(lone);
    EXPECT_EQ(CountLog("ParentStepRelay: no step on the parent of Lone"), 1);
    int raised = 0;
    int* count = &raised;
    orphan->add_Triggered(mr::New<System::Action<>>(mr::FromLambda([count] { ++*count; })));
    EXPECT_FALSE(orphan->IsParentRunning());
    EXPECT_EQ(raised, 0);

    GameObject& parent = harness.NewGameObject("Step");
    mr::Ref<PassThroughStep> step = Add<PassThroughStep>(parent);
    GameObject& child = harness.NewGameObject("Relay");
    // The child gets its parent before the relay is added, because the relay looks for the
    // parent's step at that moment. Added the other way round, it would log the same error as the
    // lone one.
    GameTestSupport::Wrap<OndrelEngine::GameObject>(child)->get_transform()->SetParent(
        GameTestSupport::Wrap<OndrelEngine::GameObject>(parent)->get_transform());
    mr::Ref<ParentStepRelay> relay = Add<ParentStepRelay>(child);
    relay->add_Triggered(mr::New<System::Action<>>(mr::FromLambda([count] { ++*count; })));
    step->set_State(true);
    // The test asks for at least one raise within five frames and leaves the exact number open.
    Steps(5);
    EXPECT_GE(raised, 1);
    // Counts every entry that names the relay, so the total of 1 shows that the second relay
    // logged nothing.
    EXPECT_EQ(CountLog("ParentStepRelay"), 1);
}
TEST_F(SmallHelperTest, TheLanguageListLeavesLanguagesWithoutANameOut)
{
    // Builds a managed array in which a null item stays a null string and does not become an empty
    // one, so both kinds of missing name can be tested.
    auto texts = [](std::initializer_list<const char*> items) {
        mr::Array<mr::String> array = mr::Array<mr::String>::New(static_cast<int32_t>(items.size()));
        int32_t i = 0;
        for (const char* item : items)
            array[i++] = item ? mr::String::FromUtf8(item) : mr::String();
        return array;
    };
    // Of the four languages, fr has an empty name and ar a null one, so neither gets a line. The
    // colour is written as red, green, blue and alpha, which makes opaque red FF0000FF.
    mr::String built = LanguageListPanel::BuildText(u"Languages"_ms, texts({"English", "", "Deutsch", nullptr}), texts({"en", "fr", "de", "ar"}),
        texts({"EN", "FR", "DE", "AR"}), OndrelEngine::Color::get_red());
    EXPECT_EQ(built.ToUtf8(), "Languages\nEN: <color=#FF0000FF>English</color>\nDE: <color=#FF0000FF>Deutsch</color>\n");
    // One name against two codes gives a null text and an error, where pairing them by index would
    // run past the end of the names.
    EXPECT_FALSE(LanguageListPanel::BuildText(u"Languages"_ms, texts({"English"}), texts({"en", "de"}), texts({"EN", "DE"}), OndrelEngine::Color::get_red()));
    EXPECT_EQ(CountLog("LanguageListPanel: the language names and codes do not match"), 1);
}

TEST_F(SmallHelperTest, WithoutAConfigurationTheDeviceIdIsWorkedOut)
{
    // SetUp left the service root without an instance, so the cache has to find the identifier
    // with no configuration to ask.
    s_PlatformId = "PLATFORM-ID";
    EXPECT_EQ(mr::New<DeviceIdCache>()->GetId().ToUtf8(), "PLATFORM-ID");
    // Keep has TearDown destroy the configuration, which happens after the service root has let go
    // of it.
    mr::Ref<AnalyticsConfig> anonymous = Keep(OndrelEngine::ScriptableObject::CreateInstance<AnalyticsConfig>());
    anonymous->anonymous = true;
    AppServiceRoot::set_Instance(anonymous);
    EXPECT_EQ(mr::New<DeviceIdCache>()->GetId().ToUtf8(), "") << "under the anonymous switch none is made";
    // Made while the switch is still on, but asked after it is off. The platform's identifier
    // comes back, so the switch counts at the first request and not at construction.
    mr::Ref<DeviceIdCache> cache = mr::New<DeviceIdCache>();
    anonymous->anonymous = false;
    EXPECT_EQ(cache->GetId().ToUtf8(), "PLATFORM-ID");
    // The platform now answers differently, yet the cache keeps its first result, unlike
    // DeviceIdProvider::GetDeviceId.
    s_PlatformId = "OTHER-ID";
    EXPECT_EQ(cache->GetId().ToUtf8(), "PLATFORM-ID") << "worked out once";
}

TEST_F(SmallHelperTest, MarkersHoldersAndSharedHandlersKeepTheirDefaults)
{
    GameObject& object = harness.NewGameObject("Holder");
    EXPECT_EQ(Add<TextMarker>(object)->text.ToUtf8(), "");
    EXPECT_TRUE(mr::New<FlagHolder>()->flag);
    // Cast to their common base so that one loop can check them. The engine's own conversion is
    // used because it also tells whether the object is still alive, which a plain null check would
    // not.
    for (mr::Ref<OndrelEngine::Component> marker :
        {mr::Ref<OndrelEngine::Component>(Add<TagMarker>(object)), mr::Ref<OndrelEngine::Component>(Add<AnchorMarker>(object)),
            mr::Ref<OndrelEngine::Component>(Add<BehaviourRoot>(object))})
        EXPECT_TRUE(OndrelEngine::Object::op_Implicit(marker));
    EXPECT_TRUE(mr::New<PlainMarker>() && mr::New<EmptyHolder>());

    // Each shared handler is made once and does nothing; the generic base finds its companion.
    mr::Ref<DelegateSourceA> source = Add<DelegateSourceA>(object);
    // Compares the addresses, so it must be the very transform of this object and not an equal
    // one.
    EXPECT_EQ(source->Get().get(), GameTestSupport::Wrap<OndrelEngine::GameObject>(object)->get_transform().get());
    mr::Ref<DelegateSourceA::Handler> plain = DelegateSourceA::get_Handler();
    // A second request has to return the same handler, not a new one that behaves alike.
    EXPECT_TRUE(plain && plain.get() == DelegateSourceA::get_Handler().get());
    plain->Invoke();
    mr::Ref<DelegateSourceB::Handler> withObject = DelegateSourceB::get_Handler();
    EXPECT_TRUE(withObject && withObject.get() == DelegateSourceB::get_Handler().get());
    // The handler does nothing with its argument, so null is enough here.
    withObject->Invoke(nullptr);
    // These two statics are not among those the base fixture resets, so they are dropped here and
    // a later test begins without a handler.
    DelegateSourceA::S().handler = nullptr;
    DelegateSourceB::S().handler = nullptr;
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}

TEST_F(SmallHelperTest, TheEmptyRoutineStepEndsInTheFrameItStarts)
{
    mr::Ref<EmptyRoutineStep> step = Add<EmptyRoutineStep>(harness.NewGameObject("Empty"));
    // The list exists from the start and is merely empty; the assertion stops the test before a
    // null list would be dereferenced.
    ASSERT_TRUE(step->items);
    EXPECT_EQ(step->items->get_Count(), 0);
    int finished = 0;
    int* count = &finished;
    step->add_Finished(mr::New<System::Action<>>(mr::FromLambda([count] { ++*count; })));
    // Activating turns the state on at once, while the end of the routine is checked after the
    // frames below.
    step->Activate();
    EXPECT_TRUE(step->get_State());
    Steps(3);
    EXPECT_FALSE(step->get_IsRunning());
    // Exactly one, although three frames passed: a finished step must not report its end again.
    EXPECT_EQ(finished, 1);
}

TEST_F(SmallHelperTest, TheMeshlessGraphicLeavesAnEmptyMesh)
{
    mr::Ref<MeshlessGraphic> graphic = Add<MeshlessGraphic>(harness.NewGameObject("Blank"));
    mr::Ref<OndrelEngine::UI::VertexHelper> builder = mr::New<OndrelEngine::UI::VertexHelper>();
    // Puts something into the builder first, as an empty one could not show that the graphic
    // clears it.
    builder->AddVertex(OndrelEngine::Vector3(0, 0, 0), OndrelEngine::Color32(255, 255, 255, 255), OndrelEngine::Vector2(0, 0));
    ASSERT_EQ(builder->get_VertexCount(), 1);
    graphic->OnPopulateMesh(builder);
    EXPECT_EQ(builder->get_VertexCount(), 0);
    // A null builder has to be tolerated; the line passes if nothing is thrown.
    graphic->OnPopulateMesh(nullptr);
    builder->Dispose();
}

TEST_F(SmallHelperTest, TheScreenEffectPlacerStaysOffInMenusAndReportsAMissingCanvas)
{
    // Outside a canvas: one error, and the object is left where and as it was.
    GameObject& loose = harness.NewGameObject("Loose");
    mr::Ref<ScreenEffectPlacer> placer = Add<ScreenEffectPlacer>(loose);
    harness.Step(0.02f);
    EXPECT_EQ(CountLog("ScreenEffectPlacer: Loose is not placed: it needs a rect transform under a rect transform of a canvas"), 1);
    EXPECT_TRUE(placer->get_gameObject()->get_activeSelf());
    // The scale is still 1, so the refusal came before any size was applied.
    EXPECT_TRUE(placer->get_transform()->get_localScale() == OndrelEngine::Vector3(1, 1, 1));

    // In a level the flow never resumes to, or in the level without effects, the object goes off.
    mr::Ref<SceneEntry> previous = SceneEntry::get_Current();
    mr::Ref<SceneEntry> entry = mr::New<SceneEntry>();
    SceneEntry::set_Current(entry);
    for (const char* id : {"00.0.Menu", "07.3.Splash"})
    {
        SCOPED_TRACE(id);
        entry->id = mr::String::FromUtf8(id);
        // The scene name follows the identifier, so that the entry describes one level
        // consistently.
        entry->sceneName = std::string(id).find("Splash") != std::string::npos ? u"Splash"_ms : u"Menu"_ms;
        // The previous pass switched the object off. Without switching it on again, the second
        // check would pass whatever Place did.
        placer->get_gameObject()->SetActive(true);
        placer->Place();
        EXPECT_FALSE(placer->get_gameObject()->get_activeSelf());
    }
    SceneEntry::set_Current(previous);
    // Still the one entry from the missing canvas: switching the object off is not reported as an
    // error.
    EXPECT_EQ(CountLog("ScreenEffectPlacer"), 1);
}

TEST_F(SmallHelperTest, TheScreenEffectPlacerFitsItsEffectToItsParentInFrontOfTheCamera)
{
    // Created inactive and activated once it has its tag and its camera, so that it is complete
    // when it comes into play. Tag 5 makes it count as the main camera, and the end of the test
    // takes that away again.
    GameObject& cameraObject = harness.NewGameObject("Main Camera", false);
    cameraObject.SetTagInternal(5);
    mr::Ref<OndrelEngine::GameObject> cameraWrapper = GameTestSupport::Wrap<OndrelEngine::GameObject>(cameraObject);
    cameraWrapper->AddComponent(mr::TypeOf<OndrelEngine::Camera>());
    cameraObject.Activate();
    cameraWrapper->get_transform()->set_position(OndrelEngine::Vector3(1, 2, -10));
    // A quarter turn about the y axis points the camera's forward from +z to +x. From (1, 2, -10),
    // five units ahead is therefore (6, 2, -10), the position expected below.
    cameraWrapper->get_transform()->set_rotation(OndrelEngine::Quaternion::Euler(0, 90, 0));

    // Makes a wrapped object with a rect transform. Passing false to SetParent keeps the local
    // values, so a new parent does not rewrite the child's position or scale.
    auto rectObject = [this](const char* name, mr::Ref<OndrelEngine::Transform> parent) {
        mr::Ref<OndrelEngine::GameObject> made = GameTestSupport::Wrap<OndrelEngine::GameObject>(harness.NewGameObject(name));
        mr::Ref<OndrelEngine::RectTransform> rect =
            mr::As<OndrelEngine::RectTransform>(mr::Ref<mr::Object>(made->AddComponent(mr::TypeOf<OndrelEngine::RectTransform>())));
        if (parent)
            rect->SetParent(parent, false);
        return rect;
    };
    // The harness has no canvas module: the canvas above the effect is a stand-in that the parent
    // lookup answers, and the pixel adjustment of a canvas that is not pixel-perfect is the rect.
    UtilTestSupport::StandIns standIns;
    // The two fakes below cannot capture locals, so the canvas and the counter are statics. A
    // static's initializer runs once, so both are assigned again here in case the test is
    // repeated.
    static mr::Ref<OndrelEngine::Canvas> s_Canvas;
    static int s_Adjusted;
    s_Canvas = standIns.Make<OndrelEngine::Canvas>();
    s_Adjusted = 0;
    FakeInternalCall inParent{"OndrelEngine.GameObject::GetComponentInParent",
        +[](mr::Ref<OndrelEngine::GameObject>, mr::Ref<System::Type> type) -> mr::Ref<OndrelEngine::Component> {
            // Answers for the canvas type alone; a search for any other component finds nothing.
            return type.get() == mr::TypeOf<OndrelEngine::Canvas>().get() ? mr::Ref<OndrelEngine::Component>(s_Canvas) : nullptr;
        }};
    FakeInternalCall adjust{"OndrelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect",
        +[](mr::Ref<OndrelEngine::RectTransform> rect, mr::Ref<OndrelEngine::Canvas> canvas, OndrelEngine::Rect& out) {
            // A call with the right canvas adds 1 and one with another canvas adds 100, so a total
            // of exactly 1 proves a single call with the right canvas.
            s_Adjusted += canvas.get() == s_Canvas.get() ? 1 : 100;
            out = rect->get_rect();
        }};
    mr::Ref<OndrelEngine::RectTransform> screen = rectObject("Screen", nullptr);
    // The frame has a rect transform above it as well, as the placer refuses an effect whose
    // parents do not offer that.
    mr::Ref<OndrelEngine::RectTransform> frame = rectObject("Frame", screen);
    frame->set_sizeDelta(OndrelEngine::Vector2(300, 200));
    mr::Ref<OndrelEngine::RectTransform> effect = rectObject("Effect", frame);
    // Added last, when the parents, the frame's size and the camera are in place, because the
    // placer does its work when it starts in the step below. Add needs the native object, so the
    // wrapper is turned back into it.
    Add<ScreenEffectPlacer>(*static_cast<GameObject*>(GameTestSupport::NativeOf(effect->get_gameObject())));
    harness.Step(0.02f);

    // The frame's 300 by 200 becomes the scale in x and y, while z stays 1.
    EXPECT_TRUE(effect->get_localScale() == OndrelEngine::Vector3(300, 200, 1));
    EXPECT_TRUE(effect->get_position() == OndrelEngine::Vector3(6, 2, -10)) << "5 m along the camera's forward (+x)";
    EXPECT_EQ(s_Adjusted, 1) << "the frame's rectangle, in the effect's canvas";
    EXPECT_EQ(CountLog("ScreenEffectPlacer"), 0);

    // Without a main camera the effect takes its size but keeps its place, with one error.
    cameraObject.SetTagInternal(0);
    // A new size makes the two halves of the work distinguishable: the scale must follow it even
    // though the position cannot be worked out.
    frame->set_sizeDelta(OndrelEngine::Vector2(100, 50));
    mr::Ref<ScreenEffectPlacer> placer = effect->get_gameObject()->GetComponent<ScreenEffectPlacer>();
    const OndrelEngine::Vector3 before = effect->get_position();
    // Called directly, since the placer has already started and this test relies on no later frame
    // to place it again.
    placer->Place();
    EXPECT_TRUE(effect->get_localScale() == OndrelEngine::Vector3(100, 50, 1));
    EXPECT_TRUE(effect->get_position() == before);
    EXPECT_EQ(CountLog("ScreenEffectPlacer: Effect is not placed: there is no main camera"), 1);
    s_Canvas = nullptr;
}
} // namespace
