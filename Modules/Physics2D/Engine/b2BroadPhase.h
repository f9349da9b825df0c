// Broad phase of the 2D rigid-body engine: one tree proxy per fixture child, a buffer of the
// proxies that moved since the last pair update, and the update that turns those moves into
// candidate pairs for the contact manager. One owner (the world), one thread.
#pragma once

#include <algorithm>

#include "Modules/Physics2D/Engine/b2DynamicTree.h"

namespace physics2d
{
struct b2Pair
{
    int32 proxyIdA;
    int32 proxyIdB;
};

class b2BroadPhase
{
public:
    enum
    {
        e_nullProxy = -1
    };
    static constexpr int32 kInitialBufferCapacity = 16;

    b2BroadPhase();
    ~b2BroadPhase();
    b2BroadPhase(const b2BroadPhase&) = delete;
    b2BroadPhase& operator=(const b2BroadPhase&) = delete;

    /// A proxy with the box grown by the margin; its move is buffered. e_nullProxy when the tree
    /// cannot grow.
    int32 CreateProxy(const b2AABB& aabb, void* userData);
    /// Also drops every buffered move of the proxy.
    void DestroyProxy(int32 proxyId);
    /// Buffers a move when the box left the fat box.
    void MoveProxy(int32 proxyId, const b2AABB& aabb, const b2Vec2& displacement);
    /// Buffers a move so the next pair update queries this proxy again.
    void TouchProxy(int32 proxyId);
    /// Forgets every buffered move.
    void ClearMoveBuffer() { m_moveCount = 0; }

    const b2AABB& GetFatAABB(int32 proxyId) const { return m_tree.GetFatAABB(proxyId); }
    void* GetUserData(int32 proxyId) const { return m_tree.GetUserData(proxyId); }
    bool TestOverlap(int32 proxyIdA, int32 proxyIdB) const
    {
        return b2TestOverlap(m_tree.GetFatAABB(proxyIdA), m_tree.GetFatAABB(proxyIdB));
    }
    int32 GetProxyCount() const { return m_proxyCount; }
    int32 GetMoveCount() const { return m_moveCount; }
    int32 GetTreeHeight() const { return m_tree.GetHeight(); }
    const b2DynamicTree& GetTree() const { return m_tree; }

    /// Reports every new overlapping pair once, smaller proxy id first, through
    /// callback->AddPair(userDataA, userDataB); empties the move buffer.
    template <typename T>
    void UpdatePairs(T* callback);

    template <typename T>
    void Query(T* callback, const b2AABB& aabb) const { m_tree.Query(callback, aabb); }
    template <typename T>
    void RayCast(T* callback, const b2RayCastInput& input) const { m_tree.RayCast(callback, input); }

    /// Tree query callback of the pair update.
    bool QueryCallback(int32 proxyId);

private:
    void BufferMove(int32 proxyId);

    b2DynamicTree m_tree;
    int32 m_proxyCount;

    int32* m_moveBuffer;
    int32 m_moveCapacity;
    int32 m_moveCount;

    b2Pair* m_pairBuffer;
    int32 m_pairCapacity;
    int32 m_pairCount;

    int32 m_queryProxyId;
};

template <typename T>
void b2BroadPhase::UpdatePairs(T* callback)
{
    m_pairCount = 0;
    for (int32 i = 0; i < m_moveCount; ++i)
    {
        m_queryProxyId = m_moveBuffer[i];
        if (m_queryProxyId == e_nullProxy)
            continue;
        m_tree.Query(this, m_tree.GetFatAABB(m_queryProxyId));
    }
    m_moveCount = 0;

    std::sort(m_pairBuffer, m_pairBuffer + m_pairCount, [](const b2Pair& a, const b2Pair& b) {
        return a.proxyIdA < b.proxyIdA || (a.proxyIdA == b.proxyIdA && a.proxyIdB < b.proxyIdB);
    });

    int32 i = 0;
    while (i < m_pairCount)
    {
        const b2Pair& primary = m_pairBuffer[i];
        callback->AddPair(m_tree.GetUserData(primary.proxyIdA), m_tree.GetUserData(primary.proxyIdB));
        ++i;
        while (i < m_pairCount && m_pairBuffer[i].proxyIdA == primary.proxyIdA &&
               m_pairBuffer[i].proxyIdB == primary.proxyIdB)
            ++i;
    }
}
} // namespace physics2d
