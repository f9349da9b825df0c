/*
 * Follows one scene from its ready signal onwards and logs what the application flow does. Start
 * subscribes OnSceneReady, which records the time and the interaction state as a baseline. Until
 * then Update does nothing; afterwards it counts updates, compares the interaction state with the
 * stored one and may complete the current entry.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Waymark.h"

#include <cstdio>
#include <string>

#include "Game/App/AppFlowManager.h"
#include "Game/Scenes/SceneEntry.h"
#include "Game/Util/GameUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"

namespace Brelloq::Demo
{
namespace
{
void WaymarkLog(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

std::string TextOrNone(mr::String text)
{
    // Null and empty ids both print as "none", so the log has no blank gap.
    return mr::String::IsNullOrEmpty(text) ? std::string("none") : text.ToUtf8();
}

std::string LockText(bool enabled)
{
    return enabled ? "enabled" : "locked";
}
} // namespace

void Waymark::Start()
{
    Brelloq::AppFlowManager::LockedSingletonInstance()->add_SceneReady(
        mr::New<System::Action<>>(mr::Bind<&Waymark::OnSceneReady>(mr::Ref<Waymark>(this))));
}

void Waymark::OnSceneReady()
{
    m_Ready = true;
    m_ReadyTime = OndrelEngine::Time::get_time();
    // The baseline for Update: without it the first comparison could report a change that never
    // happened.
    m_Interaction = Brelloq::AppFlowManager::IsInteractionEnabled();
    mr::Ref<Brelloq::SceneEntry> current = Brelloq::SceneEntry::get_Current();
    WaymarkLog("Waymark: " + Brelloq::GameUtil::GetActiveSceneName().ToUtf8() + " ready, entry " + (current ? TextOrNone(current->id) : "none") +
        ", last played " + TextOrNone(Brelloq::SceneEntry::GetLastPlayedId()) + ", interaction " +
        LockText(m_Interaction));
}

void Waymark::Update()
{
    if (!m_Ready)
        return;
    ++m_UpdatesSinceReady;
    const bool interaction = Brelloq::AppFlowManager::IsInteractionEnabled();
    // Compared once per update and then stored, so a change is logged once, and a switch there and
    // back between two updates goes unseen.
    if (interaction != m_Interaction)
    {
        m_Interaction = interaction;
        char seconds[32];
        // Ready at 10.25 s and changed at 12.5 s prints 2.25.
        std::snprintf(seconds, sizeof(seconds), "%.2f", static_cast<double>(OndrelEngine::Time::get_time() - m_ReadyTime));
        WaymarkLog("Waymark: interaction " + LockText(interaction) + " " + seconds + " s after the scene was ready");
    }
    // The equality completes the entry once: with 120 it happens in the 120th update after the
    // ready signal.
    if (completeAfterFrames > 0 && m_UpdatesSinceReady == completeAfterFrames)
    {
        mr::Ref<Brelloq::SceneEntry> current = Brelloq::SceneEntry::get_Current();
        // Logged before CompleteCurrent runs, so the line names the entry that was current until
        // then.
        WaymarkLog("Waymark: completing " + (current ? TextOrNone(current->id) : std::string("none")));
        Brelloq::SceneEntry::CompleteCurrent();
    }
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Waymark, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Waymark");
    MR_FIELD(c, completeAfterFrames, mr::Public);
    MR_FIELD(c, m_Ready, mr::Private);
    MR_FIELD(c, m_Interaction, mr::Private);
    MR_FIELD(c, m_UpdatesSinceReady, mr::Private);
    MR_FIELD(c, m_ReadyTime, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, OnSceneReady, mr::Private);
}
