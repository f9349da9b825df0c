// The small generic behaviours, one table each: the threshold comparisons, the way-point stepper's
// visits and its restart, the static method call's argument rule and its missing or failing
// method, the notification relay's lookup, and the required component.
#include <string>
#include <vector>

#include "Game/Tweens/PathStepper.h"
#include "Tests/Game/Tweens/TweenTestSupport.h"

namespace
{
using GameFixture::StepProbe;
using OndrelEngine::Vector3;

class GenericBehaviourTest : public TweenTestSupport::TweenTest
{
};

TEST_F(GenericBehaviourTest, ThresholdConditionTable)
{
    GameObject& gameObject = harness.NewGameObject("gauge");
    Add<StepProbe>(gameObject);
    mr::Ref<GameFixture::ThresholdProbe> condition = Add<GameFixture::ThresholdProbe>(gameObject);
    condition->threshold = 5.0f;
    Frames(1); // Start binds the probe
    ASSERT_TRUE(condition->target);
    const struct
    {
        int comparison;
        float value;
        bool met;
    } cases[] = {{0, 5.0f, false}, {2, 5.0f, false}, {0, 4.9f, true}, {2, 5.1f, true}, {7, 6.0f, true}, {1, 4.0f, false}};
    for (const auto& row : cases)
    {
        condition->comparison = row.comparison;
        condition->value = row.value;
        EXPECT_EQ(condition->IsMet(), row.met) << row.comparison << " " << row.value;
    }
    EXPECT_TRUE(condition->IsAtThreshold(5.05f));
    EXPECT_FALSE(condition->IsAtThreshold(5.2f));
    EXPECT_EQ(condition->DistanceToThreshold(3.0f), 2.0f);
    // Without a live target it is never met.
    condition->target = nullptr;
    condition->comparison = 0;
    condition->value = 0.0f;
    EXPECT_FALSE(condition->IsMet());
}

TEST_F(GenericBehaviourTest, PathStepperVisitsItsWayPointsInOrderAndStartsOverAfterTheLast)
{
    mr::Array<mr::Ref<OndrelEngine::Component>> points = mr::Array<mr::Ref<OndrelEngine::Component>>::New(3);
    for (int i = 0; i < 3; ++i)
    {
        mr::Ref<StepProbe> point = Add<StepProbe>(harness.NewGameObject(("point" + std::to_string(i)).c_str()));
        point->get_transform()->set_position(Vector3(static_cast<float>(i + 1), 0.0f, 0.0f));
        points[i] = mr::Ref<OndrelEngine::Component>(point);
    }
    mr::Ref<Brelloq::ComponentPathStepper> stepper = Add<Brelloq::ComponentPathStepper>(harness.NewGameObject("stepper"));
    stepper->waypoints = points;
    Frames(1); // Start: pingPong off, a settings holder of its own
    EXPECT_FALSE(stepper->pingPong);
    ASSERT_TRUE(stepper->defaultSettings);
    harness.Log().Clear();
    std::vector<float> aims;
    for (int i = 0; i < 4; ++i)
    {
        stepper->Activate();
        aims.push_back(stepper->to.x);
    }
    EXPECT_EQ(aims, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
    EXPECT_EQ(Count("past the last way-point"), 1);
    EXPECT_EQ(Errors(), 1);
    // Each step completed the running one: the object stands on the third point, heading for the
    // first again.
    EXPECT_EQ(stepper->get_transform()->get_position().x, 3.0f);
    EXPECT_EQ(stepper->currentIndex, 1);

    // Without way-points: the error, then the index report; refused.
    stepper->waypoints = mr::Array<mr::Ref<OndrelEngine::Component>>::New(0);
    harness.Log().Clear();
    EXPECT_FALSE(stepper->StepNext());
    EXPECT_EQ(Count("no way-point at index 0"), 1);
    // Without a target the readiness test refuses with a debug line; the index stays.
    stepper->waypoints = points;
    stepper->target = nullptr;
    stepper->debugLogging = true;
    const int32_t index = stepper->currentIndex;
    EXPECT_FALSE(stepper->StepNext());
    EXPECT_EQ(stepper->currentIndex, index);
    EXPECT_EQ(Count("no target to animate [ComponentPathStepper stepper]"), 1);
}

TEST_F(GenericBehaviourTest, MemberTweenBindsANamedMemberOrReportsItsOwnMissingTarget)
{
    mr::Ref<StepProbe> holder = Add<StepProbe>(harness.NewGameObject("holder"));
    const struct
    {
        const char* name;
        bool withObject;
        const char* member;
        int errors; // the binding's and the tween's own
    } cases[] = {{"a public float field", true, "speed", 0}, {"a name that matches nothing", true, "nothing", 2}, {"no object", false, "speed", 1}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        harness.Log().Clear();
        GameObject& gameObject = Sleeping("member");
        mr::Ref<GameFixture::FloatMemberTween> tween = Add<GameFixture::FloatMemberTween>(gameObject);
        if (row.withObject)
            tween->targetObject = mr::Ref<OndrelEngine::Object>(holder);
        tween->memberName = mr::String::FromUtf8(row.member);
        Wake(gameObject);
        EXPECT_EQ(Errors(), row.errors);
        if (row.errors)
        {
            EXPECT_FALSE(tween->target);
            EXPECT_FALSE(tween->Toggle()); // refused, never a write through an empty function
            continue;
        }
        EXPECT_EQ(tween->from, 1.0f); // the member's value at initialisation
        tween->easing = Brelloq::EaseType::Linear;
        tween->to = 3.0f;
        tween->SetProgress(0.5f);
        EXPECT_EQ(holder->speed, 2.0f);
    }
    EXPECT_EQ(Count("MemberTween: no target object"), 1);
}

TEST_F(GenericBehaviourTest, StaticMethodCallTable)
{
    const struct
    {
        const char* method;
        int argument;
        std::vector<std::string> records;
        int errorsAtStart;
        int errorsAtCall;
    } cases[] = {
        {"Ping", 5, {"Ping"}, 0, 0},      // no parameters: the argument is not passed
        {"Count", 3, {"Count 3"}, 0, 0},  // one int parameter
        {"Missing", 1, {}, 1, 0},         // reported once at start; the call is still true
        {"Fail", 0, {}, 0, 1},            // the exception is logged
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.method);
        harness.Log().Clear();
        GameObject& gameObject = Sleeping("call");
        mr::Ref<GameFixture::StaticTargetCall> call = Add<GameFixture::StaticTargetCall>(gameObject);
        call->methodName = mr::String::FromUtf8(row.method);
        call->argument = row.argument;
        Wake(gameObject);
        Frames(1);
        EXPECT_EQ(Errors(), row.errorsAtStart);
        if (row.errorsAtStart)
        {
            EXPECT_EQ(Count(std::string("GameFixture.StaticTarget.") + row.method), 1);
        }
        harness.TakeEvents();
        EXPECT_TRUE(call->Invoke());
        EXPECT_EQ(harness.TakeEvents(), row.records);
        EXPECT_EQ(Errors(), row.errorsAtStart + row.errorsAtCall);
    }
}

TEST_F(GenericBehaviourTest, NotificationRelayBindsThroughTheLookupOrLogsOnce)
{
    // An empty reference: the probe on its own object.
    GameObject& gameObject = harness.NewGameObject("relay");
    mr::Ref<StepProbe> probe = Add<StepProbe>(gameObject);
    mr::Ref<GameFixture::RelayProbe> relay = Add<GameFixture::RelayProbe>(gameObject);
    int raised = 0;
    relay->add_Notified(mr::New<System::Action<>>(mr::FromLambda([&raised]() { ++raised; })));
    Frames(1);
    EXPECT_EQ(relay->target, probe);
    probe->RaiseChanged();
    EXPECT_EQ(raised, 1);

    // A reference to another object's probe wins over the lookup.
    mr::Ref<StepProbe> other = Add<StepProbe>(harness.NewGameObject("other"));
    GameObject& pointing = Sleeping("pointing");
    mr::Ref<GameFixture::RelayProbe> referenced = Add<GameFixture::RelayProbe>(pointing);
    referenced->targetReference = mr::Ref<OndrelEngine::Object>(other);
    Wake(pointing);
    Frames(1);
    EXPECT_EQ(referenced->target, other);

    // Nothing to bind: one line, and Notified is never raised.
    mr::Ref<GameFixture::RelayProbe> lonely = Add<GameFixture::RelayProbe>(harness.NewGameObject("lonely"));
    int lonelyRaised = 0;
    lonely->add_Notified(mr::New<System::Action<>>(mr::FromLambda([&lonelyRaised]() { ++lonelyRaised; })));
    harness.Log().Clear();
    Frames(1);
    EXPECT_EQ(Count("NotificationRelay: no target to listen to"), 1);
    EXPECT_FALSE(lonely->target);
    probe->RaiseChanged();
    other->RaiseChanged();
    EXPECT_EQ(lonelyRaised, 0);
}

TEST_F(GenericBehaviourTest, RequiredComponentReportsAMissingComponentOnce)
{
    using Required = GameFixture::RequiredLamp;
    GameObject& withLamp = harness.NewGameObject("with");
    mr::Ref<GameFixture::IndicatorLamp> lamp = Add<GameFixture::IndicatorLamp>(withLamp);
    mr::Ref<Required> found = Add<Required>(withLamp);
    mr::Ref<Required> missing = Add<Required>(harness.NewGameObject("without"));
    Frames(2);
    EXPECT_EQ(found->component, lamp);
    EXPECT_FALSE(missing->component);
    EXPECT_EQ(Count("RequiredComponent: no IndicatorLamp"), 1);
    EXPECT_EQ(Errors(), 1);
    EXPECT_TRUE(found->lockInteraction);
}
} // namespace
