// Shared by the 2D world tests: small worlds and bodies built in code, a listener that records
// contact events, a soft distance joint for the island's joint paths, and a mass owner.
#pragma once

#include <string>
#include <vector>

#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/Engine/b2CircleShape.h"
#include "Modules/Physics2D/Engine/b2Contact.h"
#include "Modules/Physics2D/Engine/b2Joint.h"
#include "Modules/Physics2D/Engine/b2PolygonShape.h"
#include "Modules/Physics2D/Engine/b2World.h"

namespace physics2d_test
{
constexpr float kStepDt = 1.0f / 60.0f;

// The world owns the body. It has no fixture, and so no shape to collide with, until AddCircle or
// AddBox is called on it.
inline physics2d::b2Body* AddBody(physics2d::b2World* world, physics2d::b2BodyType type, physics2d::b2Vec2 position,
    bool awake = true)
{
    physics2d::b2BodyDef def;
    def.type = type;
    def.position = position;
    def.awake = awake;
    return world->CreateBody(&def);
}

inline physics2d::b2Fixture* AddCircle(physics2d::b2Body* body, float radius, float density = 1.0f,
    bool sensor = false, physics2d::b2Vec2 center = physics2d::b2Vec2(0.0f, 0.0f))
{
    // The shape may live on the stack because Box2D clones it into the fixture.
    physics2d::b2CircleShape circle;
    circle.m_radius = radius;
    circle.m_p = center;
    physics2d::b2FixtureDef def;
    def.shape = &circle;
    def.density = density;
    def.isSensor = sensor;
    return body->CreateFixture(&def);
}

// Takes half extents: 5 and 0.5 give the 10 x 1 ground box.
inline physics2d::b2Fixture* AddBox(physics2d::b2Body* body, float hx, float hy, float density = 1.0f,
    float friction = 0.2f)
{
    physics2d::b2PolygonShape box;
    box.SetAsBox(hx, hy);
    physics2d::b2FixtureDef def;
    def.shape = &box;
    def.density = density;
    def.friction = friction;
    return body->CreateFixture(&def);
}

/// A static 10 x 1 box whose top is at y = 0.5.
inline physics2d::b2Body* AddGround(physics2d::b2World* world)
{
    physics2d::b2Body* ground = AddBody(world, physics2d::b2_staticBody, physics2d::b2Vec2(0.0f, 0.0f));
    AddBox(ground, 5.0f, 0.5f);
    return ground;
}

/// Records contact events as letters: B begin, E end, P pre-solve, S post-solve; and the last
/// post-solve impulse.
class RecordingListener : public physics2d::b2ContactListener
{
public:
    void BeginContact(physics2d::b2Contact* contact) override { Record('B', contact); }
    void EndContact(physics2d::b2Contact* contact) override { Record('E', contact); }
    void PreSolve(physics2d::b2Contact* contact, const physics2d::b2Manifold*) override { Record('P', contact); }
    void PostSolve(physics2d::b2Contact* contact, const physics2d::b2ContactImpulse* impulse) override
    {
        Record('S', contact);
        // Copied by value because the engine's impulse record is only good for the length of the
        // callback.
        lastImpulse = *impulse;
    }
    /// The events with consecutive repeats of a letter folded into one.
    std::string Folded() const
    {
        // For example, BPPSSE becomes BPSE, while PSPS stays as it is, because only neighbouring
        // repeats are folded.
        std::string out;
        for (char c : events)
            if (out.empty() || out.back() != c)
                out.push_back(c);
        return out;
    }

    std::string events;
    physics2d::b2ContactImpulse lastImpulse{};
    // Borrowed from the engine, which can free the contact after the event; compare the pointer
    // later on, but don't follow it.
    physics2d::b2Contact* lastContact = nullptr;

private:
    void Record(char c, physics2d::b2Contact* contact)
    {
        events.push_back(c);
        lastContact = contact;
    }
};

/// A soft distance constraint between the two body origins, for the island's joint paths.
struct TestDistanceJointDef : physics2d::b2JointDef
{
    // The type code leads the engine to the functions that TestJointRegistration installs, so such
    // a joint can only be created while a registration lives.
    TestDistanceJointDef() { type = physics2d::e_distanceJoint; }
    float length = 1.0f;
};

class TestDistanceJoint : public physics2d::b2Joint
{
public:
    explicit TestDistanceJoint(const TestDistanceJointDef* def) : b2Joint(def), m_length(def->length) {}

    // Places the joint in the world's block allocator. Destroy must give back the same size,
    // because the allocator finds the free list by size. The cast relies on the definition being a
    // TestDistanceJointDef, which the type code stands for.
    static physics2d::b2Joint* Create(const physics2d::b2JointDef* def, physics2d::b2BlockAllocator* allocator)
    {
        void* memory = allocator->Allocate(static_cast<int>(sizeof(TestDistanceJoint)));
        return new (memory) TestDistanceJoint(static_cast<const TestDistanceJointDef*>(def));
    }
    static void Destroy(physics2d::b2Joint* joint, physics2d::b2BlockAllocator* allocator)
    {
        // The memory belongs to the allocator, so the destructor is run by hand and no delete
        // follows.
        joint->~b2Joint();
        allocator->Free(joint, static_cast<int>(sizeof(TestDistanceJoint)));
    }

    physics2d::b2Vec2 WorldAnchorA() const override { return m_bodyA->GetPosition(); }
    physics2d::b2Vec2 WorldAnchorB() const override { return m_bodyB->GetPosition(); }
    // An impulse over one step turned into a force: 0.5 at 60 steps per second is a force of 30
    // along the axis.
    physics2d::b2Vec2 ReactionForce(float inv_dt) const override { return (inv_dt * m_impulse) * m_u; }
    float ReactionTorque(float) const override { return 0.0f; }

    // Runs ahead of the velocity iterations and works out what they reuse: indices, arms, axis,
    // softness, bias and effective mass.
    void PrepareVelocityConstraints(const physics2d::b2SolverData& data) override
    {
        using namespace physics2d;
        // Island indices belong to the current solve, so they are read afresh each time.
        m_indexA = m_bodyA->m_islandIndex;
        m_indexB = m_bodyB->m_islandIndex;
        b2Rot qA(data.positions[m_indexA].a), qB(data.positions[m_indexB].a);
        // Solver positions are centres of mass while the joint holds the body origins, so each arm
        // is the rotated way from the centre back to the origin.
        m_rA = b2Mul(qA, -m_bodyA->GetLocalCenter());
        m_rB = b2Mul(qB, -m_bodyB->GetLocalCenter());
        // Points from A's origin to B's. Normalize turns it into a unit vector and returns the
        // length it had.
        m_u = data.positions[m_indexB].c + m_rB - data.positions[m_indexA].c - m_rA;
        float length = m_u.Normalize();
        float crA = b2Cross(m_rA, m_u), crB = b2Cross(m_rB, m_u);
        float invMass = m_bodyA->m_invMass + m_bodyA->m_invI * crA * crA + m_bodyB->m_invMass +
                        m_bodyB->m_invI * crB * crB;
        // The sum is zero when neither body can be moved, so the division is guarded.
        float mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
        // Soft: 4 Hz, damping ratio 0.5.
        float omega = b2_twoPi * 4.0f;
        float h = data.step.dt;
        // Two unit masses without rotation give mass 0.5. At 60 steps per second the bracket is
        // about 17.83, the product 0.297 and the final gamma 3.365. A joint stretched by 0.1 then
        // gets a bias of about 1.77.
        m_gamma = h * (2.0f * mass * 0.5f * omega + h * mass * omega * omega);
        m_gamma = m_gamma != 0.0f ? 1.0f / m_gamma : 0.0f;
        m_bias = (length - m_length) * h * mass * omega * omega * m_gamma;
        // The softness goes into the inverse mass before it is inverted: in the same example 2 +
        // 3.365 gives a mass of about 0.186 instead of 0.5, so the joint yields.
        invMass += m_gamma;
        m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
        // Starts from the last step's impulse, scaled by the change in step length: a step half as
        // long begins with half the impulse. Without warm starting the sum starts at zero.
        m_impulse = data.step.warmStarting ? m_impulse * data.step.dtRatio : 0.0f;
        // The starting impulse must reach the velocities too, or they would not match the sum that
        // the iterations build on.
        Apply(data, m_impulse);
    }
    void ApplyVelocityConstraints(const physics2d::b2SolverData& data) override
    {
        using namespace physics2d;
        const b2Velocity& a = data.velocities[m_indexA];
        const b2Velocity& b = data.velocities[m_indexB];
        b2Vec2 vpA = a.v + b2Cross(a.w, m_rA), vpB = b.v + b2Cross(b.w, m_rB);
        // The axis points from A to B, so bodies moving apart give a negative impulse, which Apply
        // turns into a pull together. The gamma term uses the impulse summed so far, so the sum
        // has to be updated after this line.
        float impulse = -m_mass * (b2Dot(m_u, vpB - vpA) + m_bias + m_gamma * m_impulse);
        m_impulse += impulse;
        Apply(data, impulse);
    }
    // There is nothing to correct here: the length error is already fed into the velocities
    // through the bias.
    bool CorrectPositions(const physics2d::b2SolverData&) override { return true; }

private:
    // Pushes the two bodies equally in opposite directions, each at its own arm, so total momentum
    // is kept between two dynamic bodies.
    void Apply(const physics2d::b2SolverData& data, float impulse)
    {
        using namespace physics2d;
        b2Vec2 P = impulse * m_u;
        data.velocities[m_indexA].v -= m_bodyA->m_invMass * P;
        data.velocities[m_indexA].w -= m_bodyA->m_invI * b2Cross(m_rA, P);
        data.velocities[m_indexB].v += m_bodyB->m_invMass * P;
        data.velocities[m_indexB].w += m_bodyB->m_invI * b2Cross(m_rB, P);
    }

    float m_length;
    float m_impulse = 0.0f, m_mass = 0.0f, m_gamma = 0.0f, m_bias = 0.0f;
    int m_indexA = 0, m_indexB = 0;
    physics2d::b2Vec2 m_u{0.0f, 0.0f}, m_rA{0.0f, 0.0f}, m_rB{0.0f, 0.0f};
};

/// Installs the test joint for the distance type code while it lives, then restores what was
/// registered before.
class TestJointRegistration
{
public:
    // RegisterType hands back what was installed before, and the destructor puts that back.
    // Destroy the joints made under this registration while it still lives, since the destroy
    // function is exchanged along with the create function.
    TestJointRegistration()
        : m_previous(physics2d::b2Joint::RegisterType(
              physics2d::e_distanceJoint, &TestDistanceJoint::Create, &TestDistanceJoint::Destroy))
    {
    }
    ~TestJointRegistration()
    {
        physics2d::b2Joint::RegisterType(physics2d::e_distanceJoint, m_previous.create, m_previous.destroy);
    }

private:
    physics2d::b2JointRegistration m_previous;
};

/// A component's mass settings.
class TestMassOwner : public physics2d::b2BodyMassOwner
{
public:
    bool GetUseAutoMass() const override { return useAutoMass; }
    float GetMass() const override { return mass; }
    // Writes the field that GetMass reads, so a mass worked out by the body shows up in the owner.
    void SetMass(float value) override { mass = value; }
    // The output is written in either case; the return value tells the caller whether to use it.
    // GetCustomInertia works the same way.
    bool GetCustomCenterOfMass(physics2d::b2Vec2* center) const override
    {
        *center = customCenter;
        return hasCustomCenter;
    }
    bool GetCustomInertia(float* inertia) const override
    {
        *inertia = customInertia;
        return hasCustomInertia;
    }
    void UpdateConstraints() override { ++constraintUpdates; }

    bool useAutoMass = true;
    float mass = 1.0f;
    bool hasCustomCenter = false;
    physics2d::b2Vec2 customCenter{0.0f, 0.0f};
    bool hasCustomInertia = false;
    float customInertia = 0.0f;
    int constraintUpdates = 0;
};
} // namespace physics2d_test
