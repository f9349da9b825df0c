// Vertex layouts and the cache of a device's vertex declarations: a published map read without a
// lock and a pending map, under a mutex, that new declarations go to until the device publishes
// them (once per frame). Each backend creates and destroys its own declaration objects. Lookup:
// any thread; publish and clear: the thread that drives the device.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

inline constexpr int kVertexChannelCount = 14;

struct VertexChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0; // 0: the channel is absent
};

struct VertexChannelsLayout
{
    VertexChannelInfo channels[kVertexChannelCount];

    bool operator<(const VertexChannelsLayout& other) const { return std::memcmp(channels, other.channels, sizeof(channels)) < 0; }
};

class VertexDeclarationCache
{
public:
    virtual ~VertexDeclarationCache() = default;

    /// The declaration of the layout, created on first use.
    void* GetVertexDeclaration(const VertexChannelsLayout& layout);
    /// Moves the pending declarations into the published map.
    void Publish();
    /// Destroys every declaration (the owner calls it from its destructor).
    void Clear();
    size_t Count();

protected:
    virtual void* CreateDeclaration(const VertexChannelsLayout& layout) = 0;
    virtual void DestroyDeclaration(void* declaration) = 0;

private:
    std::map<VertexChannelsLayout, void*> m_Published;
    std::map<VertexChannelsLayout, void*> m_Pending;
    std::mutex m_Mutex;
};
