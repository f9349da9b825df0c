/*
 * Solves one island by copying body state into flat position and velocity arrays, letting the
 * contact solver and the joints iterate on those arrays, and copying the results back into the
 * bodies. Both arrays are indexed by island index, which adding a body assigns, so bodies,
 * contacts and joints must be added before a solve starts. A full step applies forces, joints and
 * sleeping; the time-of-impact sub-step works on contacts alone. The arrays are held from
 * constructor to destructor, and the contact solver is handed the same allocator in between.
 */
#include "Modules/Physics2D/Engine/b2Island.h"

#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/Engine/b2Contact.h"
#include "Modules/Physics2D/Engine/b2ContactSolver.h"
#include "Modules/Physics2D/Engine/b2StackAllocator.h"
#include "Modules/Physics2D/Engine/b2Timer.h"
#include "Modules/Physics2D/Engine/b2WorldCallbacks.h"

namespace physics2d
{
namespace b2IslandDetail
{
// Hands out raw memory: no constructor runs, so an element holds no meaningful value until Add or
// a solve writes it. The byte size is computed in int32.
template <typename T>
T* TakeArray(b2StackAllocator* allocator, int32 count)
{
    return static_cast<T*>(allocator->Allocate(count * static_cast<int32>(sizeof(T))));
}

// Moves the island positions by the velocities, slowing a body that would pass the per-step
// translation or rotation limit to exactly that limit.
void IntegratePositions(b2Position* positions, b2Velocity* velocities, int32 count, float h)
{
    for (int32 i = 0; i < count; ++i)
    {
        b2Vec2 c = positions[i].c;
        float a = positions[i].a;
        b2Vec2 v = velocities[i].v;
        float w = velocities[i].w;

        b2Vec2 translation = h * v;
        // Comparing squares avoids a square root for bodies under the limit. Above it, v is scaled
        // by limit / length: with a limit of 2 and a translation of length 8, v shrinks to a
        // quarter and h * v has length 2. The length cannot be zero in this branch.
        if (b2Dot(translation, translation) > b2_maxTranslationSquared)
            v *= b2_maxTranslation / translation.Length();
        float rotation = h * w;
        if (rotation * rotation > b2_maxRotationSquared)
            w *= b2_maxRotation / b2Abs(rotation);

        c += h * v;
        a += h * w;
        positions[i].c = c;
        positions[i].a = a;
        // The slowed velocities are stored too, so a clamped body leaves the step with the reduced
        // speed and not just a shorter move.
        velocities[i].v = v;
        velocities[i].w = w;
    }
}
} // namespace b2IslandDetail

b2Island::b2Island(int32 bodyCapacity, int32 contactCapacity, int32 jointCapacity, b2StackAllocator* allocator,
    b2ContactListener* listener)
    : m_allocator(allocator), m_listener(listener), m_bodyCount(0), m_jointCount(0), m_contactCount(0),
      m_bodyCapacity(bodyCapacity), m_contactCapacity(contactCapacity), m_jointCapacity(jointCapacity)
{
    // The capacities are final: these arrays do not grow, and the Add methods only assert against
    // them.
    m_bodies = b2IslandDetail::TakeArray<b2Body*>(allocator, bodyCapacity);
    m_contacts = b2IslandDetail::TakeArray<b2Contact*>(allocator, contactCapacity);
    m_joints = b2IslandDetail::TakeArray<b2Joint*>(allocator, jointCapacity);
    m_velocities = b2IslandDetail::TakeArray<b2Velocity>(allocator, bodyCapacity);
    m_positions = b2IslandDetail::TakeArray<b2Position>(allocator, bodyCapacity);
}

b2Island::~b2Island()
{
    // Blocks go back in the exact reverse of the constructor's order, as a stack allocator needs.
    // A new array must be added to both lists with that mirror kept.
    m_allocator->Free(m_positions);
    m_allocator->Free(m_velocities);
    m_allocator->Free(m_joints);
    m_allocator->Free(m_contacts);
    m_allocator->Free(m_bodies);
}

void b2Island::Add(b2Body* body)
{
    b2Assert(m_bodyCount < m_bodyCapacity);
    // The index is the body's slot in m_positions and m_velocities, 0 for the first body added.
    // Adding the body to another island overwrites it, so it holds only for the island that added
    // the body last.
    body->m_islandIndex = m_bodyCount;
    m_bodies[m_bodyCount++] = body;
}

void b2Island::Add(b2Contact* contact)
{
    b2Assert(m_contactCount < m_contactCapacity);
    m_contacts[m_contactCount++] = contact;
}

void b2Island::Add(b2Joint* joint)
{
    b2Assert(m_jointCount < m_jointCapacity);
    m_joints[m_jointCount++] = joint;
}

// The order of the passes matters: velocities are integrated and solved first, positions then move
// by the solved velocities, and the position pass removes the error that remains. Sleeping is
// judged last, on the velocities written back.
void b2Island::Solve(b2Profile* profile, const b2TimeStep& step, const b2Vec2& gravity, bool allowSleep)
{
    b2Timer timer;
    float h = step.dt;

    for (int32 i = 0; i < m_bodyCount; ++i)
    {
        b2Body* body = m_bodies[i];
        b2Vec2 c = body->m_sweep.c;
        float a = body->m_sweep.a;
        b2Vec2 v = body->m_linearVelocity;
        float w = body->m_angularVelocity;

        // The start pose is kept before WriteBack replaces c and a, so that the sweep spans this
        // whole step.
        body->m_sweep.c0 = body->m_sweep.c;
        body->m_sweep.a0 = body->m_sweep.a;

        // Gravity, forces and damping act on dynamic bodies only; other types enter the solver
        // with their velocity unchanged.
        if (body->m_type == b2_dynamicBody)
        {
            v += h * (body->m_gravityScale * gravity + body->m_invMass * body->m_force);
            w += h * body->m_invI * body->m_torque;
            // Dividing by 1 + h * damping keeps the factor between 0 and 1 for non-negative
            // damping, however large. With h = 0.1 and damping 5 it is 1 / 1.5, about 0.67; with
            // damping 20 it is 1 / 3, where 1 - h * damping would be -1 and reverse the motion.
            v *= 1.0f / (1.0f + h * body->m_linearDamping);
            w *= 1.0f / (1.0f + h * body->m_angularDamping);
        }

        m_positions[i].c = c;
        m_positions[i].a = a;
        m_velocities[i].v = v;
        m_velocities[i].w = w;
    }

    // Restarting here leaves the loading loop above out of solveInit.
    timer.Reset();

    b2SolverData solverData;
    solverData.step = step;
    solverData.positions = m_positions;
    solverData.velocities = m_velocities;

    b2ContactSolverDef contactSolverDef;
    contactSolverDef.step = step;
    contactSolverDef.contacts = m_contacts;
    contactSolverDef.count = m_contactCount;
    contactSolverDef.positions = m_positions;
    contactSolverDef.velocities = m_velocities;
    contactSolverDef.allocator = m_allocator;

    b2ContactSolver contactSolver(&contactSolverDef);
    contactSolver.InitializeVelocityConstraints();
    // The contact impulses change m_velocities, so this must follow the loading loop. Joints get
    // the same warm-starting flag through solverData.step.
    if (step.warmStarting)
        contactSolver.WarmStart();
    for (int32 i = 0; i < m_jointCount; ++i)
        m_joints[i]->PrepareVelocityConstraints(solverData);
    profile->solveInit = timer.GetMilliseconds();

    timer.Reset();
    for (int32 iteration = 0; iteration < step.velocityIterations; ++iteration)
    {
        // Joints go first and contacts last in each iteration: the constraint solved last is met
        // best, so non-penetration wins when the two conflict.
        for (int32 j = 0; j < m_jointCount; ++j)
            m_joints[j]->ApplyVelocityConstraints(solverData);
        contactSolver.SolveVelocityConstraints();
    }
    // Impulses are stored once the velocity iterations are done, so that the next step can warm
    // start from the final values.
    contactSolver.StoreImpulses();
    profile->solveVelocity = timer.GetMilliseconds();

    b2IslandDetail::IntegratePositions(m_positions, m_velocities, m_bodyCount, h);

    timer.Reset();
    bool positionSolved = false;
    for (int32 iteration = 0; iteration < step.positionIterations; ++iteration)
    {
        bool contactsOkay = contactSolver.SolvePositionConstraints();
        bool jointsOkay = true;
        for (int32 j = 0; j < m_jointCount; ++j)
        {
            // The call is made before the flags are combined. Written as jointsOkay &&
            // CorrectPositions(...), it would be skipped for the joints after the first one out of
            // tolerance.
            bool jointOkay = m_joints[j]->CorrectPositions(solverData);
            jointsOkay = jointsOkay && jointOkay;
        }
        // One pass with contacts and joints both within tolerance ends the loop. If the iterations
        // run out first, positionSolved stays false and the island cannot fall asleep this step.
        if (contactsOkay && jointsOkay)
        {
            positionSolved = true;
            break;
        }
    }

    WriteBack(false);
    profile->solvePosition = timer.GetMilliseconds();

    // Comes after WriteBack, so a listener that looks at the bodies finds the solved state.
    Report(contactSolver);

    if (allowSleep)
    {
        // Starts above any real sleep time, so the first body examined sets the minimum.
        float minSleepTime = 3.402823466e+38f;
        const float linTolSqr = b2_linearSleepTolerance * b2_linearSleepTolerance;
        const float angTolSqr = b2_angularSleepTolerance * b2_angularSleepTolerance;

        for (int32 i = 0; i < m_bodyCount; ++i)
        {
            b2Body* body = m_bodies[i];
            if (body->m_type == b2_staticBody)
                continue;
            // One body that is too fast, or has automatic sleep turned off, brings the minimum to
            // 0 and keeps the whole island awake. Otherwise the least rested body decides: sleep
            // times of 0.7 and 0.2 give 0.2.
            if ((body->m_flags & b2Body::e_autoSleepFlag) == 0 ||
                body->m_angularVelocity * body->m_angularVelocity > angTolSqr ||
                b2Dot(body->m_linearVelocity, body->m_linearVelocity) > linTolSqr)
            {
                body->m_sleepTime = 0.0f;
                minSleepTime = 0.0f;
            }
            else
            {
                body->m_sleepTime += h;
                minSleepTime = b2Min(minSleepTime, body->m_sleepTime);
            }
        }

        // Bodies are put to sleep together or not at all, so no sleeping body is left touching a
        // moving one within the island.
        if (minSleepTime >= b2_timeToSleep && positionSolved)
        {
            for (int32 i = 0; i < m_bodyCount; ++i)
                m_bodies[i]->SetAwake(false);
        }
    }
}

// Both indices are island indices, valid only after the two event bodies were added, and are not
// checked here. No forces are applied, no joints are visited and no sleep times change.
void b2Island::SolveTOI(const b2TimeStep& subStep, int32 toiIndexA, int32 toiIndexB)
{
    for (int32 i = 0; i < m_bodyCount; ++i)
    {
        const b2Body* body = m_bodies[i];
        m_positions[i].c = body->m_sweep.c;
        m_positions[i].a = body->m_sweep.a;
        m_velocities[i].v = body->m_linearVelocity;
        m_velocities[i].w = body->m_angularVelocity;
    }

    b2ContactSolverDef contactSolverDef;
    contactSolverDef.contacts = m_contacts;
    contactSolverDef.count = m_contactCount;
    contactSolverDef.allocator = m_allocator;
    contactSolverDef.step = subStep;
    contactSolverDef.positions = m_positions;
    contactSolverDef.velocities = m_velocities;
    b2ContactSolver contactSolver(&contactSolverDef);

    // Stops at the first pass that reports success; otherwise the event bodies keep whatever
    // correction the iterations reached.
    for (int32 i = 0; i < subStep.positionIterations; ++i)
    {
        if (contactSolver.SolveTOIPositionConstraints(toiIndexA, toiIndexB))
            break;
    }

    // The event bodies start the rest of the step from the solved, safe positions.
    m_bodies[toiIndexA]->m_sweep.c0 = m_positions[toiIndexA].c;
    m_bodies[toiIndexA]->m_sweep.a0 = m_positions[toiIndexA].a;
    m_bodies[toiIndexB]->m_sweep.c0 = m_positions[toiIndexB].c;
    m_bodies[toiIndexB]->m_sweep.a0 = m_positions[toiIndexB].a;

    // The impulses of a sub-step are not stored back: they can be large and would spoil warm
    // starting.
    contactSolver.InitializeVelocityConstraints();
    for (int32 i = 0; i < subStep.velocityIterations; ++i)
        contactSolver.SolveVelocityConstraints();

    b2IslandDetail::IntegratePositions(m_positions, m_velocities, m_bodyCount, subStep.dt);

    // Sets c and a to the end of the sub-step, after c0 and a0 of the event bodies took the
    // corrected poses above. Unlike in Solve, static bodies are written as well.
    WriteBack(true);
    Report(contactSolver);
}

void b2Island::WriteBack(bool includeStatic)
{
    for (int32 i = 0; i < m_bodyCount; ++i)
    {
        b2Body* body = m_bodies[i];
        if (!includeStatic && body->m_type == b2_staticBody)
            continue;
        body->m_sweep.c = m_positions[i].c;
        body->m_sweep.a = m_positions[i].a;
        body->m_linearVelocity = m_velocities[i].v;
        body->m_angularVelocity = m_velocities[i].w;
        // Must follow the sweep update, so that the transform is brought in line with the new
        // centre and angle.
        body->SynchronizeTransform();
    }
}

void b2Island::Report(const b2ContactSolver& solver)
{
    if (m_listener == nullptr)
        return;
    for (int32 i = 0; i < m_contactCount; ++i)
    {
        // Constraint i belongs to contact i, because the solver was built from m_contacts in this
        // order. The array must not be reordered between building the solver and this call.
        const b2ContactVelocityConstraint* vc = solver.m_velocityConstraints + i;
        b2ContactImpulse impulse;
        impulse.count = vc->pointCount;
        for (int32 j = 0; j < b2_maxManifoldPoints; ++j)
        {
            // Slots past pointCount are zeroed, since impulse starts uninitialised: a contact with
            // one point reports it in slot 0 and zeros after it.
            bool used = j < vc->pointCount;
            impulse.normalImpulses[j] = used ? vc->points[j].normalImpulse : 0.0f;
            impulse.tangentImpulses[j] = used ? vc->points[j].tangentImpulse : 0.0f;
        }
        // The impulse record is a local reused by name for each contact, so a listener must copy
        // what it wants to keep.
        m_listener->PostSolve(m_contacts[i], &impulse);
    }
}
} // namespace physics2d
