// Vertex channel layouts and the cache of a device's vertex declarations. Each device hands out
// one declaration per distinct layout for its whole life: a main map that is read without a lock
// and a pending map, under the cache's mutex, that new declarations go to until the owner merges
// them. Backends only create and destroy their declaration objects. Lookup: any thread; merge and
// teardown: the owner, while no lookup is in flight.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>

#include "Runtime/Threads/Mutex.h"

inline constexpr int kVertexChannelCount = 8;

struct VertexChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0; // 0: the channel is absent
};

// The key: eight channel descriptions, 32 bytes.
struct VertexChannelsLayout
{
    VertexChannelInfo channels[kVertexChannelCount];

    // The four 64-bit words compared as unsigned numbers, the last word first.
    bool operator<(const VertexChannelsLayout& other) const
    {
        uint64_t a[4], b[4];
        std::memcpy(a, channels, sizeof(a));
        std::memcpy(b, other.channels, sizeof(b));
        for (int i = 3; i >= 0; --i)
            if (a[i] != b[i])
                return a[i] < b[i];
        return false;
    }
    bool operator==(const VertexChannelsLayout& other) const { return std::memcmp(channels, other.channels, sizeof(channels)) == 0; }
};
static_assert(sizeof(VertexChannelsLayout) == 32, "a vertex channel layout is 32 bytes");

class VertexDeclarationCache
{
public:
    VertexDeclarationCache() = default;
    // Frees the maps without destroying the declarations: owners call DestroyAllDeclarations first.
    virtual ~VertexDeclarationCache() = default;
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    /// The declaration of the layout, created on first use; the same layout always gives the same one.
    virtual void* GetVertexDeclaration(const VertexChannelsLayout& layout);
    /// Moves the pending declarations into the main map (no lookup may run meanwhile).
    void MergePendingDeclarations();
    /// Merges, then destroys every declaration and empties the cache.
    void DestroyAllDeclarations();

    size_t GetMainCount() const { return m_Main.size(); }
    size_t GetPendingCount();

protected:
    virtual void* CreateVertexDeclaration(const VertexChannelsLayout& layout) = 0;
    virtual void DestroyVertexDeclaration(void* declaration) = 0;

private:
    std::map<VertexChannelsLayout, void*> m_Main;
    std::map<VertexChannelsLayout, void*> m_Pending;
    Mutex m_Mutex;
};
