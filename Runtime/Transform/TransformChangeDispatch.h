// Transform change dispatch: up to 64 systems get one bit each; setters mark bits in the
// hierarchies and queue them, and each system later collects and clears its bits in parallel
// jobs. Registration, marking and queuing on the main thread; batch callbacks on workers.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Core/String.h"
#include "Runtime/Transform/TransformHierarchy.h"

struct TypeRecord;

class TransformChangeDispatch
{
public:
    enum ChangeType : uint32_t
    {
        kTranslationChange = 1,
        kRotationChange = 2,
        kScaleChange = 4,
        kRendererChange = 8,
        kParentChange = 16,
        kSiblingOrderChange = 32,
        kAnimatedChange = 64,
    };
    static constexpr int kChangeTypeCount = 7;
    static constexpr int kMaxSystems = 64;
    static constexpr uint32_t kBatchSize = 32;
    static constexpr int kMaxJobs = 16;

    using BatchCallback = void (*)(void* userData, unsigned jobIndex, const TransformAccess* transforms,
        const uint64_t* changed, uint32_t count);
    using CompletionCallback = void (*)(void* userData);

    TransformChangeDispatch();
    ~TransformChangeDispatch();

    // System index 0-63, or -1 when all are taken.
    int RegisterSystem(const char* name, uint32_t changeTypes);
    // Interest then follows components of `type`'s non-abstract subtree automatically.
    int RegisterSystemForComponentType(const char* name, const TypeRecord* type, uint32_t changeTypes);
    void UnregisterSystem(int& index);
    void SetSystemUnqueued(int system);
    uint64_t GetSystemsInterestedInChangeTypes(uint32_t changeTypes) const;
    void SetSystemInterested(TransformHierarchy& hierarchy, uint32_t index, int system, bool interested);
    bool IsSystemInterested(const TransformHierarchy& hierarchy, uint32_t index, int system) const
    {
        return ::IsSystemInterested(hierarchy, index, system);
    }
    uint64_t GetComponentTypeSystems() const { return m_ComponentTypeSystems; }
    uint64_t GetUnqueuedSystems() const { return m_UnqueuedSystems; }
    uint64_t GetPendingSystems() const { return m_PendingSystems; }
    const char* GetSystemName(int system) const { return m_SystemNames[system].c_str(); }

    // Inline: every queuing setter calls it, and the hierarchy is usually queued already.
    void QueueHierarchy(TransformHierarchy& hierarchy)
    {
        m_PendingSystems |= hierarchy.pendingSystems;
        if (hierarchy.queueSlot == -1 && (hierarchy.pendingSystems & ~m_UnqueuedSystems) != 0)
            AppendToQueue(hierarchy);
    }
    // The last queued hierarchy takes the removed one's place.
    void RemoveFromQueue(TransformHierarchy& hierarchy);
    size_t GetQueueSize() const { return m_Queue.size(); }
    TransformHierarchy* GetQueued(size_t i) const { return m_Queue[i]; }
    // Copies the T, R and S system sets into the hierarchy's cache.
    void RefreshCachedSystems(TransformHierarchy& hierarchy) const;

    void UpdateComponentTypeInterest(TransformHierarchy& hierarchy, uint32_t index);
    void AddComponentTypeInterest(TransformHierarchy& hierarchy, uint32_t index, const TypeRecord* componentType);
    // True when components of the type steer some system's interest.
    bool HasComponentTypeSystems(const TypeRecord* componentType) const;

    void ForEachChangedTransform(uint64_t systems, BatchCallback batchCallback, void* userData,
        CompletionCallback completionCallback = nullptr);
    uint32_t GetChangedTransforms(int system, dynamic_array<TransformAccess>& out);
    uint32_t GetChangedTransformsForSystems(uint64_t systems, dynamic_array<TransformAccess>& out,
        dynamic_array<uint64_t>& outChanged);
    bool AnyChanged(uint64_t systems);

private:
    void AppendToQueue(TransformHierarchy& hierarchy);

    uint64_t m_PendingSystems = 0;
    dynamic_array<TransformHierarchy*> m_Queue;
    uint64_t m_ChangeTypeSystems[kChangeTypeCount] = {};
    uint64_t m_RegisteredSystems = 0;
    core::string m_SystemNames[kMaxSystems];
    uint64_t m_ComponentTypeSystems = 0;
    HashMap<int32_t, uint64_t, IntegerKeyHasher> m_SystemsByComponentType;
    uint64_t m_UnqueuedSystems = 0;
};

namespace TransformChangeDispatchDetail
{
// The dispatch in use: a test's own when installed, else the process-wide one (null outside its
// lifetime). Kept current by SetTransformChangeDispatch and by the process-wide one's creation and
// destruction, so that the inline setters reach it with one load.
extern TransformChangeDispatch* g_Active;
} // namespace TransformChangeDispatchDetail

// The process-wide dispatch (made by the initialisation pass); tests may install their own.
inline TransformChangeDispatch* GetTransformChangeDispatch()
{
    return TransformChangeDispatchDetail::g_Active;
}
TransformChangeDispatch* SetTransformChangeDispatch(TransformChangeDispatch* dispatch);
