// Pooled connection storage of playables: the input and output entries of one node, held in a
// recycled record of one of five size classes so that creating and destroying playables every
// frame does not reach the general allocator. The pool's stacks and counters are lock-free and
// usable from any thread; a record belongs to the thread that owns its playable.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicStack.h"

class Playable;

// The value of a connection's playable pointer meaning "connected to something that is not a
// playable".
inline Playable* const kPlayableConnectionMarker = reinterpret_cast<Playable*>(uintptr_t(2));

struct PlayableConnection
{
    float weight = 0.0f;
    Playable* playable = nullptr;
    int32_t port = 0;

    // A playable proper: neither free nor the marker.
    bool HoldsPlayable() const { return playable != nullptr && playable != kPlayableConnectionMarker; }
};

inline constexpr int kPlayableConnectionClassCount = 5;
inline constexpr int kPlayableConnectionLastClass = kPlayableConnectionClassCount - 1;
// A refill never lets one class hold more records than this.
inline constexpr uint32_t kMaxPooledConnectionsPerClass = 16384;

struct PlayableConnections
{
    explicit PlayableConnections(int sizeClass);

    static uint32_t CapacityOfClass(int sizeClass) { return 4u << sizeClass; }

    AtomicNode link; // the pool's stack link; its first payload word points back at the record
    dynamic_array<PlayableConnection> inputs;
    dynamic_array<PlayableConnection> outputs;
    int sizeClass;
};

class ConnectionsPool
{
public:
    ConnectionsPool() = default;
    ConnectionsPool(const ConnectionsPool&) = delete;
    ConnectionsPool& operator=(const ConnectionsPool&) = delete;

    // A record of the class with both counts 0 (made when the class's stack is empty).
    PlayableConnections* Acquire(int sizeClass);
    void Release(PlayableConnections* connections);
    // When some class ran dry since the last refill: each class with records made and none free
    // gets created × scale new records (capped at kMaxPooledConnectionsPerClass in all).
    void Refill();
    // Frees every free record (the director's cleanup; records in use stay with their owners).
    void Clear();

    void SetScale(float scale) { m_Scale = scale; }
    uint32_t GetCreatedCount(int sizeClass) const { return m_Classes[sizeClass].created.load(); }
    uint32_t GetInUseCount(int sizeClass) const { return m_Classes[sizeClass].inUse.load(); }
    bool RanDry() const { return m_RanDry.load(); }

private:
    struct SizeClass
    {
        std::atomic<uint32_t> created{0};
        std::atomic<uint32_t> inUse{0};
        AtomicStack free;
    };

    float m_Scale = 1.0f;
    std::atomic<bool> m_RanDry{false};
    SizeClass m_Classes[kPlayableConnectionClassCount];
};

ConnectionsPool& GetConnectionsPool();
