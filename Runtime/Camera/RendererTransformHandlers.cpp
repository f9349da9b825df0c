/*
 * Brings renderers up to date after their transforms change, through a table of callbacks indexed
 * by renderer type. Registration ties a type's handler to a system of the transform change
 * dispatch. UpdateRendererTransforms then walks the entries that own a system, creates job data,
 * runs the handler over the changed transforms and frees the data; UpdateSingleRenderer does the
 * same for one renderer as a batch of one. Both stamp the job data with the table's frame counter,
 * which also decides when previous-frame data is refreshed. A process-wide table is created at
 * runtime initialisation and can be swapped for another.
 */
#include "Runtime/Camera/RendererTransformHandlers.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
RendererTransformHandlers* g_RendererTransformHandlers = nullptr;
// The table made at initialisation, held apart from the current one so that clean-up frees this
// one and leaves a table installed through SetRendererTransformHandlers to its installer.
RendererTransformHandlers* g_OwnedHandlers = nullptr;

void CreateProcessRendererTransformHandlers(void*)
{
    // A table installed before initialisation stays in place, and no owned one is made.
    if (g_RendererTransformHandlers != nullptr)
        return;
    g_OwnedHandlers = ONDREL_NEW(RendererTransformHandlers, kMemRenderer)();
    g_RendererTransformHandlers = g_OwnedHandlers;
}

void DestroyProcessRendererTransformHandlers(void*)
{
    if (g_OwnedHandlers == nullptr)
        return;
    // The current pointer is cleared only if it names the table about to be deleted; a different
    // installed table stays reachable.
    if (g_RendererTransformHandlers == g_OwnedHandlers)
        g_RendererTransformHandlers = nullptr;
    ONDREL_DELETE(g_OwnedHandlers, kMemRenderer);
    g_OwnedHandlers = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_RendererTransformHandlersRegistration(
    &CreateProcessRendererTransformHandlers, &DestroyProcessRendererTransformHandlers);

constexpr uint32_t kRendererChangeTypes = TransformChangeDispatch::kTranslationChange |
    TransformChangeDispatch::kRotationChange | TransformChangeDispatch::kScaleChange |
    TransformChangeDispatch::kRendererChange;

bool IsValidType(int type)
{
    return type >= 0 && type < kRendererTypeCount;
}
} // namespace

RendererTransformHandlers* GetRendererTransformHandlers()
{
    return g_RendererTransformHandlers;
}

// Ownership does not move: neither table is freed here, and the caller can pass the result back
// later to restore it.
RendererTransformHandlers* SetRendererTransformHandlers(RendererTransformHandlers* table)
{
    RendererTransformHandlers* previous = g_RendererTransformHandlers;
    g_RendererTransformHandlers = table;
    return previous;
}

void* CreateRendererJobDataOfSize(RendererScene& scene, MemLabelId label, size_t size)
{
    // A smaller request is raised to the header size, because both header fields are written below
    // whatever size was asked for.
    size = std::max(size, sizeof(RendererTransformJobData));
    void* memory = ONDREL_MALLOC(label, size);
    // No constructor runs on this raw block, so zeroing sets the fields after the header;
    // SingleRendererTransformJobData::Create relies on it to leave `single` null in a batch.
    std::memset(memory, 0, size);
    RendererTransformJobData* data = static_cast<RendererTransformJobData*>(memory);
    data->sceneBounds = scene.GetBoundsArray();
    data->frame = -1;
    return data;
}

void ForEachChangedRendererComponent(const TransformAccess* transforms, uint32_t count, const TypeRecord& type,
    void (*visit)(Component& renderer, const void* jobData), const void* jobData)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransformAccess& access = transforms[i];
        Transform* transform = access.hierarchy->transformObjects[access.index];
        GameObject* go = transform != nullptr ? transform->GetGameObject() : nullptr;
        // A slot without a Transform, game object or matching component is skipped, so `visit` may
        // run fewer than `count` times.
        if (Component* component = go != nullptr ? go->QueryComponentByType(type) : nullptr)
            visit(*component, jobData);
    }
}

void* DefaultCreateRendererJobData(RendererScene& scene, MemLabelId label)
{
    return CreateRendererJobDataOfSize(scene, label, sizeof(RendererTransformJobData));
}

void* DefaultCreateSingleRendererJobData(RendererScene& scene, Renderer&, MemLabelId label)
{
    return DefaultCreateRendererJobData(scene, label);
}

void DefaultFreeRendererJobData(void* jobData, MemLabelId label)
{
    FreeMemory(jobData, label);
}

RendererTransformHandlers::RendererTransformHandlers()
{
}

RendererTransformHandlers::~RendererTransformHandlers()
{
    for (int type = 0; type < kRendererTypeCount; ++type)
        UnregisterRendererTransformHandler(type);
}

bool RendererTransformHandlers::RegisterRendererTransformHandler(int rendererType, RendererTransformHandler handler,
    RendererCreateJobDataCallback createBatch, RendererCreateSingleJobDataCallback createSingle,
    RendererFreeJobDataCallback freeJobData)
{
    if (!IsValidType(rendererType) || handler == nullptr)
    {
        ErrorString("RegisterRendererTransformHandler: invalid renderer type or handler");
        return false;
    }
    // Registering again replaces the old entry, and if that entry owned its system, the types
    // sharing it lose theirs too. A rejected call has already returned and leaves the old entry
    // intact.
    UnregisterRendererTransformHandler(rendererType);
    Entry& entry = m_Entries[rendererType];
    entry.handler = handler;
    entry.createBatch = createBatch != nullptr ? createBatch : &DefaultCreateRendererJobData;
    entry.createSingle = createSingle != nullptr ? createSingle : &DefaultCreateSingleRendererJobData;
    entry.freeJobData = freeJobData != nullptr ? freeJobData : &DefaultFreeRendererJobData;

    for (int other = 0; other < kRendererTypeCount; ++other)
    {
        const Entry& e = m_Entries[other];
        // createSingle may differ between sharing types: batch updates go through the owner's
        // callbacks, while UpdateSingleRenderer reads createSingle from the type's own entry.
        if (other != rendererType && e.transformSystem != -1 && e.handler == entry.handler &&
            e.createBatch == entry.createBatch && e.freeJobData == entry.freeJobData)
        {
            entry.transformSystem = e.transformSystem;
            entry.ownsSystem = false;
            RecomputeSystemsMask();
            return true;
        }
    }
    if (m_Dispatch == nullptr)
        m_Dispatch = GetTransformChangeDispatch();
    TransformChangeDispatch* dispatch = m_Dispatch;
    // With -1 the handler still stays in the entry, so UpdateSingleRenderer can run it while batch
    // updates pass the type by.
    entry.transformSystem = dispatch != nullptr ? dispatch->RegisterSystem(GetRendererTypeName(rendererType), kRendererChangeTypes) : -1;
    entry.ownsSystem = entry.transformSystem != -1;
    RecomputeSystemsMask();
    return entry.transformSystem != -1;
}

void RendererTransformHandlers::UnregisterRendererTransformHandler(int rendererType)
{
    if (!IsValidType(rendererType))
        return;
    Entry& entry = m_Entries[rendererType];
    if (entry.ownsSystem)
    {
        // Types that shared this system lose it with its owner.
        for (Entry& other : m_Entries)
        {
            // Resets everything but the frame update, which is registered separately and does not
            // depend on a transform system.
            if (&other != &entry && other.transformSystem == entry.transformSystem)
                other = Entry{other.frameUpdate};
        }
        if (m_Dispatch != nullptr)
            m_Dispatch->UnregisterSystem(entry.transformSystem);
    }
    entry = Entry{entry.frameUpdate};
    RecomputeSystemsMask();
}

void RendererTransformHandlers::RegisterRendererFrameUpdate(int rendererType, RendererFrameUpdateCallback callback)
{
    if (IsValidType(rendererType))
        m_Entries[rendererType].frameUpdate = callback;
}

int RendererTransformHandlers::GetTransformSystem(int rendererType) const
{
    return IsValidType(rendererType) ? m_Entries[rendererType].transformSystem : -1;
}

void RendererTransformHandlers::RecomputeSystemsMask()
{
    m_SystemsMask = 0;
    for (const Entry& e : m_Entries)
    {
        // Systems 3 and 5 give 0x28, and two types sharing system 3 set the same bit. Entries at
        // -1 are skipped because a negative shift is undefined.
        if (e.transformSystem >= 0)
            m_SystemsMask |= uint64_t(1) << e.transformSystem;
    }
}

void RendererTransformHandlers::CallRendererFrameUpdates(RendererScene& scene)
{
    for (const Entry& e : m_Entries)
    {
        if (e.frameUpdate != nullptr)
            e.frameUpdate(scene, m_TransformFrame);
    }
}

void RendererTransformHandlers::UpdateRendererTransforms(RendererScene& scene)
{
    TransformChangeDispatch* dispatch = m_Dispatch;
    if (dispatch == nullptr)
        return;
    for (const Entry& e : m_Entries)
    {
        // A type that shares a system is skipped here, since the owner's pass already runs the
        // same handler over that system's changes.
        if (!e.ownsSystem || e.handler == nullptr)
            continue;
        // Created one type at a time: a create callback may record points or build caches that
        // the next type's handler must see.
        void* jobData = e.createBatch(scene, kMemTempJobAlloc);
        if (jobData != nullptr)
            static_cast<RendererTransformJobData*>(jobData)->frame = m_TransformFrame;
        dispatch->ForEachChangedTransform(uint64_t(1) << e.transformSystem, e.handler, jobData);
        e.freeJobData(jobData, kMemTempJobAlloc);
    }
    // Runs after the handlers, so frame stamps they changed are already visible. With the last
    // processed frame at 4 and the counter at 5, renderers still reading 4 get their
    // previous-frame data updated; then 5 is stored, and further calls skip this walk until
    // AdvanceTransformFrame raises the counter again.
    if (m_LastProcessedFrame < m_TransformFrame)
    {
        for (size_t i = 0; i < scene.GetRendererCount(); ++i)
        {
            BaseRenderer* renderer = scene.GetEntry(static_cast<int>(i)).renderer;
            if (renderer != nullptr && renderer->GetTransformFrame() == m_LastProcessedFrame)
                renderer->UpdatePreviousFrameData();
        }
        m_LastProcessedFrame = m_TransformFrame;
    }
}

void RendererTransformHandlers::UpdateSingleRenderer(RendererScene& scene, Renderer& renderer)
{
    const int type = static_cast<int>(renderer.GetRendererType());
    if (!IsValidType(type))
        return;
    const Entry& e = m_Entries[type];
    Transform* transform = renderer.GetTransform();
    if (e.handler == nullptr || transform == nullptr)
        return;
    transform->EnsureHierarchy();
    const TransformAccess access = transform->GetTransformAccess();
    const int system = e.transformSystem;
    if (system >= 0)
    {
        const uint64_t bit = uint64_t(1) << system;
        const bool interested = (access.hierarchy->interestedSystems[access.index] & bit) != 0;
        // A clear change bit means "up to date" only if the transform is interested in the system.
        // Without that interest the bit says nothing, so the handler runs anyway.
        if (interested && (access.hierarchy->changedSystems[access.index] & bit) == 0)
            return;
        // Consumes the pending change for this system alone; the bits of other systems stay set
        // for their own handlers.
        access.hierarchy->changedSystems[access.index] &= ~bit;
    }
    void* jobData = e.createSingle(scene, renderer, kMemTempJobAlloc);
    if (jobData != nullptr)
        static_cast<RendererTransformJobData*>(jobData)->frame = m_TransformFrame;
    // Reports all four change types, as the pending bit tells that something changed but not what.
    const uint64_t changed = kRendererChangeTypes;
    e.handler(jobData, 0, &access, &changed, 1);
    e.freeJobData(jobData, kMemTempJobAlloc);
}

bool RegisterRendererTransformHandler(int rendererType, RendererTransformHandler handler,
    RendererCreateJobDataCallback createBatch, RendererCreateSingleJobDataCallback createSingle,
    RendererFreeJobDataCallback freeJobData)
{
    RendererTransformHandlers* table = GetRendererTransformHandlers();
    return table != nullptr && table->RegisterRendererTransformHandler(rendererType, handler, createBatch, createSingle, freeJobData);
}

void RegisterRendererFrameUpdate(int rendererType, RendererFrameUpdateCallback callback)
{
    if (RendererTransformHandlers* table = GetRendererTransformHandlers())
        table->RegisterRendererFrameUpdate(rendererType, callback);
}
