// The menu's screens on the game clock: the waiting screen's gate and its timeline, the language
// screen's buttons and a choice behind the waiting screen, the info panel's platform entries and
// sign-in, the confirm button by device, and the update prompt's version table.
#include <string>
#include <vector>

#include "Game/Behaviours/ActivationIndicator.h"
#include "Game/Behaviours/PlatformVisibility.h"
#include "Game/Localization/LocalizationManager.h"
#include "Game/Localization/TextTableLoader.h"
#include "Game/Screens/WaitingScreen.h"
#include "Game/Services/CloudSyncController.h"
#include "Game/UI/InfoPanel.h"
#include "Game/UI/LanguageSelectScreen.h"
#include "Game/UI/UpdatePrompt.h"
#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"
#include "Platform/UIKit/UIApplication.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Tests/Game/Localization/LocalizationTestSupport.h"
#include "Tests/Game/Screens/ScreenTestSupport.h"

namespace
{
using Brelloq::LocalizationManager;
using Brelloq::WaitingScreen;
using Calls = std::vector<std::string>;
using ScriptingTestHarness::FakeInternalCall;

// Drives the menu screens frame by frame and checks what they did through recorded notes, log
// lines and opened links. Tests run work behind the WaitingScreen or open a panel, advance the
// game clock with Wait or Timeline, then look at the screen state. Platform and editor answers
// come from the static values below. The screens keep static state (singleton instances, the
// scene-changed handler, the update prompt's record), so SetUp and TearDown both reset parts of it
// to keep tests independent.
class MenuScreenTest : public ScreenTestSupport::PanelTest
{
protected:
    // Static because the replacement calls are captureless lambdas turned into function pointers
    // by the unary plus, so they cannot reach members of the fixture. Static values outlive a
    // test, which is why SetUp puts both back.
    static inline int32_t s_Platform = 8;
    static inline bool s_Editor = false;
    FakeInternalCall platform{"OndrelEngine.Application::get_platform()", +[]() { return s_Platform; }};
    FakeInternalCall editor{"OndrelEngine.Application::get_isEditor()", +[]() { return s_Editor; }};

    void SetUp() override
    {
        PanelTest::SetUp();
        s_Platform = 8;
        s_Editor = false;
        WaitingScreen::S().sceneChangedHandler = nullptr;
        Brelloq::UpdatePrompt::S() = {};
        UIApplication::ResetOpenedURLs();
    }
    void TearDown() override
    {
        WaitingScreen::S().sceneChangedHandler = nullptr;
        Brelloq::UpdatePrompt::S() = {};
        // The instances are cleared before the base tear-down so that no singleton still points at
        // an object of this test when the next one makes its own screens.
        Brelloq::Singleton<WaitingScreen>::StaticsStorage().instance = nullptr;
        Brelloq::Singleton<Brelloq::LanguageSelectScreen>::StaticsStorage().instance = nullptr;
        Brelloq::Singleton<Brelloq::InfoPanel>::StaticsStorage().instance = nullptr;
        Brelloq::Singleton<Brelloq::ConfirmButton>::StaticsStorage().instance = nullptr;
        UIApplication::ResetOpenedURLs();
        PanelTest::TearDown();
    }

    mr::Ref<WaitingScreen> Waiting()
    {
        mr::Ref<WaitingScreen> waiting = Panel<WaitingScreen>("Waiting");
        harness.Step(kFrame);
        TakeCalls();
        return waiting;
    }
    static mr::Ref<System::Action<>> Noting(const char* text)
    {
        return mr::New<System::Action<>>(mr::FromLambda([text]() { FlowTestSupport::Note(text); }));
    }
    // The notes of the next `seconds` of game time, each prefixed with the time it came at.
    Calls Timeline(float seconds)
    {
        Calls timeline;
        const float start = OndrelEngine::Time::get_time();
        for (float t = 0.0f; t < seconds - 1e-4f; t += kFrame)
        {
            harness.Step(kFrame);
            // Notes are taken after every single frame, so a time is exact to one frame; it counts
            // from the call of Timeline, not from the action under test.
            for (const std::string& call : TakeCalls())
            {
                if (call.find(".interactable") != std::string::npos || call.find(".blocksRaycasts") != std::string::npos)
                    continue; // the screens' canvas switches
                char at[16];
                std::snprintf(at, sizeof at, "%.1f ", OndrelEngine::Time::get_time() - start);
                timeline.push_back(at + call);
            }
        }
        return timeline;
    }
};

TEST_F(MenuScreenTest, TheWaitingScreenRefusesASecondActionForTwoSeconds)
{
    mr::Ref<WaitingScreen> waiting = Waiting();
    EXPECT_FALSE(waiting->Panel->closableByBack);
    // Opening a link makes the screen current and clears ready; while ready is clear a second
    // request is dropped whole, with neither its link opened nor its callback run.
    WaitingScreen::OpenLink(u"https://example.org/first"_ms, Noting("first done"));
    EXPECT_TRUE(WaitingScreen::IsCurrent());
    EXPECT_FALSE(waiting->ready);
    Wait(1.0f);
    WaitingScreen::OpenLink(u"https://example.org/second"_ms, Noting("second done"));
    EXPECT_EQ(CountLog("WaitingScreen: an action is still under way"), 1);
    // Discards the notes of the first second, so the timeline holds only what comes after the
    // refused call. It starts 1.0 s after the action, so a note at 1.1 stands for 2.1 s: one frame
    // plus the 2 s delay.
    TakeCalls();
    Calls timeline = Timeline(1.5f);
    // 2 s of task delay counted from the frame after the action.
    EXPECT_EQ(timeline, (Calls{"1.1 first done"})) << "the first callback after 2 s; the second never";
    EXPECT_TRUE(waiting->ready);
    EXPECT_FALSE(WaitingScreen::IsCurrent());
    EXPECT_EQ(UIApplication::OpenedURLs(), (std::vector<std::string>{"https://example.org/first"}));
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}

TEST_F(MenuScreenTest, WithoutAWaitingScreenOrInRestrictedMode)
{
    TakeCalls();
    // With no instance to wait on, RunBehind runs the action and then the callback before it
    // returns, so no clock step is needed here.
    WaitingScreen::RunBehind(Noting("action"), Noting("callback"));
    EXPECT_EQ(TakeCalls(), (Calls{"WaitingScreen.RunBehind", "action", "callback"})) << "no waiting screen: at once";

    mr::Ref<WaitingScreen> waiting = Waiting();
    config->restrictedMode = true;
    // The refusal concerns only the link: the screen still runs its full wait and becomes ready
    // again, also with a null callback. It is up at 1.9 s and gone by 2.2 s.
    WaitingScreen::OpenLink(u"https://example.org/a"_ms, nullptr);
    EXPECT_TRUE(WaitingScreen::IsCurrent()) << "the screen shows in restricted mode too";
    Wait(1.9f);
    EXPECT_TRUE(WaitingScreen::IsCurrent());
    Wait(0.3f);
    EXPECT_FALSE(WaitingScreen::IsCurrent());
    EXPECT_TRUE(waiting->ready);
    EXPECT_TRUE(UIApplication::OpenedURLs().empty());
    EXPECT_EQ(CountLogOfType(LogType_Error), 1) << "the link rule refuses the link";
}

TEST_F(MenuScreenTest, AWaitingScreenThatOutlivesItsSceneIsReadyAgain)
{
    mr::Ref<WaitingScreen> waiting = Waiting();
    WaitingScreen::RunBehind(Noting("action"), Noting("callback"));
    ASSERT_FALSE(waiting->ready);
    // No time is stepped between the action and the checks, so ready and the closed screen can
    // only come from the scene change, not from the 2 s delay running out.
    Brelloq::SceneEntry::set_Current(mr::New<Brelloq::SceneEntry>());
    Brelloq::SceneEntry::RaiseCurrentChanged();
    EXPECT_TRUE(waiting->ready);
    EXPECT_FALSE(WaitingScreen::IsCurrent());
}

// Builds a language screen over a table with three languages, starting in English, with a waiting
// screen beside it. Items reads back what each button shows and Click fires a button's listeners,
// so a test can compare the buttons before and after a choice.
class LanguageScreenTest : public MenuScreenTest
{
protected:

    void SetUp() override
    {
        MenuScreenTest::SetUp();
        // The player's deletion thread, for the destroyed leftovers of the item container.
        BatchDelete::Initialize();
        LocalizationManager::ResetStatics();
        Brelloq::TextTableLoader::StaticsStorage().cache = mr::New<Brelloq::TextTableLoader::TextCache>();
        mr::Ref<Brelloq::LocalizedTextTable> table;
        // The second row gives each language's own name, which becomes its button's label; the
        // buttons follow the column order en, fr, ar. The last row is a text whose value shows
        // which language is in force.
        ASSERT_TRUE(Brelloq::LocalizedTextTable::TryCreate(u"Texts"_ms,
            mr::String::FromUtf8("TEXTS;en;fr;ar\n1.0;English;Français;العربية\nhello;Hello;Bonjour;مرحبا\n"), u';', table));
        table->SetLanguage(u"en"_ms);
        LocalizationManager::set_Table(table);
        catalog = OndrelEngine::ScriptableObject::CreateInstance<Brelloq::LevelCatalog>();
        Brelloq::AssetSingleton<Brelloq::LevelCatalog>::StaticsStorage().instance = catalog;
        mr::Ref<Brelloq::SceneEntry> menu = mr::New<Brelloq::SceneEntry>();
        menu->sceneName = u"Menu"_ms;
        Brelloq::SceneEntry::set_Current(menu);
        // The revision handler of the manager's start-up, without its table work.
        LocalizationManager::S().storedLanguage->AddListenerSilent(
            mr::New<System::Action<mr::String>>(mr::Bind<&LocalizationManager::RequestLanguage>()));

        indicator = Add<Brelloq::ActivationIndicator>(harness.NewGameObject("Indicator"));
        indicator->buttonSprites = mr::Array<mr::Ref<OndrelEngine::Sprite>>::New(2);
        // Real engine sprites: the button's sprite graphic reads its sprite's texture natively.
        for (int i = 0; i < 2; ++i)
        {
            ::Sprite* native = static_cast<::Sprite*>(Object::Produce(&ClassType::Sprite, &ClassType::Sprite, 0, kMemBaseObject, kCreateObjectDefault));
            sprites.push_back(GameTestSupport::Wrap<OndrelEngine::Sprite>(*native));
            indicator->buttonSprites[i] = sprites.back();
        }

        GameObject& screenObject = harness.NewGameObject("Languages");
        GameObject& container = Child("Items", screenObject);
        GameObject& prefab = harness.NewGameObject("ItemPrefab", false);
        Add<OndrelEngine::UI::PushButton>(prefab);
        Add<OndrelEngine::UI::SpriteGraphic>(prefab);
        Add<OndrelEngine::UI::TextGraphic>(Child("Label", prefab));
        // A button left over in the container from authoring: removed when the screen is enabled.
        Child("Stale", container);
        mr::Ref<Brelloq::UiScreenManager> screen = Add<Brelloq::UiScreenManager>(screenObject);
        // Added with false and enabled only at the end of SetUp: enabling it clears the container
        // and fills it with buttons, which needs the prefab, the container, the table and the
        // indicator to be in place.
        languages = mr::Ref<Brelloq::LanguageSelectScreen>::FromObject(
            static_cast<mr::Object*>(harness.AddScript<Brelloq::LanguageSelectScreen>(screenObject, false)->GetInstance()));
        languages->itemPrefab = GameTestSupport::Wrap<OndrelEngine::Transform>(*prefab.QueryTransform());
        languages->itemContainer = GameTestSupport::Wrap<OndrelEngine::Transform>(*container.QueryTransform());
        screen->Initialize();
        GroupFor(screen);
        waiting = Waiting();
        languages->set_enabled(true);
        harness.Step(kFrame);
        TakeCalls();
    }

    struct ItemView
    {
        std::string label;
        float red;
        // 1 or 0 is the index into the indicator's buttonSprites, -1 is any other sprite.
        int sprite;
    };
    std::vector<ItemView> Items()
    {
        std::vector<ItemView> views;
        for (int32_t i = 0; i < languages->items->get_Count(); ++i)
        {
            mr::Ref<OndrelEngine::Component> item = languages->items->get_Item(i);
            auto label = mr::As<OndrelEngine::UI::TextGraphic>(mr::Ref<mr::Object>(item->GetComponentInChildren(mr::TypeOf<OndrelEngine::UI::TextGraphic>(), true)));
            auto image = mr::As<OndrelEngine::UI::SpriteGraphic>(mr::Ref<mr::Object>(item->GetComponentInChildren(mr::TypeOf<OndrelEngine::UI::SpriteGraphic>(), true)));
            mr::Ref<OndrelEngine::Sprite> sprite = image->get_sprite();
            views.push_back({label->get_Text().ToUtf8(), label->get_color().r, sprite == indicator->buttonSprites.Data()[1] ? 1 : sprite == indicator->buttonSprites.Data()[0] ? 0 : -1});
        }
        return views;
    }
    // Invokes the click event directly, without pointer input, so whatever is registered on that
    // button runs, including a listener added twice.
    void Click(int32_t i)
    {
        mr::Ref<OndrelEngine::Component> item = languages->items->get_Item(i);
        mr::As<OndrelEngine::UI::PushButton>(mr::Ref<mr::Object>(item->GetComponentInChildren(mr::TypeOf<OndrelEngine::UI::PushButton>(), true)))->get_onClick()->Invoke();
    }

    // The order matters: the catalog singleton lets go of its instance before the catalog is
    // destroyed, and the deletion thread is shut down last, after the tear-down has destroyed the
    // objects whose clean-up may still need it.
    void TearDown() override
    {
        LocalizationManager::ResetStatics();
        Brelloq::TextTableLoader::StaticsStorage().cache = mr::New<Brelloq::TextTableLoader::TextCache>();
        Brelloq::AssetSingleton<Brelloq::LevelCatalog>::StaticsStorage().instance = nullptr;
        OndrelEngine::Object::DestroyImmediate(catalog);
        for (mr::Ref<OndrelEngine::Sprite>& sprite : sprites)
            OndrelEngine::Object::DestroyImmediate(sprite);
        MenuScreenTest::TearDown();
        BatchDelete::Cleanup();
    }

    mr::Ref<Brelloq::LevelCatalog> catalog;
    mr::Ref<Brelloq::ActivationIndicator> indicator;
    std::vector<mr::Ref<OndrelEngine::Sprite>> sprites;
    mr::Ref<Brelloq::LanguageSelectScreen> languages;
    mr::Ref<WaitingScreen> waiting;
};

TEST_F(LanguageScreenTest, OneButtonPerLanguageAndAChoiceBehindTheWaitingScreen)
{
    const std::u16string arabic = u"العربية";
    const std::string shaped = Brelloq::ArabicTextShaper::Shape(mr::String::FromUtf16(arabic.data(), arabic.size()), false, false).ToUtf8();
    std::vector<ItemView> items = Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].label, "English");
    // The red channel tells the label colours apart: 0 for the current language, 1 for the others.
    // English is current at first, so its button has sprite 1 and the French one sprite 0.
    EXPECT_EQ(items[0].red, 0.0f);
    EXPECT_EQ(items[0].sprite, 1);
    EXPECT_EQ(items[1].label, "Français");
    EXPECT_EQ(items[1].red, 1.0f);
    EXPECT_EQ(items[1].sprite, 0);
    EXPECT_EQ(items[2].label, shaped) << "its own name, shaped";
    EXPECT_EQ(languages->itemContainer->get_childCount(), 3) << "the stale child was removed";

    const int32_t revision = LocalizationManager::get_LanguageRevision()->get_Value();
    Click(1);
    EXPECT_TRUE(WaitingScreen::IsCurrent());
    // The checks stand on both sides of each 0.5 s step: at 0.4 s the language is still English,
    // at 0.7 s it is French with the screen still up, and at 1.3 s the screen has closed.
    Wait(0.4f);
    EXPECT_EQ(LocalizationManager::get_CurrentLanguage().ToUtf8(), "en");
    Wait(0.3f);
    EXPECT_EQ(LocalizationManager::get_CurrentLanguage().ToUtf8(), "fr") << "set after 0.5 s";
    EXPECT_EQ(LocalizationManager::GetText(u"hello"_ms, -1).ToUtf8(), "Bonjour");
    EXPECT_EQ(LocalizationManager::get_LanguageRevision()->get_Value(), revision + 1);
    EXPECT_TRUE(WaitingScreen::IsCurrent());
    Wait(0.6f);
    EXPECT_FALSE(WaitingScreen::IsCurrent()) << "closed 0.5 s later";
    items = Items();
    EXPECT_EQ(items[0].red, 1.0f);
    EXPECT_EQ(items[1].red, 0.0f);
    EXPECT_EQ(items[1].sprite, 1);

    // The current language again: shown and hidden, nothing applied; one listener per button.
    Click(1);
    EXPECT_TRUE(WaitingScreen::IsCurrent());
    Wait(1.3f);
    EXPECT_FALSE(WaitingScreen::IsCurrent());
    // Still one above the starting revision: choosing the language already in force goes through
    // the waiting screen but raises no new revision.
    EXPECT_EQ(LocalizationManager::get_LanguageRevision()->get_Value(), revision + 1);
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}

TEST_F(MenuScreenTest, TheInfoPanelsEntriesAndSignIn)
{
    struct Row
    {
        int32_t platform;
        bool shown;
    };
    mr::Ref<Brelloq::InfoPanel> info = Panel<Brelloq::InfoPanel>("Info");
    GameObject& entryObject = harness.NewGameObject("Entry");
    mr::Ref<Brelloq::PlatformVisibility> entry = Add<Brelloq::PlatformVisibility>(entryObject);
    info->platformEntries = mr::Array<mr::Ref<Brelloq::PlatformVisibility>>::New(1);
    info->platformEntries[0] = entry;
    harness.Step(kFrame);
    for (const Row& row : {Row{8, false}, Row{11, true}})
    {
        s_Platform = row.platform;
        // Set active again before each Open, so a hidden entry must have been hidden by Open for
        // this platform, and the hidden state of the first row does not reach the second.
        entry->get_gameObject()->SetActive(true);
        Brelloq::InfoPanel::Open();
        EXPECT_EQ(entry->get_gameObject()->get_activeSelf(), row.shown) << row.platform;
        Brelloq::InfoPanel::Close();
    }

    // Not signed in (the base backend refuses): two taps within 2 s sign in once, and nothing shows.
    Waiting();
    Brelloq::CloudSyncController::EnsureInstance(false);
    harness.Log().Clear();
    // The sign-in goes through the waiting screen, so the second tap after 1 s meets its 2 s gate
    // and is refused. The log was cleared just before, and the refusal message must appear exactly
    // once: the first tap passed.
    Brelloq::InfoPanel::OpenGameServices();
    Wait(1.0f);
    Brelloq::InfoPanel::OpenGameServices();
    EXPECT_EQ(CountLog("WaitingScreen: an action is still under way"), 1);
}

TEST_F(MenuScreenTest, TheConfirmButtonAsksOnPhonesAndInTheEditor)
{
    struct Row
    {
        int32_t deviceType;
        bool editor;
        bool asks;
    };
    Dialog();
    GameObject& object = harness.NewGameObject("Confirm");
    mr::Ref<Brelloq::UiScreenManager> screen = Add<Brelloq::UiScreenManager>(object);
    mr::Ref<Brelloq::ConfirmButton> confirm = Add<Brelloq::ConfirmButton>(object);
    screen->Initialize();
    confirm->button = Add<OndrelEngine::UI::PushButton>(harness.NewGameObject("Button"));
    confirm->button->get_onClick()->AddListener(mr::New<OndrelEngine::Events::ActionDelegate>(mr::FromLambda([]() { FlowTestSupport::Note("clicked"); })));
    Panel<Brelloq::InfoPanel>("Info");
    harness.Step(kFrame);
    TakeCalls();
    // The editor row uses the same device type as the last one, so the editor flag alone decides
    // between asking and clicking. The two exclude each other: a press that opens the dialog must
    // not have fired the button yet.
    for (const Row& row : {Row{1, false, true}, Row{3, true, true}, Row{3, false, false}})
    {
        s_DeviceType = row.deviceType;
        s_Editor = row.editor;
        confirm->Press();
        Calls calls = TakeCalls();
        EXPECT_EQ(std::find(calls.begin(), calls.end(), "clicked") != calls.end(), !row.asks) << row.deviceType << row.editor;
        EXPECT_EQ(DialogOnTop(), row.asks) << row.deviceType << row.editor;
        if (DialogOnTop())
            Brelloq::UiScreenManager::Close(dialog->Panel);
        Wait(1.0f);
    }
}

TEST_F(MenuScreenTest, TheUpdatePromptComparesVersionsOncePerRun)
{
    struct Row
    {
        const char* local;
        const char* remote; // null: no version in the record
        bool shown;
        int errors;
    };
    // Versions compare part by part as numbers: 1.10 is newer than 1.2 because 10 > 2, although it
    // sorts lower as text. A remote version that cannot be read counts as an error, an absent one
    // does not, and neither shows the prompt.
    const Row rows[] = {
        {"1.2", "1.10", true, 0},
        {"1.2", "=", false, 0},
        {"1.2", "1.1", false, 0},
        {"1.2", "soon", false, 1},
        {"1.2", nullptr, false, 0},
    };
    // Answers true at once, so the prompt's timing depends on its own delay alone and no network
    // is involved.
    Brelloq::Task::S().onlineCheck = mr::New<Brelloq::Task::OnlineCheck>(
        mr::FromLambda([](mr::String, float, mr::Ref<System::Action<bool>> done) { done->Invoke(true); }));
    Dialog();
    GameTestSupport::UseText(u"update.message"_ms, u"A new version is out"_ms);
    GameTestSupport::UseText(u"update.later"_ms, u"Later"_ms);
    GameTestSupport::UseText(u"update.open"_ms, u"Update"_ms);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.local) + " " + (row.remote ? row.remote : "none"));
        // The prompt's record lasts for the whole run; without this reset the first row's prompt
        // would keep every later row silent.
        Brelloq::UpdatePrompt::S() = {};
        harness.Log().Clear();
        config->versionName = mr::String::FromUtf8(row.local);
        Brelloq::ProgressRecord::get_Current()->versionInfo = mr::New<Brelloq::VersionInfo>();
        mr::String remote = !row.remote ? mr::String() : std::string(row.remote) == "=" ? Brelloq::GameConfig::GetVersionText() : mr::String::FromUtf8(row.remote);
        Brelloq::ProgressRecord::get_Current()->versionInfo->latestVersion = remote;
        Brelloq::UpdatePrompt::CheckForUpdate();
        EXPECT_FALSE(DialogOnTop()) << "after the online check and 0.5 s";
        Wait(1.0f);
        EXPECT_EQ(DialogOnTop(), row.shown);
        EXPECT_EQ(Brelloq::UpdatePrompt::S().shown, row.shown);
        EXPECT_EQ(CountLogOfType(LogType_Error), row.errors);
        if (DialogOnTop())
        {
            EXPECT_EQ(ScreenTestSupport::Text(dialog->messageText), "A new version is out");
            EXPECT_EQ(ButtonRow(), "Later Update -");
            Brelloq::UiScreenManager::Close(dialog->Panel);
            Wait(1.0f);
            // The record is not reset here and the first dialog is closed, so a dialog on top now
            // could only come from this second check.
            Brelloq::UpdatePrompt::CheckForUpdate();
            Wait(1.0f);
            EXPECT_FALSE(DialogOnTop()) << "once per run";
        }
    }
}
} // namespace
