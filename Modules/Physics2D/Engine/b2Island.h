// Island of the 2D rigid-body engine: the bodies, contacts and joints that one solve treats
// together; integrates velocities, runs the contact and joint solvers, integrates positions with
// the per-step clamps, reports impulses and puts resting islands to sleep. Built and solved
// inside one world step on the world's thread; its arrays come from the step's stack allocator.
#pragma once

#include "Modules/Physics2D/Engine/b2Joint.h"

namespace physics2d
{
class b2Body;
class b2Contact;
class b2ContactListener;
class b2StackAllocator;
class b2ContactSolver;

class b2Island
{
public:
    b2Island(int32 bodyCapacity, int32 contactCapacity, int32 jointCapacity, b2StackAllocator* allocator,
        b2ContactListener* listener);
    ~b2Island();
    b2Island(const b2Island&) = delete;
    b2Island& operator=(const b2Island&) = delete;

    void Clear()
    {
        m_bodyCount = 0;
        m_contactCount = 0;
        m_jointCount = 0;
    }

    /// The body's island index becomes its position here.
    void Add(b2Body* body);
    void Add(b2Contact* contact);
    void Add(b2Joint* joint);

    /// One step of the island; fills the profile's solve-init, solve-velocity and solve-position
    /// times.
    void Solve(b2Profile* profile, const b2TimeStep& step, const b2Vec2& gravity, bool allowSleep);
    /// The time-of-impact sub-step: only the two event bodies move in the position pass.
    void SolveTOI(const b2TimeStep& subStep, int32 toiIndexA, int32 toiIndexB);

    /// The solved positions and velocities go back into the bodies (static ones only when asked).
    void WriteBack(bool includeStatic);
    /// PostSolve of every contact with its solved impulses.
    void Report(const b2ContactSolver& solver);

    b2StackAllocator* m_allocator;
    b2ContactListener* m_listener;
    b2Body** m_bodies;
    b2Contact** m_contacts;
    b2Joint** m_joints;
    b2Position* m_positions;
    b2Velocity* m_velocities;
    int32 m_bodyCount;
    int32 m_jointCount;
    int32 m_contactCount;
    int32 m_bodyCapacity;
    int32 m_contactCapacity;
    int32 m_jointCapacity;
};
} // namespace physics2d
