// The settings panel and the confirmation panel: the reduced frame rate applied as the switch
// changes and again after a restart over the same preferences (with the display link then ticking
// at that rate), the sound switches shown as stored, the handler gone while disabled, one listener
// per toggle however often the panel opens, odd stored values, the information line, and the
// confirmation dialog's two options.
#include <cmath>

#include "Game/Audio/AudioCueManager.h"
#include "Game/Prefs/PrefsUtil.h"
#include "Managed/OndrelEngine/CoreModule/PlayerPrefs.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/QuartzCore/DisplayLink.h"
#include "Tests/Game/Screens/ScreenTestSupport.h"

namespace
{
using Brelloq::AudioCueManager;
using Brelloq::SettingsPanel;
using ToggleRef = mr::Ref<OndrelEngine::UI::CheckToggle>;

class SettingsPanelTest : public ScreenTestSupport::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        SettingsPanel::S().lowFrameRate = SettingsPanel::CreateLowFrameRatePreference();
        SettingsPanel::S().lowFrameRate->set_Value(false);
        AudioCueManager::SetSoundEnabled(true);
        TakeCalls();
    }
    void TearDown() override
    {
        SettingsPanel::S().lowFrameRate->set_Value(false);
        AudioCueManager::SetSoundEnabled(true);
        PanelTest::TearDown();
    }
    // The panel with its three toggles and information text, disabled until Enable.
    mr::Ref<SettingsPanel> MakePanel()
    {
        GameObject& object = harness.NewGameObject("Settings");
        mr::Ref<Brelloq::UiScreenManager> screen = Add<Brelloq::UiScreenManager>(object);
        panel = mr::Ref<SettingsPanel>::FromObject(static_cast<mr::Object*>(harness.AddScript<SettingsPanel>(object, false)->GetInstance()));
        screen->Initialize();
        GroupFor(screen);
        panel->soundToggle = Add<OndrelEngine::UI::CheckToggle>(Child("Sound", object));
        panel->loopToggle = Add<OndrelEngine::UI::CheckToggle>(Child("Music", object));
        panel->lowFrameRateToggle = Add<OndrelEngine::UI::CheckToggle>(Child("LowFrameRate", object));
        panel->infoText = Add<OndrelEngine::UI::TextGraphic>(Child("Info", object));
        return panel;
    }
    // The frame rates the panel set since the last call, in order.
    std::vector<int> Rates()
    {
        std::vector<int> rates;
        for (const std::string& call : TakeCalls())
            if (call.rfind("Application.targetFrameRate ", 0) == 0)
                rates.push_back(std::stoi(call.substr(28)));
        return rates;
    }
    static int Listeners(ToggleRef toggle) { return toggle->valueChanged->calls->m_RuntimeCalls->get_Count(); }

    mr::Ref<SettingsPanel> panel;
};

TEST_F(SettingsPanelTest, TheReducedFrameRateFollowsTheToggleAndSurvivesARestart)
{
    MakePanel()->set_enabled(true);
    EXPECT_EQ(Rates(), std::vector<int>{60}); // applied at once with the stored value
    EXPECT_FALSE(panel->lowFrameRateToggle->get_isChecked());
    panel->lowFrameRateToggle->set_isChecked(true); // the toggle's value-changed event, as a touch gives it
    EXPECT_EQ(Rates(), std::vector<int>{30});
    panel->lowFrameRateToggle->set_isChecked(false);
    EXPECT_EQ(Rates(), std::vector<int>{60});
    panel->lowFrameRateToggle->set_isChecked(true);
    EXPECT_EQ(Rates(), std::vector<int>{30});

    // A new run over the same preferences folder: a new scene, the switch read from the file.
    harness.Destroy(*static_cast<GameObject*>(GameTestSupport::NativeOf(panel->get_gameObject())));
    Restart();
    SettingsPanel::S().lowFrameRate = SettingsPanel::CreateLowFrameRatePreference();
    TakeCalls();
    MakePanel()->set_enabled(true);
    const std::vector<int> rates = Rates();
    ASSERT_EQ(rates, std::vector<int>{30});
    EXPECT_TRUE(panel->lowFrameRateToggle->get_isChecked());

    // The display link at that rate ticks 30 times in a simulated second.
    NSRunLoop loop;
    loop.SetClock(NSRunLoop::Clock::kVirtual);
    int ticks = 0;
    NSRef<CADisplayLink> link = CADisplayLink::DisplayLinkWithTarget([&ticks](CADisplayLink*) { ++ticks; });
    ASSERT_TRUE(link->SetPreferredFramesPerSecond(rates[0]));
    link->AddToRunLoop(loop, NSRunLoopCommonModes);
    while (loop.Now() < 1.0 - 1e-9)
        loop.RunOnce(NSDefaultRunLoopMode, 1.0);
    link->Invalidate();
    EXPECT_EQ(ticks, 30);
}

TEST_F(SettingsPanelTest, SoundStoredOffShowsOffAndStaysOff)
{
    AudioCueManager::S().soundEnabled->set_Value(false);
    MakePanel()->set_enabled(true);
    EXPECT_FALSE(panel->soundToggle->get_isChecked());
    EXPECT_TRUE(panel->loopToggle->get_isChecked());
    EXPECT_FALSE(AudioCueManager::S().soundEnabled->get_Value());
    panel->soundToggle->set_isChecked(true);
    EXPECT_TRUE(AudioCueManager::S().soundEnabled->get_Value());
    panel->loopToggle->set_isChecked(false);
    EXPECT_FALSE(AudioCueManager::S().loopEnabled->get_Value());
}

TEST_F(SettingsPanelTest, DisabledThePanelNoLongerSetsTheRateAndOpeningAgainAddsNoListener)
{
    MakePanel();
    for (int opening = 0; opening < 3; ++opening)
    {
        panel->set_enabled(true);
        EXPECT_EQ(Listeners(panel->soundToggle), 1);
        EXPECT_EQ(Listeners(panel->loopToggle), 1);
        EXPECT_EQ(Listeners(panel->lowFrameRateToggle), 1);
        panel->set_enabled(false);
    }
    TakeCalls();
    SettingsPanel::S().lowFrameRate->set_Value(true); // a preference write while the panel is away
    EXPECT_TRUE(Rates().empty());
    panel->set_enabled(true);
    EXPECT_EQ(Rates(), std::vector<int>{30});
}

TEST_F(SettingsPanelTest, OnlyAStoredOneReadsAsOn)
{
    for (int stored : {1, 2, -1, 0})
    {
        SCOPED_TRACE(stored);
        for (const char* key : {"audio.sound", "audio.music", "settings.lowFrameRate"})
            OndrelEngine::PlayerPrefs::SetInt(mr::String::FromUtf8(key), stored);
        OndrelEngine::PlayerPrefs::Save();
        Restart();
        // A new run makes the class-wide switches again from the stored values.
        SettingsPanel::S().lowFrameRate = SettingsPanel::CreateLowFrameRatePreference();
        AudioCueManager::S().soundEnabled = AudioCueManager::CreateStoredSwitch(u"audio.sound"_ms);
        AudioCueManager::S().loopEnabled = AudioCueManager::CreateStoredSwitch(u"audio.music"_ms);
        EXPECT_EQ(AudioCueManager::S().soundEnabled->get_Value(), stored == 1);
        EXPECT_EQ(AudioCueManager::S().loopEnabled->get_Value(), stored == 1);
        EXPECT_EQ(SettingsPanel::S().lowFrameRate->get_Value(), stored == 1);
    }
}

TEST_F(SettingsPanelTest, TheInformationLineTable)
{
    config->versionName = u"2.4"_ms;
    config->buildNumber = 17;
    const struct
    {
        bool suffix, restricted;
        const char* line;
    } rows[] = {
        {false, false, "Version 2.4.17 | texts 0.0"},
        {true, false, "Version 2.4.17 (preview) | texts 0.0"},
        {false, true, "Version 2.4.17 (restricted) | texts 0.0"},
        {true, true, "Version 2.4.17 (preview) (restricted) | texts 0.0"},
    };
    MakePanel();
    for (const auto& row : rows)
    {
        config->showInfoSuffix = row.suffix;
        config->restrictedMode = row.restricted;
        Brelloq::UiScreenManager::Show(panel->Panel);
        EXPECT_EQ(ScreenTestSupport::Text(panel->infoText), row.line);
        Brelloq::UiScreenManager::Close(panel->Panel);
    }
}

TEST_F(SettingsPanelTest, TheConfirmationPostsConfirmThenCancelAndConfirmingClosesThePanel)
{
    Dialog();
    GameTestSupport::UseText(u"confirm.message"_ms, u"Start again?"_ms);
    GameTestSupport::UseText(u"confirm.yes"_ms, u"Yes"_ms);
    GameTestSupport::UseText(u"confirm.no"_ms, u"No"_ms);
    mr::Ref<Brelloq::ConfirmPanel> confirm = Panel<Brelloq::ConfirmPanel>("Confirm");
    Brelloq::ConfirmPanel::Open();
    confirm->OnConfirmClicked();
    ASSERT_TRUE(DialogOnTop());
    EXPECT_EQ(ScreenTestSupport::Text(dialog->messageText), "Start again?");
    EXPECT_EQ(ButtonRow(), "Yes No -");
    EXPECT_FALSE(dialog->Panel->closableByBack);
    Click(1); // cancel: only the dialog closes
    EXPECT_TRUE(Brelloq::ConfirmPanel::IsCurrent());
    Brelloq::ConfirmPanel::ShowConfirm();
    Click(0);
    EXPECT_FALSE(DialogOnTop());
    EXPECT_FALSE(Brelloq::UiScreenManager::Contains(confirm->Panel));
}
} // namespace
