/*
 * Forwards hits and lookups to a VoxelContactCache that it allocates under the given label and
 * owns for its whole life. Insert also bounds the table by rebuilding it in place once it is full,
 * so the pointer never changes.
 */
#include "Runtime/ParticleSystem/Modules/ParticleCollisionCache.h"

#include <new>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/VoxelContactCache.h"

ParticleCollisionCache::ParticleCollisionCache(MemLabelId label) : m_Label(label)
{
    void* memory = AllocateMemory(sizeof(VoxelContactCache), alignof(VoxelContactCache), label, kAllocateOptionNone, __FILE__, __LINE__);
    m_Table = new (memory) VoxelContactCache(label);
}

// The table was built with placement new, so it is destroyed by hand before its memory goes back
// under the same label.
ParticleCollisionCache::~ParticleCollisionCache()
{
    m_Table->~VoxelContactCache();
    FreeMemory(m_Table, m_Label);
}

uint64_t ParticleCollisionCache::ComputeKey(const Vector3f& position, const Vector3f& motion, float voxelSize)
{
    return VoxelContactCache::ComputeKey(position, motion, voxelSize);
}

uint32_t ParticleCollisionCache::GetCount() const
{
    return m_Table->GetCount();
}

// The limit is tested before the key, so at 65536 entries even overwriting an existing one empties
// the table first. Store and Lookup take point before normal, the reverse of this class; both are
// Vector3f, so a mix-up would compile.
void ParticleCollisionCache::Insert(const Vector3f& start, const Vector3f& motion, const Vector3f& normal, const Vector3f& point,
    int32_t colliderInstanceID, int32_t bodyInstanceID, float voxelSize)
{
    if (m_Table->GetCount() >= kMaxCollisionCacheEntries)
    {
        // A system travelling through a large level would otherwise grow the table without bound.
        m_Table->~VoxelContactCache();
        new (m_Table) VoxelContactCache(m_Label);
        ++m_ClearCount;
    }
    m_Table->Store(start, motion, point, normal, colliderInstanceID, bodyInstanceID, voxelSize);
}

bool ParticleCollisionCache::Lookup(const Vector3f& start, const Vector3f& motion, float voxelSize, Vector3f& normal, Vector3f& point,
    int32_t& colliderInstanceID, int32_t& bodyInstanceID) const
{
    return m_Table->Lookup(start, motion, point, normal, colliderInstanceID, bodyInstanceID, voxelSize);
}
