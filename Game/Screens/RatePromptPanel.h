// RatePromptPanel: asks the player, at most once per launch and only until the player has once
// agreed, to rate the app in the store. On the scene-ready event of the first scene of the
// catalogue, after enough play time, it checks that the device is online and then first asks the
// platform for its own rating dialog; only where there is none does the panel show itself. Its
// rate action counts the agreement (saved), sends the platform's review request and closes the
// panel. Play time is the game clock's (a paused game does not advance it). Main thread.
#pragma once

#include <string_view>

#include "Game/Screens/ForwardScreenPanel.h"
#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"

namespace Brelloq
{
class RatePromptPanel : public ForwardScreenPanel<RatePromptPanel>
{
    MR_CLASS(RatePromptPanel, ForwardScreenPanel<RatePromptPanel>)
public:
    static constexpr std::u16string_view kQuestionKey = u"rate.question";
    static constexpr std::u16string_view kThanksKey = u"rate.thanks";
    static constexpr int32_t kIPhonePlayer = 8;

    // Seconds between the start of the online check and the prompt.
    float promptDelay;
    mr::Ref<OndrelEngine::UI::TextGraphic> messageText;
    // The app's name and the question's first bracketed segment take this colour.
    OndrelEngine::Color highlightColour;
    // After the review request, a thanks message on platforms other than the iPhone player.
    bool showThanksMessage;

    struct Statics
    {
        // Set when the prompt is scheduled and when the player agrees; for the process only.
        bool shownThisLaunch;
    };
    MR_STATICS(Statics)
public:
    void ctor();

    void Start();
    // Schedules the prompt when every condition holds (first catalogue entry, not restricted,
    // review available, enough play time, not shown this launch, never agreed).
    void OnSceneReady();
    void SchedulePrompt();
    // The platform's own rating dialog, or else this panel.
    static void ShowPrompt();
    // Shown: the question with the app's name.
    void SetShown(bool shown) override;
    // The rate button.
    void RateNow();
    void RequestReview();
    void ShowThanksMessage();
    static void RequestPlatformReview();
    // The current entry is the catalogue's first.
    static bool IsFirstCatalogueEntry();
};
} // namespace Brelloq
