// Joint base of the 2D rigid-body engine: the common record of every joint, its definition head,
// the solver data handed to joints, creation and destruction by type code through a registry
// that starts with the engine's eleven joint classes, and the helpers the joint classes share
// (soft rows, the body cache of a step, definition checks, the text dump). Used by the world's
// thread only.
#pragma once

#include "Modules/Physics2D/Engine/b2Math.h"

namespace physics2d
{
class b2Body;
class b2Joint;
class b2BlockAllocator;
struct b2JointDef;

enum b2JointType : int32
{
    e_unknownJoint = 0,
    e_revoluteJoint = 1,
    e_prismaticJoint = 2,
    e_distanceJoint = 3,
    e_pulleyJoint = 4,
    e_mouseJoint = 5,
    e_gearJoint = 6,
    e_wheelJoint = 7,
    e_weldJoint = 8,
    e_frictionJoint = 9,
    e_ropeJoint = 10,
    e_motorJoint = 11,
    e_jointTypeCount = 12,
};

/// One island body's centre and angle, as the solvers work on them.
struct b2Position
{
    b2Vec2 c;
    float a;
};

/// One island body's linear and angular velocity.
struct b2Velocity
{
    b2Vec2 v;
    float w;
};

/// What the island hands to the joints each step; both arrays are indexed by island index.
struct b2SolverData
{
    b2TimeStep step;
    b2Position* positions;
    b2Velocity* velocities;
};

/// A link of a body's joint list: the other body and the joint.
struct b2JointEdge
{
    b2Body* other;
    b2Joint* joint;
    b2JointEdge* prev;
    b2JointEdge* next;
};

/// The functions that build and free one joint class.
struct b2JointRegistration
{
    b2Joint* (*create)(const b2JointDef* def, b2BlockAllocator* allocator);
    void (*destroy)(b2Joint* joint, b2BlockAllocator* allocator);
};

/// The start of every joint definition; each joint class's definition derives from it.
struct b2JointDef
{
    b2JointType type = e_unknownJoint;
    void* userData = nullptr;
    b2Body* bodyA = nullptr;
    b2Body* bodyB = nullptr;
    bool collideConnected = false;
};

/// What a joint caches of one body at the start of a step.
struct b2JointBody
{
    int32 index;
    b2Vec2 localCenter;
    float invMass;
    float invI;
};

class b2Joint
{
public:
    /// Builds one joint class from its definition in a block of the allocator.
    using CreateFunction = b2Joint* (*)(const b2JointDef* def, b2BlockAllocator* allocator);
    /// Runs the destructor and returns the block.
    using DestroyFunction = void (*)(b2Joint* joint, b2BlockAllocator* allocator);

    /// Registers the class of a type code (1 to 11) on the main thread, normally once per class
    /// at start-up; returns the registration it replaces (null functions for none).
    static b2JointRegistration RegisterType(b2JointType type, CreateFunction create, DestroyFunction destroy);
    /// Null with a logged error for a type outside 1 to 11 or one with no registered class.
    static b2Joint* CreateByType(const b2JointDef* def, b2BlockAllocator* allocator);
    /// Frees nothing for a type outside 1 to 11 or one with no registered class.
    static void DestroyByType(b2Joint* joint, b2BlockAllocator* allocator);

    b2JointType GetType() const { return m_type; }
    b2Body* GetBodyA() const { return m_bodyA; }
    b2Body* GetBodyB() const { return m_bodyB; }
    b2Joint* GetNext() const { return m_next; }
    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }
    bool GetCollideConnected() const { return m_collideConnected; }
    /// True when both bodies are active.
    bool IsActive() const;

    /// World positions of the two anchors.
    virtual b2Vec2 WorldAnchorA() const = 0;
    virtual b2Vec2 WorldAnchorB() const = 0;
    /// The force and torque on body B: accumulated impulses times the inverse step.
    virtual b2Vec2 ReactionForce(float inv_dt) const = 0;
    virtual float ReactionTorque(float inv_dt) const = 0;
    /// Prints the joint's definition to standard output.
    virtual void Dump();
    /// Subtracts the new origin from the joint's world-space data.
    virtual void MoveOrigin(const b2Vec2& newOrigin) { (void)newOrigin; }
    virtual ~b2Joint() {}
    /// Per-step set-up and warm start.
    virtual void PrepareVelocityConstraints(const b2SolverData& data) = 0;
    /// One velocity iteration.
    virtual void ApplyVelocityConstraints(const b2SolverData& data) = 0;
    /// One position iteration; true when the joint's errors are within tolerance.
    virtual bool CorrectPositions(const b2SolverData& data) = 0;

    b2JointType m_type;
    b2Joint* m_prev;
    b2Joint* m_next;
    b2JointEdge m_edgeA;
    b2JointEdge m_edgeB;
    b2Body* m_bodyA;
    b2Body* m_bodyB;
    int32 m_index;
    bool m_islandFlag;
    bool m_collideConnected;
    void* m_userData;

protected:
    explicit b2Joint(const b2JointDef* def);
    b2Joint(const b2Joint&) = delete;
    b2Joint& operator=(const b2Joint&) = delete;

    /// The island index, local centre, inverse mass and inverse inertia of a body.
    static b2JointBody CacheBody(const b2Body* body);
    /// Prints the definition's declaration and head lines of the dump.
    void DumpHead(const char* definitionName) const;
    /// Prints the closing creation line of the dump.
    void DumpTail() const;
};

/// A soft constraint row of frequency hz and damping ratio over effective mass m and step h with
/// position error C: writes gamma (already inverted when nonzero) and the velocity bias.
void b2SoftRow(float frequencyHz, float dampingRatio, float m, float C, float h, float* gamma, float* bias);

/// One line of a joint dump for a vector, float or bool field.
void b2DumpVec(const char* name, const b2Vec2& v);
void b2DumpFloat(const char* name, float value);
void b2DumpBool(const char* name, bool value);

/// Definition checks shared by the joint classes: each logs one error naming the joint class and
/// the field, and answers false, so that a joint is never made from values that would poison an
/// island with NaN.
bool b2CheckJointFinite(const char* jointName, const char* field, float value);
bool b2CheckJointFinite(const char* jointName, const char* field, const b2Vec2& value);
bool b2CheckJointNonNegative(const char* jointName, const char* field, float value);
} // namespace physics2d
