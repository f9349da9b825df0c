// The collision module's list of particle collision events: the physics queries append one
// record per colliding particle and fill it; the particle side reads them after the queries.
// One list per caller: appending is not shared between threads.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Interfaces/ParticleCollisionRecords.h"

class ParticleCollisionEvents
{
public:
    explicit ParticleCollisionEvents(MemLabelId label = kMemParticles) : m_Events(label) {}

    /// A new zeroed record at the end, for the caller to fill.
    ParticleCollisionHit& Append()
    {
        m_Events.push_back(ParticleCollisionHit());
        return m_Events.back();
    }
    size_t size() const { return m_Events.size(); }
    bool empty() const { return m_Events.empty(); }
    const ParticleCollisionHit& operator[](size_t index) const { return m_Events[index]; }
    void clear() { m_Events.clear(); }

private:
    dynamic_array<ParticleCollisionHit, 16> m_Events;
};
