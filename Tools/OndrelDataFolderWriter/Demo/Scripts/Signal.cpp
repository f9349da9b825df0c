/*
 * Drives one activation of the behaviour base and logs its stages with the update count. Start
 * hooks OnChanged to the Changed event and calls Activate; StepBody hands the base the sequence to
 * run, and OnStepTaskFinished logs its end. m_Updates, raised once per Update, is the clock that
 * the log lines share, while m_Changes tallies the state events.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Signal.h"

#include <string>

#include "Game/App/AppFlowManager.h"
#include "Game/Config/GameConfig.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq::Demo
{
namespace
{
void SignalLog(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

// The reference is taken by value, so the coroutine frame keeps its own copy across the yields.
mr::Enumerator SignalBody(mr::Ref<Signal> self, int32_t frames)
{
    SignalLog("Signal: body starts at update " + std::to_string(self->m_Updates) + ", interaction " +
        (Brelloq::AppFlowManager::IsInteractionEnabled() ? "enabled" : "locked"));
    // With frames at 3 it yields three times before the closing line; at zero or below it yields
    // nothing.
    for (int32_t i = 0; i < frames; ++i)
        co_yield nullptr;
    SignalLog("Signal: body ends at update " + std::to_string(self->m_Updates));
}
} // namespace

void Signal::Start()
{
    mr::Ref<Brelloq::GameConfig> config = Brelloq::GameConfig::SingletonInstance();
    // substr keeps four characters, which cuts without rounding: a delay of 0.259 becomes 0.259000
    // and prints as 0.25.
    if (config)
        SignalLog("Signal: configuration version " + Brelloq::GameConfig::GetVersionText().ToUtf8() + ", restricted " +
            (config->restrictedMode ? "yes" : "no") + ", wrap width " + std::to_string(config->textWrapWidth) + ", scene start delay " +
            std::to_string(config->sceneStartDelay).substr(0, 4) + ", tall-screen factor " + std::to_string(config->tallScreenSizeFactor).substr(0, 4));
    // Subscribed ahead of Activate so that a change raised during the activation is already in the
    // count logged below.
    add_Changed(mr::New<Handler>(mr::Bind<&Signal::OnChanged>(mr::Ref<Signal>(this))));
    Activate();
    SignalLog("Signal: activated at update " + std::to_string(m_Updates) + ", state " + (get_State() ? "on" : "off") + ", running " +
        (get_IsRunning() ? "yes" : "no") + ", changes " + std::to_string(m_Changes));
}

Brelloq::GameBehaviourBase::StepSequence Signal::StepBody(mr::Ref<mr::Object> argument)
{
    (void)argument;
    return SignalBody(mr::Ref<Signal>(this), bodyFrames);
}

void Signal::OnStepTaskFinished(bool stoppedByHand)
{
    // The base goes first, so the interaction state logged here is the one it leaves behind.
    Base::OnStepTaskFinished(stoppedByHand);
    SignalLog(std::string("Signal: step finished ") + (stoppedByHand ? "by hand" : "by itself") + " at update " + std::to_string(m_Updates) +
        ", interaction " + (Brelloq::AppFlowManager::IsInteractionEnabled() ? "enabled" : "locked") + ", changes " + std::to_string(m_Changes));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Signal, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Signal");
    MR_FIELD(c, bodyFrames, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_FIELD(c, m_Changes, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
    MR_METHOD(c, OnStepTaskFinished, mr::Protected).Virtual();
    MR_METHOD(c, OnChanged, mr::Private);
}
