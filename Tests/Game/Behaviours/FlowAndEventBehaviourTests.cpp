// The small flow behaviours and the event and flag behaviours, one table of cases over the script
// harness: the active toggle of its own object and of a list with a destroyed entry, the lock
// switch's counter, the control toggle dropping its selection, the inverse link lasting as long
// as its partner's step, the device-class enabler on both device types, the input field raising
// Selected after its own handling, the target-point step's start and settings; the relays with
// no listener and with a throwing one, and the flag setter's bare key.
#include <functional>
#include <string>
#include <vector>

#include "Game/Behaviours/DeviceClassEnabler.h"
#include "Game/Behaviours/EventRelays.h"
#include "Game/Behaviours/FlowSteps.h"
#include "Game/Behaviours/SceneMarkers.h"
#include "Game/Behaviours/TargetPointStep.h"
#include "Game/Services/CloudSyncController.h"
#include "Game/UI/SelectReportingInputField.h"
#include "Managed/OndrelEngine/CoreModule/PlayerPrefs.h"
#include "Managed/OndrelEngine/UI/Controls/PushButton.h"
#include "Managed/OndrelEngine/UI/Events/UiEventSystem.h"
#include "Tests/Game/Tweens/TweenTestSupport.h"

namespace
{
using Fake = ScriptingTestHarness::FakeInternalCall;
using GameFixture::StepProbe;

// The fakes are members, so they hold for a whole test; their lambdas capture nothing, which is
// why the device type and platform they report are static and can be changed from a row.
class FlowBehaviourTest : public TweenTestSupport::TweenTest
{
public:
    static inline int32_t s_DeviceType = 1;
    static inline int32_t s_Platform = 31;
    Fake deviceType{"OndrelEngine.SystemInfo::get_deviceType", +[]() { return s_DeviceType; }};
    Fake platform{"OndrelEngine.Application::get_platform()", +[]() { return s_Platform; }};

    mr::Ref<OndrelEngine::GameObject> Managed(GameObject& object) { return GameTestSupport::Wrap<OndrelEngine::GameObject>(object); }
    // Errors() counts everything so far, so a row notes it before the act and looks at the
    // difference.
    int ErrorsSince(int before) { return Errors() - before; }
};

// The rows run in order on one harness, so objects from earlier rows are still there; names differ
// between rows and the loop puts shared state back. Count is compared with exact numbers, which
// rely on the log being cleared after each row.
TEST_F(FlowBehaviourTest, FlowBehaviours)
{
    struct Row
    {
        const char* what;
        std::function<void()> run;
    };
    const Row rows[] = {
        {"ActiveToggleStep with no targets hides, then shows, its own object",
            [&] {
                GameObject& own = harness.NewGameObject("Toggled");
                mr::Ref<Brelloq::ActiveToggleStep> step = Add<Brelloq::ActiveToggleStep>(own);
                step->Activate();
                EXPECT_FALSE(own.IsActive());
                // The second activation works although the first has switched the step's own
                // object off.
                step->Activate();
                EXPECT_TRUE(own.IsActive());
            }},
        {"ActiveToggleStep: a destroyed target logs once and the others still flip",
            [&] {
                GameObject& a = harness.NewGameObject("A");
                GameObject& gone = harness.NewGameObject("Gone");
                GameObject& c = harness.NewGameObject("C", false);
                // The holder stays asleep while its targets are added, so the step wakes up with
                // the complete list.
                GameObject& holder = Sleeping("Toggler");
                mr::Ref<Brelloq::ActiveToggleStep> step = Add<Brelloq::ActiveToggleStep>(holder);
                step->targets->Add(Managed(a));
                step->targets->Add(Managed(gone));
                step->targets->Add(nullptr);
                step->targets->Add(Managed(c));
                Wake(holder);
                // Destroyed only after the list holds it, so the entry refers to a dead object;
                // the nullptr entry covers the other kind of missing target. Each logs one error,
                // which makes the 2 below, while A goes off and C, created inactive, comes on.
                OndrelEngine::Object::DestroyImmediate(Managed(gone));
                const int before = Errors();
                step->Activate();
                EXPECT_FALSE(a.IsActive());
                EXPECT_TRUE(c.IsActive());
                EXPECT_TRUE(holder.IsActive()) << "a list with entries leaves the own object alone";
                EXPECT_EQ(ErrorsSince(before), 2);
                EXPECT_EQ(Count("ActiveToggleStep: a target is missing or destroyed"), 2);
            }},
        {"InteractionLockSwitch: three activations leave one lock held, a fourth gives it back",
            [&] {
                mr::Ref<Brelloq::InteractionLockSwitch> lock = Add<Brelloq::InteractionLockSwitch>(harness.NewGameObject("Lock"));
                // Each activation flips the switch: the count goes 1, 0, 1 over these three and
                // back to 0 with the fourth.
                for (int i = 0; i < 3; ++i)
                    lock->Activate();
                EXPECT_EQ(Brelloq::AppFlowManager::S().disabledCount, 1);
                EXPECT_FALSE(Brelloq::AppFlowManager::IsInteractionEnabled());
                lock->Activate();
                EXPECT_EQ(Brelloq::AppFlowManager::S().disabledCount, 0);
            }},
        {"InteractableToggleStep flips its control and switching off drops its selection",
            [&] {
                mr::Ref<OndrelEngine::UI::UiEventSystem> hub = Add<OndrelEngine::UI::UiEventSystem>(harness.NewGameObject("Hub"));
                GameObject& buttonObject = Sleeping("Button");
                mr::Ref<OndrelEngine::UI::PushButton> button = Add<OndrelEngine::UI::PushButton>(buttonObject);
                mr::Ref<Brelloq::InteractableToggleStep> step = Add<Brelloq::InteractableToggleStep>(buttonObject);
                Wake(buttonObject);
                hub->SelectObject(Managed(buttonObject));
                step->Activate();
                EXPECT_FALSE(button->get_interactionEnabled());
                EXPECT_FALSE(hub->get_selectedObject()) << "the selection is dropped";
                step->Activate();
                EXPECT_TRUE(button->get_interactionEnabled());
                // Without a control: one error, the activation goes on.
                mr::Ref<Brelloq::InteractableToggleStep> bare = Add<Brelloq::InteractableToggleStep>(harness.NewGameObject("NoControl"));
                // Read after the component is added, so the one error is the activation's own. The
                // state still turns true, which shows that the activation carries on.
                const int before = Errors();
                bare->Activate();
                EXPECT_EQ(ErrorsSince(before), 1);
                EXPECT_TRUE(bare->get_State());
            }},
        {"InverseStateLink switches an on partner off and lasts as long as the partner's step",
            [&] {
                GameObject& holder = Sleeping("Linked");
                mr::Ref<StepProbe> partner = Add<StepProbe>(holder);
                // Several frames long, so the comparison of running frames below has something to
                // measure.
                partner->bodyFrames = 5;
                mr::Ref<Brelloq::InverseStateLink> link = Add<Brelloq::InverseStateLink>(holder);
                Wake(holder);
                EXPECT_EQ(link->partner, partner) << "the first other behaviour on the object";
                EXPECT_TRUE(link->listenToAppFlow);
                // Set directly, not through Activate, so the partner's step first runs when the
                // link switches it.
                partner->state = true;
                link->Activate();
                EXPECT_TRUE(link->get_State());
                int linkFrames = 0, partnerFrames = 0;
                // Twenty frames leave room for the partner's five. Both behaviours are sampled
                // after each frame, and the check for a count above zero keeps two steps that did
                // not run from passing as equal.
                for (int frame = 0; frame < 20; ++frame)
                {
                    Frames(1);
                    if (frame == 0)
                        EXPECT_FALSE(partner->get_State()) << "the partner takes the opposite state";
                    linkFrames += link->get_IsRunning() ? 1 : 0;
                    partnerFrames += partner->get_IsRunning() ? 1 : 0;
                }
                EXPECT_GT(partnerFrames, 0);
                EXPECT_EQ(linkFrames, partnerFrames);
                // Alone on its object: one error naming it.
                GameObject& lonely = Sleeping("Lonely");
                Add<Brelloq::InverseStateLink>(lonely);
                // Taken before Wake, because the partner is looked for as the object wakes.
                const int before = Errors();
                Wake(lonely);
                EXPECT_EQ(ErrorsSince(before), 1);
                EXPECT_EQ(Count("InverseStateLink: no partner behaviour on /0:Lonely/"), 1);
            }},
        {"DeviceClassEnabler with forDesktop false enables its sibling on a phone, disables it on a desktop",
            [&] {
                for (int32_t type : {1, 3})
                {
                    s_DeviceType = type;
                    GameObject& holder = Sleeping("Device");
                    Add<Brelloq::DeviceClassEnabler>(holder);
                    mr::Ref<Brelloq::SceneMarker> sibling = Add<Brelloq::SceneMarker>(holder);
                    // The sibling starts in the state opposite to the expected one: type 1 starts
                    // disabled and must end enabled, type 3 starts enabled and must end disabled.
                    // An enabler that did nothing would fail both times.
                    sibling->set_enabled(type == 3);
                    Wake(holder);
                    Frames(1);
                    EXPECT_EQ(sibling->get_enabled(), type != 3) << "device type " << type;
                }
                GameObject& alone = Sleeping("NoSibling");
                Add<Brelloq::DeviceClassEnabler>(alone);
                const int before = Errors();
                Wake(alone);
                Frames(1);
                EXPECT_EQ(ErrorsSince(before), 1);
                EXPECT_EQ(Count("DeviceClassEnabler: no behaviour to enable on NoSibling"), 1);
            }},
        {"SelectReportingInputField raises Selected after its own select handling (no typing on platform 31)",
            [&] {
                mr::Ref<Brelloq::SelectReportingInputField> field = Add<Brelloq::SelectReportingInputField>(harness.NewGameObject("Field"));
                std::vector<std::string> seen;
                // The listener notes the field's state at the moment Selected is raised. Raised
                // before the field's own handling, it would read "unfocused"; " editing" would
                // follow if typing had begun.
                field->add_Selected(mr::New<System::Action<>>(mr::FromLambda([&seen, field]() {
                    seen.push_back(std::string(field->focused ? "focused" : "unfocused") + (field->get_editing() ? " editing" : ""));
                })));
                field->OnSelected(nullptr);
                EXPECT_EQ(seen, (std::vector<std::string>{"focused"}));
            }},
        {"TargetPointStepBase with its start flag and entries runs and completes itself at start",
            [&] {
                GameObject& holder = Sleeping("Aimer");
                mr::Ref<Brelloq::TargetPointStepBase> step = Add<Brelloq::TargetPointStepBase>(holder);
                EXPECT_EQ(step->selector, -1);
                // The flag and the entry are both set before Wake, since the run at start depends
                // on them.
                step->autoRun = true;
                step->targets->Add(GameTestSupport::Wrap<OndrelEngine::Transform>(*harness.NewGameObject("Entry").QueryTransform()));
                Wake(holder);
                Frames(1);
                EXPECT_TRUE(step->get_State()) << "activated";
                EXPECT_FALSE(step->get_IsRunning()) << "and completed";
                EXPECT_TRUE(step->auxiliarySettings);
                // No settings were added in this row, so the one on the object was put there by
                // the step itself.
                EXPECT_EQ(step->get_gameObject()->GetComponent<Brelloq::TweenSettingsBehaviour>(), step->auxiliarySettings);
                // Without the flag, nothing runs at start.
                GameObject& idle = Sleeping("Idle");
                mr::Ref<Brelloq::TargetPointStep> still = Add<Brelloq::TargetPointStep>(idle);
                // This step has an entry too, so it is the flag that is missing and not a target.
                still->targets->Add(GameTestSupport::Wrap<OndrelEngine::Transform>(*harness.NewGameObject("Entry2").QueryTransform()));
                Wake(idle);
                Frames(1);
                EXPECT_FALSE(still->get_State());
            }},
        {"AimAt takes the target's own settings, else the auxiliary ones, and moves there",
            [&] {
                GameObject& holder = Sleeping("Mover");
                mr::Ref<Brelloq::TargetPointStep> step = Add<Brelloq::TargetPointStep>(holder);
                Wake(holder);
                Frames(1);
                // By now the step has started and has its auxiliary settings; before that there
                // may be none to configure.
                step->auxiliarySettings->Configure(17, 2.0f);
                GameObject& plain = harness.NewGameObject("Plain");
                mr::Ref<OndrelEngine::Transform> plainTransform = GameTestSupport::Wrap<OndrelEngine::Transform>(*plain.QueryTransform());
                plainTransform->set_position(OndrelEngine::Vector3(4, 0, 0));
                GameObject& styled = harness.NewGameObject("Styled");
                mr::Ref<OndrelEngine::Transform> styledTransform = GameTestSupport::Wrap<OndrelEngine::Transform>(*styled.QueryTransform());
                styledTransform->set_position(OndrelEngine::Vector3(0, 2, 0));
                mr::Ref<Brelloq::TweenSettingsBehaviour> own = Add<Brelloq::TweenSettingsBehaviour>(styled);
                // Double the rate of the auxiliary settings, so the two moves differ in length: 1
                // / 2 = 0.5 second for the first, 1 / 4 = 0.25 second for the second. That is why
                // the first is given forty frames and the second twenty.
                own->Configure(17, 4.0f);
                step->AimAt(plainTransform);
                EXPECT_EQ(step->settings, step->auxiliarySettings);
                Frames(40);
                EXPECT_NEAR(step->get_transform()->get_position().x, 4.0f, 1e-5f) << "at rate 2 the move takes half a second";
                // Starts from where the first move ended, at y 0, so y is the coordinate that
                // shows the second one arriving.
                step->AimAt(styledTransform);
                EXPECT_EQ(step->settings, own);
                Frames(20);
                EXPECT_NEAR(step->get_transform()->get_position().y, 2.0f, 1e-5f) << "at rate 4 a quarter of a second";
                // Both targets so far lie at z 0, so a 1 there can only have come from this call.
                step->SetTargetPoint(OndrelEngine::Vector3(1, 1, 1));
                EXPECT_EQ(step->targetPosition.z, 1.0f);
            }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        row.run();
        // Exceptions have a log type of their own and are checked after each row, apart from the
        // errors a row expects.
        EXPECT_EQ(CountLogOfType(LogType_Exception), 0);
        harness.Log().Clear();
        // The counter is shared state: a row that failed with a lock held would leave interaction
        // disabled for the rows after it.
        Brelloq::AppFlowManager::S().disabledCount = 0;
        // The device row ends on type 3, so the default is restored for the next rows.
        s_DeviceType = 1;
    }
}

TEST_F(FlowBehaviourTest, EventAndFlagBehaviours)
{
    // No listener: nothing happens and nothing is logged.
    mr::Ref<Brelloq::EventRelay> quiet = Add<Brelloq::EventRelay>(harness.NewGameObject("Quiet"));
    quiet->Activate();
    EXPECT_TRUE(quiet->get_State());
    EXPECT_EQ(Errors(), 0);

    // A throwing listener: one error with the relay as context, and the activation goes on to the
    // step (its state flips) and to the listeners after it.
    mr::Ref<Brelloq::EventRelay> relay = Add<Brelloq::EventRelay>(harness.NewGameObject("Relay"));
    int heard = 0;
    relay->onAction->AddListener(mr::New<OndrelEngine::Events::ActionDelegate>(
        mr::FromLambda([]() { mr::Throw<System::InvalidOperationException>(u"the listener fails"_ms); })));
    relay->onAction->AddListener(mr::New<OndrelEngine::Events::ActionDelegate>(mr::FromLambda([&heard]() { ++heard; })));
    relay->Activate();
    // The total can be checked without a base here because the quiet relay logged nothing.
    EXPECT_EQ(Errors(), 1);
    EXPECT_EQ(Count("EventStep: an event handler failed: the listener fails"), 1);
    // Error entries must carry the instance id of the native object behind the relay, so a message
    // leads back to the behaviour that raised it.
    for (const auto& entry : harness.Log().Entries())
        if (entry.type == LogType_Error)
            EXPECT_EQ(entry.instanceID, GameTestSupport::NativeOf(relay)->GetInstanceID());
    EXPECT_TRUE(relay->get_State());

    // The integer relay passes its value.
    mr::Ref<Brelloq::IntEventRelay> counted = Add<Brelloq::IntEventRelay>(harness.NewGameObject("Counted"));
    int32_t received = 0;
    counted->onValue->AddListener(mr::New<System::Action<int32_t>>(mr::FromLambda([&received](int32_t n) { received = n; })));
    // Nonzero and negative, so it cannot be confused with the 0 that received starts from, and the
    // sign has to survive.
    counted->eventValue = -12;
    counted->Activate();
    EXPECT_EQ(received, -12);

    // The flag setter with an empty name: the bare prefix and the separator, stored as true.
    mr::String key = Brelloq::CloudBackend::S().unlockFlags->MakeKey(u""_ms);
    EXPECT_EQ(GameTestSupport::Utf8(key), "achievement_unlocked_");
    // A stored preference can outlast a run, so an old entry is removed first; otherwise the read
    // below could find a 1 that the setter did not write.
    OndrelEngine::PlayerPrefs::DeleteKey(key);
    mr::Ref<Brelloq::FlagSetterBehaviour> setter = Add<Brelloq::FlagSetterBehaviour>(harness.NewGameObject("Flag"));
    setter->flagName = u""_ms;
    setter->Activate();
    EXPECT_TRUE(setter->get_State()) << "the activation goes on";
    // The default of 0 separates a missing key from the stored true, which reads as 1.
    EXPECT_EQ(OndrelEngine::PlayerPrefs::GetInt(key, 0), 1);
    // Removed again so that later tests do not find the flag set.
    OndrelEngine::PlayerPrefs::DeleteKey(key);
}
} // namespace
