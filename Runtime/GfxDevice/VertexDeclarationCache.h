// Vertex channel layouts and the cache of a device's vertex declarations. Each device hands out
// one declaration per distinct layout for its whole life: a main map that is read without a lock
// and a pending map, under the cache's mutex, that new declarations go to until the owner merges
// them. Backends only create and destroy their declaration objects. Lookup: any thread; merge and
// teardown: the owner, while no lookup is in flight.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Threads/Mutex.h"

// The device's names for the channel records of a layout (the key of the cache).
inline constexpr int kVertexChannelCount = kShaderChannelCount;
using VertexChannelInfo = ChannelInfo;
using VertexChannelsLayout = ChannelInfoArray;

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
