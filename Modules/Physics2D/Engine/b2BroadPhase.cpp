/*
 * Records which proxies moved and collects the overlaps that tree queries find for them. Creating,
 * touching or moving a proxy out of its fat box puts its id in the move buffer; UpdatePairs then
 * queries each id, and QueryCallback appends a pair per overlap. Both buffers start at 16 entries
 * and double when full.
 */
#include "Modules/Physics2D/Engine/b2BroadPhase.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace physics2d
{
namespace b2BroadPhaseDetail
{
// Doubles a buffer of count live entries; false (buffer unchanged) when the capacity would
// overflow int32.
template <typename T>
bool GrowBuffer(T*& buffer, int32& capacity, int32 count, const char* what)
{
    // Starting from 16, doubling stops at 1073741824 entries, since twice that exceeds int32.
    if (capacity > INT32_MAX / 2)
    {
        ErrorString(core::string("b2BroadPhase: the ") += what);
        return false;
    }
    T* old = buffer;
    capacity *= 2;
    buffer = static_cast<T*>(b2Alloc(static_cast<size_t>(capacity) * sizeof(T)));
    std::memcpy(buffer, old, static_cast<size_t>(count) * sizeof(T));
    b2Free(old);
    return true;
}
} // namespace b2BroadPhaseDetail

b2BroadPhase::b2BroadPhase()
{
    m_proxyCount = 0;
    m_moveCapacity = kInitialBufferCapacity;
    m_moveCount = 0;
    m_moveBuffer = static_cast<int32*>(b2Alloc(static_cast<size_t>(m_moveCapacity) * sizeof(int32)));
    m_pairCapacity = kInitialBufferCapacity;
    m_pairCount = 0;
    m_pairBuffer = static_cast<b2Pair*>(b2Alloc(static_cast<size_t>(m_pairCapacity) * sizeof(b2Pair)));
    m_queryProxyId = e_nullProxy;
}

b2BroadPhase::~b2BroadPhase()
{
    b2Free(m_moveBuffer);
    b2Free(m_pairBuffer);
}

int32 b2BroadPhase::CreateProxy(const b2AABB& aabb, void* userData)
{
    int32 proxyId = m_tree.CreateProxy(aabb, userData);
    if (proxyId == b2_nullNode)
        return e_nullProxy;
    ++m_proxyCount;
    BufferMove(proxyId);
    return proxyId;
}

void b2BroadPhase::DestroyProxy(int32 proxyId)
{
    // An id can be buffered more than once, so the whole buffer is searched. After a swap i stays
    // put to test the entry moved in: removing 4 from [4,7,4] leaves [7]. No stale id may remain
    // for UpdatePairs to look up in the tree.
    for (int32 i = 0; i < m_moveCount;)
    {
        if (m_moveBuffer[i] == proxyId)
            m_moveBuffer[i] = m_moveBuffer[--m_moveCount];
        else
            ++i;
    }
    --m_proxyCount;
    m_tree.DestroyProxy(proxyId);
}

void b2BroadPhase::MoveProxy(int32 proxyId, const b2AABB& aabb, const b2Vec2& displacement)
{
    if (m_tree.MoveProxy(proxyId, aabb, displacement))
        BufferMove(proxyId);
}

void b2BroadPhase::TouchProxy(int32 proxyId)
{
    BufferMove(proxyId);
}

void b2BroadPhase::BufferMove(int32 proxyId)
{
    if (m_moveCount == m_moveCapacity &&
        !b2BroadPhaseDetail::GrowBuffer(m_moveBuffer, m_moveCapacity, m_moveCount, "move buffer cannot grow further"))
        return;
    m_moveBuffer[m_moveCount++] = proxyId;
}

bool b2BroadPhase::QueryCallback(int32 proxyId)
{
    // A proxy does not pair with itself.
    if (proxyId == m_queryProxyId)
        return true;
    if (m_pairCount == m_pairCapacity &&
        !b2BroadPhaseDetail::GrowBuffer(m_pairBuffer, m_pairCapacity, m_pairCount, "pair buffer cannot grow further"))
        return true;
    // Ordering the ids makes (7,3) and (3,7) the same pair, so UpdatePairs sorts them side by side
    // and reports them once.
    m_pairBuffer[m_pairCount].proxyIdA = b2Min(proxyId, m_queryProxyId);
    m_pairBuffer[m_pairCount].proxyIdB = b2Max(proxyId, m_queryProxyId);
    ++m_pairCount;
    return true;
}
} // namespace physics2d
