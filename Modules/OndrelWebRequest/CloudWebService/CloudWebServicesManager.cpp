/*
 * Registers the factory of the manager class, makes one cloud service handler per allowed kind on
 * demand and drives them from the player loop. Creating the manager installs the frame callback,
 * which ticks the handlers first and then the function set through SetAfterTick.
 */
#include "Modules/OndrelWebRequest/CloudWebService/CloudWebServicesManager.h"

#include <atomic>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"

using OndrelEngine::CloudWebService::CloudServiceHandler;

namespace
{
const bool kCloudWebServicesManagerAttached = AttachClassImplementation(ClassType::CloudWebServicesManager,
    ClassImplementation{&CloudWebServicesManager::Produce, static_cast<int32_t>(sizeof(CloudWebServicesManager)), nullptr, nullptr, nullptr});

std::atomic<void (*)()> g_AfterTick{nullptr};

void TickCloudWebServices()
{
    // Looked up anew each frame: the destructor does not clear the player-loop slot, so this
    // callback can run when no manager exists.
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->Tick();
    if (void (*afterTick)() = g_AfterTick.load())
        afterTick();
}
} // namespace

void CloudWebServicesManager::SetAfterTick(void (*afterTick)())
{
    g_AfterTick.store(afterTick);
}

CloudWebServicesManager::CloudWebServicesManager(MemLabelId label) : GlobalGameManager(label)
{
}

CloudWebServicesManager::~CloudWebServicesManager()
{
    // Every handler was given a pointer to m_TickList, which is still alive here because members
    // are destroyed only after this body has run.
    for (auto& entry : m_Handlers)
        entry.second->Release();
    m_Handlers.clear();
}

const TypeRecord* CloudWebServicesManager::GetType() const
{
    return &ClassType::CloudWebServicesManager;
}

Object* CloudWebServicesManager::Produce(MemLabelId label, ObjectCreationMode)
{
    GetPlayerLoopCallbacks().phases[kPlayerLoopCloudWebServicesSlot] = &TickCloudWebServices;
    return ONDREL_NEW(CloudWebServicesManager, label)(label);
}

CloudServiceHandler* CloudWebServicesManager::GetCloudServiceHandler(int32_t kind)
{
    if (kind != CloudServiceHandler::kKindAnalytics && kind != CloudServiceHandler::kKindEditor)
        return nullptr;
    auto found = m_Handlers.find(kind);
    if (found != m_Handlers.end())
        return found->second;
    // The reference the handler is born with belongs to the map; callers get a plain pointer with
    // no reference added.
    CloudServiceHandler* handler = ONDREL_NEW(CloudServiceHandler, kMemCloudService)(kind, &m_TickList);
    m_Handlers.emplace(kind, handler);
    return handler;
}

CloudWebServicesManager* GetCloudWebServicesManager()
{
    return GetGameManagerIfExistsAs<CloudWebServicesManager>(CloudWebServicesManager::kManagerIndex, ClassType::CloudWebServicesManager);
}
