// Versioned handle nodes and their pools. Everything outside a playable graph names playables,
// graphs and outputs through {node, version} handles: releasing a target bumps the node's
// version, so every handle taken before compares unequal and reads as invalid, and the node is
// recycled rather than freed so a stale handle can always be compared safely.
// Pools are lock-free stacks: any thread may acquire and release.
#pragma once

#include <cstdint>

#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicStack.h"

// The version of a node made on demand, and of the null handle.
inline constexpr uint32_t kHandleNodeInitialVersion = 10;
// The version of the playable handle nodes the director creates ahead.
inline constexpr uint32_t kHandleNodePrefillVersion = 11;
inline constexpr uint32_t kPlayableHandleNodePrefillCount = 128;

struct alignas(16) HandleNode
{
    AtomicNode link; // first member: the node is pushed onto its pool's stack through it
    uint32_t version = kHandleNodeInitialVersion;
    void* target = nullptr;
};

// The version after `version`. Wrapping would land on 0 (read by the script checks as a handle
// that was never created) or on 10 (equal to the null handle); both are skipped.
uint32_t NextHandleVersion(uint32_t version);

class HandleNodePool
{
public:
    HandleNodePool() = default;
    HandleNodePool(const HandleNodePool&) = delete;
    HandleNodePool& operator=(const HandleNodePool&) = delete;

    // Pops a free node, or creates one at the initial version with no target.
    HandleNode* Acquire();
    // Clears the target, advances the version and pushes the node back.
    void Release(HandleNode* node);
    // Creates `count` free nodes at `version`.
    void Prefill(uint32_t count, uint32_t version);
    // Frees every node on the stack (only when no handle will be compared again).
    void Clear();

private:
    AtomicStack m_Free;
};

HandleNodePool& GetPlayableHandlePool();
HandleNodePool& GetGraphHandlePool();
HandleNodePool& GetOutputHandlePool();

// A handle {node, version}; the null handle is {null, 10}.
template <class T>
struct VersionedHandle
{
    HandleNode* node = nullptr;
    uint32_t version = kHandleNodeInitialVersion;

    static VersionedHandle Null() { return {}; }
    bool IsValid() const { return node != nullptr && node->version == version; }
    // The target, or null for an invalid handle.
    T* Get() const { return IsValid() ? static_cast<T*>(node->target) : nullptr; }
    bool operator==(const VersionedHandle& other) const { return node == other.node && version == other.version; }
};

// Acquires `node` from `pool` on first use, points it at `target` and returns the handle.
template <class T>
VersionedHandle<T> GetOrCreateHandle(HandleNode*& node, HandleNodePool& pool, T* target)
{
    if (node == nullptr)
    {
        node = pool.Acquire();
        node->target = target;
    }
    return {node, node->version};
}

// Releases a node a target owned (no-op for null) and clears the owner's pointer.
void ReleaseHandleNode(HandleNode*& node, HandleNodePool& pool);
