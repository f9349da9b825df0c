// The 3D physics module's interface object, published through SetIPhysics.
// Abstract: the module that fills the slot derives from it and adds the operations its readers
// call. Reached through ModuleInterfaces.h; main thread.
#pragma once

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"

#include <cstddef>
#include <cstdint>

class GameObject;
class Mesh;
class Object;
struct Vector3f;

class IPhysics
{
public:
    virtual ~IPhysics() {}
    // The managed collision object for a contact a message carries (null without one).
    virtual ScriptingObjectPtr ConvertContactToMono(void* contact) { return nullptr; }
    // Collision meshes a mesh asks for: 'kind' 0 is a triangle mesh, 1 a convex hull. A baked form
    // comes from the mesh's stored bytes; otherwise the module cooks one from the mesh itself.
    // Both return an opaque handle the mesh later gives back to ReleaseMesh (null when not made).
    virtual void* CreateMeshFromBakedData(int kind, const uint8_t* bytes, size_t count) { return nullptr; }
    virtual void* CreateMeshFromMesh(int kind, Mesh& mesh) { return nullptr; }
    virtual void ReleaseMesh(void* handle) {}
    // The world box of a 3D collider's shape as centre and half size (a zero box at its
    // transform while it has no shape); false for an object that is not a 3D collider.
    virtual bool GetColliderBounds(Object& collider, Vector3f& center, Vector3f& extents) { return false; }
    // Whether the game object has a rigid body, with the body's velocity; false without one.
    // Audio sources and listeners that move with a body follow the fixed step and its velocity.
    virtual bool GetRigidbodyVelocity(GameObject& gameObject, Vector3f& velocity) { return false; }
};
