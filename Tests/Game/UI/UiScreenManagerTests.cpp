// The screen stack: the scenario table (each edge case of the stack as operations, the stack after,
// the companions' calls and the canvas-group switches in order, the active flags and the errors),
// a stale entry across a scene load, the visibility change's order with a screen behaviour and
// linked behaviours, the preparation, the review-gated screen and the back-key matrix.
#include <functional>
#include <string>
#include <vector>

#include "Game/Behaviours/SoundToggleAndBackKey.h"
#include "Game/Screens/SettingsPanel.h"
#include "Managed/OndrelEngine/UI/Controls/CheckToggle.h"
#include "Tests/Game/App/FlowTestSupport.h"

namespace
{
using Brelloq::OpenMode;
using Brelloq::UiScreenManager;
using FlowTestSupport::TakeCalls;
using ScreenRef = mr::Ref<UiScreenManager>;

// "A.interactable false" -> "A.i-", "A.OnScreenCoverChanged true" -> "A.cover+", ...: the
// calls of one row, short enough to read as a line.
std::string Compact(const std::vector<std::string>& calls)
{
    // The pattern texts start at the dot, so only the member part of a call is shortened and the
    // object's name in front of it stays as recorded.
    const struct
    {
        const char* from;
        const char* to;
    } words[] = {{".interactable", ".i"}, {".blocksRaycasts", ".b"}, {".OnScreenCoverChanged", ".cover"},
        {".OnScreenOpenChanged", ".open"}, {".OnScreenBack", ".back"}};
    std::string text;
    // Each call is taken by value because the replacements below edit it, while the caller's list
    // is const.
    for (std::string call : calls)
    {
        for (const auto& word : words)
            if (size_t at = call.find(word.from); at != std::string::npos)
                call.replace(at, std::string(word.from).size(), word.to);
        // Both patterns begin with a space, so flag[1] is the first letter of the word and picks
        // the sign: "A.open true" becomes "A.open+". A call without an argument, such as
        // "A.OnScreenBack", keeps no sign and ends as "A.back".
        for (const char* flag : {" true", " false"})
            if (size_t at = call.find(flag); at != std::string::npos)
                call.replace(at, std::string(flag).size(), flag[1] == 't' ? "+" : "-");
        // The separator goes before every call but the first, so an empty list gives "", which the
        // tables use for "nothing was called".
        text += (text.empty() ? "" : " ") + call;
    }
    return text;
}

// The fixture replaces the engine's input and quit calls for the length of a test and builds a
// small scene of four screens on request. The open-screen stack itself is static state of
// UiScreenManager, so it lives longer than the objects made here and has to be emptied by the
// tests that build several scenes.
class ScreenTest : public FlowTestSupport::FlowTest
{
protected:
    // The two input switches are static because the fakes below are lambdas turned into plain
    // function pointers by the unary plus, and such a lambda cannot capture the fixture.
    static inline bool s_Escape = false;
    static inline bool s_MouseUp3 = false;
    FlowTestSupport::FakeInternalCall keyDown{"OndrelEngine.Input::GetKeyDownInt(System.Int32)", +[](int32_t key) { return key == 27 && s_Escape; }};
    FlowTestSupport::FakeInternalCall mouseUp{"OndrelEngine.Input::GetMouseButtonUp(System.Int32)", +[](int32_t button) { return button == 3 && s_MouseUp3; }};
    // Quit does nothing here, so a back request that reached it could not end the test process.
    FlowTestSupport::FakeInternalCall quit{"OndrelEngine.Application::Quit()", +[]() {}};

    // The static switches keep their values from one test to the next, so they are put back before
    // each one. Both config modes start off, and a test that needs restricted mode turns it on
    // itself.
    void SetUp() override
    {
        FlowTest::SetUp();
        s_Escape = false;
        s_MouseUp3 = false;
        config = LoadConfig();
        config->releaseMode = false;
        config->restrictedMode = false;
    }

    // A screen with its companion and canvas group, prepared as the scene set-up prepares it.
    ScreenRef Screen(const char* name)
    {
        // The listener probe must be on the object before Initialize runs, since the preparation
        // already reports to it with OnScreenInit. Callers drop that call with TakeCalls before
        // they compare anything.
        GameObject& gameObject = harness.NewGameObject(name);
        ScreenRef screen = Add<UiScreenManager>(gameObject);
        Add<GameFixture::ScreenListenerProbe>(gameObject);
        screen->Initialize();
        GroupFor(screen);
        return screen;
    }
    // The scene's screen root and its root screen.
    void MakeScene()
    {
        rootObject = &harness.NewGameObject("ScreenRoot");
        screenRoot = Add<Brelloq::ScreenRoot>(*rootObject);
        root = Screen("Root");
        a = Screen("A");
        b = Screen("B");
        c = Screen("C");
        // The root screen is named after all four screens were initialized, so at that moment
        // "Root" was prepared like any other screen. A test that wants the preparation of a root
        // screen calls Initialize on it again.
        screenRoot->rootScreen = root;
    }
    // The names run from the bottom of the stack to the top: Show(a) followed by Show(b) reads "A
    // B".
    std::string Stack()
    {
        std::string text;
        for (ScreenRef screen : mr::Foreach(UiScreenManager::S().openScreens))
            text += (text.empty() ? "" : " ") + screen->get_gameObject()->get_name().ToUtf8();
        return text;
    }
    // The order is fixed and does not follow the stack, so a row can also check screens that are
    // not open. A screen that no operation touched still has the active flag it was created with,
    // which is why the rows show "C+" for a C that was never opened.
    std::string Active()
    {
        std::string text;
        for (ScreenRef screen : {root, a, b, c})
            text += (text.empty() ? "" : " ") + screen->get_gameObject()->get_name().ToUtf8() + (screen->get_gameObject()->get_activeSelf() ? "+" : "-");
        return text;
    }
    // Lines of other types are left out, so an information line does not count against a row that
    // expects no error.
    std::vector<std::string> Errors()
    {
        std::vector<std::string> errors;
        for (const auto& entry : harness.Log().Entries())
            if (entry.type == LogType_Error)
                errors.push_back(entry.message);
        return errors;
    }

public:
    // These members are public because the table's lambdas reach them through a ScreenTest&. A
    // test body is a class derived from the fixture, and it may use protected members only through
    // its own type, not through a reference to the base.
    mr::Ref<Brelloq::GameConfig> config;
    GameObject* rootObject = nullptr;
    mr::Ref<Brelloq::ScreenRoot> screenRoot;
    ScreenRef root, a, b, c;
};

// Each row gets a new scene, and its starting stack is built by "before". The calls and log lines
// up to there are thrown away, so the comparison covers the operation alone.
TEST_F(ScreenTest, ScenarioTable)
{
    using Ops = std::function<void(ScreenTest&)>;
    const struct
    {
        const char* name;
        Ops before; // brings the stack to the row's start (its calls are not checked)
        Ops operation;
        // Written as Stack() prints it, bottom screen first.
        const char* stack;
        const char* calls;
        const char* active;
        // An error does not always mean that nothing happened: ShowInstead(c) over the root screen
        // logs one line, yet C opens above it and the stack becomes "Root C". The reverse also
        // occurs, since closing A while just Root is open changes nothing and logs nothing.
        const char* error; // the one error line's start, or "" for none
    } rows[] = {
        {"show over, then close", [](ScreenTest& t) { UiScreenManager::Show(t.a); },
            [](ScreenTest& t) {
                // Showing B covers A, which loses both canvas-group switches and hears cover-
                // before B opens. Closing B undoes this in the opposite order: B is switched off
                // and told open-, then A gets everything back and hears cover+.
                UiScreenManager::Show(t.b);
                UiScreenManager::Close(t.b);
            },
            "A", "A.i- A.b- A.cover- B.i+ B.b+ B.open+ B.i- B.b- B.open- A.i+ A.b+ A.cover+", "Root+ A+ B- C+", ""},
        {"overlay keeps the one beneath visible", [](ScreenTest& t) { UiScreenManager::Show(t.a); },
            [](ScreenTest& t) {
                // Under an overlay A loses only interactable; it keeps blocksRaycasts and hears no
                // cover-. Closing the overlay still runs the full uncovering, so A receives b+ and
                // cover+ without having had their counterparts.
                UiScreenManager::ShowOverlay(t.b);
                UiScreenManager::Close(t.b);
            },
            "A", "A.i- B.i+ B.b+ B.open+ B.i- B.b- B.open- A.i+ A.b+ A.cover+", "Root+ A+ B- C+", ""},
        {"instead of the top",
            [](ScreenTest& t) {
                // ShowInstead closes B and then hides A beneath it again, although Show(b) had
                // hidden A already, so A's three calls appear here a second time. C opens last,
                // and A is not uncovered in between.
                UiScreenManager::Show(t.a);
                UiScreenManager::Show(t.b);
            },
            [](ScreenTest& t) { UiScreenManager::ShowInstead(t.c); }, "A C", "B.i- B.b- B.open- A.i- A.b- A.cover- C.i+ C.b+ C.open+",
            "Root+ A- B- C+", ""},
        {"back down to a screen",
            [](ScreenTest& t) {
                // With "Root A B C" open, showing A unwinds the stack to it instead of adding a
                // second entry. C closes, B is uncovered for a moment and closes too, and then A
                // is uncovered. That is why B hears cover+ directly before it is switched off.
                for (ScreenRef s : {t.root, t.a, t.b, t.c})
                    UiScreenManager::Show(s);
            },
            [](ScreenTest& t) { UiScreenManager::Show(t.a); }, "Root A", "C.i- C.b- C.open- B.i+ B.b+ B.cover+ B.i- B.b- B.open- A.i+ A.b+ A.cover+",
            "Root- A+ B- C-", ""},
        {"close from the middle",
            [](ScreenTest& t) {
                // Closing A between Root and B sends calls to A alone. B stays on top and is
                // neither hidden nor shown again, and Root stays covered.
                for (ScreenRef s : {t.root, t.a, t.b})
                    UiScreenManager::Show(s);
            },
            [](ScreenTest& t) { UiScreenManager::Close(t.a); }, "Root B", "A.i- A.b- A.open-", "Root- A- B+ C+", ""},
        {"close under the root screen", [](ScreenTest& t) { UiScreenManager::Show(t.root); }, [](ScreenTest& t) { UiScreenManager::Close(t.a); },
            "Root", "", "Root+ A+ B+ C+", ""},
        {"instead of the root screen", [](ScreenTest& t) { UiScreenManager::Show(t.root); }, [](ScreenTest& t) { UiScreenManager::ShowInstead(t.c); },
            "Root C", "C.i+ C.b+ C.open+", "Root+ A+ B+ C+", "UiScreenManager: the root screen cannot be closed: C"},
        {"a screen below the root screen",
            [](ScreenTest& t) {
                // Here A lies under the root screen, so going back down to A would have to close
                // Root. The request is refused as a whole: no calls, and the stack stays "A Root".
                UiScreenManager::Show(t.a);
                UiScreenManager::Show(t.root);
            },
            [](ScreenTest& t) { UiScreenManager::Show(t.a); }, "A Root", "", "Root+ A- B+ C+", "UiScreenManager: the root screen cannot be closed: A"},
        {"the top screen again", [](ScreenTest& t) { UiScreenManager::Show(t.a); }, [](ScreenTest& t) { UiScreenManager::Show(t.a); }, "A", "",
            "Root+ A+ B+ C+", "UiScreenManager: the screen is on top already: A"},
        {"a missing screen", [](ScreenTest&) {}, [](ScreenTest&) { UiScreenManager::Open(nullptr, OpenMode::HideCurrent); }, "", "", "Root+ A+ B+ C+",
            "UiScreenManager: cannot open a missing screen"},
        {"close with nothing open", [](ScreenTest&) {}, [](ScreenTest& t) { UiScreenManager::Close(t.b); }, "", "", "Root+ A+ B+ C+",
            "UiScreenManager: no screen is open to close: /0:B/"},
        {"close a screen not open", [](ScreenTest& t) { UiScreenManager::Show(t.a); }, [](ScreenTest& t) { UiScreenManager::Close(t.b); }, "A", "",
            "Root+ A+ B+ C+", "UiScreenManager: the screen to close is not open: B"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        MakeScene();
        row.before(*this);
        // The index is read after "before" and ahead of the operation, so it shows whether the
        // operation itself moved A among its siblings.
        const int32_t aSibling = a->get_transform()->GetSiblingIndex();
        // This drops the calls from the scene's preparation and from "before".
        TakeCalls();
        harness.Log().Clear();
        row.operation(*this);
        EXPECT_EQ(Stack(), row.stack);
        EXPECT_EQ(Compact(TakeCalls()), row.calls);
        EXPECT_EQ(Active(), row.active);
        const std::vector<std::string> errors = Errors();
        if (row.error[0])
        {
            // ASSERT rather than EXPECT, because the next line reads errors[0], which does not
            // exist in an empty list.
            ASSERT_EQ(errors.size(), 1u);
            // rfind with start position 0 can match only at the beginning, so this is a prefix
            // test, and the text after the given start is free.
            EXPECT_EQ(errors[0].rfind(row.error, 0), 0u) << errors[0];
        }
        else
            EXPECT_TRUE(errors.empty()) << errors.front();
        if (std::string(row.name) == "back down to a screen")
        {
            EXPECT_EQ(a->get_transform()->GetSiblingIndex(), aSibling) << "A is not placed again";
        }
        // The stack is static and would carry this row's entries into the next row, so it is
        // emptied while its screens still exist, and the objects go after that.
        UiScreenManager::ClearStack();
        harness.DestroyAllObjects();
    }
}

// The stack outlives a scene load: the next scene's first open drops the destroyed screens,
// silently, and its root screen is the first entry.
TEST_F(ScreenTest, DestroyedScreensLeaveTheStackSilentlyAtTheNextOperation)
{
    MakeScene();
    UiScreenManager::Show(root);
    UiScreenManager::Show(a);
    // Unloading destroys the screen objects but does not touch the static list, so it still holds
    // two entries whose objects are gone.
    harness.UnloadScene();
    ASSERT_EQ(UiScreenManager::S().openScreens->get_Count(), 2) << "the entries are still there";
    // The fixture's references now point to new screens with the same names as the destroyed ones.
    MakeScene();
    TakeCalls();
    harness.Log().Clear();
    // The old entries have to be removed before the new root screen is placed; otherwise the stack
    // would have three entries instead of one. The expected calls contain no close or cover call
    // for the old screens.
    UiScreenManager::Show(root);
    EXPECT_EQ(Stack(), "Root");
    EXPECT_EQ(Compact(TakeCalls()), "Root.i+ Root.b+ Root.open+");
    EXPECT_TRUE(Errors().empty());
}

// The order of one visibility change: the screen view, the screen's behaviour (State = not
// visible; the object's active flag untouched), interactable, blocks-raycasts, the linked
// behaviours (State = visible), the companion.
TEST_F(ScreenTest, VisibilityChangeOrderWithABehaviourAndLinkedBehaviours)
{
    MakeScene();
    TakeCalls();
    // This screen is built by hand instead of through Screen(), since the state probe and the
    // linked behaviours have to be in place before Initialize runs.
    GameObject& panel = harness.NewGameObject("Panel");
    ScreenRef screen = Add<UiScreenManager>(panel);
    Add<GameFixture::ScreenListenerProbe>(panel);
    mr::Ref<GameFixture::StateProbe> own = Add<GameFixture::StateProbe>(panel);
    // With this flag set, each visibility change begins with the "Design Screen:View:Panel" entry,
    // when hiding as well as when showing.
    screen->reportViews = true;
    screen->linkedBehaviours = mr::Array<mr::Ref<Brelloq::GameBehaviourBase>>::New(2);
    screen->linkedBehaviours[0] = Add<GameFixture::StateProbe>(harness.NewGameObject("Lamp"));
    screen->linkedBehaviours[1] = Add<GameFixture::StateProbe>(harness.NewGameObject("Bell"));
    screen->Initialize();
    GroupFor(screen);
    // Preparation: not the root screen, so its behaviour starts hidden (State true), completed.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Panel.OnScreenInit", "Panel.State true"}));
    EXPECT_TRUE(own->get_State());
    EXPECT_FALSE(own->get_IsRunning()) << "the started step is finished at once";
    // The flag is set to false on purpose: a screen without a behaviour would be activated when
    // shown, so finding it still false afterwards proves that SetVisible left it alone.
    screen->get_gameObject()->SetActive(false);

    // The second argument decides which call the companion gets: false ends in open+, while the
    // call with the default further down ends in cover-. The panel's own State is the inverse of
    // the linked ones, so showing it gives Panel.State- but Lamp.State+.
    screen->SetVisible(true, false);
    EXPECT_EQ(Compact(TakeCalls()), "Design Screen:View:Panel Panel.State- Panel.i+ Panel.b+ Lamp.State+ Bell.State+ Panel.open+");
    EXPECT_FALSE(screen->get_gameObject()->get_activeSelf()) << "the behaviour takes over the activation";
    screen->SetVisible(false);
    EXPECT_EQ(Compact(TakeCalls()), "Design Screen:View:Panel Panel.State+ Panel.i- Panel.b- Lamp.State- Bell.State- Panel.cover-");
    // The root screen's behaviour starts shown.
    Add<GameFixture::StateProbe>(*static_cast<GameObject*>(GameTestSupport::NativeOf(root->get_gameObject())));
    // The second Initialize finds the probe just added and, now that the scene names this screen
    // as its root, leaves State false, which means shown.
    root->Initialize();
    EXPECT_FALSE(root->behaviour->get_State());
}

TEST_F(ScreenTest, AReviewGatedScreenIsRefusedSilentlyInRestrictedModeOrWithoutTheReview)
{
    MakeScene();
    // Root stays open through all rows, since no row clears the stack.
    UiScreenManager::Show(root);
    a->needsReviewSupport = true;
    // The accepting row has to be last. It leaves A on top, and a further Show(a) would then log
    // the "on top already" error.
    const struct
    {
        bool restricted;
        bool reviewAvailable;
        const char* stack;
    } rows[] = {{true, true, "Root"}, {false, false, "Root"}, {false, true, "Root A"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.stack);
        config->restrictedMode = row.restricted;
        Brelloq::PlatformServices::StaticsStorage().instance =
            row.reviewAvailable ? nullptr : mr::Ref<Brelloq::IPlatformServices>(mr::New<GameFixture::NoReviewServices>());
        harness.Log().Clear();
        UiScreenManager::Show(a);
        EXPECT_EQ(Stack(), row.stack);
        // Entries of every type are counted, so a refusal may not leave even an information line.
        EXPECT_TRUE(harness.Log().Entries().empty());
    }
}

// The back input (Escape down, or mouse button 3 up) × restricted mode × a SoundToggleAndBackKey ×
// the settings panel: in restricted mode the sound toggles go off first, and the top screen gets
// its back request in the same frame either way.
TEST_F(ScreenTest, BackKeyMatrix)
{
    // The SoundToggleAndBackKey takes precedence over the panel. In the third row both are present
    // and only its toggle goes off, while the fourth row has no such component and the panel's two
    // toggles go off. The last row has no press and checks that restricted mode alone changes
    // nothing.
    const struct
    {
        bool escape;
        bool mouse3;
        bool restricted;
        bool soundAndBack;
        bool settings;
        bool soundToggleOff;    // the SoundToggleAndBackKey's toggle
        bool settingsTogglesOff; // the panel's two
    } rows[] = {
        {true, false, false, true, true, false, false},
        {false, true, false, false, false, false, false},
        {true, false, true, true, true, true, false},
        {false, true, true, false, true, false, true},
        {true, false, true, false, false, false, false},
        {false, false, true, true, true, false, false},
    };
    for (const auto& row : rows)
    {
        // The five inputs become decimal digits in the order of the fields, so the third row is
        // traced as 10111.
        SCOPED_TRACE(std::to_string(row.escape * 10000 + row.mouse3 * 1000 + row.restricted * 100 + row.soundAndBack * 10 + row.settings));
        config->restrictedMode = row.restricted;
        MakeScene();
        UiScreenManager::Show(root);
        UiScreenManager::Show(a);
        // References that a row does not fill stay null, and the loop that checks the toggles
        // skips them.
        mr::Ref<OndrelEngine::UI::CheckToggle> backToggle, sound, loop;
        if (row.soundAndBack)
        {
            GameObject& menu = harness.NewGameObject("Menu");
            backToggle = Add<OndrelEngine::UI::CheckToggle>(menu);
            mr::Ref<Brelloq::SoundToggleAndBackKey> back = Add<Brelloq::SoundToggleAndBackKey>(menu);
            back->soundToggle = backToggle;
            back->backTarget = Add<GameFixture::StepProbe>(harness.NewGameObject("BackTarget"));
        }
        if (row.settings)
        {
            GameObject& settings = harness.NewGameObject("Settings");
            mr::Ref<Brelloq::SettingsPanel> panel = Add<Brelloq::SettingsPanel>(settings);
            panel->soundToggle = sound = Add<OndrelEngine::UI::CheckToggle>(settings);
            panel->loopToggle = loop = Add<OndrelEngine::UI::CheckToggle>(harness.NewGameObject("Loop"));
        }
        harness.Step(1.0f / 60.0f); // the starts (the menu's toggle shows the sound switches then)
        // The toggles are switched on after the starts, because the menu's start sets its own
        // toggle and would overwrite the value.
        for (mr::Ref<OndrelEngine::UI::CheckToggle> toggle : {backToggle, sound, loop})
            if (toggle)
                toggle->SetChecked(true, false);
        TakeCalls();
        // The input is on for exactly one frame, so one press can produce one back request.
        s_Escape = row.escape;
        s_MouseUp3 = row.mouse3;
        harness.Step(1.0f / 60.0f);
        s_Escape = s_MouseUp3 = false;
        const bool pressed = row.escape || row.mouse3;
        EXPECT_EQ(Compact(TakeCalls()), pressed ? "A.back" : "") << "the top screen's companion handles the back request";
        if (row.soundAndBack)
        {
            EXPECT_EQ(backToggle->isChecked, !row.soundToggleOff);
        }
        if (row.settings)
        {
            EXPECT_EQ(sound->isChecked, !row.settingsTogglesOff);
            EXPECT_EQ(loop->isChecked, !row.settingsTogglesOff);
        }
        UiScreenManager::ClearStack();
        harness.DestroyAllObjects();
    }
    // A top screen that the back key may not close writes one information line, with it as context.
    MakeScene();
    // The last row left restrictedMode on, so this closing part runs in restricted mode.
    UiScreenManager::Show(root);
    UiScreenManager::Show(b);
    b->closableByBack = false;
    harness.Log().Clear();
    UiScreenManager::Back();
    EXPECT_EQ(CountLog("UiScreenManager: the screen does not close by the back key: B"), 1);
    EXPECT_EQ(Stack(), "Root B");
    // Without a companion the top screen closes itself.
    b->closableByBack = true;
    // With a companion the back request goes to it and the stack is its business, as in the rows
    // above; with none, Back closes B and uncovers Root.
    b->listener = nullptr;
    UiScreenManager::Back();
    EXPECT_EQ(Stack(), "Root");
}
} // namespace
