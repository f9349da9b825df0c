// GUI windows as scripted event sequences: focus and front order by click, routing while a control
// is hot, windows dropped when not declared, MoveWindow, hover of the front-most window only, the
// declaration errors and the modal window.
#include "Runtime/IMGUI/GUIWindows.h"

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Tests/Runtime/IMGUI/IMGUITestSupport.h"

using IMGUITest::World;
using Calls = std::vector<std::string>;

namespace
{
struct WindowWorld : World
{
    WindowWorld()
    {
        script = AddProbe("A");
        ModuleCachesFixture::WindowFunction() = [this](int32_t id) {
            DisplayGUIState& state = GetCurrentGUIState();
            const int32_t type = state.Event().m_Type;
            windowCalls.push_back(std::to_string(id) + ":" + std::to_string(type) +
                                  (type == GUIInputEvent::kRepaint && state.shared->hoverAllowed ? "h" : ""));
            if (buttons)
                clicks[id] += DoButtonControl(state, Rectf{0, 0, 40, 20}, content, style) ? 1 : 0;
            if (nested)
                nestedRect = DeclareWindow(state, 99, 0, Rectf{1, 1, 1, 1}, script->GetInstance(), content, nullptr, nullptr, nullptr, false, false);
        };
        actions["A"] = [this](DisplayGUIState& state) {
            for (const auto& [id, rect] : declared)
                answered[id] = DeclareWindow(state, id, script->GetInstanceID(), rect, script->GetInstance(), content, nullptr, &style, nullptr,
                    false, id == modalID);
            if (move)
            {
                MoveWindow(state, 1, Rectf{5, 5, 30, 30});
                move = false;
            }
        };
    }
    GUIWindowList& Windows() { return *GetGUIManager()->GetKeyboardFocus(0).windows; }
    std::vector<int32_t> FrontOrder()
    {
        std::vector<int32_t> ids;
        for (GUIWindowRecord* w : Windows().windows)
            ids.push_back(w->id);
        return ids;
    }
    void Click(float x, float y)
    {
        Send(Event(GUIInputEvent::kMouseDown, x, y));
        Send(Event(GUIInputEvent::kMouseUp, x, y));
    }
    Calls TakeWindowCalls()
    {
        Calls taken;
        taken.swap(windowCalls);
        return taken;
    }

    MonoBehaviour* script = nullptr;
    GUIStyle style;
    GUIContentRecord content;
    std::map<int32_t, Rectf> declared = {{1, Rectf{0, 0, 100, 100}}, {2, Rectf{50, 50, 100, 100}}};
    std::map<int32_t, Rectf> answered;
    std::map<int32_t, int> clicks;
    int32_t modalID = -1000;
    bool buttons = false;
    bool nested = false;
    bool move = false;
    Rectf nestedRect = {-1, -1, -1, -1};
    Calls windowCalls;
};

TEST(GUIWindows, ClickFocusesAndBringsToFrontClickOutsideClears)
{
    WindowWorld world;
    world.Click(10, 10);
    EXPECT_EQ(world.Windows().focusedWindow, 1);
    EXPECT_EQ(world.FrontOrder(), (std::vector<int32_t>{1, 2}));
    world.Click(140, 140);
    EXPECT_EQ(world.Windows().focusedWindow, 2);
    EXPECT_EQ(world.FrontOrder(), (std::vector<int32_t>{2, 1}));
    // Where both overlap, the front one takes the click.
    world.Click(75, 75);
    EXPECT_EQ(world.Windows().focusedWindow, 2);
    world.Click(300, 300);
    EXPECT_EQ(world.Windows().focusedWindow, -1);
}

// One window id declared by two scripts is one window: the later declaration's rect and function
// hold, and a click reaches it there.
TEST(GUIWindows, AWindowIdDeclaredByTwoScriptsIsOneWindow)
{
    WindowWorld world;
    world.declared = {{1, Rectf{0, 0, 100, 100}}};
    MonoBehaviour* other = world.AddProbe("B");
    world.actions["B"] = [&](DisplayGUIState& state) {
        DeclareWindow(state, 1, other->GetInstanceID(), Rectf{200, 0, 50, 50}, other->GetInstance(), world.content, nullptr, &world.style,
            nullptr, false, false);
    };
    world.Click(10, 10);
    EXPECT_EQ(world.FrontOrder(), (std::vector<int32_t>{1}));
    EXPECT_FLOAT_EQ(world.Windows().windows[0]->rect.x, 200.0f);
    EXPECT_EQ(world.Windows().focusedWindow, -1) << "nothing at the first script's rect";
    world.TakeWindowCalls();
    world.Click(210, 10);
    EXPECT_EQ(world.Windows().focusedWindow, 1);
    const Calls calls = world.TakeWindowCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "1:0"), 1);
}

TEST(GUIWindows, OnlyTheFrontMostWindowUnderTheMouseHoversAndWindowsDrawBackToFront)
{
    WindowWorld world;
    world.Click(140, 140); // 2 in front
    world.TakeWindowCalls();
    world.Send(World::Event(GUIInputEvent::kRepaint, 75, 75), false);
    const Calls calls = world.TakeWindowCalls();
    // Layout of both (front first), then the repaint back to front with hover on the front one.
    EXPECT_EQ(calls, (Calls{"2:8", "1:8", "1:7", "2:7h"}));
}

TEST(GUIWindows, WhileAControlIsHotMovesAndUpsGoToTheFocusedWindow)
{
    WindowWorld world;
    world.buttons = true;
    world.Send(World::Event(GUIInputEvent::kMouseDown, 10, 5)); // on window 1's button
    EXPECT_EQ(world.Windows().focusedWindow, 1);
    EXPECT_NE(GetHotControl(), 0);
    world.TakeWindowCalls();
    world.Send(World::Event(GUIInputEvent::kMouseDrag, 300, 300));
    world.Send(World::Event(GUIInputEvent::kMouseUp, 12, 6));
    const Calls calls = world.TakeWindowCalls();
    EXPECT_EQ(calls, (Calls{"1:8", "2:8", "1:3", "1:8", "2:8", "1:1"}));
    EXPECT_EQ(world.clicks[1], 1);
    EXPECT_EQ(GetHotControl(), 0);
}

TEST(GUIWindows, UndeclaredWindowDisappearsAndMoveWindowSurvivesOneDeclaration)
{
    WindowWorld world;
    world.Click(140, 140);
    EXPECT_EQ(world.Windows().focusedWindow, 2);
    world.declared.erase(2);
    world.Send(World::Event(GUIInputEvent::kKeyDown));
    EXPECT_EQ(world.FrontOrder(), (std::vector<int32_t>{1}));
    EXPECT_EQ(world.Windows().focusedWindow, -1);

    // Moved after its layout declaration: the next declaration (the key-down call) keeps the moved
    // rect, the one after takes the declared rect again.
    world.move = true;
    world.Send(World::Event(GUIInputEvent::kKeyDown));
    EXPECT_FLOAT_EQ(world.answered[1].x, 5.0f);
    world.Send(World::Event(GUIInputEvent::kKeyDown));
    EXPECT_FLOAT_EQ(world.answered[1].x, 0.0f);
}

TEST(GUIWindows, DeclarationErrors)
{
    WindowWorld world;
    world.nested = true;
    world.Send(World::Event(GUIInputEvent::kKeyDown));
    EXPECT_FLOAT_EQ(world.nestedRect.width, 0.0f);
    EXPECT_GE(world.harness.Log().Count(
                  "GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a OnGUI code path."),
        1u);
    world.nested = false;

    DisplayGUIState& state = *GetDisplayGUIState(0);
    LoadKeyboardFocusState(GetGUIManager()->GetKeyboardFocus(0), state);
    GUIContentRecord title;
    DeclareWindow(state, 7, 0, Rectf{0, 0, 1, 1}, nullptr, title, nullptr, nullptr, nullptr, false, true);
    const Rectf refused = DeclareWindow(state, 8, 0, Rectf{3, 0, 1, 1}, nullptr, title, nullptr, nullptr, nullptr, false, true);
    EXPECT_FLOAT_EQ(refused.x, 3.0f);
    EXPECT_EQ(world.harness.Log().Count("You cannot show two modal windows at once"), 1u);
    DeclareWindow(state, 1, 0, Rectf{0, 0, 1, 1}, nullptr, title, nullptr, nullptr, nullptr, false, true);
    EXPECT_EQ(world.harness.Log().Count("Attempting to show modal windows at once; the newer windows will not be modal"), 1u);
    EXPECT_EQ(state.windows->modalWindow->id, 7);
    StoreKeyboardFocusState(GetGUIManager()->GetKeyboardFocus(0), state);
}

TEST(GUIWindows, ModalWindowTakesEveryMouseDown)
{
    WindowWorld world;
    world.declared[3] = Rectf{200, 200, 50, 50};
    world.modalID = 3;
    world.Send(World::Event(GUIInputEvent::kKeyDown)); // declares it
    world.TakeCalls();
    world.TakeWindowCalls();
    EXPECT_EQ(world.Send(World::Event(GUIInputEvent::kMouseDown, 10, 10)), GUIInputEvent::kIgnore);
    // The script's layout call, then its input call sees an ignore event; only the modal window got the click.
    EXPECT_EQ(world.TakeCalls(), (Calls{"A:8", "A:11"}));
    const Calls calls = world.TakeWindowCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "3:0"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "1:0"), 0);
    EXPECT_EQ(world.Windows().focusedWindow, 3);
}
} // namespace

namespace
{
// A label, a button and a window holding a second button, fed the queued events a tap makes
// through the mouse emulation (down, up, then the pointer-leave up far away): one click each,
// and the tap in the window focuses it and brings it to the front.
TEST(GUIWindows, TapsThroughTheQueueClickEachButtonOnce)
{
    WindowWorld world;
    world.declared = {{1, Rectf{100, 0, 100, 60}}, {2, Rectf{300, 0, 50, 50}}};
    world.buttons = true; // each window's function draws a button at (0, 0, 40, 20)
    int scriptClicks = 0;
    auto windows = world.actions["A"];
    world.actions["A"] = [&](DisplayGUIState& state) {
        DoLabelControl(state, Rectf{0, 30, 80, 20}, world.content, world.style);
        scriptClicks += DoButtonControl(state, Rectf{0, 0, 80, 20}, world.content, world.style) ? 1 : 0;
        windows(state);
    };
    GUIEventManager* queue = GetGUIEventManager();
    ASSERT_NE(queue, nullptr);
    auto tap = [&](float x, float y) {
        queue->Clear();
        GUIInputEvent down = World::Event(GUIInputEvent::kMouseDown, x, y);
        GUIInputEvent up = World::Event(GUIInputEvent::kMouseUp, x, y);
        GUIInputEvent leave = World::Event(GUIInputEvent::kMouseUp, std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
        queue->PushBack(down);
        queue->PushBack(up);
        queue->PushBack(leave);
        GetGUIManager()->ProcessQueuedEvents();
        GetGUIManager()->RepaintDisplay(0);
    };
    tap(10, 10);
    EXPECT_EQ(scriptClicks, 1);
    EXPECT_EQ(world.clicks[1], 0);
    EXPECT_EQ(world.Windows().focusedWindow, -1);
    tap(110, 10); // window 1's button
    EXPECT_EQ(scriptClicks, 1);
    EXPECT_EQ(world.clicks[1], 1);
    EXPECT_EQ(world.Windows().focusedWindow, 1);
    EXPECT_EQ(world.FrontOrder().front(), 1);
    tap(310, 10); // window 2's button
    EXPECT_EQ(world.clicks[2], 1);
    EXPECT_EQ(world.clicks[1], 1);
    EXPECT_EQ(world.Windows().focusedWindow, 2);
    EXPECT_EQ(world.FrontOrder(), (std::vector<int32_t>{2, 1}));
    queue->Clear();
}
} // namespace
