/*
 * Counts how often a neighbouring event relay fires and reports the count when the scene is ready.
 * The first Update registers both listeners; OnRelay raises m_Heard and OnSceneReady reads it
 * together with the flag's state.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Semaphore.h"

#include <string>

#include "Game/App/AppFlowManager.h"
#include "Game/Behaviours/EventRelays.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq::Demo
{
void Semaphore::Update()
{
    if (m_Listening)
        return;
    // Without this mark each update would add the listeners again and one firing would be counted
    // several times.
    m_Listening = true;
    mr::Ref<Semaphore> self(this);
    // With no relay beside it the count stays at 0, and the scene-ready report is still made.
    if (mr::Ref<Brelloq::EventRelay> relay = GetComponent<Brelloq::EventRelay>(); relay.ObjectStart() != nullptr)
        relay->onAction->AddListener(mr::New<OndrelEngine::Events::ActionDelegate>(mr::Bind<&Semaphore::OnRelay>(self)));
    Brelloq::AppFlowManager::LockedSingletonInstance()->add_SceneReady(mr::New<System::Action<>>(mr::Bind<&Semaphore::OnSceneReady>(self)));
}

void Semaphore::OnSceneReady()
{
    mr::Ref<OndrelEngine::Transform> own = get_transform();
    mr::Ref<OndrelEngine::Transform> flag = own->get_childCount() > 0 ? own->GetChild(0) : nullptr;
    // The flag is the first child. Its own active state is read, whatever its parents' state;
    // having no child reports as hidden.
    const bool shown = flag.ObjectStart() != nullptr && flag->get_gameObject()->get_activeSelf();
    OndrelEngine::Debug::Log(mr::String::FromUtf8(("Semaphore: the relay fired " + std::to_string(m_Heard) + " time" + (m_Heard == 1 ? "" : "s") +
        " at scene ready, the flag is " + (shown ? "shown" : "hidden")).c_str()));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Semaphore, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Semaphore");
    MR_FIELD(c, m_Heard, mr::Private);
    MR_FIELD(c, m_Listening, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, OnRelay, mr::Public);
    MR_METHOD(c, OnSceneReady, mr::Public);
}
