// The rules for destroying engine objects at once: which objects may be destroyed when, the
// recursive destruction of a game object with its children through batched deletion, and the
// check that removing a component breaks no component that needs it. Refusals are reported
// through the engine log; the object then stays alive and unchanged. Main thread only.
#pragma once

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Core/String.h"

class Component;
class GameObject;
class Object;
struct TypeRecord;

// The deactivation mode of a game object or component that is about to be destroyed.
inline constexpr int kDeactivateForDestruction = 2;

// Destroys the object now: a component (unless it is needed by another one, or forced), a game
// object with its whole hierarchy, or any other object. Null does nothing.
void DestroyObjectHighLevel(Object* object, bool forced = false);
// Deactivates the game object, then hands it, its children (children first) and all their
// components to deletion batches. Game objects in the middle of (de)activation are skipped with
// their subtrees, which are detached first and become roots.
void DestroyGameObjectHierarchy(GameObject& gameObject);
// True when the component may be removed; else false with the reason in *error (when given).
bool CanRemoveComponent(Component& component, core::string* error);
// False (reported) while the object's destruction-not-allowed bit is set.
bool CheckDestructionAllowed(Object* object);
// Appends the object to the batch, committing it and starting a new one of 256 when full; a
// persistent object is first reported to the persistent manager as destroyed.
void AddObjectToDeleteBatch(Object& object, BatchDelete::Batch& batch);

// The registry's "AssetBundle" class, or null when this build has none.
const TypeRecord* GetAssetBundleType();
// The component's name in messages: a script's class name and " (Script)", else its class name.
core::string GetComponentDisplayName(const Component& component);
