// The OnGUI dispatcher: call order by layout flag and depth for input and repaint, the used
// result, queue removal, tab cycling, suspension, the display mask, scripts added or destroyed
// during an event, and the refused events (display out of range, nesting past the stack).
#include "Runtime/IMGUI/ImmediateGUIManager.h"

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/SendMouseEvents.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIUtility.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Tests/Runtime/IMGUI/IMGUITestSupport.h"

using IMGUITest::World;
using Calls = std::vector<std::string>;

namespace
{
// Sends events through the dispatcher and checks which OnGUI calls came, in what order, and which
// type the event came back with. The world notes a probe's call as "name:type" before running its
// action, so "A:8" is A's layout call and an event A uses still shows the type it arrived with.
// Actions are looked up at each call, so a test can swap one between events. TakeCalls empties the
// record, which keeps the calls of one step out of the next comparison.
struct ScriptSpec
{
    const char* name;
    bool layout;
    int32_t depth;  // GUI.depth the script sets in its layout call
    int32_t useOn;  // event type it uses, -1 none
};

TEST(ImmediateGUIManager, CallOrderTable)
{
    // One event sent to a fresh set of scripts. The scripts are listed in the order they are
    // added, and result is the type the event has afterwards: 12 when a script used it, otherwise
    // the type that was sent.
    struct Case
    {
        const char* what;
        std::vector<ScriptSpec> scripts;
        int32_t type;
        bool input;
        Calls expected;
        int32_t result;
    };
    // Scripts without layout get an input event first and no layout call. The layout scripts then
    // all get their layout call in list order, and after it the event itself sorted by depth.
    // Input goes from the lowest depth up: depths 2, 1, 3 for A, B, C give B, A, C. A repaint goes
    // the other way, so what lies in front is drawn last. A use ends the input calls that remain,
    // but the layout calls still run.
    const std::vector<Case> cases = {
        {"no layout first, then layout, input front to back", {{"A", true, 0, -1}, {"B", true, 0, -1}, {"C", false, 0, -1}}, 0, true,
            {"C:0", "A:8", "B:8", "A:0", "B:0"}, 0},
        {"equal depths repaint in reverse list order", {{"A", true, 0, -1}, {"B", true, 0, -1}}, 7, false, {"A:8", "B:8", "B:7", "A:7"}, 7},
        {"depth sorts the input pass", {{"A", true, 2, -1}, {"B", true, 1, -1}, {"C", true, 3, -1}}, 4, true,
            {"A:8", "B:8", "C:8", "B:4", "A:4", "C:4"}, 4},
        {"depth sorts the repaint back to front", {{"A", true, 2, -1}, {"B", true, 1, -1}}, 7, false, {"A:8", "B:8", "A:7", "B:7"}, 7},
        {"a use stops the input pass", {{"A", true, 0, 0}, {"B", true, 0, -1}}, 0, true, {"A:8", "B:8", "A:0"}, 12},
        {"a no-layout use skips the input pass but not layout", {{"A", true, 0, -1}, {"C", false, 0, 0}, {"D", false, 0, -1}}, 0, true,
            {"C:0", "A:8"}, 12},
        {"mouse up used by the last script", {{"A", true, 0, -1}, {"B", true, 0, 1}}, 1, true, {"A:8", "B:8", "A:1", "B:1"}, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new world for each case, so no script, depth or recorded call carries over.
        World world;
        for (const ScriptSpec& spec : c.scripts)
        {
            world.AddProbe(spec.name, spec.layout);
            world.actions[spec.name] = [spec](DisplayGUIState& state) {
                // The depth has to be set here because the sort for the following pass comes after
                // the layout calls. A script without layout never gets this call.
                if (state.Event().m_Type == GUIInputEvent::kLayout)
                    state.depth = spec.depth;
                // With useOn at -1 this matches none of the types sent.
                if (state.Event().m_Type == spec.useOn)
                    state.Event().m_Type = GUIInputEvent::kUsed;
            };
        }
        EXPECT_EQ(world.Send(World::Event(c.type), c.input), c.result);
        EXPECT_EQ(world.TakeCalls(), c.expected);
    }
}

TEST(ImmediateGUIManager, EachCallIsBracketedByTheManagedGUIUtility)
{
    World world;
    MonoBehaviour* a = world.AddProbe("A");
    world.Send(World::Event(GUIInputEvent::kMouseDown));
    const std::string id = std::to_string(a->GetInstanceID());
    // The event is made current once, then each OnGUI call, the layout and the mouse down, gets
    // its own BeginGUI and EndGUI pair carrying the script's instance ID.
    EXPECT_EQ(ModuleCachesFixture::Calls(), (Calls{"MakeMasterEventCurrent(0)", "BeginGUI(0," + id + ",1)", "EndGUI(1)", "BeginGUI(0," + id + ",1)",
                                                "EndGUI(1)"}));
}

TEST(ImmediateGUIManager, UnusedMouseDownClearsKeyboardControlAndUsedEventsLeaveTheQueue)
{
    World world;
    world.AddProbe("A");
    world.actions["A"] = [](DisplayGUIState& state) {
        if (state.Event().m_Type == GUIInputEvent::kKeyDown)
            state.Event().m_Type = GUIInputEvent::kUsed;
    };
    // A's action uses only key downs, so the mouse down comes back unused and the focus, set to an
    // arbitrary 42, must drop to 0.
    GetGUIManager()->GetKeyboardFocus(0).keyboardControl = 42;
    world.Send(World::Event(GUIInputEvent::kMouseDown));
    EXPECT_EQ(GetGUIManager()->GetKeyboardFocus(0).keyboardControl, 0);

    GUIEventManager* queue = GetGUIEventManager();
    ASSERT_NE(queue, nullptr);
    // Start from an empty queue, since the sizes and positions below are counted from its front.
    queue->Clear();
    const int32_t types[] = {GUIInputEvent::kMouseMove, GUIInputEvent::kKeyDown, GUIInputEvent::kMouseDown, GUIInputEvent::kKeyDown};
    for (int32_t type : types)
        queue->PushBack(World::Event(type));
    // Drops the calls of the mouse down sent above, so the list below holds only those of the
    // queued events.
    world.TakeCalls();
    GetGUIManager()->ProcessQueuedEvents();
    // The move never reaches OnGUI and stays; both used key downs are gone.
    ASSERT_EQ(queue->Size(), 2);
    EXPECT_EQ(queue->At(0).m_Type, GUIInputEvent::kMouseMove);
    EXPECT_EQ(queue->At(1).m_Type, GUIInputEvent::kMouseDown);
    // Three events are dispatched in queue order, each giving a layout call and the event itself.
    // The unused mouse down is dispatched but stays queued.
    EXPECT_EQ(world.TakeCalls(), (Calls{"A:8", "A:4", "A:8", "A:0", "A:8", "A:4"}));
    queue->Clear();
}

// A mouse event the GUI used (a button's press and release) tells the managed mouse events that
// the mouse moved; one nothing used, or a key the GUI used, does not.
TEST(ImmediateGUIManager, TheMouseUsedByTheGUIIsReportedAsMoved)
{
    World world;
    world.AddProbe("A");
    GUIStyle style;
    GUIContentRecord content;
    // The style and content are captured by reference and have to outlive every event sent below.
    // The button sees each event first; a key down is then marked used without the mouse being
    // involved.
    world.actions["A"] = [&](DisplayGUIState& state) {
        DoButtonControl(state, Rectf{0, 0, 50, 20}, content, style);
        if (state.Event().m_Type == GUIInputEvent::kKeyDown)
            state.Event().m_Type = GUIInputEvent::kUsed;
    };
    auto& mouse = OndrelEngine::SendMouseEvents::S();
    // The rows share one world and run in order: the release has to follow the press on the same
    // point, as the two make up one click.
    const struct
    {
        const char* what;
        GUIInputEvent event;
        bool used, moved;
    } cases[] = {
        {"a press outside the button", World::Event(GUIInputEvent::kMouseDown, 100, 100), false, false},
        {"a used key", World::Key('a'), true, false},
        {"a press on the button", World::Event(GUIInputEvent::kMouseDown, 10, 10), true, true},
        {"its release", World::Event(GUIInputEvent::kMouseUp, 10, 10), true, true},
    };
    for (const auto& c : cases)
    {
        // The flag is not cleared between events here, so each row starts it at false to see only
        // its own effect.
        mouse.s_MouseUsed = false;
        EXPECT_EQ(world.Send(c.event) == GUIInputEvent::kUsed, c.used) << c.what;
        EXPECT_EQ(mouse.s_MouseUsed, c.moved) << c.what;
    }
    // The flag belongs to shared managed state, so it is put back for whatever runs next.
    mouse.s_MouseUsed = false;
}

TEST(ImmediateGUIManager, TabCyclesFocusAcrossScriptsBothWaysOnlyWhenUnused)
{
    World world;
    int32_t ids[2][2] = {};
    for (int s = 0; s < 2; ++s)
    {
        const std::string name = s == 0 ? "A" : "B";
        world.AddProbe(name);
        world.actions[name] = [&ids, s](DisplayGUIState& state) {
            // Both scripts take two control IDs on every call, which gives the tab order A's pair,
            // then B's pair.
            ids[s][0] = GetControlID(state, 7, 1);
            ids[s][1] = GetControlID(state, 7, 1);
        };
    }
    KeyboardFocusState& focus = GetGUIManager()->GetKeyboardFocus(0);
    // A repaint runs both actions once, so the IDs are known before any tab is sent.
    world.Send(World::Event(GUIInputEvent::kRepaint), false);
    const int32_t a0 = ids[0][0], a1 = ids[0][1], b0 = ids[1][0], b1 = ids[1][1];
    EXPECT_EQ(a1, a0 + 1);
    // The first tab, with nothing focused, lands on A's first control; the fifth wraps from B's
    // last control back to it.
    const int32_t forward[] = {a0, a1, b0, b1, a0};
    for (int32_t expected : forward)
    {
        world.Send(World::Key(9));
        EXPECT_EQ(focus.keyboardControl, expected);
    }
    // Shift reverses the direction: from A's first control the focus wraps back to B's last.
    world.Send(World::Key(9, GUIInputEvent::kShiftModifier));
    EXPECT_EQ(focus.keyboardControl, b1);
    // Character 25 moves the focus too, and without shift it goes forward, from b1 round to a0.
    world.Send(World::Key(25));
    EXPECT_EQ(focus.keyboardControl, a0);

    // A tab some control used moves nothing.
    world.actions["B"] = [](DisplayGUIState& state) {
        if (state.Event().m_Type == GUIInputEvent::kKeyDown)
            state.Event().m_Type = GUIInputEvent::kUsed;
    };
    // The focus stays on a0, where the previous key left it, because B used the tab before the
    // cycling could act on it.
    EXPECT_EQ(world.Send(World::Key(9)), GUIInputEvent::kUsed);
    EXPECT_EQ(focus.keyboardControl, a0);
}

TEST(ImmediateGUIManager, SuspendedRunsNoOnGUIAndUsesNothing)
{
    World world;
    world.AddProbe("A");
    // Uses whatever it is given, so if OnGUI did run while suspended the event would come back as
    // used.
    world.actions["A"] = [](DisplayGUIState& state) { state.Event().m_Type = GUIInputEvent::kUsed; };
    SetGUISuspended();
    EXPECT_EQ(world.Send(World::Event(GUIInputEvent::kMouseDown)), GUIInputEvent::kMouseDown);
    EXPECT_EQ(world.Send(World::Event(GUIInputEvent::kRepaint), false), GUIInputEvent::kRepaint);
    EXPECT_TRUE(world.TakeCalls().empty());
    // The same press now reaches A, which shows that the suspension alone had kept it away.
    ClearGUISuspended();
    EXPECT_EQ(world.Send(World::Event(GUIInputEvent::kMouseDown)), GUIInputEvent::kUsed);
}

TEST(ImmediateGUIManager, DisplayMaskFromTheAttributeReader)
{
    World world;
    IMGUIModule module;
    ScriptingClassPtr probe = mr::ClassOf<IMGUIFixture::GUIProbe>();
    IMGUIScriptingClasses& cache = *GetIMGUIScriptingClasses();
    // With no reader method in the class cache the mask falls back to 1.
    EXPECT_EQ(module.GetGUITargetDisplayMask(probe), 1); // no reader
    // Points the cache at the fixture's reader, whose answer or exception each row below sets.
    cache.getGUITargetAttributeValue = Scripting::FindMethodByName(mr::ClassOf<IMGUIFixture::TargetReader>(), "GetGUITargetAttrValue");
    ASSERT_NE(cache.getGUITargetAttributeValue, nullptr);
    struct Case
    {
        int32_t mask;
        bool throws;
        int32_t expected;
    } cases[] = {{-1, false, 1}, {6, false, 6}, {6, true, 1}};
    for (const Case& c : cases)
    {
        IMGUIFixture::TargetAnswer() = {c.mask, c.throws};
        EXPECT_EQ(module.GetGUITargetDisplayMask(probe), c.expected) << c.mask << c.throws;
    }
    EXPECT_EQ(module.GetGUITargetDisplayMask(nullptr), 1);
    IMGUIFixture::TargetAnswer() = {};
    // Takes the fixture's method out of the cache again, so the mask lookup is back to having no
    // reader.
    cache.getGUITargetAttributeValue = nullptr;
}

TEST(ImmediateGUIManager, ScriptsAddedOrDestroyedDuringAnEvent)
{
    World world;
    world.AddProbe("A");
    world.AddProbe("B");
    MonoBehaviour* late = nullptr;
    // A destroys B in the input pass (after B's layout call took its entry); B must not be called
    // through the stale entry, and a script A adds is not called in this event but stays listed.
    world.actions["A"] = [&](DisplayGUIState& state) {
        // Acting only on the mouse down puts the change after both layout calls, when the
        // dispatcher already holds its entries for this event.
        if (state.Event().m_Type != GUIInputEvent::kMouseDown)
            return;
        world.harness.Destroy(*world.gameObjects["B"]);
        late = world.AddProbe("Late");
    };
    EXPECT_EQ(world.Send(World::Event(GUIInputEvent::kMouseDown)), GUIInputEvent::kMouseDown);
    // Neither "B:0" nor any call of the late script appears, though both were in play while the
    // event ran.
    EXPECT_EQ(world.TakeCalls(), (Calls{"A:8", "B:8", "A:0"}));
    world.actions["A"] = {};
    world.Send(World::Event(GUIInputEvent::kMouseUp));
    // On the next event the late script is an ordinary member: it gets its layout call and the
    // event, after A.
    EXPECT_EQ(world.TakeCalls(), (Calls{"A:8", "Late:8", "A:1", "Late:1"}));
    EXPECT_NE(late, nullptr);
}

TEST(ImmediateGUIManager, ThrowingOnGUIIsHandedToTheManagedSideAndOthersStillRun)
{
    World world;
    world.AddProbe("A");
    // The thrower is not a named probe, so it leaves no entry among the world's calls; it stands
    // between A and B to show that B still gets its turn.
    MonoBehaviour* thrower = world.harness.AddScript<IMGUIFixture::GUIThrower>(world.harness.NewGameObject("thrower"));
    world.AddProbe("B");
    ModuleCachesFixture::Calls().clear();
    world.Send(World::Event(GUIInputEvent::kKeyDown));
    EXPECT_EQ(world.TakeCalls(), (Calls{"A:8", "B:8", "A:4", "B:4"}));
    size_t handedOver = 0;
    // Finding the prefix at position 0 is a starts-with test, and its true or false is added as 1
    // or 0. The thrower raises once in its layout call and once in the key down, hence two.
    for (const std::string& call : ModuleCachesFixture::Calls())
        handedOver += call.rfind("EndGUIFromException(", 0) == 0;
    EXPECT_EQ(handedOver, 2u); // the fixture's answer (true) keeps the exception out of the log
    EXPECT_NE(thrower, nullptr);
    // The clip stack was emptied rather than reported unbalanced.
    EXPECT_EQ(world.harness.Log().Count("GUIClips"), 0u);
}

TEST(ImmediateGUIManager, RefusedEvents)
{
    World world;
    world.AddProbe("A");
    // A display outside 0 to 7: not dispatched, one warning per index.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(world.Send(World::Event(GUIInputEvent::kMouseDown, 0.0f, 0.0f, 9)), GUIInputEvent::kMouseDown);
    // A second bad index gets a warning of its own, even though display 9 has already been
    // reported.
    world.Send(World::Event(GUIInputEvent::kMouseDown, 0.0f, 0.0f, -1));
    EXPECT_TRUE(world.TakeCalls().empty());
    EXPECT_EQ(world.harness.Log().Count("GUI event for display 9 ignored"), 1u);
    EXPECT_EQ(world.harness.Log().Count("GUI event for display -1 ignored"), 1u);

    // Nesting: every OnGUI dispatches one more event from inside; the 129th is refused unused.
    int depth = 0;
    int32_t innermost = -1;
    // Layout calls are left out, so each dispatch leads to just one nested dispatch instead of
    // branching at every level.
    world.actions["A"] = [&](DisplayGUIState& state) {
        if (state.Event().m_Type != GUIInputEvent::kKeyDown)
            return;
        ++depth;
        GUIInputEvent inner = World::Event(GUIInputEvent::kKeyDown);
        GetGUIManager()->DoGUI(inner, true);
        // Nobody uses these events, so every nested dispatch returns with its type unchanged. The
        // first to return is the deepest, the refused one, and the -1 check keeps its depth of 128
        // from being overwritten while the outer calls unwind.
        if (inner.m_Type == GUIInputEvent::kKeyDown && innermost == -1)
            innermost = depth;
    };
    world.Send(World::Event(GUIInputEvent::kKeyDown));
    // The depth is counted up and never down, so it equals the number of key down calls that ran:
    // 128, with the next dispatch refused before reaching OnGUI.
    EXPECT_EQ(depth, ImmediateGUIManager::kDisplayStackCapacity);
    EXPECT_EQ(innermost, ImmediateGUIManager::kDisplayStackCapacity);
    EXPECT_EQ(world.harness.Log().Count("GUI events nest more than 128 deep"), 1u);
    // After the unwinding the current display is 0 again, so the refused dispatch has not upset
    // the display stack.
    EXPECT_EQ(PeekGUIDisplay(), 0);
}
} // namespace
