/*
 * Switches recording behaviours on and off and compares the logged calls with the order the
 * managers must keep. Events such as b.Add+ or a.Update land in the shared g_Events log; Pass
 * empties it, runs one update and returns what was logged. A behaviour is enrolled only while it
 * is enabled and its game object is active, and updates go by execution order first and by time of
 * enrolment second. Several tests change that enrolment before, between or inside passes, and the
 * last one calls the fixed and late managers directly.
 */
#include "Runtime/BaseClasses/Behaviour.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"

using namespace ObjectModelTest;

namespace
{
using Events = std::vector<std::string>;

class BehaviourTest : public ObjectModelFixture
{
public:
    Events Pass()
    {
        g_Events.clear();
        GetBehaviourManager()->Update();
        return g_Events;
    }
};
} // namespace

TEST_F(BehaviourTest, EnabledStateFollowsSwitchAndActivity)
{
    // (object active, behaviour enabled before) x SetEnabled value -> calls and enrolment
    const struct
    {
        bool objectActive;
        bool enabledBefore;
        bool set;
        Events calls;
        bool enrolled;
    } cases[] = {
        {true, true, true, {}, true},
        {true, true, false, {"b.Remove-"}, false},
        {true, false, true, {"b.Add+"}, true},
        {true, false, false, {}, false},
        {false, false, true, {}, false},
        {false, true, false, {}, false},
    };
    // Calls come only when the value changes on an active object; on an inactive one SetEnabled
    // just stores the flag.
    for (const auto& c : cases)
    {
        GameObject* go = MakeGameObject("go", c.objectActive);
        RecordingBehaviour* b = Make<RecordingBehaviour>(ClassType::Light);
        // The starting value is set without SetEnabled, and adding to an active object already
        // enrols an enabled behaviour, so the log is cleared before the call under test.
        b->SetEnabledRaw(c.enabledBefore);
        go->AddComponentInternal(b);
        g_Events.clear();
        b->SetEnabled(c.set);
        EXPECT_EQ(g_Events, c.calls) << c.objectActive << c.enabledBefore << c.set;
        EXPECT_EQ(b->IsActiveAndEnabled(), c.enrolled);
        EXPECT_EQ(b->GetEnabled(), c.set);
        EXPECT_EQ(b->node.IsInList(), c.enrolled);
    }

    // Enabled on an inactive object: withdrawn until the object is activated.
    GameObject* go = MakeGameObject("late", false);
    RecordingBehaviour* b = AddBehaviour(*go, "b");
    b->SetEnabled(false);
    b->SetEnabled(true);
    EXPECT_FALSE(b->IsActiveAndEnabled());
    g_Events.clear();
    go->Activate();
    EXPECT_EQ(g_Events, (Events{"b.Add+"}));
    // Deactivation takes the behaviour off the list but leaves its own enabled flag set.
    go->Deactivate(0);
    EXPECT_FALSE(b->IsActiveAndEnabled());
    EXPECT_EQ(b->GetEnabled(), true);
}

TEST_F(BehaviourTest, DestroyingAnEnrolledBehaviourWithdrawsIt)
{
    GameObject* go = MakeGameObject("go");
    RecordingBehaviour* b = AddBehaviour(*go, "b");
    AddBehaviour(*go, "c");
    go->RemoveComponentAtIndex(go->GetComponentIndex(b));
    // Cleared after the component left its game object, so the expected Remove- can only come from
    // the deletion itself.
    g_Events.clear();
    DeleteObjectInternal(b);
    EXPECT_EQ(g_Events, (Events{"b.Remove-"}));
    EXPECT_EQ(Pass(), (Events{"c.Update"}));
}

TEST_F(BehaviourTest, UpdateOrderFollowsExecutionOrderThenEnrolment)
{
    GameObject* go = MakeGameObject("go");
    AddBehaviour(*go, "zero1", 0);
    AddBehaviour(*go, "late", 50);
    AddBehaviour(*go, "early", -100);
    AddBehaviour(*go, "zero2", 0);
    EXPECT_EQ(Pass(), (Events{"early.Update", "zero1.Update", "zero2.Update", "late.Update"}));
    EXPECT_EQ(Pass(), (Events{"early.Update", "zero1.Update", "zero2.Update", "late.Update"}));
    // The orders are -100, 0 and 50: the two behaviours at 0 share one entry.
    EXPECT_EQ(GetBehaviourManager()->GetOrderCount(), 3u);
}

TEST_F(BehaviourTest, EnrolAndWithdrawDuringAPass)
{
    static RecordingBehaviour* s_Other;
    GameObject* go = MakeGameObject("go");
    RecordingBehaviour* a = AddBehaviour(*go, "a");
    RecordingBehaviour* b = AddBehaviour(*go, "b");
    RecordingBehaviour* c = AddBehaviour(*go, "c");

    // a disables b (not yet called): b is skipped; a enables a new behaviour d: next pass.
    RecordingBehaviour* d = AddBehaviour(*go, "d");
    // d was enrolled by AddBehaviour and is taken off again, so that a can enrol it in mid-pass.
    d->SetEnabled(false);
    s_Other = b;
    a->userData = d;
    a->onUpdate = [](RecordingBehaviour& self) {
        s_Other->SetEnabled(false);
        static_cast<RecordingBehaviour*>(self.userData)->SetEnabled(true);
        // Each hook clears itself, so it acts in one pass only.
        self.onUpdate = nullptr;
    };
    EXPECT_EQ(Pass(), (Events{"a.Update", "b.Remove-", "d.Add+", "c.Update"}));
    // d enrolled after c and therefore runs last of the group; b stays off.
    EXPECT_EQ(Pass(), (Events{"a.Update", "c.Update", "d.Update"}));

    // c disables and re-enables itself: it moves to the end of its group from the next pass on.
    c->onUpdate = [](RecordingBehaviour& self) {
        self.SetEnabled(false);
        self.SetEnabled(true);
        self.onUpdate = nullptr;
    };
    // The second enrolment does not give c another call in the same pass.
    EXPECT_EQ(Pass(), (Events{"a.Update", "c.Update", "c.Remove-", "c.Add+", "d.Update"}));
    EXPECT_EQ(Pass(), (Events{"a.Update", "d.Update", "c.Update"}));

    // Disabling one already called has no effect on this pass.
    s_Other = a;
    d->onUpdate = [](RecordingBehaviour& self) {
        s_Other->SetEnabled(false);
        self.onUpdate = nullptr;
    };
    EXPECT_EQ(Pass(), (Events{"a.Update", "d.Update", "a.Remove-", "c.Update"}));
    EXPECT_EQ(Pass(), (Events{"d.Update", "c.Update"}));
}

TEST_F(BehaviourTest, EnrolAndWithdrawBetweenPasses)
{
    GameObject* go = MakeGameObject("go");
    RecordingBehaviour* a = AddBehaviour(*go, "a");
    RecordingBehaviour* b = AddBehaviour(*go, "b");
    RecordingBehaviour* c = AddBehaviour(*go, "c");
    RecordingBehaviour* d = AddBehaviour(*go, "d");
    // Most of the waiting behaviours withdraw (the waiting list shrinks), one comes back, and the
    // one that was moved by the shrinking withdraws too.
    a->SetEnabled(false);
    b->SetEnabled(false);
    c->SetEnabled(false);
    b->SetEnabled(true);
    d->SetEnabled(false);
    // No pass has run yet, so all the switching above happened among newcomers; b alone is left
    // enabled.
    EXPECT_EQ(Pass(), (Events{"b.Update"}));
    a->SetEnabled(true);
    // Coming back puts a behind b, although a was created first.
    EXPECT_EQ(Pass(), (Events{"b.Update", "a.Update"}));
    // Withdrawn from the called list between passes: the gap closes, the order stays.
    b->SetEnabled(false);
    c->SetEnabled(true);
    d->SetEnabled(true);
    EXPECT_EQ(Pass(), (Events{"a.Update", "c.Update", "d.Update"}));
    c->SetEnabled(false);
    EXPECT_EQ(Pass(), (Events{"a.Update", "d.Update"}));
    a->SetEnabled(false);
    EXPECT_EQ(Pass(), (Events{"d.Update"}));
}

TEST_F(BehaviourTest, ManagersExistBetweenClassInitialiseAndCleanup)
{
    EXPECT_NE(GetBehaviourManager(), nullptr);
    EXPECT_NE(GetFixedBehaviourManager(), nullptr);
    EXPECT_NE(GetLateBehaviourManager(), nullptr);

    // The fixed and late lists call their own operations.
    struct Counting : RecordingBehaviour
    {
        using RecordingBehaviour::RecordingBehaviour;
        void FixedUpdate() override { g_Events.push_back("fixed"); }
        void LateUpdate() override { g_Events.push_back("late"); }
    };
    // Lives on the stack and is enrolled by hand, with a node of its own for each of the two
    // managers.
    Counting b(kMemTest);
    BehaviourUpdateNode fixedNode(&b), lateNode(&b);
    GetFixedBehaviourManager()->AddBehaviour(fixedNode, 0);
    GetLateBehaviourManager()->AddBehaviour(lateNode, 3);
    g_Events.clear();
    GetFixedBehaviourManager()->Update();
    GetLateBehaviourManager()->Update();
    EXPECT_EQ(g_Events, (Events{"fixed", "late"}));
    // The nodes are stack objects, so they leave the lists before the managers are torn down and
    // before the scope ends.
    fixedNode.RemoveFromList();
    lateNode.RemoveFromList();

    CleanupBehaviourManagers();
    EXPECT_EQ(GetBehaviourManager(), nullptr);
    // Put back because the fixture's own teardown still follows.
    InitializeBehaviourManagers();
}
