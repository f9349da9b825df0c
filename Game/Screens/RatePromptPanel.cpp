/*
 * Decides when the player is asked for a rating and passes a yes on to the platform. Start
 * subscribes OnSceneReady, whose checks lead through SchedulePrompt and the online wait to
 * ShowPrompt. From the panel, RateNow records the agreement and RequestReview runs the platform
 * call behind the waiting screen, with ShowThanksMessage as the second action. The launch flag is
 * static, so a panel created in a later scene still sees it.
 */
#include "Game/Screens/RatePromptPanel.h"

#include "Game/App/AppFlowManager.h"
#include "Game/Behaviours/ProgressCounters.h"
#include "Game/Config/GameConfig.h"
#include "Game/Localization/LocalizationManager.h"
#include "Game/Progress/ProgressRecord.h"
#include "Game/Scenes/LevelGroup.h"
#include "Game/Scenes/SceneEntry.h"
#include "Game/Screens/MessageDialog.h"
#include "Game/Screens/WaitingScreen.h"
#include "Game/Services/PlatformServices.h"
#include "Game/Tasks/Task.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"

namespace Brelloq
{
namespace
{
// A missing configuration counts as not restricted.
bool RestrictedMode()
{
    mr::Ref<GameConfig> config = GameConfig::SingletonInstance();
    return config && config->restrictedMode;
}
} // namespace

void RatePromptPanel::ctor()
{
    promptDelay = 0.5f;
    highlightColour = OndrelEngine::Color();
    showThanksMessage = true;
    Base::ctor();
}

void RatePromptPanel::Start()
{
    // Without a flow manager nothing is subscribed, and this panel never schedules a prompt by
    // itself.
    if (mr::Ref<AppFlowManager> flow = AppFlowManager::LockedSingletonInstance())
        flow->add_SceneReady(mr::New<System::Action<>>(mr::Bind<&RatePromptPanel::OnSceneReady>(mr::Ref<RatePromptPanel>(this))));
}

bool RatePromptPanel::IsFirstCatalogueEntry()
{
    mr::Ref<SceneEntry> current = SceneEntry::get_Current();
    mr::Ref<LevelGroup::LevelList> entries = LevelGroup::GetAllEntries();
    // Compares object addresses, so the current entry must be the very object at the head of the
    // list, not an equal one. The count test guards get_Item(0) against an empty list.
    return current && entries->get_Count() > 0 && entries->get_Item(0).ObjectStart() == current.ObjectStart();
}

void RatePromptPanel::OnSceneReady()
{
    // The tests short-circuit: the platform is asked about reviews only in the first entry and
    // outside restricted mode.
    if (!IsFirstCatalogueEntry() || RestrictedMode() || !PlatformServices::get_Instance()->IsReviewAvailable())
        return;
    mr::Ref<ProgressRecord> record = ProgressRecord::get_Current();
    // With a delay of 300, for example, a clock of 299.5 returns and 300 goes on. Returning here
    // leaves shownThisLaunch unset, so a later scene-ready event can still lead to the prompt.
    const float minimum = static_cast<float>(record ? record->reviewDelaySeconds : ProgressRecord::kFallbackReviewDelay);
    if (OndrelEngine::Time::get_time() < minimum)
        return;
    Statics& statics = S();
    if (statics.shownThisLaunch || ProgressCounters::S().reviewAgreements->get_Value() > 0)
        return;
    // Set at once: a later scene-ready event of this launch (or a failed online check) shows nothing.
    statics.shownThisLaunch = true;
    SchedulePrompt();
}

// ShowPrompt is static, so the waiting task does not depend on this panel; if no panel is left
// when it runs, Open does nothing.
void RatePromptPanel::SchedulePrompt()
{
    Task::CallWhenOnline(mr::New<System::Action<>>(mr::Bind<&RatePromptPanel::ShowPrompt>()), promptDelay);
}

void RatePromptPanel::ShowPrompt()
{
    // True means the platform has taken the request over, so the panel stays closed and RateNow is
    // not involved.
    if (PlatformServices::get_Instance()->TryNativeReview())
        return;
    Open();
}

void RatePromptPanel::SetShown(bool shown)
{
    // The base call comes before the early return so that ShownChanged is raised for closing as
    // well as opening.
    Base::SetShown(shown);
    if (!shown)
        return;
    if (!IsLive(messageText))
    {
        OndrelEngine::Debug::LogError(u"RatePromptPanel: no question text"_ms, mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    mr::Ref<GameConfig> config = GameConfig::SingletonInstance();
    mr::String name = config && config->displayName ? config->displayName : mr::String::Empty();
    mr::String question = LocalizationManager::GetText(TextOf(kQuestionKey), -1);
    // The name replaces placeholder 0 first; the bracket colouring below then works on the
    // question with the name already in it.
    question = ObjectUtil::ReplacePlaceholder(question, 0, ObjectUtil::Decorate(name, highlightColour, false, false));
    messageText->set_Text(ObjectUtil::ColorBracketed(question, 1, highlightColour));
}

void RatePromptPanel::RateNow()
{
    // Open is public and does not set the flag, so it is set here too for a panel that was opened
    // without OnSceneReady.
    S().shownThisLaunch = true;
    mr::Ref<ValueAccessor<int32_t>> agreements = ProgressCounters::S().reviewAgreements;
    // Going from 0 to 1 is enough to stop OnSceneReady's test for more than zero agreements.
    agreements->set_Value(agreements->get_Value() + 1);
    RequestReview();
    Close();
}

void RatePromptPanel::RequestReview()
{
    // OnSceneReady already stops in restricted mode, but this method and RateNow can be reached
    // without it.
    if (RestrictedMode())
    {
        OndrelEngine::Debug::LogError(u"RatePromptPanel: no review is asked for in restricted mode"_ms, mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    // The platform call needs no panel, while the second action is bound to this one because it
    // reads showThanksMessage.
    WaitingScreen::RunBehind(mr::New<System::Action<>>(mr::Bind<&RatePromptPanel::RequestPlatformReview>()),
        mr::New<System::Action<>>(mr::Bind<&RatePromptPanel::ShowThanksMessage>(mr::Ref<RatePromptPanel>(this))));
}

void RatePromptPanel::RequestPlatformReview()
{
    PlatformServices::get_Instance()->RequestReview();
}

void RatePromptPanel::ShowThanksMessage()
{
    // The message goes through the shared dialog, so it waits in that dialog's queue if another
    // message is on top.
    if (showThanksMessage && OndrelEngine::Application::get_platform() != kIPhonePlayer)
        MessageDialog::ShowMessage(LocalizationManager::GetText(TextOf(kThanksKey), -1));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::RatePromptPanel, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "RatePromptPanel");
    MR_FIELD(c, promptDelay, mr::Public);
    MR_FIELD(c, messageText, mr::Public);
    MR_FIELD(c, highlightColour, mr::Public);
    MR_FIELD(c, showThanksMessage, mr::Public);
    MR_STATIC_FIELD(c, shownThisLaunch, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, OnSceneReady, mr::Public);
    MR_METHOD(c, SchedulePrompt, mr::Public);
    MR_STATIC_METHOD(c, ShowPrompt, mr::Public);
    MR_METHOD(c, SetShown, mr::Public).Virtual();
    MR_METHOD(c, RateNow, mr::Public);
    MR_METHOD(c, RequestReview, mr::Public);
    MR_METHOD(c, ShowThanksMessage, mr::Public);
    MR_STATIC_METHOD(c, RequestPlatformReview, mr::Private);
    MR_STATIC_METHOD(c, IsFirstCatalogueEntry, mr::Private);
}
