/*
 * Builds the managed object for a collision message by writing into its memory field by field.
 * MakeManagedCollision takes the managed class, asks CollisionFieldsOf for the field offsets,
 * which are kept in one global cache for the last class seen, then makes the object, the wrappers
 * and the contact array and copies them in. A missing class or an incomplete set of fields gives
 * null before any managed object is made.
 */
#include "Modules/Physics/ManagedCollision.h"

#include <cstring>
#include <vector>

#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsBody.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsScriptingClasses.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
// The managed class's instance fields in declaration order: impulse, relative velocity, body,
// collider, contacts. Looked up once per class (the class cache may be rebuilt).
constexpr size_t kCollisionFieldCount = 5;
// Offsets count from the start of the object, as MakeManagedCollision adds them to its address.
// They are usable only when complete is true.
struct CollisionFieldOffsets
{
    ScriptingClassPtr klass = nullptr;
    bool complete = false;
    uint32_t offsets[kCollisionFieldCount] = {};
};
CollisionFieldOffsets g_CollisionFields;

// The class pointer is the cache's key, so a different class leads to a fresh lookup. The key is
// stored before the fields are counted: a class that falls short is remembered as incomplete, and
// its error is printed once instead of at each collision.
const CollisionFieldOffsets& CollisionFieldsOf(ScriptingClassPtr klass)
{
    if (g_CollisionFields.klass == klass)
        return g_CollisionFields;
    g_CollisionFields = CollisionFieldOffsets();
    g_CollisionFields.klass = klass;
    std::vector<ScriptingFieldPtr> fields;
    Scripting::CollectFields(klass, fields);
    size_t count = 0;
    for (ScriptingFieldPtr field : fields)
    {
        if ((Scripting::GetFieldFlags(field) & 0x10u) != 0)
            continue; // static fields hold no instance value
        const uint32_t offset = Scripting::GetFieldOffset(field);
        // Fields past the fifth are passed over, so a class with more fields after these five
        // still counts as complete.
        if (offset == 0xFFFFFFFFu || count == kCollisionFieldCount)
            continue;
        g_CollisionFields.offsets[count++] = offset;
    }
    g_CollisionFields.complete = count == kCollisionFieldCount;
    if (!g_CollisionFields.complete)
        ErrorString("The managed Collision class does not have the impulse, relative velocity, rigid body, collider and contacts fields.");
    return g_CollisionFields;
}

ScriptingObjectPtr WrapperOf(Object* object)
{
    return object != nullptr ? Scripting::GetOrCreateWrapperForObject(object) : nullptr;
}

int32_t InstanceIDOf(Collider* collider)
{
    return collider != nullptr ? collider->GetInstanceID() : 0;
}
} // namespace

ScriptingObjectPtr MakeManagedCollision(const CollisionRecord& record, const CollisionContact* contacts)
{
    const PhysicsScriptingClasses& classes = PhysicsScriptingClasses::Get();
    if (classes.collision == nullptr)
        return nullptr;
    const CollisionFieldOffsets& fields = CollisionFieldsOf(classes.collision);
    if (!fields.complete)
        return nullptr;
    ScriptingObjectPtr object = Scripting::NewObject(classes.collision);
    if (object == nullptr)
        return nullptr;

    // Told to side 1 (flipped) the other side is side 0; told to side 0 it is side 1.
    const bool flipped = record.flipped;
    const int other = flipped ? 0 : 1;
    // The record's value suits side 1 as it stands, and side 0 gets the negative: a stored (0, 0,
    // 3) is told to side 0 as (0, 0, -3).
    const Vector3f relativeVelocity = flipped ? record.relativeVelocity : -record.relativeVelocity;
    IPhysicsBody* otherBody = record.bodies[other];
    ScriptingObjectPtr body = WrapperOf(otherBody != nullptr ? &otherBody->GetBodyComponent() : nullptr);
    ScriptingObjectPtr collider = WrapperOf(record.colliders[other]);

    ScriptingArrayPtr points = nullptr;
    if (classes.contactPoint != nullptr)
    {
        // Without contacts the managed array has length 0 and is not null.
        const size_t count = contacts != nullptr ? record.contactCount : 0;
        points = Scripting::NewArray(classes.contactPoint, sizeof(ManagedContactPoint), count);
        for (size_t i = 0; points != nullptr && i < count; ++i)
        {
            const CollisionContact& contact = contacts[i];
            ManagedContactPoint point;
            point.point = contact.point;
            // The normal turns and the two colliders swap together, so that "this" is the told
            // side in both cases. The separation has no direction and is copied unchanged.
            point.normal = flipped ? -contact.normal : contact.normal;
            point.thisColliderInstanceID = InstanceIDOf(flipped ? contact.otherCollider : contact.thisCollider);
            point.otherColliderInstanceID = InstanceIDOf(flipped ? contact.thisCollider : contact.otherCollider);
            point.separation = contact.separation;
            std::memcpy(Scripting::GetArrayElementAddress(points, i, sizeof(ManagedContactPoint)), &point, sizeof(point));
        }
    }

    char* memory = static_cast<char*>(object);
    // The writes follow the order in which CollisionFieldsOf filled the offsets. A null body,
    // collider or array is written as a null reference.
    std::memcpy(memory + fields.offsets[0], &record.impulse, sizeof(Vector3f));
    std::memcpy(memory + fields.offsets[1], &relativeVelocity, sizeof(Vector3f));
    std::memcpy(memory + fields.offsets[2], &body, sizeof(body));
    std::memcpy(memory + fields.offsets[3], &collider, sizeof(collider));
    std::memcpy(memory + fields.offsets[4], &points, sizeof(points));
    return object;
}
