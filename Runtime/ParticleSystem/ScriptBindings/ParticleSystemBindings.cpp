// The natives of OndrelEngine.ParticleSystem's internal calls, and the hierarchy walks behind
// them. Each call turns the managed object into the engine one (NullReferenceException for a null
// or destroyed one), waits for the system's update and render jobs, and walks the system's
// transform (and its children when asked) with one request list: a system that was seen as a
// sub-emitter earlier in the walk is driven by its parent, not on its own. Main thread.
#include <algorithm>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Transform/Transform.h"

namespace ParticleSystemBindingsDetail
{
constexpr size_t kRequestCapacity = 32;

ParticleSystem* SystemOf(Transform& transform)
{
    GameObject* go = transform.GetGameObject();
    return go != nullptr ? static_cast<ParticleSystem*>(go->QueryComponentByType(ClassType::ParticleSystem)) : nullptr;
}

bool Listed(const dynamic_array<ParticleSystem*>& list, const ParticleSystem* system)
{
    return std::find(list.begin(), list.end(), system) != list.end();
}

// Appends the live sub-emitters of the system (none while its module is off); returns where they start.
size_t AppendSubEmitters(ParticleSystem& system, dynamic_array<ParticleSystem*>& list)
{
    const size_t start = list.size();
    const SubModule& sub = system.GetModules().sub;
    if (!sub.enabled)
        return start;
    const size_t capacity = sub.CountSubEmitterEntries();
    if (capacity == 0)
        return start;
    list.resize_uninitialized(start + capacity);
    int32_t births = 0, collisions = 0, deaths = 0;
    const size_t found = sub.GetSubEmitters(list.data() + start, nullptr, &births, &collisions, &deaths, &system);
    list.resize_uninitialized(start + std::min(found, capacity));
    return start;
}

// The transform's own children in order (a copy: playing may change the hierarchy's listeners).
template<class Visit>
void ForEachChild(Transform& transform, Visit&& visit)
{
    const int n = transform.GetChildrenCount();
    for (int i = 0; i < n && i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            visit(*child);
}
} // namespace ParticleSystemBindingsDetail

using namespace ParticleSystemBindingsDetail;

void ParticleSystem::PlayRecursive(Transform& transform, bool withChildren, dynamic_array<ParticleSystem*>& requested)
{
    if (ParticleSystem* q = SystemOf(transform))
    {
        AppendSubEmitters(*q, requested);
        if (!Listed(requested, q))
            q->Play(true);
        else
        {
            // A sub-emitter of a system handled before: its parent plays it; it only follows its transform.
            q->UpdateTransformSnapshot();
            q->SetTransformInterest(true);
        }
    }
    if (withChildren)
        ForEachChild(transform, [&](Transform& child) { PlayRecursive(child, true, requested); });
}

void ParticleSystem::SimulateRecursive(Transform& transform, bool withChildren, uint32_t flags, dynamic_array<ParticleSystem*>& requested, float t)
{
    if (ParticleSystem* q = SystemOf(transform))
    {
        const size_t first = AppendSubEmitters(*q, requested);
        if ((flags & kSimulateRestart) != 0)
            for (size_t i = first; i < requested.size(); ++i)
                requested[i]->Simulate(flags, 0.0f);
        if (!Listed(requested, q))
            q->Simulate(flags, t);
    }
    if (withChildren)
        ForEachChild(transform, [&](Transform& child) { SimulateRecursive(child, true, flags, requested, t); });
}

namespace ParticleSystemBindings
{
void ParticleSystem_Play(ScriptingObjectPtr self, bool withChildren)
{
    ParticleSystem& system = Scripting::NativeOrRaise<ParticleSystem>(self);
    system.SyncJobs(true);
    dynamic_array<ParticleSystem*> requested(kMemTempAlloc);
    requested.reserve(kRequestCapacity);
    if (GameObject* go = system.GetGameObject())
        if (Transform* transform = go->QueryTransform())
            ParticleSystem::PlayRecursive(*transform, withChildren, requested);
}

void ParticleSystem_Simulate(ScriptingObjectPtr self, float t, bool withChildren, bool restart, bool fixedTimeStep)
{
    ParticleSystem& system = Scripting::NativeOrRaise<ParticleSystem>(self);
    system.SyncJobs(true);
    dynamic_array<ParticleSystem*> requested(kMemTempAlloc);
    requested.reserve(kRequestCapacity);
    const uint32_t flags = (restart ? ParticleSystem::kSimulateRestart : 0u) | (fixedTimeStep ? ParticleSystem::kSimulateFixedTimeStep : 0u);
    if (GameObject* go = system.GetGameObject())
        if (Transform* transform = go->QueryTransform())
            ParticleSystem::SimulateRecursive(*transform, withChildren, flags, requested, t);
}
} // namespace ParticleSystemBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_ParticleSystem_Play, "OndrelEngine.ParticleSystem::Play", &ParticleSystemBindings::ParticleSystem_Play);
ONDREL_INTERNAL_CALL_REGISTRATION(
    Register_ParticleSystem_Simulate, "OndrelEngine.ParticleSystem::Simulate", &ParticleSystemBindings::ParticleSystem_Simulate);
