#include "Modules/Physics2D/Engine/b2Joint.h"

#include "Modules/Physics2D/Engine/b2Body.h"
#include "Runtime/Logging/LogAssert.h"

namespace physics2d
{
namespace b2JointDetail
{
// Filled by the joint classes' start-up registration on the main thread, read by the world.
b2JointRegistration& Registration(int32 type)
{
    static b2JointRegistration table[e_jointTypeCount] = {};
    return table[type];
}

bool IsKnownType(int32 type)
{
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
    b2JointRegistration previous = b2JointDetail::Registration(type);
    b2JointDetail::Registration(type) = {create, destroy};
    return previous;
}

b2Joint* b2Joint::CreateByType(const b2JointDef* def, b2BlockAllocator* allocator)
{
    if (def == nullptr || !b2JointDetail::IsKnownType(def->type) ||
        b2JointDetail::Registration(def->type).create == nullptr)
    {
        ErrorString("b2Joint::CreateByType: no joint class for this type");
        return nullptr;
    }
    return b2JointDetail::Registration(def->type).create(def, allocator);
}

void b2Joint::DestroyByType(b2Joint* joint, b2BlockAllocator* allocator)
{
    if (joint == nullptr || !b2JointDetail::IsKnownType(joint->m_type))
        return;
    DestroyFunction destroy = b2JointDetail::Registration(joint->m_type).destroy;
    if (destroy != nullptr)
        destroy(joint, allocator);
}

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
} // namespace physics2d
