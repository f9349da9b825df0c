// What the dialog and panel tests share: the application flow's test fixture (a preferences folder,
// canvas groups whose switches are noted) with the scene's screen root and root screen, panels on
// screens prepared as the scene set-up prepares them, and a message dialog built in code with a
// container of option buttons, each with a text graphic label.
#pragma once

#include <string>
#include <vector>

#include "Game/Behaviours/ProgressCounters.h"
#include "Game/Progress/ProgressRecord.h"
#include "Game/Screens/ConfirmPanel.h"
#include "Game/Screens/MessageDialog.h"
#include "Game/Screens/RatePromptPanel.h"
#include "Game/Screens/SettingsPanel.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Game/App/FlowTestSupport.h"

namespace ScreenTestSupport
{
using Brelloq::MessageDialog;
using ButtonRef = mr::Ref<OndrelEngine::UI::PushButton>;
using LabelRef = mr::Ref<OndrelEngine::UI::TextGraphic>;

inline std::string Text(LabelRef label)
{
    return label ? GameTestSupport::Utf8(label->get_Text()) : std::string("(no label)");
}

class PanelTest : public FlowTestSupport::FlowTest
{
protected:
    static constexpr float kFrame = 0.1f;

    void SetUp() override
    {
        FlowTest::SetUp();
        ResetPanelStatics();
        config = LoadConfig();
        config->releaseMode = false;
        config->restrictedMode = false;
        Brelloq::ProgressRecord::S().current = mr::New<Brelloq::ProgressRecord>();
        harness.UseTimeManager();
        // Past the clock's first two frames, which advance the game time by 0 and 0.02 s.
        harness.Step(kFrame);
        harness.Step(kFrame);
        GameObject& rootObject = harness.NewGameObject("ScreenRoot");
        screenRoot = Add<Brelloq::ScreenRoot>(rootObject);
        GameObject& home = harness.NewGameObject("Home");
        root = Add<Brelloq::UiScreenManager>(home);
        root->Initialize();
        GroupFor(root);
        screenRoot->rootScreen = root;
        Brelloq::UiScreenManager::Show(root);
    }
    void TearDown() override
    {
        ResetPanelStatics();
        FlowTest::TearDown();
    }
    static void ResetPanelStatics()
    {
        MessageDialog::S().clickCue = nullptr;
        MessageDialog::S().closeListener = nullptr;
        Brelloq::RatePromptPanel::S().shownThisLaunch = false;
        Brelloq::ConfirmPanel::S().confirmCallback = nullptr;
        Brelloq::SettingsPanel::Statics& settings = Brelloq::SettingsPanel::S();
        settings.soundCallback = settings.loopCallback = settings.lowFrameRateCallback = settings.frameRateHandler = nullptr;
        Brelloq::Task::StaticsStorage().onlineCheck = nullptr;
    }

    static std::vector<std::string> TakeCalls() { return FlowTestSupport::TakeCalls(); }

    GameObject& Child(const char* name, GameObject& parent)
    {
        GameObject& child = harness.NewGameObject(name);
        child.QueryTransform()->SetParent(parent.QueryTransform());
        return child;
    }

    // A panel of type T on its own prepared screen (the screen first, so the panel finds it).
    template <class T>
    mr::Ref<T> Panel(const char* name)
    {
        GameObject& object = harness.NewGameObject(name);
        mr::Ref<Brelloq::UiScreenManager> screen = Add<Brelloq::UiScreenManager>(object);
        mr::Ref<T> panel = Add<T>(object);
        screen->Initialize();
        GroupFor(screen);
        return panel;
    }

    // The dialog with a message text and buttonCount option buttons, the first labelled ones of
    // which have a label; started (one frame).
    mr::Ref<MessageDialog> Dialog(int buttonCount = 3, int labelled = 3, bool container = true)
    {
        dialog = Panel<MessageDialog>("Dialog");
        GameObject& object = *static_cast<GameObject*>(GameTestSupport::NativeOf(dialog->get_gameObject()));
        dialog->messageText = Add<OndrelEngine::UI::TextGraphic>(Child("Message", object));
        buttons.clear();
        labels.clear();
        if (container)
        {
            GameObject& row = Child("Buttons", object);
            dialog->buttonContainer = GameTestSupport::Wrap<OndrelEngine::GameObject>(row);
            for (int i = 0; i < buttonCount; ++i)
            {
                const std::string name = "Button" + std::to_string(i);
                GameObject& buttonObject = Child(name.c_str(), row);
                buttons.push_back(Add<OndrelEngine::UI::PushButton>(buttonObject));
                labels.push_back(i < labelled ? Add<OndrelEngine::UI::TextGraphic>(Child("Label", buttonObject)) : LabelRef());
            }
        }
        harness.Step(kFrame); // Start
        TakeCalls();
        return dialog;
    }

    static MessageDialog::Options Options(const std::vector<const char*>& labels, const std::vector<mr::Ref<System::Action<>>>& callbacks = {})
    {
        MessageDialog::Options options = MessageDialog::Options::New(static_cast<int32_t>(labels.size()));
        for (size_t i = 0; i < labels.size(); ++i)
            options[static_cast<int32_t>(i)] = mr::New<Brelloq::DialogOption>(labels[i] ? mr::String::FromUtf8(labels[i]) : mr::String(),
                i < callbacks.size() ? callbacks[i] : mr::Ref<System::Action<>>());
        return options;
    }

    bool DialogOnTop() { return Brelloq::UiScreenManager::IsTop(dialog->Panel); }
    // The shown buttons' labels, "-" for a hidden one.
    std::string ButtonRow()
    {
        std::string row;
        for (size_t i = 0; i < buttons.size(); ++i)
            row += (row.empty() ? "" : " ") + (buttons[i]->get_gameObject()->get_activeSelf() ? Text(labels[i]) : std::string("-"));
        return row;
    }
    void Click(int i) { buttons[static_cast<size_t>(i)]->get_onClick()->Invoke(); }
    void Wait(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += kFrame)
            harness.Step(kFrame);
    }

    mr::Ref<Brelloq::GameConfig> config;
    mr::Ref<Brelloq::ScreenRoot> screenRoot;
    mr::Ref<Brelloq::UiScreenManager> root;
    mr::Ref<MessageDialog> dialog;
    std::vector<ButtonRef> buttons;
    std::vector<LabelRef> labels;
};
} // namespace ScreenTestSupport
