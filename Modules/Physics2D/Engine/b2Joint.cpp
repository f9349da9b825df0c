/*
 * Creates and destroys joints through a table of function pairs indexed by type code, and holds
 * the behaviour the joint classes share. A definition's type picks the create function, which
 * checks the definition before taking memory; the joint keeps that type, and it later picks the
 * matching destroy function. The remaining helpers compute soft constraint rows, reject bad
 * definition values and print a joint as C++ source text.
 */
#include "Modules/Physics2D/Engine/b2Joint.h"

#include <new>

#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/Engine/b2BlockAllocator.h"
#include "Modules/Physics2D/Engine/b2DistanceJoint.h"
#include "Modules/Physics2D/Engine/b2FrictionJoint.h"
#include "Modules/Physics2D/Engine/b2GearJoint.h"
#include "Modules/Physics2D/Engine/b2MotorJoint.h"
#include "Modules/Physics2D/Engine/b2MouseJoint.h"
#include "Modules/Physics2D/Engine/b2PrismaticJoint.h"
#include "Modules/Physics2D/Engine/b2PulleyJoint.h"
#include "Modules/Physics2D/Engine/b2RevoluteJoint.h"
#include "Modules/Physics2D/Engine/b2RopeJoint.h"
#include "Modules/Physics2D/Engine/b2WeldJoint.h"
#include "Modules/Physics2D/Engine/b2WheelJoint.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace physics2d
{
namespace b2JointDetail
{
// Builds joint class T from its definition record in a block of T's size; null (with the
// class's logged reason) when the definition is refused.
template <typename T, typename Def>
b2Joint* CreateJoint(const b2JointDef* def, b2BlockAllocator* allocator)
{
    // The cast is unchecked: the type code alone vouches that the record really is a Def.
    const Def* typed = static_cast<const Def*>(def);
    // Checking before Allocate means a refused definition leaves no block to give back.
    if (!T::IsValidDef(*typed))
        return nullptr;
    void* memory = allocator->Allocate(static_cast<int32>(sizeof(T)));
    return new (memory) T(typed);
}

// T supplies the block size, which must equal the one CreateJoint asked for. The virtual
// destructor runs the derived class's clean-up first.
template <typename T>
void DestroyJoint(b2Joint* joint, b2BlockAllocator* allocator)
{
    joint->~b2Joint();
    allocator->Free(joint, static_cast<int32>(sizeof(T)));
}

// Takes both functions from the same T, which keeps the allocated and freed sizes equal.
template <typename T, typename Def>
constexpr b2JointRegistration Entry()
{
    return b2JointRegistration{&CreateJoint<T, Def>, &DestroyJoint<T>};
}

// The engine's joint classes by type code; tests may replace an entry for a while and put it
// back. Written on the main thread only.
b2JointRegistration& Registration(int32 type)
{
    // Entries stand in the order of b2JointType, with an empty pair for code 0, so e_distanceJoint
    // = 3 finds the fourth entry. The index is not checked here; callers ask IsKnownType first. As
    // a local static, the table is ready at its first use.
    static b2JointRegistration table[e_jointTypeCount] = {
        b2JointRegistration{nullptr, nullptr},
        Entry<b2RevoluteJoint, b2RevoluteJointDef>(),
        Entry<b2PrismaticJoint, b2PrismaticJointDef>(),
        Entry<b2DistanceJoint, b2DistanceJointDef>(),
        Entry<b2PulleyJoint, b2PulleyJointDef>(),
        Entry<b2MouseJoint, b2MouseJointDef>(),
        Entry<b2GearJoint, b2GearJointDef>(),
        Entry<b2WheelJoint, b2WheelJointDef>(),
        Entry<b2WeldJoint, b2WeldJointDef>(),
        Entry<b2FrictionJoint, b2FrictionJointDef>(),
        Entry<b2RopeJoint, b2RopeJointDef>(),
        Entry<b2MotorJoint, b2MotorJointDef>(),
    };
    return table[type];
}

bool IsKnownType(int32 type)
{
    // Both ends are excluded: 0 is the unknown type and e_jointTypeCount is one past the last
    // table entry.
    return type > e_unknownJoint && type < e_jointTypeCount;
}
} // namespace b2JointDetail

b2JointRegistration b2Joint::RegisterType(b2JointType type, CreateFunction create, DestroyFunction destroy)
{
    if (!b2JointDetail::IsKnownType(type))
    {
        ErrorString("b2Joint::RegisterType: unknown joint type");
        return b2JointRegistration{nullptr, nullptr};
    }
    // Copied before the overwrite, so the caller can restore the entry by registering the returned
    // pair. Registering null functions turns a type off: creation then logs an error and
    // destruction does nothing.
    b2JointRegistration previous = b2JointDetail::Registration(type);
    b2JointDetail::Registration(type) = {create, destroy};
    return previous;
}

b2Joint* b2Joint::CreateByType(const b2JointDef* def, b2BlockAllocator* allocator)
{
    // The tests rely on their order: the pointer is checked before def->type is read, and the
    // range before the table is indexed.
    if (def == nullptr || !b2JointDetail::IsKnownType(def->type) ||
        b2JointDetail::Registration(def->type).create == nullptr)
    {
        ErrorString("b2Joint::CreateByType: no joint class for this type");
        return nullptr;
    }
    // The result can still be null when the class refuses the definition.
    return b2JointDetail::Registration(def->type).create(def, allocator);
}

void b2Joint::DestroyByType(b2Joint* joint, b2BlockAllocator* allocator)
{
    if (joint == nullptr || !b2JointDetail::IsKnownType(joint->m_type))
        return;
    // Uses the pair registered now, not the one that built the joint, so a replaced entry should
    // be restored only after the joints made with it are gone.
    DestroyFunction destroy = b2JointDetail::Registration(joint->m_type).destroy;
    if (destroy != nullptr)
        destroy(joint, allocator);
}

// Copies the definition's fields and keeps no pointer to it. List links and edges start null and
// m_index at 0; linking the joint into the world and its bodies is left to the caller.
b2Joint::b2Joint(const b2JointDef* def)
    : m_type(def->type), m_prev(nullptr), m_next(nullptr), m_edgeA{nullptr, nullptr, nullptr, nullptr},
      m_edgeB{nullptr, nullptr, nullptr, nullptr}, m_bodyA(def->bodyA), m_bodyB(def->bodyB), m_index(0),
      m_islandFlag(false), m_collideConnected(def->collideConnected), m_userData(def->userData)
{
}

bool b2Joint::IsActive() const
{
    return m_bodyA->IsActive() && m_bodyB->IsActive();
}

void b2Joint::Dump()
{
    b2Log("// Dump is not supported for this joint type.\n");
}

// The index is the one the island assigned, so this must run after the body was added to the
// island being solved, and again for each solve.
b2JointBody b2Joint::CacheBody(const b2Body* body)
{
    return b2JointBody{body->m_islandIndex, body->m_sweep.localCenter, body->m_invMass, body->m_invI};
}

// Opens the dump; a class prints its own fields next and ends with DumpTail. Body numbers come
// from m_islandIndex, so they are right only while that field matches the dumped bodies array.
void b2Joint::DumpHead(const char* definitionName) const
{
    b2Log("  %s jd;\n", definitionName);
    b2Log("  jd.bodyA = bodies[%d];\n", m_bodyA->m_islandIndex);
    b2Log("  jd.bodyB = bodies[%d];\n", m_bodyB->m_islandIndex);
    b2Log("  jd.collideConnected = bool(%d);\n", static_cast<int>(m_collideConnected));
}

void b2Joint::DumpTail() const
{
    b2Log("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}

// Treats the row as a damped spring with stiffness k and damping d. For d = 2, k = 100 and h =
// 0.1, g is 0.1 * (2 + 10) = 1.2, so gamma is about 0.833 and bias about 8.33 * C.
void b2SoftRow(float frequencyHz, float dampingRatio, float m, float C, float h, float* gamma, float* bias)
{
    const float omega = b2_twoPi * frequencyHz;
    const float d = 2.0f * m * dampingRatio * omega;
    const float k = m * omega * omega;
    float g = h * (d + h * k);
    // A frequency of 0 makes k, d and g zero; gamma and bias then both come out 0 instead of
    // infinite or NaN.
    g = g != 0.0f ? 1.0f / g : 0.0f;
    *gamma = g;
    *bias = C * h * k * g;
}

void b2DumpVec(const char* name, const b2Vec2& v)
{
    // The conversion is %.15le, and the f after it is a literal suffix: 0.5 prints as
    // 5.000000000000000e-01f, a C++ float literal.
    b2Log("  jd.%s.Set(%.15lef, %.15lef);\n", name, static_cast<double>(v.x), static_cast<double>(v.y));
}

void b2DumpFloat(const char* name, float value)
{
    b2Log("  jd.%s = %.15lef;\n", name, static_cast<double>(value));
}

void b2DumpBool(const char* name, bool value)
{
    b2Log("  jd.%s = bool(%d);\n", name, static_cast<int>(value));
}

bool b2CheckJointFinite(const char* jointName, const char* field, float value)
{
    if (b2IsValid(value))
        return true;
    ErrorString(Format("%s: the definition's %s is not a finite number; no joint is made", jointName, field));
    return false;
}

bool b2CheckJointFinite(const char* jointName, const char* field, const b2Vec2& value)
{
    if (value.IsValid())
        return true;
    ErrorString(Format("%s: the definition's %s is not a finite vector; no joint is made", jointName, field));
    return false;
}

bool b2CheckJointNonNegative(const char* jointName, const char* field, float value)
{
    // Finiteness goes first: positive infinity would pass the sign test, and NaN would be reported
    // as negative. The inner check has already logged, so each failure gives one error.
    if (!b2CheckJointFinite(jointName, field, value))
        return false;
    if (value >= 0.0f)
        return true;
    ErrorString(Format("%s: the definition's %s is negative; no joint is made", jointName, field));
    return false;
}
} // namespace physics2d
