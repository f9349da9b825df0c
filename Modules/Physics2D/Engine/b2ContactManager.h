// Contact manager of the 2D world: the broad phase, the world's contact list, and the filter and
// listener; creates contacts from broad-phase pairs, destroys them when their boxes part or the
// filters refuse them, and updates every active contact once per step. The world's thread only.
#pragma once

#include "Modules/Physics2D/Engine/b2BroadPhase.h"

namespace physics2d
{
class b2Contact;
class b2ContactFilter;
class b2ContactListener;
class b2BlockAllocator;

class b2ContactManager
{
public:
    b2ContactManager();

    /// Broad-phase callback: makes the contact of two proxies when the rules allow it.
    void AddPair(void* proxyUserDataA, void* proxyUserDataB);
    /// Reports EndContact for a touching contact, unlinks and frees it.
    void Destroy(b2Contact* contact);
    /// Once per step: filtering, destruction of parted pairs, and Update of the rest.
    void Collide();
    /// The broad phase's pair update with this manager.
    void FindNewContacts();

    b2BroadPhase m_broadPhase;
    b2Contact* m_contactList;
    int32 m_contactCount;
    b2ContactFilter* m_contactFilter;
    b2ContactListener* m_contactListener;
    b2BlockAllocator* m_allocator;
};
} // namespace physics2d
